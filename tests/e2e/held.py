#!/usr/bin/python3
"""The weight held through a change of the screen: the primary monitor moved
to another one, a panel shown along the left edge (both move the program's
(0, 0) on the desktop), a larger resolution. The weight, held still, stays
under the pointer through the change, grabbed at the same point, and
follows the pointer's next move from there; let go, it falls and goes home
on the new screen."""

import time

import desktop
import e2e
import game
from desktop import Monitor
from e2e import check
from screens import Screen, ROOM

LEFT = Monitor("left", 0, 0, 1280, 1024, primary=True)
RIGHT = Monitor("right", 1280, 0, 1280, 800)


def two_monitors(primary):
    def apply(session):
        monitors = [Monitor(m.name, *m.rect(), primary=m.name == primary) for m in (LEFT, RIGHT)]
        desktop.set_monitors(session, monitors, (2560, 1024))
        return Screen(next(m for m in monitors if m.primary).rect())
    return apply


def single(width, height):
    def apply(session):
        desktop.set_monitors(session, [], (width, height))
        return Screen((0, 0, width, height))
    return apply


def left_dock(session):
    session.panel = desktop.Dock(session, "left", 30)
    return Screen((0, 0, 1280, 800), left=30)


# case: the screen at the start, where the weight is held (the pointer), the
# change made meanwhile
CASES = {
    "primary_moves": (two_monitors("left"), (83, 589), two_monitors("right")),
    "left_panel_shown": (single(1280, 800), (300, 400), left_dock),
    "resolution_grows": (single(1280, 800), (300, 400), single(1440, 900)),
}


def add_arguments(parser):
    parser.add_argument("--case", choices=sorted(CASES), required=True)


def scenario(session, args):
    start, held, change = CASES[args.case]
    session.start_screen(*ROOM, room=ROOM)
    layout = start(session).layout()
    program = session.start_program()
    wins = game.check_started(session, layout)
    weight = wins["Form4"]
    gx, gy = game.WEIGHT_GRIP
    at_pointer = (held[0] - gx, held[1] - gy)

    def stands():
        return session.geometry(weight)[:2]

    session.move(layout.weight[0] + gx, layout.weight[1] + gy)
    session.press(1)
    for i in range(1, 9):
        session.move(layout.weight[0] + gx + (held[0] - layout.weight[0] - gx) * i // 8,
                     layout.weight[1] + gy + (held[1] - layout.weight[1] - gy) * i // 8)
    e2e.wait_for("the weight under the pointer", lambda: stands() == at_pointer, 5)

    screen = change(session)
    # Long enough for the program to follow the change and the game to put
    # its other windows on the new screen.
    end = time.monotonic() + 2
    while time.monotonic() < end:
        check(stands() == at_pointer,
              f"held at {held}, the weight stands at {stands()} after the change, not at {at_pointer}")
        time.sleep(0.05)
    session.move(held[0] + 40, held[1] - 30)
    moved = (at_pointer[0] + 40, at_pointer[1] - 30)
    try:
        e2e.wait_for("the weight after the pointer's next move", lambda: stands() == moved, 5)
    except e2e.Failure:
        raise e2e.Failure(f"after a move of (40, -30) the weight stands at {stands()}, not at {moved}") from None
    session.release(1)
    try:
        game.wait_idle(session, screen.layout(), wins, 15)
    except e2e.Failure as failure:
        places = {title: session.geometry(win) for title, win in wins.items()}
        raise e2e.Failure(f"after the fall ({screen}): {failure}; the windows stand at {places}") from None
    program.check_alive()


if __name__ == "__main__":
    e2e.run(scenario, add_arguments)
