#!/usr/bin/python3
"""The version dialog under a window manager and without one.

Chosen from the pop-up menu on the seesaw, it opens with its frame centred
on the screen, the first time as well as every later time, though the
frame's size is only known once the window manager has put the first one
around it; the window manager offers to close and move it, never to
minimise or maximise it, and lists it in no task bar; Enter closes it.
Minimised all the same (by a window manager that offers it), it comes back
and still answers Enter; its close box closes it.

When the window manager goes away while it is open (ends, or is killed),
it still answers Enter from the keyboard wherever the focus was left, Enter
sent to its window, the close box's request and a click on OK; and so it
does when it opens with no window manager at all."""

import contextlib
import signal
import time

from Xlib import X, XK, Xatom
from Xlib.protocol import event

import e2e
import game
from e2e import check

TITLE = "バージョン情報"
# A pixel of the seesaw's stand, inside its outline in both of its shapes.
STAND = (44, 15)
INNER_SIZE = (263, 77)  # 3945 x 1155 twips at 15 twips per pixel
OK_BUTTON = (205 + 26, 8 + 11)  # the middle of its 3075, 120, 795 x 345 twips
ACTIONS = "_NET_WM_ACTION_"


def open_dialog(session, wins):
    seesaw = wins["Form1"]
    before = session.mapped_top_levels()
    x, y = session.geometry(seesaw)[:2]
    session.click(x + STAND[0], y + STAND[1], 3)
    e2e.wait_for("the pop-up menu", lambda: session.mapped_top_levels() - before, 5)
    # The record's submenu first, then the version item.
    session.key("Down", "Down", "Return")
    return session.wait_window(TITLE, 10)


