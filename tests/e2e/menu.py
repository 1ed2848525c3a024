#!/usr/bin/python3
"""The pop-up menu and the end of the program: a right click on the seesaw
pops the menu up at the pointer (a left click does not); its last item, the
exit, ends the process, which stores the record only when the stack beats
it."""

import time

import e2e
import game
from e2e import check

# A pixel of the seesaw's stand, inside its outline in both of its shapes.
STAND = (44, 15)

LARGER_RECORD = b"; kept as it is\r\n[SAVEDATA]\r\nMaxPlayer=5\r\n"

# case: (record file before, performers to throw, what the record file must hold after)
CASES = {
    "empty_stack": (None, 0, None),  # nothing beaten: no file is written
    "first_record": (None, 1, "MaxPlayer=1"),
    "larger_kept": (LARGER_RECORD, 1, LARGER_RECORD),
}


def add_arguments(parser):
    parser.add_argument("--case", choices=sorted(CASES), required=True)


def popup(session, layout, button):
    """Clicks the seesaw's stand; returns the window that popped up, or None."""
    before = session.mapped_top_levels()
    at = (layout.seesaw[0] + STAND[0], layout.seesaw[1] + STAND[1])
    session.click(*at, button)
    try:
        new = e2e.wait_for("a pop-up window", lambda: session.mapped_top_levels() - before, 3)
    except e2e.Failure:
        return None
    menu = session.x.create_resource_object("window", min(new))
    x, y, w, h = session.geometry(menu)
    # At the pointer; so near the bottom of the screen it opens upwards.
    check(x == at[0] and at[1] in (y, y + h), f"the menu opens at {(x, y, w, h)}, not at the pointer {at}")
    return menu


def scenario(session, args):
    record, throws, wanted = CASES[args.case]
    session.start_screen()
    program, layout, wins = game.start(session, record=record)
    for _ in range(throws):
        game.throw_first(session, layout, wins)

    check(popup(session, layout, 1) is None, "a left click on the seesaw pops something up")
    menu = popup(session, layout, 3)
    check(menu is not None, "a right click on the seesaw shows no menu")
    time.sleep(0.2)
    session.key("Up", "Return")  # the last item: the exit
    status = program.wait_exit(20)
    check(status == 0, f"the program ended with status {status}:\n{program.output()}")

    stored = program.record()
    if wanted is None:
        check(stored is None, f"a record file was written: {stored!r}")
    elif isinstance(wanted, bytes):
        check(stored == wanted, f"the record file was {wanted!r} and became {stored!r}")
    else:
        check(stored is not None, "no record file was written")
        lines = stored.decode().splitlines()
        check("[SAVEDATA]" in lines and wanted in lines, f"the record file holds {stored!r}, not {wanted}")


if __name__ == "__main__":
    e2e.run(scenario, add_arguments)
