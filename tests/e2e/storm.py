#!/usr/bin/python3
"""A storm of random pointer actions against the running program: presses
and releases of every button, clicks, holds and drags on every window and
beside them, the menu opened and dismissed, the version dialog opened and
closed. Bounded in count and in time. Afterwards the program still runs,
comes to rest with its windows in their shapes, a throw still launches the
performer, it holds as many regions and brushes as before the storm, and its
memory has not grown with the storm.

Input goes through the XTEST extension directly (what xdotool uses), so that
thousands of actions fit in a couple of minutes; the random sequence is
seeded and its seed printed."""

import random
import time

from Xlib import X, XK
from Xlib.ext import xtest

import e2e
import game
import shapes
from e2e import check

VERSION_DIALOG = "バージョン情報"
BALLOON = "MakeRGNTalkWindowTitle"
TITLES = ("Form1", "Form2", "Form3", "Form4", BALLOON)
# The dialog's OK button, in pixels from its inner area's corner (its place
# in twips divided by 15, at its middle).
OK_BUTTON = (231, 19)
PAUSE = 0.004  # between two input events
# Memory the program may gain over the storm without it counting as growth.
RSS_SLACK_KB = 6 * 1024


def add_arguments(parser):
    parser.add_argument("--actions", type=int, default=2000)
    parser.add_argument("--seconds", type=float, default=120)
    parser.add_argument("--seed", type=int)
    parser.add_argument("--sanitized", action="store_true",
                        help="the program keeps freed memory in quarantine: its memory is not compared")


def rss_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


