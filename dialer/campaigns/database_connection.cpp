/*
 * Holds the one CallDatabase connection and the unheard-count caption. The first connect() opens
 * at once. Later calls drop the connection, run the reconnect observers and schedule open() after
 * kReconnectWaitMs, cancelling any reconnection still waiting. A failed open() is logged once,
 * guarded by failureSaid_, and starts tRetry_, whose retry() reopens quietly and recounts on
 * success. tMensagens refreshes the caption and throws when the count fails.
 */
#include "dialer/campaigns/database_connection.h"

#include <stdexcept>

namespace doruzudo {

DatabaseConnection::DatabaseConnection(Scheduler& scheduler, EventLog& log)
    : scheduler_(scheduler), log_(log) {}

DatabaseConnection::~DatabaseConnection() {
  // The waiting continuation captures this and must not run after destruction.
  if (pending_) scheduler_.cancel(pending_);
}

void DatabaseConnection::connect(const QString& folder, Done done) {
  folder_ = folder;
  // A new connect() says its own failure again, even when an earlier folder's failure was already
  // logged.
  failureSaid_ = false;
  if (tRetry_) tRetry_->stop();
  if (!connectedBefore_) {
    connectedBefore_ = true;
    open(folder);
    if (done) done(connected());
    return;
  }
  // Observers run after the reset, so anything they read sees no connection.
  database_.reset();  // closes the file; every statement sender sees no connection
  for (const auto& closed : reconnectObservers_) closed();
  if (pending_) scheduler_.cancel(pending_);
  pending_ = scheduler_.callLater(
      kReconnectWaitMs,
      [this, folder, done = std::move(done)] {
        // Cleared before open(), so retry() no longer treats a reconnection as waiting.
        pending_ = 0;
        open(folder);
        if (done) done(connected());
      },
      QStringLiteral("ConnectCallDatabase"));
}

void DatabaseConnection::open(const QString& folder) {
  auto opened = CallDatabase::connect(server_, folder);
  if (opened) {
    database_ = *opened;
    database_->setListener([this](const QString& message) { log_.AddMsg(message); });
    failureSaid_ = false;
    if (tRetry_) tRetry_->stop();
    log_.AddMsg(QStringLiteral("Conectado ao banco de dados."));
    if (!server_.isEmpty()) {
      log_.AddMsg(QStringLiteral("Banco de dados no servidor %1.").arg(database_->file()));
    }
    return;
  }
  database_.reset();
  if (!failureSaid_) {
    failureSaid_ = true;
    log_.AddMsg(QStringLiteral("Não foi possível se conectar ao banco de dados."));
    log_.AddMsg(QStringLiteral("Banco de dados: %1. Nova tentativa a cada %2 s.")
                    .arg(opened.message())
                    .arg(kRetryMs / 1000));
  }
  if (!tRetry_) {
    tRetry_ = scheduler_.createTimer(QStringLiteral("tReconectaBD"), kRetryMs, [this] { retry(); });
  }
  tRetry_->start();
}

void DatabaseConnection::retry() {
  // Stops itself when connected, or when a waiting reconnection will open the folder anyway.
  if (database_ || pending_) {
    tRetry_->stop();
    return;
  }
  open(folder_);
  // The start-up count failed without a connection, so the caption is set now that the connection
  // is back.
  if (database_) countUnheard();
}

void DatabaseConnection::startUp(const QString& folder) {
  if (connectedBefore_) {  // a folder change routed here: only reconnect
    connect(folder);
    return;
  }
  connect(folder);
  countUnheard();
  startMessagesTimer();
}

QString DatabaseConnection::unheardText(int count) {
  return QString::number(count) + QStringLiteral(" não ouvidas.");
}

bool DatabaseConnection::countUnheard() {
  Result<int> count =
      database_ ? database_->countUnheard() : Result<int>::Error(QStringLiteral("no connection"));
  if (!count) {
    log_.AddMsg(QStringLiteral("Não foi possível carregar gravações não ouvidas."));
    return false;
  }
  if (caption_) caption_(unheardText(*count));
  return true;
}

void DatabaseConnection::startMessagesTimer() {
  if (!tMensagens_) {
    tMensagens_ = scheduler_.createTimer(QStringLiteral("tMensagens"), kMessagesIntervalMs,
                                         [this] { tMensagensTimer(); });
  }
  tMensagens_->start();
}

void DatabaseConnection::tMensagensTimer() {
  if (!database_) return;  // the failure to connect was said; it is being retried
  Result<int> count = database_->countUnheard();
  // The exception goes to the scheduler's error sink and leaves the caption as it was; the timer
  // keeps running.
  if (!count) throw std::runtime_error(("tMensagens: " + count.message()).toStdString());
  if (caption_) caption_(unheardText(*count));
}

}  // namespace doruzudo
