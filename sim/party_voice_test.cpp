#include "sim/party_voice.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "dialer/line/audio/audio_file.h"

#include "dialer/line/speech/speech_synth.h"
#include "dialer/line/tones/signal_synth.h"

namespace doruzudo::sim {
namespace {

double voicedLevel(std::vector<int16_t> s) {
  std::erase_if(s, [](int16_t v) { return std::abs(v) < 300; });
  return synth::levelDbm0(std::span<const int16_t>(s));
}

TEST(PartyVoice, SpeaksExactlyAsLongAsAskedAtTheLevel) {
  for (bool espeak : {false, true}) {
    SCOPED_TRACE(espeak ? "espeak-ng" : "babble");
    PartyVoice voice(PartyVoice::Options{-20, espeak});
    const std::vector<int16_t> a = voice.speech(12000, 1);
    ASSERT_EQ(a.size(), 12000u);
    EXPECT_NEAR(voicedLevel(a), -20, 3);
    EXPECT_LT(std::abs(a.back()), 400) << "faded at the cut";
    EXPECT_EQ(voice.speech(12000, 1), a) << "the same variant, the same speech";
    EXPECT_NE(voice.speech(12000, 2), a);
    if (espeak && speechVoices().contains(QStringLiteral("pt-br"))) {
      EXPECT_TRUE(voice.usingEspeak());
    }
  }
}

// A folder of recordings: the party speaks them in the order of their paths
// (in subfolders too), at the level asked for, through the line.
TEST(PartyVoice, SpeaksTheRecordingsOfAFolder) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkpath("b"));
  synth::Signal low, high(16000);
  low.silence(300).tone(150, -30, 600).silence(300);  // under the band of a line
  high.tone(1000, -30, 400);
  ASSERT_TRUE(writeWav(dir.filePath("a.wav"), low.pcm(), 8000).ok());
  ASSERT_TRUE(writeWav(dir.filePath("b/c.wav"), high.pcm(), 16000).ok());  // resampled

  PartyVoice::Options o{-20, false};
  o.folder = dir.path();
  PartyVoice straight(o);
  const auto a = straight.speech(8000, 0);
  EXPECT_TRUE(straight.usingRecordings());
  EXPECT_NEAR(voicedLevel(a), -20, 1.5);
  // The 150 Hz phrase trimmed to its sound, the pause, then the other phrase.
  EXPECT_NEAR(synth::levelDbm0(std::span<const int16_t>(a).subspan(400, 4000)), -20, 1.5);
  EXPECT_LT(synth::levelDbm0(std::span<const int16_t>(a).subspan(5200, 1600)), -60);
  EXPECT_NEAR(synth::levelDbm0(std::span<const int16_t>(a).subspan(7200, 600)), -20, 1.5);
  EXPECT_NE(straight.speech(8000, 1), a) << "another variant starts at another phrase";

  o.line = LineCodec::ALaw;
  PartyVoice line(o);
  const auto b = line.speech(8000, 0);
  EXPECT_LT(synth::levelDbm0(std::span<const int16_t>(b).subspan(400, 4000)), -40)
      << "the line does not carry 150 Hz";
  EXPECT_NEAR(synth::levelDbm0(std::span<const int16_t>(b).subspan(7200, 600)), -20, 1.5);
}

}  // namespace
}  // namespace doruzudo::sim
