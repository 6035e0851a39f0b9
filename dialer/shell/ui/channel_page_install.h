// Puts the channel pages ("Mensagens", "Configurações", "C1".."C8") on a
// running dialer: each page into its host (a tab's widget with an empty
// layout), bound to the dialer's editors, event log, error handler and
// voices.
//
// Threads: main thread only.
#pragma once

#include <QWidget>
#include <array>

#include "common/channel_settings.h"
#include "dialer/shell/ui/channel_controls.h"

namespace doruzudo {

class ChannelMessagesPage;
class ChannelSettingsPage;
class DialerApp;
class SpeechPage;

struct ChannelPages {
  ChannelMessagesPage* messages = nullptr;
  ChannelSettingsPage* settings = nullptr;
  std::array<SpeechPage*, kChannelCount> speech{};
};

// What the pages of `dialer` work with.
PageContext pageContext(DialerApp& dialer);

ChannelPages installChannelPages(DialerApp& dialer, QWidget* messagesHost, QWidget* settingsHost,
                                 const std::array<QWidget*, kChannelCount>& speechHosts);

}  // namespace doruzudo
