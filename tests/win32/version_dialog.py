#!/usr/bin/python3
"""The version dialog of the Windows program, through the harness of
tests/e2e: chosen from the pop-up menu on the seesaw, it opens centred on
the screen and modal (a right click on the seesaw shows no menu meanwhile),
with the game's icon as its window icon and as its picture; Esc leaves it
open, and Enter, its OK button and its close box each close it, after which
it opens again."""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

from Xlib import X, Xatom  # noqa: E402
from Xlib.protocol import event as xevent  # noqa: E402

import e2e  # noqa: E402
import game  # noqa: E402
from e2e import check  # noqa: E402

# Wine runs the program in the C locale, where it speaks English
# (tests/e2e/language.py sees it in Japanese too).
TITLE = "Version information"
ICON_XPM = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "icon.xpm")
# A pixel of the seesaw's stand, inside its outline in both of its shapes.
STAND = (44, 15)
# In pixels at 15 twips per pixel, from the dialog's inner area: the picture
# (Image1 at 180, 210 twips) and the OK button (Command1, 3075, 120, 795 x 345).
PICTURE = (12, 14)
OK_BUTTON = (205 + 26, 8 + 11)
INNER_SIZE = (263, 77)  # 3945 x 1155 twips


def icon_picture():
    """The game's icon from assets/icon.xpm: (x, y) -> (r, g, b)."""
    with open(ICON_XPM) as f:
        rows = [line.split('"')[1] for line in f if line.startswith('"')]
    width, height, colours, _ = map(int, rows[0].split())
    legend = {}
    for entry in rows[1:1 + colours]:
        key, _, value = entry.partition(" c ")
        value = value.strip()
        legend[key] = (255, 255, 255) if value == "None" else tuple(
            int(value[i:i + 2], 16) for i in (1, 3, 5))
    return {(x, y): legend[c] for y, row in enumerate(rows[1 + colours:1 + colours + height])
            for x, c in enumerate(row[:width])}


def seesaw_stand(layout):
    return layout.seesaw[0] + STAND[0], layout.seesaw[1] + STAND[1]


def popup(session, layout):
    """Right-clicks the seesaw; the windows that popped up (none: empty)."""
    before = session.mapped_top_levels()
    session.click(*seesaw_stand(layout), 3)
    try:
        return e2e.wait_for("a pop-up window", lambda: session.mapped_top_levels() - before, 3)
    except e2e.Failure:
        return set()


def open_dialog(session, layout):
    check(popup(session, layout), "a right click on the seesaw shows no menu")
    # The record's submenu first, then the version item.
    session.key("Down", "Down", "Return")
    return session.wait_window(TITLE, 10)


def wait_closed(session, how):
    e2e.wait_for(f"the dialog closed by {how}", lambda: session.find(TITLE) is None, 10)


def check_dialog(session, dialog, icon):
    x, y, w, h = session.geometry(dialog)
    check((w, h) == INNER_SIZE, f"the dialog's inner area is {w} x {h}, not {INNER_SIZE}")
    frame = session.geometry(session.top_level(dialog))
    centre = (frame[0] + frame[2] / 2, frame[1] + frame[3] / 2)
    screen = (session.size[0] / 2, session.size[1] / 2)
    # The frame is the window manager's, a few pixels off the system's own.
    check(abs(centre[0] - screen[0]) <= 8 and abs(centre[1] - screen[1]) <= 12,
          f"the dialog's frame {frame} is not centred on the screen")
    check(not session.in_task_bar(dialog), "the dialog is in the task bar")

    prop = dialog.get_full_property(session.atom("_NET_WM_ICON"), Xatom.CARDINAL)
    check(prop is not None and len(prop.value) >= 2, "the dialog has no window icon")
    sizes, values, i = [], list(prop.value), 0
    while i + 2 <= len(values):
        sizes.append((values[i], values[i + 1]))
        i += 2 + values[i] * values[i + 1]
    check((32, 32) in sizes, f"the window icon comes in {sizes}, not 32 x 32")

    image = session.screenshot("version")
    wrong = [(p, image.at(x + PICTURE[0] + p[0], y + PICTURE[1] + p[1]), colour)
             for p, colour in icon.items() if image.at(x + PICTURE[0] + p[0], y + PICTURE[1] + p[1]) != colour]
    check(not wrong, f"the dialog's picture differs from the icon in {len(wrong)} pixels, "
                     f"e.g. (pixel, seen, wanted) {wrong[:3]}")


def close_box(session, dialog):
    """What the window manager's close box sends the window."""
    protocols = session.atom("WM_PROTOCOLS")
    message = xevent.ClientMessage(window=dialog, client_type=protocols,
                                   data=(32, [session.atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]))
    dialog.send_event(message)
    session.x.flush()


def scenario(session, args):
    session.start_screen()
    session.start_panel()  # a window manager to frame the dialog and give it the keys
    program, layout, wins = game.start(session)
    icon = icon_picture()

    dialog = open_dialog(session, layout)
    check_dialog(session, dialog, icon)
    check(not popup(session, layout), "the pop-up menu opens while the dialog is open")
    session.key("Escape")
    time.sleep(0.5)
    check(session.find(TITLE) is not None, "Esc closes the dialog")
    session.key("Return")
    wait_closed(session, "Enter")

    dialog = open_dialog(session, layout)
    x, y, _, _ = session.geometry(dialog)
    session.click(x + OK_BUTTON[0], y + OK_BUTTON[1])
    wait_closed(session, "its OK button")

    dialog = open_dialog(session, layout)
    close_box(session, dialog)
    wait_closed(session, "its close box")
    program.check_alive()


if __name__ == "__main__":
    e2e.run(scenario)
