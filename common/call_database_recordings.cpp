// CallDatabase: registro, the recorded calls.
#include <QSysInfo>
#include <algorithm>

#include "common/call_database.h"
#include "common/call_database_rows.h"
#include "common/text_fold.h"

namespace doruzudo {

using calldb::readRecording;
using calldb::runOne;
using calldb::stepAll;

namespace {

void bindSearch(sql::Query& st, const RecordingSearch& search) {
  switch (search.kind) {
    case RecordingSearchKind::ByDateAndTime:
      st.bind(3, timeValue(search.fromTime)).bind(4, timeValue(search.toTime));
      [[fallthrough]];
    case RecordingSearchKind::ByDate:
      st.bind(1, dateValue(search.fromDate)).bind(2, dateValue(search.toDate));
      break;
    case RecordingSearchKind::ByTime:
      st.bind(3, timeValue(search.fromTime)).bind(4, timeValue(search.toTime));
      break;
    case RecordingSearchKind::ByCampaign:
    case RecordingSearchKind::ByComment:
    case RecordingSearchKind::ByChannelName:
      st.bind(5, foldCase(search.text));
      break;
    case RecordingSearchKind::ByPhone:
      st.bind(6, search.text);
      break;
    case RecordingSearchKind::All:
      break;
  }
  if (calldb::usesHeard(search)) {
    st.bind(9, search.heard == HeardFilter::Unheard ? calldb::kHeardNo : calldb::kHeardYes);
  }
}

// Rows read per statement by recordingsByIds().
constexpr int kIdsPerStatement = 100;

}  // namespace

Result<int64_t> CallDatabase::insertRecording(const NewRecording& rec) {
  auto st = statement(
      "INSERT INTO registro(ramal,data_ini,hora_ini,path,nCanal,ouvida,pc) "
      "VALUES (?1,?2,?3,?4,?5,?6,?7) RETURNING id");
  if (!st) return st.status();
  (*st)->bind(1, rec.ramal).bind(2, dateValue(rec.date)).bind(3, timeValue(rec.time));
  (*st)->bind(4, rec.path).bind(5, QString::number(rec.channel)).bind(6, calldb::kHeardNo);
  (*st)->bind(7, rec.pc.isEmpty() ? QSysInfo::machineHostName() : rec.pc);
  std::optional<int64_t> id;
  if (Status s = stepAll(**st, [&](const sql::Query& r) { id = r.int64(0); }); !s) return s;
  if (!id) return Status::Error(QStringLiteral("registro: no id returned"));
  return *id;
}

Status CallDatabase::completeRecording(int64_t id, const QString& destino, const QString& origem,
                                       const QTime& horaFin) {
  auto st = statement("UPDATE registro SET destino=?1,origem=?2,hora_fin=?3 WHERE id=?4");
  if (!st) return st.status();
  (*st)->bind(1, destino).bind(2, origem).bind(3, timeValue(horaFin)).bind(4, id);
  return runOne(*db_, **st, QStringLiteral("registro %1").arg(id));
}

Result<std::optional<RecordingRow>> CallDatabase::recording(int64_t id) {
  auto st =
      statement(QByteArray("SELECT ") + calldb::kRecordingColumns + " FROM registro WHERE id=?1");
  if (!st) return st.status();
  (*st)->bind(1, id);
  std::optional<RecordingRow> row;
  if (Status s = stepAll(**st, [&](const sql::Query& r) { row = readRecording(r); }); !s) {
    return s;
  }
  return row;
}

Result<sql::Query*> CallDatabase::searchStatement(const RecordingSearch& search,
                                                  const char* columns, const char* tail) {
  const QByteArray sqlText = calldb::recordingSearchSql(search, columns, tail);
  if (sqlText.isEmpty()) return Status::Error(QStringLiteral("no such search"));
  auto st = statement(sqlText);
  if (!st) return st.status();
  bindSearch(**st, search);
  return st;
}

Result<std::vector<RecordingRow>> CallDatabase::searchRecordings(const RecordingSearch& search,
                                                                 int limit) {
  auto st = searchStatement(search, calldb::kRecordingColumns, " LIMIT ?7");
  if (!st) return st.status();
  // No limit: -1 for the file, NULL for the server.
  if (limit < 0 && postgres()) {
    (*st)->bindNull(7);
  } else {
    (*st)->bind(7, limit);
  }
  std::vector<RecordingRow> rows;
  Status s = stepAll(**st, [&](const sql::Query& r) { rows.push_back(readRecording(r)); });
  if (!s) return s;
  return rows;
}

Result<std::vector<int64_t>> CallDatabase::searchRecordingIds(const RecordingSearch& search) {
  auto st = searchStatement(search, "id", "");
  if (!st) return st.status();
  std::vector<int64_t> ids;
  if (Status s = stepAll(**st, [&](const sql::Query& r) { ids.push_back(r.int64(0)); }); !s) {
    return s;
  }
  return ids;
}

Result<std::vector<RecordingRow>> CallDatabase::recordingsByIds(std::span<const int64_t> ids) {
  static const QByteArray sqlText = [] {
    QByteArray text =
        QByteArray("SELECT ") + calldb::kRecordingColumns + " FROM registro WHERE id IN (?1";
    for (int i = 2; i <= kIdsPerStatement; ++i) text += ",?" + QByteArray::number(i);
    return text + ") ORDER BY id";
  }();
  std::vector<RecordingRow> rows;
  rows.reserve(ids.size());
  for (size_t first = 0; first < ids.size(); first += kIdsPerStatement) {
    auto st = statement(sqlText);
    if (!st) return st.status();
    const size_t count = std::min<size_t>(kIdsPerStatement, ids.size() - first);
    for (int i = 0; i < kIdsPerStatement; ++i) {
      if (static_cast<size_t>(i) < count) {
        (*st)->bind(i + 1, ids[first + i]);
      } else {
        (*st)->bindNull(i + 1);
      }
    }
    Status s = stepAll(**st, [&](const sql::Query& r) { rows.push_back(readRecording(r)); });
    if (!s) return s;
  }
  std::sort(rows.begin(), rows.end(),
            [](const RecordingRow& a, const RecordingRow& b) { return a.id < b.id; });
  return rows;
}

Result<std::vector<RecordingRow>> CallDatabase::recordingsByDate(const QDate& from, const QDate& to,
                                                                 HeardFilter heard) {
  return searchRecordings({RecordingSearchKind::ByDate, from, to, {}, {}, {}, heard});
}

Result<std::vector<RecordingRow>> CallDatabase::recordingsByTime(const QTime& from, const QTime& to,
                                                                 HeardFilter heard) {
  return searchRecordings({RecordingSearchKind::ByTime, {}, {}, from, to, {}, heard});
}

Result<std::vector<RecordingRow>> CallDatabase::recordingsByDateAndTime(const QDate& fromDate,
                                                                        const QDate& toDate,
                                                                        const QTime& fromTime,
                                                                        const QTime& toTime,
                                                                        HeardFilter heard) {
  return searchRecordings(
      {RecordingSearchKind::ByDateAndTime, fromDate, toDate, fromTime, toTime, {}, heard});
}

Result<std::vector<RecordingRow>> CallDatabase::recordingsByCampaign(const QString& text,
                                                                     HeardFilter heard) {
  return searchRecordings({RecordingSearchKind::ByCampaign, {}, {}, {}, {}, text, heard});
}

Result<std::vector<RecordingRow>> CallDatabase::allRecordings() {
  return searchRecordings({RecordingSearchKind::All});
}

Result<std::vector<RecordingRow>> CallDatabase::unfinishedRecordings() {
  auto st = statement("SELECT id FROM registro WHERE hora_fin IS NULL ORDER BY id");
  if (!st) return st.status();
  std::vector<int64_t> ids;
  if (Status s = stepAll(**st, [&](const sql::Query& r) { ids.push_back(r.int64(0)); }); !s) {
    return s;
  }
  return recordingsByIds(ids);
}

Result<std::vector<RecordingRow>> CallDatabase::recordingsByComment(const QString& text,
                                                                    HeardFilter heard) {
  return searchRecordings({RecordingSearchKind::ByComment, {}, {}, {}, {}, text, heard});
}

Result<std::vector<RecordingRow>> CallDatabase::recordingsByChannelName(const QString& text,
                                                                        HeardFilter heard) {
  return searchRecordings({RecordingSearchKind::ByChannelName, {}, {}, {}, {}, text, heard});
}

Result<std::vector<RecordingRow>> CallDatabase::recordingsByPhone(const QString& text,
                                                                  HeardFilter heard) {
  return searchRecordings({RecordingSearchKind::ByPhone, {}, {}, {}, {}, text, heard});
}

Status CallDatabase::setComment(int64_t id, const QString& comment) {
  auto st = statement("UPDATE registro SET obs=?1 WHERE id=?2");
  if (!st) return st.status();
  (*st)->bind(1, comment).bind(2, id);
  return runOne(*db_, **st, QStringLiteral("registro %1").arg(id));
}

Status CallDatabase::deleteRecording(int64_t id) {
  auto st = statement("DELETE FROM registro WHERE id=?1");
  if (!st) return st.status();
  (*st)->bind(1, id);
  return runOne(*db_, **st, QStringLiteral("registro %1").arg(id));
}

Status CallDatabase::markHeard(int64_t id) {
  auto st = statement("UPDATE registro SET ouvida=?1 WHERE id=?2");
  if (!st) return st.status();
  (*st)->bind(1, calldb::kHeardYes).bind(2, id);
  return runOne(*db_, **st, QStringLiteral("registro %1").arg(id));
}

Result<int> CallDatabase::countUnheard() {
  auto st = statement("SELECT count(*) FROM registro WHERE ouvida=?1");
  if (!st) return st.status();
  (*st)->bind(1, calldb::kHeardNo);
  int count = 0;
  if (Status s = stepAll(**st, [&](const sql::Query& r) { count = r.integer(0); }); !s) {
    return s;
  }
  return count;
}

}  // namespace doruzudo
