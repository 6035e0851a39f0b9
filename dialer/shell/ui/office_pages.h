// The office pages of the dialer's window built over a running DialerApp:
// "Opções", the campaign panel of "Configurações", "Relatórios" and
// "E-mail", with the real dialogs (parented to `window`) and the program's
// error handler. installPages() puts them into their tabs.
//
// Threads: main thread only.
#pragma once

#include <QWidget>

namespace doruzudo {

class CampaignPanel;
class DialerApp;
class EmailPage;
class OptionsPage;
class ReportsPage;

struct OfficePages {
  OptionsPage* options = nullptr;
  CampaignPanel* campaign = nullptr;
  ReportsPage* reports = nullptr;
  EmailPage* email = nullptr;
};

// Parentless pages; the caller gives them their places.
OfficePages makeOfficePages(DialerApp& dialer, QWidget* window);

}  // namespace doruzudo
