/*
 * Installs the channel pages on a running dialer: builds one PageContext from the dialer's
 * editors, log and error handler, then places the "Mensagens" page, the "Configurações" page and
 * one SpeechPage per channel into their host widgets. Each page is added to its host's layout, and
 * a vertical layout is created first when the host has none.
 */
#include "dialer/shell/ui/channel_page_install.h"

#include <QLayout>
#include <QVBoxLayout>

#include "dialer/shell/dialer_app.h"
#include "dialer/shell/ui/channel_pages.h"
#include "dialer/shell/ui/speech_page.h"

namespace doruzudo {

namespace {

// Adding the page to the host's layout reparents it to the host; the page is returned with its own
// type so the caller can keep it.
template <typename Page>
Page* place(QWidget* host, Page* page) {
  // QVBoxLayout(host) installs itself as the host's layout, so layout() is not null on the next
  // line.
  if (!host->layout()) new QVBoxLayout(host);
  host->layout()->addWidget(page);
  return page;
}

}  // namespace

// The error callback captures dialer by reference and forwards to the core's EventoErro, so the
// dialer must outlive every page holding this context.
PageContext pageContext(DialerApp& dialer) {
  return {dialer.core().editors(), dialer.log(),
          [&dialer](const QString& handler, const QString& message) {
            dialer.core().EventoErro(handler, message);
          }};
}

ChannelPages installChannelPages(DialerApp& dialer, QWidget* messagesHost, QWidget* settingsHost,
                                 const std::array<QWidget*, kChannelCount>& speechHosts) {
  const PageContext context = pageContext(dialer);
  ChannelPages pages;
  pages.messages = place(messagesHost, new ChannelMessagesPage(context));
  pages.settings = place(settingsHost, new ChannelSettingsPage(context));
  // Channels run 1..kChannelCount, and speech host and page slots are indexed n - 1.
  for (int n = 1; n <= kChannelCount; ++n) {
    const auto i = static_cast<size_t>(n - 1);
    pages.speech[i] =
        place(speechHosts[i], new SpeechPage(context, n, dialer.testVoice(), &dialer.voice(n)));
  }
  return pages;
}

}  // namespace doruzudo
