#!/usr/bin/python3
"""A throw on the Wayland backend, through the virtual pointer: the weight
dragged fast from its home to above the seesaw's raised end (the pointer
leaves the weight's surface at once: the press's grab keeps it) and let go;
before it, a drag whose first move is a long one keeps the grabbed point
under the pointer.
The seesaw tips, the performer flies and starts the stack on the ground in
the colour it wore on the seesaw, and the game comes back to rest. Holding
the left or middle button on the stack shows the balloon, its tail's tip
just above the pointer, until the release, wherever that happens; the right
button shows none. A
click inside the seesaw's surface but beside its outline reaches the
window below; one on the seesaw does not."""

import time

import wl
from wl import check

BODY = (4, 16)  # a pixel of the stacked performer's body, inside its outline
USABLE = (0, 0, 1280, 800)


def performer_colour(image, layout):
    seen = (wl.shapes.pixels(wl.shapes.PERFORMER_STANDING, *layout.performer)
            - wl.shapes.pixels(wl.shapes.SEESAW_LEFT_DOWN, *layout.seesaw))
    colours = {image.at(x, y) for x, y in seen}
    check(len(colours) == 1, f"the performer shows {len(colours)} colours")
    return colours.pop()


def check_balloon(desk, hand, rest, body, button, shows, release_at=None):
    hand.move(*body)
    before = wl.wait_scene(desk, rest, "the stack before the press", box=(0, 0, 1280, 800))
    hand.press(button)
    if shows:
        def balloon():
            # What changed above the pointer; the tail's tip lies over the
            # performer, so the balloon must stand above the stack.
            image = desk.screenshot("balloon")
            extra = {(x, y) for y in range(body[1]) for x in range(1280) if image.at(x, y) != before.at(x, y)}
            return extra if extra else None
        extra = wl.wait_for(f"the balloon on button {button}", balloon, 10)
        tip_row = max(y for _, y in extra)
        check(tip_row == body[1] - 1 and (body[0], tip_row) in extra,
              f"the balloon's lowest row is {tip_row}, the pointer at {body}")
    else:
        time.sleep(0.5)
        image = desk.screenshot("no-balloon")
        # The pointer shows while a button is held: its arrow is not counted.
        arrow = {(x, y) for x in range(body[0] - 2, body[0] + 32) for y in range(body[1] - 2, body[1] + 40)}
        check(wl.differs(image, (0, 0, 1280, 800)) - arrow == wl.scene(rest) - arrow,
              f"button {button} on the stack shows something")
    if release_at:
        hand.move(*release_at)
    hand.release(button)
    wl.wait_scene(desk, rest, f"the balloon gone after the release of button {button}", box=(0, 0, 1280, 800))


def scenario(session, args):
    desk, hand = wl.start(session, args)
    program = wl.start_program(session, desk)
    layout = wl.layout_for(USABLE)
    image = wl.wait_scene(desk, wl.at_rest(layout), "the game at rest")
    colour = performer_colour(image, layout)

    # The drag starts at the first move, however long: the grabbed point
    # stays under the pointer from there on.
    wx, wy = layout.weight
    grip = (wx + wl.game.WEIGHT_GRIP[0], wy + wl.game.WEIGHT_GRIP[1])
    hand.move(*grip)
    hand.press(1)
    time.sleep(0.2)  # the stage takes the pointer at the press
    hand.move(grip[0] + 200, grip[1] - 150)
    held = [o for o in wl.at_rest(layout) if o[0] is not wl.shapes.WEIGHT] + [(wl.shapes.WEIGHT, (wx + 200, wy - 150))]
    # The pointer shows while a button is held: its arrow is not counted.
    px, py = grip[0] + 200, grip[1] - 150
    arrow = {(x, y) for x in range(px - 2, px + 32) for y in range(py - 2, py + 40)}
    wanted = wl.scene(held) - arrow

    def weight_held():
        return wl.differs(desk.screenshot("held"), USABLE) - arrow == wanted
    wl.wait_for("the weight under the pointer after one long move", weight_held, 10)
    hand.release(1)
    wl.wait_scene(desk, wl.at_rest(layout), "the weight home again after its fall")

    wl.throw(hand, layout)
    wl.wait_tipped(desk, layout)

    def stacked():
        return wl.find_stacked(desk.screenshot("stack"), layout)
    origin = wl.wait_for("the first performer stacked on the ground", stacked, 30, interval=0.1)
    rest = wl.at_rest(layout) + [(wl.shapes.PERFORMER_STACKED, origin)]
    image = wl.wait_scene(desk, rest, "the game at rest with a stack of one", box=(0, 0, 1280, 800))
    body = wl.shapes.pixels(wl.shapes.PERFORMER_STACKED, *origin)
    wrong = {p for p in body if image.at(*p) != colour}
    check(not wrong, f"{len(wrong)} of the stacked performer's pixels are not {colour}, the colour it wore")

    body_point = (origin[0] + BODY[0], origin[1] + BODY[1])
    for button, shows in ((1, True), (2, True), (3, False)):
        check_balloon(desk, hand, rest, body_point, button, shows)
    # Released away from the stack, over the desktop: the stack still hears it.
    check_balloon(desk, hand, rest, body_point, 1, True, release_at=(700, 300))

    # A window of the test's own below the seesaw's surface.
    seesaw = wl.shapes.pixels(wl.shapes.SEESAW_LEFT_DOWN, *layout.seesaw)
    x0, y0, x1, y1 = wl.box_around(seesaw, 0)
    hand.window(x0, y0 - 20, x1 - x0, y1 - y0 + 20, (0xFF, 0xE0, 0x40))
    shown = wl.scene(rest)
    beside = next((x, y) for y in range(y0, y1) for x in range(x0 + 50, x1) if (x, y) not in shown)
    before = len(hand.presses)
    hand.click(*beside)
    wl.wait_for("the click beside the seesaw to reach the window below", lambda: len(hand.presses) > before, 5)
    check(hand.presses[-1][:2] == beside, f"the window below was pressed at {hand.presses[-1]}, not at {beside}")
    before = len(hand.presses)
    hand.click(layout.seesaw[0] + wl.STAND[0], layout.seesaw[1] + wl.STAND[1])
    time.sleep(0.3)
    hand.command("move", 0, 0)
    check(len(hand.presses) == before, "a click on the seesaw went through it to the window below")
    program.check_alive()


if __name__ == "__main__":
    wl.e2e.run(scenario, wl.add_arguments)
