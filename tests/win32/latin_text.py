#!/usr/bin/python3
"""Latin text in the Japanese face: the balloon's count (" 1人!") and the
version dialog's OK button, seen on the screen. Run in a Wine prefix whose
Japanese faces stand in by fonts that have Latin letters and in a stock one,
whose stand-in has none: in both, the characters show as glyphs of their
own. A missing glyph shows as the same box for every character it replaces,
so the characters of a text are cut out of the screenshot and compared."""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

import e2e  # noqa: E402
import game  # noqa: E402
import version_dialog  # noqa: E402
from e2e import check  # noqa: E402

BALLOON = "MakeRGNTalkWindowTitle"
BODY = (4, 16)  # a pixel of a stacked performer's body, from its origin
# The OK button's face inside the dialog's inner area, in pixels (Command1 at
# 3075, 120 twips, 795 x 345), less its border.
OK_FACE = (205 + 4, 8 + 4, 53 - 8, 23 - 8)


def characters(image, box, ink):
    """The pictures of the characters in a box of the screenshot: runs of
    columns with ink, each as the set of its ink pixels from its own left."""
    x0, y0, w, h = box
    columns = [{y for y in range(h) if ink(image.at(x0 + x, y0 + y))} for x in range(w)]
    found, current, left = [], [], 0
    for x, column in enumerate(columns + [set()]):
        if column and not current:
            left = x
        if column:
            current.append(column)
        elif current:
            found.append(frozenset((i, y) for i, c in enumerate(current) for y in c))
            current = []
    return found


def dark(pixel):
    """Ink of black text on a light face, its smoothed edges too."""
    return sum(pixel) < 3 * 200


def scenario(session, args):
    session.start_screen()
    session.start_panel()  # a window manager for the dialog
    program, layout, wins = game.start(session)
    _, origin = game.throw_first(session, layout, wins)

    press = (origin[0] + BODY[0], origin[1] + BODY[1])
    session.move(*press)
    session.press(1)
    balloon = session.wait_window(BALLOON, 10)
    outline = e2e.wait_for("the balloon's outline", lambda: session.outline(balloon), 5)
    image = session.screenshot("balloon")
    session.release(1)
    # The text's row of the balloon: above the tail, inside the frame.
    left, right = min(x for x, _ in outline), max(x for x, _ in outline)
    top, bottom = min(y for _, y in outline), max(y for _, y in outline)
    box = (left + 5, top + 3, right - left - 10, (bottom - top) // 2)
    text = characters(image, box, dark)
    check(len(text) == 3, f"the balloon ' 1人!' shows {len(text)} characters, not 3 (1, 人, !)")
    check(text[0] != text[2], "the balloon's '1' and '!' are drawn alike: boxes of missing glyphs")

    dialog = version_dialog.open_dialog(session, layout)
    x, y, _, _ = session.geometry(dialog)
    face = (x + OK_FACE[0], y + OK_FACE[1], OK_FACE[2], OK_FACE[3])

    # The dialog can be on the screen a moment before its button is
    # painted: look again for a while.
    ok = []
    for _ in range(25):
        ok = characters(session.screenshot("version"), face, dark)
        if len(ok) == 2:
            break
        time.sleep(0.2)
    check(len(ok) == 2, f"the OK button shows {len(ok)} characters, not 2")
    check(ok[0] != ok[1], "the OK button's 'O' and 'K' are drawn alike: boxes of missing glyphs")
    session.key("Return")
    version_dialog.wait_closed(session, "Enter")
    program.check_alive()


if __name__ == "__main__":
    e2e.run(scenario)
