// What doruzudo-admin's `dialer` command does once it knows what is asked:
// the request to the running dialer of this user over its local socket
// (control_socket.h, dialer_control.h), and what it prints of the answer.
// Apart from the program so that it runs the same from tests.
//
// Threads: blocks on the socket; any thread.
#pragma once

#include <QJsonObject>
#include <QString>
#include <functional>

namespace doruzudo {

enum class DialerRequest {
  Start,       // "Inicia Discagem"
  Pause,       // "Pausa Discagem"
  Status,      // as a table
  StatusJson,  // as the dialer gives it
  Log,         // the event log so far
  FollowLog,   // then every new line, until the dialer ends
};

// Sends `request` to the dialer at `socketPath`; writes the answer to `out`
// and what went wrong to `err` (text with its newlines). Returns the exit
// status: 0 done, 1 no dialer of this user there, or it refused.
int dialerCommand(DialerRequest request, const std::function<void(const QString&)>& out,
                  const std::function<void(const QString&)>& err, const QString& socketPath);

// The table `dialer status` prints for the dialer's status.
QString dialerStatusText(const QJsonObject& status);

}  // namespace doruzudo
