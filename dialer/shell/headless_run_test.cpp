// A headless run's steps in virtual time and the moment --until names.
#include "dialer/shell/headless_run.h"

#include <gtest/gtest.h>

#include "dialer/line/speech/espeak_voice.h"

namespace doruzudo {
namespace {

// Remembers when (in virtual time) the voice's samples started to play.
class TimedOutput final : public SpeechOutput {
 public:
  explicit TimedOutput(ManualScheduler& scheduler) : scheduler_(scheduler) {}
  Status play(std::span<const int16_t> samples, int, std::function<void()>) override {
    startedAt = scheduler_.elapsedMs();
    sampleCount = samples.size();
    return Status::Ok();
  }
  void stop() override {}
  int64_t startedAt = -1;
  size_t sampleCount = 0;

 private:
  ManualScheduler& scheduler_;
};

// However long the synthesis takes in real time, virtual time waits for it:
// the message starts at the moment it was asked for, with every channel's
// 20 ms audio tick running meanwhile as in a simulated run.
TEST(VirtualRun, ASpeechStartsAtTheVirtualMomentItWasAskedFor) {
  if (!speechDataInstalled()) GTEST_SKIP() << "espeak-ng's voice data are not installed";
  ManualScheduler scheduler;
  auto tick = scheduler.createTimer(QStringLiteral("audio"), 20, [] {});
  tick->start();
  TimedOutput output(scheduler);
  EspeakVoice voice(scheduler, output);
  VirtualRun run(scheduler);
  for (int i = 0; i < 3; ++i) {
    scheduler.advance(1000);
    const int64_t askedAt = scheduler.elapsedMs();
    output.startedAt = -1;
    ASSERT_TRUE(voice.speak(QStringLiteral("Olá, esta é uma mensagem da Doruzudo.")).ok());
    while (output.startedAt < 0 && scheduler.elapsedMs() < askedAt + 60000) ASSERT_TRUE(run.step());
    EXPECT_EQ(output.startedAt, askedAt) << "speech " << i;
    EXPECT_GT(output.sampleCount, 0u);
  }
}

TEST(VirtualRun, EndsWhenNothingIsPending) {
  ManualScheduler scheduler;
  int fired = 0;
  scheduler.callLater(500, [&] { ++fired; });
  VirtualRun run(scheduler);
  EXPECT_TRUE(run.step());
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(scheduler.elapsedMs(), 500);
  EXPECT_FALSE(run.step());
}

TEST(EndOfRun, ATimeThatHasPassedTodayMeansTomorrow) {
  const QDate today(2026, 3, 25);
  struct Case {
    QTime start, until;
    QDateTime end;
  } cases[] = {
      {QTime(9, 0), QTime(17, 30), QDateTime(today, QTime(17, 30))},
      {QTime(9, 0), QTime(8, 59, 59), QDateTime(today.addDays(1), QTime(8, 59, 59))},
      {QTime(9, 0), QTime(9, 0), QDateTime(today.addDays(1), QTime(9, 0))},
      {QTime(23, 59, 59), QTime(0, 0), QDateTime(today.addDays(1), QTime(0, 0))},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(endOfRun(QDateTime(today, c.start), c.until), c.end)
        << c.start.toString().toStdString() << " until " << c.until.toString().toStdString();
  }
}

}  // namespace
}  // namespace doruzudo
