"""What a real desktop does to the screen under a running program, done from
outside on the session's X server: resolutions (RandR modes), monitors
(RandR 1.5 monitors, which Xvfb keeps only with -noreset once its last client
left), the resolution setting Xft.dpi, and a tint2 panel under openbox that
can be added, moved and resized.

    desktop.set_size(session, 1024, 768)
    desktop.set_monitors(session, [Monitor("left", 0, 0, 1280, 1024, primary=True), ...])
    desktop.set_xft_dpi(session, 144)
    panel = desktop.Panel(session, edge="bottom", monitor=2)   # openbox first
    panel.change(edge="top")
"""

import os
import re
import subprocess
import sys
import time

import e2e
from e2e import check, wait_for


def xrandr(session, *args):
    done = subprocess.run(["xrandr", *map(str, args)], env=session.env(), capture_output=True, text=True,
                          timeout=20)
    check(done.returncode == 0, f"xrandr {' '.join(map(str, args))}: {done.stderr.strip()}")
    return done.stdout


def set_size(session, width, height):
    """The screen's resolution becomes width x height, as a display settings
    dialog sets it (within the room the server was started with); through
    the Windows program $SEESAW_WIN32_SET_RESOLUTION under Wine when that is
    set."""
    name = f"{width}x{height}"
    if name not in xrandr(session):
        xrandr(session, "--newmode", name, 0, width, 0, 0, 0, height, 0, 0, 0)
        xrandr(session, "--addmode", "screen", name)
    through = os.environ.get("SEESAW_WIN32_SET_RESOLUTION")
    if through:
        # The Windows program hears of a new resolution only when a Windows
        # program sets it (ChangeDisplaySettings), as a user does.
        done = subprocess.run(["wine", through, str(width), str(height)], env=session.env(),
                              capture_output=True, text=True, timeout=60)
        check(done.returncode == 0, f"{through} {width} {height}: {done.stdout}{done.stderr}")
    else:
        xrandr(session, "--output", "screen", "--mode", name)
    wait_for(f"the screen at {name}", lambda: screen_size(session) == (width, height), 10)
    session.size = (width, height)


def screen_size(session):
    screen = session.x.screen()
    session.x.sync()
    geometry = session.root.get_geometry()
    return geometry.width, geometry.height


class Monitor:
    """A monitor of the desktop, in the server's pixels."""

    def __init__(self, name, x, y, width, height, primary=False):
        self.name, self.x, self.y, self.width, self.height, self.primary = name, x, y, width, height, primary

    def rect(self):
        return self.x, self.y, self.width, self.height


def monitors(session, made_only=False):
    """The names of the monitors the server lists now; only those set with
    --setmonitor (not the one an output makes by itself, marked "+") when
    `made_only`."""
    listed = re.findall(r"^\s*\d+: ([+*]*)(\S+)", xrandr(session, "--listmonitors"), re.M)
    return [name for marks, name in listed if not (made_only and "+" in marks)]


def set_monitors(session, wanted, size=None):
    """The screen becomes the monitors `wanted` (the first one shows the
    output, the others none), its size `size` or that of their union: a
    monitor plugged in or out, or the primary moved to another."""
    for name in monitors(session, made_only=True):
        xrandr(session, "--delmonitor", name)
    if size:
        set_size(session, *size)
    for i, m in enumerate(wanted):
        xrandr(session, "--setmonitor", ("*" if m.primary else "") + m.name,
               f"{m.width}/{m.width // 4}x{m.height}/{m.height // 4}+{m.x}+{m.y}", "screen" if i == 0 else "none")
    wait_for("the monitors set", lambda: sorted(monitors(session)) == sorted(m.name for m in wanted) or not wanted, 10)


def set_xft_dpi(session, dpi):
    """The desktop's resolution setting, as a desktop sets it for 125 % (120),
    150 % (144) or 200 % (192); programs read it when they start."""
    subprocess.run(["xrdb", "-nocpp", "-merge"], input=f"Xft.dpi: {dpi}\n", text=True, env=session.env(),
                   check=True, timeout=20)


