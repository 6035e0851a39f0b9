// The main window over a dialer on simulated lines, offscreen, in virtual time.
#include <gtest/gtest.h>

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <cmath>
#include <set>

#include "dialer/engine/engine.h"
#include "dialer/line/audio/channel_audio_sim.h"
#include "dialer/line/hid/line_port_sim.h"
#include "dialer/shell/ui/principal_monitor.h"
#include "dialer/shell/ui/window_testing.h"

namespace doruzudo {
namespace {

// One minute of virtual time in milliseconds, for runUntil limits.
constexpr int64_t kMinute = 60 * 1000;

// Only labels and buttons report a caption here; any other widget gives an empty string, so its
// caption is never compared.
QString text(QWidget* w) {
  if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
  if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text();
  return {};
}

TEST_F(WindowTest, TheWindowHasItsCaptionSizeTabsAndNamedControls) {
  startUp();
  EXPECT_EQ(window->objectName(), "TMainFormDisca");
  EXPECT_EQ(window->windowTitle(), "Quorix Doruzudo - Versão 2.3");
  // setFixedSize makes the minimum and maximum sizes equal.
  EXPECT_EQ(window->minimumSize(), QSize(1042, 757));
  EXPECT_EQ(window->maximumSize(), QSize(1042, 757));

  auto* pages = find<QTabWidget>("PageControl1");
  QStringList tabs;
  for (int i = 0; i < pages->count(); ++i) tabs << pages->tabText(i);
  EXPECT_EQ(tabs, QStringList({"Principal", "Opções", "Mensagens", "Configurações", "Relatórios",
                               "E-mail", "C1", "C2", "C3", "C4", "C5", "C6", "C7", "C8"}));
  EXPECT_EQ(pages->currentIndex(), 0);
  // Tab 0 holds PrincipalPage; every other host must already have a zero-margin layout for its
  // page to add itself to.
  for (int i = 1; i < MainWindow::kPageCount; ++i) {
    ASSERT_NE(window->pageHost(i)->layout(), nullptr);
    EXPECT_EQ(window->pageHost(i)->layout()->contentsMargins(), QMargins());
  }

  // (control, caption, accessible name); an empty caption is not checked.
  struct Case {
    QString name, caption, accessible;
  };
  // Each accessible name is the caption, then ", ", then the row or group name, e.g. "Desligado,
  // Canal 8"; captionless controls carry just their hint.
  const std::vector<Case> cases = {
      {"lbNumC3", "3", "3, Canal 3"},
      {"lbCanalC3", "Canal 3", "Canal 3"},
      {"lbArquivoC3", "AudioCanal3.wav", "AudioCanal3.wav, Canal 3"},
      {"lbStatusC3", "Desligado", "Desligado, Canal 3"},
      {"lbStatusC8", "Desligado", "Desligado, Canal 8"},
      {"lbCanalMoni", "Monitorando Canal 1", "Monitorando Canal 1"},
      {"Button27", "Inicia Discagem", "Inicia Discagem"},
      {"BitBtn2", "Pausa Discagem", "Pausa Discagem"},
      {"lbEmpresa", "QUORIX LTDA", "QUORIX LTDA, Empresa"},  // the editor stores capitals
      {"lbContato", "", "Contato"},
      {"SpeedButton2", "", "Repdroduzir e Pesquisar as gravações"},
      {"SpeedButton1", "", "Utilitário de Suporte remoto"},
      {"SpeedButton3", "", "Desliga o Sistema"},
      {"mStatus", "", "Registro de eventos"},
      {"Spectrum", "", "Espectro"},
      {"Wave", "", "Forma de onda"},
      {"Volume", "", "Volume"},
      {"ZylCPUUsage1", "", "CPU"},
      {"LMDProgressFill1", "", "Memória Física Livre"},
      {"LMDProgressFill2", "", "Memória Virtual Livre"},
      {"LMDProgressFill3", "", "Memoria de Páginação"},
      {"LMDProgressFill4", "", "Espaço livre no HD"},
  };
  for (const Case& c : cases) {
    QWidget* w = find(c.name);
    // A control that is not found is skipped in this loop rather than failing it.
    if (!w) continue;
    if (!c.caption.isEmpty()) {
      EXPECT_EQ(text(w), c.caption) << c.name.toStdString();
    }
    EXPECT_EQ(w->accessibleName(), c.accessible) << c.name.toStdString();
  }
  EXPECT_EQ(find("lbNumC5")->toolTip(), "Click aqui para mais informações");
  EXPECT_TRUE(find("lbCanalC5")->toolTip().startsWith("LEGENDA\r\n\r\nVerde - Aguardando"));
  EXPECT_EQ(find("SpeedButton3")->toolTip(), "Desliga o Sistema");
  for (const char* name :
       {"Panel36", "Panel24", "LabelHd", "memLabel1", "memLabel2", "memLabel3", "LabelPlatform",
        "LabelVersion", "LabelBuild", "lbMensagens", "lbTelefone"}) {
    find(name);
  }

  // Every control the window names has an accessible name, and the eight
  // rows' names differ from one another.
  std::set<QString> rowNames;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    const QString name = w->objectName();
    // Qt's own internal children carry names starting with qt_ and are left out.
    if (name.isEmpty() || name.startsWith("qt_")) continue;
    EXPECT_FALSE(w->accessibleName().isEmpty() &&
                 (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLabel*>(w) ||
                  qobject_cast<QProgressBar*>(w)))
        << name.toStdString() << " has no accessible name";
    // Four labels in each of eight rows; insert().second is false for a repeated accessible name,
    // which would mean two rows share one.
    if (name.contains(QRegularExpression("^lb(Num|Canal|Arquivo|Status)C\\d$"))) {
      EXPECT_TRUE(rowNames.insert(w->accessibleName()).second) << name.toStdString();
    }
  }
  // 4 labels × 8 rows = 32 distinct names.
  EXPECT_EQ(rowNames.size(), 32u);
}

// The overview shows every status word the engine sets, as it sets it; the
// title turns green when the message ended with its row still to move.
TEST_F(WindowTest, TheOverviewFollowsASimulatedCallsStatusWords) {
  createCampaign({"1130300001"}, {1});
  startUp();
  auto* start = find<QPushButton>("Button27");
  auto* pause = find<QPushButton>("BitBtn2");
  auto* status = find<QLabel>("lbStatusC1");
  // Both buttons stay disabled until the engine has started.
  EXPECT_FALSE(start->isEnabled());
  EXPECT_FALSE(pause->isEnabled());

  QStringList shown;
  bool sawGreen = false;
  // The third function runs at each step of virtual time and checks that the label, its accessible
  // name and the Start button stay in step with the engine.
  const bool ended = runUntil(
      [&] { return shown.contains("Finalizado"); }, 5 * kMinute,
      [&] {
        ASSERT_EQ(start->isEnabled(), engineStarted());
        const QString recorded = dialer->view().statusLabel(1);
        if (!recorded.isEmpty()) {
          // Compared only once the engine has recorded a label for channel 1.
          ASSERT_EQ(status->text(), recorded);
        }
        ASSERT_EQ(status->accessibleName(), status->text() + ", Canal 1");
        // Repeats are collapsed, so shown holds each change once; e.g. Discando, Discando,
        // Chamando is kept as Discando, Chamando.
        if (shown.isEmpty() || shown.back() != status->text()) shown << status->text();
        const QColor title = find<QLabel>("lbCanalC1")->palette().color(QPalette::WindowText);
        sawGreen = sawGreen || title == QColor(0, 128, 0);
      });
  ASSERT_TRUE(ended) << shown.join(", ").toStdString();
  EXPECT_TRUE(pause->isEnabled());
  // The first six changes cover one call from dialing, through playing the message, back to
  // waiting.
  EXPECT_EQ(shown.mid(0, 6), QStringList({"Desligado", "Aguardando", "Discando", "Chamando",
                                          "Reproduzindo", "Aguardando"}))
      << shown.join(", ").toStdString();
  EXPECT_TRUE(sawGreen);
  // A channel with no campaign ends showing Finalizado.
  EXPECT_EQ(find<QLabel>("lbStatusC2")->text(), "Finalizado") << "no campaign on channel 2";
}

TEST_F(WindowTest, StartAndPauseDriveTheEngine) {
  createCampaign({"1130300001", "1130000002", "1130000003"}, {1});
  startUp();
  ASSERT_TRUE(runUntil([&] { return engineStarted(); }, kMinute));
  find<QPushButton>("BitBtn2")->click();
  // The engine pauses at once, but the channel's label changes only at its next dialing step.
  EXPECT_TRUE(dialer->engine()->Paused());
  ASSERT_TRUE(runUntil([&] { return find<QLabel>("lbStatusC1")->text() == "Pause"; }, 3 * kMinute))
      << "channel 1 stops at its next dialing step";
  find<QPushButton>("Button27")->click();
  EXPECT_FALSE(dialer->engine()->Paused());
  EXPECT_TRUE(runUntil([&] { return find<QLabel>("lbStatusC1")->text() == "Discando"; }, kMinute));
}

TEST_F(WindowTest, TheLogMemoShowsEveryLineAndEmptiesWithTheLog) {
  startUp();
  auto* memo = find<QPlainTextEdit>("mStatus");
  // The memo mirrors the log line for line.
  EXPECT_EQ(memo->toPlainText().split('\n'), dialer->log().lines());
  EXPECT_TRUE(
      memo->toPlainText().contains("25/03/2026 - 09:00:00 - Localizando Hardware, aguarde..."));
  while (dialer->log().lineCount() < EventLog::kLineLimit) dialer->log().AddMsg("linha");
  EXPECT_EQ(memo->blockCount(), EventLog::kLineLimit);
  scheduler.advance(EventLog::kLimitCheckMs);
  EXPECT_EQ(dialer->log().lineCount(), 0);
  EXPECT_TRUE(memo->toPlainText().isEmpty());
  dialer->log().AddMsg("depois");
  // After the clearing, new lines are still mirrored.
  EXPECT_EQ(memo->toPlainText(), dialer->log().lines().join('\n'));
}

TEST_F(WindowTest, TheUnheardRecordingsLabelFollowsTheDatabase) {
  // The database folder has to exist before start-up, so the database opens.
  QDir().mkpath(dbFolder());
  startUp();
  auto* label = find<QLabel>("lbMensagens");
  EXPECT_EQ(label->text(), "0 não ouvidas.");
  auto db = dialer->database().database();
  ASSERT_TRUE(db);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(db->insertRecording({"CANAL 1", scheduler.today(), QTime(9, 0), "/x.wav", 1}).ok());
  }
  // The label is refreshed on a timer, and five virtual seconds are enough for it to show the
  // three new rows.
  scheduler.advance(5000);
  EXPECT_EQ(label->text(), "3 não ouvidas.");
  EXPECT_EQ(label->accessibleName(), "3 não ouvidas., Mensagens");
}

