// CallDatabase: telefones (the dialing cycle), campanhas and the campaigns'
// result tables.
#include "common/call_database.h"
#include "common/call_database_rows.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace doruzudo {

using calldb::kPhoneColumns;
using calldb::readPhone;
using calldb::runOne;
using calldb::stepAll;

namespace {

// A lease end as stored: whole seconds since 1970 UTC.
int64_t leaseValue(const QDateTime& at) {
  // An invalid time is stored as 0, a lease that has already ended at any later valid time.
  // startNewPass compares it with Prazo<= and heldNumbers with Prazo>, so such a row counts as
  // free.
  return at.isValid() ? at.toSecsSinceEpoch() : 0;
}

// On the server a lease end is its length from the server's clock (a bound
// value N and a flag F: N + F * now), so that dialers with other clocks agree;
// without the claimer's clock the end is taken as it is.
#define SERVER_NOW "CAST(EXTRACT(EPOCH FROM clock_timestamp()) AS BIGINT)"
// For example, SERVER_LEASE("?5", "?6") becomes ?5::bigint+?6::bigint*CAST(...): with ?5 = 30 and
// ?6 = 1 the lease ends 30 seconds after the server's now. With ?6 = 0 the server clock drops out
// and ?5 is stored as it stands.
#define SERVER_LEASE(n, f) n "::bigint+" f "::bigint*" SERVER_NOW

// With the claimer's clock `at` known, only the length is bound (at 10:00:00 and until 10:00:30
// give 30, flag 1). Otherwise the absolute seconds of `until` are bound with flag 0. The caller's
// statement must place `length` and `flag` in SERVER_LEASE.
void bindLease(sql::Query& st, int length, int flag, const QDateTime& until, const QDateTime& at) {
  if (at.isValid()) {
    st.bind(length, static_cast<int64_t>(at.secsTo(until))).bind(flag, 1);
  } else {
    st.bind(length, leaseValue(until)).bind(flag, 0);
  }
}

// `tail` carries the WHERE and ORDER clauses. statement() caches by the full text, so each
// distinct tail is prepared once per connection.
QByteArray phoneSelect(const char* tail) {
  return QByteArray("SELECT ") + kPhoneColumns + " FROM telefones " + tail;
}

}  // namespace

// Only reads: two callers may both get the same row, and only claimNextNumber() marks it taken.
// LIMIT 1 means the callback runs at most once, and the result is nullopt when no row is free.
Result<std::optional<PhoneRow>> CallDatabase::selectNextNumber(const QString& campaign) {
  auto st = statement(phoneSelect(R"(WHERE Campanha=?1 AND Busy=?2 ORDER BY "código" LIMIT 1)"));
  if (!st) return st.status();
  (*st)->bind(1, campaign).bind(2, calldb::kBusyNo);
  std::optional<PhoneRow> row;
  if (Status s = stepAll(**st, [&](const sql::Query& r) { row = readPhone(r); }); !s) return s;
  return row;
}

