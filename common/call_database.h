// CallDatabase: the database shared by the dialer and the recordings browser,
// the file vantor.db (SQLite, the default) or a database on a PostgreSQL
// server that several dialers and browsers share. It holds the numbers still
// to be dialled (telefones), the campaigns (campanhas), one result table per
// campaign with its finished numbers, and the recorded calls (registro), each
// naming the PC that recorded it.
//
// One method per statement. Every statement is prepared once per connection
// and takes its values bound, never spliced into the SQL text; the only names
// that enter SQL text are result-table names, which are checked
// (isValidTableName) and quoted. Dates are stored as yyyy-mm-dd and times as
// HH:MM:SS text and reach callers as QDate/QTime (null when unset); callers
// format them in the Brazilian forms (common/text_forms.h). Date and time
// ranges are inclusive at both ends. Text searches ignore letter case, also
// for accented letters, and take the search text literally ("%" and "_" are
// not wildcards).
//
// The file uses the WAL journal and a busy timeout, so the two programs may
// have it open at the same time; on either engine claimNextNumber() and
// moveNumber() stay correct with several connections (on the server a claim
// skips the rows another dialer is taking), and so do new passes: a claimed
// row carries its owner and a lease (telefones.Dono, telefones.Prazo in
// seconds since 1970 UTC), so one dialer's new pass never frees a number
// another dialer is calling.
//
// A server connection that breaks fails the statement that met it (an error
// Status, as any database failure); the next statement connects again and the
// listener (setListener) hears so once.
//
// Threads: a CallDatabase belongs to the thread that opened it.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/sql_backend.h"
#include "common/status.h"

namespace doruzudo {

// Values with a fixed spelling that both programs compare against.
namespace calldb {
inline const QString kBusyYes = QStringLiteral("SIM");
inline const QString kBusyNo = QStringLiteral("NÃO");
// A finished number (its result is stored) whose move to the result table
// failed: no channel takes it again, and it moves at a later try.
inline const QString kBusyHeld = QStringLiteral("MOV");
inline const QString kHeardNo = QStringLiteral("Não");
inline const QString kHeardYes = QStringLiteral("SIM");
inline const QString kStatusNoAnswer = QStringLiteral("TELEFONE NÃO ATENDE");
inline const QString kStatusBusy = QStringLiteral("TELEFONE OCUPADO");
inline const QString kStatusCallFailure = QStringLiteral("FALHA NA LIGAÇÃO");
inline const QString kStatusSwitchFailure = QStringLiteral("FALHA NA COMUTAÇÃO");
inline const QString kStatusAnswered = QStringLiteral("CHAMADA ATENDIDA");
}  // namespace calldb

// A row of telefones.
struct PhoneRow {
  int64_t codigo = 0;
  QString telefone;
  std::optional<int> tentativas;  // unset until the first attempt
  QString campanha;
  int64_t idCampanha = 0;
  QDate data;  // last attempt
  QTime hora;
  QString status;
  QString busy;
  int attempts() const { return tentativas.value_or(0); }
};

// A row of a campaign's result table.
struct ResultRow {
  int64_t codigo = 0;  // código the number had in telefones
  QString telefone;
  std::optional<int> tentativas;
  QString campanha;
  int64_t idCampanha = 0;
  QDate data;
  QTime hora;
  QString status;  // empty when unset
  QString opcao1;
};

struct CampaignRow {
  int64_t codigo = 0;
  QString name;
  QDate date;
};

// One line of the summary: how many numbers ended with `status`. Numbers
// without a status form their own line with the count 0.
struct StatusTotal {
  QString status;
  int soma = 0;
};

struct RecordingRow {
  int64_t id = 0;
  QString ramal;
  QDate dataIni, dataFin;
  QTime horaIni, horaFin;
  QString origem, destino, obs, path, nCanal, ouvida;
  QString pc;  // the PC that recorded it (its host name); the file lies there
};

struct NewRecording {
  QString ramal;  // channel label, "CANAL 1"
  QDate date;
  QTime time;
  QString path;  // full path of the recording file
  int channel = 0;
  QString pc;  // the recording PC; empty: this one (its host name)
};

enum class HeardFilter { All, Unheard, Heard };

// Who takes a number and for how long: the dialer (its PC and process) and
// the end of the lease it renews while the call lasts, by the dialer's clock
// at `at`. On a server the lease runs on the server's clock (its length is
// at..until), so that dialers whose clocks differ (other PCs, or a run in
// virtual time) never judge each other's leases; without `at`, `until` is
// taken as a time on the server's clock.
struct NumberClaim {
  QString owner;  // empty: no owner, the claim lasts until the next pass
  QDateTime until;
  QDateTime at{};
};

// The ways the recordings browser searches registro, in the order of its list.
enum class RecordingSearchKind {
  ByDate,         // data_ini in the date range
  ByTime,         // hora_ini in the time range, on any day
  ByDateAndTime,  // both
  ByCampaign,     // origem contains the text
  All,            // every row; the heard filter does not apply
  ByComment,      // obs contains the text
  ByChannelName,  // ramal begins with the text
  ByPhone,        // destino contains the text
};

// One search of registro. Ranges include both ends; texts are taken
// literally and compared without regard to letter case.
struct RecordingSearch {
  RecordingSearchKind kind = RecordingSearchKind::All;
  QDate fromDate{}, toDate{};
  QTime fromTime{}, toTime{};
  QString text{};
  HeardFilter heard = HeardFilter::All;
};

class CallDatabase {
 public:
  static constexpr int kSchemaVersion = 3;
  static QString fileName() { return QStringLiteral("vantor.db"); }
  // folder + "/vantor.db".
  static QString filePath(const QString& folder);

