// The PostgreSQL connection of the call database (libpq).
#include <libpq-fe.h>

#include <vector>

#include "common/sql_backend.h"

namespace doruzudo::sql {

namespace {

struct ClearResult {
  void operator()(PGresult* result) const { PQclear(result); }
};
using PgResult = std::unique_ptr<PGresult, ClearResult>;

constexpr Oid kTextOid = 25;

QString trimmedMessage(const char* text) {
  return QString::fromUtf8(text).trimmed();
}

class PgConnection;

class PgQuery final : public Query {
 public:
  PgQuery(PgConnection& connection, QByteArray sqlText);
  Result<bool> step() override;
  void reset() override;
  bool isNull(int column) const override { return PQgetisnull(result_.get(), row_, column); }
  int64_t int64(int column) const override {
    return QByteArray(PQgetvalue(result_.get(), row_, column)).toLongLong();
  }
  double real(int column) const override {
    return QByteArray(PQgetvalue(result_.get(), row_, column)).toDouble();
  }
  QString text(int column) const override {
    if (isNull(column)) return {};
    return QString::fromUtf8(PQgetvalue(result_.get(), row_, column),
                             PQgetlength(result_.get(), row_, column));
  }

 protected:
  void bindValue(int index, const Value& value) override;

 private:
  PgConnection& connection_;
  QByteArray sql_;
  std::vector<Oid> types_;  // text for values the SQL does not name
  std::vector<std::optional<QByteArray>> values_;
  PgResult result_;
  int row_ = -1;
};

class PgConnection final : public Connection {
 public:
  PgConnection(PGconn* conn, QString name) : conn_(conn), name_(std::move(name)) {
    PQsetNoticeProcessor(
        conn_, [](void*, const char*) {}, nullptr);
  }
  ~PgConnection() override { PQfinish(conn_); }

  Dialect dialect() const override { return Dialect::Postgres; }
  QString name() const override { return name_; }

  Status exec(const char* sqlText) override {
    if (Status s = ready(); !s) return s;
    PgResult result(PQexec(conn_, sqlText));
    return check(result.get());
  }

  Result<std::unique_ptr<Query>> prepare(const QByteArray& sqlText) override {
    return std::unique_ptr<Query>(new PgQuery(*this, postgresPlaceholders(sqlText)));
  }

  int changes() const override { return changes_; }

  Status begin() override {
    if (Status s = exec("BEGIN"); !s) return s;
    inTransaction_ = true;
    return Status::Ok();
  }

  Status commit() override {
    if (!inTransaction_) return Status::Error(QStringLiteral("no transaction"));
    inTransaction_ = false;
    PgResult result(PQexec(conn_, "COMMIT"));
    if (Status s = check(result.get()); !s) return s;
    // A transaction an error ended answers COMMIT with ROLLBACK.
    if (qstrcmp(PQcmdStatus(result.get()), "COMMIT") != 0) {
      return Status::Error(name_ + QStringLiteral(": transaction rolled back"));
    }
    return Status::Ok();
  }

  void rollback() override {
    const bool open = inTransaction_;
    inTransaction_ = false;
    if (open && PQstatus(conn_) == CONNECTION_OK) PgResult(PQexec(conn_, "ROLLBACK"));
  }

  int schemaVersion() override {
    auto exists = single("SELECT to_regclass('versao_esquema') IS NOT NULL");
    if (!exists) return -1;
    if (*exists != "t") return 0;
    auto version = single("SELECT COALESCE(MAX(versao),0) FROM versao_esquema");
    return version ? version->toInt() : -1;
  }

  Status setSchemaVersion(int version) override {
    const QByteArray text =
        "CREATE TABLE IF NOT EXISTS versao_esquema (versao INTEGER NOT NULL);"
        "DELETE FROM versao_esquema; INSERT INTO versao_esquema VALUES (" +
        QByteArray::number(version) + ");";
    return exec(text.constData());
  }

  Status lockSchema() override { return exec("SELECT pg_advisory_xact_lock(7418231)"); }

  // The connection, connected again when it broke outside a transaction.
  Status ready() {
    if (PQstatus(conn_) == CONNECTION_OK) return Status::Ok();
    if (inTransaction_) return Status::Error(name_ + QStringLiteral(": connection lost"));
    PQreset(conn_);
    if (PQstatus(conn_) != CONNECTION_OK) {
      return Status::Error(name_ + QStringLiteral(": ") + trimmedMessage(PQerrorMessage(conn_)));
    }
    tell(QStringLiteral("Conexão com o banco de dados %1 restabelecida").arg(name_));
    return Status::Ok();
  }

