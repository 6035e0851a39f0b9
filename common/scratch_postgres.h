// A throw-away PostgreSQL server for the tests and benchmarks of the call
// database: initdb and pg_ctl in a temporary folder, listening only on a Unix
// socket there, started at the first use in a program and stopped at its
// end. Run as
// root, the server runs as the system's postgres user (the server refuses
// root). DORUZUDO_TEST_POSTGRES, when set, names a server to use instead
// (the connection string of a database its user may create databases from).
//
// Where no server can be started, available() is false and reason() says why:
// the PostgreSQL cases skip with it.
#pragma once

#include <QString>

#include "common/status.h"

namespace doruzudo {

class PostgresServer {
 public:
  // The program's server, started at the first call.
  static PostgresServer& shared();
  ~PostgresServer();

  bool available() const { return reason_.isEmpty(); }
  QString reason() const { return reason_; }
  // A new, empty database on the server: its connection string.
  Result<QString> createDatabase();
  // Stops and starts the server (connections to it break); not for a
  // server named by DORUZUDO_TEST_POSTGRES.
  Status stop();
  Status start();

 private:
  PostgresServer();
  QString conninfo(const QString& database) const;

  QString folder_;   // data, socket and log; empty for an outside server
  QString bin_;      // initdb and pg_ctl
  QString runAs_;    // "runuser -u postgres -- " when root
  QString outside_;  // DORUZUDO_TEST_POSTGRES
  QString reason_;
  int databases_ = 0;
};

}  // namespace doruzudo
