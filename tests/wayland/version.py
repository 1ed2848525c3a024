#!/usr/bin/python3
"""The version dialog on the Wayland backend: chosen from the pop-up menu,
it opens as an ordinary window of the compositor's (floating, centred on
the output, the game still on the screen around it) and is modal to the
game: meanwhile the weight does not follow a drag and the seesaw pops up no
menu. Its OK button closes it, the first time and every later time."""

import json
import subprocess
import time

import menu
import wl
from wl import check

TITLE = "バージョン情報"
INNER_SIZE = (263, 77)  # the inner area, 3945 x 1155 twips at 15 twips per pixel
OK_BUTTON = (231, 19)   # its middle, from the inner area's corner
USABLE = (0, 0, 1280, 800)


def dialogs(desk, title=TITLE):
    """The compositor's windows of that title: [(rect, floating)]."""
    tree = json.loads(subprocess.run(["swaymsg", "-s", desk.socket, "-r", "-t", "get_tree"], env=desk.env(),
                                     capture_output=True, text=True, timeout=20, check=True).stdout)
    found, todo = [], [tree]
    while todo:
        node = todo.pop()
        if node.get("name") == title and node.get("pid"):
            found.append((node["rect"], node.get("type") == "floating_con"))
        todo.extend(node.get("nodes", []) + node.get("floating_nodes", []))
    return found


def open_dialog(desk, hand, layout, rest):
    box = menu.popup(desk, hand, layout, rest, 3)
    check(box is not None, "a right click on the seesaw shows no menu")
    # Three items and two separators of 7 pixels inside a border of 1.
    row = (box[3] - box[1] - 2 - 14) // 3
    hand.click(box[0] + 20, box[1] + 1 + row + 7 + row // 2)
    return wl.wait_for("the version dialog shown", lambda: dialogs(desk), 10)[0]


def scenario(session, args):
    desk, hand = wl.start(session, args)
    program = wl.start_program(session, desk)
    layout = wl.layout_for(USABLE)
    rest = wl.at_rest(layout)
    wl.wait_scene(desk, rest, "the game at rest")
    for which in ("first", "second"):
        rect, floating = open_dialog(desk, hand, layout, rest)
        check(floating, f"the {which} dialog is not a floating window")
        check((rect["width"], rect["height"]) == INNER_SIZE,
              f"the {which} dialog's inner area is {rect['width']} x {rect['height']}, not {INNER_SIZE}")
        x, y = rect["x"], rect["y"]
        check(abs(x + rect["width"] // 2 - 640) <= 1 and abs(y + rect["height"] // 2 - 400) <= 20,
              f"the {which} dialog stands at {rect}, not in the middle of the output")
        # The game stays on the screen around it, and takes no input.
        hand.move(1200, 20)
        wl.wait_scene(desk, rest, "the game beside the dialog")
        wx, wy = layout.weight
        hand.drag((wx + 7, wy + 11), (400, 300))
        time.sleep(0.5)
        hand.click(layout.seesaw[0] + wl.STAND[0], layout.seesaw[1] + wl.STAND[1], 3)
        time.sleep(0.5)
        hand.move(1200, 20)
        wl.wait_scene(desk, rest, "the game untouched by input while the dialog is open")
        hand.click(x + OK_BUTTON[0], y + OK_BUTTON[1])
        wl.wait_for(f"the {which} dialog closed", lambda: not dialogs(desk), 10)
    program.check_alive()


if __name__ == "__main__":
    wl.e2e.run(scenario, wl.add_arguments)
