// The answered call's script: the message end (row moved, the wait by mode),
// the keys (options, 9, 0), the end of the wait by mode and its failures.
#include <gtest/gtest.h>

#include <algorithm>

#include "dialer/engine/call_steps.h"
#include "dialer/engine/dialing_rules.h"

namespace doruzudo {
namespace {

// Each case pairs a channel, a call mode and TextoHab with the TimeOut interval the message end
// must set: transfer 250 ms, record 400 ms, the hang-up mode 4000 ms on channel 1 but 1000 ms on
// channel 2, and "NoveC3" 5500 ms when played but 4000 ms when spoken.
TEST(MessageEnd, MovesTheRowAndWaitsAsTheModeSays) {
  struct Case {
    int channel;
    QString trans;
    const char* textoHab;
    int waitMs;
  };
  const Case cases[] = {
      {1, mode::kTransfer, "NÃO", 250},      {1, mode::kTransfer, "SIM", 250},
      {1, mode::kHangUp, "NÃO", 4000},       {2, mode::kHangUp, "NÃO", 1000},
      {1, mode::kRecord, "SIM", 400},        {3, mode::nine(3), "NÃO", 5500},
      {3, mode::nine(3), "SIM", 4000},       {2, mode::nine(2), "SIM", 1000},
      {4, mode::blockCheck(4), "NÃO", 4000}, {1, mode::kContact, "SIM", 4000},
      {6, mode::kSurvey, "NÃO", 4000},
  };
  // A fresh FakeEngineWorld per case keeps timers, rows and results of one case out of the next.
  for (const Case& c : cases) {
    FakeEngineWorld w;
    CallSteps call(w, c.channel);
    call.settings().Trans = c.trans;
    call.settings().TextoHab = QString::fromUtf8(c.textoHab);
    call.answer();
    // TimeOut is off after the answer, so its running after endMessage proves the message end
    // started it.
    EXPECT_FALSE(call.running(Channel::TimeOut));
    call.endMessage();
    const QString what = c.trans + QStringLiteral(" ") + c.textoHab;
    EXPECT_TRUE(call.running(Channel::TimeOut)) << what.toStdString();
    EXPECT_EQ(call.ch().timer(Channel::TimeOut).interval(), c.waitMs) << what.toStdString();
    EXPECT_FALSE(call.st().Speaking);
    // A spoken message (TextoHab "SIM") leaves Status at kWaiting, a played one at kPlaying.
    EXPECT_EQ(call.st().Status, QString::fromUtf8(c.textoHab) == QStringLiteral("SIM")
                                    ? status::kWaiting
                                    : status::kPlaying);
    // The row has left the campaign's list, and its result row carries kStatusAnswered and the
    // dialed number; the green title comes with that move.
    EXPECT_FALSE(call.row().has_value()) << what.toStdString();
    ASSERT_TRUE(call.result().has_value());
    EXPECT_EQ(call.result()->status, calldb::kStatusAnswered);
    EXPECT_EQ(call.result()->telefone, CallSteps::kNumber);
    EXPECT_EQ(w.view.titleColour(c.channel), ChannelView::kColourGreen);
  }
}

// The database is away only during endMessage, so the move fails there; it is back before the row
// is read, so the read itself works.
TEST(MessageEnd, ARowThatCannotMoveStaysToBeDialedAgainAndTheCallEnds) {
  FakeEngineWorld w;
  CallSteps call(w, 1);
  call.answer();
  w.connected = false;
  call.endMessage();
  EXPECT_EQ(w.count(QStringLiteral("Erro ao copiar registro no banco de dados.")), 1);
  w.connected = true;
  // The row stays in the list with its Answered status, no result row exists, and the call still
  // ends through the TimeOut path.
  EXPECT_EQ(call.row()->status, calldb::kStatusAnswered);
  EXPECT_FALSE(call.result().has_value());
  // 4000 ms of TimeOut plus tDesliga's 50 ms, with 10 ms of slack.
  EXPECT_TRUE(call.releasedWithin(4000 + 50 + 10));
}

// The campaign's result table is missing: an answered number cannot move.
// It is held, never dialed again (however many passes follow), told once,
// and moved with its result once the table is back.
TEST(MessageEnd, AnAnsweredNumberThatCannotMoveIsNeverDialedAgain) {
  FakeEngineWorld w;
  CallSteps call(w, 1);
  // Dropping the result table makes every move fail while the list table stays readable.
  ASSERT_TRUE(w.db->connection().exec("DROP TABLE \"CAMP1\"").ok());
  call.toWait();
  // Twenty minutes of dialing passes: the held row is seized once (a single OffHook), logged once
  // and marked kBusyHeld instead of being claimed again.
  w.scheduler.advance(20 * 60 * 1000);
  const auto commands = w.commands(1);
  EXPECT_EQ(std::count(commands.begin(), commands.end(), LineCommand::OffHook), 1);
  EXPECT_EQ(w.count(QStringLiteral("Erro ao copiar registro no banco de dados.")), 1);
  EXPECT_EQ(call.row()->busy, calldb::kBusyHeld);

  // Once the table exists again, Button27Click and six seconds move the held row with its Answered
  // result.
  ASSERT_TRUE(w.db->createResultTable(call.campaign()).ok());
  w.build().Button27Click();
  w.scheduler.advance(6000);
  EXPECT_FALSE(call.row().has_value());
  ASSERT_TRUE(call.result().has_value());
  EXPECT_EQ(call.result()->status, calldb::kStatusAnswered);
}

// Storing the answer failed (the database was away): the message end stores
// it before moving the row, never moving a row without its result.
TEST(MessageEnd, AnAnswerThatWasNotStoredIsStoredBeforeTheRowMoves) {
  FakeEngineWorld w;
  CallSteps call(w, 1);
  call.toRingback();
  call.ring();
  // The database drops out while the voice burst is classed, so the answer is detected (Answered
  // is set) but the row's Status stays empty.
  w.connected = false;
  call.burst(300, 400);  // the voice that answers
  w.scheduler.advance(500);
  ASSERT_TRUE(call.st().Answered);
  w.connected = true;
  ASSERT_TRUE(call.row().has_value());
  EXPECT_TRUE(call.row()->status.isEmpty());
  // endMessage must store the missing Answered status first and then move the row, without logging
  // the copy error.
  call.endMessage();
  ASSERT_TRUE(call.result().has_value());
  EXPECT_EQ(call.result()->status, calldb::kStatusAnswered);
  EXPECT_EQ(w.count(QStringLiteral("Erro ao copiar registro no banco de dados.")), 0);
}

TEST(MessageEnd, HangUpModesReleaseFiftyMillisecondsAfterTheWait) {
  for (const QString& trans :
       {mode::kHangUp, mode::nine(1), mode::kContact, mode::kSurvey, QStringLiteral("??")}) {
    FakeEngineWorld w;
    CallSteps call(w, 1);
    call.settings().Trans = trans;
    call.toWait();
    // The wait is read from the timer, not fixed, since it differs by mode.
    const int wait = call.ch().timer(Channel::TimeOut).interval();
    w.scheduler.advance(wait);
    EXPECT_FALSE(call.running(Channel::TimeOut)) << trans.toStdString();
    EXPECT_EQ(call.ch().timer(Channel::TimeOut).interval(), 4000);
    EXPECT_EQ(call.ch().timer(Channel::tDesliga).interval(), 50) << trans.toStdString();
    EXPECT_TRUE(call.releasedWithin(50)) << trans.toStdString();
    EXPECT_EQ(call.flashes(), 0);
  }
}

// Survey mode with three option keys; the third option has an empty confirmation path, which
// WithoutAConfirmationTheCallEndsAtOnce relies on.
class OptionKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    call.settings().Trans = mode::kSurvey;
    call.settings().Digito = {'1', '2', '3'};
    call.settings().TextoDigito = {QStringLiteral("Ótimo"), QStringLiteral("Bom"),
                                   QStringLiteral("Ruim")};
    call.settings().PathDigito = {QStringLiteral("/msg/obrigado1.wav"),
                                  QStringLiteral("/msg/obrigado2.wav"), QString()};
  }
  FakeEngineWorld w;
  CallSteps call{w, 1};
};

