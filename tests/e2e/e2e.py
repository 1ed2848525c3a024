"""Harness of the end-to-end tests: the real program, copied into a fresh
folder, on a virtual screen of its own, watched and driven from outside as a
person would: windows found by their titles, outlines read back from the X
server's SHAPE extension, input through xdotool, pixels from screenshots.

A scenario is a function of a Session; run(scenario) parses the command line
that run.sh passes, runs it and ends every process it started, whatever
happens. Only /usr/bin/python3 is sure to see Debian's python3-xlib.
"""

import argparse
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import time

from Xlib import X, Xatom, display as xdisplay, error as xerror
from Xlib.ext import shape as xshape

PROGRAM_NAME = "seesaw-troupe"
RECORD_NAME = PROGRAM_NAME + ".ini"

# What the program prints on stderr when it gets SIGUSR1.
LIVE_COUNTS = re.compile(r"^live regions: (\d+) brushes: (\d+)$", re.M)

# What a sanitizer writes when it finds a fault.
SANITIZER_MARKS = ("runtime error", "AddressSanitizer", "LeakSanitizer", "UndefinedBehaviorSanitizer")

HERE = os.path.dirname(os.path.abspath(__file__))


class Failure(Exception):
    """A check of the scenario did not hold."""


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_for(what, predicate, timeout=10.0, interval=0.05):
    """Polls until predicate() gives something true and returns it."""
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > end:
            raise Failure(f"timed out after {timeout:g} s waiting for {what}")
        time.sleep(interval)


def int_div(a, b):
    """The numeric terms' integer division: both rounded (halves to even),
    then divided, truncating toward zero."""
    a, b = round(a), round(b)
    q = abs(a) // abs(b)
    return q if (a < 0) == (b < 0) else -q


class Layout:
    """Where the start-up sequence puts the windows, in the X server's
    pixels. The program works in pixels of 15 twips (96 dots per inch, at
    every scaling of the desktop) on the primary monitor: its top-left corner
    `origin` is the program's (0, 0) and its work area reaches `work_height`
    of the program's pixels down from there; Qt shows each of them as
    `scale` x `scale` pixels of the server."""

    TWIPS_PER_PIXEL = 15

    def __init__(self, work_height, scale=1, origin=(0, 0)):
        self.tpp = self.TWIPS_PER_PIXEL
        self.scale = scale
        self.origin = origin
        self.ground_twips = work_height * self.tpp
        self.ground = origin[1] + work_height * scale
        g = self.ground_twips
        self.seesaw = self.at(0, g - 270)
        self.performer = self.at(0, g - 405 - 2 * self.tpp)
        self.weight = self.at(1350 + 0 + 210, g - 240)

    def px(self, twips):
        """A length in twips as the server's pixels."""
        return int_div(twips, self.tpp) * self.scale

    def at(self, left, top):
        """A place in twips on the server's screen."""
        return self.origin[0] + self.px(left), self.origin[1] + self.px(top)


class Image:
    """A screenshot: rows of RGB pixels."""

    def __init__(self, path):
        with open(path, "rb") as f:
            data = f.read()
        # Binary PPM: "P6", width, height, maximum, one blank, then the pixels.
        fields, pos = [], 0
        while len(fields) < 4:
            while data[pos:pos + 1].isspace():
                pos += 1
            if data[pos:pos + 1] == b"#":
                pos = data.index(b"\n", pos)
                continue
            start = pos
            while not data[pos:pos + 1].isspace():
                pos += 1
            fields.append(data[start:pos])
        check(fields[0] == b"P6" and fields[3] == b"255", f"{path}: not an 8-bit PPM")
        self.width, self.height = int(fields[1]), int(fields[2])
        self.pixels = data[pos + 1:]
        self.path = path

    def at(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.pixels[i:i + 3])


