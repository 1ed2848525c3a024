"""A Wayland desktop for the end-to-end tests: sway on its headless backend
(no display, no input devices, pixman rendering), with XWayland for X11
clients, screenshots with grim and the seat's pointer driven through sway's
own commands.

    desk = sway.start(session)            # sway and XWayland, the session's X is XWayland's
    desk = sway.start(session, outputs=2)  # a second output on the first one's right
    desk.screenshot("name")               # an e2e.Image of the whole output (grim)
    desk.pointer_to(x, y); desk.button("press", 1)   # the Wayland pointer itself
    desk.env()                            # the environment of a Wayland client of this sway

sway refuses to run as root. When the tests run as root, sway runs as the
user USER (made on first use, with no login and no home of its own) in a
folder of its own inside the session's folder; everything else (the
program, grim, swaymsg) may stay root, which can reach the user's sockets.
"""

import fcntl
import os
import pwd
import shutil
import subprocess
import time

import e2e
from e2e import Failure, check, wait_for

USER = "seesaw-e2e"
# A plain colour for the desktop behind every window, so that a pixel shows
# at once whether a window covers it.
BACKGROUND = (0x3A, 0x6E, 0xA5)
OUTPUT = "HEADLESS-1"

CONFIG = """\
{outputs}xwayland force
default_border none
default_floating_border none
focus_follows_mouse no
seat * hide_cursor 0
exec {grant}echo "$DISPLAY" > {folder}/display
"""


