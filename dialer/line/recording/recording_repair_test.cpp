// Start-up repair of the recordings a crash left running: their rows and
// their WAV headers.
#include "dialer/line/recording/recording_repair.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <QFile>
#include <QtEndian>

#include "common/call_database.h"
#include "dialer/line/audio/audio_file.h"
#include "tests/testing.h"

namespace doruzudo {
namespace {

int64_t framesOf(const QString& path) {
  SF_INFO info{};
  SNDFILE* f = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
  if (!f) return -1;
  sf_close(f);
  return info.frames;
}

void setModified(const QString& path, const QDateTime& at) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  ASSERT_TRUE(file.setFileTime(at, QFileDevice::FileModificationTime));
}

// A WAV as a recording killed before its first header update leaves it:
// the audio is there, the header declares none.
QString killedWav(const testing::TempDir& dir, const QString& name, int seconds) {
  const QString path = dir.file(name);
  EXPECT_TRUE(writeWav(path, std::vector<int16_t>(size_t(seconds) * 8000, 500), 8000).ok());
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadWrite));
  const QByteArray bytes = file.readAll();
  const qsizetype data = bytes.indexOf("data");
  char zero[4] = {};
  qToLittleEndian<uint32_t>(uint32_t(data + 8 - 8), zero);
  file.seek(4);
  file.write(zero, 4);
  qToLittleEndian<uint32_t>(0, zero);
  file.seek(data + 4);
  file.write(zero, 4);
  return path;
}

TEST(RecordingRepair, AWavHeaderIsRewrittenToTheAudioTheFileHolds) {
  testing::TempDir dir;
  const QString path = killedWav(dir, QStringLiteral("k.wav"), 3);
  EXPECT_EQ(framesOf(path), 0);
  ASSERT_EQ(repairWavHeader(path).value(), true);
  EXPECT_EQ(framesOf(path), 3 * 8000);
  EXPECT_EQ(repairWavHeader(path).value(), false) << "right now: unchanged";
  testing::writeFile(dir.file("x.wav"), "RIFF....WAVEjunk");
  EXPECT_FALSE(repairWavHeader(dir.file("x.wav")).ok());
}

// Rows of recordings that were running when the dialer was killed: the
// one whose file holds 3 s is completed 3 s after its start with a note,
// the one without a file is noted so, and neither a finished row nor a
// recording that may still run (another dialer's, started a minute ago) is
// touched.
TEST(RecordingRepair, RowsLeftRunningByACrashAreCompletedAndNoted) {
  testing::TempDir dir;
  auto db = *CallDatabase::open(dir.path());
  const QDate day(2026, 3, 25);
  const QDateTime now(day, QTime(10, 0));
  const auto add = [&](const QString& path, QTime start) {
    return *db->insertRecording({QStringLiteral("CANAL 1"), day, start, path, 1});
  };
  const QString killed = killedWav(dir, QStringLiteral("CANAL 1-25032026-093000.wav"), 3);
  setModified(killed, now.addSecs(-1800));
  const int64_t cut = add(killed, QTime(9, 30));
  const int64_t missing = add(dir.file(QStringLiteral("none.wav")), QTime(9, 31));
  const int64_t done = add(killed, QTime(9, 20));
  ASSERT_TRUE(db->completeRecording(done, "5511", "C1", QTime(9, 21)).ok());
  const QString live = killedWav(dir, QStringLiteral("CANAL 2-25032026-095900.wav"), 1);
  setModified(live, now.addSecs(-2));
  const int64_t running = add(live, QTime(9, 59));
  const int64_t commented = add(dir.file(QStringLiteral("gone.wav")), QTime(9, 0));
  ASSERT_TRUE(db->setComment(commented, QStringLiteral("ligar de novo")).ok());

  const RecordingRepair repair = repairInterruptedRecordings(*db, now);
  EXPECT_EQ(repair.completed, 1);
  EXPECT_EQ(repair.missing, 2);
  EXPECT_EQ(repair.headersFixed, 1);
  EXPECT_EQ(repair.failed, 0);
  const auto row = [&](int64_t id) { return **db->recording(id); };
  EXPECT_EQ(row(cut).horaFin, QTime(9, 30, 3));
  EXPECT_EQ(row(cut).obs, kInterruptedNote);
  EXPECT_EQ(framesOf(killed), 3 * 8000);
  EXPECT_EQ(row(missing).horaFin, QTime(9, 31));
  EXPECT_EQ(row(missing).obs, kMissingFileNote);
  EXPECT_EQ(row(commented).obs, QStringLiteral("ligar de novo")) << "a comment is kept";
  EXPECT_EQ(row(done).horaFin, QTime(9, 21));
  EXPECT_TRUE(row(done).obs.isEmpty());
  EXPECT_FALSE(row(running).horaFin.isValid()) << "may still be recording";
  EXPECT_EQ(framesOf(live), 0);
  EXPECT_EQ(repairInterruptedRecordings(*db, now).total(), 0) << "once";
}

}  // namespace
}  // namespace doruzudo
