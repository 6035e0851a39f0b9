#include "player/recording_files.h"

#include <gtest/gtest.h>

#include "tests/testing.h"

namespace doruzudo {
namespace {

TEST(RecordingFiles, TheYearFolderNearestTheFileDecidesWhereTheRecordingLies) {
  struct Case {
    const char* stored;
    const char* folder;
    const char* expected;
  };
  const Case cases[] = {
      // Stored on the other system, with either separator and either folder form.
      {R"(D:\Gravações\2011\Abril\07\CANAL 1-07042011-101500.wav)", "/srv/copia/",
       "/srv/copia/2011/Abril/07/CANAL 1-07042011-101500.wav"},
      {R"(D:\Gravações\2011\Abril\07\CANAL 1-07042011-101500.wav)", "/srv/copia",
       "/srv/copia/2011/Abril/07/CANAL 1-07042011-101500.wav"},
      {"/home/ana/Gravações/2026/Dezembro/11/CANAL 3-11122026-090000.mp3", "/mnt/g/",
       "/mnt/g/2026/Dezembro/11/CANAL 3-11122026-090000.mp3"},
      // Every year of the century counts, not only 2010 to 2020.
      {"/g/2000/Janeiro/01/a.wav", "/r/", "/r/2000/Janeiro/01/a.wav"},
      {"/g/2099/Janeiro/01/a.wav", "/r/", "/r/2099/Janeiro/01/a.wav"},
      // A root holding a year: the year folder nearest the file counts.
      {"/backup2011/2030/Gravações/2021/Maio/03/b.wav", "/r", "/r/2021/Maio/03/b.wav"},
      // The stored path begins with the year folder.
      {R"(2012\Março\01\c.wav)", "/r/", "/r/2012/Março/01/c.wav"},
      // Year digits in a file name, other numbers and other centuries are no year folder.
      {R"(D:\Gravações\Abril\07\CANAL 1-07042011-101500.wav)", "/r/", ""},
      {"/g/1999/Janeiro/01/d.wav", "/r/", ""},
      {"/g/2100/Janeiro/01/d.wav", "/r/", ""},
      {"/g/20110/Janeiro/01/d.wav", "/r/", ""},
      {"/g/Janeiro/01/2011", "/r/", ""},
      {"", "/r/", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(recordingCandidate(QString::fromUtf8(c.stored), QString::fromUtf8(c.folder)),
              QString::fromUtf8(c.expected))
        << c.stored << " under " << c.folder;
  }
}

TEST(RecordingFiles, LengthIsEndMinusStartAcrossMidnightAndEmptyWhenUnset) {
  EXPECT_EQ(recordingLength(QTime(10, 15, 0), QTime(10, 16, 5)), QStringLiteral("00:01:05"));
  EXPECT_EQ(recordingLength(QTime(23, 59, 30), QTime(0, 0, 40)), QStringLiteral("00:01:10"));
  EXPECT_EQ(recordingLength(QTime(9, 0, 0), QTime(9, 0, 0)), QStringLiteral("00:00:00"));
  EXPECT_EQ(recordingLength(QTime(9, 0, 0), QTime()), QString());
  EXPECT_EQ(recordingLength(QTime(), QTime(9, 0, 0)), QString());
}

}  // namespace
}  // namespace doruzudo
