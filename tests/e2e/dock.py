#!/usr/bin/python3
"""A panel of the tests' own, as a program of its own on the X server: a dock
window (_NET_WM_WINDOW_TYPE_DOCK) along one edge of the root window, as long
as that edge, reserving its thickness with _NET_WM_STRUT_PARTIAL and
_NET_WM_STRUT. When the screen's size changes it stands along the new edge
and reserves its room anew, as a desktop's panel does. It reads commands on
standard input, one a line, and answers each with "ok" once the X server
has it:
    show EDGE SIZE    along EDGE (left, right, top, bottom), SIZE pixels thick,
                      reserving as much
    reserve ROOM      reserving ROOM pixels from now on, where it stands
    hide              unmapped
and ends at the end of its input.

    dock = desktop.Dock(session, "left", 30)    # the harness's side
"""

import select
import sys

from Xlib import X, Xatom, display as xdisplay

COLOUR = 0x202020


class Dock:
    def __init__(self, x):
        self.x = x
        self.root = x.screen().root
        self.root.change_attributes(event_mask=X.StructureNotifyMask)
        self.win = self.root.create_window(0, 0, 1, 1, 0, x.screen().root_depth, background_pixel=COLOUR,
                                           event_mask=X.StructureNotifyMask)
        self.win.set_wm_name("dock")
        self.win.change_property(x.intern_atom("_NET_WM_WINDOW_TYPE"), Xatom.ATOM, 32,
                                 [x.intern_atom("_NET_WM_WINDOW_TYPE_DOCK")])
        self.edge, self.size, self.room, self.shown = "bottom", 0, 0, False

    def place(self):
        """Along the edge of the root as large as it is now, its room
        reserved there."""
        g = self.root.get_geometry()
        w, h, s = g.width, g.height, self.size
        box = {"left": (0, 0, s, h), "right": (w - s, 0, s, h), "top": (0, 0, w, s), "bottom": (0, h - s, w, s)}
        s = self.room
        # left, right, top, bottom; then the first and last row of the left
        # and the right room, the first and last column of the top and the
        # bottom room.
        partial = {"left": [s, 0, 0, 0, 0, h - 1, 0, 0, 0, 0, 0, 0],
                   "right": [0, s, 0, 0, 0, 0, 0, h - 1, 0, 0, 0, 0],
                   "top": [0, 0, s, 0, 0, 0, 0, 0, 0, w - 1, 0, 0],
                   "bottom": [0, 0, 0, s, 0, 0, 0, 0, 0, 0, 0, w - 1]}[self.edge]
        x, y, bw, bh = box[self.edge]
        self.win.configure(x=x, y=y, width=bw, height=bh)
        self.win.change_property(self.x.intern_atom("_NET_WM_STRUT_PARTIAL"), Xatom.CARDINAL, 32, partial)
        self.win.change_property(self.x.intern_atom("_NET_WM_STRUT"), Xatom.CARDINAL, 32, partial[:4])

    def command(self, words):
        if words[0] == "show":
            self.edge, self.size = words[1], int(words[2])
            self.room = self.size
            self.place()
            if not self.shown:
                self.win.map()
                self.shown = True
        elif words[0] == "reserve":
            self.room = int(words[1])
            self.place()
        elif words[0] == "hide":
            self.win.unmap()
            self.shown = False
        self.x.sync()

    def events(self):
        while self.x.pending_events():
            event = self.x.next_event()
            if event.type == X.ConfigureNotify and event.window == self.root and self.shown:
                self.place()
                self.x.sync()


def main():
    dock = Dock(xdisplay.Display())
    while True:
        dock.events()
        ready, _, _ = select.select([sys.stdin, dock.x.fileno()], [], [])
        if sys.stdin in ready:
            line = sys.stdin.readline()
            if not line:
                return
            if line.split():
                dock.command(line.split())
            print("ok", flush=True)


if __name__ == "__main__":
    main()
