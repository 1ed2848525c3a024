#!/usr/bin/python3
"""The Windows program's manifest at work: opening the version dialog loads
version 6 of the common controls (the side-by-side assembly, not the old
system copy), so its OK button is drawn in the system's own style. Wine's
loader says which comctl32 it loaded."""

import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

import e2e  # noqa: E402
import game  # noqa: E402
import version_dialog  # noqa: E402
from e2e import check  # noqa: E402

VERSION_6 = re.compile(r"Loaded L\"[^\"]*\\\\winsxs\\\\[^\"]*common-controls_6595b64144ccf1df_6\.[^\"]*\\\\comctl32\.dll\"",
                       re.I)


def scenario(session, args):
    session.start_screen()
    session.start_window_manager()
    program, layout, wins = game.start(session, {"WINEDEBUG": "+loaddll"})
    version_dialog.open_dialog(session, layout)
    e2e.wait_for("comctl32 of the common controls 6 loaded", lambda: VERSION_6.search(program.output(None)), 10)
    old = re.search(r"Loaded L\"[^\"]*\\\\system32\\\\comctl32\.dll\"", program.output(None), re.I)
    check(not old, f"the old comctl32 was loaded too: {old and old.group(0)}")
    session.key("Return")
    version_dialog.wait_closed(session, "Enter")
    program.check_alive()


if __name__ == "__main__":
    e2e.run(scenario)