class Storm:
    def __init__(self, session, program, rng):
        self.s, self.program, self.rng = session, program, rng
        self.d = session.x
        self.known = set()
        self.outlines = {}
        self.counts = {}
        self.right_pressed = False
        self.pos = (0, 0)
        self.seesaw = set()
        self.opening_menu = False

    # ------------------------------------------------------------ input

    def event(self, kind, detail=0, x=0, y=0):
        if kind == X.MotionNotify:
            xtest.fake_input(self.d, kind, x=x, y=y)
        else:
            xtest.fake_input(self.d, kind, detail)
        self.d.sync()
        time.sleep(PAUSE)
        if kind == X.ButtonPress and detail == 3:
            self.right_pressed = True
            # A menu that opens under a held button would take the release
            # as a choice, the exit included: it is dismissed at once.
            if self.pos in self.seesaw and not self.opening_menu:
                self.dismiss_menu(wait=0.4)

    def move(self, x, y):
        w, h = self.s.size
        self.pos = (max(0, min(w - 1, x)), max(0, min(h - 1, y)))
        self.event(X.MotionNotify, x=self.pos[0], y=self.pos[1])

    def key(self, name):
        code = self.d.keysym_to_keycode(XK.string_to_keysym(name))
        self.event(X.KeyPress, code)
        self.event(X.KeyRelease, code)

    # ------------------------------------------------------------ where

    def refresh(self):
        """The windows now shown and their outlines."""
        self.windows = {t: w for t in TITLES if (w := self.s.find(t))}
        self.outlines = {t: sorted(self.s.outline(w) or ()) for t, w in self.windows.items()}
        self.seesaw = set(self.outlines.get("Form1", ()))

    def point(self):
        """A point on one of the windows (mostly inside its outline, sometimes
        just inside its rectangle) or anywhere on the screen."""
        r = self.rng
        if self.windows and r.random() < 0.85:
            title = r.choice(sorted(self.windows))
            outline = self.outlines.get(title)
            if outline and r.random() < 0.8:
                return title, r.choice(outline)
            try:
                x, y, w, h = self.s.geometry(self.windows[title])
            except Exception:
                return title, (r.randrange(self.s.size[0]), r.randrange(self.s.size[1]))
            return title, (x + r.randrange(max(1, w)), y + r.randrange(max(1, h)))
        return None, (r.randrange(self.s.size[0]), r.randrange(self.s.size[1]))

    def popped_up(self):
        """Pop-ups now shown: windows that are none of the game's."""
        new = self.s.mapped_top_levels() - self.known
        return {w for w in new
                if self.s.title(self.d.create_resource_object("window", w)) not in TITLES + (VERSION_DIALOG,)}

    def dismiss_menu(self, wait=0.0):
        """Escape for a menu that is shown, or that shows within `wait` s."""
        try:
            e2e.wait_for("a menu", self.popped_up, wait, interval=0.02)
        except e2e.Failure:
            return
        self.key("Escape")
        e2e.wait_for("the menu dismissed", lambda: not self.popped_up(), 5, interval=0.02)

    def settle(self):
        """Takes away a menu that a right press popped up late (only the
        right button pops anything up)."""
        if self.right_pressed:
            self.right_pressed = False
            self.dismiss_menu()

    # ---------------------------------------------------------- actions

    def click(self, x, y, button, times=1):
        self.move(x, y)
        for _ in range(times):
            self.event(X.ButtonPress, button)
            self.event(X.ButtonRelease, button)

    def hold(self, x, y, button):
        self.move(x, y)
        self.event(X.ButtonPress, button)
        time.sleep(self.rng.uniform(0, 0.1))
        self.event(X.ButtonRelease, button)

    def drag(self, x, y, button):
        r = self.rng
        self.move(x, y)
        self.event(X.ButtonPress, button)
        if r.random() < 0.3:  # a second button joins in
            other = r.choice([b for b in (1, 2, 3) if b != button])
            self.event(X.ButtonPress, other)
        else:
            other = None
        for _ in range(r.randint(1, 8)):
            x += r.randint(-120, 120)
            y += r.randint(-200, 120)
            self.move(x, y)
        if other:
            self.event(X.ButtonRelease, other)
        self.event(X.ButtonRelease, button)

    def open_menu(self):
        """Right click on the seesaw; the menu, or None while a performer flies."""
        outline = self.outlines.get("Form1")
        if not outline:
            return None
        self.opening_menu = True
        self.click(*self.rng.choice(outline), 3)
        self.opening_menu = False
        try:
            return e2e.wait_for("the menu", self.popped_up, 1.5, interval=0.02)
        except e2e.Failure:
            return None

    def menu_dismissed(self):
        if self.open_menu():
            self.dismiss_menu()

    def version_dialog(self):
        if not self.open_menu():
            return
        for name in ("Down", "Down", "Return"):  # the records, then the version
            self.key(name)
        dialog = e2e.wait_for("the version dialog", lambda: self.s.find(VERSION_DIALOG), 10)
        x, y, _, _ = self.s.geometry(dialog)
        time.sleep(self.rng.uniform(0, 0.3))
        self.click(x + OK_BUTTON[0], y + OK_BUTTON[1], 1)
        e2e.wait_for("the version dialog closed", lambda: self.s.find(VERSION_DIALOG) is None, 10)

    def one(self):
        r = self.rng
        kind = r.choices(["click", "double", "hold", "drag", "menu", "version"], [36, 5, 20, 34, 4, 1])[0]
        self.counts[kind] = self.counts.get(kind, 0) + 1
        if kind == "menu":
            return self.menu_dismissed()
        if kind == "version":
            return self.version_dialog()
        title, (x, y) = self.point()
        button = r.choice((1, 1, 2, 3))  # the left one most, as people do
        {"click": lambda: self.click(x, y, button),
         "double": lambda: self.click(x, y, button, 2),
         "hold": lambda: self.hold(x, y, button),
         "drag": lambda: self.drag(x, y, button)}[kind]()
        self.settle()

    def run(self, actions, seconds):
        end = time.monotonic() + seconds
        done = 0
        while done < actions and time.monotonic() < end:
            if done % 10 == 0:
                self.refresh()
                self.program.check_alive()
            self.one()
            done += 1
        return done


