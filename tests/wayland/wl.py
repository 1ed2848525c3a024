"""Harness of the Wayland backend's end-to-end tests: the program on sway
headless (tests/e2e/sway.py), on its own Wayland backend, seen through grim
screenshots and driven through the tests' own client (wl_input): a virtual
pointer, and windows and panels of the test's own.

A Wayland client cannot read another client's surfaces, so what the X11
tests read from the server (outlines, places) is read here from the pixels:
a scene is the set of pixels the game's shapes cover where the layout puts
them, and a screenshot shows the scene when exactly those pixels differ from
the desktop behind them.
"""

import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))

import e2e  # noqa: E402
import game  # noqa: E402
import shapes  # noqa: E402
import sway  # noqa: E402
from e2e import Failure, check, wait_for  # noqa: E402

BACKGROUND = sway.BACKGROUND
# A pixel of the seesaw's stand, inside its outline in both of its shapes.
STAND = (44, 15)


def add_arguments(parser):
    parser.add_argument("--input", required=True, help="the tests' Wayland input client (wl_input)")


class Hand:
    """The tests' Wayland client: each command is answered once the
    compositor has handled it; presses on the test's own windows are kept."""

    def __init__(self, session, desk, path, extent=None):
        """`extent`: the size of all the outputs together, when there are
        more than one; moves are in its pixels."""
        self.presses = []
        self.proc = subprocess.Popen([path, *map(str, extent or ())], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=open(os.path.join(session.work, "wl_input.log"), "ab"),
                                     env=desk.env(), text=True, bufsize=1)
        session.processes.append(self.proc)
        self.proc.group = False
        ready = self.proc.stdout.readline().split()
        check(ready[:1] == ["ready"], f"wl_input did not start: {ready} {session.log('wl_input.log')}")
        self.output = (int(ready[1]), int(ready[2]))

    def command(self, *words):
        self.proc.stdin.write(" ".join(map(str, words)) + "\n")
        while True:
            line = self.proc.stdout.readline()
            check(line, "wl_input ended")
            words_back = line.split()
            if words_back == ["ok"]:
                return
            if words_back[:1] == ["pressed"]:
                self.presses.append(tuple(map(int, words_back[1:])))

    def move(self, x, y):
        self.command("move", x, y)
        time.sleep(0.03)  # a short pause between events, as a hand makes

    def press(self, button=1):
        self.command("press", button)
        time.sleep(0.03)

    def release(self, button=1):
        self.command("release", button)
        time.sleep(0.03)

    def click(self, x, y, button=1):
        self.move(x, y)
        self.press(button)
        self.release(button)

    def drag(self, start, end, button=1, steps=8):
        e2e.drag_in_steps(self, start, end, button, steps)

    def window(self, x, y, w, h, colour):
        """A window of the test's own on the layer below the game's; its
        presses come into `presses`."""
        self.command("window", x, y, w, h, "%02x%02x%02x" % colour)

    def panel(self, edge, height, colour):
        self.command("panel", edge, height, "%02x%02x%02x" % colour)


def start(session, args, panel=None, scale=1, outputs=1):
    """sway headless and the tests' hand on it; `panel` = (edge, height)
    puts a panel there first (on the first output); the output at that
    scale; more outputs side by side. Returns (desk, hand)."""
    desk = sway.start(session, outputs=outputs)
    if scale != 1:
        desk.msg("output", sway.OUTPUT, "scale", scale)
    # The pointer shows in screenshots (sway draws it into the frame): it
    # hides once it rests a moment.
    desk.msg("seat", "*", "hide_cursor", 150)
    width, height = desk.size
    hand = Hand(session, desk, args.input, (width * outputs, height) if outputs > 1 else None)
    if panel:
        hand.panel(panel[0], panel[1], (0x20, 0x20, 0x20))
    return desk, hand


