// Repair after a crash: the recordings that were running when the dialer
// stopped (killed, a power cut) have rows without hora_fin, destino and
// origem, and WAV files whose header may declare less audio than they hold
// (it is brought up to date once a second while recording), or none at all.
//
// repairInterruptedRecordings(), run once at start-up, takes every row
// without hora_fin whose recording is over: its file has not changed for
// kQuietSeconds and it started at least that long ago (a row of another
// dialer on the same database, recording now, is left alone). It rewrites
// the WAV header to the audio the file holds, completes hora_fin from the
// start and the length of that audio, and notes in obs (when it is empty)
// that the recording was cut, or that its file was not found.
//
// Threads: the caller's (the database connection's thread).
#pragma once

#include <QDateTime>
#include <QString>

#include "common/status.h"

namespace doruzudo {

class CallDatabase;

struct RecordingRepair {
  int completed = 0;     // rows completed (file found)
  int missing = 0;       // rows whose file was not found, completed with a note
  int headersFixed = 0;  // WAV headers rewritten
  int failed = 0;        // rows that could not be written
  int total() const { return completed + missing; }
};

inline constexpr int kQuietSeconds = 300;
inline const QString kInterruptedNote =
    QStringLiteral("Gravação interrompida: o programa parou durante a gravação.");
inline const QString kMissingFileNote =
    QStringLiteral("Gravação interrompida: arquivo não encontrado.");

RecordingRepair repairInterruptedRecordings(CallDatabase& db, const QDateTime& now);

// Sets the RIFF and data sizes of the WAV file `path` to the audio it holds
// (whole sample frames up to the end of the file). True when it changed
// them, false when they were right; an error for a file that is no WAV.
Result<bool> repairWavHeader(const QString& path);

}  // namespace doruzudo