// A click on a channel's number moves the monitor views to that channel's
// input stream and nothing else feeds them.
TEST_F(WindowTest, ClickingAChannelNumberMovesTheMonitor) {
  startUp();
  ASSERT_TRUE(runUntil([&] { return engineStarted(); }, kMinute));
  MonitorPanel& monitor = *window->findChild<MonitorPanel*>("PanelMonitor");
  EXPECT_EQ(dialer->channelAudio(1).monitorTap(), &monitor.tap());

  // One second of a 425 Hz sine at 8000 samples per second and amplitude 8000; i·2π·425/8000 is
  // the phase at sample i.
  std::vector<int16_t> tone(8000);
  for (size_t i = 0; i < tone.size(); ++i)
    tone[i] = int16_t(8000 * std::sin(i * 2 * M_PI * 425 / 8000));
  dialer->simulatedAudio(3)->farEnd().deliver(tone);  // channel 3 hears a tone, channel 1 silence
  scheduler.advance(200);
  // The monitor still follows channel 1, which hears only silence.
  EXPECT_LT(monitor.tap().level().rmsDb, -90) << "channel 1 is silent";

  find<QToolButton>("lbNumC3")->click();
  EXPECT_EQ(find<QLabel>("lbCanalMoni")->text(), "Monitorando Canal 3");
  EXPECT_EQ(dialer->channelAudio(1).monitorTap(), nullptr);
  // Exactly one channel feeds the monitor at a time: channel 1's tap is cleared when channel 3's
  // is set.
  EXPECT_EQ(dialer->channelAudio(3).monitorTap(), &monitor.tap());
  scheduler.advance(200);
  EXPECT_GT(monitor.tap().level().rmsDb, -20) << "channel 3's tone";

  find<QToolButton>("lbNumC8")->click();
  EXPECT_EQ(find<QLabel>("lbCanalMoni")->accessibleName(), "Monitorando Canal 8");
  scheduler.advance(100);
  // After moving to channel 8, the tone still on channel 3 no longer reaches the views.
  EXPECT_LT(monitor.tap().level().rmsDb, -90) << "channel 3 no longer feeds the views";
}

