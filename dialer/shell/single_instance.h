// SingleInstance: one dialer per user, and the way into a running dialer.
// The first process listens on the local socket of controlSocketPath()
// (control_socket.h); a later start finds it there, asks it to show itself,
// and ends. doruzudo-admin's `dialer` command talks to a running dialer
// over the same socket.
//
// Every connection's peer is checked: a process of another user (root
// included) is answered "error refused" and dropped before its request is
// read. A connection sends one request line: "show" is handled here; any
// other goes to the request handler, which answers on the socket (see
// control_socket.h for the conversation).
//
// Threads: main thread (QLocalServer needs the Qt event loop).
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <QLocalServer>
#include <QLocalSocket>
#include <QString>
#include <functional>

namespace doruzudo {

class SingleInstance {
 public:
  // Answers `request` on `socket`: "ok" or "error <reason>" first, then the
  // reply; closes the socket when done (or keeps it to go on sending).
  using RequestHandler = std::function<void(const QByteArray& request, QLocalSocket& socket)>;

  // The socket at `path` (default: controlSocketPath()), answering only
  // processes of `owner`.
  explicit SingleInstance(QString path = {}, uid_t owner = ::getuid());
  ~SingleInstance();

  // True when another instance answered (it was asked to show itself).
  bool notifyRunning();
  // Starts listening; `showRequested` runs when a later start asks. A stale
  // socket left by a crashed process is removed first. False on failure
  // (error() says why).
  bool listen(std::function<void()> showRequested);
  // Where requests other than "show" go; until it is set they are answered
  // "error the dialer is still starting".
  void setRequestHandler(RequestHandler handler) { handler_ = std::move(handler); }
  QString name() const { return path_; }
  QString error() const { return error_; }

 private:
  void accept(QLocalSocket* socket);
  void request(QLocalSocket* socket, const QByteArray& line);

  QString path_;
  uid_t owner_;
  QString error_;
  QLocalServer server_;
  std::function<void()> showRequested_;
  RequestHandler handler_;
};

}  // namespace doruzudo
