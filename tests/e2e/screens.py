#!/usr/bin/python3
"""The screen changing under the running program: resolutions, monitors
plugged in and out, the primary moved to another monitor, a panel added,
moved, resized, and one on another monitor than the primary; the screen's
size changed under a panel along each edge (tint2 under openbox, or a dock
of the tests' own with or without a window manager, both following the
screen's edge); a dock shown, moved, resized and hidden with no window
manager at all. The program's screen is the primary monitor less what the
panels take: after each change the seesaw, the performer and the weight
stand on the ground of its work area, at its left edge, with their
pictures; the stack has moved with the ground, every performer in it seen
in its colour; and a throw on the new screen stacks one more performer, who
is seen too.

The throws are the same every time (the fall and the flight go by steps,
not by time): the first, its weight let go 300 pixels above the ground,
starts the stack; each later one, 6 pixels higher than the last, comes down
on the top performer's head."""

import time

from Xlib import X

import e2e
import desktop
import game
import shapes
from e2e import check
from desktop import Monitor

ROOM = (2560, 1824)  # the most the screen becomes
FIRST_DROP, DROP_STEP = 300, 6


class Screen:
    """What the program must take for its screen: the primary monitor
    (x, y, width, height), the bottom edge of its work area and how far in
    from the monitor's left edge the work area begins, in the server's
    pixels."""

    def __init__(self, monitor, ground=None, left=0):
        self.monitor = monitor
        self.ground = ground if ground is not None else monitor[1] + monitor[3]
        self.left = left

    def layout(self):
        x, y, _, _ = self.monitor
        return e2e.Layout(self.ground - y, 1, (x + self.left, y))

    def __repr__(self):
        return f"monitor {self.monitor}, ground at {self.ground}, left edge at {self.monitor[0] + self.left}"


def single(width, height):
    def apply(session):
        desktop.set_monitors(session, [], (width, height))
        return Screen((0, 0, width, height))
    return apply


LEFT_TALL = Monitor("left", 0, 0, 1280, 1024)
RIGHT_LOW = Monitor("right", 1280, 0, 1280, 800)


def two_monitors(primary):
    """The tall monitor on the left, a lower one on its right."""
    def apply(session):
        left, right = (Monitor(m.name, *m.rect(), primary=m.name == primary) for m in (LEFT_TALL, RIGHT_LOW))
        desktop.set_monitors(session, [left, right], (2560, 1024))
        return Screen((left if primary == "left" else right).rect())
    return apply


def with_window_manager(apply):
    def started(session):
        screen = apply(session)
        desktop.start_window_manager(session)
        return screen
    return started


def panel_added(screen, **where):
    def apply(session):
        session.panel = desktop.Panel(session, **where)
        return screen
    return apply


def panel_changed(screen, **where):
    def apply(session):
        session.panel.change(**where)
        return screen
    return apply


def dock_shown(screen, edge, size):
    """The tests' own dock shown along that edge (moved and resized when it
    is shown already)."""
    def apply(session):
        if getattr(session, "panel", None):
            session.panel.show(edge, size)
        else:
            session.panel = desktop.Dock(session, edge, size)
        return screen
    return apply


def dock_reserving(screen, room):
    def apply(session):
        session.panel.reserve(room)
        return screen
    return apply


def dock_hidden(screen):
    def apply(session):
        session.panel.hide()
        return screen
    return apply


# The screen's size changed under a panel: smaller, larger than at the
# start, and larger with the primary monitor moving down onto a new one
# below the first. Each step: what changed, the monitors (none: the
# output's own) and the screen's size.
UPPER = Monitor("upper", 0, 0, 1280, 800)
LOWER = Monitor("lower", 0, 800, 1280, 1024, primary=True)
SIZES = [
    ("1280 x 800", [], (1280, 800)),
    ("a smaller resolution, 1024 x 768", [], (1024, 768)),
    ("a larger one than at the start, 1440 x 900", [], (1440, 900)),
    ("1280 x 1824, the primary a new monitor below the first", [UPPER, LOWER], (1280, 1824)),
]
PANEL = 30  # thick
PANELS = {
    "dock": "a dock of the tests' own, no window manager",
    "openbox_dock": "a dock of the tests' own under openbox",
    "tint2": "tint2 under openbox",
}


