#!/usr/bin/python3
"""The swaying stack of a hundred takes the pointer only on its performers,
on the Wayland backend: a window of the test's own lies under the whole
stack; clicks beside the performers, close to them, at every height, reach
that window where they were made, sway after sway, and clicks on the
performers' bodies do not. The stack's outline changes at every sway and
takes the pointer through strips of rows that set again the regions they
had before; the points are chosen so that they are outside (or inside)
every lean a performer can take, and then, where the lean decides, as the
screen shows the pose at the click."""

import random
import time

import wl
from wl import check

USABLE = (0, 0, 1280, 800)
LEANS = (-3, -2, -1)  # pixels to the left, at each sway
COUNT = 100
SWAY_SECONDS = 0.12  # every fourth tick of 30 ms
WINDOW_COLOUR = (0xFF, 0xE0, 0x40)  # of the test's own window under the stack


def performers(ground):
    """Where the full stack's performers stand without a lean (as the
    program that starts with a full stack puts them)."""
    return [(600 + i % 3, ground - 27 - 23 * i) for i in range(COUNT)]


def window_left_below(point):
    """Where the pointer, shown again by a press, and the balloon above it
    are not drawn: the rows from the point's down, left of it."""
    x, y = point
    return [(i, j) for j in range(y, y + 9) for i in range(x - 20, x - 3)]


def told_apart(point, stands, shape):
    """Whether the pixels left below the point show which way the performer
    standing at `stands` leans."""
    seen = set(window_left_below(point))
    looks = {frozenset(wl.shapes.pixels(shape, stands[0] + d, stands[1]) & seen) for d in LEANS}
    return len(looks) == len(LEANS)


def add_arguments(parser):
    wl.add_arguments(parser)
    parser.add_argument("--fullstack", required=True, help="the game with its stack already full")


def scenario(session, args):
    desk, hand = wl.start(session, args)
    height = desk.size[1]
    stood = performers(USABLE[3])
    shape = wl.shapes.PERFORMER_STACKED
    each_lean = [set.union(*(wl.shapes.pixels(shape, x + d, y) for d in LEANS)) for x, y in stood]
    always = [set.intersection(*(wl.shapes.pixels(shape, x + d, y) for d in LEANS)) for x, y in stood]
    may_cover = set.union(*each_lean)
    on_screen = [(x, y) for p in always for x, y in p if 0 <= y < height]
    # Beside the performers: outside every lean of every one, at most two
    # pixels from one of them, in the rows they stand in.
    near = {(x + dx, y) for x, y in may_cover for dx in (-2, -1, 1, 2) if 0 <= y < height}
    beside = sorted(near - may_cover)
    check(len(beside) > 1000 and len(on_screen) > 1000, f"{len(beside)} points beside, {len(on_screen)} on bodies")

    # The hand lands on the row it is sent to, also where the compositor's
    # scaling of it comes out a hair short (205 / 800 * 800 < 205): a
    # window one row high there takes the press, left of where the stack
    # will stand.
    for y in (29, 205, 452):
        hand.window(40, y, 20, 1, WINDOW_COLOUR)
        before = len(hand.presses)
        hand.click(50, y)
        wl.wait_for(f"the press on the row {y}", lambda: len(hand.presses) > before, 5)
        check(hand.presses[-1][:2] == (50, y), f"the window on the row {y} was pressed at {hand.presses[-1]}")

    x0 = min(x for x, _ in beside) - 10
    x1 = max(x for x, _ in beside) + 10
    hand.window(x0, 0, x1 - x0, height, WINDOW_COLOUR)
    program = wl.start_program(session, desk, path=args.fullstack)

    # The stack shown: its lowest performer's body over the window.
    low = sorted(always[0])
    wl.wait_for("the full stack shown", lambda: all(desk.screenshot("stack").at(*p) != WINDOW_COLOUR
                                                    for p in low[:20]), 20, interval=0.1)
    pick = random.Random(7)
    # Every height: the points taken in turn from bands of rows, top to bottom.
    rows = sorted({y for _, y in beside})
    bands = [rows[i::8] for i in range(8)]
    for k in range(40):
        band = bands[k % len(bands)]
        y = pick.choice(band)
        point = pick.choice([p for p in beside if p[1] == y])
        before = len(hand.presses)
        hand.click(*point)
        wl.wait_for(f"the click beside the stack at {point} to reach the window below",
                    lambda: len(hand.presses) > before, 5)
        check(hand.presses[-1][:2] == point, f"the window below was pressed at {hand.presses[-1]}, not at {point}")

    # Where a performer reaches in one lean and not in another: the pointer
    # is taken there as the pose on the screen has it. A press counts when
    # what shows the performer's lean looks the same just before the move
    # to it and just after it, so that no sway came between.
    # Points only one performer may reach, whose lean shows beside them.
    leaning = sorted(p for i, (x, y) in enumerate(stood) if 0 <= y < height
                     for p in each_lean[i] - always[i]
                     if 0 <= p[1] < height - 9 and told_apart(p, (x, y), shape)
                     and not any(p in each_lean[j] for j in (i - 1, i + 1) if 0 <= j < COUNT))
    check(len(leaning) > 100, f"{len(leaning)} points where the lean decides")
    counted = {True: 0, False: 0}
    wrong = []
    for attempt in range(400):
        if min(counted.values()) >= 12:
            break
        point = pick.choice(leaning)
        hand.move(*point)
        time.sleep(0.2)  # the pointer hidden, not drawn over the point
        start = time.monotonic()
        first = desk.screenshot("pose")
        # The compositor finds what is under the pointer when it moves: the
        # press goes where the last move found, in the pose of then.
        hand.command("move", point[0], point[1] + 3)
        hand.command("move", *point)
        before = len(hand.presses)
        hand.command("press", 1)
        hand.command("release", 1)
        then = desk.screenshot("pose-after")
        # Within one sway's time at most one sway came between; had it moved
        # the performer, the two would differ.
        if time.monotonic() - start > SWAY_SECONDS * 0.95:
            continue
        if any(first.at(*p) != then.at(*p) for p in window_left_below(point)):
            continue
        outside = first.at(*point) == WINDOW_COLOUR
        if outside:
            try:
                wl.wait_for("the press", lambda: len(hand.presses) > before, 1)
            except wl.Failure:
                pass
            right = len(hand.presses) > before and hand.presses[-1][:2] == point
        else:
            time.sleep(0.4)  # the balloon shown and hidden
            right = len(hand.presses) == before
        if not right:
            wrong.append((point, "beside" if outside else "on"))
        counted[outside] += 1
    check(min(counted.values()) >= 12, f"too few clicks without a sway between them: {counted} of {attempt + 1}")

    # On the bodies: nothing reaches the window (the stack shows its balloon
    # while the button is held, and hides it at the release).
    for k in range(24):
        point = pick.choice(on_screen)
        before = len(hand.presses)
        hand.click(*point)
        time.sleep(0.4)
        if len(hand.presses) != before:
            wrong.append((point, "on the body"))
    print(f"lean-decided clicks: {counted}, wrong: {wrong}", flush=True)
    check(not wrong, f"{len(wrong)} clicks went the wrong way: {wrong}")
    program.check_alive()


if __name__ == "__main__":
    wl.e2e.run(scenario, add_arguments)
