#!/usr/bin/python3
"""Two builds of the full stack at once on sway headless, each on a sway of
its own, cores swapped every round: CPU (% of a core) of the program and of
its sway (with XWayland where the backend is x11), and the ratios b/a.
  wayland_side_by_side.py SECONDS ROUNDS a=path:backend b=path:backend
(backend: wayland or x11). Cores 9-14 are used; run it on a machine with at
least 15 and nothing else busy. On this machine a run's floor moves by a
third from one stretch to the next: only runs side by side show a change of
a tenth."""
import os, statistics, sys, tempfile, time
from types import SimpleNamespace

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
sys.path.insert(0, HERE)
import desktop_load  # noqa: E402
import e2e  # noqa: E402
import sway  # noqa: E402
import wayland_load  # noqa: E402

secs, rounds = float(sys.argv[1]), int(sys.argv[2])
builds = []
for arg in sys.argv[3:5]:
    name, rest = arg.split("=", 1)
    path, backend = rest.rsplit(":", 1)
    builds.append((name, os.path.abspath(path), backend))
# (program, sway, XWayland) cores for each side.
SIDES = [(14, 13, 12), (11, 10, 9)]
programs, totals = [], []
for r in range(rounds):
    sides = SIDES if r % 2 == 0 else SIDES[::-1]
    with tempfile.TemporaryDirectory(prefix="seesaw-wl-side.") as work:
        os.chmod(work, 0o711)
        sessions, runs, watched = [], [], []
        try:
            for (name, path, backend), (program_core, sway_core, xwayland_core) in zip(builds, sides):
                folder = os.path.join(work, name)
                os.mkdir(folder)
                os.chmod(folder, 0o711)
                session = e2e.Session(SimpleNamespace(work=folder, artifacts=None, program="/bin/true"))
                sessions.append(session)
                desk = sway.start(session)
                xwayland = wayland_load.xwayland_of(desk)
                wayland_load.pin(desk.proc.pid, sway_core)
                wayland_load.pin(xwayland, xwayland_core)
                env = dict(desk.program_env(), DISPLAY=desk.env()["DISPLAY"])
                env["SEESAW_BACKEND"] = backend
                run = session.start_program(env, path=path)
                runs.append((run, program_core))
                watched.append([run.proc.pid, desk.proc.pid] + ([xwayland] if backend == "x11" else []))
            time.sleep(1)
            for run, core in runs:
                wayland_load.pin(run.proc.pid, core)
            time.sleep(3)
            before = [[desktop_load.Sample(pid) for pid in pids] for pids in watched]
            time.sleep(secs)
            after = [[desktop_load.Sample(pid) for pid in pids] for pids in watched]
            shares = [[b.percent(a)[1] for b, a in zip(bs, afs)] for bs, afs in zip(before, after)]
            program = [s[0] for s in shares]
            total = [sum(s) for s in shares]
            programs.append(program[1] / program[0])
            totals.append(total[1] / total[0])
            print(r, "  ".join(f"{b[0]} program {s[0]:.3f} desktop {sum(s[1:]):.3f}" for b, s in zip(builds, shares)),
                  f"  b/a program {programs[-1]:.3f} total {totals[-1]:.3f}", flush=True)
        finally:
            for run, _ in runs:
                run.proc.terminate()
                run.wait_exit()
            for session in sessions:
                session.close()
for what, ratios in (("program", programs), ("total", totals)):
    print(f"b/a {what}: min {min(ratios):.3f} median {statistics.median(ratios):.3f} max {max(ratios):.3f}")
