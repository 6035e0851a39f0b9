/*
 * Builds the semicolon-separated export line of a recording and writes the lines for a list of ids
 * to a file. exportRecordings walks the ids in slices of kExportPage, reads each slice with
 * recordingsByIds, formats every row with exportLine, counts the rows whose Escreve call succeeds
 * and reports progress after each slice.
 */
#include "player/recording_export.h"

#include <QStringList>
#include <algorithm>

#include "common/escreve.h"
#include "common/text_forms.h"

namespace doruzudo {

namespace {

constexpr size_t kExportPage = 1000;

// An empty field becomes one space, so no field in a line is empty: an unset origem ends the line
// with "; ".
QString orSpace(const QString& text) {
  return text.isEmpty() ? QStringLiteral(" ") : text;
}

}  // namespace

QString exportLine(const RecordingRow& row) {
  const QStringList fields = {
      orSpace(row.ramal),
      orSpace(row.dataIni.isValid() ? formatDate(row.dataIni) : QString()),
      orSpace(row.horaIni.isValid() ? formatTime(row.horaIni) : QString()),
      orSpace(row.horaFin.isValid() ? formatTime(row.horaFin) : QString()),
      orSpace(row.origem),
  };
  return fields.join(QLatin1Char(';'));
}

Result<int64_t> exportRecordings(CallDatabase& db, std::span<const int64_t> ids,
                                 const QString& fileName,
                                 const std::function<bool(int64_t done)>& progress) {
  int64_t written = 0;
  for (size_t first = 0; first < ids.size(); first += kExportPage) {
    const auto page = ids.subspan(first, std::min(kExportPage, ids.size() - first));
    auto rows = db.recordingsByIds(page);
    if (!rows) return rows.status();
    for (const RecordingRow& row : *rows) {
      if (Escreve(exportLine(row), fileName)) ++written;
    }
    // `done` counts ids asked for, not lines written: after the second slice of 2500 ids it is
    // 2000. A false return stops before the next slice; lines already written stay in the file.
    if (progress && !progress(static_cast<int64_t>(first + page.size()))) break;
  }
  return written;
}

}  // namespace doruzudo
