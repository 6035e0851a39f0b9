/*
 * Lays out the page "Principal": the channel overview, the system panel, the monitor, the start
 * and pause buttons, the unheard-messages caption, and the event log. The constructor ties widgets
 * to DialerApp. The overview follows the engine's view after first showing what it recorded. The
 * database pushes the unheard caption. The engine-start hook turns the buttons on. The destructor
 * clears these three hooks, so DialerApp no longer calls into the page's widgets. showStartUp
 * fills the system panel and the file names once start-up has filled the core's values.
 */
#include "dialer/shell/ui/principal_page.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "dialer/engine/engine.h"
#include "dialer/shell/dialer_app.h"
#include "dialer/shell/ui/control_names.h"
#include "dialer/shell/ui/principal_log.h"
#include "dialer/shell/ui/principal_monitor.h"
#include "dialer/shell/ui/principal_overview.h"

namespace doruzudo {

namespace {

// Wraps a panel in a named group box that becomes the panel's parent.
QGroupBox* group(const QString& name, const QString& title, QWidget* content) {
  auto* box = new QGroupBox(title);
  box->setObjectName(name);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(content);
  return box;
}

QPushButton* engineButton(const QString& name, const QString& caption, QStyle::StandardPixmap icon,
                          QWidget* parent) {
  auto* button = named(new QPushButton(caption, parent), name, caption);
  button->setIcon(parent->style()->standardIcon(icon));
  button->setMinimumHeight(34);
  // The buttons stay disabled until the engine has started.
  button->setEnabled(false);
  return button;
}

}  // namespace

PrincipalPage::PrincipalPage(DialerApp& dialer, Scheduler& scheduler, SystemPanel::Sources system,
                             QWidget* parent)
    : QWidget(parent), dialer_(dialer) {
  setObjectName(QStringLiteral("PanelPrincipal"));
  overview_ = new PrincipalOverview;
  // What the view recorded is shown first and only then is the overview made the follower, so the
  // earlier updates appear and later ones arrive live.
  overview_->showRecorded(dialer_.view());
  dialer_.view().setFollower(overview_);

  monitor_ = new MonitorPanel(
      scheduler, [&dialer](int n) -> ChannelAudioCore& { return dialer.channelAudio(n); });
  connect(overview_, &PrincipalOverview::monitorRequested, monitor_, &MonitorPanel::monitorChannel);

  system_ = new SystemPanel(scheduler, std::move(system));

  start_ = engineButton(QStringLiteral("Button27"), QStringLiteral("Inicia Discagem"),
                        QStyle::SP_MediaPlay, this);
  pause_ = engineButton(QStringLiteral("BitBtn2"), QStringLiteral("Pausa Discagem"),
                        QStyle::SP_MediaPause, this);
  connect(start_, &QPushButton::clicked, this, [this] {
    dialer_.startDialing();  // as "doruzudo-admin dialer start" does
  });
  connect(pause_, &QPushButton::clicked, this, [this] {
    dialer_.pauseDialing();  // as "doruzudo-admin dialer pause" does
  });
  dialer_.setEngineStartedHook([this] { enableButtons(); });
  // The hook covers a later start, and this check covers an engine that started before the page
  // existed.
  if (dialer_.engineStarted()) enableButtons();

  QLabel* messagesCaption =
      captionLabel(QStringLiteral("lbMensagensTitulo"), QStringLiteral("Mensagens:"));
  unheard_ = captionLabel(QStringLiteral("lbMensagens"), QString(), QStringLiteral(", Mensagens"));
  QFont bold = unheard_->font();
  bold.setBold(true);
  unheard_->setFont(bold);
  messagesCaption->setFont(bold);
  // The database sets this caption's text whenever it reports the unheard messages.
  dialer_.database().setUnheardCaption([this](const QString& text) { setCaption(unheard_, text); });

  log_ = new EventLogView(dialer_.log());

  auto* controls = new QWidget;
  controls->setObjectName(QStringLiteral("PanelBotoes"));
  auto* buttons = new QVBoxLayout(controls);
  buttons->setContentsMargins(4, 4, 4, 4);
  buttons->addWidget(start_);
  buttons->addWidget(pause_);
  auto* messages = new QHBoxLayout;
  messages->addWidget(messagesCaption);
  messages->addWidget(unheard_, 1);
  buttons->addLayout(messages);
  buttons->addStretch(1);

  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->addWidget(group(QStringLiteral("GroupCanais"), QStringLiteral("Canais"), overview_), 0,
                    0);
  layout->addWidget(group(QStringLiteral("GroupSistema"), QStringLiteral("Sistema"), system_), 0,
                    1);
  layout->addWidget(group(QStringLiteral("GroupMonitor"), QStringLiteral("Monitor"), monitor_), 1,
                    0);
  layout->addWidget(controls, 1, 1);
  // The log spans both columns of the bottom row, and row 2's stretch gives it the spare height.
  layout->addWidget(log_, 2, 0, 1, 2);
  layout->setColumnStretch(0, 3);
  layout->setColumnStretch(1, 2);
  layout->setRowStretch(2, 1);
}

PrincipalPage::~PrincipalPage() {
  dialer_.view().setFollower(nullptr);
  dialer_.database().setUnheardCaption({});
  dialer_.setEngineStartedHook({});
}

void PrincipalPage::enableButtons() {
  start_->setEnabled(true);
  pause_->setEnabled(true);
}

void PrincipalPage::refreshMessageFiles() {
  SettingsEditors& editors = dialer_.core().editors();
  for (int n = 1; n <= kChannelCount; ++n) {
    // Each row shows the lbArquivo that the channel's editor holds.
    overview_->setMessageFile(n, editors.channel(n).lbArquivo);
  }
}

void PrincipalPage::showStartUp() {
  // Reads the core's values, so it must run after start-up has filled them.
  system_->setPlatform(dialer_.core().values().platform);
  system_->setProgramFolder(dialer_.core().values().ProgramFolder);
  refreshMessageFiles();
}

}  // namespace doruzudo
