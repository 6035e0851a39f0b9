// Internal to CallDatabase: stepping statements to their end and reading the
// rows of each table in the column order its SELECT lists name.
// Threads: as CallDatabase.
#pragma once

#include <functional>

#include "common/call_database.h"

namespace doruzudo::calldb {

// Steps `st` to its end, handing each row to `read`. A write is done only when
// the statement reports it is done: every step's result is checked, also
// after the rows of a RETURNING clause.
Status stepAll(sql::Query& st, const std::function<void(const sql::Query&)>& read = {});
// Runs a write that must change exactly one row.
Status runOne(sql::Connection& db, sql::Query& st, const QString& what);

std::optional<int> optionalInt(const sql::Query& st, int column);

// SELECT list and reader of telefones rows.
inline constexpr const char* kPhoneColumns =
    R"("código",Telefone,Tentativas,Campanha,ID_Campanha,Data,Hora,Status,Busy)";
PhoneRow readPhone(const sql::Query& st);

inline constexpr const char* kResultColumns =
    "Codigo,Telefone,Tentativas,Campanha,ID_Campanha,Data,Hora,Status,Opcao1";
ResultRow readResult(const sql::Query& st);

inline constexpr const char* kRecordingColumns =
    "id,ramal,data_ini,data_fin,hora_ini,hora_fin,origem,destino,obs,path,nCanal,ouvida,pc";
RecordingRow readRecording(const sql::Query& st);

// The statement of a search of registro: SELECT `columns` ... ORDER BY id
// `tail`; empty for an unknown kind. Its values: ?1 ?2 the dates, ?3 ?4 the
// times, ?5 the case-folded text, ?6 the text as typed, ?9 the heard state
// (when usesHeard()); the tail may use ?7 and ?8.
QByteArray recordingSearchSql(const RecordingSearch& search, const char* columns,
                              const char* tail = "");
bool usesHeard(const RecordingSearch& search);

}  // namespace doruzudo::calldb