def sized(monitors, size, edge):
    """The screen of that size and those monitors, a panel along `edge` of
    the primary: a bottom one takes its room from the ground, a left one
    from the game's left edge, a top or right one nothing of the game."""
    def apply(session):
        panel = getattr(session, "panel", None)
        if isinstance(panel, desktop.Panel):
            # tint2 stays on the monitor its configuration names (by its
            # number from the left, then from the top), which it reads again
            # when the screen changes.
            order = sorted(monitors, key=lambda m: (m.x, m.y))
            panel.monitor = 1 + next((i for i, m in enumerate(order) if m.primary), 0)
            panel.write()
        desktop.set_monitors(session, monitors, size)
        if isinstance(panel, desktop.Panel):
            panel.settle()
        x, y, w, h = next((m.rect() for m in monitors if m.primary), (0, 0, *size))
        return Screen((x, y, w, h), y + h - PANEL if edge == "bottom" else None, PANEL if edge == "left" else 0)
    return apply


def with_panel(kind, edge, apply):
    def started(session):
        screen = apply(session)
        if kind != "dock":
            desktop.start_window_manager(session)
        if kind == "tint2":
            session.panel = desktop.Panel(session, edge=edge, size=PANEL)
        else:
            session.panel = desktop.Dock(session, edge, PANEL)
        return screen
    return started


def sizes_under_panel(kind, edge):
    steps = [(what, sized(monitors, size, edge)) for what, monitors, size in SIZES]
    what, apply = steps[0]
    steps[0] = (f"{what}, {PANELS[kind]} along the {edge} edge", with_panel(kind, edge, apply))
    return steps


# case: the screen the program starts on, then each change in turn, each
# with what the program's screen is then.
CASES = {
    "resolution": [
        ("1280 x 800", single(1280, 800)),
        ("a smaller resolution", single(1024, 768)),
        ("a larger one than at the start", single(1440, 900)),
    ],
    "monitors": [
        ("one monitor", single(1280, 800)),
        ("a taller one plugged in on the left; the primary stays the lower, right one",
         two_monitors("right")),
        ("the primary moved to the left one", two_monitors("left")),
        ("the right one unplugged", single(1280, 1024)),
    ],
    "panel": [
        ("a window manager without a panel", with_window_manager(single(1280, 800))),
        ("a panel added along the bottom", panel_added(Screen((0, 0, 1280, 800), 770))),
        ("the panel moved to the top edge", panel_changed(Screen((0, 0, 1280, 800), 800), edge="top")),
        ("back at the bottom, twice as high", panel_changed(Screen((0, 0, 1280, 800), 740), edge="bottom", size=60)),
    ],
    # The window manager's work area is one box for both monitors: a panel on
    # the lower one alone takes 254 pixels off the tall one's bottom there.
    "panel_on_one_monitor": [
        ("two monitors, the tall one primary", with_window_manager(two_monitors("left"))),
        ("a panel on the other monitor only", panel_added(Screen(LEFT_TALL.rect()), monitor=2)),
        ("the panel moved onto the primary", panel_changed(Screen(LEFT_TALL.rect(), 994), monitor=1)),
    ],
    # Nothing but the dock tells of its room: no window manager reads it
    # into a work area of its own.
    "dock_without_window_manager": [
        ("no window manager, no panel", single(1280, 800)),
        ("a dock shown along the bottom", dock_shown(Screen((0, 0, 1280, 800), 770), "bottom", PANEL)),
        ("moved to the left edge", dock_shown(Screen((0, 0, 1280, 800), left=PANEL), "left", PANEL)),
        ("twice as thick", dock_shown(Screen((0, 0, 1280, 800), left=2 * PANEL), "left", 2 * PANEL)),
        ("reserving more room where it stands (its struts alone change)",
         dock_reserving(Screen((0, 0, 1280, 800), left=3 * PANEL), 3 * PANEL)),
        ("back along the bottom, twice as thick", dock_shown(Screen((0, 0, 1280, 800), 740), "bottom", 2 * PANEL)),
        ("hidden", dock_hidden(Screen((0, 0, 1280, 800)))),
    ],
}
CASES.update({f"size_{kind}_{edge}": sizes_under_panel(kind, edge)
              for kind in PANELS for edge in ("bottom", "right", "top", "left")})


def add_arguments(parser):
    parser.add_argument("--case", choices=sorted(CASES), required=True)