def resting_counts(session, program):
    """The program's live regions and brushes once it rests with the game's
    windows only: no balloon, menu or dialog."""
    e2e.wait_for("the balloon gone", lambda: session.find(BALLOON) is None, 10)
    check(session.find(VERSION_DIALOG) is None, "the version dialog is open")
    shown = {t for t in TITLES if session.find(t)}
    check(shown == {"Form1", "Form2", "Form3", "Form4"}, f"the windows shown at rest are {sorted(shown)}")
    return program.live_counts()


def scenario(session, args):
    seed = args.seed if args.seed is not None else random.SystemRandom().randrange(1 << 31)
    print(f"storm seed {seed} (--seed {seed} repeats it)", flush=True)
    session.start_screen()
    check(session.x.has_extension("XTEST"), "the X server has no XTEST extension")
    program, layout, wins = game.start(session)
    pid = program.proc.pid
    # The stack stands from the start, so that the same windows show before
    # and after the storm, whatever it throws.
    game.throw_first(session, layout, wins)

    storm = Storm(session, program, random.Random(seed))
    storm.known = session.mapped_top_levels()  # the game's windows, before any pop-up
    # The first showing of the menu, the dialog and the balloon loads fonts
    # and caches that stay: they belong before the memory is measured.
    storm.refresh()
    storm.menu_dismissed()
    storm.version_dialog()
    warm = storm.run(max(1, args.actions // 10), args.seconds / 10)
    game.wait_idle(session, layout, wins, 60)
    storm.dismiss_menu()
    counts_before = resting_counts(session, program)
    rss_before = rss_kb(pid)
    started = time.monotonic()
    done = warm + storm.run(args.actions - warm, args.seconds)
    print(f"{done} actions in {time.monotonic() - started:.0f} s: {storm.counts}", flush=True)
    program.check_alive()

    storm.dismiss_menu()
    check(session.find(VERSION_DIALOG) is None, "the version dialog is left open")
    game.wait_idle(session, layout, wins, 60)
    stack = session.find("Form3")
    check(stack, "the stack window is gone")
    outline = session.outline(stack)
    check(outline, "the stack window has lost its shape")
    # The window covers only the blocks the stack can show (a few
    # performers wide); a lost shape would show all of it.
    _, _, w, h = session.geometry(stack)
    check(len(outline) < w * h // 2, "the stack window's outline covers most of its rectangle")
    counts_after = resting_counts(session, program)
    print(f"live (regions, brushes) {counts_before} before the storm, {counts_after} after it")
    check(counts_after == counts_before,
          f"the program held {counts_before} (regions, brushes) before the storm and {counts_after} after it")
    rss_after = rss_kb(pid)
    print(f"resident memory {rss_before} kB before the storm, {rss_after} kB after it")
    if not args.sanitized:
        check(rss_after - rss_before < RSS_SLACK_KB,
              f"the program grew by {rss_after - rss_before} kB over the storm")

    # It still answers: a throw tips the seesaw and launches the performer.
    # The weight is taken where no stacked performer stands in front of it.
    covered = session.outline(stack)
    wx, wy = layout.weight
    grips = sorted((x, y) for x, y in shapes.pixels(shapes.WEIGHT) if (wx + x, wy + y) not in covered)
    check(grips, "the stack stands in front of the whole weight")
    game.throw(session, layout, grip=grips[len(grips) // 2])
    game.wait_tipped(session, layout, wins)
    flying = e2e.wait_for("the performer in flight", lambda: (
        session.outline(wins["Form2"]) != shapes.pixels(shapes.PERFORMER_STANDING, *layout.performer)), 10)
    check(flying, "the performer did not leave the seesaw")
    game.wait_idle(session, layout, wins, 60)
    program.check_alive()


if __name__ == "__main__":
    e2e.run(scenario, add_arguments)
