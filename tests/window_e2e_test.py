#!/usr/bin/python3
"""The dialer's window driven as a user drives it, through the accessibility tree.

Starts a virtual X server (Xvfb) and a D-Bus session, seeds a settings store
and a small campaign in a sandbox, starts `doruzudo --simulate` on a small
scenario in real time, and then, through AT-SPI (dogtail): finds the window
by its caption, reads the tabs and the eight channel rows, waits for "Inicia
Discagem" to be enabled, presses it, sees the status labels change and the
event log grow, moves the monitor to channel 3 with a click on its number,
then, on "Mensagens", switches channel 4 (dialing
a campaign of its own) to "Transf.se 9" with an extension and channel 7 to
"Solicita Contato" with a digit choice, and, on "Configurações", channel 5's
ring count to 2, sees the store take each value and the next calls of
channels 4 and 5 follow (the exchange's record), goes through the office
pages (a company line typed on "Opções" reaching the tool bar; a campaign
generated on "Configurações" for channels 2 and 3, which dial it at their
next step; on "Relatórios" a search, a preview and a text export; on
"E-mail" the test message sent to an SMTP server of this script), presses
"Pausa Discagem" and
sees the channels stop at their next dialing step, starts the dialer a second time (which brings the window
forward and ends), and closes it through "Desliga o Sistema", answering "Não"
and then "Sim" to "Deseja realmente finalizar o sistema?".

Every wait polls with a generous limit: the machine may be busy. Screenshots
of the window go to --screens (default: a temporary folder, kept on failure).
Exits 77 (skipped) when Xvfb, dbus-run-session or dogtail are missing.

Usage: window_e2e_test.py --bin BUILD/bin --source SOURCE_DIR [--screens DIR]
"""

import argparse
import datetime
import json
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
11304* answer rings=1 keys=9
11301* ring
* busy
"""
NUMBERS = ["1130000001", "1130300002", "1130500003", "1130000004", "1130300005",
           "1130000006", "1130300007", "1130000008", "1130000009", "1130300010",
           "1130000011", "1130300012"]
# Channel 4 dials answers that press 9 after the message, channel 5 numbers
# that ring and never answer, each a campaign of its own.
CHANNEL_CAMPAIGNS = {4: ("CANAL4", ["11304%05d" % i for i in range(1, 21)]),
                     5: ("CANAL5", ["11301%05d" % i for i in range(1, 11)])}
# Enough busy numbers after them that channels 1 to 3 are still dialing when a
# campaign is generated from the window.
NUMBERS += ["11300%05d" % i for i in range(13, 61)]
# The campaign generated on "Configurações" (busy too, by the last line).
NEW_NUMBERS = ["11309%05d" % i for i in range(1, 41)]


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

    def setting(self, name):
        """A value of the settings store as doruzudo-admin prints it."""
        return subprocess.run([os.path.join(self.bin, "doruzudo-admin"), "settings", "get", name],
                              env=self.env, check=True, capture_output=True, text=True,
                              timeout=120).stdout.strip()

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
        for channel, (name, listed) in CHANNEL_CAMPAIGNS.items():
            path = os.path.join(self.root, "numbers%d.txt" % channel)
            with open(path, "w") as f:
                f.write("\n".join(listed) + "\n")
            self.admin("campaign", "create", "--file", path, "--name", name,
                       "--channels", str(channel))
        self.truth = os.path.join(self.root, "truth.jsonl")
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


def choose(frame, list_name, item_name):
    """Picks an item of a drop-down list as a user does: opens the list and
    clicks the item."""
    from dogtail import rawinput
    combo = wait_for("the list '%s'" % list_name,
                     lambda: find(frame, name=list_name, role="combo box", showing=True), limit=60)
    press(combo)  # opens the list
    listing = wait_for("the list '%s' open" % list_name,
                       lambda: combo.children[0] if combo.children[0].showing else None, limit=60)
    time.sleep(1)  # the list settles where it opens
    item = wait_for("'%s' in the open list" % item_name,
                    lambda: find(listing, name=item_name, role="list item"), limit=60)
    # The item's row, in the middle of the open list (an item may report a
    # width wider than the list shows).
    (lx, _), (lw, _) = listing.position, listing.size
    (_, y), (_, h) = item.position, item.size
    x, y = lx + lw // 2, y + h // 2
    log("%s: '%s' at %d,%d" % (list_name, item_name, x, y))
    rawinput.absoluteMotion(x, y)
    time.sleep(0.5)
    rawinput.click(x, y)
    wait_for("the list '%s' closed" % list_name, lambda: not listing.showing, limit=60)


def now():
    """The local time as the exchange's record writes it."""
    return datetime.datetime.now().isoformat(timespec="milliseconds")


