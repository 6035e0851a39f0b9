// The transfer to an extension (the digits, the release after them, no
// extension) and the party recording (its start, its three ends, the row it
// completes and the failures on the way).
#include <gtest/gtest.h>

#include "dialer/engine/call_steps.h"
#include "dialer/line/audio/call_recorder_file.h"

namespace doruzudo {
namespace {

// Path of the sound file for one digit, in the program folder's digitos/ subfolder; for '7' it is
// kProgramFolder followed by digitos/7.wav.
QString digitFile(QChar c) {
  return FakeEngineWorld::kProgramFolder + QStringLiteral("digitos/") + c + QStringLiteral(".wav");
}

// Runs the same timeline for one, four and six digits, each in a fresh world. The announcement is
// made to fail and each digit file ends 100 ms after it starts, so the digits follow one another
// with no gap; for 2345 they start 0, 100, 200 and 300 ms after the transfer log line.
TEST(Transfer, DialsTheExtensionDigitsBackToBackAndReleasesTwoSecondsLater) {
  for (const QString& ramal :
       {QStringLiteral("2"), QStringLiteral("2345"), QStringLiteral("123456")}) {
    FakeEngineWorld w;
    CallSteps call(w, 1);
    call.settings().Trans = mode::kTransfer;
    call.settings().Ramal = ramal;
    call.settings().TamDigitos = static_cast<int>(ramal.size());
    call.audio().failFile(call.announcement());
    call.audio().setAutoFinish(Player::Extension, 100);
    call.toWait();
    w.scheduler.advance(250);  // the flash
    ASSERT_EQ(call.flashes(), 1);
    // One millisecond short of 3300 ms after the flash, no digit has been played; the next
    // millisecond brings the transfer log line.
    w.scheduler.advance(3300 - 1);
    EXPECT_TRUE(call.audio().files(Player::Extension).empty());
    w.scheduler.advance(1);
    EXPECT_EQ(w.count(QStringLiteral("Transferindo ligação no canal 1")), 1);
    // After 100 ms for each digit but the last, every digit file has been started in order, and
    // ExtDigits begins with the first digit.
    w.scheduler.advance(100 * (ramal.size() - 1));
    std::vector<QString> expected;
    for (QChar c : ramal) expected.push_back(digitFile(c));
    EXPECT_EQ(call.audio().files(Player::Extension), expected) << ramal.toStdString();
    EXPECT_EQ(call.st().ExtDigits.at(0), ramal.left(1));
    w.scheduler.advance(100);  // the last digit ended
    // Once the last digit ends, tDesliga is armed for 2000 ms: the call is not released 1990 ms
    // on, but is released within the next 20 ms.
    EXPECT_EQ(call.ch().timer(Channel::tDesliga).interval(), 2000);
    EXPECT_FALSE(call.releasedWithin(1990));
    EXPECT_TRUE(call.releasedWithin(20)) << ramal.toStdString();
  }
}

// Here the announcement is not made to fail and Ramal stays unset. 7300 ms after the wait starts
// there has been one flash, no digit file and no answer, and the stream still runs.
TEST(Transfer, WithoutAnExtensionTheCallIsReleasedFiftyMillisecondsAfterTTrans) {
  FakeEngineWorld w;
  CallSteps call(w, 3);
  call.settings().Trans = mode::blockCheck(3);
  call.toWait();
  w.scheduler.advance(4000 + 3300);
  EXPECT_EQ(call.flashes(), 1);
  EXPECT_TRUE(call.audio().files(Player::Extension).empty());
  EXPECT_FALSE(call.st().Answered);
  EXPECT_TRUE(call.audio().streaming());
  EXPECT_TRUE(call.releasedWithin(50));
}

// No auto-finish is set, so digit 2 plays until it is finished by hand 3550 ms in. Digit 7 is set
// to fail: the failure is logged once and the call is released within 600 ms.
TEST(Transfer, AnExtensionDigitThatCannotPlayIsLoggedAndTheCallReleased) {
  FakeEngineWorld w;
  CallSteps call(w, 1);
  call.settings().Trans = mode::kTransfer;
  call.settings().Ramal = QStringLiteral("27");
  call.audio().failFile(call.announcement());
  call.audio().failFile(digitFile(QLatin1Char('7')));
  call.toWait();
  w.scheduler.advance(250 + 3300);
  call.audio().finish(Player::Extension);
  EXPECT_EQ(w.count(QStringLiteral("Erro ao reproduzir o dígito 7 no Canal 1.")), 1);
  EXPECT_TRUE(call.releasedWithin(600));
}

// Fixture for channel 5. Tests that need a fresh world for each case build their own
// FakeEngineWorld and CallSteps, and set Trans themselves.
class Recording : public ::testing::Test {
 protected:
  void SetUp() override { call.settings().Trans = mode::kRecord; }
  // The message ends and the recording starts 400 ms later.
  void startRecording() {
    call.toWait();
    w.scheduler.advance(400);
    ASSERT_TRUE(call.st().Recording);
  }
  // The first stored recording row, or nullopt when none is stored.
  std::optional<RecordingRow> row() {
    const auto rows = *w.db->allRecordings();
    if (rows.empty()) return std::nullopt;
    return rows.front();
  }

