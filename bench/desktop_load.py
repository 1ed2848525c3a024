#!/usr/bin/python3
"""What the running program costs on a desktop: CPU of the program and of
the X server over a stretch of time, and the program's resident memory, on
a 1280x800 virtual screen (Xvfb). The game idle with an empty stack, the
game with a full stack of 100 swaying (also under a compositor, xcompmgr,
whose CPU counts with the X server's), the floor client doing the least any
client can do for the same sways (floor_client.cpp: plain, and with a 32-bit
window under xcompmgr), and two small desktop toys as peers.

  desktop_load.py --program seesaw-troupe --fullstack seesaw-fullstack --floor floor_client
                  [--seconds 20] [--runs 3]

Each swaying game's run is followed by the floor's on the same cores, and
the ratios printed are of those pairs, so that both of a pair see the same
load on the machine.

Each run has a fresh X server. Where the machine has cores enough, the
program, its X server and the compositor each run pinned to a core of their
own (taskset), so that neither waits for the other nor moves between cores
mid-run; the runs of every case take turns, so that a load on the machine
that comes and goes weighs on all of them alike. Printed: min / median / max
of the runs.

CPU is the growth of utime + stime in /proc/<pid>/stat over the stretch
(clock ticks: at 100 a second and 20 s that is a resolution of 0.05% of a
core) and, finer, of the run time that the scheduler counted for every
thread (/proc/<pid>/task/*/schedstat, nanoseconds)."""

import argparse
import os
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

TICKS = os.sysconf("SC_CLK_TCK")

# The goals, in % of one core and in MB.
IDLE_PROGRAM_GOAL = 0.1
SWAYING_PROGRAM_GOAL = 0.5          # the program alone, on a plain X server
SWAYING_TOGETHER_GOAL = 1.5         # program and X server
SWAYING_COMPOSITED_GOAL = 1.2       # program, X server and compositor
RSS_GOAL_MB = 45
FLOOR_RATIO_GOAL = 1.15             # the swaying game's program against the floor client's
PRIVATE_GROWTH_GOAL_MB = 1.5        # the full stack's private memory over the idle game's


def cores_to_pin():
    """Cores for the program, the X server and the compositor, the last
    ones this process may use, or Nones on a machine with fewer than 4."""
    cores = sorted(os.sched_getaffinity(0))
    if len(cores) < 4:
        return None, None, None
    return cores[-1], cores[-2], cores[-3]


def pinned(argv, core):
    return argv if core is None else ["taskset", "-c", str(core)] + argv


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime, stime (fields 14 and 15)


def run_ns(pid):
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        except OSError:
            pass  # a thread that ended meanwhile
    return total


def rss_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return 0.0


def private_mb(pid):
    """The memory this process alone wrote to (its heap, its stacks, what it
    changed of its libraries' data): what another process on the same
    libraries does not share, whatever else runs."""
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            if line.startswith("Private_Dirty:"):
                return int(line.split()[1]) / 1024
    return 0.0


class Sample:
    def __init__(self, pid):
        self.pid, self.ticks, self.ns, self.at = pid, cpu_ticks(pid), run_ns(pid), time.monotonic()

    def percent(self, later):
        seconds = later.at - self.at
        return (100 * (later.ticks - self.ticks) / TICKS / seconds,
                100 * (later.ns - self.ns) / 1e9 / seconds)


