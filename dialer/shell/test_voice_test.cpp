#include <gtest/gtest.h>

#include <QCoreApplication>
#include <algorithm>
#include <thread>

#include "common/manual_scheduler.h"
#include "dialer/line/audio/channel_audio_portaudio.h"
#include "dialer/shell/test_voice.h"

namespace doruzudo {
namespace {

// Runs the event loop (the synthesis thread's results) until `ready` holds.
template <typename Ready>
bool spinUntil(Ready ready) {
  for (int i = 0; i < 2'000'000 && !ready(); ++i) {
    QCoreApplication::processEvents();
    std::this_thread::yield();
  }
  return ready();
}

// A second of a 1000 Hz rate: 300 ms of half scale, 700 ms of silence.
std::vector<int16_t> halfThenSilence() {
  std::vector<int16_t> s(1000, 0);
  for (int i = 0; i < 300; ++i) s[i] = static_cast<int16_t>(i % 2 ? 16384 : -16384);
  return s;
}

TEST(SilentSpeechOutput, PlaysInSchedulerTimeWithTheLevelOfWhatWouldBeHeard) {
  ManualScheduler scheduler;
  SilentSpeechOutput output(scheduler);
  int ends = 0;
  ASSERT_TRUE(output.play(halfThenSilence(), 1000, [&] { ++ends; }).ok());
  scheduler.advance(100);
  EXPECT_EQ(output.level(50), 50);
  scheduler.advance(400);  // at 500 ms: the last 50 ms are silent
  EXPECT_EQ(output.level(50), 0);
  EXPECT_EQ(output.level(250), 50);
  scheduler.advance(499);
  EXPECT_EQ(ends, 0);
  scheduler.advance(1);
  EXPECT_EQ(ends, 1);
  EXPECT_FALSE(output.playing());
  EXPECT_EQ(output.level(1000), 0);
}

TEST(SilentSpeechOutput, AStopEndsOnALaterTurnAndAReplacedPlaybackHasNoEnd) {
  ManualScheduler scheduler;
  SilentSpeechOutput output(scheduler);
  std::vector<int> ended;
  ASSERT_TRUE(output.play(halfThenSilence(), 1000, [&] { ended.push_back(1); }).ok());
  ASSERT_TRUE(output.play(halfThenSilence(), 1000, [&] { ended.push_back(2); }).ok());
  scheduler.advance(100);
  output.stop();
  EXPECT_TRUE(ended.empty());
  scheduler.runDue();
  EXPECT_EQ(ended, std::vector<int>{2});
  scheduler.advance(2000);
  EXPECT_EQ(ended, std::vector<int>{2});
}

// On this machine's sound system: with an output the voice is heard there;
// without one (a server) the test voice goes silent and the log says so once.
TEST(TestVoice, WithoutASoundOutputItSpeaksInSilenceAndSaysSoOnce) {
  if (!speechDataInstalled()) GTEST_SKIP() << "espeak-ng's voice data are not installed";
  ManualScheduler scheduler;
  EventLog log(scheduler);
  PortAudioSystem sound;
  TestVoice voice(scheduler, log, &sound);
  std::vector<int> levels;
  int ends = 0;
  voice.addListener({[&](int level) { levels.push_back(level); }, [&] { ++ends; }});
  for (int speech = 1; speech <= 2; ++speech) {
    ASSERT_TRUE(voice.speak(QStringLiteral("Um teste.")).ok());
    ASSERT_TRUE(spinUntil([&] { return voice.sounding() || ends == speech; }));
    for (int i = 0; i < 2000 && ends < speech; ++i) {  // 10 s of speech at most
      scheduler.advance(5);
      QCoreApplication::processEvents();
    }
    ASSERT_EQ(ends, speech);
  }
  EXPECT_FALSE(voice.speaking());
  EXPECT_EQ(voice.level(), 0);
  int told = 0;
  for (const QString& line : log.lines()) told += line.contains("Voz de teste sem saída de som");
  EXPECT_LE(told, 1);
  if (told == 1) {
    EXPECT_GT(*std::max_element(levels.begin(), levels.end()), 0) << "the level moves in silence";
  }
}

}  // namespace
}  // namespace doruzudo
