#include "dialer/shell/ui/window_pages.h"

#include <QLayout>

#include "dialer/shell/dialer_app.h"
#include "dialer/shell/ui/main_window.h"

namespace doruzudo {

void installPages(MainWindow& window, DialerApp& dialer) {
  // Each page adds itself to its tab here, e.g.
  //   window.pageHost(2)->layout()->addWidget(new ...);
  // Tabs: 1 "Opções", 2 "Mensagens", 3 "Configurações", 4 "Relatórios",
  // 5 "E-mail", 6..13 "C1".."C8" (0, "Principal", is the window's own).
}

}  // namespace doruzudo