def start_program(session, desk, record=None, path=None):
    """The program (or the one at `path`) on the desk, which it plays on
    through the layer shell: the session is a Wayland one (XWayland is
    there too)."""
    env = desk.program_env()
    env["SEESAW_BACKEND"] = ""  # chosen by the session, as for a user
    return session.start_program(env, record, path)


# ----------------------------------------------------------------- scenes


def layout_for(usable, scale=1):
    """The layout, in output pixels, for a usable area of (x, y, width,
    height) surface pixels on an output of that scale: the game's screen is
    that area, its ground the area's bottom."""
    x, y, _, h = usable
    layout = e2e.Layout(h, scale, (x * scale, y * scale))
    layout.left = x * scale
    return layout


def scene(objects, scale=1):
    """The output pixels the objects cover: (rects, origin), each pixel of
    a shape a block of scale x scale."""
    covered = set()
    for rects, origin in objects:
        covered |= shapes.pixels(rects, *origin, scale)
    return covered


def differs(image, box):
    """The pixels of the box (x0, y0, x1, y1) that do not show the desktop."""
    x0, y0, x1, y1 = box
    return {(x, y) for y in range(max(0, y0), min(image.height, y1)) for x in range(max(0, x0), min(image.width, x1))
            if image.at(x, y) != BACKGROUND}


def box_around(points, margin=8):
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return min(xs) - margin, min(ys) - margin, max(xs) + 1 + margin, max(ys) + 1 + margin


def describe(found, wanted):
    missing, extra = wanted - found, found - wanted
    return (f"{len(missing)} pixels missing (e.g. {sorted(missing)[:4]}), "
            f"{len(extra)} pixels too many (e.g. {sorted(extra)[:4]})")


def wait_scene(desk, objects, what, box=None, timeout=20, name="scene", scale=1):
    """Waits until the screenshot shows exactly the objects' pixels, and the
    desktop all around them, within `box` (output pixels; by default the
    objects' box and a margin); returns the image."""
    wanted = scene(objects, scale)
    box = box or box_around(wanted)
    last = [None]

    def shows():
        image = desk.screenshot(name)
        last[0] = image
        return image if differs(image, box) == wanted else None

    try:
        return wait_for(what, shows, timeout, interval=0.05)
    except Failure:
        raise Failure(f"{what}: " + describe(differs(last[0], box), wanted)) from None


def at_rest(layout):
    """The three objects of a game at rest, the seesaw shown last."""
    return [(shapes.PERFORMER_STANDING, layout.performer), (shapes.SEESAW_LEFT_DOWN, layout.seesaw),
            (shapes.WEIGHT, layout.weight)]


def throw(hand, layout, height=300):
    """Drags the weight from its home to above the seesaw's raised end and
    lets go (game.throw, through the virtual pointer)."""
    wx, wy = layout.weight
    grip = game.WEIGHT_GRIP
    hand.drag((wx + grip[0], wy + grip[1]),
              (layout.left + game.OVER_THE_RAISED_END + grip[0], layout.ground - height + grip[1]))


def wait_tipped(desk, layout, what="the seesaw tipped to its right end"):
    """Waits for the seesaw's right end to go down (a throw landed)."""
    tipped = shapes.pixels(shapes.SEESAW_RIGHT_DOWN, *layout.seesaw)
    wait_for(what, lambda: all(desk.screenshot("tipped").at(*p) != BACKGROUND for p in tipped
                               if p[0] > layout.seesaw[0] + 60), 15, interval=0.02)


def find_stacked(image, layout):
    """Where the first stacked performer stands, found on the ground line
    right of the seesaw and the weight, or None."""
    row = layout.ground - 2
    for x in range(layout.left + 150, image.width):
        if image.at(x, row) == BACKGROUND:
            continue
        for origin_x in range(x - 12, x + 1):
            origin = (origin_x, layout.ground - 27)
            wanted = shapes.pixels(shapes.PERFORMER_STACKED, *origin)
            if differs(image, box_around(wanted, 3)) == wanted:
                return origin
        return None
    return None
