#!/usr/bin/python3
"""What the running program costs on a desktop: CPU of the program and of
the X server over a stretch of time, and the program's resident memory, on
a 1280x800 virtual screen (Xvfb). The game idle with an empty stack, the
game with a full stack of 100 swaying (also under a compositor, xcompmgr,
whose CPU counts with the X server's), and two small desktop toys as peers.

  desktop_load.py --program seesaw-troupe --fullstack seesaw-fullstack [--seconds 20]

CPU is the growth of utime + stime in /proc/<pid>/stat over the stretch
(clock ticks: at 100 a second and 20 s that is a resolution of 0.05% of a
core) and, finer, of the run time that the scheduler counted for every
thread (/proc/<pid>/task/*/schedstat, nanoseconds)."""

import argparse
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time

TICKS = os.sysconf("SC_CLK_TCK")

# The goals, in % of one core and in MB.
IDLE_PROGRAM_GOAL = 0.1
SWAYING_TOGETHER_GOAL = 2.0
RSS_GOAL_MB = 45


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


class Sample:
    def __init__(self, pid):
        self.pid, self.ticks, self.ns, self.at = pid, cpu_ticks(pid), run_ns(pid), time.monotonic()

    def percent(self, later):
        seconds = later.at - self.at
        return (100 * (later.ticks - self.ticks) / TICKS / seconds,
                100 * (later.ns - self.ns) / 1e9 / seconds)


def start_xvfb(work):
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x800x24",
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
    xvfb, display = start_xvfb(work)
    env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", HOME=work,
               XDG_CONFIG_HOME=work, XDG_RUNTIME_DIR=work)
    env.pop("WAYLAND_DISPLAY", None)
    program = composer = None
    try:
        if compositor:
            composer = subprocess.Popen([tool(compositor)], env=env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(1)  # redirecting the screen before any window shows
        if argv:
            folder = tempfile.mkdtemp(dir=work)
            if copy:  # the game's record file lies beside it
                shutil.copy2(argv[0], folder)
                argv = [os.path.join(folder, os.path.basename(argv[0]))] + argv[1:]
            program = subprocess.Popen(argv, env=env, cwd=folder, stdin=subprocess.DEVNULL,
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
                "rss": rss_mb(program.pid) if program else 0.0}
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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--fullstack", required=True)
    parser.add_argument("--seconds", type=float, default=20)
    args = parser.parse_args()
    runs = [
        ("X server alone", None, False),
        ("seesaw-troupe, idle, empty stack", [args.program], True),
        ("seesaw-troupe, 100 stacked, swaying", [args.fullstack], True),
        ("the same under xcompmgr", [args.fullstack], True, "xcompmgr"),
        ("xpenguins", [tool("xpenguins")], False),
        ("oneko", [tool("oneko")], False),
    ]
    with tempfile.TemporaryDirectory(prefix="seesaw-bench.") as work:
        results = [measure(name, argv, copy, args.seconds, work, *rest) for name, argv, copy, *rest in runs]

    print(f"\nCPU in % of one core over {args.seconds:g} s on a 1280x800 Xvfb screen "
          f"(stat ticks / scheduler time), resident memory of the program:")
    print(f"  {'':38} {'program':>15} {'X server':>15} {'together':>9} {'VmRSS':>9}"
          "   (under xcompmgr the X server's column holds xcompmgr too)")
    for r in results:
        (pt, ps), (st, ss) = r["program"], r["server"]
        print(f"  {r['name']:38} {pt:6.2f} /{ps:6.3f} {st:6.2f} /{ss:6.3f} {ps + ss:9.3f} {r['rss']:7.1f}MB")

    by = {r["name"]: r for r in results}
    idle, full = by["seesaw-troupe, idle, empty stack"], by["seesaw-troupe, 100 stacked, swaying"]
    base = by["X server alone"]["server"][1]

    def ratio(a, b):
        return f"{a / b:.2f}x" if b > 0 else "-"

    print("\nRatios (scheduler time):")
    for peer in ("oneko", "xpenguins"):
        p = by[peer]
        print(f"  idle game / {peer}: program {ratio(idle['program'][1], p['program'][1])}, "
              f"X server {ratio(idle['server'][1] - base, p['server'][1] - base)}; "
              f"swaying 100 / {peer}: program {ratio(full['program'][1], p['program'][1])}, "
              f"X server {ratio(full['server'][1] - base, p['server'][1] - base)}")

    together = full["program"][1] + full["server"][1] - base
    composited = by["the same under xcompmgr"]
    composited_together = composited["program"][1] + composited["server"][1] - base
    print("\nGoals:")
    print(f"  idle program below {IDLE_PROGRAM_GOAL}%: {idle['program'][1]:.3f}%"
          f" ({'met' if idle['program'][1] < IDLE_PROGRAM_GOAL else 'NOT met'})")
    print(f"  idle X server not measurable: {idle['server'][1] - base:+.3f}% beside the server alone")
    print(f"  swaying 100, program and server together below {SWAYING_TOGETHER_GOAL}%: {together:.2f}%"
          f" ({'met' if together < SWAYING_TOGETHER_GOAL else 'NOT met'});"
          f" under xcompmgr {composited_together:.2f}%"
          f" ({'met' if composited_together < SWAYING_TOGETHER_GOAL else 'NOT met'})")
    worst = max(idle["rss"], full["rss"])
    print(f"  resident memory below {RSS_GOAL_MB} MB: {idle['rss']:.1f} MB idle, {full['rss']:.1f} MB with 100"
          f" ({'met' if worst < RSS_GOAL_MB else 'NOT met'})")


if __name__ == "__main__":
    main()
