#!/usr/bin/python3
"""The installed program in place on a Wayland desktop with the layer shell
(sway headless), in English (the C locale): it plays on its own Wayland
backend through Qt's Wayland platform, the version dialog opens under its
English title, and the menu's exit ends it. Every shared object it has
mapped by then comes from its package or one the package needs: Qt's
Wayland platform among them."""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "wayland"))

import dependencies  # noqa: E402
# tests/wayland's version and menu, found before wl puts tests/e2e first.
import version  # noqa: E402  (this one first: it imports menu and wl)
import menu  # noqa: E402
import wl  # noqa: E402
from wl import check  # noqa: E402

TITLE = "Version information"
OK_BUTTON = (231, 19)  # its middle, from the dialog's inner corner
USABLE = (0, 0, 1280, 800)


def add_arguments(parser):
    wl.add_arguments(parser)
    parser.add_argument("--package", required=True, help="the package the program comes from")


def choose(desk, hand, layout, rest, row):
    """Pops the menu up and clicks its item in that row (0 the first)."""
    box = menu.popup(desk, hand, layout, rest, 3)
    check(box is not None, "a right click on the seesaw shows no menu")
    # Three items and two separators of 7 pixels inside a border of 1.
    height = (box[3] - box[1] - 2 - 14) // 3
    hand.click(box[0] + 20, box[1] + 1 + row * (height + 7) + height // 2)


def scenario(session, args):
    desk, hand = wl.start(session, args)
    env = desk.program_env()
    env.update(SEESAW_BACKEND="", LANGUAGE="", LC_ALL="", LANG="C.UTF-8")
    program = session.spawn([args.program], "program.log", env=session.env(env), cwd=session.work)
    layout = wl.layout_for(USABLE)
    rest = wl.at_rest(layout)
    wl.wait_scene(desk, rest, "the game at rest")

    choose(desk, hand, layout, rest, 1)
    rect, _ = wl.wait_for(f"the dialog titled {TITLE}", lambda: version.dialogs(desk, TITLE), 10)[0]
    foreign = dependencies.foreign_report(program.pid, args.package)
    check(not foreign, foreign)
    print(f"shared objects on Wayland from: {' '.join(dependencies.used_packages(program.pid))}")
    hand.click(rect["x"] + OK_BUTTON[0], rect["y"] + OK_BUTTON[1])
    wl.wait_for("the dialog closed", lambda: not version.dialogs(desk, TITLE), 10)

    choose(desk, hand, layout, rest, 2)  # the exit; nothing to store
    try:
        status = program.wait(20)
    except Exception:
        raise wl.Failure("the program did not end through its menu's exit") from None
    check(status == 0, f"the program ended with status {status}:\n{session.log('program.log')}")


if __name__ == "__main__":
    wl.e2e.run(scenario, add_arguments)
