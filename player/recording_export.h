// The export of the browser's list: one line per recording, appended to a
// text file with Escreve (an existing file is extended; a line that cannot be
// written is skipped).
//
// Line: ramal;data_ini;hora_ini;hora_fin;origem, the date as dd/mm/yyyy and
// the times as HH:MM:SS; an unset value is written as a single space. The
// end time is written as stored (the end of the call), not as a length.
//
// Threads: main thread (it reads through the browser's connection).
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <span>

#include "common/call_database.h"
#include "common/status.h"

namespace doruzudo {

QString exportLine(const RecordingRow& row);

// Appends the lines of the recordings `ids`, in that order, to `fileName`,
// reading them a page at a time. `progress` (optional) hears the number of
// rows done after each page and may return false to stop. Fails only when
// the rows cannot be read; returns the number of lines written.
Result<int64_t> exportRecordings(CallDatabase& db, std::span<const int64_t> ids,
                                 const QString& fileName,
                                 const std::function<bool(int64_t done)>& progress = {});

}  // namespace doruzudo
