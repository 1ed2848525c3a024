#!/usr/bin/python3
"""The pop-up menu on the Wayland backend: a right click on the seesaw pops
it up at the pointer as a popup of the game's surface (a left click does
not); its last item, the exit, ends the process, which stores the record
only when the stack beats it."""

import time

import wl
from wl import check

LARGER_RECORD = b"; kept as it is\r\n[SAVEDATA]\r\nMaxPlayer=5\r\n"
USABLE = (0, 0, 1280, 800)

# case: (record file before, performers to throw, what the record file must hold after)
CASES = {
    "empty_stack": (None, 0, None),
    "first_record": (None, 1, "MaxPlayer=1"),
    "larger_kept": (LARGER_RECORD, 1, LARGER_RECORD),
}


def add_arguments(parser):
    wl.add_arguments(parser)
    parser.add_argument("--case", choices=sorted(CASES), required=True)


def popup(desk, hand, layout, rest, button):
    """Clicks the seesaw's stand; returns the box (x0, y0, x1, y1) of what
    popped up, or None."""
    at = (layout.seesaw[0] + wl.STAND[0], layout.seesaw[1] + wl.STAND[1])
    hand.click(*at, button)
    wanted = wl.scene(rest)

    def new():
        found = wl.differs(desk.screenshot("popup"), (0, 0, 1280, 800)) - wanted
        return wl.box_around(found, 0) if len(found) > 200 else None
    try:
        box = wl.wait_for("a pop-up", new, 3)
    except wl.Failure:
        return None
    time.sleep(0.3)
    box = new()  # whole, once it is drawn
    check(box[0] == at[0] and at[1] in (box[1], box[3] - 1),
          f"the menu opens at {box}, not at the pointer {at}")
    return box


def throw_one(desk, hand, layout):
    wl.throw(hand, layout)
    origin = wl.wait_for("a performer stacked", lambda: wl.find_stacked(desk.screenshot("stack"), layout), 30,
                         interval=0.1)
    rest = wl.at_rest(layout) + [(wl.shapes.PERFORMER_STACKED, origin)]
    wl.wait_scene(desk, rest, "the game at rest with a stack of one", box=(0, 0, 1280, 800))
    return rest


def scenario(session, args):
    record, throws, wanted = CASES[args.case]
    desk, hand = wl.start(session, args)
    program = wl.start_program(session, desk, record=record)
    layout = wl.layout_for(USABLE)
    rest = wl.at_rest(layout)
    wl.wait_scene(desk, rest, "the game at rest")
    for _ in range(throws):
        rest = throw_one(desk, hand, layout)

    check(popup(desk, hand, layout, rest, 1) is None, "a left click on the seesaw pops something up")
    box = popup(desk, hand, layout, rest, 3)
    check(box is not None, "a right click on the seesaw shows no menu")
    hand.click(box[0] + 20, box[3] - 6)  # the last item: the exit
    status = program.wait_exit(20)
    check(status == 0, f"the program ended with status {status}:\n{program.output()}")

    program.check_record(wanted)


if __name__ == "__main__":
    wl.e2e.run(scenario, add_arguments)