  // Opens vantor.db in `folder`. With `create`, a missing file is created
  // (the folder must exist) and the schema is laid down or upgraded; without
  // it a missing file is an error (the browser connects only to an existing
  // file).
  static Result<std::shared_ptr<CallDatabase>> open(const QString& folder, bool create = true);
  // The same for a file path; ":memory:" gives a private database.
  static Result<std::shared_ptr<CallDatabase>> openFile(const QString& file, bool create = true);
  // The database on a PostgreSQL server (`conninfo` as libpq takes it); the
  // schema is laid down or upgraded.
  static Result<std::shared_ptr<CallDatabase>> openServer(const QString& conninfo);
  // The database the settings name: the server of `conninfo` (ConexaoBD)
  // when it is set, else vantor.db in `folder` (PathBD).
  static Result<std::shared_ptr<CallDatabase>> connect(const QString& conninfo,
                                                       const QString& folder, bool create = true);

  ~CallDatabase();
  CallDatabase(const CallDatabase&) = delete;
  CallDatabase& operator=(const CallDatabase&) = delete;

  // What opens this database again on another connection (a worker
  // thread's): the file, or "server:" and the connection string. It may hold
  // a password: never shown nor logged (file() is the form to show).
  QString source() const { return source_; }
  static Result<std::shared_ptr<CallDatabase>> openSource(const QString& source,
                                                          bool create = false);
  // The file, or the server's connection string without its password.
  QString file() const { return db_->name(); }
  sql::Connection& connection() { return *db_; }
  // Hears, once, that a lost connection to the server is back.
  void setListener(std::function<void(const QString&)> listener) {
    db_->setListener(std::move(listener));
  }

  // A name a campaign and its result table may bear: upper-case letters A-Z,
  // digits and "_", not one of the fixed tables (telefones, campanhas,
  // registro, in any letter case) nor a name SQLite keeps for itself.
  static bool isValidTableName(const QString& name);

  // Runs `body` in one transaction (BEGIN IMMEDIATE): it commits when `body`
  // returns Ok and rolls back otherwise. Not reentrant.
  Status inTransaction(const std::function<Status()>& body);

