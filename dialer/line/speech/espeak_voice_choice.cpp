/*
 * Builds the speech options' voice list from espeak-ng's voice names and applies a chosen entry.
 * The list puts "pt-br" first, then "pt", then everything else, and compares without regard to
 * case. A choice first looks its description up among three fixed names to get a default-voice
 * token. It writes that token to the settings store, then gives the entry's voice name to each
 * voice. The output helpers reuse the input-device naming rule to find a channel.
 */
#include "dialer/line/speech/espeak_voice_choice.h"

#include <algorithm>

#include "common/settings_store.h"
#include "dialer/line/audio/sound_device.h"
#include "dialer/line/speech/espeak_voice.h"
#include "dialer/line/speech/speech_synth.h"

namespace doruzudo {

const QString kDefaultVoiceKey =
    QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Speech\\Voices");
const QString kDefaultVoiceValue = QStringLiteral("DefaultTokenId");

namespace {

constexpr const char* kTokenRoot =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Speech\\Voices\\Tokens\\";

struct NamedVoice {
  const char* description;
  const char* token;
};

constexpr NamedVoice kNamedVoices[] = {
    {"Microsoft Sam", "MSSam"},
    {"ScanSoft Jennifer_Full_22kHz", "ScanSoftJennifer_Full_22kHz"},
    {"ScanSoft Raquel_Full_22kHz", "ScanSoftRaquel_Full_22kHz"},
};

// Only exact names rank ahead, so "pt-pt" or "pt-br-x" rank 2 with the rest.
int rank(const QString& voice) {
  if (voice.compare(QLatin1String("pt-br"), Qt::CaseInsensitive) == 0) return 0;
  if (voice.compare(QLatin1String("pt"), Qt::CaseInsensitive) == 0) return 1;
  return 2;
}

}  // namespace

std::vector<VoiceEntry> voiceEntries(const QStringList& voices) {
  std::vector<VoiceEntry> entries;
  for (const QString& voice : voices) entries.push_back({voice, voice});
  // A stable sort keeps espeak-ng's order within a rank: af, en-us, pt, PT-BR, de becomes PT-BR,
  // pt, af, en-us, de.
  std::stable_sort(entries.begin(), entries.end(), [](const VoiceEntry& a, const VoiceEntry& b) {
    return rank(a.voice) < rank(b.voice);
  });
  return entries;
}

std::vector<VoiceEntry> installedVoices() {
  if (!speechDataInstalled()) return {};
  return voiceEntries(speechVoices());
}

QString defaultVoiceToken(const QString& description) {
  for (const NamedVoice& v : kNamedVoices) {
    // The match is exact and case-sensitive, so "Microsoft Sam 2" or "microsoft sam" gets no
    // token.
    if (description == QLatin1String(v.description))
      return QLatin1String(kTokenRoot) + QLatin1String(v.token);
  }
  return {};
}

void chooseVoice(SettingsStore* store, const VoiceEntry& entry,
                 std::span<EspeakVoice* const> voices) {
  const QString token = defaultVoiceToken(entry.description);
  // The write comes before any voice changes, so a throwing store leaves every voice's name as it
  // was.
  if (store && !token.isEmpty()) writeSetting(*store, kDefaultVoiceKey, kDefaultVoiceValue, token);
  for (EspeakVoice* voice : voices) {
    if (voice) voice->setVoiceName(entry.voice);
  }
}

int channelOfSpeechOutput(const QString& description, int osKind) {
  return channelOfInputDevice(description, osKind);
}

bool isTestVoiceOutput(const QString& description) {
  // The test voice is judged by modern naming only. "Alto-falantes (MD04)" has the right first
  // word, but it is channel 4, so it is not the test voice.
  constexpr int kModernNaming = 5;
  return description.split(u' ').first() == QLatin1String("Alto-falantes") &&
         channelOfSpeechOutput(description, kModernNaming) == 0;
}

}  // namespace doruzudo