// Every way of ending the dialer asks first; only Yes ends it.
TEST_F(WindowTest, EndingTheDialerAsksFirst) {
  startUp();
  struct Case {
    const char* how;
    std::function<void()> trigger;
  };
  // Each way is triggered twice to prove only one question opens, and is then answered No.
  const std::vector<Case> ways = {
      {"title bar",
       [&] {
         QCloseEvent event;
         QCoreApplication::sendEvent(window.get(), &event);
         EXPECT_FALSE(event.isAccepted()) << "the window stays until the answer";
       }},
      {"SpeedButton3", [&] { find<QToolButton>("SpeedButton3")->click(); }},
      {"Fechar", [&] { window->findChild<QAction*>("Fechar1")->trigger(); }},
  };
  for (const Case& way : ways) {
    SCOPED_TRACE(way.how);
    way.trigger();
    ASSERT_EQ(questions.size(), 1u);
    way.trigger();  // asked once while the question is open
    ASSERT_EQ(questions.size(), 1u);
    // Twenty virtual seconds pass with the question open, and the engine still starts.
    scheduler.advance(20000);  // the start-up and the channels go on meanwhile
    EXPECT_TRUE(engineStarted());
    questions.back()(false);
    questions.clear();
    EXPECT_EQ(quits, 0);
  }
  find<QToolButton>("SpeedButton3")->click();
  ASSERT_EQ(questions.size(), 1u);
  // A Yes emits quitRequested once, and a later close is accepted without asking again.
  questions.back()(true);
  EXPECT_EQ(quits, 1);
  QCloseEvent event;
  QCoreApplication::sendEvent(window.get(), &event);
  EXPECT_TRUE(event.isAccepted()) << "the confirmed end closes without asking again";
  EXPECT_EQ(questions.size(), 1u);
}

