/*
 * Wires the office pages to a running DialerApp. The real dialogs report errors to the core's
 * EventoErro. The speech choices are built from the installed voices and the PortAudio outputs.
 * Each page gets the shared settings editors and, as it needs them, the scheduler, database or
 * mail.
 */
#include "dialer/shell/ui/office_pages.h"

#include <algorithm>

#include "dialer/line/audio/channel_audio_portaudio.h"
#include "dialer/line/speech/espeak_voice.h"
#include "dialer/shell/dialer_app.h"
#include "dialer/shell/test_voice.h"
#include "dialer/shell/ui/campaign_panel.h"
#include "dialer/shell/ui/email_page.h"
#include "dialer/shell/ui/options_page.h"
#include "dialer/shell/ui/reports_page.h"

namespace doruzudo {
namespace {

// The PC's audio outputs by name (PortAudio's ALSA devices with outputs).
QStringList audioOutputs() {
  PortAudioSystem system;
  QStringList outputs;
  // An uninitialized PortAudio gives an empty list, not an error.
  if (!system.initialized()) return outputs;
  for (const SoundDeviceInfo& d : system.devices()) {
    if (d.alsa && d.outputs > 0) outputs << d.name;
  }
  return outputs;
}

}  // namespace

OfficePages makeOfficePages(DialerApp& dialer, QWidget* window) {
  OfficeDialogs dialogs = OfficeDialogs::modal(window);
  // The handlers here capture `dialer` by reference, so it must outlive the pages.
  dialogs.error = [&dialer](const QString& control, const QString& error) {
    dialer.core().EventoErro(control, error);
  };
  SettingsEditors& editors = dialer.core().editors();

  OptionsSpeech speech;
  speech.voices = installedVoices();
  speech.chooseVoice = [&dialer](const VoiceEntry& voice) {
    // The eight channels' voices and the test voice.
    std::array<EspeakVoice*, kChannelCount + 1> voices{};
    const auto channels = dialer.voices();
    // The array holds kChannelCount channel voices followed by the test voice in the last slot,
    // all passed to chooseVoice together.
    std::copy(channels.begin(), channels.end(), voices.begin());
    voices.back() = &dialer.testVoice().voice();
    chooseVoice(&dialer.store(), voice, voices);
  };
  speech.outputs = audioOutputs();
  speech.chooseTestOutput = [&dialer](const QString& device) {
    dialer.testVoice().setDevice(device);
  };

  OfficePages pages;
  pages.options = new OptionsPage(editors, dialogs, std::move(speech));
  pages.campaign = new CampaignPanel(
      editors, dialer.scheduler(),
      [&dialer] {
        const auto db = dialer.database().database();
        // Asked each time it is called, so the panel sees the database open at that moment, or an
        // empty string when none is.
        return db ? db->source() : QString();
      },
      dialogs);
  pages.reports = new ReportsPage(dialer.database(), dialer.scheduler(), dialogs);
  pages.email = new EmailPage(editors, dialer.mail(), dialogs);
  return pages;
}

}  // namespace doruzudo
