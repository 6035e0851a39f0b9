// The channel pages on the running dialer: a change made on a page while a
// campaign runs reaches the channel at its next step, as the exchange's
// record of the calls shows.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTabWidget>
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
  scenario = "tones br\n95* answer rings=1 keys=9\n";
  ASSERT_NO_FATAL_FAILURE(createCampaign({"9500001", "9500002"}, {5}));
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_EQ(control<QComboBox>("cbTransC5")->currentText(), "Desliga");
  ASSERT_NO_FATAL_FAILURE(
      runUntil([&] { return state(5) && state(5)->Status == status::kDialing; }));

  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  control<QTabWidget>("PageControl1")->setCurrentIndex(2);  // "Mensagens"
  control<QComboBox>("cbTransC5")->setCurrentIndex(3);
  ASSERT_EQ(QApplication::focusWidget(), control("edRamalC5"));
  QTest::keyClicks(QApplication::focusWidget(), "31");
  EXPECT_EQ(key().readString("TransC5"), "NoveC5");
  EXPECT_EQ(key().readInteger("IDTransC5"), 3);
  EXPECT_EQ(key().readString("RamalC5"), "31");
  EXPECT_EQ(key().readInteger("TamDigitosC5"), 2);
  EXPECT_TRUE(control("cbFlashC5")->isEnabled());

  ASSERT_NO_FATAL_FAILURE(runToTheEnd());
  const auto five = callsOf(5);
  ASSERT_EQ(five.size(), 2u);
  for (const sim::CallTruth& call : five) {
    EXPECT_EQ(call.keys.size(), 1u);
    EXPECT_TRUE(call.flashAtMs.has_value()) << call.dialed.toStdString();
    EXPECT_EQ(call.transferredTo, QString("31")) << call.dialed.toStdString();
  }
}

// A ring count chosen while a channel dials counts from its next call's
// first ring: each call rings the new count and is abandoned at the ring
// after it (not at its first ring). Chosen while a channel rings, it ends
// that call at the next ringback.
TEST_F(PagesOnTheDialer, ARingCountChangeReachesTheRunningEngine) {
  setting("ToquesC6", 3);
  setting("ToquesC7", 5);
  scenario = "tones br\n96* ring\n";
  ASSERT_NO_FATAL_FAILURE(createCampaign({"9600001", "9600002", "9600003", "9600004"}, {6, 7}));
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
  const auto six = callsOf(6), seven = callsOf(7);
  ASSERT_GE(six.size(), 1u);
  ASSERT_GE(seven.size(), 2u);
  for (const sim::CallTruth& call : six)
    EXPECT_EQ(call.ringsPlayed, 3) << call.dialed.toStdString();
  EXPECT_EQ(seven[0].ringsPlayed, 2);
  for (size_t i = 1; i < seven.size(); ++i) EXPECT_EQ(seven[i].ringsPlayed, 5);
  const auto rows = dialer->database().database()->resultRows(kCampaign);
  ASSERT_TRUE(rows.ok());
  EXPECT_EQ(rows->size(), 4u);
  for (const ResultRow& row : *rows) EXPECT_EQ(row.status, calldb::kStatusNoAnswer);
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

// The page "Principal" shows the message file a channel page chose.
TEST_F(PagesOnTheDialer, PrincipalShowsTheMessageFileTheChannelPageChose) {
  ASSERT_NO_FATAL_FAILURE(start());
  EXPECT_EQ(control<QLabel>("lbArquivoC3")->text(), "AudioCanal3.wav");
  control<QComboBox>("AudioVozC3")->setCurrentIndex(1);
  EXPECT_EQ(control<QLabel>("lbArquivoC3")->text(), "Texto para Voz");
  control<QLineEdit>("edPathC4")->setText(dir.file("boas-vindas.wav"));  // the dialog's choice
  EXPECT_EQ(control<QLabel>("lbArquivoC4")->text(), "boas-vindas.wav");
}

}  // namespace
}  // namespace doruzudo