  FakeEngineWorld w;
  CallSteps call{w, 5};
};

// Checks the 400 ms edge to the millisecond. Starting sets the status, the label, the recorder and
// tTempoMax, and inserts the row at once: its id goes to RecordingId, and it holds CANAL 5,
// channel 5 and the recorder's file.
TEST_F(Recording, StartsFourHundredMillisecondsAfterTheMessage) {
  call.toWait();
  w.scheduler.advance(399);
  EXPECT_FALSE(call.st().Recording);
  w.scheduler.advance(1);
  EXPECT_TRUE(call.st().Recording);
  EXPECT_EQ(call.st().Status, status::kRecording);
  EXPECT_EQ(w.view.statusLabel(5), label::kRecording);
  EXPECT_TRUE(call.audio().recording());
  EXPECT_TRUE(call.running(Channel::tTempoMax));
  ASSERT_TRUE(row().has_value());
  EXPECT_EQ(call.st().RecordingId, row()->id);
  EXPECT_EQ(row()->ramal, QStringLiteral("CANAL 5"));
  EXPECT_EQ(row()->nCanal, QStringLiteral("5"));
  EXPECT_EQ(row()->path, call.audio().recordingFile());
  EXPECT_TRUE(w.messages().contains(QStringLiteral("Iniciando Gravação do Canal 5")));
}

// Each end completes the row, stops the recording (150 ms) and releases.
TEST_F(Recording, EndsBySilenceByTheMinuteOrByTheBusyTone) {
  enum class End { Silence, Minute, Busy };
  for (End end : {End::Silence, End::Minute, End::Busy}) {
    FakeEngineWorld world;
    CallSteps c(world, 5);
    c.settings().Trans = mode::kRecord;
    c.toWait();
    world.scheduler.advance(400);
    ASSERT_TRUE(c.st().Recording);
    int endsAtMs = 0;
    // Silence: 3000 ms of talk, then 4000 ms of silence broken by a word. The 10000 ms count
    // starts again at the second silenceStart, so the recording ends 17000 ms after it began.
    if (end == End::Silence) {
      world.scheduler.advance(3000);
      c.audio().silenceStart();
      world.scheduler.advance(4000);
      c.audio().silenceEnd();  // a word: the count starts again
      c.audio().silenceStart();
      endsAtMs = 10000;
    } else if (end == End::Minute) {
      endsAtMs = 60000;
    } else {
      world.scheduler.advance(5000);
      for (int k = 0; k < 3; ++k) {
        c.burst(425, 290);  // up to 299 ms counts while recording
        world.scheduler.advance(500);
      }
      c.burst(425, 250);
    }
    // For the timed ends, the recording still runs one millisecond short and ends on the last
    // millisecond.
    if (endsAtMs > 0) {
      world.scheduler.advance(endsAtMs - 1);
      EXPECT_TRUE(c.st().Recording) << static_cast<int>(end);
      world.scheduler.advance(1);
    }
    EXPECT_FALSE(c.st().Recording) << static_cast<int>(end);
    EXPECT_EQ(world.count(QStringLiteral("Finalizando Gravação do Canal 5")), 1);
    if (end == End::Busy) {
      EXPECT_EQ(world.view.statusLabel(5), label::kWaiting);
    }
    const auto recorded = *world.db->allRecordings();
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].destino, CallSteps::kNumber);
    EXPECT_EQ(recorded[0].origem, c.campaign());
    // horaFin is the current time of day with its milliseconds dropped: 7.400 s past the minute is
    // stored as 7.000 s.
    EXPECT_EQ(recorded[0].horaFin,
              world.scheduler.timeOfDay().addMSecs(-world.scheduler.timeOfDay().msec()));
    // After kStopWaitMs the recorder is off and the status is back to waiting. BusyCount is 0 in
    // every case, the busy end included.
    world.scheduler.advance(CallRecorder::kStopWaitMs);
    EXPECT_FALSE(c.audio().recording());
    EXPECT_EQ(c.st().Status, status::kWaiting);
    EXPECT_TRUE(c.releasedWithin(600)) << static_cast<int>(end);
    EXPECT_EQ(c.st().BusyCount, 0);
  }
}

