#!/usr/bin/python3
"""The version dialog under a window manager: chosen from the pop-up menu on
the seesaw, it opens with its frame centred on the screen, the first time
as well as every later time, though the frame's size is only known once the
window manager has put the first one around it; Enter closes it.
Minimised by the window manager, it comes back and still answers Enter;
and its close box closes it."""

import time

from Xlib import X
from Xlib.protocol import event

import e2e
import game
from e2e import check

TITLE = "バージョン情報"
# A pixel of the seesaw's stand, inside its outline in both of its shapes.
STAND = (44, 15)
INNER_SIZE = (263, 77)  # 3945 x 1155 twips at 15 twips per pixel


def open_dialog(session, layout):
    before = session.mapped_top_levels()
    session.click(layout.seesaw[0] + STAND[0], layout.seesaw[1] + STAND[1], 3)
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


def scenario(session, args):
    session.start_screen()
    session.start_panel()  # a window manager to frame the dialog
    program, layout, wins = game.start(session)
    places = []
    for which in ("first", "second"):
        dialog = open_dialog(session, layout)
        places.append(check_centred(session, dialog, which))
        session.key("Return")
        e2e.wait_for(f"the {which} dialog closed", lambda: session.find(TITLE) is None, 10)
    check(places[0] == places[1], f"the first dialog's frame stands at {places[0]}, the second's at {places[1]}")

    dialog = open_dialog(session, layout)
    # Minimised anyway (as a task bar or a key of the window manager would).
    wm_message(session, dialog, "WM_CHANGE_STATE", 3)  # IconicState
    time.sleep(0.5)
    e2e.wait_for("the dialog back after being minimised", lambda: (
        "_NET_WM_STATE_HIDDEN" not in session.wm_state(dialog) and session.viewable(dialog)), 10)
    close(session, "after being minimised", lambda: session.key("Return"))

    dialog = open_dialog(session, layout)
    close(session, "by its close box", lambda: wm_message(session, dialog, "_NET_CLOSE_WINDOW", X.CurrentTime, 2))

    program.check_alive()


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
