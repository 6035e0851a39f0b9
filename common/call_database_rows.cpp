#include "common/call_database_rows.h"

namespace doruzudo::calldb {

Status stepAll(sql::Query& st, const std::function<void(const sql::Query&)>& read) {
  for (;;) {
    auto row = st.step();
    if (!row) {
      st.reset();
      return row.status();
    }
    if (!*row) break;
    if (read) read(st);
  }
  st.reset();
  return Status::Ok();
}

Status runOne(sql::Connection& db, sql::Query& st, const QString& what) {
  if (Status s = stepAll(st); !s) return s;
  if (db.changes() != 1) return Status::Error(what + QStringLiteral(": no such row"));
  return Status::Ok();
}

std::optional<int> optionalInt(const sql::Query& st, int column) {
  if (st.isNull(column)) return std::nullopt;
  return st.integer(column);
}

// The columns a number has in telefones and in its campaign's result table.
template <typename Row>
void readNumberColumns(const sql::Query& st, Row& row) {
  row.codigo = st.int64(0);
  row.telefone = st.text(1);
  row.tentativas = optionalInt(st, 2);
  row.campanha = st.text(3);
  row.idCampanha = st.int64(4);
  row.data = storedDate(st.text(5));
  row.hora = storedTime(st.text(6));
  row.status = st.text(7);
}

PhoneRow readPhone(const sql::Query& st) {
  PhoneRow row;
  readNumberColumns(st, row);
  row.busy = st.text(8);
  return row;
}

ResultRow readResult(const sql::Query& st) {
  ResultRow row;
  readNumberColumns(st, row);
  row.opcao1 = st.text(8);
  return row;
}

RecordingRow readRecording(const sql::Query& st) {
  RecordingRow row;
  row.id = st.int64(0);
  row.ramal = st.text(1);
  row.dataIni = storedDate(st.text(2));
  row.dataFin = storedDate(st.text(3));
  row.horaIni = storedTime(st.text(4));
  row.horaFin = storedTime(st.text(5));
  row.origem = st.text(6);
  row.destino = st.text(7);
  row.obs = st.text(8);
  row.path = st.text(9);
  row.nCanal = st.text(10);
  row.ouvida = st.text(11);
  row.pc = st.text(12);
  return row;
}

namespace {

// The condition of each search kind, in the order of RecordingSearchKind.
constexpr const char* kSearchWhere[] = {
    "data_ini BETWEEN ?1 AND ?2",
    "hora_ini BETWEEN ?3 AND ?4",
    "data_ini BETWEEN ?1 AND ?2 AND hora_ini BETWEEN ?3 AND ?4",
    "instr(fold(origem),?5)>0",
    "1=1",
    "instr(fold(obs),?5)>0",
    "instr(fold(ramal),?5)=1",
    "instr(destino,?6)>0",
};

}  // namespace

bool usesHeard(const RecordingSearch& search) {
  return search.kind != RecordingSearchKind::All && search.heard != HeardFilter::All;
}

QByteArray recordingSearchSql(const RecordingSearch& search, const char* columns,
                              const char* tail) {
  const auto kind = static_cast<size_t>(search.kind);
  if (kind >= std::size(kSearchWhere)) return {};
  return QByteArray("SELECT ") + columns + " FROM registro WHERE " + kSearchWhere[kind] +
         (usesHeard(search) ? " AND ouvida=?9" : "") + " ORDER BY id" + tail;
}

}  // namespace doruzudo::calldb
