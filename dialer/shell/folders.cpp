/*
 * Works out the dialer's folders from the running binary and the environment, and builds the
 * recordings tree of year, month name and day for a date. Folder paths end in "/" via withSlash so
 * callers can append file names directly. The day folder is the exception and has no trailing
 * slash.
 */
#include "dialer/shell/folders.h"

#include <sys/utsname.h>

#include <QCoreApplication>
#include <QDir>

#include "common/private_files.h"

namespace doruzudo {

namespace {
QString withSlash(QString path) {
  if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
  return path;
}
}  // namespace

QString Folders::programFolderFor(const QString& binFolder) {
  QDir bin(binFolder);
  // An installed layout such as "/usr/bin/" maps to "/usr/share/doruzudo/" when that folder
  // exists. Otherwise the program files are taken from the bin folder itself.
  if (bin.dirName() == QLatin1String("bin")) {
    const QString data = QDir::cleanPath(bin.absoluteFilePath(QStringLiteral("../share/doruzudo")));
    if (QDir(data).exists()) return withSlash(data);
  }
  return withSlash(binFolder);
}

Folders Folders::fromEnvironment() {
  Folders f;
  f.bin = withSlash(QCoreApplication::applicationDirPath());
  f.program = programFolderFor(f.bin);
  f.home = withSlash(QDir::homePath());
  QString config = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
  // An unset or empty XDG_CONFIG_HOME gives ~/.config, so autostart becomes ~/.config/autostart/.
  if (config.isEmpty()) config = f.home + QStringLiteral(".config");
  f.autostart = withSlash(config) + QStringLiteral("autostart/");
  return f;
}

QString monthName(int month) {
  static const char* const kNames[] = {"Janeiro",  "Fevereiro", "Março",    "Abril",
                                       "Maio",     "Junho",     "Julho",    "Agosto",
                                       "Setembro", "Outubro",   "Novembro", "Dezembro"};
  // A month outside 1..12 gives an empty name.
  if (month < 1 || month > 12) return QString();
  return QString::fromUtf8(kNames[month - 1]);
}

RecordingFolders recordingFolders(const QString& root, const QDate& date) {
  RecordingFolders f;
  // The year goes inside the root, also when the stored root lacks its "/".
  f.year =
      (root.isEmpty() ? root : withSlash(root)) + QString::number(date.year()) + QLatin1Char('/');
  // For example, root "/rec" and the 5th of March give "/rec/<year>/Março/05", with the day padded
  // to two digits. An empty root leaves the paths relative.
  f.month = f.year + monthName(date.month()) + QLatin1Char('/');
  f.day = f.month + QStringLiteral("%1").arg(date.day(), 2, 10, QLatin1Char('0'));
  return f;
}

RecordingFolders CriaPasta(const QString& root, const QDate& date) {
  const RecordingFolders f = recordingFolders(root, date);
  // The root is created first, then each child under it in order, so every parent exists before
  // the folder inside it.
  for (const QString& path : {root, f.year, f.month, f.day}) {
    (void)makePrivateFolder(path);  // failures are ignored
  }
  return f;
}

PlatformInfo platformInfo() {
  struct utsname u {};
  // If uname fails, the result is an empty PlatformInfo.
  if (::uname(&u) != 0) return {};
  return {QString::fromLocal8Bit(u.sysname), QString::fromLocal8Bit(u.release),
          QString::fromLocal8Bit(u.version)};
}

}  // namespace doruzudo
