#!/usr/bin/python3
"""On a Wayland desktop whose compositor draws X windows whole, ignoring
their X shapes (sway, through XWayland): the seesaw, the performer and the
weight show as their shapes, with their pictures, and the desktop shows
around them inside their windows' rectangles; the tipped seesaw shows one
plank, the desktop where the other was; after a throw the stacked performer
stands with the desktop around it."""

import e2e
import game
import shapes
import sway
from e2e import check


def check_cut_out(image, name, rects, origin, box, picture=None, others=()):
    """Inside the window's rectangle `box` (x, y, w, h): the shape's pixels
    show the picture (or are not the desktop), the rest shows the desktop.
    Pixels in `others` (other windows' shapes) are left out: sway stacks
    XWayland's windows in an order of its own."""
    inside = shapes.pixels(rects, *origin)
    x0, y0, w, h = box
    wrong_outside, wrong_inside = [], []
    for y in range(y0, y0 + h):
        for x in range(x0, x0 + w):
            if (x, y) in others:
                continue
            seen = image.at(x, y)
            if (x, y) not in inside:
                if seen != sway.BACKGROUND:
                    wrong_outside.append(((x, y), seen))
            elif picture is not None:
                wanted = picture.get((x - origin[0], y - origin[1]))
                if wanted is not None and seen != wanted:
                    wrong_inside.append(((x, y), seen, wanted))
            elif seen == sway.BACKGROUND:
                wrong_inside.append(((x, y), seen))
    check(not wrong_outside, f"{name}: {len(wrong_outside)} pixels of its window outside its shape do not "
                             f"show the desktop {sway.BACKGROUND}, e.g. {wrong_outside[:3]} ({image.path})")
    check(not wrong_inside, f"{name}: {len(wrong_inside)} pixels inside its shape are wrong, "
                            f"e.g. {wrong_inside[:3]} ({image.path})")


def scenario(session, args):
    desk = sway.start(session)
    program, layout, wins = game.start(session)
    image = e2e.wait_for("the three windows painted", lambda: painted(desk, layout), 10)
    standing = shapes.pixels(shapes.PERFORMER_STANDING, *layout.performer)
    seesaw = shapes.pixels(shapes.SEESAW_LEFT_DOWN, *layout.seesaw)
    for title, rects, origin, picture, others in (
            ("Form1", shapes.SEESAW_LEFT_DOWN, layout.seesaw, shapes.SEESAW_PICTURE, standing),
            ("Form2", shapes.PERFORMER_STANDING, layout.performer, None, seesaw),
            ("Form4", shapes.WEIGHT, layout.weight, shapes.WEIGHT_PICTURE, ())):
        check_cut_out(image, title, rects, origin, session.geometry(wins[title]), picture, others)

    # A throw through XWayland's own pointer: the seesaw tips, the performer
    # flies off and lands.
    game.throw(session, layout)
    game.wait_tipped(session, layout, wins)
    # Tipped, the seesaw shows its right plank only: the pixels of the left
    # one left its outline and show the desktop again. Looked at once the
    # performer has flown up out of the seesaw's window; the weight lies on
    # the raised end.
    seesaw = session.geometry(wins["Form1"])
    weight = session.outline(wins["Form4"]) or set()
    image = e2e.wait_for("the tipped seesaw painted, the performer flown off it",
                         lambda: not overlap(session.geometry(wins["Form2"]), seesaw)
                         and painted(desk, layout, shapes.SEESAW_TIPPED_PICTURE, "tipped"), 10)
    weight |= session.outline(wins["Form4"]) or set()
    check_cut_out(image, "the tipped seesaw", shapes.SEESAW_RIGHT_DOWN, layout.seesaw, seesaw,
                  shapes.SEESAW_TIPPED_PICTURE, weight)
    stack, origin = game.wait_stack_started(session, layout)
    game.wait_idle(session, layout, wins)
    x, y, w, h = session.geometry(stack)
    box = (x, y, w, min(h, 800 - y))
    # The compositor shows a window it has just been given a moment later.
    last = []

    def stack_shown():
        image = painted(desk, layout)
        if image:
            last[:] = [image]
            try:
                check_cut_out(image, "the stack", shapes.PERFORMER_STACKED, origin, box)
            except e2e.Failure:
                return None
        return image

    try:
        e2e.wait_for("the seesaw back on its left end and the stacked performer shown", stack_shown, 10)
    except e2e.Failure:
        if not last:
            raise
        check_cut_out(last[0], "the stack", shapes.PERFORMER_STACKED, origin, box)
        raise
    program.check_alive()


def overlap(a, b):
    """Whether two rectangles (x, y, w, h) share a pixel."""
    return a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and b[1] < a[1] + a[3]


def painted(desk, layout, picture=shapes.SEESAW_PICTURE, name="start"):
    """A screenshot once the seesaw's picture shows at its place, else None."""
    image = desk.screenshot(name)
    ox, oy = layout.seesaw
    ok = all(image.at(ox + x, oy + y) == c for (x, y), c in picture.items()
             if 12 <= x < 60)  # right of the performer's window, left of where the weight strikes
    return image if ok else None


if __name__ == "__main__":
    e2e.run(scenario)