TEST_F(WindowTest, TheToolBarStartsProgramsOfTheProgramFolder) {
  startUp();
  find<QToolButton>("SpeedButton2")->click();
  find<QToolButton>("SpeedButton1")->click();
  // launched records each path passed to the launch option; both paths are built from the program
  // folder.
  EXPECT_EQ(launched,
            QStringList({programFolder() + "sondari", programFolder() + "suporte/suporte-remoto"}));
}

// The window between the screen, the tray and concealment, as the operator
// moves it.
TEST_F(WindowTest, TheWindowMovesBetweenScreenTrayAndConcealment) {
  using S = TrayStates::State;
  startUp();
  QSystemTrayIcon* tray = window->trayIcon();
  auto menu = [&](const char* name) { window->findChild<QAction*>(name)->trigger(); };
  struct Step {
    const char* what;
    std::function<void()> act;
    S state;
    bool windowVisible, trayVisible;
  };
  // Each step lists the action, then the expected tray state, window visibility and tray icon
  // visibility. A minimise through setWindowState reaches TrayStates through a queued call, hence
  // processEvents after every step.
  const std::vector<Step> steps = {
      {"start", [] {}, S::Shown, true, true},
      {"minimise", [&] { window->setWindowState(Qt::WindowMinimized); }, S::InTray, false, true},
      {"double click", [&] { Q_EMIT tray->activated(QSystemTrayIcon::DoubleClick); }, S::Shown,
       true, true},
      {"Minimizar", [&] { menu("Minimizar1"); }, S::InTray, false, true},
      {"Maximizar", [&] { menu("Maximizar1"); }, S::Shown, true, true},
      {"Ocultar", [&] { menu("Ocultar1"); }, S::Concealed, false, false},
      {"hot key", [&] { window->bringForward(TrayStates::Event::HotKey); }, S::Shown, true, true},
      {"Ocultar again", [&] { menu("Ocultar1"); }, S::Concealed, false, false},
      {"second start", [&] { window->bringForward(TrayStates::Event::SecondStart); }, S::Shown,
       true, true},
  };
  for (const Step& step : steps) {
    step.act();
    QCoreApplication::processEvents();
    EXPECT_EQ(window->trayState(), step.state) << step.what;
    EXPECT_EQ(window->isVisible(), step.windowVisible) << step.what;
    EXPECT_EQ(tray->isVisible(), step.trayVisible) << step.what;
  }
  EXPECT_FALSE(window->isMinimized());
}

