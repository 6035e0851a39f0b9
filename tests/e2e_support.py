"""What the end-to-end tests of the windows share: polling waits, a private
X server with screenshots, a D-Bus session of their own, and lookups in the
accessibility tree (dogtail).

Every wait polls with a limit: the machine may be busy, so a slow machine only
makes a test slower. A test that lacks Xvfb, dbus-run-session or dogtail is
skipped (exit status 77).
"""

import ctypes
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback

SKIP = 77


def die_with_parent():
    """In a child before exec: end it when the test ends, whatever ends the
    test (ctest's time-out included)."""
    ctypes.CDLL("libc.so.6", use_errno=True).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


def in_own_session(flag="DORUZUDO_E2E_SESSION"):
    """None when this script runs inside a D-Bus session of its own with what
    it needs. Otherwise the exit status to end with: SKIP when a tool is
    missing, else that of this script run again inside a new session (the
    accessibility bus lives on it)."""
    missing = [tool for tool in ("Xvfb", "dbus-run-session") if shutil.which(tool) is None]
    try:
        import dogtail  # noqa: F401
        import pyatspi  # noqa: F401
    except ImportError:
        missing.append("python3-dogtail")
    if missing:
        print("SKIPPED: missing %s (scripts/setup.sh installs them)" % ", ".join(missing))
        return SKIP
    if os.environ.get(flag) == "1":
        return None
    env = dict(os.environ)
    env[flag] = "1"
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    env.pop("AT_SPI_BUS_ADDRESS", None)
    return subprocess.call(["dbus-run-session", "--", sys.executable, *sys.argv], env=env)


def run_in_session(run, args, prefix):
    """What a test's main() does once its arguments are read: inside a D-Bus
    session of its own, `run(args, screens)` with a folder for screenshots
    (--screens, else a new one named `prefix`...), then PASSED or FAILED.
    Returns the exit status."""
    status = in_own_session()
    if status is not None:
        return status
    screens = args.screens or tempfile.mkdtemp(prefix=prefix)
    os.makedirs(screens, exist_ok=True)
    try:
        rc = run(args, screens)
        print("PASSED; screenshots in %s" % screens)
        return rc
    except Exception:
        traceback.print_exc()
        print("FAILED; screenshots in %s" % screens)
        return 1


def log(message):
    print("[e2e %s] %s" % (time.strftime("%H:%M:%S"), message), flush=True)


def wait_for(what, condition, limit=120.0, every=0.5):
    """Polls `condition` until it returns something true; fails after `limit` s."""
    end = time.monotonic() + limit
    last_error = None
    while time.monotonic() < end:
        try:
            value = condition()
            if value:
                return value
        except Exception as error:  # the tree changes under our feet
            last_error = error
        time.sleep(every)
    raise AssertionError("timed out waiting for %s (last error: %r)" % (what, last_error))


class Desktop:
    """Xvfb on a free display, inside the D-Bus session this script runs in."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x900x24", "-nolisten",
             "tcp", "-noreset"], pass_fds=(write_end,), stderr=subprocess.DEVNULL,
            preexec_fn=die_with_parent)
        os.close(write_end)
        with os.fdopen(read_end) as f:
            number = f.readline().strip()
        if not number:
            raise AssertionError("Xvfb did not start")
        os.environ["DISPLAY"] = ":" + number
        log("Xvfb on display :%s" % number)

    def screenshot(self, path, node=None):
        """The whole screen, or the window of `node`, as PNG (GdkPixbuf); a
        failure only logs."""
        try:
            import gi
            gi.require_version("Gdk", "3.0")
            from gi.repository import Gdk
            Gdk.init([])
            root = Gdk.get_default_root_window()
            x, y, w, h = 0, 0, root.get_width(), root.get_height()
            if node is not None:
                import pyatspi
                x, y, w, h = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            pixbuf = Gdk.pixbuf_get_from_window(root, x, y, w, h)
            pixbuf.savev(path, "png", [], [])
            log("screenshot %s" % path)
        except Exception as error:
            log("no screenshot %s: %r" % (path, error))

    def start_accessibility_bus(self):
        """Starts the accessibility bus now, on this display, rather than when
        first asked for by D-Bus activation (whose environment has no
        DISPLAY): its registry then also sends keys and clicks to the display."""
        self.bus = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                                    preexec_fn=die_with_parent)

    def close(self):
        if getattr(self, "bus", None) is not None:
            self.bus.terminate()
            self.bus.wait(20)
        self.xvfb.terminate()
        try:
            self.xvfb.wait(20)
        except subprocess.TimeoutExpired:
            self.xvfb.kill()


def press(node):
    """The accessible 'press' action (no pointer needed)."""
    for name in ("Press", "press", "click", "Click", "Toggle"):
        if name in node.actions:
            try:
                node.doActionNamed(name)
            except Exception as error:
                # A button that opens a modal dialog may answer only when the
                # dialog closes; the waits that follow see whether it acted.
                if "Did not receive a reply" not in str(error):
                    raise
                log("'%s' pressed; no reply yet (a dialog open?)" % node.name)
            return
    raise AssertionError("%s has no press action: %s" % (node.name, list(node.actions)))


def find(root, name=None, role=None, showing=False):
    """The first descendant with that name and role, or None."""
    def match(node):
        if name is not None and node.name != name:
            return False
        if role is not None and node.roleName != role:
            return False
        return not showing or node.showing
    return root.findChild(match, retry=False, requireResult=False)


def find_all(root, predicate):
    return root.findChildren(predicate)


def dump(node, depth=0, limit=6, out=None):
    """The tree under `node` as indented "role 'name'" lines."""
    out = [] if out is None else out
    try:
        out.append("%s%s '%s'%s" % ("  " * depth, node.roleName, node.name,
                                     "" if node.showing else " (hidden)"))
        if depth < limit:
            for child in node.children:
                dump(child, depth + 1, limit, out)
    except Exception as error:
        out.append("%s<%r>" % ("  " * depth, error))
    return out
