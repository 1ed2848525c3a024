#!/usr/bin/python3
"""Start-up: the seesaw, the performer and the weight stand where the
start-up sequence puts them, cut to their shapes, painted with their
pictures, and none of them in the task bar; on a plain screen, and under a
window manager whose panel takes the bottom of the screen, or its left edge
(the game then stands at the panel's right). (The desktop's
scalings are scales.py's; --dpi and --scale serve the Windows program's
run, which reads its resolution from the Wine prefix.)"""

import e2e
import game
import shapes
from e2e import check


def add_arguments(parser):
    parser.add_argument("--dpi", type=int, default=96)
    parser.add_argument("--scale", type=int, default=1, help="QT_SCALE_FACTOR, a whole number")
    parser.add_argument("--panel", nargs="?", const="bottom", choices=("bottom", "left"),
                        help="openbox with a tint2 panel along that edge (the bottom by default)")


def scenario(session, args):
    session.start_screen(dpi=args.dpi)
    if args.panel:
        session.start_panel(args.panel)
    env = {"QT_SCALE_FACTOR": str(args.scale)} if args.scale != 1 else {}
    program = session.start_program(env)
    layout = game.expected_layout(session, args.scale)
    wins = game.check_started(session, layout)
    if args.panel:
        panel = e2e.wait_for("the panel", lambda: session.find("tint2"), 10)
        panel_left, panel_top, panel_width, _ = session.geometry(panel)
        seesaw_left, seesaw_top, _, seesaw_height = session.geometry(wins["Form1"])
        x, y, w, h = session.work_area()
        if args.panel == "bottom":
            check(seesaw_top + seesaw_height == panel_top == y + h,
                  f"the seesaw's bottom is at {seesaw_top + seesaw_height}, the panel's top at {panel_top}, "
                  f"the work area's bottom at {y + h}")
        else:
            check(seesaw_left == panel_left + panel_width == x > 0,
                  f"the seesaw's left is at {seesaw_left}, the panel's right at {panel_left + panel_width}, "
                  f"the work area's left at {x}")
    game.check_pictures(session, layout, session.screenshot("start"))
    program.check_alive()


if __name__ == "__main__":
    e2e.run(scenario, add_arguments)
