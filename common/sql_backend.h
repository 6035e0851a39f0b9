// The call database's connection to one of two engines: an SQLite file (the
// default, one PC) or a PostgreSQL server several dialers and browsers share.
//
// Statements are written once, in the SQLite form with numbered values
// (?1, ?2, ...); the PostgreSQL connection turns them into $1, $2, ... Where
// the engines' SQL differs the caller asks dialect() and picks its text.
// Every value is bound, never spliced into the text.
//
// A PostgreSQL connection that breaks (the server restarting, the network
// dropping) fails the statement that met it; the next statement outside a
// transaction connects again, and the listener hears once that it did.
//
// Threads: a connection and its queries belong to one thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "common/sqlite.h"
#include "common/status.h"

namespace doruzudo::sql {

enum class Dialect { Sqlite, Postgres };

// A prepared statement with bound values; rows are read after step() says
// one is ready.
class Query {
 public:
  virtual ~Query() = default;

  // Parameters count from 1.
  Query& bind(int index, const Value& value) {
    bindValue(index, value);
    return *this;
  }
  Query& bind(int index, const QString& text) { return bind(index, Value(text)); }
  Query& bind(int index, const char* text) { return bind(index, QString::fromUtf8(text)); }
  Query& bind(int index, int64_t value) { return bind(index, Value(value)); }
  Query& bind(int index, int value) { return bind(index, static_cast<int64_t>(value)); }
  Query& bind(int index, double value) { return bind(index, Value(value)); }
  Query& bindNull(int index) { return bind(index, Value(std::monostate{})); }

  // Steps once: true when a row is ready, false when done.
  virtual Result<bool> step() = 0;
  // Back to the start, the values unbound.
  virtual void reset() = 0;

  virtual bool isNull(int column) const = 0;
  virtual int64_t int64(int column) const = 0;
  int integer(int column) const { return static_cast<int>(int64(column)); }
  virtual double real(int column) const = 0;
  virtual QString text(int column) const = 0;

 protected:
  virtual void bindValue(int index, const Value& value) = 0;
};

class Connection {
 public:
  virtual ~Connection() = default;
  virtual Dialect dialect() const = 0;
  // The file, or the connection string without its password.
  virtual QString name() const = 0;
  // Runs statements without values (schema).
  virtual Status exec(const char* sqlText) = 0;
  virtual Result<std::unique_ptr<Query>> prepare(const QByteArray& sqlText) = 0;
  // Rows the last write changed.
  virtual int changes() const = 0;
  // A write transaction (SQLite: BEGIN IMMEDIATE).
  virtual Status begin() = 0;
  virtual Status commit() = 0;
  virtual void rollback() = 0;
  // The schema version stored in the database (0: none yet, -1: error).
  virtual int schemaVersion() = 0;
  virtual Status setSchemaVersion(int version) = 0;
  // Taken inside the transaction that lays down or upgrades the schema, so
  // that two programs starting at once upgrade it once.
  virtual Status lockSchema() = 0;

  // Hears what the connection has to say once (a lost connection back).
  void setListener(std::function<void(const QString&)> listener) {
    listener_ = std::move(listener);
  }

 protected:
  void tell(const QString& message) const {
    if (listener_) listener_(message);
  }

 private:
  std::function<void(const QString&)> listener_;
};

// The SQLite file (created when `create`; ":memory:" a private database).
Result<std::unique_ptr<Connection>> openSqlite(const QString& file, bool create);
// A PostgreSQL server: `conninfo` as libpq takes it, a URI
// ("postgresql://user@host/db") or "key=value" pairs.
Result<std::unique_ptr<Connection>> openPostgres(const QString& conninfo);
// The SQLite connection's own database (tests, fault injection); null for
// other engines.
Database* sqliteDatabase(Connection& connection);

// `conninfo` with any password replaced by "***": the form to show and log.
QString maskPassword(const QString& conninfo);
// The SQLite text with ?N turned into $N (outside quotes).
QByteArray postgresPlaceholders(const QByteArray& sqlText);

}  // namespace doruzudo::sql
