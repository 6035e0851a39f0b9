#include "dialer/shell/ui/window_start.h"

#include <QApplication>

#include "dialer/shell/dialer_app.h"
#include "dialer/shell/ui/main_window.h"
#include "dialer/shell/ui/window_pages.h"

namespace doruzudo {

int runWindow(DialerApp& dialer, Scheduler& scheduler, std::function<void()>& showRequests) {
  // The window hides into the tray: only a confirmed end quits.
  QApplication::setQuitOnLastWindowClosed(false);
  int rc = 0;
  {
    MainWindow window(dialer, scheduler, MainWindow::Options{});
    installPages(window, dialer);
    QObject::connect(&window, &MainWindow::quitRequested, qApp, &QCoreApplication::quit);
    showRequests = [&window] { window.bringForward(TrayStates::Event::SecondStart); };
    dialer.start();  // FormCreate: the window opens with whatever steps ran
    window.present();
    rc = QApplication::exec();
    showRequests = {};
    dialer.stop();
    dialer.putLinesOnHook();
  }
  return rc;
}

}  // namespace doruzudo
