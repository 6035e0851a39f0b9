// The called party's voice: recorded phrases (the WAV files of a folder, in
// the order of their paths), short Portuguese phrases spoken by espeak-ng,
// or, when espeak-ng or its voice is missing (or babble is asked for),
// speech-like babble from signal_synth.h. Speech comes at a chosen level
// (the RMS of its voiced parts, in dBm0) in exactly the length asked for,
// and, when a line is given, band-limited and through its codec
// (line_codec.h).
//
// The phrases are read or rendered once, at the first request, and kept:
// every far end of an exchange shares one PartyVoice.
// Thread-safety: a plain object used from one thread.
#pragma once

#include <QString>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "sim/line_codec.h"

namespace doruzudo::sim {

struct Scenario;

class PartyVoice {
 public:
  struct Options {
    double dbm0 = -15;
    bool espeak = true;             // false: babble only (quick and the same everywhere)
    QString folder;                 // recorded phrases (WAV files); empty: espeak-ng or babble
    std::optional<LineCodec> line;  // through a line; none: as spoken
  };
  // The voice a scenario asks for (its level, voice folder and line).
  static Options forScenario(const Scenario& scenario, bool espeak);

  PartyVoice() : PartyVoice(Options()) {}
  explicit PartyVoice(Options options) : options_(options) {}

  // `samples` samples of speech at 8000 Hz; `variant` picks where the
  // phrases start (or the babble's seed).
  std::vector<int16_t> speech(int64_t samples, uint32_t variant);
  // True once espeak-ng has been found to speak (false before the first request).
  bool usingEspeak() const { return !phrases_.empty() && !recorded_; }
  // True once the phrases came from the folder's recordings.
  bool usingRecordings() const { return recorded_; }

 private:
  void renderPhrases();
  void readPhrases();
  void throughLine(std::vector<int16_t>& samples) const;
  std::vector<int16_t> babble(int64_t samples, uint32_t variant);

  Options options_;
  bool tried_ = false;
  bool recorded_ = false;
  std::vector<std::vector<int16_t>> phrases_;
  std::map<std::pair<int64_t, uint32_t>, std::vector<int16_t>> babbleCache_;
};

// Scales `samples` so that the RMS of their voiced part (samples above a
// small threshold) is `dbm0`; silence stays silence.
void scaleToLevel(std::vector<int16_t>& samples, double dbm0);

}  // namespace doruzudo::sim
