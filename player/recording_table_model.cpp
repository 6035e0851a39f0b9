/*
 * Keeps a search result as an ascending vector of ids plus a least-recently-used cache of pages of
 * kPageRows rows each. begin fills the ids from the first rows, or takes all ids at once for the
 * date searches; complete then fetches the full id list and either appends rows or resets. data
 * and recordingAt map a row to its page and read the page by ids when it is not cached. markHeard
 * writes to the database and patches the cached row; setDatabase and clear drop every result and
 * page.
 */
#include "player/recording_table_model.h"

#include <QFont>
#include <algorithm>

#include "common/text_forms.h"
#include "player/recording_files.h"

namespace doruzudo {

namespace {

// Indexed by Column, so its order must match the enum.
constexpr const char* kHeaders[] = {"Telefone", "Data Inicial", "Hora Inicial", "Duração",
                                    "Campanha"};

QString cellText(const RecordingRow& row, int column) {
  switch (column) {
    case RecordingTableModel::Telefone:
      return row.destino;
    case RecordingTableModel::DataInicial:
      return row.dataIni.isValid() ? formatDate(row.dataIni) : QString();
    case RecordingTableModel::HoraInicial:
      return row.horaIni.isValid() ? formatTime(row.horaIni) : QString();
    case RecordingTableModel::Duracao:
      return recordingLength(row.horaIni, row.horaFin);
    case RecordingTableModel::Campanha:
      return row.origem;
    default:
      return {};
  }
}

}  // namespace

RecordingTableModel::RecordingTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void RecordingTableModel::setDatabase(CallDatabase* db) {
  db_ = db;
  // The ids and cached pages came from the previous connection, so they are dropped even when the
  // same pointer is passed again.
  clear();
}

void RecordingTableModel::clear() {
  beginResetModel();
  ids_.clear();
  dropPages();
  hasResult_ = false;
  complete_ = false;
  endResetModel();
}

Status RecordingTableModel::begin(const RecordingSearch& search, int firstRows) {
  if (!db_) {
    clear();
    // Clearing before failing leaves no stale result, so hasResult() turns false and requery()
    // does nothing.
    return Status::Error(QStringLiteral("Não foi possível se conectar ao banco de dados."));
  }
  // The date searches go through the date index and sort what they find, so
  // their first screen costs what their whole result does: take that at once.
  if (search.kind == RecordingSearchKind::ByDate ||
      search.kind == RecordingSearchKind::ByDateAndTime) {
    auto ids = db_->searchRecordingIds(search);
    if (!ids) {
      clear();
      return ids.status();
    }
    beginResetModel();
    search_ = search;
    hasResult_ = true;
    complete_ = true;
    // No page is read here: the ids alone give the row count, and rows are read only when the view
    // asks.
    dropPages();
    ids_ = std::move(*ids);
    endResetModel();
    return Status::Ok();
  }
  // The first rows must fit page 0, where keepPage stores them: 0 becomes 1 and 500 becomes 100.
  firstRows = std::clamp(firstRows, 1, kPageRows);
  auto rows = db_->searchRecordings(search, firstRows);
  if (!rows) {
    clear();
    return rows.status();
  }
  beginResetModel();
  search_ = search;
  hasResult_ = true;
  // Fewer rows than asked for: that is the whole result.
  complete_ = static_cast<int>(rows->size()) < firstRows;
  dropPages();
  ids_.clear();
  for (const RecordingRow& row : *rows) ids_.push_back(row.id);
  // The rows already read become page 0 without counting in pagesRead_, so the first screen costs
  // no second read.
  keepPage(0, std::move(*rows));
  endResetModel();
  return Status::Ok();
}

Status RecordingTableModel::complete() {
  // Nothing to fetch without a begun search or once the result is whole; a second call does
  // nothing.
  if (!hasResult_ || complete_) return Status::Ok();
  // A missing database becomes an error, so the failure path below clears the model.
  auto all = db_ ? db_->searchRecordingIds(search_)
                 : Result<std::vector<int64_t>>::Error(QStringLiteral("no database"));
  if (!all) {
    clear();
    return all.status();
  }
  complete_ = true;
  // The rows shown stay when the result still begins with them (nothing was
  // added or removed in between): the rows past them are then appended, and
  // the first page is read again when it was not whole.
  const size_t shown = ids_.size();
  // The size check guarantees `all` has at least `shown` ids for std::equal to compare.
  if (all->size() >= shown && std::equal(ids_.begin(), ids_.end(), all->begin())) {
    if (all->size() > shown) {
      // Page 0 holds fewer than kPageRows rows when begin asked for fewer, say 12; once rows 12 to
      // 99 exist it must be read again.
      if (shown < static_cast<size_t>(kPageRows)) dropPages();
      // Rows are inserted rather than reset, so the rows already shown keep their indexes.
      beginInsertRows({}, static_cast<int>(shown), static_cast<int>(all->size()) - 1);
      ids_ = std::move(*all);
      endInsertRows();
    }
    return Status::Ok();
  }
  // The result no longer starts with the shown ids, so every row index may have moved.
  beginResetModel();
  ids_ = std::move(*all);
  dropPages();
  endResetModel();
  return Status::Ok();
}

Status RecordingTableModel::search(const RecordingSearch& search) {
  if (Status s = begin(search); !s) return s;
  return complete();
}

Status RecordingTableModel::requery() {
  if (!hasResult_) return Status::Ok();
  return search(search_);
}

int RecordingTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(ids_.size());
}

int RecordingTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

QVariant RecordingTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  if (section < 0 || section >= ColumnCount) return {};
  return QString::fromUtf8(kHeaders[section]);
}

QVariant RecordingTableModel::data(const QModelIndex& index, int role) const {
  // rowCount() is the size of ids_, the whole result once complete.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  if (role != Qt::DisplayRole && role != Qt::FontRole && role != Qt::AccessibleDescriptionRole) {
    return {};
  }
  // Row 5599 lies in page 55, slot 99.
  const Page* rows = page(index.row() / kPageRows);
  // No database or a failed read: the cell shows nothing.
  if (!rows) return {};
  const RecordingRow& row = (*rows)[index.row() % kPageRows];
  const bool unheard = row.ouvida == calldb::kHeardNo;
  if (role == Qt::FontRole) {
    if (!unheard) return {};
    QFont bold;
    bold.setBold(true);
    return bold;
  }
  // What the bold type says, for screen readers.
  if (role == Qt::AccessibleDescriptionRole) {
    return unheard ? QStringLiteral("Não ouvida") : QStringLiteral("Ouvida");
  }
  return cellText(row, index.column());
}

std::optional<RecordingRow> RecordingTableModel::recordingAt(int row) const {
  if (row < 0 || row >= rowCount()) return std::nullopt;
  const Page* rows = page(row / kPageRows);
  if (!rows) return std::nullopt;
  return (*rows)[row % kPageRows];
}

int RecordingTableModel::rowOf(int64_t id) const {
  // A binary search, valid only while ids_ stays in ascending order.
  const auto found = std::lower_bound(ids_.begin(), ids_.end(), id);
  if (found == ids_.end() || *found != id) return -1;
  return static_cast<int>(found - ids_.begin());
}

Status RecordingTableModel::markHeard(int row) {
  if (!db_ || row < 0 || row >= rowCount()) return Status::Error(QStringLiteral("no such row"));
  if (Status s = db_->markHeard(ids_[row]); !s) return s;
  // Only a cached page needs patching; a page not kept is read fresh, with the new state, when
  // next shown.
  if (auto kept = pages_.find(row / kPageRows); kept != pages_.end()) {
    kept->second[row % kPageRows].ouvida = calldb::kHeardYes;
  }
  Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1), {Qt::FontRole});
  return Status::Ok();
}

const RecordingTableModel::Page* RecordingTableModel::page(int pageIndex) const {
  // A hit moves the page to the front of used_, so the least recently shown page is the one
  // evicted.
  if (auto kept = pages_.find(pageIndex); kept != pages_.end()) {
    used_.remove(pageIndex);
    used_.push_front(pageIndex);
    return &kept->second;
  }
  if (!db_) return nullptr;
  const size_t first = static_cast<size_t>(pageIndex) * kPageRows;
  if (first >= ids_.size()) return nullptr;
  // The last page may be short: with 10050 ids, page 100 holds 50 rows.
  const size_t count = std::min<size_t>(kPageRows, ids_.size() - first);
  const std::span<const int64_t> wanted(ids_.data() + first, count);
  auto rows = db_->recordingsByIds(wanted);
  if (!rows) return nullptr;
  ++pagesRead_;
  // Both lists are in id order; a row deleted since the search shows empty.
  Page pageRows;
  pageRows.reserve(count);
  auto read = rows->begin();
  // Every wanted id gets a slot, so a row's place in the page stays row % kPageRows even when the
  // database returns fewer rows.
  for (const int64_t id : wanted) {
    if (read != rows->end() && read->id == id) {
      pageRows.push_back(std::move(*read++));
    } else {
      RecordingRow missing;
      missing.id = id;
      pageRows.push_back(std::move(missing));
    }
  }
  keepPage(pageIndex, std::move(pageRows));
  // keepPage puts the new page at the front of used_ and never evicts it, so at() finds it.
  return &pages_.at(pageIndex);
}

void RecordingTableModel::keepPage(int pageIndex, Page rows) const {
  pages_[pageIndex] = std::move(rows);
  used_.remove(pageIndex);
  used_.push_front(pageIndex);
  // Evicts from the back, the least recently used, until at most kCachedPages pages remain.
  while (used_.size() > kCachedPages) {
    pages_.erase(used_.back());
    used_.pop_back();
  }
}

void RecordingTableModel::dropPages() const {
  pages_.clear();
  used_.clear();
}

}  // namespace doruzudo
