#!/usr/bin/python3
"""The installed menu entry, started as a desktop's menu starts it (GLib's
gtk-launch, by the entry's name) in a session whose PATH lacks /usr/games,
as systemd gives user sessions: the installed program comes up, and its
menu's exit ends it (nothing is stored: the stack is empty). The icon theme
holds its icon at every size, the SVG drawing the same pixels."""

import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

import e2e  # noqa: E402
import game  # noqa: E402
import menu  # noqa: E402
from e2e import check  # noqa: E402

# systemd's PATH for a user's session.
SESSION_PATH = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin"
SIZES = (16, 22, 24, 32, 48, 64, 128, 256)


def add_arguments(parser):
    parser.add_argument("--entry", required=True, help="the desktop entry's name (without .desktop)")
    parser.add_argument("--data", default="/usr/share", help="where the package put its data files")


def check_icons(session, args):
    """The icon at every size of the theme, and an SVG that draws each
    pixel of the 32 x 32 one as a square: rendered at 64 it is the 64 one."""
    theme = os.path.join(args.data, "icons", "hicolor")
    for size in SIZES:
        path = os.path.join(theme, f"{size}x{size}", "apps", args.entry + ".png")
        check(os.path.exists(path), f"no {size} x {size} icon: {path}")
        shown = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True, text=True).stdout
        check(shown == f"{size} {size}", f"{path} is {shown}, not {size} x {size}")
    svg = os.path.join(theme, "scalable", "apps", args.entry + ".svg")
    check(os.path.exists(svg), f"no scalable icon: {svg}")
    drawn = os.path.join(session.work, "svg-64.png")
    subprocess.run(["rsvg-convert", "-w", "64", "-h", "64", "-o", drawn, svg], check=True, timeout=30)
    png = os.path.join(theme, "64x64", "apps", args.entry + ".png")
    differ = subprocess.run(["compare", "-metric", "AE", drawn, png, "null:"], capture_output=True, text=True)
    check(differ.stderr.strip() == "0", f"the SVG drawn at 64 differs from the 64 icon in {differ.stderr} pixels")


def scenario(session, args):
    session.start_screen()
    env = session.env({"PATH": SESSION_PATH, "XDG_DATA_DIRS": args.data})
    launcher = session.spawn(["gtk-launch", args.entry], "gtk-launch.log", env=env, cwd=session.work)
    status = launcher.wait(30)
    check(status == 0, f"gtk-launch {args.entry} ended with status {status}: {session.log('gtk-launch.log')}")
    layout = game.expected_layout(session)
    wins = game.check_started(session, layout)
    pid = wins["Form1"].get_full_property(session.atom("_NET_WM_PID"), 0).value[0]
    with open(os.path.join(session.work, "pids"), "a") as f:
        f.write(f"{pid}\n")  # ended by run.sh if this harness dies
    try:
        program = os.readlink(f"/proc/{pid}/exe")
        check(os.path.dirname(program) not in SESSION_PATH.split(":"),
              f"the entry started {program}, which the session's PATH finds anyway")
        check(menu.popup(session, layout, 3) is not None, "a right click on the seesaw shows no menu")
        time.sleep(0.2)
        session.key("Up", "Return")  # the exit
        e2e.wait_for("the program ended through its menu", lambda: not os.path.exists(f"/proc/{pid}"), 20)
    finally:
        if os.path.exists(f"/proc/{pid}"):  # the launcher's child, not the harness's
            os.kill(pid, signal.SIGTERM)
    check_icons(session, args)


if __name__ == "__main__":
    e2e.run(scenario, add_arguments)
