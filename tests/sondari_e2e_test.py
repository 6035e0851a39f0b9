#!/usr/bin/python3
"""sondari end to end, through the accessibility tree, on a private X server.

Makes a settings store, a call database (doruzudo-admin) and recordings the
way the dialer leaves them, starts Xvfb, a session bus and the accessibility
bus, runs sondari and drives it as a screen reader would: the start-up list,
each of the eight searches with the heard filter, a double click that plays a
recording (the playback window, its labels, playback to the end, the row
turning from bold to normal), a missing file, a comment typed on the keyboard
and the export. Every wait polls until what it waits for shows up, with a
generous limit, so that a busy machine only makes the test slower.

Screenshots of both windows go to --screens. Exits 77 (skipped) when Xvfb,
dbus-run-session or dogtail are missing.

Usage: sondari_e2e_test.py --bin BUILD/bin [--screens DIR]
"""
import argparse
import datetime
import math
import os
import shutil
import sqlite3
import struct
import subprocess
import sys
import tempfile
import wave

from e2e_support import Desktop, die_with_parent, log, run_in_session, wait_for

LIMIT = 90  # seconds any single wait may take
MONTHS = ["Janeiro", "Fevereiro", "Março", "Abril", "Maio", "Junho", "Julho", "Agosto",
          "Setembro", "Outubro", "Novembro", "Dezembro"]
COUNT = "Quantidade de Mensagens Selecionadas: "


def until(what, condition):
    """Polls `condition` often until it holds; fails after LIMIT seconds."""
    return wait_for(what, condition, limit=LIMIT, every=0.1)


def is_selected(node):
    import pyatspi
    return node.getState().contains(pyatspi.STATE_SELECTED)


def check(condition, message):
    if not condition:
        raise AssertionError(message)


# --- the recordings the dialer would have left -------------------------------

def recording_path(root, day, name, windows=True):
    parts = [str(day.year), MONTHS[day.month - 1], "%02d" % day.day, name]
    if windows:  # made on another PC: the year folder finds it here
        return "D:\\Gravações\\" + "\\".join(parts)
    return os.path.join(root, *parts)


def write_wav(path, seconds):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    rate = 8000
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        frames = int(rate * seconds)
        w.writeframes(b"".join(
            struct.pack("<h", int(9000 * math.sin(2 * math.pi * 440 * k / rate) *
                                  math.sin(math.pi * k / frames)))
            for k in range(frames)))


def make_fixture(tmp, admin, env):
    data = os.path.join(tmp, "Dados")
    recordings = os.path.join(tmp, "Gravações") + "/"
    os.makedirs(data)
    os.makedirs(recordings)
    for args in (["settings", "set", "PathBD", data],
                 ["settings", "set", "PathGravacoes", recordings],
                 ["db", "init"]):
        subprocess.run([admin] + args, env=env, check=True, stdout=subprocess.DEVNULL)

    today = datetime.date.today()
    yesterday = today - datetime.timedelta(days=1)
    older = today - datetime.timedelta(days=10)

    def name(channel, day, hms):
        return "CANAL %d-%s-%s.wav" % (channel, day.strftime("%d%m%Y"), hms.replace(":", ""))

    rows = {
        # key: ramal, day, start, end, origem, destino, obs, ouvida, file (seconds or None)
        "t1": ("CANAL 1", today, "08:00:00", "08:01:05", "PROMOÇÃO_VERÃO", "1133334444", None,
               "Não", 1.5),
        "t2": ("CANAL 2", today, "08:30:59", "08:32:00", "VENDAS", "2199998888", "LIGAR DEPOIS",
               "SIM", None),
        "t3": ("CANAL 10", today, "09:15:00", "09:16:00", "COBRANÇA", "1133330000", None, "Não",
               None),
        "y1": ("CANAL 3", yesterday, "08:15:00", "08:20:00", "promoção rj", "5544", "O'BRIEN",
               "Não", None),
        "o1": ("O CANAL 1", older, "12:00:00", "12:01:00", "VENDAS", "7777", None, "SIM", None),
    }
    ids = {}
    db = sqlite3.connect(os.path.join(data, "vantor.db"))
    for key, (ramal, day, start, end, origem, destino, obs, ouvida, seconds) in rows.items():
        channel = int(ramal.split()[-1])
        file_name = name(channel, day, start)
        if seconds:
            write_wav(recording_path(recordings, day, file_name, windows=False), seconds)
        cur = db.execute(
            "INSERT INTO registro(ramal,data_ini,hora_ini,hora_fin,origem,destino,obs,path,"
            "nCanal,ouvida) VALUES (?,?,?,?,?,?,?,?,?,?)",
            (ramal, day.isoformat(), start, end, origem, destino, obs,
             recording_path(recordings, day, file_name), str(channel), ouvida))
        ids[key] = cur.lastrowid
    db.commit()
    db.close()
    return data, rows, ids, today


