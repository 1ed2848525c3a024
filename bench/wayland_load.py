#!/usr/bin/python3
"""What the running program costs on a Wayland desktop with the layer shell:
CPU of the program (its own Wayland backend) and of the compositor over a
stretch of time, and the program's resident memory, on sway headless
(1280x800, pixman rendering, run as a user of its own when this runs as
root; tests/e2e/sway.py). The compositor alone, the game idle with an empty
stack, and the game with a full stack of 100 swaying.

  wayland_load.py --program seesaw-troupe --fullstack seesaw-fullstack [--seconds 20]

CPU is measured as in desktop_load.py (stat ticks and scheduler time)."""

import argparse
import os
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


def measure(name, program, seconds):
    with tempfile.TemporaryDirectory(prefix="seesaw-wl-bench.") as work:
        os.chmod(work, 0o711)
        session = e2e.Session(SimpleNamespace(work=work, artifacts=None, program=program or "/bin/true"))
        try:
            desk = sway.start(session)
            run = None
            if program:
                env = {k: desk.env()[k] for k in ("WAYLAND_DISPLAY", "XDG_RUNTIME_DIR")}
                env["SEESAW_BACKEND"] = "wayland"
                run = session.start_program(env, path=program)
            time.sleep(4)  # started, shown, settled
            if run and not run.running():
                sys.exit(f"{name}: ended at once:\n{run.output()}")
            watched = [p.pid for p in ([run.proc] if run else []) + [desk.proc]]
            before = [desktop_load.Sample(pid) for pid in watched]
            time.sleep(seconds)
            after = [desktop_load.Sample(pid) for pid in watched]
            figures = [b.percent(a) for b, a in zip(before, after)]
            if not run:
                figures.insert(0, (0.0, 0.0))
            return {"name": name, "program": figures[0], "compositor": figures[1],
                    "rss": desktop_load.rss_mb(run.proc.pid) if run else 0.0}
        finally:
            session.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--fullstack", required=True)
    parser.add_argument("--seconds", type=float, default=20)
    args = parser.parse_args()
    runs = [("sway alone", None),
            ("seesaw-troupe, idle, empty stack", os.path.abspath(args.program)),
            ("seesaw-troupe, 100 stacked, swaying", os.path.abspath(args.fullstack))]
    results = [measure(name, program, args.seconds) for name, program in runs]

    print(f"\nOn Wayland (the layer-shell backend): CPU in % of one core over {args.seconds:g} s on sway "
          f"headless 1280x800, pixman (stat ticks / scheduler time), resident memory of the program:")
    print(f"  {'':38} {'program':>15} {'compositor':>15} {'together':>9} {'VmRSS':>9}")
    for r in results:
        (pt, ps), (ct, cs) = r["program"], r["compositor"]
        print(f"  {r['name']:38} {pt:6.2f} /{ps:6.3f} {ct:6.2f} /{cs:6.3f} {ps + cs:9.3f} {r['rss']:7.1f}MB")
    base = results[0]["compositor"][1]
    for r in results[1:]:
        print(f"  {r['name']}: the compositor's share beside it alone {r['compositor'][1] - base:+.3f}%")


if __name__ == "__main__":
    main()