// Without a tray host, minimising leaves the window minimised on the taskbar,
// and the log says why once.
TEST_F(WindowTest, WithoutATrayMinimisingKeepsTheWindowOnTheTaskbar) {
  options.trayAvailable = false;
  startUp();
  // Two rounds check that each minimise and restore leads to the expected states, while the
  // missing-tray note is logged only once.
  for (int i = 0; i < 2; ++i) {
    window->setWindowState(Qt::WindowMinimized);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->trayState(), TrayStates::State::Minimised);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->trayIcon()->isVisible());
    window->setWindowState(Qt::WindowNoState);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->trayState(), TrayStates::State::Shown);
  }
  EXPECT_EQ(dialer->log().lines().filter("Área de notificação indisponível").size(), 1);
}

TEST_F(WindowTest, EstadoJanelaStartsInTheTray) {
  set("EstadoJanela", "-1");
  startUp();
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(window->trayIcon()->isVisible());
  Q_EMIT window->trayIcon()->activated(QSystemTrayIcon::DoubleClick);
  EXPECT_TRUE(window->isVisible());
}

// Closing the dialer in the middle of a call hangs the line up after the
// shutdown stopped the players (the shutdown itself sends no line command).
TEST_F(WindowTest, EndingDuringACallPutsTheLineOnHook) {
  // A scenario under which channel 1's call reaches Chamando, with the line held off-hook.
  testing::writeFile(dir.file("scenario.txt"), "tones br\n* ring\n");
  createCampaign({"1130100001"}, {1});
  startUp();
  ASSERT_TRUE(runUntil([&] { return find<QLabel>("lbStatusC1")->text() == "Chamando"; }, kMinute));
  LinePortSim& lines = *dialer->simulatedLines();
  ASSERT_EQ(lines.hookState(1), HookState::OffHook);
  // The shutdown leaves the line off-hook; putLinesOnHook is the separate step main runs
  // afterwards.
  dialer->stop();
  EXPECT_EQ(lines.hookState(1), HookState::OffHook) << "the shutdown sends nothing";
  dialer->putLinesOnHook();
  EXPECT_EQ(lines.hookState(1), HookState::OnHook);
}

TEST(TrayStatesTest, EventsLeadToTheirStates) {
  using S = TrayStates::State;
  using E = TrayStates::Event;
  // tray says whether a tray host runs; shown lists windowVisible, minimised and trayIconVisible
  // in that order.
  struct Case {
    bool tray;
    std::vector<E> events;
    S state;
    TrayStates::Presentation shown;
  };
  // The same events give different states depending on the tray: StartHidden leads to InTray
  // (window hidden, icon shown) with a tray, but to Minimised (window visible and minimised, no
  // icon) without one.
  const std::vector<Case> cases = {
      {true, {}, S::Shown, {true, false, true}},
      {true, {E::Minimise}, S::InTray, {false, false, true}},
      {true, {E::StartHidden}, S::InTray, {false, false, true}},
      {true, {E::StartHidden, E::Show}, S::Shown, {true, false, true}},
      {true, {E::Ocultar}, S::Concealed, {false, false, false}},
      {true, {E::Ocultar, E::HotKey}, S::Shown, {true, false, true}},
      {true, {E::Ocultar, E::SecondStart, E::Minimise}, S::InTray, {false, false, true}},
      {false, {}, S::Shown, {true, false, false}},
      {false, {E::Minimise}, S::Minimised, {true, true, false}},
      {false, {E::StartHidden}, S::Minimised, {true, true, false}},
      {false, {E::StartHidden, E::HotKey}, S::Shown, {true, false, false}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    TrayStates states(cases[i].tray);
    for (E e : cases[i].events) states.apply(e);
    EXPECT_EQ(states.state(), cases[i].state) << "case " << i;
    const TrayStates::Presentation p = states.presentation();
    EXPECT_EQ(p.windowVisible, cases[i].shown.windowVisible) << "case " << i;
    EXPECT_EQ(p.minimised, cases[i].shown.minimised) << "case " << i;
    EXPECT_EQ(p.trayIconVisible, cases[i].shown.trayIconVisible) << "case " << i;
  }
}

}  // namespace
}  // namespace doruzudo
