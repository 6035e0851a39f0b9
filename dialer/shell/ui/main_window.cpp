/*
 * Builds the dialer's main window: a tool bar of company labels and three buttons sits over a
 * fourteen-tab page control, whose first tab holds PrincipalPage, and a tray icon carries its own
 * menu. Every show, minimise or hide request goes through apply(), which first feeds an event to
 * TrayStates and then makes the widgets and tray icon match its presentation; changeEvent feeds in
 * minimising and restoring done by the window system. Quitting passes through askToQuit, whose
 * asking_ and quitting_ flags keep one question open at a time and let closeEvent accept only
 * after a Yes. Construction builds the widgets, and present() must be called afterwards to finish
 * start-up and show or hide the window. Launching programs and asking for confirmation go through
 * replaceable Options functions, which get defaults here.
 */
#include "dialer/shell/ui/main_window.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "dialer/shell/dialer_app.h"
#include "dialer/shell/ui/control_names.h"
#include "dialer/shell/ui/hot_key.h"
#include "dialer/shell/ui/principal_page.h"

namespace doruzudo {

namespace {

// Indexed by tab position, with the size fixed by kPageCount, so adding a tab means changing both.
const char* const kPageNames[MainWindow::kPageCount] = {
    "Principal",  "Opções", "Mensagens", "Configurações",
    "Relatórios", "E-mail", "C1",        "C2",
    "C3",         "C4",     "C5",        "C6",
    "C7",         "C8"};

// The dialer's icon (window and tray): the installed theme icon, else a green
// disc with a white handset-like arc.
QIcon dialerIcon() {
  // A theme icon wins. Otherwise a 64×64 transparent pixmap is painted; drawArc takes angles in
  // sixteenths of a degree, so the arc starts at 200° and spans 140°.
  const QIcon installed = QIcon::fromTheme(QStringLiteral("br.com.quorix.Doruzudo"));
  if (!installed.isNull()) return installed;
  QPixmap pixmap(64, 64);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(0, 140, 60));
  p.setPen(Qt::NoPen);
  p.drawEllipse(2, 2, 60, 60);
  p.setPen(QPen(Qt::white, 9, Qt::SolidLine, Qt::RoundCap));
  p.drawArc(QRect(16, 16, 32, 32), 200 * 16, 140 * 16);
  p.setBrush(Qt::white);
  p.setPen(Qt::NoPen);
  p.drawEllipse(12, 34, 13, 13);
  p.drawEllipse(39, 34, 13, 13);
  return QIcon(pixmap);
}

void defaultLaunch(const QString& program) {
  // Only an executable file is started, detached and without arguments; a missing program is
  // skipped quietly and the dialer never waits for it.
  if (QFileInfo(program).isExecutable()) QProcess::startDetached(program, {});
}

void defaultConfirm(QWidget* parent, std::function<void(bool)> answer) {
  // While the window is hidden or in the tray the box gets no parent and opens on its own.
  auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("Confirmação"),
                              MainWindow::kConfirmQuit, QMessageBox::Yes | QMessageBox::No,
                              parent && parent->isVisible() ? parent : nullptr);
  box->setObjectName(QStringLiteral("ConfirmaFinalizar"));
  box->button(QMessageBox::Yes)->setText(QStringLiteral("Sim"));
  box->button(QMessageBox::No)->setText(QStringLiteral("Não"));
  box->setDefaultButton(QMessageBox::No);
  // The box deletes itself on close. Only a click on Yes answers true, so Escape or closing the
  // box counts as No.
  box->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(box, &QMessageBox::finished, box, [box, answer](int) {
    answer(box->clickedButton() == box->button(QMessageBox::Yes));
  });
  box->open();  // window-modal: the event loop, and so the channels, go on
}

}  // namespace

