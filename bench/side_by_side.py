#!/usr/bin/python3
"""Two builds of the full stack at once, each on a fresh Xvfb of its own,
cores swapped every round: program CPU (% of a core) and the ratio b/a.
  side_by_side.py SECONDS ROUNDS a=path b=path   (two seesaw-fullstack builds)
Cores 11-14 are used; run it on a machine with at least 15 and nothing else busy."""
import os, shutil, statistics, subprocess, sys, tempfile, time
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop_load as dl

secs, rounds = float(sys.argv[1]), int(sys.argv[2])
builds = [a.split("=", 1) for a in sys.argv[3:5]]
ratios = []
with tempfile.TemporaryDirectory(prefix="seesaw-side.") as work:
    for r in range(rounds):
        cores = [(11, 13), (12, 14)] if r % 2 == 0 else [(12, 14), (11, 13)]
        procs, servers = [], []
        try:
            for (name, path), (server_core, core) in zip(builds, cores):
                xvfb, display = dl.start_xvfb(work, server_core)
                servers.append(xvfb)
                folder = tempfile.mkdtemp(dir=work)
                shutil.copy2(path, folder)
                env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", HOME=folder,
                           XDG_CONFIG_HOME=folder, XDG_RUNTIME_DIR=folder)
                env.pop("WAYLAND_DISPLAY", None)
                procs.append(subprocess.Popen(["taskset", "-c", str(core), os.path.join(folder, os.path.basename(path))],
                                              env=env, cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            time.sleep(4)
            before = [dl.Sample(p.pid) for p in procs + servers]
            time.sleep(secs)
            after = [dl.Sample(p.pid) for p in procs + servers]
            f = [b.percent(a)[1] for b, a in zip(before, after)]
            ratios.append(f[1] / f[0])
            print(r, "%s %.3f  %s %.3f  servers %.3f %.3f  b/a %.3f" % (builds[0][0], f[0], builds[1][0], f[1], f[2], f[3], ratios[-1]), flush=True)
        finally:
            for p in procs + servers:
                p.terminate()
                p.wait()
print("b/a median %.3f min %.3f max %.3f" % (statistics.median(ratios), min(ratios), max(ratios)))
