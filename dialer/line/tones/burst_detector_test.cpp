#include "dialer/line/tones/burst_detector.h"

#include <gtest/gtest.h>

#include <cmath>

#include "dialer/line/tones/signal_synth.h"
#include "tests/case_names.h"

namespace doruzudo {
namespace {

using synth::Signal;
using synth::Tone;

struct Burst {
  double frequency, second;
  int duration_ms;
  int64_t start, at;
};

std::vector<Burst> bursts(const Signal& signal, size_t frame = 160) {
  std::vector<Burst> out;
  BurstDetector d;
  d.setCallback([&](double f, double f2, int ms, int64_t start) {
    out.push_back({f, f2, ms, start, d.position()});
  });
  const auto pcm = signal.pcm();
  for (size_t i = 0; i < pcm.size(); i += frame) {
    d.process(std::span<const int16_t>(pcm).subspan(i, std::min(frame, pcm.size() - i)));
  }
  return out;
}

struct CadenceCase {
  const char* name;
  std::vector<Tone> tones;
  std::vector<double> on_off;
  double dbm0;
  double snr_db;
};
DORUZUDO_PRINTS_CASE_NAME(CadenceCase)

class BurstCadences : public ::testing::TestWithParam<CadenceCase> {};

// Every burst once, at its end, with its own duration and start, and nothing
// from the noise between the bursts.
TEST_P(BurstCadences, OneReportPerBurstWithItsDuration) {
  const CadenceCase& c = GetParam();
  Signal s;
  s.silence(300 + c.dbm0);  // varies the bursts' place in the blocks
  std::vector<std::pair<int64_t, int64_t>> truth;
  for (int rep = 0; rep < 3; ++rep) {
    for (size_t i = 0; i < c.on_off.size(); ++i) {
      if (i % 2 == 0) {
        std::vector<Tone> tones = c.tones;
        for (auto& t : tones) t.dbm0 = c.dbm0;
        truth.push_back({s.size(), 0});
        s.tones(tones, c.on_off[i]);
        truth.back().second = s.size();
      } else {
        s.silence(c.on_off[i]);
      }
    }
  }
  const double total = c.dbm0 + 10 * std::log10(double(c.tones.size()));
  s.addNoise(synth::Noise::White, total - c.snr_db, 7);
  const auto got = bursts(s);
  ASSERT_EQ(got.size(), truth.size()) << c.name;
  for (size_t i = 0; i < got.size(); ++i) {
    const double true_ms = (truth[i].second - truth[i].first) / 8.0;
    EXPECT_NEAR(got[i].duration_ms, true_ms, 10) << c.name << " burst " << i;
    EXPECT_NEAR(got[i].start, truth[i].first, 80) << c.name << " burst " << i;
    EXPECT_LE(got[i].at - truth[i].second, 50 * 8) << c.name << " reported late";
    EXPECT_GT(got[i].at, truth[i].second) << c.name << " reported before its end";
    EXPECT_NEAR(got[i].frequency, c.tones[0].hz, c.tones.size() == 1 ? 0.02 * c.tones[0].hz : 60);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Countries, BurstCadences,
    ::testing::Values(CadenceCase{"BrazilRing", {{425, 0, 0}}, {1000, 4000}, -10, 20},
                      CadenceCase{"BrazilRingQuiet", {{425, 0, 0}}, {1000, 4000}, -35, 20},
                      CadenceCase{"BrazilBusy", {{425, 0, 0}}, {250, 250}, -20, 20},
                      CadenceCase{"BrazilShortRing", {{425, 0, 0}}, {650, 1000}, -25, 25},
                      CadenceCase{
                          "UkRing", {{400, 0, 0}, {450, 0, 0}}, {400, 200, 400, 2000}, -20, 30},
                      CadenceCase{"UsBusy", {{480, 0, 0}, {620, 0, 0}}, {500, 500}, -15, 20}),
    CaseName());

TEST(BurstDetector, MeasuresSingleTonesAcrossTheBand) {
  for (double hz : {100.0, 160.0, 425.0, 950.0, 1800.0, 2500.0}) {
    Signal s;
    s.silence(200).tone(hz, -20, 120).silence(300).addNoise(synth::Noise::White, -40, 3);
    const auto got = bursts(s);
    ASSERT_EQ(got.size(), 1u) << hz;
    EXPECT_NEAR(got[0].frequency, hz, 0.02 * hz);
    EXPECT_EQ(got[0].second, 0.0) << hz;
  }
}

TEST(BurstDetector, ReportsBothTonesOfADualTone) {
  Signal s;
  s.silence(200).tones(std::vector<Tone>{{350, -20, 0}, {620, -22, 0}}, 400).silence(300);
  const auto got = bursts(s);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_NEAR(got[0].frequency, 350, 3);
  EXPECT_NEAR(got[0].second, 620, 3);
}

// Speech comes out as bursts the engine takes for a voice, never for a ring.
TEST(BurstDetector, SpeechGivesShortVoiceBursts) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    Signal s;
    s.silence(500).babble(20000, -20, seed).addNoise(synth::Noise::White, -55, seed);
    const auto got = bursts(s);
    ASSERT_FALSE(got.empty());
    for (const auto& b : got) {
      EXPECT_GE(b.duration_ms, 50) << seed;
      EXPECT_LE(b.duration_ms, 899) << seed;
      EXPECT_GE(b.frequency, 100) << seed;
      EXPECT_LE(b.frequency, 2500) << seed;
    }
  }
}

TEST(BurstDetector, LongSpeechWithoutPausesIsSplit) {
  // Syllables 60 ms apart: no gap long enough to end a burst.
  Signal s;
  s.silence(300);
  for (int i = 0; i < 30; ++i) {
    s.tones(std::vector<Tone>{{180.0 + 7 * i, -18, 0}, {2 * (180.0 + 7 * i), -22, 0}}, 90);
    s.tone(700, -40, 20);
  }
  s.silence(300);
  const auto got = bursts(s);
  ASSERT_GE(got.size(), 2u);
  for (const auto& b : got) EXPECT_LE(b.duration_ms, 899);
}

// A voiced phrase on a band-limited line is a held vowel whose strongest
// harmonic may sit at 400-450 Hz: it is no tone (its pitch moves), so it is
// cut into voice bursts, the first within 900 ms, and never a ring.
TEST(BurstDetector, AHeldVowelGivesVoiceBurstsNeverARing) {
  struct Case {
    const char* name;
    double f0_from, f0_to;
    std::vector<double> formants;
  } cases[] = {
      {"second harmonic at 440 Hz", 222, 212, {440, 1900}},
      {"fundamental at 300 Hz", 300, 290, {300, 2400}},
      {"low voice", 120, 112, {430, 1200, 2500}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Signal s;
    s.silence(500);
    const int64_t start = s.size();
    s.vowel(1600, c.f0_from, c.f0_to, -15, c.formants).silence(500);
    s.addNoise(synth::Noise::White, -60, 4).bandLimit();
    const auto got = bursts(s);
    ASSERT_FALSE(got.empty());
    const auto voice = [](const Burst& b) {
      return b.duration_ms >= 50 && b.duration_ms <= 899 && b.frequency >= 100 &&
             b.frequency <= 2500;
    };
    EXPECT_TRUE(voice(got[0])) << got[0].frequency << " Hz " << got[0].duration_ms << " ms";
    EXPECT_LE(got[0].at - start, 900 * 8) << "the first burst ends in time";
    for (const auto& b : got) {
      EXPECT_LE(b.duration_ms, 899);
      EXPECT_FALSE(b.frequency >= 400 && b.frequency <= 450 && b.duration_ms >= 900);
    }
  }
}

// A voice may hold its pitch and level as steadily as a tone for as long as
// the cap (a prompt read on one note, heard without the line's band limit):
// taken for a tone at first, it is cut as a voice once it moves, in time for
// call progress; a tone that goes on holding stays one burst.
TEST(BurstDetector, AVoiceHeldLikeAToneIsCutOnceItMoves) {
  const std::vector<double> formants = {300, 2400};
  const std::vector<Tone> held = {{221, -16, 0}, {442, -34, 0}};
  for (bool moves : {true, false}) {
    SCOPED_TRACE(moves ? "then the voice moves" : "a tone throughout");
    Signal s;
    s.silence(500);
    const int64_t start = s.size();
    s.tones(held, 760);
    if (moves) {
      s.vowel(500, 221, 180, -15, formants);
    } else {
      s.tones(held, 500);
    }
    s.silence(500).addNoise(synth::Noise::White, -60, 5);
    const auto got = bursts(s);
    ASSERT_FALSE(got.empty());
    if (moves) {
      EXPECT_LE(got[0].duration_ms, 899);
      EXPECT_LE(got[0].at - start, 900 * 8) << "the first burst ends in time";
    } else {
      ASSERT_EQ(got.size(), 1u);
      EXPECT_NEAR(got[0].duration_ms, 1260, 10);
      EXPECT_NEAR(got[0].frequency, 221, 1);
    }
  }
}

// A codec blurs a tone's onset (GSM 06.10 moves its first 40 ms by up to
// 1.5 %): a ringback whose first 30 ms are off in pitch is still one tone
// burst, neither cut as a voice nor reported at the onset's pitch.
TEST(BurstDetector, ATonesBlurredOnsetDoesNotMakeItAVoice) {
  for (double onset_hz : {419.0, 431.0}) {
    SCOPED_TRACE(onset_hz);
    Signal s;
    s.silence(300).tone(onset_hz, -20, 30).tone(425, -20, 970).silence(300);
    s.addNoise(synth::Noise::White, -60, 6).bandLimit();
    const auto got = bursts(s);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_NEAR(got[0].duration_ms, 1000, 10);
    EXPECT_NEAR(got[0].frequency, 425, 1);
  }
}

// A note held with a tremolo at 425 Hz, four times, like busy tone: its
// level swings as no tone's does, so it is sound, reported with the centre of
// its spectrum but never inside the call-progress band; a steady tone there
// keeps its frequency.
TEST(BurstDetector, SoundIsNeverReportedInTheToneBand) {
  for (bool tremolo : {true, false}) {
    SCOPED_TRACE(tremolo ? "tremolo" : "steady");
    Signal s;
    s.silence(300);
    for (int i = 0; i < 4; ++i) {
      Signal note;
      note.tone(425, -20, 250);
      if (tremolo) {
        auto x = note.data();
        std::vector<float> y(x.begin(), x.end());
        for (size_t k = 0; k < y.size(); ++k) {
          y[k] *= static_cast<float>(0.55 + 0.45 * std::cos(2 * M_PI * 12 * k / 8000.0));
        }
        note = Signal().append(y);
      }
      s.append(note).silence(250);
    }
    s.addNoise(synth::Noise::White, -60, 7).bandLimit();
    const auto got = bursts(s);
    ASSERT_EQ(got.size(), 4u);
    for (const auto& b : got) {
      if (tremolo) {
        EXPECT_FALSE(b.frequency >= 400 && b.frequency <= 450) << b.frequency;
        EXPECT_NEAR(b.frequency, 425, 30);
      } else {
        EXPECT_NEAR(b.frequency, 425, 1);
      }
    }
  }
}

// Music on hold: struck notes at 417 Hz for 205 ms, like a busy tone's bursts,
// but with harmonics and a decay that no busy tone has: never reported as
// 400-450 Hz bursts of 200-280 ms.
TEST(BurstDetector, NotesOfMusicAreNotBusyTones) {
  for (double decay : {6.0, 12.0}) {
    Signal s;
    s.silence(400);
    for (int i = 0; i < 8; ++i) s.note(417, 205, -15, decay).silence(45);
    s.silence(400).addNoise(synth::Noise::White, -60, 5).bandLimit();
    const auto got = bursts(s);
    EXPECT_GE(got.size(), 4u) << decay;
    for (const auto& b : got) {
      const bool busy =
          b.frequency >= 400 && b.frequency <= 450 && b.duration_ms >= 200 && b.duration_ms <= 280;
      EXPECT_FALSE(busy) << decay << ": " << b.frequency << " Hz " << b.duration_ms << " ms";
    }
  }
}

TEST(BurstDetector, BackgroundGivesNoBursts) {
  struct Case {
    const char* name;
    Signal signal;
  };
  Signal silence;
  silence.silence(8000);
  Signal white;
  white.silence(8000).addNoise(synth::Noise::White, -30, 1);
  Signal pink;
  pink.silence(8000).addNoise(synth::Noise::Pink, -25, 2);
  Signal hum;
  hum.silence(8000).addTone({50, -25, 0}).addTone({150, -32, 0}).addTone({250, -38, 0});
  Signal late_noise;  // noise that starts after a silence and stays
  late_noise.silence(9000).addNoise(synth::Noise::White, -30, 3, 8000);
  for (const auto& c : {Case{"silence", silence}, Case{"white", white}, Case{"pink", pink},
                        Case{"hum", hum}, Case{"late noise", late_noise}}) {
    EXPECT_TRUE(bursts(c.signal).empty()) << c.name;
  }
}

TEST(BurstDetector, SameBurstsWhateverTheFrameSize) {
  Signal s;
  s.silence(100).tone(425, -15, 1000).silence(700).babble(1500, -20, 4).silence(300);
  s.addNoise(synth::Noise::White, -50, 5);
  const auto reference = bursts(s, 160);
  ASSERT_GE(reference.size(), 2u);
  for (size_t frame : {1, 4000}) {
    const auto got = bursts(s, frame);
    ASSERT_EQ(got.size(), reference.size()) << frame;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].start, reference[i].start);
      EXPECT_EQ(got[i].duration_ms, reference[i].duration_ms);
      EXPECT_EQ(got[i].frequency, reference[i].frequency);
      EXPECT_EQ(got[i].at, reference[i].at);
    }
  }
}

}  // namespace
}  // namespace doruzudo
