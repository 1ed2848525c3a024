#!/usr/bin/python3
"""The weight carried off the game's usable area on a Wayland desktop (sway
headless, two outputs side by side, a bar along the top of the game's, the
left one; the virtual pointer): over the bar, then onto the other output.
While it is carried the weight is seen under the pointer, above the bar and
on the other output, and nowhere else; let go there, it falls from there
(seen falling on that output) and goes home; the game stays on the game's
output's usable area. Held while a second bar comes along the top, which
moves the usable area down, it stays under the pointer; and the game plays
on, on the new ground."""

import wl
from wl import check

BAR = 30
USABLE = (0, BAR, 1280, 800 - BAR)
OTHER = "HEADLESS-2"


def picture_at(image, origin, pointer=None):
    """Whether the weight's picture shows at `origin`, pixel for pixel (but
    under the pointer's arrow, which shows while a button is held)."""
    ox, oy = origin

    def arrow(x, y):
        return pointer and pointer[0] - 2 <= x < pointer[0] + 32 and pointer[1] - 2 <= y < pointer[1] + 40
    return all(arrow(ox + x, oy + y) or
               (0 <= ox + x < image.width and 0 <= oy + y < image.height and image.at(ox + x, oy + y) == colour)
               for (x, y), colour in wl.shapes.WEIGHT_PICTURE.items())


def carry(desk, hand, layout, to, output, what):
    """Takes the weight from its home to `to` (the outputs' pixels together)
    in steps and holds it there: it shows under the pointer on `output`
    (the first one's pixels when "HEADLESS-1", the second's otherwise), not
    at home."""
    gx, gy = wl.game.WEIGHT_GRIP
    wx, wy = layout.weight
    start = (wx + gx, wy + gy)
    hand.move(*start)
    hand.press(1)
    hand.move(start[0] + 1, start[1])
    for i in range(1, 11):
        hand.move(start[0] + (to[0] - start[0]) * i // 10, start[1] + (to[1] - start[1]) * i // 10)
    local = (to[0] - (0 if output == wl.sway.OUTPUT else 1280), to[1])
    held = (local[0] - gx, local[1] - gy)
    wl.wait_for(f"the weight under the pointer {what}",
                lambda: picture_at(desk.screenshot("held", output), held, local), 10)
    check(not picture_at(desk.screenshot("home while held"), layout.weight), f"the weight held {what} shows at home too")
    return local, held


def falls_and_goes_home(desk, hand, layout, output, local, held, what):
    """Let go, the weight is seen falling straight down from where it was
    let go, then at home, the game at rest."""
    hand.release(1)
    hand.move(700, 500)  # out of the way of what is seen

    def falling():
        image = desk.screenshot("falling", output)
        return any(picture_at(image, (held[0], y)) for y in range(held[1] + 1, image.height - 15))
    wl.wait_for(f"the weight falling from where it was let go {what}", falling, 10, interval=0.02)
    wl.wait_scene(desk, wl.at_rest(layout), f"the game at rest after the weight let go {what}",
                  box=(0, layout.ground - 100, 1280, 800))


def scenario(session, args):
    desk, hand = wl.start(session, args, ("top", BAR), outputs=2)
    program = wl.start_program(session, desk)
    layout = wl.layout_for(USABLE)
    wl.wait_scene(desk, wl.at_rest(layout), "the game at rest above the bar's room", box=(0, BAR, 1280, 800))

    # Over the bar: the weight shows above it.
    local, held = carry(desk, hand, layout, (400, BAR // 2), wl.sway.OUTPUT, "over the bar")
    falls_and_goes_home(desk, hand, layout, wl.sway.OUTPUT, local, held, "over the bar")

    # Onto the other output, and let go there.
    local, held = carry(desk, hand, layout, (1280 + 400, 300), OTHER, "on the other output")
    falls_and_goes_home(desk, hand, layout, OTHER, local, held, "on the other output")
    image = desk.screenshot("other output at rest", OTHER)
    check(not wl.differs(image, (0, 0, image.width, image.height)),
          "the other output shows something of the game once the weight went home")

    # Held while the usable area moves down under it.
    local, held = carry(desk, hand, layout, (400, 300), wl.sway.OUTPUT, "before a second bar comes")
    hand.panel("top", 20, (0x30, 0x30, 0x30))
    layout = wl.layout_for((0, BAR + 20, 1280, 800 - BAR - 20))
    wl.wait_scene(desk, [o for o in wl.at_rest(layout) if o[0] is not wl.shapes.WEIGHT],
                  "the seesaw and the performer on the ground of the usable area moved", box=(0, 600, 300, 800))
    check(picture_at(desk.screenshot("held through the move"), held, local),
          "the weight held no longer shows under the pointer once the usable area moved")
    falls_and_goes_home(desk, hand, layout, wl.sway.OUTPUT, local, held, "after the usable area moved")

    # The game plays on: a throw tips the seesaw.
    wl.throw(hand, layout)
    wl.wait_tipped(desk, layout, "the seesaw tipped by a throw afterwards")
    program.check_alive()


if __name__ == "__main__":
    wl.e2e.run(scenario, wl.add_arguments)
