// Where a recording's file lies on this PC, and the texts the browser shows
// for a recording's times.
//
// The dialer files recordings under root/yyyy/month/dd/ and stores the full
// path of each file at the time of recording; the browser finds the file
// again under its own recordings folder by the year folder: the part of the
// stored path before the year folder is replaced by that folder. A year
// folder is a whole folder name of four digits from 2000 to 2099 (a file name
// holding a year, "CANAL 1-07042011-101500.wav", is none); when the stored
// path has several, the one nearest the file counts. Stored paths may use
// "/" or "\" (recordings made on another system).
//
// Pure functions; thread-safe.
#pragma once

#include <QString>
#include <QTime>

namespace doruzudo {

// The file of a recording stored as `storedPath` under `recordingsFolder`
// (with or without its trailing separator): the folder, then the stored path
// from the year folder on with "/" separators. Empty when the stored path has
// no year folder.
QString recordingCandidate(const QString& storedPath, const QString& recordingsFolder);

// Whether `name` is a year folder ("2000" to "2099").
bool isYearFolder(const QString& name);

// The length of a recording that started at `start` and ended at `end`
// ("00:01:05"); a call that went past midnight ends the next day. Empty when
// either time is unset.
QString recordingLength(const QTime& start, const QTime& end);

}  // namespace doruzudo
