/*
 * Closes out recordings that a crash left unfinished. repairInterruptedRecordings takes the rows
 * the database reports as unfinished and skips any whose start or file change is within
 * kQuietSeconds of now. For each remaining row with a file, it passes WAV files to repairWavHeader
 * and takes the end time from the start plus the whole seconds libsndfile reads. It then completes
 * the row, adds a note only when obs is empty, and counts the outcome in RecordingRepair.
 * repairWavHeader walks the RIFF chunks to "fmt " and "data" and rewrites both size fields to the
 * whole frames the file holds.
 */
#include "dialer/line/recording/recording_repair.h"

#include <sndfile.h>

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <optional>

#include "common/call_database.h"

namespace doruzudo {

namespace {

uint32_t le32(const char* p) {
  return qFromLittleEndian<uint32_t>(p);
}

// Seconds of audio in a sound file libsndfile reads, or nullopt.
std::optional<int> secondsOf(const QString& path) {
  SF_INFO info{};
  SNDFILE* f = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
  if (!f) return std::nullopt;
  sf_close(f);
  // Guards the division below against a zero or negative rate.
  if (info.samplerate <= 0) return std::nullopt;
  // Whole seconds by integer division: 95999 frames at 8000 Hz give 11.
  return static_cast<int>(info.frames / info.samplerate);
}

}  // namespace

Result<bool> repairWavHeader(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadWrite)) {
    return Result<bool>::Error(QStringLiteral("%1: %2").arg(path, file.errorString()));
  }
  const qint64 size = file.size();
  const QByteArray head = file.read(12);
  if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE") {
    return Result<bool>::Error(QStringLiteral("%1: not a WAV file").arg(path));
  }
  // Walk the chunks to "data"; "fmt " gives the size of a sample frame.
  qint64 pos = 12;
  uint32_t blockAlign = 0;
  while (pos + 8 <= size) {
    file.seek(pos);
    const QByteArray chunk = file.read(8);
    if (chunk.size() < 8) break;
    const uint32_t length = le32(chunk.constData() + 4);
    if (chunk.startsWith("fmt ")) {
      const QByteArray fmt = file.read(16);
      // Block align sits at bytes 12 and 13 of the fmt body, as the WAV format lays it out.
      if (fmt.size() == 16) blockAlign = qFromLittleEndian<uint16_t>(fmt.constData() + 12);
    } else if (chunk.startsWith("data")) {
      // A data chunk met before any fmt chunk cannot be sized, so the loop ends in the error
      // below.
      if (blockAlign == 0) break;
      // Drops a trailing partial frame: with pos 36 and 20011 bytes after the data header,
      // blockAlign 2 gives 20010.
      const qint64 held = (size - pos - 8) / blockAlign * blockAlign;
      // Capped so the size fits the 32-bit field.
      const auto data = static_cast<uint32_t>(std::min<qint64>(held, 0xFFFFFFF0));
      // The RIFF size counts everything after its own 8-byte header: with pos 36 and data 20010 it
      // is 20038.
      const auto riff = static_cast<uint32_t>(pos + 8 + data - 8);
      if (length == data && le32(head.constData() + 4) == riff) return false;
      char bytes[4];
      qToLittleEndian(riff, bytes);
      file.seek(4);
      bool written = file.write(bytes, 4) == 4;
      qToLittleEndian(data, bytes);
      file.seek(pos + 4);
      written = written && file.write(bytes, 4) == 4 && file.flush();
      if (!written) {
        return Result<bool>::Error(QStringLiteral("%1: %2").arg(path, file.errorString()));
      }
      return true;
    }
    // Chunks are padded to an even length, so an odd length skips one more byte.
    pos += 8 + length + (length & 1);
  }
  return Result<bool>::Error(QStringLiteral("%1: a WAV file without its audio").arg(path));
}

RecordingRepair repairInterruptedRecordings(CallDatabase& db, const QDateTime& now) {
  RecordingRepair repair;
  const auto rows = db.unfinishedRecordings();
  // When the query fails, all counts stay zero.
  if (!rows) return repair;
  for (const RecordingRow& row : *rows) {
    const QDateTime started(row.dataIni, row.horaIni);
    // An invalid start time does not skip the row; only a start within kQuietSeconds does.
    if (started.isValid() && started.secsTo(now) < kQuietSeconds) continue;
    const QFileInfo info(row.path);
    if (info.exists() && info.lastModified().secsTo(now) < kQuietSeconds) continue;

    // A row without a start time ends at midnight plus the audio length.
    QTime end = row.horaIni.isValid() ? row.horaIni : QTime(0, 0);
    QString note = kMissingFileNote;
    // Without a file the row keeps the missing-file note and the end equals the start.
    if (info.isFile()) {
      note = kInterruptedNote;
      if (row.path.endsWith(QLatin1String(".wav"), Qt::CaseInsensitive)) {
        const auto fixed = repairWavHeader(row.path);
        if (fixed.ok() && *fixed) ++repair.headersFixed;
      }
      // An unreadable file adds 0 seconds; QTime::addSecs wraps past midnight.
      end = end.addSecs(secondsOf(row.path).value_or(0));
    }
    Status s = db.completeRecording(row.id, row.destino, row.origem, end);
    // The note is written only after the completion succeeded and never over an existing obs.
    if (s && row.obs.isEmpty()) s = db.setComment(row.id, note);
    if (!s) {
      ++repair.failed;
    } else if (info.isFile()) {
      ++repair.completed;
    } else {
      ++repair.missing;
    }
  }
  return repair;
}

}  // namespace doruzudo
