// Call recordings through the simulated line: names, folders, formats, rows,
// log lines and the failures of the start and the stop.
#include "dialer/line/recording/call_recorder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cmath>

#include "common/call_database.h"
#include "common/event_log.h"
#include "common/manual_scheduler.h"
#include "dialer/line/audio/audio_file.h"
#include "dialer/line/audio/call_recorder_file.h"
#include "dialer/line/audio/channel_audio_sim.h"
#include "dialer/line/tones/signal_synth.h"
#include "tests/testing.h"

namespace doruzudo {
namespace {

// What inspect() learns of a recorded file; the defaults stand when the file does not open.
struct SoundFileInfo {
  bool opened = false;
  int rate = 0, channels = 0;
  QByteArray container;  // "wav" or "mp3", from the file's first bytes
  int64_t frames = 0;
  // Stays -200 when the file holds no samples or only zeros, so log10 of zero is never taken.
  double rmsDbfs = -200;
};

// Reads the file as mono samples for its rate, channel count, length and level, then sniffs the
// container from the first four bytes: RIFF marks WAV, and an ID3 tag or a leading 0xFF frame-sync
// byte marks MP3.
SoundFileInfo inspect(const QString& path) {
  SoundFileInfo result;
  const auto audio = readMonoAudio(path, 0);
  if (!audio) return result;
  result.opened = true;
  result.rate = audio->source_rate;
  result.channels = audio->source_channels;
  const QByteArray head = testing::readFile(path).left(4);
  if (head.startsWith("RIFF")) result.container = "wav";
  if (head.startsWith("ID3") || (head.size() > 1 && uchar(head[0]) == 0xff)) {
    result.container = "mp3";
  }
  double sum = 0;
  for (const int16_t v : audio->samples) sum += double(v) * v;
  result.frames = int64_t(audio->samples.size());
  if (result.frames > 0 && sum > 0) {
    // RMS of all samples relative to full scale: a constant 1000 gives 20·log10(1000/32768), about
    // -30.3 dBFS.
    result.rmsDbfs = 20 * std::log10(std::sqrt(sum / double(result.frames)) / 32768);
  }
  return result;
}

// The bit rate in kbit/s of the first MPEG audio frame of a file, or 0.
int mp3BitRate(const QString& path) {
  const QByteArray b = testing::readFile(path);
  qsizetype i = 0;
  // Skips an ID3v2 tag: its size sits in bytes 6 to 9 at seven bits each, with the 10-byte tag
  // header on top.
  if (b.startsWith("ID3") && b.size() > 10) {
    i = 10 + ((b[6] & 0x7f) << 21 | (b[7] & 0x7f) << 14 | (b[8] & 0x7f) << 7 | (b[9] & 0x7f));
  }
  static const int kMpeg1[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
  static const int kMpeg2[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
  // Scans for the first frame sync (0xFF, then the top three bits of the next byte set); the bound
  // i + 3 < size keeps b[i + 2] in range.
  for (; i + 3 < b.size(); ++i) {
    const auto h1 = uchar(b[i + 1]), h2 = uchar(b[i + 2]);
    // Bit-rate index 0 (free format) and 15 (invalid) are not usable frames and are passed over.
    if (uchar(b[i]) != 0xFF || (h1 & 0xE0) != 0xE0 || (h2 >> 4) == 0 || (h2 >> 4) == 15) continue;
    // Version bits equal to 3 mean MPEG-1 and pick the first table; the index is the upper nibble
    // of the third header byte.
    return ((h1 >> 3) & 3) == 3 ? kMpeg1[h2 >> 4] : kMpeg2[h2 >> 4];
  }
  return 0;
}

// In-memory database, a recordings tree like the start-up one, and three simulated lines named
// MD01 to MD03 on a manual clock; no stream is started here, so each test starts the ones it
// needs.
class Recording : public ::testing::Test {
 protected:
  Recording() {
    db = *CallDatabase::openFile(QStringLiteral(":memory:"));
    // Only the day entry lacks a trailing slash, as RecordingDay expects; mkpath then creates the
    // whole tree so Grava finds its folder.
    day = {root(), root() + "2010/", root() + "2010/Dezembro/", root() + "2010/Dezembro/25"};
    QDir().mkpath(day.day);
    recorder.setDay(day);
    for (int n = 0; n < 3; ++n) {
      auto& line = lines.emplace_back(std::make_unique<ChannelAudioSim>(clock, channelName(n + 1)));
      EXPECT_TRUE(line->openDevices(line->deviceName(), line->deviceName()).ok());
    }
  }
  QString root() const { return dir.path() + "/Gravações/"; }
  static QString channelName(int n) { return QStringLiteral("MD0%1").arg(n); }
  ChannelAudioSim& line(int n) { return *lines[size_t(n - 1)]; }
  // What the far end says: a 1 kHz tone at -10 dBm0.
  void talk(int n, int ms) {
    synth::Signal s;
    s.tone(1000, -10, ms);
    line(n).farEnd().deliver(s.pcm());
  }
  // True only when exactly one log line contains the text, so a message said twice fails the
  // check.
  bool logged(const QString& text) const { return log.lines().filter(text).size() == 1; }
  // Stop's continuation runs only once the clock passes kStopWaitMs; a callback that never ran
  // counts as a failed stop.
  bool stopNow(int n) {
    std::optional<bool> result;
    recorder.Stop(line(n), n, [&](bool ok) { result = ok; });
    clock.advance(CallRecorder::kStopWaitMs);
    return result.value_or(false);
  }

  testing::TempDir dir;
  // Declared before log and recorder, which hold references to it; members are built in
  // declaration order.
  ManualScheduler clock{QDateTime(QDate(2010, 12, 25), QTime(14, 30, 5))};
  EventLog log{clock};
  std::shared_ptr<CallDatabase> db;
  RecordingDay day;
  // The lambda reads db at each call, so the recorder uses the database the constructor body
  // opened.
  CallRecorder recorder{clock, log, [this] { return db.get(); }};
  std::vector<std::unique_ptr<ChannelAudioSim>> lines;
};

struct FormatCase {
  int tipo, rate;
  const char* extension;
  const char* container;
  int kbps;  // MP3 only
  const char* name;
};

TEST_F(Recording, EachFormatOfTheTableGivesItsFileAndRow) {
  const FormatCase cases[] = {
      {0, 8000, ".wav", "wav", 0, "PCM 8.000 kHz; 16 Bit; Mono"},
      {0, 11025, ".wav", "wav", 0, "PCM 11.025 kHz; 16 Bit; Mono"},
      {0, 22050, ".wav", "wav", 0, "PCM 22.050 kHz; 16 Bit; Mono"},
      {0, 44100, ".wav", "wav", 0, "PCM 44.100 kHz; 16 Bit; Mono"},
      {1, 8000, ".mp3", "mp3", 24, "Lame MP3 24 kBit/s, 8,000 Hz, Mono"},
      {1, 11025, ".mp3", "mp3", 24, "Lame MP3 24 kBit/s, 11,025 Hz, Mono"},
      {1, 22050, ".mp3", "mp3", 32, "Lame MP3 32 kBit/s, 22,050 Hz, Mono"},
  };
  ASSERT_TRUE(line(1).startStream().ok());
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.tipo).arg(c.rate).toStdString());
    // Moves to the next whole second so each case gets its own file name: from a whole second it
    // advances 1000 ms, from .250 it would advance 750.
    clock.advance(1000 - clock.now().time().msec());  // a new second: a new name
    const QDateTime start = clock.now();
    EXPECT_EQ(recordFormatName(*recordFormatFor(c.tipo, c.rate)), QString(c.name));
    recorder.setFormat(c.tipo, c.rate);
    // The tone is queued at the far end before Grava; the 3000 ms clock advance below plays it
    // into the recording.
    talk(1, 3000);
    const CallRecorder::Started started = recorder.Grava(line(1), 1, "CANAL 1");
    EXPECT_TRUE(started.recording);
    EXPECT_EQ(started.status, "GRAVANDO");
    const QString expected =
        day.day + "/CANAL 1-" + start.toString("ddMMyyyy-HHmmss") + QString(c.extension);
    EXPECT_EQ(started.path, expected);
    clock.advance(3000);
    EXPECT_TRUE(stopNow(1));
    EXPECT_FALSE(line(1).recording());

    const SoundFileInfo info = inspect(expected);
    ASSERT_TRUE(info.opened);
    EXPECT_EQ(info.rate, c.rate);
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.container, QByteArray(c.container));
    // 3 s of talk and the 150 ms of the stop; MP3 adds its encoder's delay and padding.
    const double seconds = double(info.frames) / c.rate;
    // The tolerance is 0.03 s for WAV and 0.18 s for MP3.
    EXPECT_NEAR(seconds, 3.15, 0.03 + (c.kbps ? 0.15 : 0)) << seconds;
    EXPECT_NEAR(info.rmsDbfs, -16.2, 1.0) << "the far end's -10 dBm0 tone";
    if (c.kbps) {
      EXPECT_EQ(mp3BitRate(expected), c.kbps);
    }