def centred(session, dialog):
    """The frame's place and size once it stands centred, else None."""
    frame = session.top_level(dialog)
    if frame == dialog:
        return None  # not framed yet
    x, y, w, h = session.geometry(frame)
    width, height = session.size
    return (x, y, w, h) if (x, y) == ((width - w) // 2, (height - h) // 2) else None


def check_centred(session, dialog, which):
    _, _, w, h = session.geometry(dialog)
    check((w, h) == INNER_SIZE, f"the {which} dialog's inner area is {w} x {h}, not {INNER_SIZE}")
    try:
        return e2e.wait_for(f"the {which} dialog centred", lambda: centred(session, dialog), 5)
    except e2e.Failure:
        frame = session.geometry(session.top_level(dialog))
        raise e2e.Failure(f"the {which} dialog's frame stands at {frame} on a screen of {session.size}, "
                          f"not centred") from None


def allowed_actions(session, dialog):
    prop = dialog.get_full_property(session.atom("_NET_WM_ALLOWED_ACTIONS"), Xatom.ATOM)
    return {session.x.get_atom_name(a).removeprefix(ACTIONS) for a in prop.value} if prop else set()


def check_offers(session, dialog):
    """What the window manager offers for the dialog: closing and moving,
    never minimising or maximising; and no task-bar entry."""
    actions = e2e.wait_for("the window manager's allowed actions", lambda: allowed_actions(session, dialog), 5)
    for action in ("CLOSE", "MOVE"):
        check(action in actions, f"the window manager does not offer {action} for the dialog: {sorted(actions)}")
    for action in ("MINIMIZE", "MAXIMIZE_HORZ", "MAXIMIZE_VERT", "RESIZE"):
        check(action not in actions, f"the window manager offers {action} for the dialog: {sorted(actions)}")
    check(not session.in_task_bar(dialog), "the dialog is in the task bar")


def scenario(session, args):
    session.start_screen()
    wm = session.start_panel()  # a window manager to frame the dialog
    program, layout, wins = game.start(session)
    places = []
    for which in ("first", "second"):
        dialog = open_dialog(session, wins)
        places.append(check_centred(session, dialog, which))
        check_offers(session, dialog)
        session.key("Return")
        e2e.wait_for(f"the {which} dialog closed", lambda: session.find(TITLE) is None, 10)
    check(places[0] == places[1], f"the first dialog's frame stands at {places[0]}, the second's at {places[1]}")

    # A window manager that offers minimise for a dialog (openbox under
    # another name), and a minimise asked of it, as a task bar or a key of
    # the window manager would.
    with wm_named(session, "another window manager"):
        dialog = open_dialog(session, wins)
    e2e.wait_for("minimise offered", lambda: "MINIMIZE" in allowed_actions(session, dialog), 5)
    dialog.change_attributes(event_mask=X.StructureNotifyMask)
    wm_message(session, dialog, "WM_CHANGE_STATE", 3)  # IconicState
    # It comes back at once: what shows that it went is its unmap.
    e2e.wait_for("the dialog minimised", lambda: unmapped(session, dialog), 5)
    e2e.wait_for("the dialog back after being minimised", lambda: (
        "_NET_WM_STATE_HIDDEN" not in session.wm_state(dialog) and session.viewable(dialog)), 10)
    close(session, "after being minimised", lambda: session.key("Return"))

    dialog = open_dialog(session, wins)
    close(session, "by its close box", lambda: wm_message(session, dialog, "_NET_CLOSE_WINDOW", X.CurrentTime, 2))

    # The window manager goes while the dialog is open.
    for how, number in (("ends", signal.SIGTERM), ("is killed", signal.SIGKILL)):
        for closer, act in CLOSERS:
            if wm.poll() is not None:
                wm = session.start_window_manager()
            wait_home(session, wins["Form1"], layout.seesaw)
            dialog = open_dialog(session, wins)
            e2e.wait_for("the dialog framed", lambda: session.top_level(dialog) != dialog, 5)
            wm.send_signal(number)
            wm.wait(10)
            e2e.wait_for("the window manager gone", session.window_manager_gone, 10)
            e2e.wait_for("the dialog back on the root window", lambda: session.top_level(dialog) == dialog, 5)
            time.sleep(0.3)  # for whatever happens to the focus then
            close(session, f"by {closer} after the window manager {how}", lambda: act(session, dialog))

    # No window manager at all.
    for closer, act in CLOSERS:
        dialog = open_dialog(session, wins)
        close(session, f"by {closer} with no window manager", lambda: act(session, dialog))

    program.check_alive()


def press_enter(session, dialog):
    session.key("Return")  # to wherever the keyboard's focus is


def send_enter(session, dialog):
    """Press and release sent together, before the program can take the
    window down."""
    code = session.x.keysym_to_keycode(XK.string_to_keysym("Return"))
    for kind in (event.KeyPress, event.KeyRelease):
        dialog.send_event(kind(time=X.CurrentTime, root=session.root, window=dialog, same_screen=1, child=X.NONE,
                               root_x=0, root_y=0, event_x=0, event_y=0, state=0, detail=code), propagate=False)
    session.x.sync()


def close_box(session, dialog):
    """What a window manager's close box sends."""
    data = [session.atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]
    dialog.send_event(event.ClientMessage(window=dialog, client_type=session.atom("WM_PROTOCOLS"), data=(32, data)))
    session.x.sync()


def click_ok(session, dialog):
    x, y = session.origin(dialog)
    session.click(x + OK_BUTTON[0], y + OK_BUTTON[1])


CLOSERS = (
    ("Enter from the keyboard", press_enter),
    ("Enter sent to its window", send_enter),
    ("its close box", close_box),
    ("a click on OK", click_ok),
)


def unmapped(session, win):
    """Whether an unmap of `win` came among the events so far."""
    while session.x.pending_events():
        e = session.x.next_event()
        if e.type == X.UnmapNotify and e.window == win:
            return True
    return False


@contextlib.contextmanager
def wm_named(session, name):
    """The window manager tells another name meanwhile."""
    check_window = session.x.create_resource_object("window", session.root_property("_NET_SUPPORTING_WM_CHECK")[0])
    utf8 = session.atom("UTF8_STRING")
    own = check_window.get_full_property(session.atom("_NET_WM_NAME"), utf8).value
    check_window.change_property(session.atom("_NET_WM_NAME"), utf8, 8, name.encode())
    try:
        yield
    finally:
        check_window.change_property(session.atom("_NET_WM_NAME"), utf8, 8, own)
        session.x.sync()


def wait_home(session, seesaw, home):
    """The seesaw back on the ground the window manager's work area gives."""
    e2e.wait_for("the seesaw on the work area's ground", lambda: session.geometry(seesaw)[:2] == home, 10)


def wm_message(session, win, name, *data):
    """A request to the window manager about `win`, as pagers send them."""
    data = list(data) + [0] * (5 - len(data))
    message = event.ClientMessage(window=win, client_type=session.atom(name), data=(32, data))
    session.root.send_event(message, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
    session.x.sync()


def close(session, how, act):
    act()
    e2e.wait_for(f"the dialog closed {how}", lambda: session.find(TITLE) is None, 10)


if __name__ == "__main__":
    e2e.run(scenario)
