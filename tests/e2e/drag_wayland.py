#!/usr/bin/python3
"""On a Wayland desktop (sway, the game through XWayland), the drag of the
weight by the Wayland pointer itself: a drag that carries the pointer off
every X window in one move, onto a Wayland window or onto the bare desktop,
and lets go there, where XWayland hears nothing, the release included. The
weight follows the pointer while it is carried slowly; the drag ends all the
same: the weight falls from where it was carried and goes home, and follows
the pointer no more.

The pointer is the tests' Wayland hand (tests/wayland/wl_input): a headless
sway has no pointer device of its own."""

import os
import sys
import time

import e2e
import game
import shapes
import sway
from e2e import check

sys.path.insert(0, os.path.join(e2e.HERE, "..", "wayland"))
import wl  # noqa: E402

# A Wayland window of the test's own, away from the game's windows.
WAYLAND_WINDOW = (700, 150, 200, 200)
# How far the pointer moves at a time while the weight is to follow it:
# less than the grip's distance to the weight's edges, so that the pointer
# stays over the weight's window until the program has moved it.
STEP = 4


def carry(session, hand, weight, start, end):
    """Carries the pointer, its button held, from `start` to `end` in small
    steps, each once the weight has followed the one before."""
    gx, gy = game.WEIGHT_GRIP
    count = max(abs(end[0] - start[0]), abs(end[1] - start[1])) // STEP + 1
    for i in range(1, count + 1):
        x = start[0] + (end[0] - start[0]) * i // count
        y = start[1] + (end[1] - start[1]) * i // count
        hand.move(x, y)

        def followed():
            place = weight_place(session, weight)
            return place and abs(place[0] + gx - x) <= STEP and abs(place[1] + gy - y) <= STEP

        e2e.wait_for(f"the weight following the pointer to {(x, y)}", followed, 5)


def weight_place(session, weight):
    """Where the weight stands, read from its outline (its window may be
    larger than the weight while it moves), or None."""
    outline = session.outline(weight)
    if not outline:
        return None
    own = shapes.pixels(shapes.WEIGHT, 0, 0)
    return (min(x for x, _ in outline) - min(x for x, _ in own),
            min(y for _, y in outline) - min(y for _, y in own))


def lift(session, hand, layout, weight, height):
    """Takes the weight by its grip and carries it `height` pixels up."""
    wx, wy = layout.weight
    gx, gy = game.WEIGHT_GRIP
    start = (wx + gx, wy + gy)
    hand.move(*start)
    hand.press(1)
    # The move that starts the drag; the weight follows the moves after it.
    start = (start[0] + 1, start[1])
    hand.move(*start)
    carry(session, hand, weight, start, (start[0], start[1] - height))
    return start[0], start[1] - height


CASES = {
    "wayland_window": None,  # the middle of WAYLAND_WINDOW
    "desktop": (1000, 550),  # the bare desktop: the compositor's background
}


def add_arguments(parser):
    wl.add_arguments(parser)
    parser.add_argument("--case", choices=CASES, required=True)


def scenario(session, args):
    desk = sway.start(session)
    hand = wl.Hand(session, desk, args.input)
    x, y, w, h = WAYLAND_WINDOW
    hand.window(x, y, w, h, (0xC0, 0x40, 0x40))
    program, layout, wins = game.start(session)
    weight = wins["Form4"]
    home = layout.weight
    where = CASES[args.case] or (x + w // 2, y + h // 2)

    lifted = lift(session, hand, layout, weight, 150)
    carried = weight_place(session, weight)
    hand.move(*where)  # off the weight, and off every X window, in one move
    hand.release(1)
    try:
        e2e.wait_for("the weight home again", lambda: weight_place(session, weight) == home, 10)
    except e2e.Failure:
        raise e2e.Failure(f"a drag carried to {where} ({args.case}) and let go there: the weight stays at "
                          f"{weight_place(session, weight)} (carried to {carried}, the pointer over it at "
                          f"{lifted}), not home at {home}: the drag did not end") from None
    program.check_alive()

    # The game goes on, no longer in a drag: the weight follows no pointer.
    for point in ((900, 200), (300, 500)):
        session.move(*point)
        time.sleep(0.2)
        check(weight_place(session, weight) == home,
              f"the weight follows the pointer to {weight_place(session, weight)} after the drag")
    program.check_alive()


if __name__ == "__main__":
    e2e.run(scenario, add_arguments)