// A key while the message plays is ignored; the same key after the message end stores "Ótimo",
// stops TimeOut and plays its confirmation.
TEST_F(OptionKeys, AKeyDuringTheMessageIsIgnoredAndTheSameKeyAfterItIsStored) {
  call.answer();
  call.audio().key('1');
  EXPECT_TRUE(call.audio().files(Player::Reply).empty());
  call.endMessage();
  call.audio().key('1');
  EXPECT_EQ(w.view.statusLabel(1), label::kRegistering);
  EXPECT_FALSE(call.running(Channel::TimeOut));
  EXPECT_EQ(call.result()->opcao1, QStringLiteral("Ótimo"));
  EXPECT_EQ(call.audio().files(Player::Reply),
            std::vector<QString>{QStringLiteral("/msg/obrigado1.wav")});
  // The release waits for the confirmation's play-done; tDesliga only starts once the reply player
  // finishes.
  EXPECT_FALSE(call.running(Channel::tDesliga));
  call.audio().finish(Player::Reply);  // the confirmation ends the call
  EXPECT_TRUE(call.releasedWithin(600));
}

// Each case builds its own world but copies the fixture's keys and texts: "Contato" takes only the
// first two keys, the hang-up mode none, and key 4 is no option in any mode.
TEST_F(OptionKeys, EachModeTakesItsOwnKeys) {
  struct Case {
    QString trans;
    char key;
    QString stored;  // empty: the key is ignored
  };
  const Case cases[] = {
      {mode::kSurvey, '2', QStringLiteral("Bom")},
      {mode::kSurvey, '3', QStringLiteral("Ruim")},
      {mode::kContact, '2', QStringLiteral("Bom")},
      {mode::kContact, '3', QString()},  // Digito3 is no option of "Contato"
      {mode::kHangUp, '1', QString()},
      {mode::kSurvey, '4', QString()},
  };
  for (const Case& c : cases) {
    FakeEngineWorld world;
    CallSteps other(world, 1);
    other.settings().Trans = c.trans;
    other.settings().Digito = call.settings().Digito;
    other.settings().TextoDigito = call.settings().TextoDigito;
    other.toWait();
    other.audio().key(c.key);
    EXPECT_EQ(other.result()->opcao1, c.stored) << c.trans.toStdString() << c.key;
    // TimeOut keeps running exactly when the key was ignored, and stops when an option was stored.
    EXPECT_EQ(other.running(Channel::TimeOut), c.stored.isEmpty()) << c.key;
  }
}