  Result<PgResult> run(const QByteArray& sqlText, const std::vector<Oid>& types,
                       const std::vector<std::optional<QByteArray>>& values) {
    if (Status s = ready(); !s) return s;
    std::vector<const char*> pointers;
    pointers.reserve(values.size());
    for (const auto& value : values) pointers.push_back(value ? value->constData() : nullptr);
    PgResult result(PQexecParams(conn_, sqlText.constData(), static_cast<int>(values.size()),
                                 types.data(), pointers.data(), nullptr, nullptr, 0));
    if (Status s = check(result.get()); !s) return s;
    return result;
  }

 private:
  Status check(PGresult* result) {
    const ExecStatusType status = PQresultStatus(result);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
      changes_ = QByteArray(PQcmdTuples(result)).toInt();
      return Status::Ok();
    }
    QString message = result ? trimmedMessage(PQresultErrorMessage(result)) : QString();
    if (message.isEmpty()) message = trimmedMessage(PQerrorMessage(conn_));
    return Status::Error(message);
  }

  Result<QByteArray> single(const char* sqlText) {
    auto result = run(sqlText, {}, {});
    if (!result) return result.status();
    if (PQntuples(result->get()) < 1) return QByteArray();
    return QByteArray(PQgetvalue(result->get(), 0, 0));
  }

  PGconn* conn_;
  QString name_;
  bool inTransaction_ = false;
  int changes_ = 0;
};

PgQuery::PgQuery(PgConnection& connection, QByteArray sqlText)
    : connection_(connection), sql_(std::move(sqlText)) {
  // The values the text names ($n); the others are sent as text NULLs so the
  // server need not guess a type for a value no clause uses.
  int count = 0;
  std::vector<bool> named;
  for (qsizetype i = 0; i < sql_.size(); ++i) {
    if (sql_[i] != '$') continue;
    int n = 0;
    qsizetype j = i + 1;
    while (j < sql_.size() && sql_[j] >= '0' && sql_[j] <= '9') n = n * 10 + (sql_[j++] - '0');
    if (n < 1) continue;
    count = std::max(count, n);
    if (named.size() < static_cast<size_t>(n)) named.resize(n, false);
    named[n - 1] = true;
  }
  types_.assign(count, 0);
  for (int i = 0; i < count; ++i) {
    if (!named[i]) types_[i] = kTextOid;
  }
  values_.assign(count, std::nullopt);
}

void PgQuery::bindValue(int index, const Value& value) {
  if (index < 1 || index > static_cast<int>(values_.size())) return;
  auto& slot = values_[index - 1];
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          slot.reset();
        } else if constexpr (std::is_same_v<T, QString>) {
          slot = v.toUtf8();
        } else if constexpr (std::is_same_v<T, double>) {
          slot = QByteArray::number(v, 'g', 17);
        } else {
          slot = QByteArray::number(static_cast<qlonglong>(v));
        }
      },
      value);
}

Result<bool> PgQuery::step() {
  if (!result_) {
    auto result = connection_.run(sql_, types_, values_);
    if (!result) return result.status();
    result_ = std::move(*result);
    row_ = -1;
  }
  ++row_;
  return row_ < PQntuples(result_.get());
}

void PgQuery::reset() {
  result_.reset();
  row_ = -1;
  for (auto& value : values_) value.reset();
}

}  // namespace

Result<std::unique_ptr<Connection>> openPostgres(const QString& conninfo) {
  const QByteArray info = conninfo.toUtf8();
  // Defaults first: the connection string overrides them. A dropped network
  // is noticed within seconds, not after the system's TCP timeout.
  const char* keys[] = {"connect_timeout",     "keepalives",       "keepalives_idle",
                        "keepalives_interval", "keepalives_count", "application_name",
                        "client_encoding",     "dbname",           nullptr};
  const char* values[] = {"10", "1", "10", "5", "3", "doruzudo", "UTF8", info.constData(), nullptr};
  PGconn* conn = PQconnectdbParams(keys, values, /*expand_dbname=*/1);
  const QString name = maskPassword(conninfo);
  if (conn == nullptr) return Status::Error(name + QStringLiteral(": out of memory"));
  if (PQstatus(conn) != CONNECTION_OK) {
    const QString message = trimmedMessage(PQerrorMessage(conn));
    PQfinish(conn);
    return Status::Error(name + QStringLiteral(": ") + message);
  }
  return std::unique_ptr<Connection>(new PgConnection(conn, name));
}

}  // namespace doruzudo::sql