def start_xvfb(work, core):
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(pinned(["Xvfb"], core) + ["-displayfd", str(write_end), "-screen", "0", "1280x800x24",
                             "-nolisten", "tcp", "-noreset"], pass_fds=(write_end,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        ready, _, _ = select.select([read_end], [], [], 20)
        chunk = os.read(read_end, 16) if ready else b""
        if not chunk:
            xvfb.kill()
            sys.exit("Xvfb did not start")
        number += chunk
    os.close(read_end)
    return xvfb, ":" + number.decode().strip()


def measure(name, argv, copy, seconds, work, compositor=None):
    """Runs argv on a fresh screen, with the compositor when one is named;
    returns its figures."""
    program_core, server_core, compositor_core = cores_to_pin()
    xvfb, display = start_xvfb(work, server_core)
    env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", HOME=work,
               XDG_CONFIG_HOME=work, XDG_RUNTIME_DIR=work)
    env.pop("WAYLAND_DISPLAY", None)
    program = composer = None
    try:
        if compositor:
            composer = subprocess.Popen(pinned([tool(compositor)], compositor_core), env=env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(1)  # redirecting the screen before any window shows
        if argv:
            folder = tempfile.mkdtemp(dir=work)
            if copy:  # the game's record file lies beside it
                shutil.copy2(argv[0], folder)
                argv = [os.path.join(folder, os.path.basename(argv[0]))] + argv[1:]
            program = subprocess.Popen(pinned(argv, program_core), env=env, cwd=folder, stdin=subprocess.DEVNULL,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(4)  # started, shown, settled
        if program and program.poll() is not None:
            sys.exit(f"{name}: ended at once (status {program.returncode})")
        watched = [p for p in (program, xvfb, composer) if p]
        before = [Sample(p.pid) for p in watched]
        time.sleep(seconds)
        after = [Sample(p.pid) for p in watched]
        figures = [b.percent(a) for b, a in zip(before, after)]
        if not program:
            figures.insert(0, (0.0, 0.0))
        server = figures[1]
        if composer:  # the compositor does the server's work of showing the windows
            server = tuple(x + c for x, c in zip(server, figures[2]))
        return {"name": name, "program": figures[0], "server": server,
                "rss": rss_mb(program.pid) if program else 0.0,
                "private": private_mb(program.pid) if program else 0.0}
    finally:
        for p in (program, composer, xvfb):
            if p and p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()


def tool(name):
    path = shutil.which(name) or shutil.which(name, path="/usr/games")
    if not path:
        sys.exit(f"{name} is not installed (scripts/install-deps.sh bench)")
    return path


def median_of(results, pick):
    values = sorted(pick(r) for r in results)
    return values[0], statistics.median(values), values[-1]


def spread(values, width=6, digits=3):
    low, mid, high = values
    return f"{low:{width}.{digits}f} {mid:{width}.{digits}f} {high:{width}.{digits}f}"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--fullstack", required=True)
    parser.add_argument("--floor", required=True, help="the floor client (bench/floor_client)")
    parser.add_argument("--seconds", type=float, default=20)
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    cases = [
        ("X server alone", None, False),
        ("seesaw-troupe, idle, empty stack", [args.program], True),
        ("seesaw-troupe, 100 stacked, swaying", [args.fullstack], True),
        ("the floor client", [os.path.abspath(args.floor)], False),
        ("the same under xcompmgr", [args.fullstack], True, "xcompmgr"),
        ("the floor client under xcompmgr", [os.path.abspath(args.floor), "--argb"], False, "xcompmgr"),
        ("xpenguins", [tool("xpenguins")], False),
        ("oneko", [tool("oneko")], False),
    ]
    load_before = os.getloadavg()
    runs = {name: [] for name, *_ in cases}
    with tempfile.TemporaryDirectory(prefix="seesaw-bench.") as work:
        for _ in range(args.runs):
            for name, argv, copy, *rest in cases:
                runs[name].append(measure(name, argv, copy, args.seconds, work, *rest))
    load_after = os.getloadavg()

    program_core, server_core, compositor_core = cores_to_pin()
    where = (f"pinned: program on core {program_core}, X server on {server_core}, compositor on {compositor_core}"
             if program_core is not None else "not pinned (fewer than 4 cores)")
    print(f"\nCPU in % of one core over {args.seconds:g} s on a 1280x800 Xvfb screen, scheduler time of every "
          f"thread, min / median / max of {args.runs} runs; {where}; machine load (1 min) "
          f"{load_before[0]:.1f} before, {load_after[0]:.1f} after on {os.cpu_count()} cores.")
    print(f"  {'':38} {'program':>20} {'X server':>20} {'together':>20} {'VmRSS':>8} {'private':>8}"
          "   (under xcompmgr the X server's column holds xcompmgr too)")
    base = statistics.median(r["server"][1] for r in runs["X server alone"])
    figures = {}
    for name, *_ in cases:
        results = runs[name]
        program = median_of(results, lambda r: r["program"][1])
        server = median_of(results, lambda r: r["server"][1])
        together = median_of(results, lambda r: r["program"][1] + r["server"][1] - base)
        rss = max(r["rss"] for r in results)
        private = max(r["private"] for r in results)
        figures[name] = {"program": program, "server": server, "together": together, "rss": rss}
        print(f"  {name:38} {spread(program)} {spread(server)} {spread(together)} {rss:6.1f}MB {private:6.2f}MB")

    idle, full = figures["seesaw-troupe, idle, empty stack"], figures["seesaw-troupe, 100 stacked, swaying"]
    composited = figures["the same under xcompmgr"]

    def ratio(a, b):
        return f"{a / b:.2f}x" if b > 0 else "-"

    print("\nThe swaying game against the floor client, each run against the floor's right after it "
          "(min / median / max of the pairs):")
    for game, floor in (("seesaw-troupe, 100 stacked, swaying", "the floor client"),
                        ("the same under xcompmgr", "the floor client under xcompmgr")):
        pairs = list(zip(runs[game], runs[floor]))
        alone = sorted(g["program"][1] / f["program"][1] for g, f in pairs if f["program"][1] > 0)
        both = sorted((g["program"][1] + g["server"][1]) / (f["program"][1] + f["server"][1])
                      for g, f in pairs if f["program"][1] + f["server"][1] > 0)
        if alone and both:
            print(f"  {game:38} program {spread((alone[0], statistics.median(alone), alone[-1]), 5, 2)}"
                  f"   with its X server (+ xcompmgr) {spread((both[0], statistics.median(both), both[-1]), 5, 2)}"
                  f"   (goal: the program at most {FLOOR_RATIO_GOAL}x the floor's)")
    idle_private = statistics.median(r["private"] for r in runs["seesaw-troupe, idle, empty stack"])
    full_private = statistics.median(r["private"] for r in runs["seesaw-troupe, 100 stacked, swaying"])
    print(f"\nPrivate memory (what the program alone wrote to, medians): idle {idle_private:.2f} MB, "
          f"100 swaying {full_private:.2f} MB, {full_private - idle_private:+.2f} MB "
          f"(goal: at most +{PRIVATE_GROWTH_GOAL_MB} MB)")

    print("\nRatios (medians):")
    for peer in ("oneko", "xpenguins"):
        p = figures[peer]
        print(f"  idle game / {peer}: program {ratio(idle['program'][1], p['program'][1])}; "
              f"swaying 100 / {peer}: program {ratio(full['program'][1], p['program'][1])}, "
              f"together {ratio(full['together'][1], p['together'][1])}")

    def verdict(value, goal):
        return f"{value:.3f}% ({'met' if value <= goal else 'NOT met'})"

    print("\nGoals (medians):")
    print(f"  idle program below {IDLE_PROGRAM_GOAL}%: {verdict(idle['program'][1], IDLE_PROGRAM_GOAL)}")
    print(f"  idle X server not measurable: {idle['server'][1] - base:+.3f}% beside the server alone")
    print(f"  swaying 100, the program at most {SWAYING_PROGRAM_GOAL}% on a plain X server: "
          f"{verdict(full['program'][1], SWAYING_PROGRAM_GOAL)}")
    print(f"  swaying 100, program and X server at most {SWAYING_TOGETHER_GOAL}%: "
          f"{verdict(full['together'][1], SWAYING_TOGETHER_GOAL)}")
    print(f"  swaying 100 under xcompmgr, program, X server and compositor at most {SWAYING_COMPOSITED_GOAL}%: "
          f"{verdict(composited['together'][1], SWAYING_COMPOSITED_GOAL)}")
    worst = max(idle["rss"], full["rss"])
    print(f"  resident memory below {RSS_GOAL_MB} MB: {idle['rss']:.1f} MB idle, {full['rss']:.1f} MB with 100"
          f" ({'met' if worst < RSS_GOAL_MB else 'NOT met'})")


if __name__ == "__main__":
    main()