def calls_since(truth, channel, since):
    """The calls of `channel` the exchange recorded that began after `since`."""
    calls = []
    if os.path.exists(truth):
        with open(truth) as f:
            for line in f:
                call = json.loads(line)
                if call["channel"] == channel and call.get("offHookAt", "") > since:
                    calls.append(call)
    return calls


def channel_pages(frame, sandbox, desktop, screens):
    """The channel pages while the campaigns run: each change is stored at
    once and the channel's next call follows it."""
    def tab(name):
        press(wait_for("the tab '%s'" % name, lambda: find(frame, name=name, role="page tab")))

    def stored(name, value):
        try:
            wait_for("%s = %s" % (name, value), lambda: sandbox.setting(name) == value, limit=60)
        except AssertionError:
            desktop.screenshot(os.path.join(screens, "failed-%s.png" % name))
            raise AssertionError("%s is %r, not %r" % (name, sandbox.setting(name), value))

    tab("Mensagens")
    blocks = wait_for("the eight blocks", lambda: [
        find(frame, name="Canal %d" % n, role="panel", showing=True) for n in range(1, 9)])
    assert all(blocks), "a channel block is missing on 'Mensagens'"
    for name in ("Flash (ms), Canal 4", "Ramal, Canal 4"):
        assert not find(frame, name=name, showing=True).sensitive, "%s before" % name
    choose(frame, "Pós Mensagem, Canal 4", "Transf.se 9")
    stored("TransC4", "NoveC4")
    stored("IDTransC4", "3")
    ramal = find(frame, name="Ramal, Canal 4", role="text", showing=True)
    wait_for("the extension usable", lambda: ramal.sensitive, limit=30)
    assert find(frame, name="Flash (ms), Canal 4", showing=True).sensitive
    assert not find(frame, name="Dígito 1, Canal 4", showing=True).sensitive
    ramal.text = "22"
    stored("RamalC4", "22")
    stored("TamDigitosC4", "2")
    since4 = now()
    log("channel 4: 'Transf.se 9' to extension 22")

    choose(frame, "Pós Mensagem, Canal 7", "Solicita Contato")
    stored("TransC7", "Contato")
    wait_for("digit 2 usable", lambda: find(frame, name="Dígito 2, Canal 7", showing=True).sensitive)
    assert not find(frame, name="Dígito 3, Canal 7", showing=True).sensitive
    choose(frame, "Dígito 2, Canal 7", "3")
    stored("Digito2C7", "51")
    stored("IDDigito2C7", "2")
    desktop.screenshot(os.path.join(screens, "5-mensagens.png"))
    log("channel 7: 'Solicita Contato', digit 2 is 3")

    tab("Configurações")
    choose(frame, "Toques, Canal 5", "2")
    stored("ToquesC5", "2")
    since5 = now()
    desktop.screenshot(os.path.join(screens, "6-configuracoes.png"))
    log("channel 5: 2 rings")
    tab("C1")
    wait_for("the speech page", lambda: find(frame, name="Teste Play, Canal 1", showing=True))
    desktop.screenshot(os.path.join(screens, "7-c1.png"))
    tab("Principal")

    # The next calls: channel 4's wait for key 9 and transfer, channel 5's
    # ring twice and are given up at the third ring.
    four = wait_for("a call of channel 4 begun after the change",
                    lambda: calls_since(sandbox.truth, 4, since4), limit=300)
    assert four[0].get("transferredTo") == "22", four[0]
    five = wait_for("a call of channel 5 begun after the change",
                    lambda: calls_since(sandbox.truth, 5, since5), limit=300)
    assert five[0]["ringsPlayed"] == 3, five[0]
    log("the next calls followed: %s to %s, %d rings" % (
        four[0]["dialed"], four[0]["transferredTo"], five[0]["ringsPlayed"]))


