// The channel pages on the running dialer: a change made on a page while a
// campaign runs reaches the channel at its next step, as the exchange's
// record of the calls shows.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTest>

#include "dialer/engine/channel_state.h"
#include "dialer/line/speech/voice.h"
#include "dialer/shell/test_voice.h"
#include "dialer/shell/ui/channel_pages_fixture.h"

namespace doruzudo {
namespace {

using PagesOnTheDialer = testing::DialerPages;

// Channel 5 starts in "Desliga", where a key 9 means nothing. Switched to
// "Transf.se 9" (with an extension typed where the focus went) while it
// dials its first number, its calls wait for key 9 and transfer on it.
TEST_F(PagesOnTheDialer, AnActionChosenWhileTheChannelDialsGovernsItsNextAnsweredCall) {
  const QStringList numbers = campaign(5, {"answer rings=1 keys=9", "answer rings=1 keys=9"});
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_EQ(control<QComboBox>("cbTransC5")->currentText(), "Desliga");
  ASSERT_NO_FATAL_FAILURE(
      runUntil([&] { return state(5) && state(5)->Status == status::kDialing; }));

  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  control<QComboBox>("cbTransC5")->setCurrentIndex(3);
  ASSERT_EQ(QApplication::focusWidget(), control("edRamalC5"));
  QTest::keyClicks(QApplication::focusWidget(), "31");
  EXPECT_EQ(key().readString("TransC5"), "NoveC5");
  EXPECT_EQ(key().readInteger("IDTransC5"), 3);
  EXPECT_EQ(key().readString("RamalC5"), "31");
  EXPECT_EQ(key().readInteger("TamDigitosC5"), 2);
  EXPECT_TRUE(control("cbFlashC5")->isEnabled());

  ASSERT_NO_FATAL_FAILURE(runToTheEnd());
  for (const QString& number : numbers) {
    const sim::CallTruth* call = callOf(number);
    ASSERT_TRUE(call) << number.toStdString();
    EXPECT_EQ(call->keys.size(), 1u);
    EXPECT_TRUE(call->flashAtMs.has_value()) << number.toStdString();
    EXPECT_EQ(call->transferredTo, QString("31")) << number.toStdString();
  }
  EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// A ring count chosen while a channel dials counts from its next call's
// first ring: that call rings the new count and is abandoned at the ring
// after it (not at its first ring). Chosen while a channel rings, it ends
// the call at the next ringback.
TEST_F(PagesOnTheDialer, ARingCountChangeReachesTheRunningEngine) {
  setting("ToquesC6", 3);
  setting("ToquesC7", 5);
  const QStringList six = campaign(6, {"ring", "ring"});
  const QStringList seven = campaign(7, {"ring"});
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_NO_FATAL_FAILURE(
      runUntil([&] { return state(6) && state(6)->Status == status::kDialing; }));
  control<QComboBox>("cbToquesC6")->setCurrentIndex(1);  // 2 rings
  EXPECT_EQ(key().readInteger("ToquesC6"), 2);
  EXPECT_EQ(dialer->core().channels()[5].Toques, 2);
  ASSERT_NO_FATAL_FAILURE(runUntil([&] { return state(7) && state(7)->RingCount == 1; }));
  control<QComboBox>("cbToquesC7")->setCurrentIndex(3);  // 4 rings, while ringing
  EXPECT_EQ(state(7)->RingCount, 4);

  ASSERT_NO_FATAL_FAILURE(runToTheEnd());
  for (const QString& number : six) {
    ASSERT_TRUE(callOf(number)) << number.toStdString();
    EXPECT_EQ(callOf(number)->ringsPlayed, 3) << number.toStdString();
  }
  ASSERT_TRUE(callOf(seven[0]));
  EXPECT_EQ(callOf(seven[0])->ringsPlayed, 2);
  auto db = dialer->database().database();
  for (int n : {6, 7}) {
    const auto rows = db->resultRows(QStringLiteral("LINHA%1").arg(n));
    ASSERT_TRUE(rows.ok());
    for (const ResultRow& row : *rows) EXPECT_EQ(row.status, calldb::kStatusNoAnswer);
  }
}

// The speech sliders give their value to the channel's voice and to the test
// voice, and nothing to the other channels' voices.
TEST_F(PagesOnTheDialer, ASpeechSliderReachesItsChannelsVoiceAndTheTestVoice) {
  ASSERT_NO_FATAL_FAILURE(start());
  const int rateOfTwo = dialer->voice(2).rate();
  control<QSlider>("tbRateC3")->setValue(4);
  control<QSlider>("tbVolumeC3")->setValue(35);
  EXPECT_EQ(key().readInteger("RateC3"), 4);
  EXPECT_EQ(key().readInteger("VolumeC3"), 35);
  EXPECT_EQ(dialer->voice(3).rate(), 4);
  EXPECT_EQ(dialer->voice(3).volume(), 35);
  EXPECT_EQ(dialer->testVoice().voice().rate(), 4);
  EXPECT_EQ(dialer->testVoice().voice().volume(), 35);
  EXPECT_EQ(dialer->voice(2).rate(), rateOfTwo);
  EXPECT_EQ(control<QLabel>("lbRateC3")->text(), "4");
  EXPECT_EQ(control<QLabel>("lbVolumeC3")->text(), "35");
  control<QSlider>("tbRateC8")->setValue(-10);
  EXPECT_EQ(control<QLabel>("lbRateC8")->text(), "-10");
}

}  // namespace
}  // namespace doruzudo