// Key 3 has no confirmation file, so tDesliga starts at the key itself.
TEST_F(OptionKeys, WithoutAConfirmationTheCallEndsAtOnce) {
  call.toWait();
  call.audio().key('3');
  EXPECT_EQ(call.result()->opcao1, QStringLiteral("Ruim"));
  EXPECT_TRUE(call.running(Channel::tDesliga));
  EXPECT_TRUE(call.releasedWithin(600));
}

// An answer met a full database disk and was lost: it is logged, the call
// ends, and the answer is stored by a retry once the database takes it.
TEST_F(OptionKeys, AnAnswerThatCannotBeStoredIsLoggedKeptAndStoredLater) {
  // The trigger aborts every UPDATE on the campaign table with SQLite's full-disk message, so
  // storing the option fails while reads go on working.
  call.toWait();
  ASSERT_TRUE(w.db->connection()
                  .exec(("CREATE TRIGGER full_disk BEFORE UPDATE ON \"" + call.campaign() +
                         "\" BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END")
                            .toUtf8()
                            .constData())
                  .ok());
  call.audio().key('1');
  EXPECT_EQ(w.count(QStringLiteral("Erro ao registrar opção no banco de dados.")), 1);
  call.audio().finish(Player::Reply);
  EXPECT_TRUE(call.releasedWithin(600));
  EXPECT_TRUE(call.result()->opcao1.isEmpty());
  // keptOptions counts answers held for a later retry; the call has ended regardless.
  EXPECT_EQ(w.engine->keptOptions(), 1);

  // Three retry periods with the trigger still in place keep the answer kept; one period after
  // dropping it stores "Ótimo", and the error is not logged a second time.
  w.scheduler.advance(3 * Engine::kKeptRetryMs);
  EXPECT_EQ(w.engine->keptOptions(), 1) << "still failing: still kept";
  ASSERT_TRUE(w.db->connection().exec("DROP TRIGGER full_disk").ok());
  w.scheduler.advance(Engine::kKeptRetryMs);
  EXPECT_EQ(w.engine->keptOptions(), 0);
  EXPECT_EQ(call.result()->opcao1, call.settings().TextoDigito.at(0));
  EXPECT_EQ(w.count(QStringLiteral("Erro ao registrar opção no banco de dados.")), 1);
}

