#!/usr/bin/python3
"""A compositing manager that starts and stops while the game runs: the game
follows it. Without one, the windows have the screen's depth and their
outlines as bounding shapes; while xcompmgr owns the manager's selection,
they are 32-bit, drawn whole (transparent around the shapes) and shaped for
the pointer only; after it stops, as before. Each time the three objects
stand at their places with their outlines and pictures, and a throw still
tips the seesaw."""

from Xlib import X

import e2e
import game
import shapes
from e2e import check


def check_windows(session, layout, composited):
    """Waits until each object's window is of the kind wanted, with its
    outline; then the pictures show on the screen."""
    depth = 32 if composited else 24
    for title, rects, origin in (("Form1", shapes.SEESAW_LEFT_DOWN, layout.seesaw),
                                 ("Form2", shapes.PERFORMER_STANDING, layout.performer),
                                 ("Form4", shapes.WEIGHT, layout.weight)):
        wanted = shapes.pixels(rects, *origin)

        def ready():
            win = session.find(title)  # found afresh: the window may have been made again
            try:
                shaped = win.shape_query_extents().bounding_shaped
                return (win.get_geometry().depth == depth and bool(shaped) != composited
                        and session.outline(win) == wanted)
            except Exception:  # gone meanwhile
                return False

        e2e.wait_for(f"{title} {depth}-bit, its outline as its {'input' if composited else 'bounding'} shape",
                     ready, 15)
    name = "composited" if composited else "plain"
    e2e.wait_for(f"the pictures on the screen ({name})", lambda: pictures_shown(session, layout, name), 10)


def pictures_shown(session, layout, name):
    try:
        game.check_pictures(session, layout, session.screenshot(name))
        return True
    except e2e.Failure:
        return False


def scenario(session, args):
    session.start_screen()
    program, layout, wins = game.start(session)
    check_windows(session, layout, composited=False)
    compositor = session.start_compositor()
    check_windows(session, layout, composited=True)
    compositor.terminate()
    compositor.wait(10)
    selection = session.atom(f"_NET_WM_CM_S{session.x.get_default_screen()}")
    check(session.x.get_selection_owner(selection) == X.NONE, "xcompmgr still owns the selection")
    check_windows(session, layout, composited=False)
    # Still playing: a throw tips the seesaw.
    game.throw(session, layout)
    wins = {title: session.find(title) for title in ("Form1", "Form2", "Form4")}
    game.wait_tipped(session, layout, wins)
    program.check_alive()


if __name__ == "__main__":
    e2e.run(scenario)