  // --- telefones: the dialing cycle ------------------------------------
  // The campaign's first free row (Busy "NÃO", lowest código), unchanged.
  Result<std::optional<PhoneRow>> selectNextNumber(const QString& campaign);
  // Takes the campaign's first free row: marks it Busy "SIM", records the
  // claim (its owner and the end of its lease) and returns it, in one
  // statement, so that no two callers (threads or processes) ever take the
  // same row in one pass. nullopt when no row is free. A claim without an
  // owner holds nothing beyond the pass.
  Result<std::optional<PhoneRow>> claimNextNumber(const QString& campaign,
                                                  const NumberClaim& claim = {});
  // The owner's calls on rows `codes` go on: their leases now end at `until`.
  // Rows the owner does not hold (its claim ended, or ran out and was freed)
  // are left alone. One statement.
  // `at`: the owner's clock now, as NumberClaim::at.
  Status renewClaims(const QString& owner, const std::vector<int64_t>& codes,
                     const QDateTime& until, const QDateTime& at = {});
  // The owner's call on the row is over: the row keeps Busy "SIM" for the
  // rest of the pass but is held no more. Nothing when another owner holds it.
  Status endClaim(int64_t codigo, const QString& owner);
  // Gives a claimed row back to the pass (Busy "NÃO") without dialling it.
  Status releaseNumber(int64_t codigo);
  // Starts a new pass: every row of the campaign back to "NÃO" except the
  // rows a live owner holds (a claim whose lease ends after `now`), so that
  // no number is called on two lines at once, whichever dialer starts the
  // pass, and the rows held for their move. One statement. Returns the rows
  // made free.
  // On a server the leases are judged by the server's clock, not `now`.
  Result<int> startNewPass(const QString& campaign, const QDateTime& now);
  // Rows of the campaign a live owner holds at `now` (on a server: now by
  // its clock).
  Result<int> heldNumbers(const QString& campaign, const QDateTime& now);
  // The attempt is being made: Busy "SIM", Tentativas, Data and Hora.
  Status countAttempt(int64_t codigo, int attempts, const QDate& date, const QTime& time);
  // The outcome of the attempt: Busy "SIM" and Status.
  Status setNumberStatus(int64_t codigo, const QString& status);
  Result<std::optional<PhoneRow>> selectNumber(int64_t codigo);
  // Moves the row into the campaign's result table (insert, then delete) in
  // one transaction: afterwards the number is in exactly one of the tables.
  Status moveNumber(const QString& campaign, int64_t codigo);
  // Holds a finished row whose move failed (Busy "MOV"): no claim and no new
  // pass takes it again; moveNumber() still moves it.
  Status holdForMove(int64_t codigo);
  // The held rows of the campaign, by código.
  Result<std::vector<int64_t>> heldForMove(const QString& campaign);
  // The menu answer of a finished number (Opcao1 of its result row).
  Status setOption(const QString& campaign, int64_t codigo, const QString& option);
  // Every row of the campaign still in telefones, by código.
  Result<std::vector<PhoneRow>> numbersOf(const QString& campaign);

  // --- campanhas and generation -----------------------------------------
  // Whether a campaign of that name was ever generated (letter case ignored).
  Result<bool> campaignExists(const QString& name);
  // Adds the campaign row; returns its código.
  Result<int64_t> insertCampaign(const QString& name, const QDate& date);
  Status createResultTable(const QString& name);
  // One new number of a campaign (Busy "NÃO").
  Status insertNumber(const QString& number, const QString& campaign, int64_t campaignId);
  // insertNumber() for each number in order, the statement prepared once.
  // `progress` (optional) hears the count inserted so far every
  // `progressEvery` numbers and at the end.
  Status insertNumbers(const QStringList& numbers, const QString& campaign, int64_t campaignId,
                       const std::function<void(qsizetype done)>& progress = {},
                       qsizetype progressEvery = 10000);
  // Removes up to `limit` of the campaign's numbers from telefones (one
  // statement); returns how many went.
  Result<int> deleteNumbers(const QString& campaign, int limit);
  // Undoes a generation in one transaction: the campaign's numbers, its result
  // table and its campanhas row.
  Status removeCampaign(const QString& name);
  // Campaigns generated from `from` to `to`, both included, by código.
  Result<std::vector<CampaignRow>> searchCampaigns(const QDate& from, const QDate& to);

