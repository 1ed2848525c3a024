#!/usr/bin/python3
"""What the running program costs on a Wayland desktop with the layer shell,
beside what the same program costs there through XWayland: CPU of the
program, of the compositor and of XWayland over a stretch of time, on sway
headless (1280x800, pixman rendering, run as a user of its own when this
runs as root; tests/e2e/sway.py). In each sway run: the game with a full
stack of 100 swaying on its own Wayland backend (the default where the layer
shell is), the same on the X11 backend through XWayland
(SEESAW_BACKEND=x11), and the game idle on its Wayland backend.

  wayland_load.py --program seesaw-troupe --fullstack seesaw-fullstack [--seconds 20] [--runs 3]

Each run is a fresh sway; within it the two swaying cases take turns being
first. Where the machine has cores enough, the program, sway and XWayland
each run pinned to a core of their own. CPU is measured as in
desktop_load.py (the scheduler's run time of every thread)."""

import argparse
import os
import statistics
import sys
import tempfile
import time
from types import SimpleNamespace

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
sys.path.insert(0, HERE)

import desktop_load  # noqa: E402
import e2e  # noqa: E402
import sway  # noqa: E402

# The native backend costs the desktop at most what the X11 path does.
NATIVE_RATIO_GOAL = 1.0


def pin(pid, core):
    """Every thread of the process on that core (threads made later inherit it)."""
    if core is None:
        return
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            os.sched_setaffinity(int(task), {core})
        except OSError:
            pass  # a thread that ended meanwhile


def xwayland_of(desk):
    """XWayland's process: sway starts it in a process of its own, whose
    environment names sway's runtime folder."""
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/comm") as f:
                if f.read().strip() != "Xwayland":
                    continue
            with open(f"/proc/{name}/environ", "rb") as f:
                if desk.runtime.encode() in f.read():
                    return int(name)
        except OSError:
            pass
    sys.exit("XWayland of the sway run not found")


def sway_run(cases, seconds):
    """One sway; each case (name, program, backend) in turn. Returns
    {name: {"program", "sway", "xwayland", "private"}}."""
    program_core, sway_core, xwayland_core = desktop_load.cores_to_pin()
    results = {}
    with tempfile.TemporaryDirectory(prefix="seesaw-wl-bench.") as work:
        os.chmod(work, 0o711)
        session = e2e.Session(SimpleNamespace(work=work, artifacts=None, program="/bin/true"))
        try:
            desk = sway.start(session)
            xwayland = xwayland_of(desk)
            pin(desk.proc.pid, sway_core)
            pin(xwayland, xwayland_core)
            for name, program, backend in cases:
                env = dict(desk.program_env(), DISPLAY=desk.env()["DISPLAY"])
                env["SEESAW_BACKEND"] = backend
                run = session.start_program(env, path=program)
                pin(run.proc.pid, program_core)
                time.sleep(4)  # started, shown, settled
                if not run.running():
                    sys.exit(f"{name}: ended at once:\n{run.output()}")
                pin(run.proc.pid, program_core)
                watched = [run.proc.pid, desk.proc.pid, xwayland]
                before = [desktop_load.Sample(pid) for pid in watched]
                time.sleep(seconds)
                after = [desktop_load.Sample(pid) for pid in watched]
                shares = [b.percent(a)[1] for b, a in zip(before, after)]
                results[name] = {"program": shares[0], "sway": shares[1], "xwayland": shares[2],
                                 "private": desktop_load.private_mb(run.proc.pid)}
                run.proc.terminate()
                run.wait_exit()
                time.sleep(1)  # the compositor done with its surfaces
        finally:
            session.close()
    return results


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--fullstack", required=True)
    parser.add_argument("--seconds", type=float, default=20)
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    native = ("100 swaying, Wayland backend", os.path.abspath(args.fullstack), "wayland")
    through = ("100 swaying, X11 through XWayland", os.path.abspath(args.fullstack), "x11")
    idle = ("idle, Wayland backend", os.path.abspath(args.program), "wayland")
    load_before = os.getloadavg()
    runs = []
    for k in range(args.runs):
        swaying = [native, through] if k % 2 == 0 else [through, native]
        runs.append(sway_run(swaying + [idle], args.seconds))
    load_after = os.getloadavg()

    program_core, sway_core, xwayland_core = desktop_load.cores_to_pin()
    where = (f"pinned: program on core {program_core}, sway on {sway_core}, XWayland on {xwayland_core}"
             if program_core is not None else "not pinned (fewer than 4 cores)")
    print(f"\nOn Wayland: CPU in % of one core over {args.seconds:g} s on sway headless 1280x800 (pixman), "
          f"scheduler time of every thread, min / median / max of {args.runs} sway runs; {where}; machine load "
          f"(1 min) {load_before[0]:.1f} before, {load_after[0]:.1f} after on {os.cpu_count()} cores.")
    print(f"  {'':36} {'program':>20} {'sway':>20} {'XWayland':>20} {'together':>20} {'private':>8}")

    def together(name, r):
        # XWayland serves only the X11 path; idle, it costs nothing measurable.
        return r["program"] + r["sway"] + (r["xwayland"] if name == through[0] else 0)

    for name, *_ in (native, through, idle):
        columns = [desktop_load.median_of(runs, lambda run: run[name][key]) for key in ("program", "sway", "xwayland")]
        total = desktop_load.median_of(runs, lambda run: together(name, run[name]))
        private = statistics.median(run[name]["private"] for run in runs)
        print(f"  {name:36} " + " ".join(desktop_load.spread(c) for c in columns) +
              f" {desktop_load.spread(total)} {private:6.2f}MB")
    ratios = sorted(together(native[0], run[native[0]]) / together(through[0], run[through[0]]) for run in runs)
    print(f"\n  Wayland backend against X11 through XWayland, program + sway (+ XWayland), in the same sway run: "
          f"{desktop_load.spread((ratios[0], statistics.median(ratios), ratios[-1]), 5, 2)} "
          f"(goal: at most {NATIVE_RATIO_GOAL:.2f})")


if __name__ == "__main__":
    main()
