/*
 * Checks the line model end to end: each codec's distortion on a tone, the G.711 per-sample codes
 * (order, sign and error bound), the band limit's pass and stop bands, and the name table.
 */
#include "sim/line_codec.h"

#include <gtest/gtest.h>

#include <cmath>

#include "dialer/line/tones/signal_synth.h"

namespace doruzudo::sim {
namespace {

// Signal-to-error ratio in dB of b against a; the error floor of 1 keeps identical inputs finite
// instead of dividing by zero.
double snrDb(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
  double s = 0, e = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    s += double(a[i]) * a[i];
    e += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
  }
  return 10 * std::log10(s / std::max(e, 1.0));
}

// Each codec keeps a speech-band tone recognisable at the distortion its kind
// allows, sample for sample (no delay), and the band limit takes out what a
// line does not carry.
TEST(LineCodec, EachCodecPassesATone) {
  struct Case {
    LineCodec codec;
    double min_snr_db;
  } cases[] = {
      {LineCodec::None, 200}, {LineCodec::ALaw, 30}, {LineCodec::MuLaw, 30}, {LineCodec::Gsm, 10}};
  synth::Signal s;
  s.tone(700, -15, 1000);
  const auto clean = s.pcm();
  for (const Case& c : cases) {
    SCOPED_TRACE(codecName(c.codec).toStdString());
    auto x = clean;
    ASSERT_TRUE(applyCodec(x, c.codec));
    ASSERT_EQ(x.size(), clean.size());
    if (c.codec == LineCodec::None) {
      EXPECT_EQ(x, clean);
    } else {
      EXPECT_GE(snrDb(clean, x), c.min_snr_db);
      // Identical output would give a far higher ratio, so this shows the coder actually ran.
      EXPECT_LT(snrDb(clean, x), 60) << "the codec did something";
    }
  }
}

TEST(LineCodec, G711CodesKeepSignAndOrder) {
  int16_t last_a = -32768, last_u = -32768;
  // Every seventh value across the whole range; decoded values must never fall as inputs rise, and
  // the error stays within 16 or one sixteenth of the magnitude.
  for (int v = -32768; v <= 32767; v += 7) {
    const auto s = static_cast<int16_t>(v);
    const int16_t a = alawDecode(alawEncode(s)), u = ulawDecode(ulawEncode(s));
    EXPECT_GE(a, last_a) << v;
    EXPECT_GE(u, last_u) << v;
    EXPECT_LE(std::abs(a - v), std::max(16, std::abs(v) / 16)) << v;
    EXPECT_LE(std::abs(u - v), std::max(16, std::abs(v) / 16)) << v;
    last_a = a, last_u = u;
  }
  EXPECT_EQ(alawEncode(0), 0xD5);  // the codes the line carries for silence
  EXPECT_EQ(ulawEncode(0), 0xFF);
}

TEST(LineCodec, BandLimitKeepsTheVoiceBandOnly) {
  for (const auto& [hz, kept] :
       {std::pair{100.0, false}, std::pair{1000.0, true}, std::pair{3800.0, false}}) {
    synth::Signal s;
    s.tone(hz, -10, 500);
    auto x = s.pcm();
    ASSERT_TRUE(throughLine(x, LineCodec::None));
    // The first 2000 samples (250 ms) are skipped, so the band filter's settling is not measured.
    const double level = synth::levelDbm0(std::span<const int16_t>(x).subspan(2000));
    if (kept) {
      EXPECT_NEAR(level, -10, 0.5) << hz;
    } else {
      EXPECT_LT(level, -25) << hz;
    }
  }
}

TEST(LineCodec, NamesRoundTrip) {
  // Dereferencing assumes that every listed name parses back.
  for (const QString& name : codecNames()) EXPECT_EQ(codecName(*codecFromName(name)), name);
  EXPECT_EQ(codecFromName("ALAW"), LineCodec::ALaw);
  EXPECT_FALSE(codecFromName("amr").has_value());
}

}  // namespace
}  // namespace doruzudo::sim
