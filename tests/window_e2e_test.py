#!/usr/bin/python3
"""The dialer's window driven as a user drives it, through the accessibility tree.

Starts a virtual X server (Xvfb) and a D-Bus session, seeds a settings store
and a small campaign in a sandbox, starts `doruzudo --simulate` on a small
scenario in real time, and then, through AT-SPI (dogtail): finds the window
by its caption, reads the tabs and the eight channel rows, waits for "Inicia
Discagem" to be enabled, presses it, sees the status labels change and the
event log grow, moves the monitor to channel 3 with a click on its number,
presses "Pausa Discagem" and sees the channels stop at their
next dialing step, starts the dialer a second time (which brings the window
forward and ends), and closes it through "Desliga o Sistema", answering "Não"
and then "Sim" to "Deseja realmente finalizar o sistema?".

Every wait polls with a generous limit: the machine may be busy. Screenshots
of the window go to --screens (default: a temporary folder, kept on failure).
Exits 77 (skipped) when Xvfb, dbus-run-session or dogtail are missing.

Usage: window_e2e_test.py --bin BUILD/bin --source SOURCE_DIR [--screens DIR]
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

from e2e_support import Desktop, dump, find, find_all, log, press, run_in_session, wait_for

CAPTION = "Quorix Doruzudo - Versão 2.3"
TABS = ["Principal", "Opções", "Mensagens", "Configurações", "Relatórios", "E-mail",
        "C1", "C2", "C3", "C4", "C5", "C6", "C7", "C8"]
SCENARIO = """# Busy lines, answers with a key, silence: calls of a few seconds each.
tones br
level -15
seed 3
11300* busy
11303* answer rings=1 keys=1
11305* answer rings=1 talk=silent
* busy
"""
NUMBERS = ["1130000001", "1130300002", "1130500003", "1130000004", "1130300005",
           "1130000006", "1130300007", "1130000008", "1130000009", "1130300010",
           "1130000011", "1130300012"]


class Sandbox:
    """A home, settings store and call database of their own."""

    def __init__(self, root, bin_dir, source):
        self.root = root
        self.bin = bin_dir
        self.source = source
        self.env = dict(os.environ)
        for name in ("HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "TMPDIR"):
            self.env[name] = root if name != "XDG_CONFIG_HOME" else os.path.join(root, ".config")
        os.chmod(root, 0o700)
        self.env["DORUZUDO_SETTINGS"] = os.path.join(root, "settings.db")
        self.db_folder = os.path.join(root, "Doruzudo", "Dados")

    def admin(self, *args):
        subprocess.run([os.path.join(self.bin, "doruzudo-admin"), *args], env=self.env,
                       check=True, stdout=subprocess.DEVNULL, timeout=120)

    def prepare(self):
        self.admin("settings", "import", os.path.join(self.source, "share", "defaults.reg"))
        self.admin("settings", "set", "PathBD", self.db_folder)
        self.admin("settings", "set", "Empresa", "Quorix Ltda")
        self.admin("db", "init", "--folder", self.db_folder)
        numbers = os.path.join(self.root, "numbers.txt")
        with open(numbers, "w") as f:
            f.write("\n".join(NUMBERS) + "\n")
        self.admin("campaign", "create", "--file", numbers, "--name", "JANELA",
                   "--channels", "1,2,3")
        self.scenario = os.path.join(self.root, "scenario.txt")
        with open(self.scenario, "w") as f:
            f.write(SCENARIO)


def status_names(frame):
    """The eight status labels' accessible names ("Discando, Canal 3"), by channel."""
    names = {}
    for node in find_all(frame, lambda n: n.roleName == "label" and ", Canal " in (n.name or "")):
        text, _, channel = node.name.rpartition(", Canal ")
        names.setdefault(int(channel), []).append(text)
    return names


STATUS_WORDS = {"Desligado", "Aguardando", "Discando", "Chamando", "Ocupado", "Não Atende",
                "Reproduzindo", "Registrando", "Gravando", "Transferindo", "Pause",
                "Finalizado"}


def channel_status(frame, channel):
    for text in status_names(frame).get(channel, []):
        if text in STATUS_WORDS:
            return text
    return None


def log_text(frame):
    memo = find(frame, name="Registro de eventos")
    return memo.text if memo is not None else ""