    // The row is looked up by the id Grava returned, which must be that of the row just inserted.
    const auto row = db->recording(started.recordingId);
    ASSERT_TRUE(row.ok() && row->has_value());
    const RecordingRow& r = **row;
    EXPECT_EQ(r.ramal, "CANAL 1");
    EXPECT_EQ(r.path, expected);
    EXPECT_EQ(r.nCanal, "1");
    EXPECT_EQ(r.ouvida, QString::fromUtf8("Não"));
    EXPECT_EQ(r.dataIni, start.date());
    EXPECT_EQ(r.horaIni, start.time());
  }
  // One start line per case, seven in all.
  EXPECT_EQ(log.lines().filter(QString::fromUtf8("Iniciando Gravação do Canal 1")).size(), 7);
}

TEST_F(Recording, Mp3At44100IsRefusedWithoutARow) {
  ASSERT_TRUE(line(1).startStream().ok());
  // Neither MP3 at 44100 Hz nor WAV at 16000 Hz is in the format table.
  EXPECT_FALSE(recordFormatFor(1, 44100).ok());
  EXPECT_FALSE(recordFormatFor(0, 16000).ok());
  recorder.setFormat(1, 44100);
  const CallRecorder::Started started = recorder.Grava(line(1), 1, "CANAL 1");
  EXPECT_FALSE(started.recording);
  EXPECT_EQ(started.status, "AGUARDANDO");
  EXPECT_EQ(started.recordingId, 0);
  EXPECT_FALSE(line(1).recording());
  EXPECT_TRUE(db->allRecordings()->empty());
}