  // --- reports ----------------------------------------------------------
  // The result table ordered by Data (rows of one day in insertion order).
  Result<std::vector<ResultRow>> resultRows(const QString& campaign);
  // Numbers per status (COUNT(Status) grouped by Status), by status.
  Result<std::vector<StatusTotal>> statusTotals(const QString& campaign);

  // --- registro ---------------------------------------------------------
  // Inserts the row of a starting recording (ouvida "Não"); returns its id.
  Result<int64_t> insertRecording(const NewRecording& recording);
  // The recorded call ended: destino, origem and hora_fin of row `id`.
  Status completeRecording(int64_t id, const QString& destino, const QString& origem,
                           const QTime& horaFin);
  Result<std::optional<RecordingRow>> recording(int64_t id);
  Result<std::vector<RecordingRow>> recordingsByDate(const QDate& from, const QDate& to,
                                                     HeardFilter heard);
  // Start time from `from` to `to` (both included) on any day.
  Result<std::vector<RecordingRow>> recordingsByTime(const QTime& from, const QTime& to,
                                                     HeardFilter heard);
  Result<std::vector<RecordingRow>> recordingsByDateAndTime(const QDate& fromDate,
                                                            const QDate& toDate,
                                                            const QTime& fromTime,
                                                            const QTime& toTime, HeardFilter heard);
  // origem contains `text`.
  Result<std::vector<RecordingRow>> recordingsByCampaign(const QString& text, HeardFilter heard);
  // Every recording, whatever its heard state.
  Result<std::vector<RecordingRow>> allRecordings();
  // Recordings whose row was never completed (no hora_fin), by id.
  Result<std::vector<RecordingRow>> unfinishedRecordings();
  // obs contains `text`.
  Result<std::vector<RecordingRow>> recordingsByComment(const QString& text, HeardFilter heard);
  // ramal begins with `text`.
  Result<std::vector<RecordingRow>> recordingsByChannelName(const QString& text, HeardFilter heard);
  // phone number (destino) contains `text`.
  Result<std::vector<RecordingRow>> recordingsByPhone(const QString& text, HeardFilter heard);
  // The rows `search` finds in id order; at most `limit` of them (-1: all).
  Result<std::vector<RecordingRow>> searchRecordings(const RecordingSearch& search, int limit = -1);
  // The ids of every row `search` finds, in id order: a snapshot of the
  // result whose rows are then read page by page with recordingsByIds().
  Result<std::vector<int64_t>> searchRecordingIds(const RecordingSearch& search);
  // The rows of `ids`, in id order; ids no longer in registro are left out.
  Result<std::vector<RecordingRow>> recordingsByIds(std::span<const int64_t> ids);
  Status setComment(int64_t id, const QString& comment);
  // Removes row `id` (a recording that never began).
  Status deleteRecording(int64_t id);
  // ouvida "SIM".
  Status markHeard(int64_t id);
  // Recordings whose ouvida is "Não".
  Result<int> countUnheard();

 private:
  explicit CallDatabase(std::unique_ptr<sql::Connection> db) : db_(std::move(db)) {}
  static Result<std::shared_ptr<CallDatabase>> start(std::unique_ptr<sql::Connection> db,
                                                     QString source);
  Status ensureSchema();
  bool postgres() const { return db_->dialect() == sql::Dialect::Postgres; }
  // The cached prepared statement for `sqlText`, reset and unbound.
  Result<sql::Query*> statement(const QByteArray& sqlText);
  Result<QByteArray> resultTableSql(const char* before, const QString& campaign, const char* after);
  Result<sql::Query*> searchStatement(const RecordingSearch& search, const char* columns,
                                      const char* tail);

  std::unique_ptr<sql::Connection> db_;
  QString source_;
  std::map<QByteArray, std::unique_ptr<sql::Query>> statements_;  // destroyed before db_
};

// Storage forms of dates and times (NULL for a null value).
sql::Value dateValue(const QDate& date);
sql::Value timeValue(const QTime& time);
QDate storedDate(const QString& text);
QTime storedTime(const QString& text);

}  // namespace doruzudo