MainWindow::MainWindow(DialerApp& dialer, Scheduler& scheduler, Options options)
    : dialer_(dialer),
      options_(std::move(options)),
      tray_(options_.trayAvailable.value_or(QSystemTrayIcon::isSystemTrayAvailable())) {
  // Defaults fill any empty function, so the rest of the class calls launch and confirm without
  // checking them.
  if (!options_.launch) options_.launch = defaultLaunch;
  if (!options_.confirm) options_.confirm = defaultConfirm;
  setObjectName(QStringLiteral("TMainFormDisca"));
  setAccessibleName(kCaption);
  setWindowTitle(kCaption);
  setWindowIcon(dialerIcon());
  setFixedSize(kWidth, kHeight);

  pages_ = named(new QTabWidget, QStringLiteral("PageControl1"), QStringLiteral("Páginas"));
  for (int i = 0; i < kPageCount; ++i) {
    // Each tab gets a host widget with a zero-margin vertical layout, and the other pages add
    // themselves to it later through pageHost(i).
    auto* host = new QWidget;
    host->setObjectName(QStringLiteral("TabSheet%1").arg(i + 1));
    host->setAccessibleName(QString::fromUtf8(kPageNames[i]));
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    pages_->addTab(host, QString::fromUtf8(kPageNames[i]));
  }
  principal_ = new PrincipalPage(dialer_, scheduler, options_.system);
  pageHost(0)->layout()->addWidget(principal_);
  pages_->setCurrentIndex(0);  // start-up step 4
  // Coming back to Principal re-reads the message files, so changes made while another tab was
  // shown appear.
  connect(pages_, &QTabWidget::currentChanged, this, [this](int index) {
    if (index == 0) principal_->refreshMessageFiles();
  });

  auto* central = new QWidget;
  central->setObjectName(QStringLiteral("PanelJanela"));
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(buildToolBar());
  layout->addWidget(pages_, 1);
  setCentralWidget(central);

  trayMenu_ = new QMenu(this);
  trayMenu_->setObjectName(QStringLiteral("PopupMenu1"));
  // Gives each tray action an object name, so it can be found by that name, and connects it with
  // the window as the context object.
  auto addAction = [this](const char* name, const QString& text, auto&& handler) {
    QAction* action = trayMenu_->addAction(text);
    action->setObjectName(QString::fromLatin1(name));
    connect(action, &QAction::triggered, this, handler);
  };
  addAction("Maximizar1", QStringLiteral("Maximizar"), [this] { apply(TrayStates::Event::Show); });
  addAction("Minimizar1", QStringLiteral("Minimizar"),
            [this] { apply(TrayStates::Event::Minimise); });
  addAction("Ocultar1", QStringLiteral("Ocultar"), [this] { apply(TrayStates::Event::Ocultar); });
  trayMenu_->addSeparator();
  addAction("Fechar1", QStringLiteral("Fechar"), [this] { askToQuit(); });

  trayIcon_ = new QSystemTrayIcon(windowIcon(), this);
  trayIcon_->setObjectName(QStringLiteral("Tray"));
  trayIcon_->setToolTip(QStringLiteral("Quorix Doruzudo"));
  trayIcon_->setContextMenu(trayMenu_);
  connect(trayIcon_, &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason r) {
            // Many Linux tray hosts report one activation instead of a double click.
            if (r == QSystemTrayIcon::DoubleClick || r == QSystemTrayIcon::Trigger) {
              apply(TrayStates::Event::Show);
            }
          });

  // Centred on the primary screen's available area; the fixed size is already set, so rect() is
  // final here.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
}

MainWindow::~MainWindow() {
  // Released in the body, before the QMainWindow base deletes the child widgets.
  hotKey_.reset();
}

QWidget* MainWindow::buildToolBar() {
  auto* bar = new QFrame;
  nameControl(bar, QStringLiteral("Panel36"), QStringLiteral("Barra de ferramentas"));
  bar->setFrameShape(QFrame::StyledPanel);
  bar->setAutoFillBackground(true);
  auto* layout = new QHBoxLayout(bar);
  layout->setContentsMargins(8, 4, 8, 4);
  // names and captions run in step with company_: index 0 Empresa, 1 Contato, 2 Telefone.
  const char* const names[3] = {"lbEmpresa", "lbContato", "lbTelefone"};
  const char* const captions[3] = {"Empresa", "Contato", "Telefone"};
  for (int i = 0; i < 3; ++i) {
    // The caption becomes the accessible-name suffix, e.g. the text ACME gives "ACME, Empresa".
    company_[i] = captionLabel(QString::fromLatin1(names[i]), QString(),
                               QStringLiteral(", ") + QString::fromLatin1(captions[i]), bar);
    QFont bold = company_[i]->font();
    bold.setBold(true);
    company_[i]->setFont(bold);
    layout->addWidget(company_[i]);
    layout->addSpacing(24);
  }
  layout->addStretch(1);
  QStyle* s = style();
  QToolButton* browser = toolButton(QStringLiteral("SpeedButton2"),
                                    QStringLiteral("Repdroduzir e Pesquisar as gravações"),
                                    s->standardIcon(QStyle::SP_MediaVolume));
  QToolButton* support =
      toolButton(QStringLiteral("SpeedButton1"), QStringLiteral("Utilitário de Suporte remoto"),
                 s->standardIcon(QStyle::SP_ComputerIcon));
  QToolButton* shutdown =
      toolButton(QStringLiteral("SpeedButton3"), QStringLiteral("Desliga o Sistema"),
                 s->standardIcon(QStyle::SP_BrowserStop));
  // The browser is a program beside the dialer (in <prefix>/bin when installed).
  connect(browser, &QToolButton::clicked, this, [this] {
    // The browser's path comes from the dialer's folders, while the support tool's path comes from
    // the ProgramFolder setting.
    options_.launch(dialer_.core().folders().programFile(QStringLiteral("sondari")));
  });
  connect(support, &QToolButton::clicked, this,
          [this] { launchInProgramFolder("suporte/suporte-remoto"); });
  connect(shutdown, &QToolButton::clicked, this, &MainWindow::askToQuit);
  for (QToolButton* b : {browser, support, shutdown}) layout->addWidget(b);
  return bar;
}