class SmtpSink:
    """A plain SMTP server on 127.0.0.1 that takes every message (no login)."""

    def __init__(self):
        import socket
        import threading
        self.messages = []
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(4)
        self.listener.settimeout(0.5)
        self.port = self.listener.getsockname()[1]
        self.stopping = False
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def serve(self):
        import socket
        while not self.stopping:
            try:
                connection, _ = self.listener.accept()
            except socket.timeout:
                continue
            with connection, connection.makefile("rb") as lines:
                connection.settimeout(30)
                connection.sendall(b"220 sink ESMTP\r\n")
                data = None
                for line in lines:
                    if data is not None:
                        if line in (b".\r\n", b".\n"):
                            self.messages.append(b"".join(data).decode("utf-8", "replace"))
                            data = None
                            connection.sendall(b"250 OK queued\r\n")
                        else:
                            data.append(line)
                        continue
                    verb = line[:4].upper()
                    if verb == b"EHLO":
                        connection.sendall(b"250-sink\r\n250 8BITMIME\r\n")
                    elif verb == b"DATA":
                        data = []
                        connection.sendall(b"354 go on\r\n")
                    elif verb == b"QUIT":
                        connection.sendall(b"221 bye\r\n")
                        break
                    else:
                        connection.sendall(b"250 OK\r\n")

    def close(self):
        self.stopping = True
        self.thread.join(5)
        self.listener.close()


def open_tab(frame, name):
    tab = wait_for("the tab '%s'" % name, lambda: find(frame, name=name, role="page tab"))
    press(tab)
    import pyatspi

    def shown():  # the tab bar names its current tab; the tab itself may say it is selected
        return tab.parent.name == name or tab.getState().contains(pyatspi.STATE_SELECTED)
    wait_for("the tab '%s' shown" % name, shown, limit=30)
    time.sleep(0.5)


def answer_message(app, text, prefix=False):
    """Waits for a message box saying `text` and presses its OK."""
    def label():
        for node in find_all(app, lambda n: n.roleName == "label" and n.showing):
            name = node.name or ""
            if name == text or (prefix and name.startswith(text)):
                return node
        return None
    found = wait_for("the message '%s'" % text, label, limit=180)
    said = found.name  # read now: the node goes with the message
    ok = wait_for("its OK", lambda: find(app, name="OK", role="push button", showing=True))
    press(ok)
    wait_for("the message gone", lambda: label() is None, limit=60)
    return said


def choose_file(app, title, path):
    """Types `path` into the file dialog titled `title` and accepts it."""
    # By its role too: a button may bear the same caption as the dialog it opens.
    dialog = wait_for("the dialog '%s'" % title,
                      lambda: find(app, name=title, role="dialog", showing=True))
    def name_field():
        fields = find_all(dialog, lambda n: n.roleName == "text" and n.showing and n.sensitive)
        named = [n for n in fields if "name" in (n.name or "").lower()]
        return (named or fields or [None])[0]
    field = wait_for("its file name field", name_field)
    field.text = path
    for button in ("Open", "Save", "Abrir", "Salvar"):
        node = find(dialog, name=button, role="push button", showing=True)
        if node is not None and node.sensitive:
            press(node)
            break
    else:
        raise AssertionError("no button to accept %s" % title)
    wait_for("the dialog gone",
             lambda: find(app, name=title, role="dialog", showing=True) is None, limit=60)


