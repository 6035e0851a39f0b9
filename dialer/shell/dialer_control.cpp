/*
 * Server side of the control socket: serve matches one request line against the known words, acts
 * through DialerApp, and answers with an "ok" or "error" first line before closing. A "log follow"
 * request keeps its socket open instead. It registers an event-log observer that writes each new
 * line there, and a followers_ entry links the socket, observer and disconnect connection. That
 * entry is removed either when the client disconnects or when DialerControl is destroyed.
 */
#include "dialer/shell/dialer_control.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "dialer/engine/engine.h"
#include "dialer/shell/dialer_app.h"

namespace doruzudo {

namespace {

void answer(QLocalSocket& socket, const QByteArray& text) {
  socket.write(text);
  socket.disconnectFromServer();  // after what was written has gone out
}

// An empty log gives empty bytes, so a "log" answer is then just "ok\n".
QByteArray lines(const QStringList& log) {
  QByteArray out;
  for (const QString& line : log) out += line.toUtf8() + '\n';
  return out;
}

}  // namespace

DialerControl::~DialerControl() {
  for (const Follower& f : followers_) {
    dialer_.log().removeObserver(f.observer);
    // The connection is cut before disconnecting the socket, so that its lambda cannot erase from
    // followers_ while this loop walks it.
    QObject::disconnect(f.closed);
    f.socket->disconnectFromServer();
  }
}

void DialerControl::serve(const QByteArray& request, QLocalSocket& socket) {
  if (request == "start") {
    dialer_.startDialing();
    answer(socket, "ok\nDialing started on every channel (Inicia Discagem).\n");
  } else if (request == "pause") {
    dialer_.pauseDialing();
    answer(socket,
           "ok\nDialing paused (Pausa Discagem): each channel stops at its next dialing step; "
           "calls in progress go on.\n");
  } else if (request == "status") {
    answer(socket, "ok\n" + QJsonDocument(status()).toJson(QJsonDocument::Compact) + '\n');
  } else if (request == "log") {
    answer(socket, "ok\n" + lines(dialer_.log().lines()));
  } else if (request == "log follow") {
    follow(socket);
  } else {
    // Any other text, including an empty request, is echoed back in the error line.
    answer(socket, "error unknown request '" + request + "'\n");
  }
}

void DialerControl::follow(QLocalSocket& socket) {
  // The backlog is written before the observer is added, so lines logged afterwards follow it in
  // order.
  socket.write("ok\n" + lines(dialer_.log().lines()));
  QLocalSocket* s = &socket;
  const int observer = dialer_.log().addObserver(
      {[s](const QString& line) { s->write(line.toUtf8() + '\n'); }, nullptr});
  // The socket is the context object, so the connection also ends when the socket is destroyed.
  // The lambda drops the observer and this follower's entry.
  const auto closed = QObject::connect(s, &QLocalSocket::disconnected, s, [this, s, observer] {
    dialer_.log().removeObserver(observer);
    std::erase_if(followers_, [s](const Follower& f) { return f.socket == s; });
  });
  followers_.push_back({s, observer, closed});
}

QJsonObject DialerControl::status() const {
  Engine* engine = dialer_.engine();
  QJsonArray channels;
  for (int n = 1; n <= kChannelCount; ++n) {
    QJsonObject c;
    c[QStringLiteral("channel")] = n;
    c[QStringLiteral("campaign")] = dialer_.core().channels()[n - 1].Campanha;
    const QString label = dialer_.view().statusLabel(n);
    // An empty label shows as label::kIdle.
    c[QStringLiteral("label")] = label.isEmpty() ? label::kIdle : label;
    if (engine) {
      const Channel& channel = engine->channel(n);
      c[QStringLiteral("status")] = channel.state().Status;
      // The number is reported only during a call and is empty otherwise.
      c[QStringLiteral("number")] = channel.inCall() ? channel.state().DialNumber : QString();
      c[QStringLiteral("calls")] = channel.callsMade();
      c[QStringLiteral("stopped")] = channel.stopped();
    } else {
      c[QStringLiteral("status")] = status::kWaiting;
      c[QStringLiteral("number")] = QString();
      c[QStringLiteral("calls")] = 0;
      c[QStringLiteral("stopped")] = true;
    }
    channels.append(c);
  }
  QJsonObject root;
  root[QStringLiteral("started")] = dialer_.engineStarted();
  root[QStringLiteral("paused")] = dialer_.dialingPaused();
  root[QStringLiteral("channels")] = channels;
  return root;
}

}  // namespace doruzudo
