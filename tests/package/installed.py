#!/usr/bin/python3
"""The installed program, run in place by a user who cannot write its folder:
it starts, a performer is thrown onto the stack, the version dialog opens,
and the menu's exit stores the record, which goes to the user's
$XDG_CONFIG_HOME, not beside the program. Every shared object the program
has mapped by then comes from its package or one the package needs."""

import os
import pwd
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

import dependencies  # noqa: E402
import e2e  # noqa: E402
import game  # noqa: E402
import menu  # noqa: E402
from e2e import check  # noqa: E402

DIALOG = "バージョン情報"  # the harness's user reads Japanese


def add_arguments(parser):
    parser.add_argument("--user", required=True, help="the user who plays")
    parser.add_argument("--package", required=True, help="the package the program comes from")


def scenario(session, args):
    command = [args.program]
    if os.getuid() == 0:
        user = pwd.getpwnam(args.user)
        # The user reaches the session's folder and owns its own folders in it.
        os.chmod(session.work, 0o711)
        for sub in ("home", "config", "runtime"):
            os.chown(os.path.join(session.work, sub), user.pw_uid, user.pw_gid)
        command = ["setpriv", f"--reuid={user.pw_uid}", f"--regid={user.pw_gid}", "--clear-groups"] + command
    else:
        # Not root: the caller plays, who may not write the installed folder either.
        user = pwd.getpwuid(os.getuid())
    folder = os.path.dirname(args.program)

    session.start_screen()
    env = session.env({"USER": user.pw_name, "LOGNAME": user.pw_name})
    program = session.spawn(command, "program.log", env=env, cwd=session.work)
    layout = game.expected_layout(session)
    wins = game.check_started(session, layout)
    game.throw_first(session, layout, wins)
    session.screenshot("stack")

    check(menu.popup(session, layout, 3) is not None, "a right click on the seesaw shows no menu")
    time.sleep(0.2)
    session.key("Down", "Down", "Return")  # the version dialog
    session.wait_window(DIALOG, 10)
    foreign = dependencies.foreign_report(program.pid, args.package)
    check(not foreign, foreign)
    print(f"shared objects on X11 from: {' '.join(dependencies.used_packages(program.pid))}")
    session.key("Return")
    e2e.wait_for("the dialog closed", lambda: session.find(DIALOG) is None, 10)

    check(menu.popup(session, layout, 3) is not None, "a right click on the seesaw shows no menu")
    time.sleep(0.2)
    session.key("Up", "Return")  # the exit
    try:
        status = program.wait(20)
    except Exception:
        raise e2e.Failure("the program did not end through its menu's exit") from None
    check(status == 0, f"the program ended with status {status}:\n{session.log('program.log')}")

    record = os.path.join(session.work, "config", e2e.RECORD_NAME)
    check(os.path.exists(record), f"no record in $XDG_CONFIG_HOME:\n{session.log('program.log')}")
    with open(record, "rb") as f:
        lines = f.read().decode().splitlines()
    check("[SAVEDATA]" in lines and "MaxPlayer=1" in lines, f"the record file holds {lines}")
    check(os.stat(record).st_uid == user.pw_uid, "the record file is not the user's")
    beside = os.path.join(folder, e2e.RECORD_NAME)
    check(not os.path.exists(beside), f"a record was written beside the program: {beside}")


if __name__ == "__main__":
    e2e.run(scenario, add_arguments)
