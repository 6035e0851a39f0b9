// MainWindow: the dialer's window TMainFormDisca. A fixed 1042 x 757 window,
// centred, with the tool bar Panel36 (company labels, the recordings browser,
// remote support, shut down) over the page control PageControl1, whose
// fourteen tabs are "Principal", "Opções", "Mensagens", "Configurações",
// "Relatórios", "E-mail" and "C1" to "C8". The page "Principal" is
// PrincipalPage; the other pages put themselves into pageHost(i)
// (window_pages.h).
//
// The window moves between the screen, the tray and concealment as
// TrayStates says; the tray icon's menu offers "Maximizar", "Minimizar",
// "Ocultar" and "Fechar". Closing by the title bar, "Fechar" or SpeedButton3
// asks "Deseja realmente finalizar o sistema?"; Yes emits quitRequested()
// (the program then shuts the dialer down). The dialog does not stop the
// channels: it is not modal to the event loop.
//
// Threads: main thread only.
#pragma once

#include <QMainWindow>
#include <functional>
#include <memory>
#include <optional>

#include "dialer/shell/ui/system_panel.h"
#include "dialer/shell/ui/tray_states.h"

class QLabel;
class QMenu;
class QSystemTrayIcon;
class QTabWidget;
class QToolButton;

namespace doruzudo {

class DialerApp;
class GlobalHotKey;
class PrincipalPage;

class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  static inline const QString kCaption = QStringLiteral("Quorix Doruzudo - Versão 2.3");
  static inline const QString kConfirmQuit =
      QStringLiteral("Deseja realmente finalizar o sistema?");
  static constexpr int kWidth = 1042;
  static constexpr int kHeight = 757;
  static constexpr int kPageCount = 14;

  struct Options {
    // Starts a program of the tool bar (no arguments); the result is ignored.
    std::function<void(const QString& program)> launch;
    // Asks kConfirmQuit; `answer(true)` on Yes. Default: a message box.
    std::function<void(QWidget* parent, std::function<void(bool yes)> answer)> confirm;
    // Whether a tray host runs (default: asked of the desktop).
    std::optional<bool> trayAvailable;
    // Registers the global hot key at present().
    bool hotKey = true;
    SystemPanel::Sources system = SystemPanel::systemSources();
  };

  MainWindow(DialerApp& dialer, Scheduler& scheduler, Options options);
  ~MainWindow() override;

  // The tab `index` (0 "Principal" .. 13 "C8"): a page adds itself to its layout.
  QWidget* pageHost(int index);
  // Re-reads lbEmpresa, lbContato, lbTelefone from the general editors.
  void refreshCompany();

  // The window's part of the start-up, after FormCreate: company labels,
  // message files, OS labels, the global hot key, the tray icon, and the
  // window shown or, with EstadoJanela, started in the tray.
  void present();
  // Shows the window and brings it forward (a second start, the hot key).
  void bringForward(TrayStates::Event why);
  // Asks whether to end the dialer (SpeedButton3, "Fechar", title bar).
  void askToQuit();

  TrayStates::State trayState() const { return tray_.state(); }
  QSystemTrayIcon* trayIcon() const { return trayIcon_; }
  QMenu* trayMenu() const { return trayMenu_; }
  PrincipalPage& principal() { return *principal_; }

 Q_SIGNALS:
  void quitRequested();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QWidget* buildToolBar();
  QToolButton* toolButton(const QString& name, const QString& hint, const QIcon& icon);
  void launchInProgramFolder(const QString& relative);
  void apply(TrayStates::Event event);
  void showPresentation();
  void noteOnce(bool& said, const QString& line);

  DialerApp& dialer_;
  Options options_;
  TrayStates tray_;
  QLabel* company_[3] = {};
  QTabWidget* pages_ = nullptr;
  PrincipalPage* principal_ = nullptr;
  QSystemTrayIcon* trayIcon_ = nullptr;
  QMenu* trayMenu_ = nullptr;
  std::unique_ptr<GlobalHotKey> hotKey_;
  bool asking_ = false;
  bool quitting_ = false;
  bool saidNoTray_ = false;
};

}  // namespace doruzudo
