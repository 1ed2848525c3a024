#!/usr/bin/python3
"""The pop-up menu and the end of the program: a right click on the seesaw
pops the menu up at the pointer (a left click does not); its last item, the
exit, ends the process, which stores the record only when the stack beats
it. The record keeps the name the program started with when its file is
replaced (as an upgrade does), renamed or deleted while it runs."""

import os
import time

import e2e
import game
from e2e import check

# A pixel of the seesaw's stand, inside its outline in both of its shapes.
STAND = (44, 15)

LARGER_RECORD = b"; kept as it is\r\n[SAVEDATA]\r\nMaxPlayer=5\r\n"

# case: (record file before, performers to throw, what the record file must
# hold after, what happens to the program's file meanwhile)
CASES = {
    "empty_stack": (None, 0, None, None),  # nothing beaten: no file is written
    "first_record": (None, 1, "MaxPlayer=1", None),
    "larger_kept": (LARGER_RECORD, 1, LARGER_RECORD, None),
    "program_replaced": (None, 1, "MaxPlayer=1", "replaced"),
    "program_renamed": (None, 1, "MaxPlayer=1", "renamed"),
    "program_deleted": (None, 1, "MaxPlayer=1", "deleted"),
}


def change_program(program, change):
    """Does to the running program's file what an upgrade (a new file renamed
    over it), a user or an uninstall does."""
    if change == "replaced":
        with open(program.path, "rb") as f:
            new = f.read()
        with open(program.path + ".new", "wb") as f:
            f.write(new)
        os.chmod(program.path + ".new", 0o755)
        os.replace(program.path + ".new", program.path)
    elif change == "renamed":
        os.rename(program.path, program.path + "-old")
    elif change == "deleted":
        os.remove(program.path)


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
    # At the pointer; near the bottom of the screen it opens upwards, or
    # (Windows) moves up just enough to stand on the screen's bottom edge.
    bottom = session.x.screen().height_in_pixels
    at_pointer = at[1] in (y, y + h) or (y + h == bottom and y <= at[1] < bottom)
    check(x == at[0] and at_pointer, f"the menu opens at {(x, y, w, h)}, not at the pointer {at}")
    return menu


def scenario(session, args):
    record, throws, wanted, change = CASES[args.case]
    session.start_screen()
    program, layout, wins = game.start(session, record=record)
    for _ in range(throws):
        game.throw_first(session, layout, wins)
    if change:
        change_program(program, change)

    check(popup(session, layout, 1) is None, "a left click on the seesaw pops something up")
    menu = popup(session, layout, 3)
    check(menu is not None, "a right click on the seesaw shows no menu")
    time.sleep(0.2)
    session.key("Up", "Return")  # the last item: the exit
    status = program.wait_exit(20)
    check(status == 0, f"the program ended with status {status}:\n{program.output()}")

    program.check_record(wanted)
    others = [name for name in os.listdir(program.folder) if name.endswith(".ini") and name != e2e.RECORD_NAME]
    check(not others, f"a record file of another name was written: {others}")


if __name__ == "__main__":
    e2e.run(scenario, add_arguments)
