"""What the game shows and how a person plays it, seen from outside."""

import time

import e2e
import shapes
from e2e import check


def expected_layout(session, scale=1):
    """The layout for a screen of one monitor as the window system describes
    it: the work area is the window manager's when there is one, else the
    whole screen; the game stands at its left edge, on its bottom."""
    area = session.work_area()
    bottom = area[1] + area[3] if area else session.size[1]
    left = -(-area[0] // scale) * scale if area else 0
    return e2e.Layout(bottom // scale, scale, (left, 0))


def describe(found, wanted):
    if found is None:
        return "no SHAPE at all"
    missing, extra = wanted - found, found - wanted
    return (f"{len(missing)} pixels missing (e.g. {sorted(missing)[:4]}), "
            f"{len(extra)} pixels too many (e.g. {sorted(extra)[:4]})")


def wait_shaped(session, title, rects, origin, scale=1, timeout=20):
    """Waits until the window of that title is shown with exactly the shape's
    pixels at `origin`; returns the window."""
    wanted = shapes.pixels(rects, *origin, scale)
    win = session.wait_window(title, timeout)
    try:
        e2e.wait_for(f"{title} shaped as expected", lambda: session.outline(win) == wanted, timeout)
    except e2e.Failure:
        raise e2e.Failure(f"{title}: window at {session.geometry(win)}, outline wanted at {origin}: "
                          + describe(session.outline(win), wanted)) from None
    return win


def check_started(session, layout):
    """The three windows of a fresh start; returns them by title."""
    s = layout.scale
    wins = {
        "Form1": wait_shaped(session, "Form1", shapes.SEESAW_LEFT_DOWN, layout.seesaw, s),
        "Form2": wait_shaped(session, "Form2", shapes.PERFORMER_STANDING, layout.performer, s),
        "Form4": wait_shaped(session, "Form4", shapes.WEIGHT, layout.weight, s),
    }
    for title, win in wins.items():
        x, y, _, _ = session.geometry(win)
        wanted = {"Form1": layout.seesaw, "Form2": layout.performer, "Form4": layout.weight}[title]
        check((x, y) == wanted, f"{title} stands at {(x, y)}, not at {wanted}")
        check(not session.in_task_bar(win), f"{title} is in the task bar")
    check(session.find("Form3") is None, "the stack window is shown with an empty stack")
    return wins


def check_pictures(session, layout, image):
    """The seesaw and the weight show their pictures pixel for pixel, each
    picture pixel a whole block of scale x scale screen pixels (no
    smoothing); the performer is one light colour."""
    s = layout.scale
    for name, picture, (ox, oy) in (("seesaw", shapes.SEESAW_PICTURE, layout.seesaw),
                                    ("weight", shapes.WEIGHT_PICTURE, layout.weight)):
        wrong = [((x, y), image.at(ox + x * s + i, oy + y * s + j), colour)
                 for (x, y), colour in picture.items() for i in range(s) for j in range(s)
                 if image.at(ox + x * s + i, oy + y * s + j) != colour]
        check(not wrong, f"the {name}'s picture differs in {len(wrong)} screen pixels, e.g. "
                         f"(pixel, seen, wanted) {wrong[:3]}")
    # The seesaw, shown after the performer, covers the tips of its feet.
    seen = (shapes.pixels(shapes.PERFORMER_STANDING, *layout.performer, s)
            - shapes.pixels(shapes.SEESAW_LEFT_DOWN, *layout.seesaw, s))
    colours = {image.at(x, y) for (x, y) in seen}
    check(len(colours) == 1, f"the performer shows {len(colours)} colours: {sorted(colours)[:4]}")
    colour = colours.pop()
    check(all(128 <= c <= 255 for c in colour), f"the performer's colour {colour} is not a light one")
    return colour




def start(session, env=None, record=None):
    """A fresh program on the session's screen, checked as started; returns
    the program, the layout and the windows by title."""
    program = session.start_program(env, record)
    layout = expected_layout(session)
    return program, layout, check_started(session, layout)


# The weight is grabbed at this pixel of its shape, inside its outline.
WEIGHT_GRIP = (7, 11)
# A weight let go with its left edge here, anywhere above the seesaw, falls
# onto the seesaw's raised right half.
OVER_THE_RAISED_END = 60


def throw(session, layout, height=300, grip=WEIGHT_GRIP):
    """Drags the weight from its home to above the seesaw's raised end,
    `height` of the program's pixels above the ground, and lets go; `grip`
    is the pixel of the weight's shape it is taken by."""
    s = layout.scale
    wx, wy = layout.weight
    start = (wx + grip[0] * s, wy + grip[1] * s)
    end = (layout.origin[0] + (OVER_THE_RAISED_END + grip[0]) * s, layout.ground - (height - grip[1]) * s)
    session.drag(start, end)


def stack_origin(outline, scale=1):
    """Where a single stacked performer (shape 0, bound from (1, 1)) stands,
    from the stack window's outline."""
    return min(x for x, _ in outline) - scale, min(y for _, y in outline) - scale


def wait_idle(session, layout, wins, timeout=30):
    """Waits until no performer flies: the seesaw left end down, the next
    performer standing on it and the weight at home."""
    for title, rects, origin in (("Form1", shapes.SEESAW_LEFT_DOWN, layout.seesaw),
                                 ("Form2", shapes.PERFORMER_STANDING, layout.performer),
                                 ("Form4", shapes.WEIGHT, layout.weight)):
        wanted = shapes.pixels(rects, *origin, layout.scale)
        e2e.wait_for(f"{title} back at its place of rest",
                     lambda: session.outline(wins[title]) == wanted, timeout)


def wait_tipped(session, layout, wins):
    tipped = shapes.pixels(shapes.SEESAW_RIGHT_DOWN, *layout.seesaw, layout.scale)
    e2e.wait_for("the seesaw tipped to its right end", lambda: session.outline(wins["Form1"]) == tipped, 15)


def wait_stack_started(session, layout):
    """Waits until the first performer has started the stack; returns the
    stack window and where the performer stands in it."""
    stack = session.wait_window("Form3", 30)
    outline = e2e.wait_for("the stack's outline", lambda: session.outline(stack), 10)
    origin = stack_origin(outline, layout.scale)
    wanted = shapes.pixels(shapes.PERFORMER_STACKED, *origin, layout.scale)
    check(outline == wanted, f"the stack window's outline is not one stacked performer at {origin}: "
                             + describe(outline, wanted))
    check(origin[1] + 27 * layout.scale == layout.ground,
          f"the first performer stands at {origin}, not on the ground line {layout.ground}")
    return stack, origin


def throw_first(session, layout, wins):
    """Throws the first performer and waits until it has started the stack
    and the next one stands on the seesaw."""
    throw(session, layout)
    wait_tipped(session, layout, wins)
    stack, origin = wait_stack_started(session, layout)
    wait_idle(session, layout, wins)
    return stack, origin