// Key 9 in "NoveC<n>": channels 1 to 4 stop the wait for the announcement,
// 5 to 8 let it run; without an announcement 5 to 8 flash with 2000 ms.
TEST(Key9, TransfersOnRequestByChannelAndAnnouncement) {
  // Channels 1 to 4 stop TimeOut at the key, 5 to 8 leave it running while the announcement plays;
  // tTrans is 300 + 3000 ms in every case but channel 5 without an announcement, where it is 300 +
  // 2000 ms.
  struct Case {
    int channel;
    bool announcement;
    bool waitRuns;  // after the key
    int transMs;    // tTrans once the flash went out
  };
  const Case cases[] = {
      {1, true, false, 300 + 3000}, {4, true, false, 300 + 3000},  {5, true, true, 300 + 3000},
      {8, true, true, 300 + 3000},  {1, false, false, 300 + 3000}, {5, false, false, 300 + 2000},
  };
  for (const Case& c : cases) {
    FakeEngineWorld w;
    CallSteps call(w, c.channel);
    call.settings().Trans = mode::nine(c.channel);
    // failFile makes the announcement unplayable, which is the no-announcement case.
    if (!c.announcement) call.audio().failFile(call.announcement());
    call.toWait();
    call.audio().key('9');
    EXPECT_EQ(call.running(Channel::TimeOut), c.waitRuns) << c.channel << c.announcement;
    // With an announcement the flash waits for its reply play to end; finishing it triggers the
    // transfer.
    if (c.announcement) {
      EXPECT_EQ(call.audio().files(Player::Reply), std::vector<QString>{call.announcement()});
      EXPECT_EQ(call.flashes(), 0);
      call.audio().finish(Player::Reply);
    }
    EXPECT_FALSE(call.running(Channel::TimeOut));
    EXPECT_EQ(w.view.statusLabel(c.channel), label::kTransferring);
    EXPECT_EQ(call.flashes(), 1) << c.channel << c.announcement;
    EXPECT_EQ(call.ch().timer(Channel::tTrans).interval(), c.transMs) << c.channel;
    EXPECT_TRUE(call.running(Channel::tTrans));
  }
}

// Channel 6's wait is 5500 ms: key 9 at 5000 ms starts the announcement, and the wait ends 500 ms
// later while it still plays.
TEST(Key9, OnChannelsFiveToEightAWaitThatEndsFirstHangsUp) {
  FakeEngineWorld w;
  CallSteps call(w, 6);
  call.settings().Trans = mode::nine(6);
  call.toWait();
  w.scheduler.advance(5000);
  call.audio().key('9');
  w.scheduler.advance(500);  // the wait of 5.5 s ends while the announcement plays
  // The ended wait wins over the transfer: the release comes within 50 ms, no flash is sent, and
  // the announcement is stopped once.
  EXPECT_TRUE(call.releasedWithin(50));
  EXPECT_EQ(call.flashes(), 0);
  EXPECT_EQ(call.audio().stops(Player::Reply), 1);
}

TEST(Key9, OtherModesIgnoreIt) {
  FakeEngineWorld w;
  CallSteps call(w, 1);
  // "NoveC2" on channel 1 names another channel, so key 9 does nothing: the wait runs on and no
  // reply plays.
  call.settings().Trans = mode::nine(2);  // another channel's word
  call.toWait();
  call.audio().key('9');
  EXPECT_TRUE(call.running(Channel::TimeOut));
  EXPECT_TRUE(call.audio().files(Player::Reply).empty());
}