// Channel 3 without a running stream: the channel waits, and no row lists a
// recording that does not exist (unless deleting it fails too).
TEST_F(Recording, AStreamThatCannotRecordLeavesNoRowAndTheChannelWaiting) {
  // The third simulated line's stream was never started, so the recording must be refused.
  const CallRecorder::Started started = recorder.Grava(line(3), 3, "CANAL 3");
  EXPECT_FALSE(started.recording);
  EXPECT_EQ(started.status, "AGUARDANDO");
  EXPECT_EQ(started.recordingId, 0);
  EXPECT_TRUE(logged(QString::fromUtf8("Stream do Canal 3 não esta ativo.")));
  EXPECT_TRUE(logged("Erro no stream do canal 3"));
  EXPECT_TRUE(db->allRecordings()->empty());
  // The path is still computed, but no file may remain at it.
  EXPECT_TRUE(started.path.contains("/CANAL 3-25122010-143005.wav"));
  EXPECT_FALSE(QFile::exists(started.path));

  // A trigger that aborts every delete on registro makes dropping the failed start's row fail.
  ASSERT_TRUE(db->connection()
                  .exec("CREATE TRIGGER no_delete BEFORE DELETE ON registro "
                        "BEGIN SELECT RAISE(ABORT, 'locked'); END")
                  .ok());
  // A new second, so the second attempt gets a new file name.
  clock.advance(1000);
  const CallRecorder::Started kept = recorder.Grava(line(3), 3, "CANAL 3");
  EXPECT_EQ(kept.recordingId, 0);
  // Exactly one row: the first attempt's row was deleted, and the second's stays because its
  // delete aborted.
  ASSERT_EQ(db->allRecordings()->size(), 1u);
  EXPECT_EQ(db->allRecordings()->front().ramal, "CANAL 3");
  EXPECT_TRUE(
      logged(QString::fromUtf8("Erro ao excluir do Banco de dados o registro da gravação")));
}