// What the party does before and during the recording that must not end it:
// listening quietly to the message, and a voice between busy-like bursts.
TEST_F(Recording, TheQuietMessageAndTheVoiceBetweenBurstsDoNotEndIt) {
  // Silence that began before the recording does not shorten it: the 10000 ms count from the
  // recording's start, 400 ms after the message.
  call.toWait();
  call.audio().silenceStart();  // quiet while the message ended
  w.scheduler.advance(400);
  ASSERT_TRUE(call.st().Recording);
  w.scheduler.advance(9999);
  EXPECT_TRUE(call.st().Recording) << "ten seconds count from the recording's start";
  w.scheduler.advance(1);
  EXPECT_FALSE(call.st().Recording);

  FakeEngineWorld world;
  CallSteps c(world, 5);
  c.settings().Trans = mode::kRecord;
  c.toWait();
  world.scheduler.advance(400);
  // Each 430 Hz, 260 ms burst is followed by an 800 Hz burst, so the run of busy-like bursts never
  // reaches four.
  for (int k = 0; k < 3; ++k) {
    c.burst(430, 260);  // a vowel that looks like a busy burst
    world.scheduler.advance(300);
    c.burst(800, 300);  // the rest of the word
    world.scheduler.advance(300);
  }
  c.burst(430, 260);
  EXPECT_TRUE(c.st().Recording) << "never four busy bursts in a row";
  // The last 430 Hz burst and three 425 Hz bursts, 250 ms apart, make four in a row.
  for (int k = 0; k < 3; ++k) {
    world.scheduler.advance(250);
    c.burst(425, 250);
  }
  EXPECT_FALSE(c.st().Recording) << "the busy tone after the hang-up";
}

// With the recorder refusing to start, nothing is recorded 400 ms on, the stream error is logged
// and the call is released within 50 ms.
TEST_F(Recording, ARecordingThatDoesNotStartReleasesTheCall) {
  call.audio().refuseRecording(true);
  call.toWait();
  w.scheduler.advance(400);
  EXPECT_FALSE(call.st().Recording);
  EXPECT_TRUE(w.messages().contains(QStringLiteral("Erro no stream do canal 5")));
  EXPECT_TRUE(call.releasedWithin(50));
}

// The database is cut after the row was inserted, so completing the row at the minute fails. The
// failure is logged once, yet the recorder still stops and the call is released.
TEST_F(Recording, ARowThatCannotBeCompletedIsLoggedAndTheCallStillEnds) {
  startRecording();
  w.connected = false;
  w.scheduler.advance(60000);
  EXPECT_EQ(w.count(QStringLiteral("Erro ao finalizar registro da gravação no Canal 5.")), 1);
  EXPECT_TRUE(call.releasedWithin(CallRecorder::kStopWaitMs + 600));
  EXPECT_FALSE(call.audio().recording());
}

