/*
 * Fills the main window's tab hosts with pages. Channel pages go into the messages, settings and
 * per-channel speech tabs, and office pages go into options, reports and e-mail. The campaign
 * panel is handed to the settings page. It also ties the options page's company change to the
 * window, and keeps the Principal page's message-file labels following settings edits until the
 * window is destroyed.
 */
#include "dialer/shell/ui/window_pages.h"

#include <QLayout>
#include <QVBoxLayout>

#include <array>

#include "dialer/shell/dialer_app.h"
#include "dialer/shell/ui/campaign_panel.h"
#include "dialer/shell/ui/channel_page_install.h"
#include "dialer/shell/ui/channel_pages.h"
#include "dialer/shell/ui/email_page.h"
#include "dialer/shell/ui/main_window.h"
#include "dialer/shell/ui/office_pages.h"
#include "dialer/shell/ui/options_page.h"
#include "dialer/shell/ui/principal_page.h"
#include "dialer/shell/ui/reports_page.h"

namespace doruzudo {

namespace {

// Tabs of the window, by index ("Principal", 0, is the window's own).
enum Tab { kOptions = 1, kMessages = 2, kSettings = 3, kReports = 4, kEmail = 5, kFirstSpeech = 6 };

void place(QWidget* host, QWidget* page) {
  // A host without a layout gets a vertical one, which Qt parents to the host, so the page fills
  // it.
  if (!host->layout()) new QVBoxLayout(host);
  host->layout()->addWidget(page);
}

// "Principal" shows each channel's message file (lbArquivoC<n>) as the
// channel pages change it.
void followMessageFiles(MainWindow& window, DialerApp& dialer) {
  SettingsEditors& editors = dialer.core().editors();
  const int id = editors.addObserver([&window](int) { window.principal().refreshMessageFiles(); });
  // The observer captures the window by reference, so it is removed when the window is destroyed;
  // the editors are reached through a reference at that moment too.
  QObject::connect(&window, &QObject::destroyed, [&editors, id] { editors.removeObserver(id); });
}

}  // namespace

void installPages(MainWindow& window, DialerApp& dialer) {
  std::array<QWidget*, kChannelCount> speechHosts{};
  // Speech tab n sits at index kFirstSpeech + n: channel 0 at tab 6, channel 2 at tab 8.
  for (int n = 0; n < kChannelCount; ++n) speechHosts[n] = window.pageHost(kFirstSpeech + n);
  const ChannelPages channels = installChannelPages(dialer, window.pageHost(kMessages),
                                                    window.pageHost(kSettings), speechHosts);
  const OfficePages office = makeOfficePages(dialer, &window);
  place(window.pageHost(kOptions), office.options);
  channels.settings->setCampaignPanel(office.campaign);
  place(window.pageHost(kReports), office.reports);
  place(window.pageHost(kEmail), office.email);
  QObject::connect(office.options, &OptionsPage::companyChanged, &window,
                   &MainWindow::refreshCompany);
  followMessageFiles(window, dialer);
}

}  // namespace doruzudo
