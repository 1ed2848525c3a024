#!/usr/bin/python3
"""The desktop's scaling: Xft.dpi as desktops set it for 125, 150 and 200 %,
and a QT_SCALE_FACTOR of the user's. The program works in pixels of 96 dots
per inch (15 twips) at every one, and Qt shows them at the whole-number
scale nearest to what the desktop asks for (halves down): each window as big
as its shape's picture times the scale, standing on the ground, its shape
and picture coinciding block for block; the balloon whole around its text;
the version dialog's text as it is at 96 dots per inch, only bigger."""

import time

import e2e
import desktop
import game
import shapes
import version
from e2e import check

BALLOON = "MakeRGNTalkWindowTitle"
# The version dialog's labels, their places in its inner area in twips.
LABELS = {"Label3": (885, 180, 2220, 285), "Label2": (1515, 525, 1515, 285), "Label1": (780, 930, 2775, 225)}

# case: (Xft.dpi, QT_SCALE_FACTOR or None, the scale the program is shown at)
CASES = {
    "xft_120": (120, None, 1),
    "xft_144": (144, None, 1),
    "xft_192": (192, None, 2),
    "qt_2": (96, "2", 2),
    "qt_1_5": (96, "1.5", 1),
}


def add_arguments(parser):
    parser.add_argument("--case", choices=sorted(CASES), required=True)


def check_windows(session, layout, wins):
    """Each window exactly its shape's picture, scaled: nothing around it,
    so nothing floats above the ground."""
    s = layout.scale
    for title, (w, h), place in (("Form1", (90, 18), layout.seesaw), ("Form2", (12, 27), layout.performer),
                                 ("Form4", (14, 16), layout.weight)):
        found = session.geometry(wins[title])
        check(found == (*place, w * s, h * s), f"{title} stands at {found}, not at {(*place, w * s, h * s)}")
    _, y, _, h = session.geometry(wins["Form1"])
    check(y + h == layout.ground, f"the seesaw's bottom is at {y + h}, the ground at {layout.ground}")


def check_balloon(session, layout, body):
    """Holds the left button on the stack; the balloon shows whole: its
    outline the two ends and the straight body between them, no column
    missing, the body's black edges along its whole length, the text inside
    them with white above and below it."""
    s = layout.scale
    session.move(*body)
    session.press(1)
    balloon = session.wait_window(BALLOON, 10)
    outline = e2e.wait_for("the balloon's outline", lambda: session.outline(balloon), 5)
    time.sleep(0.2)
    image = session.screenshot("balloon")
    x0, y0, w, h = session.geometry(balloon)
    session.release(1)
    e2e.wait_for("the balloon gone", lambda: session.find(BALLOON) is None, 5)

    check(h == 18 * s, f"the balloon is {h} pixels high, not {18 * s}")
    # In the program's pixels: the body runs from column 8 to 7 before the
    # right end, rows 1 to 15; its edges are rows 1 and 15.
    width = w // s
    columns = range(8, width - 7)
    for x in columns:
        for y in range(1, 16):
            for i in range(s):
                for j in range(s):
                    p = (x0 + x * s + i, y0 + y * s + j)
                    check(p in outline, f"the balloon's body misses the pixel {p} (column {x}, row {y})")
    for row in (1, 15):
        wrong = [x for x in columns for i in range(s) for j in range(s)
                 if image.at(x0 + x * s + i, y0 + row * s + j) != shapes.BLACK]
        check(not wrong, f"the balloon's edge in row {row} is broken at columns {wrong[:6]}")
    for row in (2, 14):
        wrong = [x for x in columns for i in range(s) for j in range(s)
                 if image.at(x0 + x * s + i, y0 + row * s + j) != shapes.WHITE]
        check(not wrong, f"the balloon's row {row}, inside its edge, is not white at columns {wrong[:6]}")
    ink = [(x, y) for x in columns for y in range(3, 14) if image.at(x0 + x * s, y0 + y * s) != shapes.WHITE]
    check(ink, "the balloon shows no text")
    check(max(x for x, _ in ink) < width - 7, "the balloon's text runs into its right end")


def dialog_text(session, layout):
    """Opens the version dialog from the menu and reads where each label's
    text shows, then closes it: the box of the pixels in the label's place
    that are not its background, in the server's pixels from the place's
    corner."""
    s = layout.scale
    session.click(layout.seesaw[0] + version.STAND[0] * s, layout.seesaw[1] + version.STAND[1] * s, 3)
    time.sleep(0.3)
    session.key("Down", "Down", "Return")
    dialog = session.wait_window(version.TITLE, 10)
    time.sleep(0.5)
    x0, y0, _, _ = session.geometry(dialog)
    image = session.screenshot("dialog")
    boxes = {}
    for name, place in LABELS.items():
        left, top, width, height = (layout.px(v) for v in place)
        pixels = [(x, y) for x in range(width) for y in range(height)]
        colours = [image.at(x0 + left + x, y0 + top + y) for x, y in pixels]
        background = max(set(colours), key=colours.count)
        ink = [p for p, c in zip(pixels, colours) if c != background]
        check(ink, f"{name} shows no text")
        boxes[name] = (min(x for x, _ in ink), min(y for _, y in ink), max(x for x, _ in ink) + 1,
                       max(y for _, y in ink) + 1)
    session.key("Return")
    e2e.wait_for("the dialog closed", lambda: session.find(version.TITLE) is None, 10)
    return boxes


def check_dialog_text(found, reference, scale):
    """Each label's text as big as at 96 dots per inch, times the scale, and
    as far in: a font sized for the desktop's DPI would run past its place
    and be cut. Hinting at another size may move an edge by a pixel."""
    for name, box in found.items():
        wanted = tuple(v * scale for v in reference[name])
        off = max(abs(a - b) for a, b in zip(box, wanted))
        check(off <= 2 * scale, f"{name}'s text shows at {box} from its corner, not at about {wanted} "
                                f"(as at 96 dots per inch, times {scale})")


def scenario(session, args):
    dpi, factor, scale = CASES[args.case]
    session.start_screen()
    # The dialog's text on the plain desktop first, to compare with.
    plain = session.start_program()
    plain_layout = game.expected_layout(session)
    game.check_started(session, plain_layout)
    reference = dialog_text(session, plain_layout)
    plain.proc.terminate()
    plain.wait_exit()
    e2e.wait_for("the first program's windows gone", lambda: session.find("Form1") is None, 10)

    if dpi != 96:
        desktop.set_xft_dpi(session, dpi)
    program = session.start_program({"QT_SCALE_FACTOR": factor} if factor else {})
    layout = game.expected_layout(session, scale)
    wins = game.check_started(session, layout)
    check_windows(session, layout, wins)
    game.check_pictures(session, layout, session.screenshot("start"))

    check_dialog_text(dialog_text(session, layout), reference, scale)

    stack, origin = game.throw_first(session, layout, wins)
    check_windows(session, layout, wins)
    check_balloon(session, layout, (origin[0] + 4 * scale, origin[1] + 16 * scale))
    program.check_alive()


if __name__ == "__main__":
    e2e.run(scenario, add_arguments)