// After midnight the file goes into the start-up day's folder, named with the new date.
TEST_F(Recording, ARecordingOfTheNextDayStaysInTheStartUpFolder) {
  ASSERT_TRUE(line(2).startStream().ok());
  // Past midnight the file name takes the new date, but the folder stays the start-up day's.
  clock.setNow(QDateTime(QDate(2010, 12, 26), QTime(0, 0, 7)));
  const CallRecorder::Started started = recorder.Grava(line(2), 2, "CANAL 2");
  EXPECT_EQ(started.path, day.day + "/CANAL 2-26122010-000007.wav");
  EXPECT_TRUE(QFile::exists(started.path));
}

TEST_F(Recording, ADeletedDayFolderIsCreatedAgain) {
  ASSERT_TRUE(line(1).startStream().ok());
  // The whole root goes, so the recorder must rebuild the root, year, month and day folders in
  // turn.
  ASSERT_TRUE(QDir(root()).removeRecursively());
  const CallRecorder::Started started = recorder.Grava(line(1), 1, "CANAL 1");
  EXPECT_TRUE(started.recording);
  EXPECT_TRUE(QFile::exists(started.path));
  const QStringList lines = log.lines();
  // Index of the first log line containing the text, or -1, used to check the order of the
  // messages.
  const auto at = [&](const char* text) {
    for (int i = 0; i < lines.size(); ++i) {
      if (lines[i].contains(QString::fromUtf8(text))) return i;
    }
    return -1;
  };
  EXPECT_GE(at("Diretório de gravação foi excluido ou alterado."), 0);
  EXPECT_GT(at("Diretório foi recriado com sucesso."), at("Diretório de gravação foi excluido"));
  EXPECT_GT(at("Iniciando Gravação do Canal 1"), at("Diretório foi recriado com sucesso."));
}

