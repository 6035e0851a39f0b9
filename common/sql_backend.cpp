#include "common/sql_backend.h"

#include <QRegularExpression>

#include "common/text_fold.h"

namespace doruzudo::sql {

namespace {

class SqliteQuery final : public Query {
 public:
  explicit SqliteQuery(Statement statement) : statement_(std::move(statement)) {}
  Result<bool> step() override { return statement_.step(); }
  void reset() override { statement_.reset(); }
  bool isNull(int column) const override { return statement_.isNull(column); }
  int64_t int64(int column) const override { return statement_.int64(column); }
  double real(int column) const override { return statement_.real(column); }
  QString text(int column) const override { return statement_.text(column); }

 protected:
  void bindValue(int index, const Value& value) override { statement_.bind(index, value); }

 private:
  Statement statement_;
};

class SqliteConnection final : public Connection {
 public:
  explicit SqliteConnection(std::shared_ptr<Database> db) : db_(std::move(db)) {}
  Dialect dialect() const override { return Dialect::Sqlite; }
  QString name() const override { return db_->fileName(); }
  Status exec(const char* sqlText) override { return db_->exec(sqlText); }
  Result<std::unique_ptr<Query>> prepare(const QByteArray& sqlText) override {
    auto st = db_->prepare(sqlText.constData());
    if (!st) return st.status();
    return std::unique_ptr<Query>(new SqliteQuery(std::move(*st)));
  }
  int changes() const override { return db_->changes(); }
  Status begin() override { return db_->exec("BEGIN IMMEDIATE;"); }
  Status commit() override { return db_->exec("COMMIT;"); }
  // A failed rollback leaves SQLite to roll back when the connection closes.
  void rollback() override { (void)db_->exec("ROLLBACK;"); }
  int schemaVersion() override { return db_->userVersion(); }
  Status setSchemaVersion(int version) override { return db_->setUserVersion(version); }
  Status lockSchema() override { return Status::Ok(); }  // BEGIN IMMEDIATE holds it
  Database& database() { return *db_; }

 private:
  std::shared_ptr<Database> db_;
};

}  // namespace

Result<std::unique_ptr<Connection>> openSqlite(const QString& file, bool create) {
  auto db = Database::open(file, create);
  if (!db) return db.status();
  if (create && sqlite3_db_readonly((*db)->handle(), "main") == 1) {
    return Status::Error(file + QStringLiteral(": read-only (no permission to write)"));
  }
  if (Status s = registerFoldFunction((*db)->handle()); !s) return s;
  return std::unique_ptr<Connection>(new SqliteConnection(*db));
}

Database* sqliteDatabase(Connection& connection) {
  auto* sqlite = dynamic_cast<SqliteConnection*>(&connection);
  return sqlite ? &sqlite->database() : nullptr;
}

QString maskPassword(const QString& conninfo) {
  QString masked = conninfo;
  static const QRegularExpression uri(QStringLiteral("^[a-z]+://"));
  if (uri.match(masked).hasMatch()) {
    // scheme://user:password@host, and the parameter ?password=... or &password=...
    static const QRegularExpression userPassword(QStringLiteral("^([a-z]+://[^:/@?]*):[^@/?]*@"));
    masked.replace(userPassword, QStringLiteral("\\1:***@"));
    static const QRegularExpression parameter(QStringLiteral("([?&]password=)[^&]*"));
    return masked.replace(parameter, QStringLiteral("\\1***"));
  }
  // key=value: password=secret, password = 'a b'
  static const QRegularExpression pair(
      QStringLiteral("(\\bpassword\\s*=\\s*)('(?:[^'\\\\]|\\\\.)*'|\\S*)"));
  masked.replace(pair, QStringLiteral("\\1***"));
  return masked;
}

QByteArray postgresPlaceholders(const QByteArray& sqlText) {
  QByteArray out;
  out.reserve(sqlText.size());
  char quote = 0;
  for (qsizetype i = 0; i < sqlText.size(); ++i) {
    const char c = sqlText[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '?' && i + 1 < sqlText.size() && sqlText[i + 1] >= '0' &&
               sqlText[i + 1] <= '9') {
      out += '$';
      continue;
    }
    out += c;
  }
  return out;
}

}  // namespace doruzudo::sql
