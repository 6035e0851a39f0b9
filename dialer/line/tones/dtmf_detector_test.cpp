/*
 * Tests the DTMF detector by synthesising signals, feeding their samples through process() in
 * frames and collecting the keys its callback reports, in order. A parameterised suite plays every
 * one of the sixteen keys at each accept and reject limit, under three noise seeds. Other tests
 * check reported start positions, repeated presses, dropouts inside a tone, frame-size
 * independence, rejection of noise and single tones, reset, and voice harmonics that resemble a
 * key.
 */
#include "dialer/line/tones/dtmf_detector.h"

#include <gtest/gtest.h>

#include <string>

#include "dialer/line/tones/signal_synth.h"
#include "tests/case_names.h"

namespace doruzudo {
namespace {

using synth::DtmfKey;
using synth::Signal;

struct Key {
  char key;
  int64_t start;
};

// A fresh detector per call, so no state carries over between signals; the callback runs inside
// process(), so the captured vector is filled by the time the loop ends.
std::vector<Key> detect(const Signal& signal, size_t frame = 160,
                        DtmfDetector::Options options = {}) {
  std::vector<Key> keys;
  DtmfDetector d(options);
  d.setCallback([&](char key, int64_t start) { keys.push_back({key, start}); });
  const auto pcm = signal.pcm();
  for (size_t i = 0; i < pcm.size(); i += frame) {
    // The min() trims the last frame: 1000 samples at frame 160 give six frames of 160 and a last
    // one of 40.
    d.process(std::span<const int16_t>(pcm).subspan(i, std::min(frame, pcm.size() - i)));
  }
  return keys;
}

std::string keysOf(const std::vector<Key>& keys) {
  std::string s;
  for (const auto& k : keys) s += k.key;
  return s;
}

// One key between silences, with noise at `snr_db` below the two tones' power.
Signal oneKey(const DtmfKey& key, double on_ms, double snr_db = 40, uint32_t seed = 1) {
  Signal s;
  s.silence(60).dtmf(key, on_ms).silence(80);
  // The two tones' summed power in dBm0: two tones at -10 give 10*log10(0.1 + 0.1), about -7, so
  // an snr_db of 30 puts the noise near -37 dBm0.
  const double total =
      10 * std::log10(std::pow(10, key.low_dbm0 / 10) + std::pow(10, key.high_dbm0 / 10));
  s.addNoise(synth::Noise::White, total - snr_db, seed);
  return s;
}

struct LimitCase {
  const char* name;
  DtmfKey key;
  double on_ms;
  double snr_db;
  // When true, exactly one of the key is expected; when false, none.
  bool accepted;
};
DORUZUDO_PRINTS_CASE_NAME(LimitCase)

class DtmfLimits : public ::testing::TestWithParam<LimitCase> {};

// Each accept and reject limit of the detector's header, on every key.
TEST_P(DtmfLimits, AcceptsOrRejectsEveryKey) {
  const LimitCase& c = GetParam();
  // The case's key character is replaced in turn by each of the sixteen keys, while its levels and
  // offsets are kept.
  for (char k : std::string("123A456B789C*0#D")) {
    DtmfKey key = c.key;
    key.key = k;
    // Every seed must give the same outcome, so a limit does not pass by one lucky noise draw.
    for (uint32_t seed = 1; seed <= 3; ++seed) {
      const auto got = keysOf(detect(oneKey(key, c.on_ms, c.snr_db, seed)));
      EXPECT_EQ(got, c.accepted ? std::string(1, k) : std::string()) << c.name << " key " << k;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Q24, DtmfLimits,
    ::testing::Values(LimitCase{"nominal", {'5', -10, -10, 0, 0}, 50, 40, true},
                      LimitCase{"low +1.5%", {'5', -10, -10, 0.015, 0}, 50, 30, true},
                      LimitCase{"high -1.5%", {'5', -10, -10, 0, -0.015}, 50, 30, true},
                      LimitCase{"both +1.5%", {'5', -10, -10, 0.015, 0.015}, 50, 30, true},
                      LimitCase{"both -1.5%/+1.5%", {'5', -10, -10, -0.015, 0.015}, 50, 30, true},
                      LimitCase{"low +3.5%", {'5', -10, -10, 0.035, 0}, 50, 30, false},
                      LimitCase{"low -3.5%", {'5', -10, -10, -0.035, 0}, 50, 30, false},
                      LimitCase{"high +3.5%", {'5', -10, -10, 0, 0.035}, 50, 30, false},
                      LimitCase{"high -3.5%", {'5', -10, -10, 0, -0.035}, 50, 30, false},
                      LimitCase{"reverse twist 8 dB", {'5', -10, -18, 0, 0}, 50, 30, true},
                      LimitCase{"normal twist 4 dB", {'5', -14, -10, 0, 0}, 50, 30, true},
                      LimitCase{"reverse twist 14 dB", {'5', -6, -20, 0, 0}, 50, 30, false},
                      LimitCase{"normal twist 10 dB", {'5', -20, -10, 0, 0}, 50, 30, false},
                      LimitCase{"-3 dBm0", {'5', -3, -3, 0, 0}, 50, 40, true},
                      LimitCase{"-36 dBm0", {'5', -36, -36, 0, 0}, 50, 40, true},
                      LimitCase{"-45 dBm0", {'5', -45, -45, 0, 0}, 50, 60, false},
                      LimitCase{"40 ms", {'5', -10, -10, 0, 0}, 40, 30, true},
                      LimitCase{"23 ms", {'5', -10, -10, 0, 0}, 23, 30, false},
                      LimitCase{"20 ms", {'5', -10, -10, 0, 0}, 20, 30, false},
                      LimitCase{"SNR 9 dB", {'5', -10, -10, 0, 0}, 50, 9, true}),
    CaseName());

TEST(DtmfDetector, ReportsOneKeyPerPressWithItsStart) {
  Signal s;
  s.silence(100);
  std::vector<int64_t> starts;
  for (char k : std::string("1234567890*#ABCD")) {
    // The start is the sample count before the tone; the tolerance of 40 samples is 5 ms at 8000
    // Hz.
    starts.push_back(s.size());
    s.dtmf({k, -12, -10, 0, 0}, 45);
    s.silence(45);
  }
  s.addNoise(synth::Noise::White, -30, 5);
  const auto keys = detect(s);
  ASSERT_EQ(keysOf(keys), "1234567890*#ABCD");
  for (size_t i = 0; i < keys.size(); ++i) {
    EXPECT_NEAR(keys[i].start, starts[i], 40) << i;  // within 5 ms
  }
}

// Each 40 ms pause is longer than the 30 ms that separates two presses of the same key.
TEST(DtmfDetector, SameKeyAfterFortyMsPauseIsTwoPresses) {
  Signal s;
  s.silence(50).dtmfString("555", 40, 40).silence(100);
  EXPECT_EQ(keysOf(detect(s)), "555");
}

TEST(DtmfDetector, DropoutOfTenMsNeverSplitsAKey) {
  // The dropout begins 10 to 79 ms into the 100 ms tone in 3 ms steps; jitter shifts the tone by
  // 0, 1.625, 3.25 or 4.875 ms against the 5 ms blocks.
  for (int into = 10; into <= 80; into += 3) {
    for (int jitter = 0; jitter < 40; jitter += 13) {
      Signal s;
      s.silence(50).silence(jitter / 8.0);
      const int64_t at = s.size();
      s.dtmf({'0', -10, -10, 0, 0}, 100).silence(80);
      // 80 samples is a 10 ms interruption, within the 20 ms a run may bridge.
      s.dropout(at + into * 8, 80);
      s.addNoise(synth::Noise::White, -37, static_cast<uint32_t>(into));
      EXPECT_EQ(keysOf(detect(s)), "0") << "dropout " << into << " ms into the tone";
    }
  }
}

TEST(DtmfDetector, SameKeysWhateverTheFrameSize) {
  Signal s;
  s.silence(30).dtmfString("19#D", 50, 50).addNoise(synth::Noise::White, -30, 3);
  const auto reference = detect(s, 160);
  ASSERT_EQ(keysOf(reference), "19#D");
  // Blocks are cut from the sample count alone, so frames of 1, 7 or 4000 samples must give the
  // very same start samples, not just the same keys.
  for (size_t frame : {1, 7, 4000}) {
    const auto got = detect(s, frame);
    ASSERT_EQ(keysOf(got), "19#D") << frame;
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].start, reference[i].start);
  }
}

TEST(DtmfDetector, NoiseAndSingleTonesGiveNoKeys) {
  Signal s;
  s.silence(100).addNoise(synth::Noise::White, -20, 9);
  // Each tone is alone: 697 and 1209 Hz are single DTMF frequencies and 425 Hz is neither, so no
  // window holds a low and a high tone together.
  s.tone(697, -10, 500).tone(1209, -10, 500).tone(425, -10, 1000);
  Signal pink;
  pink.silence(2000).addNoise(synth::Noise::Pink, -15, 4);
  s.append(pink);
  EXPECT_EQ(keysOf(detect(s)), "");
}

// Neither 20 ms half is long enough for a key, so "7" would appear only if the run survived
// reset().
TEST(DtmfDetector, ResetForgetsAKeyInProgress) {
  Signal s;
  s.silence(20).dtmf({'7', -10, -10, 0, 0}, 20);
  const auto pcm = s.pcm();
  std::string got;
  DtmfDetector d;
  d.setCallback([&](char key, int64_t) { got += key; });
  d.process(pcm);
  d.reset();
  EXPECT_EQ(d.position(), 0);
  Signal rest;
  rest.dtmf({'7', -10, -10, 0, 0}, 20).silence(50);
  d.process(rest.pcm());
  EXPECT_EQ(got, "");
}

// On a band-limited line a voice can hold two harmonics near a key's tones
// for 20-35 ms. Such a pair holds little of the energy, and it is off in
// level or pitch, or one harmonic was there before the other: a key pressed
// over the same voice is neither. Each case is shown to pass the checks that
// come before (a key with sure_purity 0).
TEST(DtmfDetector, HarmonicsOfAVoiceAreNoKeyButAKeyOverItIs) {
  struct Case {
    const char* name;
    double low_hz, high_hz;  // of key 5 (770, 1336 Hz)
    double twist_db;         // high tone over low
    double low_lead_ms;      // the low tone alone before the pair
    double background_db;    // the voice under the pair (none below -100)
    bool key;
  } cases[] = {
      {"a key over a voice", 770, 1336, 0, 0, -3, true},
      {"a key with twist, alone", 770, 1336, -7, 0, -200, true},
      {"harmonics 6 dB apart", 770, 1336, -6, 0, -3, false},
      {"harmonics 1.8 % off", 770 * 1.018, 1336 * 0.982, 0, 0, -3, false},
      {"one harmonic there before", 770, 1336, 0, 25, -3, false},
  };
  // Each case runs twice: with sure_purity 0 every run counts as sure and the likeAKey() limits
  // are skipped, so the case must give "5"; with the default options only the real keys do.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Signal pair;
    pair.silence(200);
    if (c.low_lead_ms > 0) pair.tone(c.low_hz, -13, c.low_lead_ms);
    const synth::Tone tones[2] = {{c.low_hz, -13, 0}, {c.high_hz, -13 + c.twist_db, 0}};
    pair.tones(tones, 40).silence(200);
    Signal s = pair;
    if (c.background_db > -100) {
      // A voice at the pair's level plus background_db, all along.
      Signal voice;
      const double formants[] = {500, 1100, 2300};
      // The pair's tones are each at -13 dBm0, together about -10 dBm0, so the voice sits
      // background_db relative to the pair.
      voice.vowel(pair.ms(), 140, 143, -10 + c.background_db, formants).bandLimit();
      s.mix(voice.data(), 0);
    }
    s.addNoise(synth::Noise::White, -55, 3);
    DtmfDetector::Options unchecked;
    unchecked.sure_purity = 0;
    EXPECT_EQ(keysOf(detect(s, 160, unchecked)), "5") << "the case passes the other checks";
    EXPECT_EQ(keysOf(detect(s)), c.key ? "5" : "");
  }
}

}  // namespace
}  // namespace doruzudo