// A row that cannot be inserted gives the id 0, not the id of the newest row
// (another recording's).
TEST_F(Recording, WithoutItsRowTheRecordingPointsAtNoOtherRow) {
  ASSERT_TRUE(line(1).startStream().ok());
  ASSERT_TRUE(line(2).startStream().ok());
  const CallRecorder::Started first = recorder.Grava(line(1), 1, "CANAL 1");
  ASSERT_GT(first.recordingId, 0);
  // Every insert into registro aborts from here on.
  ASSERT_TRUE(db->connection()
                  .exec("CREATE TRIGGER no_insert BEFORE INSERT ON registro "
                        "BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                  .ok());
  const CallRecorder::Started second = recorder.Grava(line(2), 2, "CANAL 2");
  EXPECT_EQ(second.recordingId, 0);
  EXPECT_TRUE(logged("Erro ao inserir no Banco de dados."));
  EXPECT_TRUE(second.recording) << "the call is still recorded";

  // A recorder whose database getter yields null must also give id 0.
  auto none = std::function<CallDatabase*()>([] { return nullptr; });
  CallRecorder unconnected(clock, log, none);
  unconnected.setDay(day);
  clock.advance(1000);
  ASSERT_TRUE(line(3).startStream().ok());
  EXPECT_EQ(unconnected.Grava(line(3), 3, "CANAL 3").recordingId, 0);
}

TEST_F(Recording, StopWaits150MsThenStops) {
  ASSERT_TRUE(line(1).startStream().ok());
  recorder.Grava(line(1), 1, "CANAL 1");
  std::optional<bool> result;
  // Stop logs at once, before the wait.
  recorder.Stop(line(1), 1, [&](bool ok) { result = ok; });
  EXPECT_TRUE(logged(QString::fromUtf8("Finalizando Gravação do Canal 1")));
  // One millisecond before the wait ends, nothing has run and the line still records.
  clock.advance(CallRecorder::kStopWaitMs - 1);
  EXPECT_FALSE(result.has_value());
  EXPECT_TRUE(line(1).recording());
  clock.advance(1);
  EXPECT_EQ(result, true);
  EXPECT_FALSE(line(1).recording());
  // A stop with nothing running still reports true and logs its line, hence the count of two
  // below.
  EXPECT_TRUE(stopNow(1)) << "stopping a channel that does not record succeeds";
  EXPECT_EQ(log.lines().filter(QString::fromUtf8("Finalizando Gravação do Canal 1")).size(), 2);
}

// Two recordings of one channel in one second (the clock stepped back, a
// quick restart) once truncated the first: the second gets a suffix, and a
// file is never opened over an existing one. Recordings are private (0600).
TEST_F(Recording, ARecordingNeverReplacesAnExistingFile) {
  ASSERT_TRUE(line(1).startStream().ok());
  talk(1, 2000);
  const CallRecorder::Started first = recorder.Grava(line(1), 1, "CANAL 1");
  clock.advance(2000);
  ASSERT_TRUE(stopNow(1));
  const int64_t firstFrames = inspect(first.path).frames;
  // At least 2 s at the default 8000 Hz, i.e. 16000 frames.
  ASSERT_GE(firstFrames, 2 * 8000);
  EXPECT_EQ(QFile(first.path).permissions(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ReadUser | QFileDevice::WriteUser);

  // The clock goes back to the first recording's second, so that name is already taken.
  clock.setNow(QDateTime(QDate(2010, 12, 25), QTime(14, 30, 5)));  // stepped back
  const CallRecorder::Started second = recorder.Grava(line(1), 1, "CANAL 1");
  ASSERT_TRUE(second.recording);
  EXPECT_EQ(second.path, day.day + "/CANAL 1-25122010-143005-2.wav");
  ASSERT_TRUE(stopNow(1));
  const CallRecorder::Started third = recorder.Grava(line(1), 1, "CANAL 1");
  EXPECT_EQ(third.path, day.day + "/CANAL 1-25122010-143005-3.wav");
  ASSERT_TRUE(stopNow(1));
  // The first file keeps its frames: nothing was opened over it.
  EXPECT_EQ(inspect(first.path).frames, firstFrames);

  const QByteArray before = testing::readFile(first.path);
  // Creating a file at an existing path must fail and leave its bytes as they were.
  const auto again = RecordingFile::create(first.path, {RecordFormat::Kind::Wave, 8000, 0});
  EXPECT_FALSE(again.ok());
  EXPECT_EQ(testing::readFile(first.path), before);
}

// The disk fills while channel 1 records and before channel 2 starts: the
// recording keeps what it holds and the listener hears why it ended; the
// disk is said full once, with its folder; no stream error, row or file is
// left for the recording that could not start. A recording that ends whole
// again lets the next full disk be said again.
TEST_F(Recording, AFullDiskIsSaidOnceCutsTheRecordingAndLeavesNoEmptyFile) {
  // Collects what ChannelAudio tells its listener when a recording stops by itself.
  struct Heard : ChannelAudio::Listener {
    void recordingFailed(const QString& why) override { reasons << why; }
    QStringList reasons;
  } heard;
  line(1).setListener(&heard);
  for (int n : {1, 2}) ASSERT_TRUE(line(n).startStream().ok());
  talk(1, 5000);
  const CallRecorder::Started cut = recorder.Grava(line(1), 1, "CANAL 1");
  // After 1.5 s of recording, both lines' disks fill; 100 ms later channel 1 has stopped.
  clock.advance(1500);
  line(1).setDiskFull(true);
  line(2).setDiskFull(true);
  clock.advance(100);
  EXPECT_FALSE(line(1).recording());
  ASSERT_EQ(heard.reasons.size(), 1);
  EXPECT_EQ(recorder.cut(1, heard.reasons[0]),
            CallRecorder::kCutNote + CallRecorder::kDiskFullNote);
  // The cut file keeps what was written before the disk filled, about 1.5 s.
  EXPECT_NEAR(double(inspect(cut.path).frames) / 8000, 1.5, 0.1);

  const CallRecorder::Started refused = recorder.Grava(line(2), 2, "CANAL 2");
  EXPECT_FALSE(refused.recording);
  EXPECT_EQ(refused.status, "AGUARDANDO");
  EXPECT_FALSE(QFile::exists(refused.path));
  // Only channel 1's row exists; channel 2's refused start left none.
  EXPECT_EQ(db->allRecordings()->size(), 1u) << "only the cut recording's row";
  const QString full = QString::fromUtf8("Disco de gravação cheio em ") + day.day;
  EXPECT_EQ(log.lines().filter(full).size(), 1);
  // A full disk is not reported as a stream error.
  EXPECT_TRUE(log.lines().filter("Stream do Canal").isEmpty());
  EXPECT_TRUE(log.lines().filter("Erro no stream").isEmpty());

  for (int n : {1, 2}) line(n).setDiskFull(false);
  clock.advance(1000);
  // A recording that ends whole lets the next full disk be logged again, hence the count of two
  // below.
  ASSERT_TRUE(recorder.Grava(line(2), 2, "CANAL 2").recording);
  ASSERT_TRUE(stopNow(2));
  line(2).setDiskFull(true);
  clock.advance(1000);
  EXPECT_FALSE(recorder.Grava(line(2), 2, "CANAL 2").recording);
  EXPECT_EQ(log.lines().filter(full).size(), 2);
}

// A WAV recording read while it is still being written: the header already
// covers all but the last second.
TEST_F(Recording, AWavFileIsReadableWhileItIsRecorded) {
  ASSERT_TRUE(line(1).startStream().ok());
  // Uses 22050 Hz, so the running header is checked at a rate other than the default.
  recorder.setFormat(0, 22050);
  talk(1, 5000);
  const CallRecorder::Started started = recorder.Grava(line(1), 1, "CANAL 1");
  clock.advance(3500);
  const SoundFileInfo info = inspect(started.path);
  ASSERT_TRUE(info.opened);
  // 3.5 s into the recording, at least 2.5 s of frames must already be readable.
  EXPECT_GE(double(info.frames) / 22050, 2.5);
  EXPECT_NEAR(info.rmsDbfs, -16.2, 1.0);
}

// A recording process killed mid-way leaves a WAV file that opens and holds
// everything up to its last second.
TEST(RecordingFile, AWavCutBySigkillStillPlaysUpToItsLastSecond) {
  testing::TempDir dir;
  const QString path = dir.file("cut.wav");
  const RecordFormat format{RecordFormat::Kind::Wave, 8000, 0};
  // The writer runs in a forked child that SIGKILL ends, so no destructor or close can finish the
  // header.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto file = RecordingFile::create(path, format);
    if (!file) _exit(1);
    std::vector<int16_t> frame(160, 1000);
    // 125 writes of 160 samples each: 20000 samples at 8000 Hz.
    for (int i = 0; i < 50 * 5 / 2; ++i)
      ASSERT_TRUE((*file)->write(frame).ok());  // 2.5 s in 20 ms frames
    kill(getpid(), SIGKILL);
    // Reached only if the kill did not take; the parent then fails on the exit status.
    _exit(2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  const SoundFileInfo info = inspect(path);
  ASSERT_TRUE(info.opened);
  // Between 16000 frames (2 s) and 20000 frames (all that was written).
  EXPECT_GE(info.frames, 2 * 8000);
  EXPECT_LE(info.frames, 2500 * 8);
  // Every sample is 1000, so the level must be 20·log10(1000/32768).
  EXPECT_NEAR(info.rmsDbfs, 20 * std::log10(1000.0 / 32768), 0.01);
}

}  // namespace
}  // namespace doruzudo
