#include "common/scratch_postgres.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdlib>

#include "common/sql_backend.h"

namespace doruzudo {

namespace {

QString shellQuote(const QString& text) {
  QString quoted = text;
  quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
  return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// Runs a shell command, its output into `log`; true when it succeeded.
bool run(const QString& command, const QString& log) {
  const QString line = command + QStringLiteral(" >>") + shellQuote(log) + QStringLiteral(" 2>&1");
  return std::system(line.toLocal8Bit().constData()) == 0;
}

QString serverBinaries() {
  QProcess config;
  config.start(QStringLiteral("pg_config"), {QStringLiteral("--bindir")});
  if (config.waitForFinished(10000) && config.exitCode() == 0) {
    const QString dir = QString::fromLocal8Bit(config.readAllStandardOutput()).trimmed();
    if (QFileInfo::exists(dir + QStringLiteral("/initdb"))) return dir;
  }
  const QDir versions(QStringLiteral("/usr/lib/postgresql"));
  QStringList found = versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
  for (auto it = found.crbegin(); it != found.crend(); ++it) {
    const QString dir = versions.filePath(*it + QStringLiteral("/bin"));
    if (QFileInfo::exists(dir + QStringLiteral("/initdb"))) return dir;
  }
  return {};
}

}  // namespace

PostgresServer& PostgresServer::shared() {
  static PostgresServer server;
  return server;
}

PostgresServer::PostgresServer() {
  outside_ = qEnvironmentVariable("DORUZUDO_TEST_POSTGRES");
  if (!outside_.isEmpty()) return;
  bin_ = serverBinaries();
  if (bin_.isEmpty()) {
    reason_ = QStringLiteral("no PostgreSQL server programs (initdb, pg_ctl) installed");
    return;
  }
  // A short path: the socket's name must fit in 107 bytes.
  QTemporaryDir dir(QStringLiteral("/tmp/doruzudo-pg-XXXXXX"));
  dir.setAutoRemove(false);
  if (!dir.isValid()) {
    reason_ = QStringLiteral("no temporary folder");
    return;
  }
  folder_ = dir.path();
  if (geteuid() == 0) {
    runAs_ = QStringLiteral("runuser -u postgres -- ");
    if (!run(QStringLiteral("chown postgres ") + shellQuote(folder_),
             QStringLiteral("/dev/null"))) {
      reason_ = QStringLiteral("running as root and no postgres user to run the server");
      return;
    }
  }
  const QString log = folder_ + QStringLiteral("/setup.log");
  if (!run(runAs_ + shellQuote(bin_ + QStringLiteral("/initdb")) + QStringLiteral(" -D ") +
               shellQuote(folder_ + QStringLiteral("/data")) +
               QStringLiteral(" -A trust -U doruzudo -E UTF8 --no-locale --no-sync"),
           log)) {
    reason_ = QStringLiteral("initdb failed (see %1)").arg(log);
    return;
  }
  if (Status s = start(); !s) reason_ = s.message();
}

PostgresServer::~PostgresServer() {
  if (folder_.isEmpty()) return;
  if (available()) (void)stop();  // the folder goes in any case
  QDir(folder_).removeRecursively();
}

Status PostgresServer::start() {
  if (folder_.isEmpty()) return Status::Error(QStringLiteral("an outside server"));
  const QString options =
      QStringLiteral("-k %1 -c listen_addresses= -F -c max_connections=50").arg(folder_);
  if (!run(runAs_ + shellQuote(bin_ + QStringLiteral("/pg_ctl")) + QStringLiteral(" -D ") +
               shellQuote(folder_ + QStringLiteral("/data")) + QStringLiteral(" -w -t 60 -l ") +
               shellQuote(folder_ + QStringLiteral("/server.log")) + QStringLiteral(" -o ") +
               shellQuote(options) + QStringLiteral(" start"),
           folder_ + QStringLiteral("/setup.log"))) {
    return Status::Error(
        QStringLiteral("the PostgreSQL server did not start (see %1/server.log)").arg(folder_));
  }
  return Status::Ok();
}

Status PostgresServer::stop() {
  if (folder_.isEmpty()) return Status::Error(QStringLiteral("an outside server"));
  if (!run(runAs_ + shellQuote(bin_ + QStringLiteral("/pg_ctl")) + QStringLiteral(" -D ") +
               shellQuote(folder_ + QStringLiteral("/data")) +
               QStringLiteral(" -w -t 60 -m fast stop"),
           folder_ + QStringLiteral("/setup.log"))) {
    return Status::Error(QStringLiteral("the PostgreSQL server did not stop"));
  }
  return Status::Ok();
}

QString PostgresServer::conninfo(const QString& database) const {
  if (!outside_.isEmpty()) {
    return outside_ + QStringLiteral(" dbname=") + database;
  }
  return QStringLiteral("host=%1 user=doruzudo dbname=%2").arg(folder_, database);
}

Result<QString> PostgresServer::createDatabase() {
  if (!available()) return Status::Error(reason_);
  auto admin =
      sql::openPostgres(outside_.isEmpty() ? conninfo(QStringLiteral("postgres")) : outside_);
  if (!admin) return admin.status();
  const QString name = QStringLiteral("doruzudo_test_%1_%2")
                           .arg(QCoreApplication::applicationPid())
                           .arg(++databases_);
  const QByteArray drop = "DROP DATABASE IF EXISTS " + name.toUtf8();
  const QByteArray create = "CREATE DATABASE " + name.toUtf8();
  if (Status s = (*admin)->exec(drop.constData()); !s) return s;
  if (Status s = (*admin)->exec(create.constData()); !s) return s;
  return conninfo(name);
}

}  // namespace doruzudo