def ensure_user():
    """The uid and gid of USER, made if it is missing (several tests may ask
    at once: the first makes it, the others wait on the lock)."""
    with open("/tmp/seesaw-e2e-user.lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        try:
            entry = pwd.getpwnam(USER)
        except KeyError:
            subprocess.run(["useradd", "--system", "--no-create-home", "--home-dir", "/nonexistent",
                            "--shell", "/usr/sbin/nologin", "--user-group", USER], check=True,
                           stdout=subprocess.DEVNULL)
            entry = pwd.getpwnam(USER)
    return entry.pw_uid, entry.pw_gid


class Sway:
    def __init__(self, session, width, height, outputs=1):
        self.session = session
        self.size = (width, height)
        self.outputs = outputs
        self.folder = os.path.join(session.work, "sway")
        self.runtime = os.path.join(self.folder, "runtime")
        for path in (self.folder, self.runtime, os.path.join(self.folder, "home")):
            os.makedirs(path, mode=0o700, exist_ok=True)
        self.uid = self.gid = None
        if os.getuid() == 0:
            self.uid, self.gid = ensure_user()
            # The user may pass through the session's folder to its own.
            os.chmod(session.work, 0o711)
            for path in (self.folder, self.runtime, os.path.join(self.folder, "home")):
                os.chown(path, self.uid, self.gid)
        self.config = os.path.join(self.folder, "config")
        # XWayland takes clients of sway's own user only; the tests' user
        # (root) is let in before the display is told.
        grant = f"xhost +si:localuser:{pwd.getpwuid(os.getuid()).pw_name} >/dev/null && " if self.uid is not None else ""
        with open(self.config, "w") as f:
            bg = "".join(f"{c:02x}" for c in BACKGROUND)
            # Side by side, the first on the left.
            lines = "".join(f"output HEADLESS-{n + 1} resolution {width}x{height} position {n * width} 0 "
                            f"bg #{bg} solid_color\n" for n in range(outputs))
            f.write(CONFIG.format(outputs=lines, folder=self.folder, grant=grant))
        os.chmod(self.config, 0o644)
        self.proc = None
        self.socket = None

    def start(self):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SWAYSOCK")}
        env.update(HOME=os.path.join(self.folder, "home"), XDG_RUNTIME_DIR=self.runtime,
                   WLR_BACKENDS="headless", WLR_RENDERER="pixman", WLR_LIBINPUT_NO_DEVICES="1",
                   WLR_HEADLESS_OUTPUTS=str(self.outputs), XDG_CONFIG_HOME=os.path.join(self.folder, "home"))
        if self.uid is not None:
            env.update(USER=USER, LOGNAME=USER)
        kw = dict(user=self.uid, group=self.gid, extra_groups=[]) if self.uid is not None else {}
        self.proc = self.session.spawn(["sway", "--config", self.config], "sway.log", env=env,
                                       cwd=self.folder, process_group=True, **kw)

        def ready():
            check(self.proc.poll() is None, "sway ended: " + self.session.log("sway.log"))
            names = os.listdir(self.runtime)
            wayland = [n for n in names if n.startswith("wayland-") and not n.endswith(".lock")]
            ipc = [n for n in names if n.startswith("sway-ipc.")]
            display = os.path.join(self.folder, "display")
            if not (wayland and ipc and os.path.exists(display)):
                return None
            with open(display) as f:
                number = f.read().strip()
            return (wayland[0], os.path.join(self.runtime, ipc[0]), number) if number else None

        self.wayland_display, self.socket, x_display = wait_for("sway and XWayland", ready, 30)
        # XWayland takes its first client once it has started in full.
        self.session.connect_x(x_display, wait=20)
        return self

    # ------------------------------------------------------------ clients

    def env(self, extra=None):
        """What a Wayland client of this sway needs (the session's env, which
        keeps DISPLAY on XWayland, plus the Wayland socket)."""
        env = self.session.env(extra)
        env.update(WAYLAND_DISPLAY=self.wayland_display, XDG_RUNTIME_DIR=self.runtime, SWAYSOCK=self.socket)
        return env

    def program_env(self):
        """What the program under test needs to play on this sway: the
        Wayland socket by its path, so that the program keeps the session's
        runtime folder (sway's may be another user's, which Qt refuses and
        replaces with a folder of its own in /tmp)."""
        return {"WAYLAND_DISPLAY": os.path.join(self.runtime, self.wayland_display), "SWAYSOCK": self.socket}

    def msg(self, *command):
        """A sway command (swaymsg); returns its output."""
        done = subprocess.run(["swaymsg", "-s", self.socket, "--", *map(str, command)], env=self.env(),
                              capture_output=True, text=True, timeout=20)
        check(done.returncode == 0, f"swaymsg {' '.join(map(str, command))}: {done.stdout}{done.stderr}")
        return done.stdout

    # -------------------------------------------------------------- input

    def pointer_to(self, x, y):
        """Puts the seat's pointer at (x, y) of the output, as a mouse would
        take it there: Wayland windows and XWayland's alike hear of it."""
        self.msg("seat", "-", "cursor", "set", x, y)
        time.sleep(0.05)

    def button(self, action, number=1):
        """Presses or releases a button of the seat's pointer."""
        self.msg("seat", "-", "cursor", action, f"button{number}")
        time.sleep(0.05)

    # -------------------------------------------------------- screenshots

    def screenshot(self, name, output=OUTPUT):
        """A screenshot of the output (the first by default); one of the same
        name as the one before (a poll) takes its place."""
        shots = self.session.screenshots
        if shots and shots[-1].endswith(f"-{name}.ppm"):
            path = shots.pop()
        else:
            path = os.path.join(self.session.work, f"{len(shots):02d}-{name}.ppm")
        subprocess.run(["grim", "-t", "ppm", "-o", output, path], env=self.env(), check=True, timeout=30,
                       stdout=subprocess.DEVNULL)
        self.session.screenshots.append(path)
        return e2e.Image(path)


def start(session, width=1280, height=800, outputs=1):
    """sway with XWayland on headless outputs of that size, side by side
    (HEADLESS-1 on the left); the session's X connection and DISPLAY become
    XWayland's. Returns the Sway."""
    for tool in ("sway", "Xwayland", "grim", "swaymsg", "xhost"):
        check(shutil.which(tool), f"{tool} is not installed (scripts/install-deps.sh test)")
    return Sway(session, width, height, outputs).start()
