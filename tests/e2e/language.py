#!/usr/bin/python3
"""The program in the user's language, once in each: for a user whose
locale is Japanese the menu and the version dialog read as designed; for a
German user (a language the program does not offer) in English. The version
dialog's title tells which, and the English menu, whose items are longer,
is the wider one. Each menu is kept as a screenshot. The locales need not
be on the machine: the program, and Wine, read the language from the name."""

import time

import e2e
import game
from e2e import check

# A pixel of the seesaw's stand, inside its outline in both of its shapes.
STAND = (44, 15)

# language: (environment, the version dialog's title)
LANGUAGES = {
    "ja": ({"LANGUAGE": "", "LC_ALL": "ja_JP.UTF-8"}, "バージョン情報"),
    "en": ({"LANGUAGE": "", "LC_ALL": "de_DE.UTF-8"}, "Version information"),
}


def popup(session, seesaw):
    """Right-clicks the seesaw; returns the menu's window once it shows."""
    before = session.mapped_top_levels()
    x, y = session.geometry(seesaw)[:2]
    session.click(x + STAND[0], y + STAND[1], 3)
    shown = e2e.wait_for("the pop-up menu", lambda: session.mapped_top_levels() - before, 5)
    time.sleep(0.3)  # drawn
    windows = [session.x.create_resource_object("window", id) for id in shown]
    return max(windows, key=lambda win: session.geometry(win)[2])


def play(session, language):
    env, title = LANGUAGES[language]
    program, _, wins = game.start(session, env)
    menu = popup(session, wins["Form1"])
    width = session.geometry(menu)[2]
    session.screenshot(f"menu-{language}")
    session.key("Down", "Down", "Return")  # past the record's submenu to the version
    dialog = session.wait_window(title, 10)
    check(dialog is not None, f"no version dialog titled {title}")
    session.key("Return")
    e2e.wait_for("the dialog closed", lambda: session.find(title) is None, 10)
    popup(session, wins["Form1"])
    session.key("Up", "Return")  # the exit
    status = program.wait_exit(20)
    check(status == 0, f"the program ended with status {status}:\n{program.output()}")
    return width


def scenario(session, args):
    session.start_screen()
    session.start_window_manager()
    widths = {language: play(session, language) for language in LANGUAGES}
    check(widths["en"] >= widths["ja"] + 20,
          f"the English menu is {widths['en']} pixels wide, the Japanese one {widths['ja']}: "
          "not in English")


if __name__ == "__main__":
    e2e.run(scenario)