def seesaw_colour(session, layout, image):
    """The colour of the performer waiting on the seesaw."""
    seen = (shapes.pixels(shapes.PERFORMER_STANDING, *layout.performer)
            - shapes.pixels(shapes.SEESAW_LEFT_DOWN, *layout.seesaw))
    colours = {image.at(x, y) for x, y in seen}
    check(len(colours) == 1, f"the performer on the seesaw shows {len(colours)} colours")
    return colours.pop()


def wait_at_rest(session, screen, wins, what):
    layout = screen.layout()
    try:
        game.wait_idle(session, layout, wins, 10)
    except e2e.Failure as failure:
        places = {title: session.geometry(win) for title, win in wins.items()}
        raise e2e.Failure(f"after {what} ({screen}): {failure}; the windows stand at {places}") from None
    return layout


def stack_seen(session, stack):
    """The stack's outline and the colours of its pixels, read together with
    the server grabbed: it sways every fourth tick, and a screenshot of
    another client's would come between."""
    session.x.grab_server()
    try:
        outline = session.outline(stack)
        if not outline:
            return None, {}
        left, top = min(x for x, _ in outline), min(y for _, y in outline)
        width, height = max(x for x, _ in outline) - left + 1, max(y for _, y in outline) - top + 1
        data = session.root.get_image(left, top, width, height, X.ZPixmap, 0xFFFFFFFF).data
    finally:
        session.x.ungrab_server()
        session.x.sync()
    colours = {}
    for x, y in outline:
        i = 4 * ((y - top) * width + (x - left))  # 32-bit pixels, blue first
        colours[(x, y)] = (data[i + 2], data[i + 1], data[i])
    return outline, colours


def check_stack(session, screen, stack, colours, height):
    """The stack stands on the ground, within the monitor, as high as it was,
    each of its performers seen in the colour it wore on the seesaw. (A
    sample may catch the stack between its new outline and its new pixels,
    a fault of its own measured elsewhere: a few more are taken then.)"""
    for attempt in range(5):
        outline, seen = stack_seen(session, stack)
        check(outline, "the stack shows nothing")
        x, _, width, _ = screen.monitor
        bottom = max(y for _, y in outline)
        check(bottom == screen.ground - 2, f"the stack's feet are on row {bottom}, not on the ground {screen.ground}")
        check(bottom - min(y for _, y in outline) == height,
              f"the stack is {bottom - min(y for _, y in outline)} pixels high, not {height}")
        left, right = min(p[0] for p in outline), max(p[0] for p in outline)
        check(x + screen.left <= left and right < x + width,
              f"the stack reaches from {left} to {right}, beyond the work area's left or the monitor {screen}")
        counts = {}
        for colour in seen.values():
            counts[colour] = counts.get(colour, 0) + 1
        others = [c for c in counts if c not in colours]
        missing = [c for c in colours if counts.get(c, 0) < 20]
        if not others and not missing:
            return
        time.sleep(0.1)
    check(not others, f"the stack shows colours that are no performer's: {others[:4]}")
    check(not missing, f"performers of the colours {missing} are not seen in the stack (seen: {counts})")


def scenario(session, args):
    steps = CASES[args.case]
    session.start_screen(*ROOM, room=ROOM)
    what, apply = steps[0]
    screen = apply(session)
    program = session.start_program()
    layout = screen.layout()
    wins = game.check_started(session, layout)

    stack, colours, height = None, [], 0
    for n, (what, apply) in enumerate(steps[1:]):
        screen = apply(session)
        layout = wait_at_rest(session, screen, wins, what)
        image = session.screenshot(f"{args.case}-{n + 1}")
        game.check_pictures(session, layout, image)
        if stack:
            check_stack(session, screen, stack, colours, height)

        # A throw on the new screen: the performer waiting on the seesaw
        # joins the stack.
        colours.append(seesaw_colour(session, layout, image))
        game.throw(session, layout, FIRST_DROP + DROP_STEP * n)
        game.wait_tipped(session, layout, wins)
        if not stack:
            stack, _ = game.wait_stack_started(session, layout)
        else:
            e2e.wait_for("the thrown performer on the stack",
                         lambda: min(y for _, y in session.outline(stack) or {(0, 0)}) < screen.ground - 2 - height, 30)
        wait_at_rest(session, screen, wins, "the throw")
        outline = session.outline(stack)
        height = max(y for _, y in outline) - min(y for _, y in outline)
        check_stack(session, screen, stack, colours, height)
        program.check_alive()


if __name__ == "__main__":
    e2e.run(scenario, add_arguments)
