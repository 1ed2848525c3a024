#!/usr/bin/python3
"""A storm of random pointer actions against the Wayland backend, through
the virtual pointer: clicks of every button, holds and drags, short and
long, on the game's objects, beside them and anywhere, the menu opened and
dismissed, the version dialog when it comes. Bounded in count and time;
the random sequence is seeded and its seed printed. Afterwards the program
still runs, comes to rest with its objects in their places, and a throw
still tips the seesaw: no drag was left hanging."""

import random
import time

import version
import wl
from wl import check

USABLE = (0, 0, 1280, 800)
AWAY = (1279, 0)  # where a click dismisses a menu and touches nothing


def add_arguments(parser):
    wl.add_arguments(parser)
    parser.add_argument("--actions", type=int, default=400)
    parser.add_argument("--seconds", type=float, default=90)
    parser.add_argument("--seed", type=int)


def scenario(session, args):
    seed = args.seed if args.seed is not None else random.randrange(1 << 30)
    print(f"seed {seed}")
    rng = random.Random(seed)
    desk, hand = wl.start(session, args)
    program = wl.start_program(session, desk)
    layout = wl.layout_for(USABLE)
    wl.wait_scene(desk, wl.at_rest(layout), "the game at rest")
    spots = [layout.seesaw, layout.performer, layout.weight]
    grips = {layout.seesaw: (44, 15), layout.performer: (4, 12), layout.weight: wl.game.WEIGHT_GRIP}

    def point():
        if rng.random() < 0.7:
            spot = rng.choice(spots)
            gx, gy = grips[spot]
            return spot[0] + gx + rng.randrange(-3, 4), spot[1] + gy + rng.randrange(-3, 4)
        return rng.randrange(USABLE[2]), rng.randrange(USABLE[3])

    end = time.monotonic() + args.seconds
    for _ in range(args.actions):
        if time.monotonic() > end:
            break
        program.check_alive()
        x, y = point()
        kind = rng.random()
        if kind < 0.3:  # a click of the left or middle button
            hand.click(x, y, rng.choice((1, 2)))
        elif kind < 0.4:  # a right click; a menu that opens goes at once
            hand.click(x, y, 3)
            time.sleep(0.1)
            hand.click(*AWAY)
        else:  # a hold or a drag of the left or middle button, short or across the screen
            hand.move(x, y)
            hand.press(rng.choice((1, 1, 2)))
            for _ in range(rng.randrange(0, 6)):
                far = rng.random() < 0.4
                hand.move(rng.randrange(USABLE[2]) if far else x + rng.randrange(-20, 21),
                          rng.randrange(USABLE[3]) if far else y + rng.randrange(-20, 21))
            hand.command("release", 1)
            hand.command("release", 2)
        if version.dialogs(desk):
            rect = version.dialogs(desk)[0][0]
            hand.click(rect["x"] + version.OK_BUTTON[0], rect["y"] + version.OK_BUTTON[1])

    program.check_alive()
    hand.click(*AWAY)
    # At rest: the seesaw with the performer on its low end, exactly, and the
    # weight at home. Right of the seesaw a weak throw of the storm may have
    # started the stack, beside the weight or in front of it.
    seesaw = [(wl.shapes.PERFORMER_STANDING, layout.performer), (wl.shapes.SEESAW_LEFT_DOWN, layout.seesaw)]
    right_end = max(x for x, _ in wl.scene(seesaw)) + 1
    wl.wait_scene(desk, seesaw, "the seesaw back at rest after the storm",
                  box=(0, layout.ground - 40, right_end, layout.ground), timeout=60)
    weight = wl.shapes.pixels(wl.shapes.WEIGHT, *layout.weight)
    wl.wait_for("the weight back home after the storm",
                lambda: all(desk.screenshot("weight").at(*p) != wl.BACKGROUND for p in weight), 30)
    wl.throw(hand, layout)
    wl.wait_tipped(desk, layout, "a throw after the storm tipping the seesaw")
    program.check_alive()


if __name__ == "__main__":
    wl.e2e.run(scenario, add_arguments)