// Parameters: ?1 the new Busy, ?2 the campaign, ?3 the free Busy, ?4 the owner, ?5 the lease end.
// On the server ?5 and ?6 are the lease length and flag.
Result<std::optional<PhoneRow>> CallDatabase::claimNextNumber(const QString& campaign,
                                                              const NumberClaim& claim) {
  // One statement: the row is chosen and marked under the same write lock
  // (the file's). On the server the chosen row is locked, and a row another
  // dialer is taking at that moment is skipped, not waited for.
  static const QByteArray sqlite =
      QByteArray(R"(UPDATE telefones SET Busy=?1,Dono=?4,Prazo=?5 WHERE "código"=)"
                 R"((SELECT "código" FROM telefones WHERE Campanha=?2 AND Busy=?3 )"
                 R"(ORDER BY "código" LIMIT 1) RETURNING )") +
      kPhoneColumns;
  // The server text differs in two ways: Prazo is computed from SERVER_LEASE, and the subquery
  // locks its row with FOR UPDATE SKIP LOCKED.
  static const QByteArray server =
      QByteArray(R"(UPDATE telefones SET Busy=?1,Dono=?4,Prazo=)" SERVER_LEASE(
          "?5", "?6") R"( WHERE "código"=)"
                      R"((SELECT "código" FROM telefones WHERE Campanha=?2 AND Busy=?3 )"
                      R"(ORDER BY "código" LIMIT 1 FOR UPDATE SKIP LOCKED) RETURNING )") +
      kPhoneColumns;
  // Both texts are function statics, built once per process. The prepared statement itself is
  // cached per connection by statement().
  auto st = statement(postgres() ? server : sqlite);
  if (!st) return st.status();
  (*st)->bind(1, calldb::kBusyYes).bind(2, campaign).bind(3, calldb::kBusyNo);
  // With no owner, Dono and Prazo become NULL, so the next startNewPass frees the row whatever its
  // lease.
  if (claim.owner.isEmpty()) {
    (*st)->bindNull(4).bindNull(5).bindNull(6);
  } else if (postgres()) {
    (*st)->bind(4, claim.owner);
    // On the server the lease is stored relative to the server clock, as bindLease shows.
    bindLease(**st, 5, 6, claim.until, claim.at);
  } else {
    (*st)->bind(4, claim.owner).bind(5, leaseValue(claim.until));
  }
  // RETURNING hands back the row as updated, with Busy already "SIM" and the claim recorded. When
  // no row matched, the callback never runs and the result is nullopt.
  std::optional<PhoneRow> row;
  if (Status s = stepAll(**st, [&](const sql::Query& r) { row = readPhone(r); }); !s) return s;
  return row;
}