def run(args, screens):
    from dogtail.config import config
    config.checkForA11y = False
    config.logDebugToFile = False
    config.searchCutoffCount = 1
    from dogtail import tree

    desktop = Desktop()
    sandbox_root = tempfile.mkdtemp(prefix="doruzudo-e2e-")
    dialer = None
    app = None
    try:
        sandbox = Sandbox(sandbox_root, args.bin, args.source)
        sandbox.prepare()
        env = dict(sandbox.env)
        env.update({"DISPLAY": os.environ["DISPLAY"], "QT_QPA_PLATFORM": "xcb",
                    "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "QT_ACCESSIBILITY": "1",
                    "GSETTINGS_BACKEND": "memory"})
        dialer_log = open(os.path.join(sandbox_root, "dialer.err"), "w")
        dialer = subprocess.Popen(
            [os.path.join(args.bin, "doruzudo"), "--simulate=" + sandbox.scenario,
             "--quiet-parties"], env=env, stdout=dialer_log, stderr=subprocess.STDOUT)
        log("doruzudo started (pid %d)" % dialer.pid)

        def application():
            if dialer.poll() is not None:
                raise AssertionError("doruzudo ended early with %s" % dialer.returncode)
            for app in tree.root.applications():
                if app.name in ("Quorix Doruzudo", "doruzudo"):
                    return app
            return None

        app = wait_for("the dialer in the accessibility tree", application, limit=180)
        frame = wait_for("the window '%s'" % CAPTION,
                         lambda: find(app, name=CAPTION, role="frame"), limit=120)
        log("window found")

        tabs = wait_for("the tabs", lambda: [n.name for n in find_all(
            frame, lambda n: n.roleName == "page tab")], limit=60)
        assert tabs == TABS, "tabs in order: %r" % tabs
        rows = wait_for("the eight rows", lambda: [find(frame, name="Canal %d" % n, role="label")
                                                   for n in range(1, 9)], limit=60)
        assert all(rows), "a channel title is missing"
        assert find(frame, name="Monitorando Canal 1", role="label") is not None
        for n in range(1, 9):
            assert channel_status(frame, n) is not None, "channel %d shows no status" % n
        desktop.screenshot(os.path.join(screens, "1-started.png"))

        start = wait_for("'Inicia Discagem'", lambda: find(frame, name="Inicia Discagem",
                                                           role="push button"))
        pause = find(frame, name="Pausa Discagem", role="push button")
        assert pause is not None
        wait_for("'Inicia Discagem' enabled", lambda: start.sensitive, limit=180)
        log("the engine has the channels")
        log_before = len(log_text(frame))
        press(start)

        seen = {n: set() for n in (1, 2, 3)}

        def calls_seen():
            for n in seen:
                status = channel_status(frame, n)
                if status:
                    seen[n].add(status)
            return all({"Discando", "Chamando"} <= s for s in seen.values()) and \
                any(s & {"Ocupado", "Reproduzindo"} for s in seen.values())

        wait_for("the channels dialing and calling", calls_seen, limit=240, every=0.2)
        log("statuses seen: %r" % seen)
        wait_for("the event log to grow", lambda: len(log_text(frame)) > log_before, limit=60)
        assert "Discando para" in log_text(frame), "the log tells the dialing"
        assert "Tecla de atalho indisponível" not in log_text(frame), "the X11 hot key grab"

        press(wait_for("channel 3's number", lambda: find(frame, name="3, Canal 3",
                                                          role="push button")))
        wait_for("the monitor on channel 3",
                 lambda: find(frame, name="Monitorando Canal 3", role="label"), limit=60)
        time.sleep(1)  # a few redraws of the views
        desktop.screenshot(os.path.join(screens, "2-dialing.png"))

        press(pause)
        wait_for("a channel paused", lambda: any(channel_status(frame, n) == "Pause"
                                                  for n in (1, 2, 3)), limit=240, every=0.3)
        log("paused: %r" % {n: channel_status(frame, n) for n in range(1, 9)})
        desktop.screenshot(os.path.join(screens, "3-paused.png"))

        second = subprocess.run([os.path.join(args.bin, "doruzudo")], env=env, timeout=120,
                                capture_output=True, text=True)
        assert second.returncode == 0, "second start: %d %s" % (second.returncode, second.stderr)
        assert "already running" in second.stderr
        assert dialer.poll() is None, "the first dialer still runs"
        wait_for("the window still shown", lambda: find(app, name=CAPTION, role="frame").showing,
                 limit=60)
        log("a second start brought the window forward and ended")

        shutdown = find(frame, name="Desliga o Sistema", role="push button")
        assert shutdown is not None
        for answer in ("Não", "Sim"):
            press(shutdown)
            question = wait_for("the question", lambda: find(
                app, name="Deseja realmente finalizar o sistema?", role="label"), limit=60)
            assert question is not None
            if answer == "Sim":
                desktop.screenshot(os.path.join(screens, "4-closing.png"))
            button = wait_for("'%s'" % answer, lambda: find(app, name=answer, role="push button",
                                                           showing=True), limit=60)
            press(button)
            if answer == "Não":
                wait_for("the question gone", lambda: find(
                    app, name="Deseja realmente finalizar o sistema?", role="label",
                    showing=True) is None, limit=60)
                time.sleep(1)
                assert dialer.poll() is None, "'Não' keeps the dialer running"
        rc = wait_for("the dialer to end", lambda: dialer.poll() is not None, limit=120)
        assert dialer.returncode == 0, "exit status %d" % dialer.returncode
        dialer = None
        log("closed with confirmation")
        return 0
    except Exception:
        if app is not None:
            log("the dialer's accessibility tree:\n" + "\n".join(dump(app)))
        raise
    finally:
        if dialer is not None and dialer.poll() is None:
            dialer.kill()
            dialer.wait(30)
        err = os.path.join(sandbox_root, "dialer.err")
        if os.path.exists(err):
            with open(err) as f:
                tail = f.read()[-2000:]
            if tail.strip():
                log("dialer's output (end):\n" + tail)
        desktop.close()
        shutil.rmtree(sandbox_root, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", required=True, help="the build's bin folder")
    parser.add_argument("--source", required=True, help="the source tree")
    parser.add_argument("--screens", help="where the screenshots go")
    args = parser.parse_args()
    return run_in_session(run, args, "doruzudo-e2e-screens-")


if __name__ == "__main__":
    sys.exit(main())