def start_window_manager(session):
    session.spawn(["openbox", "--sm-disable"], "openbox.log")
    wait_for("openbox", lambda: session.root_property("_NET_SUPPORTING_WM_CHECK"), 15)
    session.window_manager = True


class Panel:
    """A tint2 panel along one edge (left, right, top, bottom) of one monitor
    (1 is the leftmost), `size` thick; the window manager has
    to be running. Changing it rewrites tint2's configuration and has it
    read it again."""

    def __init__(self, session, edge="bottom", monitor=1, size=30):
        self.session = session
        self.path = os.path.join(session.work, "tint2rc")
        self.edge, self.monitor, self.size = edge, monitor, size
        self.write()
        self.proc = session.spawn(["tint2", "-c", self.path], "tint2.log")
        self.wait()

    def write(self):
        with open(os.path.join(e2e.HERE, "tint2rc")) as f:
            base = f.read()
        base = re.sub(r"^panel_(position|size|monitor) .*\n", "", base, flags=re.M)
        position = (f"{self.edge} center horizontal" if self.edge in ("top", "bottom")
                    else f"center {self.edge} vertical")
        with open(self.path, "w") as f:
            f.write(base + f"panel_position = {position}\n"
                           f"panel_size = 100% {self.size}\npanel_monitor = {self.monitor}\n")

    def strut(self, with_window=False):
        """The room the panel reserves (_NET_WM_STRUT_PARTIAL), or None; with
        the id of the window that reserves it."""
        for win in self.session.all_windows():
            if self.session.title(win) == "tint2":
                prop = win.get_full_property(self.session.atom("_NET_WM_STRUT_PARTIAL"), 0)
                if prop:
                    return (win.id, list(prop.value)) if with_window else list(prop.value)
        return None

    def settle(self, still=1.5, timeout=20):
        """Until the panel has been the same window reserving the same room
        for `still` seconds: tint2 starts itself anew at each change of the
        screen, going away meanwhile, once or more for one change."""
        seen, since = None, time.monotonic()

        def settled():
            nonlocal seen, since
            now = self.strut(with_window=True)
            if now != seen:
                seen, since = now, time.monotonic()
            return now and time.monotonic() - since >= still
        wait_for("the panel settled after the change", settled, timeout)

    def wait(self, before=None):
        """Until the panel reserves its room anew and the window manager has
        taken it out of its work area."""
        wait_for("the panel's room reserved", lambda: self.strut() and self.strut() != before, 15)
        work = self.session.work_area
        wait_for("the window manager's work area", lambda: work() and work()[3] <= self.session.size[1], 15)

    def change(self, edge=None, monitor=None, size=None):
        before = self.strut()
        self.edge = edge or self.edge
        self.monitor = monitor or self.monitor
        self.size = size or self.size
        self.write()
        self.proc.send_signal(10)  # SIGUSR1: tint2 reads its configuration again
        self.wait(before)


class Dock:
    """The tests' own panel (dock.py), a program of its own on the session's
    X server: a dock window along one edge of the screen, `size` thick, that
    reserves its room and follows the screen's edge when the screen's size
    changes; with or without a window manager."""

    def __init__(self, session, edge="bottom", size=30):
        self.session = session
        self.proc = session.spawn([sys.executable, os.path.join(e2e.HERE, "dock.py")], "dock.log",
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
        self.show(edge, size)

    def command(self, *words):
        self.proc.stdin.write(" ".join(map(str, words)) + "\n")
        answer = self.proc.stdout.readline()
        check(answer.strip() == "ok", f"the dock did not answer {' '.join(map(str, words))}: "
                                      f"{answer!r} {self.session.log('dock.log')}")

    def show(self, edge, size):
        """Shown (mapped) along that edge, reserving that room; moved and
        resized when shown already."""
        self.edge, self.size = edge, size
        self.command("show", edge, size)

    def reserve(self, room):
        """Reserves that much room along its edge from now on, without
        moving: only its struts change."""
        self.command("reserve", room)

    def hide(self):
        self.command("hide")