QToolButton* MainWindow::toolButton(const QString& name, const QString& hint, const QIcon& icon) {
  auto* button = named(new QToolButton, name, hint);
  button->setToolTip(hint);
  button->setIcon(icon);
  button->setIconSize(QSize(24, 24));
  button->setAutoRaise(true);
  button->setFixedSize(36, 36);
  return button;
}

void MainWindow::launchInProgramFolder(const QString& relative) {
  const QString folder = dialer_.core().values().ProgramFolder;
  // With no ProgramFolder nothing is launched. The relative path is appended directly, so the
  // folder value must already end with its separator.
  if (folder.isEmpty()) return;
  options_.launch(folder + relative);
}

QWidget* MainWindow::pageHost(int index) {
  return pages_->widget(index);
}

void MainWindow::refreshCompany() {
  const GeneralEditors& g = dialer_.core().editors().general();
  setCaption(company_[0], g.lbEmpresa);
  setCaption(company_[1], g.lbContato);
  setCaption(company_[2], g.lbTelefone);
}

void MainWindow::present() {
  // Company labels first, then the principal page's start-up, then the hot key, and only then is
  // the window shown or started in the tray.
  refreshCompany();
  principal_->showStartUp();
  if (options_.hotKey) {
    // Hot-key messages go into the event log, and the hot key brings the window forward just as a
    // second start does.
    hotKey_ = GlobalHotKey::create(
        dialer_.core().general().HotKey, [this] { bringForward(TrayStates::Event::HotKey); },
        [this](const QString& line) { dialer_.log().AddMsg(line); });
  }
  if (dialer_.core().values().StartHidden) {
    apply(TrayStates::Event::StartHidden);
  } else {
    apply(TrayStates::Event::Show);
  }
}

void MainWindow::bringForward(TrayStates::Event why) {
  apply(why);
}

void MainWindow::apply(TrayStates::Event event) {
  // The state machine moves first and the widgets follow. Minimised is reached only without a tray
  // host, and noteOnce logs the explanation a single time per window.
  tray_.apply(event);
  if (tray_.state() == TrayStates::State::Minimised) {
    noteOnce(saidNoTray_, QStringLiteral("Área de notificação indisponível nesta sessão: a janela "
                                         "minimizada fica na barra de tarefas."));
  }
  showPresentation();
}

void MainWindow::showPresentation() {
  const TrayStates::Presentation p = tray_.presentation();
  trayIcon_->setVisible(p.trayIconVisible);
  // Three outcomes: hidden, minimised on the taskbar, or shown. Showing clears the minimised bit
  // first, so a window minimised on the taskbar comes back, then raises and activates it.
  if (!p.windowVisible) {
    hide();
  } else if (p.minimised) {
    // Skipped when the window is already minimised, so the window system is not asked a second
    // time.
    if (!isMinimized()) showMinimized();
  } else {
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
  }
}

void MainWindow::noteOnce(bool& said, const QString& line) {
  if (said) return;
  said = true;
  dialer_.log().AddMsg(line);
}

void MainWindow::askToQuit() {
  // Re-entry is ignored while a question is open or after a Yes; e.g. pressing the close button
  // twice opens one box.
  if (asking_ || quitting_) return;
  asking_ = true;
  // The answer may come much later because the box does not block, so asking_ is cleared inside
  // the callback.
  options_.confirm(this, [this](bool yes) {
    asking_ = false;
    if (!yes) return;
    quitting_ = true;
    Q_EMIT quitRequested();
  });
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // After a Yes the close goes through; before one, the close is refused and turned into the
  // question.
  if (quitting_) {
    event->accept();
    return;
  }
  event->ignore();
  askToQuit();
}

void MainWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
    // Device rebinding happens each time the window becomes active.
    dialer_.linePort().rebindDevices();  // FormActivate
  } else if (event->type() == QEvent::WindowStateChange) {
    const bool minimised = isMinimized();
    // Without a tray host, the queued Minimise ends in Minimised, which keeps the window visible
    // on the taskbar.
    if (minimised && tray_.state() == TrayStates::State::Shown) {
      // To the tray, once the window system has finished minimising.
      QMetaObject::invokeMethod(
          this, [this] { apply(TrayStates::Event::Minimise); }, Qt::QueuedConnection);
    } else if (!minimised && tray_.state() == TrayStates::State::Minimised) {
      // Only the state is updated here. The window is already visible again, so showPresentation
      // is not called.
      tray_.apply(TrayStates::Event::Show);  // restored from the taskbar
    }
  }
}

}  // namespace doruzudo
