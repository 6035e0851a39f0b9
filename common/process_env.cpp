#include "common/process_env.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QSysInfo>

namespace doruzudo {

void prepareProcessEnvironment() {
  if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) return;
  // The user's own runtime folder of the system, when there is one: a
  // process started outside a session (cron, su) then finds there what a
  // session's processes keep there (the dialer's socket).
  const QByteArray session = "/run/user/" + QByteArray::number(::getuid());
  struct stat own {};
  if (::stat(session.constData(), &own) == 0 && S_ISDIR(own.st_mode) && own.st_uid == ::getuid() &&
      (own.st_mode & 077) == 0) {
    qputenv("XDG_RUNTIME_DIR", session);
    return;
  }
  const QByteArray dir = "/tmp/runtime-" + QByteArray::number(::getuid());
  ::mkdir(dir.constData(), 0700);
  struct stat st {};
  if (::stat(dir.constData(), &st) == 0 && st.st_uid == ::getuid()) {
    ::chmod(dir.constData(), 0700);
    qputenv("XDG_RUNTIME_DIR", dir);
  }
}

QString processIdentity() {
  return QSysInfo::machineHostName() + QLatin1Char('/') + QString::number(::getpid());
}

}  // namespace doruzudo
