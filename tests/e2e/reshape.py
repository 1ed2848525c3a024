#!/usr/bin/python3
"""No hole while reshaping: a full stack of 100 sways, and every look at the
screen finds each pixel inside the stack window's outline painted in a
performer's colour. A look grabs the X server and reads the outline and the
pixels under it together, as a compositor or a screenshot would see them;
the looks fall at random moments of the sway.

Under a compositor (--compositor) the outline is the window's input shape
and the window's own pixels are what the compositor draws: a look reads
both, and finds every pixel inside the outline opaque in a performer's
colour and every pixel outside it transparent (none left behind by the
sway, which a compositor that ignores shapes would show).

  reshape.py --program seesaw-troupe --fullstack seesaw-fullstack [--samples 300] [--compositor]

prints how many looks found a hole, and fails if any did."""

import random
import time

from Xlib import X
from Xlib.ext import shape as xshape

import e2e
from e2e import check


def add_arguments(parser):
    parser.add_argument("--fullstack", required=True, help="the game with its stack already full")
    parser.add_argument("--samples", type=int, default=300)
    parser.add_argument("--seed", type=int)


def look(session, stack):
    """(outline rectangles on the screen, image of their box) read under one
    server grab."""
    session.x.grab_server()
    try:
        x, y = session.origin(stack)
        rects = [(x + r.x, y + r.y, r.width, r.height)
                 for r in stack.shape_get_rectangles(xshape.SK.Bounding).rectangles]
        if not rects:
            return rects, None, None
        left, top = min(r[0] for r in rects), min(r[1] for r in rects)
        right = min(max(r[0] + r[2] for r in rects), session.size[0])
        bottom = min(max(r[1] + r[3] for r in rects), session.size[1])
        image = session.root.get_image(left, top, right - left, bottom - top, X.ZPixmap, 0xFFFFFFFF)
        return rects, (left, top, right - left, bottom - top), image.data
    finally:
        session.x.ungrab_server()
        session.x.sync()


def look_at_window(session, stack):
    """(outline rectangles in the window, its pixels, its width) read under
    one server grab."""
    session.x.grab_server()
    try:
        rects = [(r.x, r.y, r.width, r.height)
                 for r in stack.shape_get_rectangles(xshape.SK.Input).rectangles]
        g = stack.get_geometry()
        image = stack.get_image(0, 0, g.width, g.height, X.ZPixmap, 0xFFFFFFFF)
        return rects, image.data, g.width, g.height
    finally:
        session.x.ungrab_server()
        session.x.sync()


def wrong_in_window(rects, data, width, height):
    """Pixels inside the outline not opaque in a light colour, and pixels
    outside it not transparent."""
    inside = bytearray(width * height)
    for rx, ry, rw, rh in rects:
        for py in range(max(ry, 0), min(ry + rh, height)):
            inside[py * width + max(rx, 0):py * width + min(rx + rw, width)] = b"\1" * (min(rx + rw, width) - max(rx, 0))
    holes = left = 0
    for i in range(width * height):
        blue, green, red, alpha = data[4 * i:4 * i + 4]
        if inside[i]:
            holes += alpha != 255 or min(red, green, blue) < 128
        else:
            left += (blue, green, red, alpha) != (0, 0, 0, 0)
    return holes, left


def unpainted(rects, box, data):
    """Pixels inside the outline that show no performer's colour (every
    performer is light: each channel at least 128)."""
    left, top, width, height = box
    count = 0
    for rx, ry, rw, rh in rects:
        for py in range(max(ry, top), min(ry + rh, top + height)):
            row = (py - top) * width
            for px in range(max(rx, left), min(rx + rw, left + width)):
                i = 4 * (row + px - left)
                blue, green, red = data[i], data[i + 1], data[i + 2]
                if min(red, green, blue) < 128:
                    count += 1
    return count


def scenario(session, args):
    seed = args.seed if args.seed is not None else random.SystemRandom().randrange(1 << 31)
    print(f"seed {seed}", flush=True)
    rng = random.Random(seed)
    session.start_screen()
    program = session.start_program(path=args.fullstack)
    stack = session.wait_window("Form3", 20)
    e2e.wait_for("the full stack's outline", lambda: len(session.outline(stack) or ()) > 2000, 20)
    if args.compositor:
        return composited(session, args, rng, stack, program)
    holes, largest, changes, last = 0, 0, 0, None
    for _ in range(args.samples):
        time.sleep(rng.uniform(0, 0.04))
        rects, box, data = look(session, stack)
        check(rects, "the stack window shows nothing")
        if rects != last:
            changes += 1
            last = rects
        missing = unpainted(rects, box, data)
        if missing:
            holes += 1
            largest = max(largest, missing)
    print(f"{holes} of {args.samples} looks found pixels inside the outline unpainted "
          f"(at most {largest}); the outline changed {changes} times between looks", flush=True)
    check(changes > args.samples // 10, f"the stack swayed only {changes} times in {args.samples} looks")
    check(holes == 0, f"{holes} of {args.samples} looks found a hole in the swaying stack, up to {largest} pixels")
    program.check_alive()


def composited(session, args, rng, stack, program):
    check(stack.get_geometry().depth == 32, "under a compositor the stack window is not 32-bit")
    check(not stack.shape_query_extents().bounding_shaped,
          "under a compositor the stack window still has a bounding shape")
    holes = left = changes = 0
    last = None
    for _ in range(args.samples):
        time.sleep(rng.uniform(0, 0.04))
        rects, data, width, height = look_at_window(session, stack)
        check(rects, "the stack window takes the pointer nowhere")
        if rects != last:
            changes += 1
            last = rects
        missing, stale = wrong_in_window(rects, data, width, height)
        holes += missing > 0
        left += stale > 0
    print(f"{holes} of {args.samples} looks found pixels inside the outline unpainted, {left} found pixels "
          f"outside it not transparent; the outline changed {changes} times between looks", flush=True)
    check(changes > args.samples // 10, f"the stack swayed only {changes} times in {args.samples} looks")
    check(holes == 0 and left == 0, f"{holes} of {args.samples} looks found a hole, {left} found pixels left outside")
    program.check_alive()


if __name__ == "__main__":
    e2e.run(scenario, add_arguments)
