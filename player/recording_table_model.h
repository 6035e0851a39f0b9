// RecordingTableModel: the result of a search of registro as the browser's
// grid shows it, read in pages so that a table of a million rows opens and
// scrolls without being loaded whole.
//
// A search runs in two steps. begin() reads the rows of the first screen and
// shows them; complete() then takes the ids of the whole result (the
// snapshot) and the row count, unless the first screen already held the
// whole result. (The date searches take their ids at once: the date index
// finds their rows, which are sorted whatever the first screen.) Afterwards rows are read a page at
// a time by id when the view asks for them, and only a bounded number of pages is kept. The
// snapshot is the result: rows the dialer adds later appear at the next search, and a row whose
// state changes (heard, comment) keeps its place. A row deleted meanwhile shows empty.
//
// Columns: Telefone (destino), Data Inicial, Hora Inicial, Duração (the
// length of the recording, hora_fin - hora_ini), Campanha (origem). Rows of
// recordings not yet heard (ouvida "Não") are drawn in bold, and their cells
// say "Não ouvida" to screen readers ("Ouvida" for the others).
//
// Threads: main thread only.
#pragma once

#include <QAbstractTableModel>
#include <list>
#include <map>
#include <optional>
#include <vector>

#include "common/call_database.h"

namespace doruzudo {

class RecordingTableModel final : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { Telefone, DataInicial, HoraInicial, Duracao, Campanha, ColumnCount };
  static constexpr int kPageRows = 100;
  static constexpr size_t kCachedPages = 64;

  explicit RecordingTableModel(QObject* parent = nullptr);

  // The connection searches and pages go through; nullptr empties the list.
  void setDatabase(CallDatabase* db);

  // Shows the first `firstRows` (at most kPageRows) of `search`'s rows. The
  // row count is theirs until complete().
  Status begin(const RecordingSearch& search, int firstRows = kPageRows);
  // Takes the whole result of the search begun; rows past the first page
  // are appended.
  Status complete();
  // begin() and complete() in one.
  Status search(const RecordingSearch& search);
  // Runs the last search again (after a comment is stored).
  Status requery();
  // No result (disconnected).
  void clear();

  bool isComplete() const { return complete_; }
  bool hasResult() const { return hasResult_; }
  const RecordingSearch& lastSearch() const { return search_; }
  const std::vector<int64_t>& ids() const { return ids_; }

  // The row at `row`, read from the database when its page is not kept;
  // nullopt outside the result or when it cannot be read.
  std::optional<RecordingRow> recordingAt(int row) const;
  // The index of the recording `id` in the result, or -1.
  int rowOf(int64_t id) const;

  // Marks the recording at `row` heard, in registro and in the list.
  Status markHeard(int row);

  // Pages read from the database since the model was made (for tests).
  int pagesReadForTest() const { return pagesRead_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  using Page = std::vector<RecordingRow>;
  const Page* page(int pageIndex) const;
  void keepPage(int pageIndex, Page rows) const;
  void dropPages() const;

  CallDatabase* db_ = nullptr;
  RecordingSearch search_;
  bool hasResult_ = false;
  bool complete_ = false;
  std::vector<int64_t> ids_;  // the result's ids, in id order
  // Pages read, by page index, and their use order (front: latest).
  mutable std::map<int, Page> pages_;
  mutable std::list<int> used_;
  mutable int pagesRead_ = 0;
};

}  // namespace doruzudo