// The row could not be inserted when the recording began: it is inserted,
// complete, when the recording ends, so the recording can be found.
TEST_F(Recording, ARecordingThatBeganWithoutItsRowGetsItAtTheEnd) {
  // A SQLite trigger aborts every insert into registro. The row therefore cannot be written when
  // the recording starts, and RecordingId stays 0.
  ASSERT_TRUE(w.db->connection()
                  .exec("CREATE TRIGGER no_insert BEFORE INSERT ON registro "
                        "BEGIN SELECT RAISE(ABORT, 'locked'); END")
                  .ok());
  startRecording();
  EXPECT_EQ(call.st().RecordingId, 0);
  EXPECT_FALSE(row().has_value());
  // Once the trigger is dropped, the minute's end inserts the whole row. horaIni lies 60 s (±1)
  // before horaFin, so it holds the recording's start, not the time of the insert.
  ASSERT_TRUE(w.db->connection().exec("DROP TRIGGER no_insert").ok());
  w.scheduler.advance(60000);
  ASSERT_TRUE(row().has_value());
  EXPECT_EQ(row()->path, call.audio().recordingFile());
  EXPECT_EQ(row()->ramal, QStringLiteral("CANAL 5"));
  EXPECT_NEAR(row()->horaIni.secsTo(row()->horaFin), 60, 1) << "started when the recording did";
  EXPECT_EQ(row()->destino, CallSteps::kNumber);
  EXPECT_EQ(row()->origem, call.campaign());
  EXPECT_TRUE(call.releasedWithin(CallRecorder::kStopWaitMs + 600));
}

// Failing at the end too, the finished row is kept and written before the
// next recording's own row, or by the recorder's retry.
TEST_F(Recording, ARowThatFailsAtBothEndsIsWrittenBeforeTheNextRecordingOrLater) {
  // The trigger stays in place through the minute, so the row fails at both ends and the recorder
  // keeps it.
  ASSERT_TRUE(w.db->connection()
                  .exec("CREATE TRIGGER no_insert BEFORE INSERT ON registro "
                        "BEGIN SELECT RAISE(ABORT, 'locked'); END")
                  .ok());
  startRecording();
  const QString first = call.audio().recordingFile();
  w.scheduler.advance(60000);
  ASSERT_TRUE(call.releasedWithin(CallRecorder::kStopWaitMs + 600));
  EXPECT_FALSE(row().has_value());
  EXPECT_EQ(w.recorder.keptRows(), 1);

  ASSERT_TRUE(w.db->connection().exec("DROP TRIGGER no_insert").ok());
  // A new number and the same wait as in TheNextCallHearsBusyAsUsual bring the channel to await
  // ringback. Ringing, a burst, the message's end and 400 ms then start a second recording.
  ASSERT_TRUE(w.db->insertNumber(QStringLiteral("5550000"), call.campaign(), 1).ok());
  w.scheduler.advance(5500 + 1000 + 2000 + 7 * FakeEngineWorld::kDigitMs);
  ASSERT_EQ(call.st().Status, status::kAwaitRingback);
  call.ring();
  call.burst(300, 400);
  w.scheduler.advance(500);
  call.endMessage();
  w.scheduler.advance(400);
  ASSERT_TRUE(call.st().Recording);
  // Both rows are stored: the kept row, found by the first recording's file and complete, and the
  // new recording's own row with the larger id.
  const auto rows = *w.db->allRecordings();
  ASSERT_EQ(rows.size(), 2u);
  const auto kept = std::find_if(rows.begin(), rows.end(),
                                 [&](const RecordingRow& r) { return r.path == first; });
  ASSERT_NE(kept, rows.end());
  EXPECT_EQ(kept->destino, CallSteps::kNumber);
  EXPECT_EQ(kept->origem, call.campaign());
  EXPECT_NEAR(kept->horaIni.secsTo(kept->horaFin), 60, 1);
  EXPECT_EQ(call.st().RecordingId, std::max(rows[0].id, rows[1].id)) << "the new one is its own";
  EXPECT_EQ(w.recorder.keptRows(), 0);

  // Without a next recording, the retry writes it once the database is back.
  FakeEngineWorld world;
  // A fresh world with the trigger in place from the start. The row is kept after 60400 ms, three
  // retry periods leave it kept, and the first retry after the trigger is dropped writes it.
  CallSteps c(world, 5);
  c.settings().Trans = mode::kRecord;
  ASSERT_TRUE(world.db->connection()
                  .exec("CREATE TRIGGER no_insert BEFORE INSERT ON registro "
                        "BEGIN SELECT RAISE(ABORT, 'locked'); END")
                  .ok());
  c.toWait();
  world.scheduler.advance(400 + 60000);
  ASSERT_EQ(world.recorder.keptRows(), 1);
  world.scheduler.advance(3 * CallRecorder::kKeptRetryMs);
  EXPECT_EQ(world.recorder.keptRows(), 1) << "still failing: still kept";
  ASSERT_TRUE(world.db->connection().exec("DROP TRIGGER no_insert").ok());
  world.scheduler.advance(CallRecorder::kKeptRetryMs);
  EXPECT_EQ(world.recorder.keptRows(), 0);
  ASSERT_EQ(world.db->allRecordings()->size(), 1u);
  EXPECT_EQ(world.db->allRecordings()->front().destino, CallSteps::kNumber);
}

