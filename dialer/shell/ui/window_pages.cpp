#include "dialer/shell/ui/window_pages.h"

#include <QLayout>
#include <array>

#include "dialer/shell/dialer_app.h"
#include "dialer/shell/ui/channel_page_install.h"
#include "dialer/shell/ui/main_window.h"
#include "dialer/shell/ui/principal_page.h"

namespace doruzudo {

namespace {

// "Principal" shows each channel's message file (lbArquivoC<n>) as the
// channel pages change it.
void followMessageFiles(MainWindow& window, DialerApp& dialer) {
  SettingsEditors& editors = dialer.core().editors();
  const int id = editors.addObserver([&window](int) { window.principal().refreshMessageFiles(); });
  QObject::connect(&window, &QObject::destroyed, [&editors, id] { editors.removeObserver(id); });
}

}  // namespace

void installPages(MainWindow& window, DialerApp& dialer) {
  // Each page adds itself to its tab here, e.g.
  //   window.pageHost(2)->layout()->addWidget(new ...);
  // Tabs: 1 "Opções", 2 "Mensagens", 3 "Configurações", 4 "Relatórios",
  // 5 "E-mail", 6..13 "C1".."C8" (0, "Principal", is the window's own).
  std::array<QWidget*, kChannelCount> speech{};
  for (int n = 1; n <= kChannelCount; ++n)
    speech[static_cast<size_t>(n - 1)] = window.pageHost(5 + n);
  installChannelPages(dialer, window.pageHost(2), window.pageHost(3), speech);
  followMessageFiles(window, dialer);
}

}  // namespace doruzudo
