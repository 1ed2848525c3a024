#!/usr/bin/python3
"""A throw: the weight dragged from its home to above the seesaw's raised
end and let go. The seesaw tips, the performer flies in its stretched shape
and starts the stack on the ground, in the colour it wore on the seesaw. A
press on the stack shows the balloon until the release; a press outside the
stack's outline goes through the stack window to the window below."""

import time

from Xlib import X

import e2e
import game
import shapes
from e2e import check

BALLOON = "MakeRGNTalkWindowTitle"

# A pixel of the stacked performer's body, inside its outline.
BODY = (4, 16)


def performer_colour(session, layout):
    image = session.screenshot("before-throw")
    seen = (shapes.pixels(shapes.PERFORMER_STANDING, *layout.performer)
            - shapes.pixels(shapes.SEESAW_LEFT_DOWN, *layout.seesaw))
    colours = {image.at(x, y) for x, y in seen}
    check(len(colours) == 1, f"the performer shows {len(colours)} colours")
    return colours.pop()


def check_flight(session, layout, wins):
    """The performer flies stretched, to the right."""
    performer = wins["Form2"]

    def stretched_at():
        outline = session.outline(performer)
        if not outline:
            return None
        x, y = min(p[0] for p in outline) - 2, min(p[1] for p in outline) - 1  # shape 3's bound starts at (2, 1)
        return (x, y) if outline == shapes.pixels(shapes.PERFORMER_STRETCHED, x, y) else None

    first = e2e.wait_for("the performer in its stretched shape", stretched_at, 10, interval=0.01)
    time.sleep(0.3)
    later = e2e.wait_for("the performer still flying", stretched_at, 2, interval=0.01)
    check(later[0] > first[0], f"the performer does not fly to the right: {first} then {later}")


def own_window(session, x, y, size):
    """A plain window of the test's own that reports presses."""
    screen = session.x.screen()
    win = session.root.create_window(x, y, size, size, 0, screen.root_depth,
                                     background_pixel=screen.white_pixel,
                                     event_mask=X.ButtonPressMask)
    win.set_wm_name("below the stack")
    win.map()
    session.x.sync()
    e2e.wait_for("the test's own window", lambda: session.viewable(win), 5)
    return win


def presses_on(session, win):
    count = 0
    while session.x.pending_events():
        event = session.x.next_event()
        if event.type == X.ButtonPress and event.window.id == win.id:
            count += 1
    return count


def check_balloon(session, body, button, shows):
    session.move(*body)
    session.press(button)
    if shows:
        balloon = session.wait_window(BALLOON, 10)
        outline = e2e.wait_for("the balloon's outline", lambda: session.outline(balloon), 5)
        # Its tail's tip one pixel above the pointer, in the same column.
        tip_row = max(y for _, y in outline)
        check(tip_row == body[1] - 1 and (body[0], tip_row) in outline,
              f"the balloon's lowest row is {tip_row}, the pointer at {body}")
    else:
        time.sleep(0.5)
        check(session.find(BALLOON) is None, f"button {button} on the stack shows the balloon")
    session.release(button)
    e2e.wait_for("the balloon gone after the release", lambda: session.find(BALLOON) is None, 5)


def scenario(session, args):
    session.start_screen()
    below = own_window(session, 700, 400, 60)
    program, layout, wins = game.start(session)
    colour = performer_colour(session, layout)

    game.throw(session, layout)
    game.wait_tipped(session, layout, wins)
    check_flight(session, layout, wins)
    stack, origin = game.wait_stack_started(session, layout)
    game.wait_idle(session, layout, wins)

    image = session.screenshot("stack")
    body = shapes.pixels(shapes.PERFORMER_STACKED, *origin)
    wrong = {p for p in body if image.at(*p) != colour}
    check(not wrong, f"{len(wrong)} of the stacked performer's pixels are not {colour}, "
                     f"the colour it wore on the seesaw (e.g. {sorted(wrong)[:3]} shows {image.at(*min(wrong)) if wrong else ''})")
    feet = {(x, y) for x, y in body if y == layout.ground - 2}
    check(feet, "the stacked performer has no pixel on the ground line")

    # X buttons: 1 left, 2 middle, 3 right.
    for button, shows in ((1, True), (2, True), (3, False)):
        check_balloon(session, (origin[0] + BODY[0], origin[1] + BODY[1]), button, shows)

    order = session.stacking()
    check(order.index(session.top_level(stack)) > order.index(below),
          "the stack window does not lie above the test's window")
    presses_on(session, below)
    session.click(730, 430)
    e2e.wait_for("the press to reach the window below the stack", lambda: presses_on(session, below), 5)
    time.sleep(0.3)
    check(session.find(BALLOON) is None, "a press outside the stack's outline shows the balloon")
    program.check_alive()


if __name__ == "__main__":
    e2e.run(scenario)