// After dropRecording with no reason, the minute still ends the call and completes the row.
TEST_F(Recording, ARecordingTheDeviceDroppedStillEndsAtTheMinute) {
  startRecording();
  call.audio().dropRecording();
  w.scheduler.advance(60000);
  EXPECT_TRUE(call.releasedWithin(CallRecorder::kStopWaitMs + 600));
  EXPECT_EQ(row()->destino, CallSteps::kNumber);
}

// A full disk once kept 12 KB of a 10 s recording and left its row looking
// complete: the call ends there, its row says it was cut, and the disk is
// said full once however many recordings meet it.
TEST_F(Recording, ARecordingCutByAFullDiskEndsThereWithANoteOnItsRow) {
  // Two seconds in, the device drops the recording with a disk-full reason. The call is released
  // then, obs holds kCutNote followed by kDiskFullNote, the disk-full message is logged once with
  // no stream message, and tCall stays enabled.
  startRecording();
  w.scheduler.advance(2000);
  call.audio().dropRecording(QStringLiteral("cannot write /g/x.wav: ") + kDiskFull);
  EXPECT_TRUE(call.releasedWithin(CallRecorder::kStopWaitMs + 600));
  ASSERT_TRUE(row().has_value());
  EXPECT_EQ(row()->destino, CallSteps::kNumber);
  EXPECT_EQ(row()->obs, CallRecorder::kCutNote + CallRecorder::kDiskFullNote);
  EXPECT_EQ(w.messages().filter(QStringLiteral("Disco de gravação cheio em ")).size(), 1);
  EXPECT_EQ(w.messages().filter(QStringLiteral("Stream do Canal")).size(), 0);
  EXPECT_TRUE(call.ch().timer(Channel::tCall).enabled()) << "dialing goes on";
}

// On the same channel's next call, four 425 Hz, 250 ms bursts while awaiting ringback still mark
// the number busy.
TEST_F(Recording, TheNextCallHearsBusyAsUsual) {
  startRecording();
  w.scheduler.advance(60000);
  ASSERT_TRUE(call.releasedWithin(CallRecorder::kStopWaitMs + 600));
  // The number moved; give the campaign another one.
  ASSERT_TRUE(w.db->insertNumber(QStringLiteral("5550000"), call.campaign(), 1).ok());
  w.scheduler.advance(5500 + 1000 + 2000 + 7 * FakeEngineWorld::kDigitMs);
  ASSERT_EQ(call.st().Status, status::kAwaitRingback);
  for (int k = 0; k < 4; ++k) call.burst(425, 250);
  EXPECT_EQ(call.row()->status, calldb::kStatusBusy);
}

// Two channels share one world and only channel 5 records. Channel 2 never takes the recording
// status, and channel 5's silence end leaves a single row, for channel 5.
TEST(RecordingChannels, OnlyTheRecordingChannelsRowAndStatusChange) {
  FakeEngineWorld w;
  CallSteps five(w, 5);
  five.settings().Trans = mode::kRecord;
  CallSteps two(w, 2);
  five.toWait();
  w.scheduler.advance(400);
  ASSERT_TRUE(five.st().Recording);
  EXPECT_FALSE(two.st().Recording);
  EXPECT_NE(two.st().Status, status::kRecording);
  five.audio().silenceStart();
  w.scheduler.advance(10000);
  const auto rows = *w.db->allRecordings();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].nCanal, QStringLiteral("5"));
  EXPECT_EQ(rows[0].destino, CallSteps::kNumber);
}

}  // namespace
}  // namespace doruzudo