def office_steps(app, frame, sandbox, desktop, screens):
    """"Opções", the campaign panel, "Relatórios" and "E-mail" on the running dialer."""
    # "Opções": a company line reaches the tool bar's label.
    open_tab(frame, "Opções")
    line2 = wait_for("'Dados da Empresa, Linha 2'", lambda: find(
        frame, name="Dados da Empresa, Linha 2", role="text"))
    line2.text = "ana paula - vendas"
    wait_for("the tool bar's second line", lambda: find(
        frame, name="ANA PAULA - VENDAS, Contato", role="label"), limit=60)
    assert line2.text == "ANA PAULA - VENDAS", line2.text
    log("'Opções': the company line reached the tool bar")
    desktop.screenshot(os.path.join(screens, "8-opcoes.png"))

    # "Configurações": a campaign for channels 2 and 3, taken at their next step.
    new_file = os.path.join(sandbox.root, "nova.txt")
    with open(new_file, "w") as f:
        f.write("\n".join(NEW_NUMBERS) + "\n")
    open_tab(frame, "Configurações")
    browse = wait_for("the number file button", lambda: find(
        frame, name="Selecionar arquivo de números", role="push button"))
    press(browse)
    choose_file(app, "Selecione o arquivo de números", new_file)
    name = find(frame, name="Nome da campanha", role="text")
    name.text = "nova janela"
    assert name.text == "NOVA JANELA", name.text
    for channel in (2, 3):
        box = find(frame, name="Canal %d" % channel, role="check box")
        press(box)
        wait_for("'Canal %d' checked" % channel, lambda: box.checked, limit=30)
    desktop.screenshot(os.path.join(screens, "9-campanha.png"))
    press(find(frame, name="Gerar Campanha", role="push button"))
    answer_message(app, "Nova campanha gerada com sucesso.")
    assert name.text == "NOVA_JANELA", name.text

    # Its numbers begin with 11309: a channel dialing one has taken the campaign.
    def dialing_new(channel):
        return "Canal %d Discando para 11309" % channel in log_text(frame)
    wait_for("channels 2 and 3 dialing the new campaign",
             lambda: dialing_new(2) and dialing_new(3), limit=240, every=1.0)
    assert not dialing_new(1), "channel 1 keeps its campaign"
    log("channels 2 and 3 dial the campaign generated from the window")

    # "Relatórios": today's campaigns, a preview and an export.
    open_tab(frame, "Relatórios")
    press(find(frame, name="Pesquisa", role="push button"))
    grid = wait_for("the campaigns", lambda: find_all(
        frame, lambda n: n.roleName == "table cell" and n.name in ("JANELA", "NOVA_JANELA")))
    names = sorted(n.name for n in grid)
    assert names == ["JANELA", "NOVA_JANELA"], names
    desktop.screenshot(os.path.join(screens, "10-relatorios.png"))
    press(find(frame, name="Gerar", role="push button"))
    wait_for("the print preview", lambda: find(
        app, name="Relatório da campanha: JANELA", showing=True), limit=120)
    time.sleep(1)
    desktop.screenshot(os.path.join(screens, "11-preview.png"))
    from dogtail import rawinput
    rawinput.pressKey("Escape")  # the preview is the active window
    wait_for("the preview closed", lambda: find(
        app, name="Relatório da campanha: JANELA", showing=True) is None, limit=60)
    export = os.path.join(sandbox.root, "janela.txt")
    press(find(frame, name="Exportar Txt", role="push button"))
    choose_file(app, "Exportar Txt", export)
    said = answer_message(app, "Arquivo gerado com sucesso em:", prefix=True)
    assert export in said, "the message names %r: %r" % (export, said)
    if os.path.exists(export):  # nothing is written for a campaign without finished numbers
        with open(export, encoding="utf-8") as f:
            assert f.readline().startswith("Telefone;Status;Tentativas;Data;Hora;Opcao")
    log("'Relatórios': searched, previewed and exported")

    # "E-mail": the test message to a server of this script.
    sink = SmtpSink()
    try:
        open_tab(frame, "E-mail")
        for field, value in (("Enviar para:", "Ops@Loja.com.br"), ("Servidor SMTP", "127.0.0.1"),
                             ("Porta", str(sink.port)), ("Usuário SMTP", "")):
            node = wait_for("'%s'" % field, lambda: find(frame, name=field, role="text"))
            node.text = value
        assert find(frame, name="Enviar para:", role="text").text == "ops@loja.com.br"
        desktop.screenshot(os.path.join(screens, "12-email.png"))
        send = find(frame, name="Teste de Envio", role="push button")
        press(send)
        answer_message(app, "Email enviado com sucesso!!!")
        wait_for("the message at the server", lambda: sink.messages, limit=60)
        assert "Subject: Teste de envio de e-mails Vantor Doruzudo" in sink.messages[0]
        assert "SUCESSO NO ENVIO" in sink.messages[0]
        assert send.sensitive, "'Teste de Envio' enabled again"
    finally:
        sink.close()
    log("'E-mail': the test message reached the server")
    open_tab(frame, "Principal")


def run(args, screens):
    desktop = Desktop()
    desktop.start_accessibility_bus()  # on this display, so that clicks reach it
    from dogtail.config import config
    config.checkForA11y = False
    config.logDebugToFile = False
    config.searchCutoffCount = 1
    from dogtail import tree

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
             "--truth=" + sandbox.truth, "--quiet-parties"], env=env, stdout=dialer_log, stderr=subprocess.STDOUT)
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

        channel_pages(frame, sandbox, desktop, screens)
        office_steps(app, frame, sandbox, desktop, screens)

        press(pause)
        # Channels 1 to 3 may have ended their short list by now; 4 and 5
        # still dial theirs.
        wait_for("a channel paused", lambda: any(channel_status(frame, n) == "Pause"
                                                  for n in range(1, 6)), limit=240, every=0.3)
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
