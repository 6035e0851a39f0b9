// DialerControl: what a running dialer answers on its local socket
// (single_instance.h) to doruzudo-admin's `dialer` command. The requests:
//
//   start        "Inicia Discagem" (DialerApp::startDialing)
//   pause        "Pausa Discagem" (DialerApp::pauseDialing)
//   status       one line of JSON: the engine (started, paused) and, per
//                channel, its status word, status label, campaign, the
//                number in call, the calls made since the dialer started and
//                whether it is stopped
//   log          the event log's lines so far
//   log follow   the same, then every new line as it is added, until either
//                end closes the connection
//
// Each answer starts with "ok" or "error <reason>" on a line of its own.
//
// Threads: main thread only.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QLocalSocket>
#include <vector>

namespace doruzudo {

class DialerApp;

class DialerControl {
 public:
  // `dialer` outlives this object.
  explicit DialerControl(DialerApp& dialer) : dialer_(dialer) {}
  ~DialerControl();
  DialerControl(const DialerControl&) = delete;
  DialerControl& operator=(const DialerControl&) = delete;

  // Answers `request` on `socket` (SingleInstance::RequestHandler).
  void serve(const QByteArray& request, QLocalSocket& socket);

  // The state a status request reports.
  QJsonObject status() const;

 private:
  void follow(QLocalSocket& socket);

  DialerApp& dialer_;
  // A socket following the log: its observer of the log and the handler of
  // its end.
  struct Follower {
    QLocalSocket* socket;
    int observer;
    QMetaObject::Connection closed;
  };
  std::vector<Follower> followers_;
};

}  // namespace doruzudo
