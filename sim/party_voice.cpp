/*
 * Produces the called party's speech at 8000 Hz in exactly the length asked for. On the first
 * speech call, renderPhrases fills phrases_ once, either from the WAV files of a folder
 * (readPhrases) or from espeak-ng phrases. Each phrase is levelled and put through the line before
 * it is stored, so speech only joins phrases with pauses, cuts and fades. When no phrases exist,
 * babble is synthesised instead and cached by length and variant.
 */
#include "sim/party_voice.h"

#include <QDirIterator>
#include <QStringList>
#include <algorithm>
#include <cmath>

#include "dialer/line/audio/audio_file.h"
#include "dialer/line/speech/speech_synth.h"
#include "dialer/line/tones/signal_synth.h"
#include "sim/scenario.h"

namespace doruzudo::sim {
namespace {

constexpr int kRate = 8000;
// 2000 samples, or 250 ms.
constexpr int64_t kPause = kRate / 4;   // between phrases
// 80 samples, or 10 ms.
constexpr int64_t kFade = kRate / 100;  // at a cut
constexpr uint32_t kBabbleVariants = 8;

const QStringList& phraseTexts() {
  static const QStringList kTexts = {
      QStringLiteral("Alô?"),
      QStringLiteral("Pois não, quem fala?"),
      QStringLiteral("Sim, estou ouvindo."),
      QStringLiteral("Bom dia. Pode falar."),
      QStringLiteral("Alô, alô? Quem é?"),
      QStringLiteral("Sim, sou eu mesmo."),
  };
  return kTexts;
}

void fadeOut(std::vector<int16_t>& samples) {
  const auto n = static_cast<int64_t>(samples.size());
  const int64_t from = std::max<int64_t>(0, n - kFade);
  for (int64_t i = from; i < n; ++i) {
    // A linear ramp from 1 down to 1/80 on the last sample; input shorter than kFade starts below
    // full gain.
    const double g = static_cast<double>(n - i) / static_cast<double>(kFade);
    samples[static_cast<size_t>(i)] = static_cast<int16_t>(samples[static_cast<size_t>(i)] * g);
  }
}

}  // namespace

void scaleToLevel(std::vector<int16_t>& samples, double dbm0) {
  // Samples under the threshold are left out of the RMS, so pauses do not lower the measured
  // level.
  constexpr int kVoiced = 300;  // about -37 dBm0 peak: quieter is a pause
  double sum = 0;
  int64_t n = 0;
  for (int16_t s : samples) {
    if (std::abs(s) < kVoiced) continue;
    sum += static_cast<double>(s) * s;
    ++n;
  }
  // All-quiet input has no voiced RMS and is left as it is.
  if (n == 0) return;
  const double gain = synth::dbm0ToRms(dbm0) / std::sqrt(sum / static_cast<double>(n));
  for (int16_t& s : samples) {
    s = static_cast<int16_t>(std::clamp(std::lround(s * gain), -32768L, 32767L));
  }
}

PartyVoice::Options PartyVoice::forScenario(const Scenario& scenario, bool espeak) {
  Options o;
  o.dbm0 = scenario.levelDbm0;
  o.espeak = espeak;
  o.folder = scenario.voiceFolder;
  o.line = scenario.line;
  return o;
}

void PartyVoice::throughLine(std::vector<int16_t>& samples) const {
  if (options_.line) (void)sim::throughLine(samples, *options_.line);  // false: no GSM coder, as is
}

void PartyVoice::readPhrases() {
  // Every WAV file under the folder, in the order of their paths; each
  // trimmed to its sounding part (from 20 ms before its first loud sample).
  QStringList paths;
  QDirIterator it(options_.folder, {QStringLiteral("*.wav"), QStringLiteral("*.WAV")}, QDir::Files,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) paths << it.next();
  paths.sort();
  for (const QString& path : paths) {
    Result<MonoAudio> audio = readMonoAudio(path, kRate);
    if (!audio || audio->samples.empty()) continue;
    std::vector<int16_t>& x = audio->samples;
    scaleToLevel(x, options_.dbm0);
    // A sample counts as loud when it is at least 25 dB below the target RMS in amplitude.
    const int threshold = static_cast<int>(synth::dbm0ToRms(options_.dbm0 - 25));
    const auto loud = [threshold](int16_t v) { return std::abs(v) >= threshold; };
    const auto first = std::find_if(x.begin(), x.end(), loud);
    if (first == x.end()) continue;
    const auto last = std::find_if(x.rbegin(), x.rend(), loud).base();
    // Keeps up to 20 ms (160 samples) before the first loud sample and after the last, bounded by
    // the recording's ends.
    const auto from = first - std::min<int64_t>(first - x.begin(), kRate / 50);
    const auto to = last + std::min<int64_t>(x.end() - last, kRate / 50);
    std::vector<int16_t> phrase(from, to);
    throughLine(phrase);
    phrases_.push_back(std::move(phrase));
  }
  // Only files that produced a phrase count; with none, espeak-ng or babble is tried next.
  recorded_ = !phrases_.empty();
}

void PartyVoice::renderPhrases() {
  tried_ = true;
  if (!options_.folder.isEmpty()) readPhrases();
  if (recorded_ || !options_.espeak) return;
  for (const QString& text : phraseTexts()) {
    Result<std::vector<int16_t>> pcm = renderSpeech(text, SpeechOptions());
    if (!pcm || pcm->empty()) {
      phrases_.clear();  // babble for everything: one voice per exchange
      return;
    }
    scaleToLevel(*pcm, options_.dbm0);
    throughLine(*pcm);
    phrases_.push_back(std::move(*pcm));
  }
}

std::vector<int16_t> PartyVoice::babble(int64_t samples, uint32_t variant) {
  // The variant is reduced modulo 8, so the cache holds at most 8 babbles per length; the seed is
  // that value plus 1.
  const auto key = std::make_pair(samples, variant % kBabbleVariants);
  auto it = babbleCache_.find(key);
  if (it == babbleCache_.end()) {
    synth::Signal s;
    // One extra millisecond so the synthesis covers at least `samples`; the resize below cuts it
    // back.
    s.babble(static_cast<double>(samples) * 1000.0 / kRate + 1, options_.dbm0, key.second + 1);
    std::vector<int16_t> pcm = s.pcm();
    pcm.resize(static_cast<size_t>(samples), 0);
    throughLine(pcm);
    fadeOut(pcm);
    it = babbleCache_.emplace(key, std::move(pcm)).first;
  }
  // Returns a copy, so callers cannot change the cache.
  return it->second;
}

std::vector<int16_t> PartyVoice::speech(int64_t samples, uint32_t variant) {
  if (samples <= 0) return {};
  if (!tried_) renderPhrases();
  if (phrases_.empty()) return babble(samples, variant);
  std::vector<int16_t> out;
  out.reserve(static_cast<size_t>(samples));
  // Starts at phrase variant % count and cycles, with a pause between phrases, until the output is
  // long enough: with 3 phrases, variant 4 starts at phrase 1.
  for (size_t i = variant % phrases_.size(); static_cast<int64_t>(out.size()) < samples; ++i) {
    if (!out.empty()) out.insert(out.end(), kPause, 0);
    const auto& phrase = phrases_[i % phrases_.size()];
    out.insert(out.end(), phrase.begin(), phrase.end());
  }
  // Cut to the exact length, then faded so the cut does not click.
  out.resize(static_cast<size_t>(samples));
  fadeOut(out);
  return out;
}

}  // namespace doruzudo::sim
