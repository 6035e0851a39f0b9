/*
 * Keeps one dialer per user on a local socket: the first process calls listen() and serves
 * connections, while a later one calls notifyRunning() to send "show" and then ends. Each accepted
 * connection is checked against owner_, then buffered until one request line arrives. request()
 * answers "show" itself and passes any other line to handler_, or refuses it while no handler is
 * set.
 */
#include "dialer/shell/single_instance.h"

#include "dialer/shell/control_socket.h"

namespace doruzudo {

namespace {
// Bounds both the wait for a connection and the wait for "show" to be written in notifyRunning().
constexpr int kConnectMs = 500;
// A request with no newline is taken once more than this many bytes have arrived, cut to this
// length.
constexpr qsizetype kLongestRequest = 1024;
const QByteArray kShow = "show";
}  // namespace

SingleInstance::SingleInstance(QString path, uid_t owner) : path_(std::move(path)), owner_(owner) {
  if (path_.isEmpty()) path_ = controlSocketPath();
}

SingleInstance::~SingleInstance() {
  server_.close();
}

bool SingleInstance::notifyRunning() {
  QLocalSocket socket;
  socket.connectToServer(path_);
  if (!socket.waitForConnected(kConnectMs)) return false;
  // A listener run by another user is sent nothing and counts as no running instance.
  if (!peerAllowed(peerUser(static_cast<int>(socket.socketDescriptor())), owner_)) return false;
  socket.write(kShow + '\n');
  // The reply "ok" is never read; true only means the request was written to a listener of owner_.
  socket.waitForBytesWritten(kConnectMs);
  socket.disconnectFromServer();
  return true;
}

bool SingleInstance::listen(std::function<void()> showRequested) {
  if (Status s = prepareControlFolder(path_); !s) {
    error_ = s.message();
    return false;
  }
  showRequested_ = std::move(showRequested);
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_.listen(path_)) {
    QLocalServer::removeServer(path_);  // left by a process that died
    // A second failure is kept in error_ and ends listen() before any connection handler is
    // attached.
    if (!server_.listen(path_)) {
      error_ = server_.errorString();
      return false;
    }
  }
  // Each signal drains every pending connection, as several may queue before the slot runs.
  QObject::connect(&server_, &QLocalServer::newConnection, &server_, [this] {
    while (QLocalSocket* socket = server_.nextPendingConnection()) accept(socket);
  });
  return true;
}

void SingleInstance::accept(QLocalSocket* socket) {
  // Frees the socket once the peer hangs up, whichever path below answers it.
  QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
  if (!peerAllowed(peerUser(static_cast<int>(socket->socketDescriptor())), owner_)) {
    socket->write("error refused: only the dialer's own user may control it\n");
    socket->disconnectFromServer();
    return;
  }
  // One request line per connection; later bytes are not requests.
  auto buffer = std::make_shared<QByteArray>();
  // buffer is captured by the lambda, so it lives as long as this connection; a request split over
  // several reads is joined here.
  QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket, buffer] {
    buffer->append(socket->readAll());
    const qsizetype end = buffer->indexOf('\n');
    if (end < 0 && buffer->size() <= kLongestRequest) return;
    const QByteArray line = buffer->left(end < 0 ? kLongestRequest : end).trimmed();
    // Dropping every readyRead slot before request() keeps later bytes from being buffered as a
    // second request.
    QObject::disconnect(socket, &QLocalSocket::readyRead, nullptr, nullptr);
    request(socket, line);
  });
}

void SingleInstance::request(QLocalSocket* socket, const QByteArray& line) {
  if (line == kShow) {
    if (showRequested_) showRequested_();
    socket->write("ok\n");
    socket->disconnectFromServer();
    return;
  }
  if (!handler_) {
    socket->write("error the dialer is still starting\n");
    socket->disconnectFromServer();
    return;
  }
  handler_(line, *socket);
}

}  // namespace doruzudo