Status CallDatabase::renewClaims(const QString& owner, const std::vector<int64_t>& codes,
                                 const QDateTime& until, const QDateTime& at) {
  // An empty list returns Ok without touching the database.
  if (codes.empty()) return Status::Ok();
  // All codes go in one JSON array text bound to ?3, for example "[12,15]". The statement text is
  // therefore the same for any number of codes and is prepared once. json_each or
  // json_array_elements_text spreads the array into rows for the IN test.
  auto st = statement(
      postgres()
          ? R"(UPDATE telefones SET Prazo=)" SERVER_LEASE(
                "?1", "?4") R"( WHERE Dono=?2 AND "código" IN )"
                            R"((SELECT value::bigint FROM json_array_elements_text(?3::json)))"
          : R"(UPDATE telefones SET Prazo=?1 WHERE Dono=?2 AND "código" IN )"
            R"((SELECT value FROM json_each(?3)))");
  if (!st) return st.status();
  QJsonArray list;
  for (int64_t code : codes) list.append(static_cast<qint64>(code));
  if (postgres()) {
    // On the server ?1 and ?4 carry the lease length and flag, with ?2 the owner and ?3 the codes.
    bindLease(**st, 1, 4, until, at);
  } else {
    (*st)->bind(1, leaseValue(until));
  }
  (*st)->bind(2, owner);
  (*st)->bind(3, QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
  // The count of changed rows is not checked, so codes the owner no longer holds pass silently.
  return stepAll(**st);
}

Status CallDatabase::endClaim(int64_t codigo, const QString& owner) {
  // Busy is left as it is, so the row stays out of this pass. With Dono now NULL, the next
  // startNewPass frees it. A row held by another owner matches nothing, and that is not an error.
  auto st = statement(R"(UPDATE telefones SET Dono=NULL,Prazo=NULL WHERE "código"=?1 AND Dono=?2)");
  if (!st) return st.status();
  (*st)->bind(1, codigo).bind(2, owner);
  return stepAll(**st);
}

Status CallDatabase::releaseNumber(int64_t codigo) {
  // Clears the claim without checking the owner, so any caller can give back any row.
  auto st = statement(R"(UPDATE telefones SET Busy=?1,Dono=NULL,Prazo=NULL WHERE "código"=?2)");
  if (!st) return st.status();
  (*st)->bind(1, calldb::kBusyNo).bind(2, codigo);
  return runOne(*db_, **st, QStringLiteral("telefones %1").arg(codigo));
}

// A row is freed when it has no owner, no lease, or a lease that ended at or before now (Prazo <=
// now). With now = 1000, Prazo 1030 stays held and Prazo 1000 is freed. IS DISTINCT FROM also
// frees rows whose Busy is NULL, which a plain <> would skip. Only "MOV" rows are kept.
Result<int> CallDatabase::startNewPass(const QString& campaign, const QDateTime& now) {
  // On the server ?3 is not used: its clock judges the leases.
  auto st = statement(
      postgres()
          ? R"(UPDATE telefones SET Busy=?1,Dono=NULL,Prazo=NULL WHERE Campanha=?2 )"
            R"(AND (Dono IS NULL OR Prazo IS NULL OR Prazo<=)" SERVER_NOW
            R"() AND Busy IS DISTINCT FROM ?4)"
          : R"(UPDATE telefones SET Busy=?1,Dono=NULL,Prazo=NULL WHERE Campanha=?2 )"
            R"(AND (Dono IS NULL OR Prazo IS NULL OR Prazo<=?3) AND Busy IS DISTINCT FROM ?4)");
  if (!st) return st.status();
  (*st)->bind(1, calldb::kBusyNo).bind(2, campaign).bind(3, leaseValue(now));
  (*st)->bind(4, calldb::kBusyHeld);
  if (Status s = stepAll(**st); !s) return s;
  // The changed-row count may include rows that were already "NÃO".
  return db_->changes();
}

// Prazo > now is the exact complement of startNewPass's Prazo <= now. A row whose lease ends
// exactly now is not counted and would be freed. Rows with an owner but a NULL Prazo never count.
Result<int> CallDatabase::heldNumbers(const QString& campaign, const QDateTime& now) {
  auto st = statement(
      postgres()
          ? R"(SELECT COUNT(*) FROM telefones WHERE Campanha=?1 AND Dono IS NOT NULL AND Prazo>)" SERVER_NOW
          : R"(SELECT COUNT(*) FROM telefones WHERE Campanha=?1 AND Dono IS NOT NULL AND Prazo>?2)");
  if (!st) return st.status();
  (*st)->bind(1, campaign).bind(2, leaseValue(now));
  int held = 0;
  if (Status s = stepAll(**st, [&](const sql::Query& r) { held = r.integer(0); }); !s) return s;
  return held;
}

Status CallDatabase::countAttempt(int64_t codigo, int attempts, const QDate& date,
                                  const QTime& time) {
  // `attempts` is stored as given, not incremented here, so the caller supplies the new total.
  auto st = statement(R"(UPDATE telefones SET Busy=?1,Tentativas=?2,Data=?3,Hora=?4 )"
                      R"(WHERE "código"=?5)");
  if (!st) return st.status();
  (*st)->bind(1, calldb::kBusyYes).bind(2, attempts).bind(3, dateValue(date));
  (*st)->bind(4, timeValue(time)).bind(5, codigo);
  return runOne(*db_, **st, QStringLiteral("telefones %1").arg(codigo));
}

Status CallDatabase::setNumberStatus(int64_t codigo, const QString& status) {
  // Busy is set to "SIM" again alongside the status.
  auto st = statement(R"(UPDATE telefones SET Busy=?1,Status=?2 WHERE "código"=?3)");
  if (!st) return st.status();
  (*st)->bind(1, calldb::kBusyYes).bind(2, status).bind(3, codigo);
  return runOne(*db_, **st, QStringLiteral("telefones %1").arg(codigo));
}

Result<std::optional<PhoneRow>> CallDatabase::selectNumber(int64_t codigo) {
  auto st = statement(phoneSelect(R"(WHERE "código"=?1)"));
  if (!st) return st.status();
  (*st)->bind(1, codigo);
  std::optional<PhoneRow> row;
  if (Status s = stepAll(**st, [&](const sql::Query& r) { row = readPhone(r); }); !s) return s;
  return row;
}

// resultTableSql checks and quotes the campaign name before any transaction opens, so a bad name
// fails with nothing started. Busy and Opcao1 are not copied and start NULL in the result table.
Status CallDatabase::moveNumber(const QString& campaign, int64_t codigo) {
  auto insertSql =
      resultTableSql("INSERT INTO ", campaign,
                     R"((Codigo,Telefone,Tentativas,Campanha,ID_Campanha,Data,Hora,Status) )"
                     R"(SELECT "código",Telefone,Tentativas,Campanha,ID_Campanha,Data,Hora,Status )"
                     R"(FROM telefones WHERE "código"=?1)");
  if (!insertSql) return insertSql.status();
  // The insert runs before the delete. A failure at either step rolls both back, and the row stays
  // in telefones, where holdForMove() can keep it. inTransaction is not reentrant, so moveNumber
  // must not run inside another inTransaction body.
  return inTransaction([&]() -> Status {
    auto insert = statement(*insertSql);
    if (!insert) return insert.status();
    (*insert)->bind(1, codigo);
    if (Status s = runOne(*db_, **insert, QStringLiteral("telefones %1").arg(codigo)); !s) {
      return s;
    }
    auto remove = statement(R"(DELETE FROM telefones WHERE "código"=?1)");
    if (!remove) return remove.status();
    (*remove)->bind(1, codigo);
    return runOne(*db_, **remove, QStringLiteral("telefones %1").arg(codigo));
  });
}

// Dono and Prazo are left as they are. claimNextNumber needs "NÃO" and startNewPass skips "MOV",
// so the row waits only for moveNumber().
Status CallDatabase::holdForMove(int64_t codigo) {
  auto st = statement(R"(UPDATE telefones SET Busy=?1 WHERE "código"=?2)");
  if (!st) return st.status();
  (*st)->bind(1, calldb::kBusyHeld).bind(2, codigo);
  return runOne(*db_, **st, QStringLiteral("telefones %1").arg(codigo));
}

Result<std::vector<int64_t>> CallDatabase::heldForMove(const QString& campaign) {
  auto st = statement(R"(SELECT "código" FROM telefones WHERE Campanha=?1 AND Busy=?2 )"
                      R"(ORDER BY "código")");
  if (!st) return st.status();
  (*st)->bind(1, campaign).bind(2, calldb::kBusyHeld);
  // Collects every held código of the campaign, in ascending order.
  std::vector<int64_t> codes;
  if (Status s = stepAll(**st, [&](const sql::Query& r) { codes.push_back(r.int64(0)); }); !s) {
    return s;
  }
  return codes;
}

// Matches the result table's Codigo, the código copied by moveNumber, so it works only after the
// move. Zero changed rows is reported as "no such row".
Status CallDatabase::setOption(const QString& campaign, int64_t codigo, const QString& option) {
  auto text = resultTableSql("UPDATE ", campaign, " SET Opcao1=?1 WHERE Codigo=?2");
  if (!text) return text.status();
  auto st = statement(*text);
  if (!st) return st.status();
  (*st)->bind(1, option).bind(2, codigo);
  if (Status s = stepAll(**st); !s) return s;
  if (db_->changes() < 1)
    return Status::Error(QStringLiteral("%1 %2: no such row").arg(campaign).arg(codigo));
  return Status::Ok();
}

// Reads every row of the campaign whatever its Busy value, including claimed and held rows.
Result<std::vector<PhoneRow>> CallDatabase::numbersOf(const QString& campaign) {
  auto st = statement(phoneSelect(R"(WHERE Campanha=?1 ORDER BY "código")"));
  if (!st) return st.status();
  (*st)->bind(1, campaign);
  std::vector<PhoneRow> rows;
  if (Status s = stepAll(**st, [&](const sql::Query& r) { rows.push_back(readPhone(r)); }); !s) {
    return s;
  }
  return rows;
}

Result<bool> CallDatabase::campaignExists(const QString& name) {
  auto st = statement(R"(SELECT "código" FROM campanhas WHERE campanha=?1 LIMIT 1)");
  if (!st) return st.status();
  (*st)->bind(1, name);
  bool found = false;
  // LIMIT 1 means the callback runs at most once, and any row found sets `found`.
  if (Status s = stepAll(**st, [&](const sql::Query&) { found = true; }); !s) return s;
  return found;
}

// The new código comes from RETURNING. A step that yields no row is turned into an error, not a
// zero id.
Result<int64_t> CallDatabase::insertCampaign(const QString& name, const QDate& date) {
  auto st = statement(R"(INSERT INTO campanhas(campanha,data_campanha) VALUES (?1,?2) )"
                      R"(RETURNING "código")");
  if (!st) return st.status();
  (*st)->bind(1, name).bind(2, dateValue(date));
  std::optional<int64_t> id;
  if (Status s = stepAll(**st, [&](const sql::Query& r) { id = r.int64(0); }); !s) return s;
  if (!id) return Status::Error(QStringLiteral("campanhas: no id returned"));
  return *id;
}

Status CallDatabase::createResultTable(const QString& name) {
  // The name is checked here because it enters the SQL text. It is then quoted.
  if (!isValidTableName(name)) {
    return Status::Error(QStringLiteral("invalid campaign table name '%1'").arg(name));
  }
  // On the server a row's place in insertion order is a column of its own
  // (the file has its rowid).
  const QByteArray text =
      "CREATE TABLE " + sql::quoteIdentifier(name).toUtf8() +
      (postgres() ? " (Codigo BIGINT, Telefone TEXT COLLATE \"C\", Tentativas INTEGER,"
                    " Busy TEXT COLLATE \"C\", Campanha TEXT COLLATE \"C\", ID_Campanha BIGINT,"
                    " Data TEXT COLLATE \"C\", Hora TEXT COLLATE \"C\", Status TEXT COLLATE \"C\","
                    " Opcao1 TEXT COLLATE \"C\", ordem BIGINT GENERATED ALWAYS AS IDENTITY);"
                  : " (Codigo INTEGER, Telefone TEXT, Tentativas INTEGER, Busy TEXT,"
                    " Campanha TEXT, ID_Campanha INTEGER, Data TEXT, Hora TEXT,"
                    " Status TEXT, Opcao1 TEXT);");
  // A plain CREATE TABLE, so a name whose table already exists makes exec fail. The DDL runs
  // unprepared, being used once per campaign.
  return db_->exec(text.constData());
}

Status CallDatabase::insertNumber(const QString& number, const QString& campaign,
                                  int64_t campaignId) {
  // Código and Tentativas are not given. A NULL Tentativas reads as unset, so attempts() returns
  // 0.
  auto st = statement(
      "INSERT INTO telefones(Telefone,Campanha,ID_Campanha,Busy) "
      "VALUES (?1,?2,?3,?4)");
  if (!st) return st.status();
  (*st)->bind(1, number).bind(2, campaign).bind(3, campaignId).bind(4, calldb::kBusyNo);
  return stepAll(**st);
}

Status CallDatabase::insertNumbers(const QStringList& numbers, const QString& campaign,
                                   int64_t campaignId,
                                   const std::function<void(qsizetype done)>& progress,
                                   qsizetype progressEvery) {
  // The same text as insertNumber(), so both share one cached statement.
  auto st = statement(
      "INSERT INTO telefones(Telefone,Campanha,ID_Campanha,Busy) "
      "VALUES (?1,?2,?3,?4)");
  if (!st) return st.status();
  sql::Query& insert = **st;
  qsizetype done = 0;
  for (const QString& number : numbers) {
    // Reset before each new bind and step, since the loop reuses the statement.
    insert.reset();
    insert.bind(1, number).bind(2, campaign).bind(3, campaignId).bind(4, calldb::kBusyNo);
    // The first failure returns at once. Rows already inserted stay unless the caller wraps this
    // in inTransaction, and progress does not hear the partial count.
    if (Status s = stepAll(insert); !s) return s;
    ++done;
    // With 25000 numbers and progressEvery 10000, progress hears 10000, 20000 and finally 25000.
    // With exactly 20000 numbers the last count is heard twice. A progressEvery of zero or less
    // reports only the end.
    if (progress && progressEvery > 0 && done % progressEvery == 0) progress(done);
  }
  if (progress) progress(done);
  return Status::Ok();
}

Result<int> CallDatabase::deleteNumbers(const QString& campaign, int limit) {
  // The subquery has no ORDER BY, so which of the campaign's rows go in one call is left to the
  // engine. Repeated calls remove a large campaign in batches.
  auto st = statement(R"(DELETE FROM telefones WHERE "código" IN )"
                      R"((SELECT "código" FROM telefones WHERE Campanha=?1 LIMIT ?2))");
  if (!st) return st.status();
  (*st)->bind(1, campaign).bind(2, limit);
  if (Status s = stepAll(**st); !s) return s;
  return db_->changes();
}

Status CallDatabase::removeCampaign(const QString& name) {
  // Built before the transaction, so a bad name fails with nothing started. IF EXISTS lets a
  // campaign whose result table was never made still be removed.
  auto drop = resultTableSql("DROP TABLE IF EXISTS ", name, ";");
  if (!drop) return drop.status();
  return inTransaction([&]() -> Status {
    auto numbers = statement("DELETE FROM telefones WHERE Campanha=?1");
    if (!numbers) return numbers.status();
    (*numbers)->bind(1, name);
    if (Status s = stepAll(**numbers); !s) return s;
    if (Status s = db_->exec(drop->constData()); !s) return s;
    auto row = statement("DELETE FROM campanhas WHERE campanha=?1");
    if (!row) return row.status();
    (*row)->bind(1, name);
    return stepAll(**row);
  });
}

// Dates are stored as yyyy-mm-dd text, so BETWEEN on that text compares dates. A null bound binds
// NULL, and then no row matches.
Result<std::vector<CampaignRow>> CallDatabase::searchCampaigns(const QDate& from, const QDate& to) {
  auto st = statement(R"(SELECT "código",campanha,data_campanha FROM campanhas )"
                      R"(WHERE data_campanha BETWEEN ?1 AND ?2 ORDER BY "código")");
  if (!st) return st.status();
  (*st)->bind(1, dateValue(from)).bind(2, dateValue(to));
  std::vector<CampaignRow> rows;
  Status s = stepAll(**st, [&](const sql::Query& r) {
    rows.push_back({r.int64(0), r.text(1), storedDate(r.text(2))});
  });
  if (!s) return s;
  return rows;
}

Result<std::vector<ResultRow>> CallDatabase::resultRows(const QString& campaign) {
  // Rows of one Data keep insertion order through rowid on the file and ordem on the server. NULLS
  // FIRST on the server matches SQLite, which puts NULLs first when ascending.
  auto text = resultTableSql(
      (QByteArray("SELECT ") + calldb::kResultColumns + " FROM ").constData(), campaign,
      postgres() ? " ORDER BY Data NULLS FIRST, ordem" : " ORDER BY Data, rowid");
  if (!text) return text.status();
  auto st = statement(*text);
  if (!st) return st.status();
  std::vector<ResultRow> rows;
  Status s = stepAll(**st, [&](const sql::Query& r) { rows.push_back(calldb::readResult(r)); });
  if (!s) return s;
  return rows;
}

Result<std::vector<StatusTotal>> CallDatabase::statusTotals(const QString& campaign) {
  // COUNT(Status) skips NULLs, so the NULL group counts 0. For example, 3 answered and 2 unset
  // rows give ("", 0) then ("CHAMADA ATENDIDA", 3).
  auto text = resultTableSql("SELECT COUNT(Status) AS soma, Status FROM ", campaign,
                             " GROUP BY Status ORDER BY Status NULLS FIRST");
  if (!text) return text.status();
  auto st = statement(*text);
  if (!st) return st.status();
  std::vector<StatusTotal> rows;
  Status s = stepAll(**st, [&](const sql::Query& r) { rows.push_back({r.text(1), r.integer(0)}); });
  if (!s) return s;
  return rows;
}

}  // namespace doruzudo