TEST(Key0, RepeatsAnAudioMessageAtOnceAndOnceMoreThroughTZero) {
  FakeEngineWorld w;
  CallSteps call(w, 1);
  call.toWait();
  // Key 0 on a played message stops TimeOut, replays the file at once (second play) and starts
  // tZero; tZero's 500 ms bring the third play.
  call.audio().key('0');
  EXPECT_FALSE(call.running(Channel::TimeOut));
  EXPECT_TRUE(call.running(Channel::tZero));
  EXPECT_EQ(call.audio().files(Player::Message).size(), 2u);
  EXPECT_EQ(w.view.titleColour(1), ChannelView::kColourRed);
  w.scheduler.advance(500);
  EXPECT_EQ(call.audio().files(Player::Message).size(), 3u);
  // The repeated message's end restarts TimeOut but the result table keeps a single row.
  call.endMessage();  // the row moved already: nothing is inserted twice
  EXPECT_TRUE(call.running(Channel::TimeOut));
  EXPECT_EQ(w.view.titleColour(1), ChannelView::kColourRed);
  EXPECT_EQ(w.db->resultRows(call.campaign())->size(), 1u);
}

TEST(Key0, RepeatsASpokenMessageAfterAPauseDuringWhichKeysWait) {
  FakeEngineWorld w;
  CallSteps call(w, 1);
  call.settings().TextoHab = QStringLiteral("SIM");
  call.settings().Trans = mode::kContact;
  call.settings().Digito = {'1', '2', 0};
  // Keys 1 and 2 are options in "Contato", so key 1 would be stored if it were heard.
  call.toWait();
  call.audio().key('0');
  // A spoken repeat uses neither TimeOut nor tZero: a 250 ms pause runs first, so at 249 ms one
  // speech exists and at 250 ms two.
  EXPECT_FALSE(call.running(Channel::TimeOut));
  EXPECT_FALSE(call.running(Channel::tZero));
  call.audio().key('1');  // within the pause: not heard
  w.scheduler.advance(249);
  EXPECT_EQ(call.voice().spoken().size(), 1);
  w.scheduler.advance(1);
  EXPECT_EQ(call.voice().spoken().size(), 2);
  EXPECT_TRUE(call.st().Speaking);
  EXPECT_EQ(w.view.titleColour(1), ChannelView::kColourRed);
  call.endMessage();
  EXPECT_TRUE(call.running(Channel::TimeOut));
  // Key 1 was pressed inside the pause and is not stored even after the message end.
  EXPECT_TRUE(call.result()->opcao1.isEmpty());
}

TEST(Key0, ARepeatThatCannotPlayIsLoggedAndTheWaitGoesOn) {
  FakeEngineWorld w;
  CallSteps call(w, 2);
  call.toWait();
  // Making the message file unplayable makes the key-0 repeat fail; the error names channel 2.
  call.audio().failFile(QStringLiteral("/msg/oferta.wav"));
  call.audio().key('0');
  EXPECT_EQ(w.count(QStringLiteral("Erro ao reproduzir audio do Canal 2.")), 1);
  // The failed repeat leaves TimeOut running and tZero off, so the call still ends by its wait and
  // tDesliga.
  EXPECT_TRUE(call.running(Channel::TimeOut));
  EXPECT_FALSE(call.running(Channel::tZero));
  EXPECT_TRUE(call.releasedWithin(4000 + 50 + 10));
}

TEST(Key0, IsNotHeardOnceTheWaitHasEndedInAnAction) {
  FakeEngineWorld w;
  CallSteps call(w, 1);
  call.settings().Trans = mode::kTransfer;
  call.settings().Ramal = QStringLiteral("21");
  // With the announcement failing, the transfer mode flashes when the 250 ms wait ends.
  call.audio().failFile(call.announcement());
  call.toWait();
  w.scheduler.advance(250);  // the flash
  call.audio().key('0');
  // 3300 ms of tTrans and one more second: key 0 after the flash replayed nothing and no second
  // flash followed.
  w.scheduler.advance(3300 + 1000);
  EXPECT_EQ(call.audio().files(Player::Message).size(), 1u);
  EXPECT_EQ(call.flashes(), 1);
  EXPECT_FALSE(call.running(Channel::TimeOut));
}