def drag_in_steps(hand, start, end, button=1, steps=8):
    """Presses at start with a hand that moves, presses and releases, moves
    to end in steps and lets go."""
    hand.move(*start)
    hand.press(button)
    hand.move(start[0] + 1, start[1])
    for i in range(1, steps + 1):
        hand.move(start[0] + (end[0] - start[0]) * i // steps, start[1] + (end[1] - start[1]) * i // steps)
    time.sleep(0.1)
    hand.release(button)


class Session:
    """One scenario's folder, its virtual screen and every process it started."""

    def __init__(self, args):
        self.args = args
        self.work = args.work
        self.artifacts = args.artifacts
        self.processes = []
        self.programs = []
        self.x = None
        self.display_name = None
        self.screenshots = []
        self.window_manager = False
        for sub in ("home", "config", "runtime"):
            os.makedirs(os.path.join(self.work, sub), mode=0o700, exist_ok=True)

    # ------------------------------------------------------------ processes

    def env(self, extra=None):
        env = dict(os.environ)
        for name in ("WAYLAND_DISPLAY", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS",
                     "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_ENABLE_HIGHDPI_SCALING", "SESSION_MANAGER"):
            env.pop(name, None)
        env.update(HOME=os.path.join(self.work, "home"),
                   XDG_CONFIG_HOME=os.path.join(self.work, "config"),
                   XDG_RUNTIME_DIR=os.path.join(self.work, "runtime"),
                   # The X11 program, even where a Wayland compositor is
                   # named too (tests/wayland chooses the other).
                   QT_QPA_PLATFORM="xcb", SEESAW_BACKEND="x11",
                   # The program's own language, in which the scenarios find
                   # its windows by their titles.
                   LANGUAGE="ja")
        if self.display_name:
            env["DISPLAY"] = self.display_name
        env.update(extra or {})
        return env

    def spawn(self, argv, log_name, env=None, process_group=False, **kw):
        """Starts a process with its output in the log (its standard input
        and output may be given as pipes instead); one started in a process
        group of its own is ended with everything it started."""
        log = open(os.path.join(self.work, log_name), "ab")
        streams = dict(stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
        streams.update(kw)
        proc = subprocess.Popen(argv, env=env or self.env(), process_group=0 if process_group else None, **streams)
        log.close()
        proc.group = process_group
        self.processes.append(proc)
        # run.sh kills whatever is listed here if this harness itself dies.
        with open(os.path.join(self.work, "pids"), "a") as f:
            f.write(f"{proc.pid}\n")
        return proc

    def close(self):
        def signal_all(proc, number):
            try:
                if proc.group:
                    os.killpg(proc.pid, number)
                elif proc.poll() is None:
                    proc.send_signal(number)
            except ProcessLookupError:
                pass

        for proc in reversed(self.processes):
            signal_all(proc, signal.SIGTERM)
        deadline = time.monotonic() + 5
        for proc in reversed(self.processes):
            try:
                proc.wait(max(0.1, deadline - time.monotonic()))
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
            if proc.group:
                signal_all(proc, signal.SIGKILL)  # what it started and left behind

    # ------------------------------------------------------------- screen

    def start_screen(self, width=1280, height=800, dpi=96, room=None):
        """Xvfb on a free display (it picks the number and tells it). A
        screen that is to grow later is made `room` (width, height) big, the
        most it can become, and set to its size afterwards (desktop.py)."""
        read_end, write_end = os.pipe()
        made = room or (width, height)
        self.xvfb = self.spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{made[0]}x{made[1]}x24",
                                "-dpi", str(dpi), "-nolisten", "tcp", "-noreset"], "xvfb.log",
                               pass_fds=(write_end,))
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 20
        while not number.endswith(b"\n"):
            ready, _, _ = select.select([read_end], [], [], max(0, deadline - time.monotonic()))
            chunk = os.read(read_end, 16) if ready else b""
            if not chunk:
                raise Failure("Xvfb did not start: " + self.log("xvfb.log"))
            number += chunk
        os.close(read_end)
        self.connect_x(":" + number.decode().strip())
        if dpi != 96:
            # What a desktop set to this resolution tells its programs.
            self.root.change_property(self.atom("RESOURCE_MANAGER"), Xatom.STRING, 8,
                                      f"Xft.dpi:\t{dpi}\n".encode())
            self.x.sync()
        self.size = made
        if getattr(self.args, "compositor", False):
            self.start_compositor()

    def start_compositor(self):
        """xcompmgr, a compositing manager: it draws the screen from the
        windows' pixels. Returns it once it owns the manager's selection."""
        compositor = self.spawn(["xcompmgr"], "xcompmgr.log")
        selection = self.atom(f"_NET_WM_CM_S{self.x.get_default_screen()}")
        wait_for("xcompmgr", lambda: self.x.get_selection_owner(selection) != X.NONE, 15)
        return compositor

    def connect_x(self, name, wait=0):
        """Takes the X server of that display name as the session's, waiting
        up to `wait` seconds for it to take connections."""
        end = time.monotonic() + wait
        while True:
            try:
                self.x = xdisplay.Display(name)
                break
            except Exception:  # not listening yet, or refused
                if time.monotonic() > end:
                    raise
                time.sleep(0.1)
        self.display_name = name
        self.root = self.x.screen().root
        check(self.x.has_extension("SHAPE"), "the X server has no SHAPE extension")
        self.size = (self.x.screen().width_in_pixels, self.x.screen().height_in_pixels)

    def start_window_manager(self):
        """openbox; returns its process once it manages the screen."""
        proc = self.spawn(["openbox", "--sm-disable"], "openbox.log")
        wait_for("openbox", lambda: (self.x.get_selection_owner(self.atom("WM_S0")) != X.NONE
                                     and self.root_property("_NET_SUPPORTING_WM_CHECK")), 15)
        self.window_manager = True
        return proc

    def window_manager_gone(self):
        """True once no window manager owns the screen any more."""
        gone = self.x.get_selection_owner(self.atom("WM_S0")) == X.NONE
        if gone:
            self.window_manager = False
        return gone

    def start_panel(self, edge="bottom"):
        """openbox and a tint2 panel along the bottom (or the left) edge;
        returns openbox's process once it has taken the panel's room out of
        the work area."""
        wm = self.start_window_manager()
        config = os.path.join(HERE, "tint2rc")
        if edge == "left":
            with open(config) as f:
                text = f.read().replace("panel_position = bottom center horizontal", "panel_position = center left vertical")
            config = os.path.join(self.work, "tint2rc-left")
            with open(config, "w") as f:
                f.write(text)
        self.spawn(["tint2", "-c", config], "tint2.log")
        wait_for("the panel's room taken out of the work area",
                 lambda: self.work_area() and (self.work_area()[3] < self.size[1] or self.work_area()[0] > 0), 15)
        return wm

    def log(self, name, limit=4000):
        try:
            with open(os.path.join(self.work, name), errors="replace") as f:
                text = f.read()
                return text[-limit:] if limit else text
        except OSError:
            return ""

    # ------------------------------------------------------------ program

    def start_program(self, env=None, record=None, path=None):
        """A fresh copy of the program (or of the one at `path`) in a folder of
        its own; `record` is the text of a record file to lay beside it first."""
        program = Program(self, env or {}, record, path or self.args.program)
        self.programs.append(program)
        return program

    # ------------------------------------------------------- X, from outside

    def atom(self, name):
        return self.x.intern_atom(name)

    def root_property(self, name):
        prop = self.root.get_full_property(self.atom(name), X.AnyPropertyType)
        return list(prop.value) if prop else None

    def work_area(self):
        """(x, y, width, height) of the window manager's work area, or None."""
        area = self.root_property("_NET_WORKAREA")
        return tuple(area[:4]) if area else None

    def title(self, win):
        try:
            prop = win.get_full_property(self.atom("_NET_WM_NAME"), self.atom("UTF8_STRING"))
            if prop:
                return bytes(prop.value).decode("utf-8", "replace")
            name = win.get_wm_name()
            return name.decode("latin-1") if isinstance(name, bytes) else name
        except xerror.XError:
            return None

    def all_windows(self):
        out, todo = [], [self.root]
        while todo:
            win = todo.pop()
            try:
                children = win.query_tree().children
            except xerror.XError:
                continue
            out.extend(children)
            todo.extend(children)
        return out

    def viewable(self, win):
        try:
            return win.get_attributes().map_state == X.IsViewable
        except xerror.XError:
            return False

    def find(self, title):
        """The viewable window of that title, or None."""
        for win in self.all_windows():
            if self.title(win) == title and self.viewable(win):
                return win
        return None

    def wait_window(self, title, timeout=20):
        return wait_for(f'window "{title}" shown', lambda: self.find(title), timeout)

    def top_level(self, win):
        """The child of the root that holds the window (itself, or a window
        manager's frame around it)."""
        while True:
            tree = win.query_tree()
            if tree.parent == self.root:
                return win
            win = tree.parent

    def stacking(self):
        """The root's children, bottom first."""
        return list(self.root.query_tree().children)

    def mapped_top_levels(self):
        return {w.id for w in self.stacking() if self.viewable(w)}

    def origin(self, win):
        pos = win.translate_coords(self.root, 0, 0)
        return -pos.x, -pos.y

    def geometry(self, win):
        x, y = self.origin(win)
        g = win.get_geometry()
        return x, y, g.width, g.height

    def outline(self, win):
        """The screen pixels of the window's outline, or None when it has
        none (it shows and takes the pointer in its whole rectangle). The
        outline is the bounding SHAPE where the window has one, else its
        input SHAPE: under a compositor a window transparent outside its
        outline needs no bounding shape."""
        try:
            x, y = self.origin(win)
            if win.shape_query_extents().bounding_shaped:
                rects = win.shape_get_rectangles(xshape.SK.Bounding).rectangles
            else:
                rects = win.shape_get_rectangles(xshape.SK.Input).rectangles
                g = win.get_geometry()
                whole = len(rects) == 1 and (rects[0].x, rects[0].y, rects[0].width, rects[0].height) == (
                    -g.border_width, -g.border_width, g.width + 2 * g.border_width, g.height + 2 * g.border_width)
                if whole:
                    return None
        except xerror.XError:
            return None
        out = set()
        for r in rects:
            for py in range(r.y, r.y + r.height):
                for px in range(r.x, r.x + r.width):
                    out.add((x + px, y + py))
        return out

    def wm_state(self, win):
        prop = win.get_full_property(self.atom("_NET_WM_STATE"), Xatom.ATOM)
        return {self.x.get_atom_name(a) for a in prop.value} if prop else set()

    def in_task_bar(self, win):
        """Would a task bar list the window? Only windows that a window
        manager manages and that do not ask to skip it."""
        if self.top_level(win).get_attributes().override_redirect:
            return False
        if "_NET_WM_STATE_SKIP_TASKBAR" in self.wm_state(win):
            return False
        if self.window_manager:
            return win.id in (self.root_property("_NET_CLIENT_LIST") or [])
        return True  # no window manager to ask: it would be listed once there is one

    def pointer(self):
        p = self.root.query_pointer()
        return p.root_x, p.root_y

    # -------------------------------------------------------------- input

    def xdotool(self, *args):
        subprocess.run(["xdotool", *map(str, args)], env=self.env(), check=True, timeout=20,
                       stdout=subprocess.DEVNULL)
        time.sleep(0.05)  # a short pause between events, as a hand makes

    def move(self, x, y):
        self.xdotool("mousemove", x, y)

    def press(self, button):
        self.xdotool("mousedown", button)

    def release(self, button):
        self.xdotool("mouseup", button)

    def click(self, x, y, button=1):
        self.move(x, y)
        self.press(button)
        self.release(button)

    def key(self, *names):
        self.xdotool("key", *names)

    def drag(self, start, end, button=1, steps=8):
        drag_in_steps(self, start, end, button, steps)

    # --------------------------------------------------------- screenshots

    def screenshot(self, name):
        path = os.path.join(self.work, f"{len(self.screenshots):02d}-{name}.ppm")
        subprocess.run(["import", "-display", self.display_name, "-window", "root", "-depth", "8", path],
                       env=self.env(), check=True, timeout=30)
        self.screenshots.append(path)
        return Image(path)

    def keep_artifacts(self):
        """Screenshots as PNG and the logs, for a person to look at."""
        if not self.artifacts:
            return
        shutil.rmtree(self.artifacts, ignore_errors=True)
        os.makedirs(self.artifacts, exist_ok=True)
        for path in self.screenshots:
            png = os.path.join(self.artifacts, os.path.basename(path)[:-4] + ".png")
            subprocess.run(["convert", path, png], timeout=30, check=False)
        for name in os.listdir(self.work):
            if name.endswith(".log"):
                shutil.copy(os.path.join(self.work, name), self.artifacts)
        print(f"screenshots and logs: {self.artifacts}")


