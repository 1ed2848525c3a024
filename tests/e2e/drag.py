#!/usr/bin/python3
"""The drag of the weight keeps the point it grabbed under the pointer from
the first move on, and it never hangs: it ends when the left button is let
go wherever the pointer is (over another program's window, over the bare
desktop after one long jump of the pointer), and also when the button that
started it is not held at the X server at all (a press that only the
program heard, whose release will never come). Each time the weight falls,
goes home, and no longer follows the pointer."""

import time

from Xlib import X
from Xlib.protocol import event

import e2e
import game
from e2e import check

# A window of another program, away from the seesaw.
OTHER = (640, 300, 120)


def own_window(session):
    x, y, size = OTHER
    screen = session.x.screen()
    win = session.root.create_window(x, y, size, size, 0, screen.root_depth,
                                     background_pixel=screen.white_pixel,
                                     event_mask=X.ButtonPressMask | X.ButtonReleaseMask)
    win.set_wm_name("another program")
    win.map()
    session.x.sync()
    e2e.wait_for("the other program's window", lambda: session.viewable(win), 5)
    return win


def grip(layout):
    wx, wy = layout.weight
    return wx + game.WEIGHT_GRIP[0], wy + game.WEIGHT_GRIP[1]


def grip_kept_from_the_first_move(session, layout, wins):
    """The drag starts at the first move with the button down, however long:
    the window catches up with it at once, the grabbed point under the
    pointer; then it is let go."""
    weight = wins["Form4"]
    start = grip(layout)
    session.move(*start)
    session.press(1)
    session.move(start[0] - 60, start[1] - 200)
    wanted = (layout.weight[0] - 60, layout.weight[1] - 200)
    try:
        e2e.wait_for("the weight under the pointer", lambda: session.geometry(weight)[:2] == wanted, 5)
    except e2e.Failure:
        raise e2e.Failure(f"after one move of (-60, -200) from the grip the weight stands at "
                          f"{session.geometry(weight)[:2]}, not at {wanted}") from None
    session.release(1)


def release_over_other(session, layout, wins):
    x, y, size = OTHER
    session.drag(grip(layout), (x + size // 2, y + size // 2))


def release_after_a_jump(session, layout, wins):
    start = grip(layout)
    session.move(*start)
    session.press(1)
    session.move(start[0] + 1, start[1])
    session.move(start[0] + 10, start[1] - 10)
    session.move(1100, 100)  # far beyond the weight in one move
    time.sleep(0.2)
    session.release(1)


def press_not_held_at_the_server(session, layout, wins):
    """A press and a move with the button down that the X server never saw
    (sent to the weight's window as events), then real moves of the pointer."""
    weight = wins["Form4"]
    wx, wy = layout.weight
    gx, gy = game.WEIGHT_GRIP
    session.move(wx + gx, wy + gy)
    for kind, state, detail, dx in ((event.ButtonPress, 0, 1, 0), (event.MotionNotify, X.Button1Mask, 0, 1)):
        weight.send_event(kind(time=X.CurrentTime, root=session.root, window=weight, same_screen=1, child=X.NONE,
                               root_x=wx + gx + dx, root_y=wy + gy, event_x=gx + dx, event_y=gy,
                               state=state, detail=detail), propagate=False)
        session.x.sync()
        time.sleep(0.05)
    for i in range(1, 6):
        session.move(wx + gx + 40 * i, wy + gy - 60 * i)


CASES = (
    ("the grabbed point under the pointer from the first move", grip_kept_from_the_first_move),
    ("released over another program's window", release_over_other),
    ("released after the pointer jumped far off the weight", release_after_a_jump),
    ("started by a press the X server never saw", press_not_held_at_the_server),
)


def add_arguments(parser):
    parser.add_argument("--case", action="append", choices=[act.__name__ for _, act in CASES],
                        help="only this case (again for more); all of them by default")


def scenario(session, args):
    session.start_screen()
    own_window(session)
    program, layout, wins = game.start(session)
    weight = wins["Form4"]
    home = layout.weight
    for name, act in CASES:
        if args.case and act.__name__ not in args.case:
            continue
        act(session, layout, wins)
        try:
            e2e.wait_for("the weight home again", lambda: session.geometry(weight)[:2] == home, 10)
        except e2e.Failure:
            raise e2e.Failure(f"{name}: the weight stays at {session.geometry(weight)[:2]}, "
                              f"not home at {home}: the drag did not end") from None
        for point in ((900, 200), (300, 500)):
            session.move(*point)
            time.sleep(0.2)
            check(session.geometry(weight)[:2] == home,
                  f"{name}: the weight follows the pointer to {session.geometry(weight)[:2]} after the drag")
        program.check_alive()


if __name__ == "__main__":
    e2e.run(scenario, add_arguments)
