/*
 * Maps a stored recording path onto the local recordings folder by cutting it at the year folder
 * nearest the file, and formats a recording's length from its start and end times of day.
 */
#include "player/recording_files.h"

#include <QRegularExpression>
#include <QStringList>

namespace doruzudo {

bool isYearFolder(const QString& name) {
  static const QRegularExpression year(QStringLiteral("^20[0-9]{2}$"));
  return year.match(name).hasMatch();
}

QString recordingCandidate(const QString& storedPath, const QString& recordingsFolder) {
  static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
  const QStringList parts = storedPath.split(separators);
  // The last part is the file itself, never a folder.
  for (qsizetype i = parts.size() - 2; i >= 0; --i) {
    if (!isYearFolder(parts[i])) continue;
    QString folder = recordingsFolder;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')) &&
        !folder.endsWith(QLatin1Char('\\'))) {
      folder += QLatin1Char('/');
    }
    return folder + parts.mid(i).join(QLatin1Char('/'));
  }
  return {};
}

QString recordingLength(const QTime& start, const QTime& end) {
  if (!start.isValid() || !end.isValid()) return {};
  int seconds = start.secsTo(end);
  // A negative difference means the call crossed midnight: 23:59:30 to 00:00:40 gives -86330, plus
  // 86400 is 70, shown as 00:01:10.
  if (seconds < 0) seconds += 24 * 60 * 60;
  return QTime(0, 0).addSecs(seconds).toString(QStringLiteral("HH:mm:ss"));
}

}  // namespace doruzudo