TEST(TransferBlock, TheWindowsBoundsBlockAndTheTransferWaitsOutsideThem) {
  GeneralSettings general;
  // The third window runs 12:00:00 to 13:00:59; both bounds block, and 13:00:59.900 still counts,
  // so the end is inclusive to the second.
  general.HoraWindows.at(2) = {QTime(12, 0, 0), QTime(13, 0, 59)};
  EXPECT_FALSE(inTransferBlockWindow(general, QTime(11, 59, 59)));
  EXPECT_TRUE(inTransferBlockWindow(general, QTime(12, 0, 0)));
  EXPECT_TRUE(inTransferBlockWindow(general, QTime(13, 0, 59, 900)));
  EXPECT_FALSE(inTransferBlockWindow(general, QTime(13, 1, 0)));

  for (const QTime& at : {QTime(12, 0, 0), QTime(13, 0, 59), QTime(13, 1, 0)}) {
    FakeEngineWorld w;
    w.general.HoraWindows.at(2) = general.HoraWindows.at(2);
    CallSteps call(w, 7);
    call.settings().Trans = mode::blockCheck(7);
    call.toWait();
    // The clock is set 4000 ms before `at`, so channel 7's 4000 ms wait ends exactly at `at`.
    w.scheduler.setNow(QDateTime(w.scheduler.today(), at).addMSecs(-4000));
    w.scheduler.advance(4000);
    const bool blocked = at != QTime(13, 1, 0);
    EXPECT_EQ(call.flashes(), blocked ? 0 : 1) << at.toString().toStdString();
    EXPECT_EQ(call.running(Channel::tTrans), !blocked);
    // A blocked transfer becomes a hang-up (tDesliga 50 ms, no flash); outside the window the
    // flash goes out, tTrans runs and tDesliga keeps 600 ms.
    EXPECT_EQ(call.ch().timer(Channel::tDesliga).interval(), blocked ? 50 : 600);
  }
}

TEST(TransferMode, TheAnnouncementPlaysFirstWhenThereIsOne) {
  for (bool announcement : {true, false}) {
    FakeEngineWorld w;
    CallSteps call(w, 1);
    call.settings().Trans = mode::kTransfer;
    if (!announcement) call.audio().failFile(call.announcement());
    call.toWait();
    // At 249 ms nothing has happened; at 250 ms the wait ends and either the announcement plays on
    // the reply player or the flash goes out at once.
    w.scheduler.advance(249);
    EXPECT_EQ(call.flashes(), 0);
    w.scheduler.advance(1);
    EXPECT_EQ(call.audio().files(Player::Reply).size(), announcement ? 1u : 0u);
    if (announcement) {
      EXPECT_EQ(call.flashes(), 0);
      EXPECT_FALSE(call.running(Channel::tTrans));
      call.audio().finish(Player::Reply);
    }
    EXPECT_EQ(call.flashes(), 1) << announcement;
    EXPECT_EQ(w.view.statusLabel(1), label::kTransferring);
    // With or without the announcement, tTrans is set to 3300 ms.
    EXPECT_EQ(call.ch().timer(Channel::tTrans).interval(), 3300);
  }
}

// A speech that outlives its call (the release does not stop the voice)
// starts no wait and does not deafen the next call.
TEST(MessageEnd, ASpeechEndingAfterTheReleaseIsNotTheNextCallsMessageEnd) {
  FakeEngineWorld w;
  CallSteps call(w, 1);
  call.settings().TextoHab = QStringLiteral("SIM");
  call.answer();
  // Starting tDesliga by hand releases the call while the speech still runs, since the release
  // does not stop the voice.
  call.ch().timer(Channel::tDesliga).start();
  ASSERT_TRUE(call.releasedWithin(600));
  // A second number is queued so the next dialing step has a row to claim.
  ASSERT_TRUE(w.db->insertNumber(QStringLiteral("5550000"), call.campaign(), 1).ok());
  // The late end of speech only clears Speaking: no TimeOut starts and the first number's row is
  // not moved.
  call.voice().finish();
  EXPECT_FALSE(call.st().Speaking);
  EXPECT_FALSE(call.running(Channel::TimeOut));
  EXPECT_TRUE(call.row().has_value());  // the first number was not moved

  // tCall's 5500 ms, one second of settling, tDisca's 2000 ms, and seven digit plays for "5550000"
  // bring the next call to await ringback.
  w.scheduler.advance(5500 + 1000 + 2000 + 7 * FakeEngineWorld::kDigitMs);
  ASSERT_EQ(call.st().Status, status::kAwaitRingback);
  // Four bursts of 425 and 250 are classed as busy, so the late end of speech left the next call's
  // tone handling working.
  for (int k = 0; k < 4; ++k) call.burst(425, 250);
  EXPECT_EQ(w.view.statusLabel(1), label::kBusy);
}

}  // namespace
}  // namespace doruzudo