def stored(data, row_id, column):
    db = sqlite3.connect(os.path.join(data, "vantor.db"))
    try:
        return db.execute("SELECT %s FROM registro WHERE id=?" % column, (row_id,)).fetchone()[0]
    finally:
        db.close()


# --- the private desktop -------------------------------------------------------

# --- the test ---------------------------------------------------------------------

class Sondari:
    def __init__(self, tree, predicate):
        self.tree = tree
        self.predicate = predicate
        self.app = until("sondari in the accessibility tree",
                            lambda: self.find_app())
        self.main = until("the main window", lambda: self.child(
            self.app, roleName="frame", name="Quorix Doruzudo - PLAYER"))

    def find_app(self):
        for app in self.tree.root.applications():
            if app.name == "sondari":
                return app
        return None

    def child(self, node, **what):
        return node.findChild(self.predicate.GenericPredicate(**what), retry=False,
                              requireResult=False)

    def children(self, node, **what):
        return node.findChildren(self.predicate.GenericPredicate(**what))

    def control(self, role, name):
        return until("%s '%s'" % (role, name),
                        lambda: self.child(self.main, roleName=role, name=name))

    def press(self, name):
        self.control("push button", name).doActionNamed("Press")

    def set_text(self, name, text):
        node = self.control("text", name)
        node.queryEditableText().setTextContents(text)
        # The search text shows in capitals.
        until("'%s' in '%s'" % (text, name), lambda: node.text in (text, text.upper()))

    def choose_kind(self, caption):
        # A combo box is named after its current item.
        combo = until("the search kinds",
                         lambda: self.child(self.main, roleName="combo box"))
        if combo.name == caption:
            return
        from dogtail import rawinput
        kinds = [n.name for n in self.children(combo, roleName="list item")]
        # The open list takes the keyboard: first item, down to the kind, Enter.
        combo.doActionNamed("ShowMenu")
        until("the list of kinds open", lambda: [
            n for n in self.children(combo, roleName="list item") if n.showing])
        rawinput.pressKey("Home")
        for _ in range(kinds.index(caption)):
            rawinput.pressKey("Down")
        rawinput.pressKey("Return")
        until("the kind %s chosen" % caption, lambda: combo.name == caption)

    def heard(self, caption):
        box = self.control("radio button", caption)
        box.doActionNamed("Toggle")
        until(caption + " checked", lambda: box.checked)

    def table(self):
        return self.control("table", "Gravações")

    def phones(self):
        """The Telefone column, top to bottom."""
        cells = [c for c in self.table().children if c.roleName == "table cell"]
        return [c.name for c in cells[0::5]]

    def count(self):
        for node in self.children(self.main, roleName="label"):
            if node.name.startswith(COUNT):
                return node.name[len(COUNT):]
        return None

    def cell(self, phone):
        return until("the row of " + phone, lambda: self.child(
            self.table(), roleName="table cell", name=phone))

    def dialog(self, role, name):
        return until("%s '%s'" % (role, name), lambda: self.child(
            self.app, roleName=role, name=name))

    def closed(self, role, name):
        def gone():
            try:
                node = self.child(self.app, roleName=role, name=name)
                return node is None or not node.showing
            except Exception:  # already destroyed
                return True
        try:
            until("%s '%s' closed" % (role, name), gone)
        except AssertionError:
            for child in self.app.children:
                print("  still there: %s %r %s" % (child.roleName, child.name,
                                                   child.getState().getStates()), file=sys.stderr)
            raise


