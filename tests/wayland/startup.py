#!/usr/bin/python3
"""Start-up on a Wayland desktop whose compositor offers the layer shell:
the program takes its own Wayland backend, with XWayland there too. The
seesaw, the performer and the weight stand on the ground, the bottom of the
output's usable area (above a bottom panel, the whole height below a top
one), each exactly its shape with the desktop showing all around it, their
pictures pixel for pixel; no X window is made. A panel added while it runs
takes its room from the usable area, and the game stands on the new
ground."""

import wl
from wl import check

# panel: the panel along an edge, and the usable area it leaves (x, y, w, h)
CASES = {
    "none": (None, (0, 0, 1280, 800)),
    "bottom_panel": (("bottom", 30), (0, 0, 1280, 770)),
    "top_panel": (("top", 30), (0, 30, 1280, 770)),
    # At scale 2 the usable area counts 640 x 400 surface pixels; each of
    # the game's pixels shows as a block of 2 x 2.
    "scale_2": (None, (0, 0, 640, 400)),
}
SCALES = {"scale_2": 2}
# A panel added once the game stands, and the usable area it leaves.
ADDED = (("bottom", 40), (0, 0, 1280, 760))


def add_arguments(parser):
    wl.add_arguments(parser)
    parser.add_argument("--case", choices=sorted(CASES), default="none")
    parser.add_argument("--add-panel", action="store_true", help="add a panel once the game stands")


def scenario(session, args):
    panel, usable = CASES[args.case]
    scale = SCALES.get(args.case, 1)
    desk, hand = wl.start(session, args, panel, scale)
    x_windows_before = session.mapped_top_levels()
    program = wl.start_program(session, desk)
    layout = wl.layout_for(usable, scale)
    bottom = (usable[1] + usable[3]) * scale
    image = wl.wait_scene(desk, wl.at_rest(layout), "the seesaw, the performer and the weight on the ground",
                          box=(usable[0] * scale, bottom - 120 * scale, (usable[0] + 400) * scale, bottom), scale=scale)
    wl.game.check_pictures(session, layout, image)
    check(session.mapped_top_levels() == x_windows_before, "the program made X windows on a Wayland session")
    if args.add_panel:
        (edge, height), usable = ADDED
        hand.panel(edge, height, (0x20, 0x20, 0x20))
        layout = wl.layout_for(usable)
        image = wl.wait_scene(desk, wl.at_rest(layout), "the game on the ground above the panel added",
                              box=(0, 0, 1280, usable[3]))
        wl.game.check_pictures(session, layout, image)
    program.check_alive()


if __name__ == "__main__":
    wl.e2e.run(scenario, add_arguments)