class Program:
    """One run of the program, from a copy of it in a fresh folder (the
    record file lies beside the executable)."""

    def __init__(self, session, env, record, source):
        self.session = session
        self.number = len(session.programs) + 1
        self.folder = os.path.join(session.work, f"app{self.number}")
        os.makedirs(self.folder)
        self.path = os.path.join(self.folder, PROGRAM_NAME)
        shutil.copy2(source, self.path)
        if record is not None:
            with open(self.record_path, "wb") as f:
                f.write(record)
        self.log_name = f"program{self.number}.log"
        env = dict(env)
        # Any sanitizer report ends the run and fails the test.
        # strict_string_checks reads past the end of the counted, unterminated
        # strings that libxkbcommon hands to strndup: a report about the
        # check, not about the program.
        asan = [o for o in os.environ.get("ASAN_OPTIONS", "").split(":")
                if o and not o.startswith("strict_string_checks=")]
        env["ASAN_OPTIONS"] = ":".join(asan + ["halt_on_error=1"])
        env["UBSAN_OPTIONS"] = ":".join(
            filter(None, [os.environ.get("UBSAN_OPTIONS"), "halt_on_error=1", "print_stacktrace=1"]))
        # The leak check at the program's end: system libraries keep memory
        # of their own until the process goes.
        env["LSAN_OPTIONS"] = ":".join(
            filter(None, [os.environ.get("LSAN_OPTIONS"), "suppressions=" + os.path.join(HERE, "lsan.supp")]))
        self.proc = session.spawn([self.path], self.log_name, env=session.env(env), cwd=session.work)

    @property
    def record_path(self):
        return os.path.join(self.folder, RECORD_NAME)

    def record(self):
        """The record file's bytes, or None when there is none."""
        try:
            with open(self.record_path, "rb") as f:
                return f.read()
        except FileNotFoundError:
            return None

    def check_record(self, wanted):
        """Checks the record file after the exit: `wanted` None for no file,
        bytes for the file as it was, or a line that its [SAVEDATA] holds."""
        stored = self.record()
        if wanted is None:
            check(stored is None, f"a record file was written: {stored!r}")
        elif isinstance(wanted, bytes):
            check(stored == wanted, f"the record file was {wanted!r} and became {stored!r}")
        else:
            check(stored is not None, "no record file was written")
            lines = stored.decode().splitlines()
            check("[SAVEDATA]" in lines and wanted in lines, f"the record file holds {stored!r}, not {wanted}")

    def running(self):
        return self.proc.poll() is None

    def wait_exit(self, timeout=15):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"the program still runs {timeout} s later") from None

    def output(self, limit=4000):
        """The end of what the program wrote (all of it with limit None)."""
        return self.session.log(self.log_name, limit)

    def live_counts(self, timeout=10):
        """(regions, brushes) alive in the program now: sends it SIGUSR1 and
        waits for the line it prints in answer."""
        def reports():
            text = self.output(limit=None)
            # A line still being written is not counted yet.
            return LIVE_COUNTS.findall(text[:text.rfind("\n") + 1])

        before = len(reports())
        self.check_alive()
        os.kill(self.proc.pid, signal.SIGUSR1)
        found = wait_for("the program's live counts on SIGUSR1", lambda: reports()[before:], timeout)
        regions, brushes = found[0]
        return int(regions), int(brushes)

    def check_alive(self):
        check(self.running(), f"the program ended (status {self.proc.returncode}):\n{self.output()}")

    def sanitizer_report(self):
        """The start of the first sanitizer report in the program's output."""
        lines = self.output(limit=None).splitlines()
        for i, line in enumerate(lines):
            if any(mark in line for mark in SANITIZER_MARKS):
                return "\n".join(lines[max(0, i - 2):i + 40])
        return None


def run(scenario, add_arguments=None):
    """Runs scenario(session, args) and exits 0 when it held."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--artifacts")
    parser.add_argument("--compositor", action="store_true",
                        help="a compositing manager (xcompmgr) on the screen")
    if add_arguments:
        add_arguments(parser)
    args = parser.parse_args()

    def stop(signum, frame):
        raise Failure(f"stopped by signal {signum}")

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    session = Session(args)
    failure = None
    try:
        scenario(session, args)
    except Failure as e:
        failure = str(e)
    except Exception as e:  # a fault of the harness fails the test too
        import traceback
        failure = "".join(traceback.format_exception(e))
    finally:
        session.close()
    for program in session.programs:
        report = program.sanitizer_report()
        if report:
            failure = (failure + "\n" if failure else "") + f"sanitizer report of run {program.number}:\n{report}"
    if failure:
        print("FAIL:", failure)
        session.keep_artifacts()
        sys.exit(1)
    if os.environ.get("SEESAW_E2E_KEEP"):
        session.keep_artifacts()
    print("passed")