def search(s, expect, kind, heard="Todas Mensagens", text=None, times=None):
    s.choose_kind(kind)
    if times:
        s.set_text("Hora Inicial", times[0])
        s.set_text("Hora Final", times[1])
    if text is not None:
        label = {"Por Campanha": "Campanha", "Por Comentário": "Comentário",
                 "Por Nome do Canal": "Nome do Canal", "Por Telefone": "Telefone"}[kind]
        s.set_text(label, text)
    s.heard(heard)
    s.press("Pesquisa")
    want = [str(p) for p in expect]
    until("%s %s %r -> %s" % (kind, heard, text, want),
             lambda: s.count() == str(len(want)) and s.phones() == want)


def run(args, screens):
    desktop = Desktop()
    # Before anything asks for the accessibility bus: keys typed go to this display.
    desktop.start_accessibility_bus()
    from dogtail.config import config
    config.checkForA11y = False
    config.logDebugToFile = False
    config.actionDelay = 0  # the waits below poll instead
    config.typingDelay = 0.05
    from dogtail import predicate, tree

    tmp = tempfile.mkdtemp(prefix="sondari-e2e-")
    sondari = None
    try:
        env = dict(os.environ)
        env.update(DORUZUDO_SETTINGS=os.path.join(tmp, "settings.db"),
                   HOME=os.path.join(tmp, "home"), XDG_CONFIG_HOME=os.path.join(tmp, "config"),
                   XDG_RUNTIME_DIR=os.path.join(tmp, "run"), TMPDIR=tmp)
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
        data, rows, ids, today = make_fixture(tmp, os.path.join(args.bin, "doruzudo-admin"), env)
        env.update(QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                   QT_ACCESSIBILITY="1", GSETTINGS_BACKEND="memory")
        sondari = subprocess.Popen([os.path.join(args.bin, "sondari")], env=env,
                                   preexec_fn=die_with_parent)
        log("sondari started (pid %d)" % sondari.pid)
        s = Sondari(tree, predicate)
        phone = {key: row[5] for key, row in rows.items()}

        # Start: today's recordings, the last one current.
        until("today's recordings", lambda: s.count() == "3" and s.phones() == [
            phone["t1"], phone["t2"], phone["t3"]])
        check(is_selected(s.cell(phone["t3"])), "the last row is not current at start")
        check(s.cell(phone["t1"]).description == "Não ouvida", "an unheard row is not bold")
        check(s.cell(phone["t2"]).description == "Ouvida", "a heard row is bold")
        desktop.screenshot(os.path.join(screens, "sondari-main.png"), s.main)

        # The eight searches, with the heard filter.
        search(s, [phone["t1"], phone["t2"], phone["t3"]], "Por Data")
        search(s, [phone["t1"], phone["t3"]], "Por Data", heard="Não Ouvidas")
        search(s, [phone["t1"], phone["t2"], phone["y1"]], "Por Hora",
               times=("08:00", "08:30"))
        search(s, [phone["t1"], phone["t2"]], "Por Data e hora", times=("08:00", "08:30"))
        search(s, [phone["t1"], phone["y1"]], "Por Campanha", text="promoção")
        search(s, [phone["y1"]], "Por Campanha", heard="Não Ouvidas", text="PROMOÇÃO RJ")
        desktop.screenshot(os.path.join(screens, "sondari-search.png"), s.main)
        search(s, [phone[k] for k in ("t1", "t2", "t3", "y1", "o1")], "Todas Gravações",
               heard="Ouvidas")
        search(s, [phone["y1"]], "Por Comentário", text="o'brien")
        search(s, [phone["t1"], phone["t3"]], "Por Nome do Canal", text="canal 1")
        search(s, [phone["t2"]], "Por Nome do Canal", heard="Ouvidas", text="CANAL")
        search(s, [phone["t1"], phone["t3"]], "Por Telefone", text="3333")

        # Double click: heard, then the playback window with its labels,
        # playing to the end.
        search(s, [phone["t1"], phone["t2"], phone["t3"]], "Por Data")
        s.cell(phone["t1"]).doubleClick()
        player = s.dialog("dialog", "Quorix Doruzudo - Player")
        t1 = rows["t1"]
        for label in ("Canal: CANAL 1", "Duração: 00:01:05",
                      "Data: " + today.strftime("%d/%m/%Y"), "Hora: 08:00:00",
                      "Ligação de: PROMOÇÃO_VERÃO", "Número: " + t1[5],
                      "Arquivo: CANAL 1-%s-080000.wav" % today.strftime("%d%m%Y")):
            until("the label " + label, lambda: s.child(player, roleName="label", name=label))
        until("the playback to start",
                 lambda: s.child(player, roleName="push button", name="Pausar"))
        until("a second played", lambda: [
            n for n in s.children(player, roleName="label") if n.name.startswith("Tempo 00:01")])
        desktop.screenshot(os.path.join(screens, "sondari-player.png"), player)
        until("the playback to end",
                 lambda: s.child(player, roleName="push button", name="Reproduzir"))
        check(stored(data, ids["t1"], "ouvida") == "SIM", "the played row is not marked heard")
        s.child(player, roleName="push button", name="Fechar").doActionNamed("Press")
        s.closed("dialog", "Quorix Doruzudo - Player")
        until("the played row in normal type",
                 lambda: s.cell(phone["t1"]).description == "Ouvida")

        # A recording whose file is gone: marked heard, then the message.
        s.cell(phone["t3"]).doubleClick()
        alert = s.dialog("alert", "Quorix ZUNT - PLAYER")
        check(any(n.name.startswith("O Arquivo abaixo não pode ser localizado.")
                  for n in s.children(alert, roleName="label")), "no message for a missing file")
        s.child(alert, roleName="push button", name="OK").doActionNamed("Press")
        s.closed("alert", "Quorix ZUNT - PLAYER")
        check(stored(data, ids["t3"], "ouvida") == "SIM", "the missing file's row is not heard")

        # A comment typed on the keyboard lands in capitals on the current row.
        s.cell(phone["t1"]).click()
        until("the first row current", lambda: is_selected(s.cell(phone["t1"])))
        memo = s.control("text", "Comentários sobre a gravação")
        memo.click()
        until("the memo focused", lambda: memo.focused)
        from dogtail import rawinput
        rawinput.typeText("ligar d'avila")
        until("the typed comment", lambda: memo.text == "LIGAR D'AVILA")
        s.press("Grava Comentários")
        until("the comment stored", lambda: stored(data, ids["t1"], "obs") == "LIGAR D'AVILA")
        search(s, [phone["t1"]], "Por Comentário", text="d'avila")

        # Export: twice to the same file, the second list after the first.
        target = os.path.join(tmp, "lista.txt")
        for _ in range(2):
            s.press("Exportar")
            chooser = s.dialog("dialog", "Quorix ZUNT - PLAYER")
            field = until("the file name field", lambda: [
                n for n in s.children(chooser, roleName="text") if n.showing][0])
            field.queryEditableText().setTextContents(target)
            button = until("the save button", lambda: [
                n for n in s.children(chooser, roleName="push button")
                if n.name in ("Save", "Salvar", "&Save")][0])
            button.doActionNamed("Press")
            s.closed("dialog", "Quorix ZUNT - PLAYER")
        line = "CANAL 1;%s;08:00:00;08:01:05;PROMOÇÃO_VERÃO\r\n" % today.strftime("%d/%m/%Y")
        until("the exported lines",
                 lambda: os.path.exists(target) and open(target, encoding="utf-8",
                                                         newline="").read() == line * 2)
        s.control("page tab", "Configurações").doActionNamed("Press")
        until("the folders page", lambda: s.control("text", "Local do Bando de Dados").showing)
        desktop.screenshot(os.path.join(screens, "sondari-folders.png"), s.main)
        return 0
    finally:
        if sondari is not None:
            sondari.terminate()
            try:
                sondari.wait(timeout=20)
            except subprocess.TimeoutExpired:
                sondari.kill()
        desktop.close()
        shutil.rmtree(tmp, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", required=True, help="the build's bin folder")
    parser.add_argument("--screens", help="where the screenshots go")
    args = parser.parse_args()
    return run_in_session(run, args, "sondari-e2e-screens-")


if __name__ == "__main__":
    sys.exit(main())
