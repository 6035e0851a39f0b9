/*
 * Implements both ends' checks for the dialer's local control socket and the client's side of a
 * conversation over it. controlSocketPath and prepareControlFolder place the socket and make its
 * folder private. peerUser and peerAllowed compare the kernel-reported user at the other end with
 * our own. talkToDialer runs the conversation in order: connect, check the peer's user, send one
 * request line, then split the reply into lines. The first line must be "ok" or "error <reason>",
 * and the lines after it go to the caller's callback. Fd closes the descriptor on every return
 * path.
 */
#include "dialer/shell/control_socket.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

namespace doruzudo {

namespace {

// Callers pass a saved errno, because building other text first could change it.
QString systemError(int error) {
  return QString::fromLocal8Bit(std::strerror(error));
}

// Closes the descriptor when it goes out of scope.
class Fd {
 public:
  // A negative value (a failed socket()) is held but never closed; copying is deleted so that only
  // one destructor closes a descriptor.
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// send may take only part of the buffer, so it loops from the offset reached: a 10-byte request
// sent 6 bytes first goes on with the last 4. MSG_NOSIGNAL turns a peer that has gone into an
// EPIPE error instead of a SIGPIPE that ends the process. EINTR retries; a zero return counts as a
// failure.
Status sendAll(int fd, const QByteArray& bytes) {
  qsizetype sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.constData() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      return Status::Error(QStringLiteral("sending to the dialer: %1").arg(systemError(errno)));
    sent += n;
  }
  return Status::Ok();
}

}  // namespace

// With XDG_RUNTIME_DIR=/run/user/1000 this gives /run/user/1000/doruzudo/TMainFormDisca; with it
// unset or empty and uid 1000 it gives /tmp/doruzudo-1000/TMainFormDisca.
QString controlSocketPath() {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  const QString folder = runtime.isEmpty() ? QStringLiteral("/tmp/doruzudo-%1").arg(::getuid())
                                           : runtime + QStringLiteral("/doruzudo");
  return folder + QStringLiteral("/TMainFormDisca");
}

Status prepareControlFolder(const QString& socketPath) {
  const QString folder = QFileInfo(socketPath).path();
  const QByteArray native = QFile::encodeName(folder);
  // The parent is created with default permissions and its result is ignored; a failure here shows
  // up as the mkdir error below.
  QDir().mkpath(QFileInfo(folder).path());
  // mkdir with 0700 makes the folder private from the moment it exists; EEXIST is accepted because
  // the checks below then judge the existing entry.
  if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
    return Status::Error(QStringLiteral("%1: %2").arg(folder, systemError(errno)));
  }
  struct stat st {};
  // lstat rather than stat, so a symbolic link in the folder's place is reported as not a folder
  // instead of being followed.
  if (::lstat(native.constData(), &st) != 0) {
    return Status::Error(QStringLiteral("%1: %2").arg(folder, systemError(errno)));
  }
  if (!S_ISDIR(st.st_mode)) return Status::Error(folder + QStringLiteral(": not a folder"));
  if (st.st_uid != ::getuid()) {
    return Status::Error(folder + QStringLiteral(": belongs to another user"));
  }
  // Any group or other bit triggers the chmod: mode 0755 gives 0755 & 077 = 055, so it becomes
  // 0700, while 0700 gives 0 and is left alone.
  if ((st.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0) {
    return Status::Error(
        QStringLiteral("%1: open to other users and %2").arg(folder, systemError(errno)));
  }
  return Status::Ok();
}

// Reads SO_PEERCRED (Linux); a failed call or a result of unexpected size gives no user at all
// rather than a guess.
std::optional<uid_t> peerUser(int socketFd) {
  struct ucred credentials {};
  socklen_t length = sizeof credentials;
  if (::getsockopt(socketFd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
      length != sizeof credentials) {
    return std::nullopt;
  }
  return credentials.uid;
}

bool peerAllowed(std::optional<uid_t> peer, uid_t owner) {
  // An unknown peer is refused, and so is root: uid 0 against owner 1000 is not equal.
  return peer.has_value() && *peer == owner;
}

Status talkToDialer(const QString& socketPath, const QByteArray& request,
                    const std::function<bool(const QByteArray& line)>& onLine, int idleTimeoutMs) {
  const QByteArray path = QFile::encodeName(socketPath);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path must also hold the terminating NUL, hence >=; the zeroed address supplies that NUL
  // after the memcpy.
  if (path.size() >= static_cast<qsizetype>(sizeof address.sun_path)) {
    return Status::Error(socketPath + QStringLiteral(": the socket's path is too long"));
  }
  std::memcpy(address.sun_path, path.constData(), path.size());
  // SOCK_CLOEXEC keeps the descriptor out of any program this process later executes.
  Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (fd.get() < 0) return Status::Error(QStringLiteral("socket: %1").arg(systemError(errno)));
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    // Saved at once because the branches below build strings before using it; ENOENT means no
    // socket file, ECONNREFUSED a file with nothing listening.
    const int error = errno;
    if (error == ENOENT || error == ECONNREFUSED) {
      return Status::Error(
          QStringLiteral("no dialer of this user is running (nothing listens on %1)")
              .arg(socketPath));
    }
    if (error == EACCES || error == EPERM) {
      return Status::Error(
          QStringLiteral("%1: permission denied (only the dialer's own user may control it)")
              .arg(socketPath));
    }
    return Status::Error(QStringLiteral("%1: %2").arg(socketPath, systemError(error)));
  }
  // Checked after connecting because a socket file that reached us may still be served by another
  // user's process.
  if (!peerAllowed(peerUser(fd.get()), ::getuid())) {
    return Status::Error(
        QStringLiteral("%1 belongs to another user's process: not talking to it").arg(socketPath));
  }
  if (Status s = sendAll(fd.get(), request + '\n'); !s) return s;

  // Holds bytes read but not yet ended by a newline, since one read may bring part of a line or
  // several lines.
  QByteArray pending;
  bool first = true;
  for (;;) {
    qsizetype end;
    while ((end = pending.indexOf('\n')) >= 0) {
      const QByteArray line = pending.left(end);
      pending.remove(0, end + 1);
      if (first) {
        first = false;
        // The verdict line: "error unknown request 'x'" loses its first five characters and the
        // blank, leaving "unknown request 'x'" as the message.
        if (line.startsWith("error")) {
          return Status::Error(QString::fromUtf8(line.mid(5).trimmed()));
        }
        if (line != "ok") {
          return Status::Error(
              QStringLiteral("the dialer answered '%1'").arg(QString::fromUtf8(line)));
        }
        continue;
      }
      // A false from onLine ends the conversation early as a success; Fd then closes the
      // connection.
      if (!onLine(line)) return Status::Ok();
    }
    pollfd p{fd.get(), POLLIN, 0};
    // The timeout covers each wait for more data, not the whole reply; -1 waits without limit, as
    // a follow needs.
    const int ready = ::poll(&p, 1, idleTimeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) return Status::Error(QStringLiteral("the dialer did not answer"));
    char buffer[4096];
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0)
      return Status::Error(QStringLiteral("reading from the dialer: %1").arg(systemError(errno)));
    if (n == 0) break;
    pending.append(buffer, n);
  }
  // A close before a whole first line arrived is an error, even if some bytes came; a last line
  // without its newline still goes to onLine, whose answer no longer matters.
  if (first) return Status::Error(QStringLiteral("the dialer closed the connection unanswered"));
  if (!pending.isEmpty()) onLine(pending);
  return Status::Ok();
}

}  // namespace doruzudo
