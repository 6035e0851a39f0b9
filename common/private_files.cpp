/*
 * Creates folders and files with owner-only modes by passing the mode straight to mkdir and open.
 * It writes whole file contents through one descriptor whose mode is forced with fchmod.
 */
#include "common/private_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

namespace doruzudo {

namespace {
QString systemError() {
  return QString::fromLocal8Bit(std::strerror(errno));
}
}  // namespace

bool makePrivateFolder(const QString& path) {
  if (::mkdir(QFile::encodeName(path).constData(), 0700) == 0) return true;
  // A failed mkdir still counts when the folder exists, e.g. made earlier or by another process;
  // its mode is then left unchanged.
  return QFileInfo(path).isDir();
}

bool makePrivatePath(const QString& path) {
  const QFileInfo info(path);
  if (info.isDir()) return true;
  const QString parent = info.absolutePath();
  if (parent != info.absoluteFilePath() && !makePrivatePath(parent)) return false;
  return makePrivateFolder(info.absoluteFilePath());
}

bool createPrivateFile(const QString& path) {
  const int fd =
      ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) {
    ::close(fd);
    return true;
  }
  // O_EXCL makes an existing file fail with EEXIST. That counts as success and leaves the file's
  // mode alone.
  return errno == EEXIST;
}

bool makePrivateFile(const QString& path) {
  return ::chmod(QFile::encodeName(path).constData(), 0600) == 0;
}

Status writePrivateFile(const QString& path, const QByteArray& data) {
  const int fd =
      ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return Status::Error(QStringLiteral("%1: %2").arg(path, systemError()));
  Status result;
  // The mode given to open applies only when open creates the file; fchmod also resets an existing
  // one.
  if (::fchmod(fd, 0600) != 0) {
    result = Status::Error(QStringLiteral("%1: %2").arg(path, systemError()));
  }
  for (qsizetype done = 0; result.ok() && done < data.size();) {
    const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
    // A write interrupted by a signal is retried, and a short write continues from where it
    // stopped. A write of zero bytes ends as an error.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      result = Status::Error(QStringLiteral("%1: %2").arg(path, systemError()));
      break;
    }
    done += n;
  }
  // A close error is reported only when nothing failed before, so the first error is the one
  // returned.
  if (::close(fd) != 0 && result.ok()) {
    result = Status::Error(QStringLiteral("%1: %2").arg(path, systemError()));
  }
  return result;
}

}  // namespace doruzudo
