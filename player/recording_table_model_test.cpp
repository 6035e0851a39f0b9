/*
 * Tests RecordingTableModel against a real CallDatabase in a temporary folder: column texts,
 * paging and the page cache, the snapshot taken by complete(), a short first screen, heard marking
 * and running without a database. A second connection to the same folder writes rows between
 * begin() and complete(), as the dialer does, so each test can check what the result holds at each
 * step.
 */
#include "player/recording_table_model.h"

#include <gtest/gtest.h>

#include <QFont>

#include "tests/testing.h"

namespace doruzudo {
namespace {

using testing::TempDir;

class RecordingTableModelTest : public ::testing::Test {
 protected:
  // Each test gets a fresh database; a failed open stops the test before the model is used.
  void SetUp() override {
    auto opened = CallDatabase::open(dir.path());
    ASSERT_TRUE(opened.ok()) << opened.message().toStdString();
    db = *opened;
    model.setDatabase(db.get());
  }

  // `count` recordings of 25/03/2026, a second apart, numbered by destino.
  std::vector<int64_t> addMany(int count, CallDatabase* into = nullptr) {
    // A second connection may be passed so the rows come from outside the model's connection.
    CallDatabase& target = into ? *into : *db;
    std::vector<int64_t> ids;
    const Status s = target.inTransaction([&]() -> Status {
      for (int i = 0; i < count; ++i) {
        // Channels cycle CANAL 1 to 8 and start times step a second from 08:00, wrapping after
        // 3600 rows.
        auto id = target.insertRecording({QStringLiteral("CANAL %1").arg(i % 8 + 1),
                                          QDate(2026, 3, 25), QTime(8, 0).addSecs(i % 3600),
                                          QStringLiteral("/g/2026/Março/25/x.wav"), 1});
        if (!id) return id.status();
        ids.push_back(*id);
        // destino is set to the row number, so recording i shows "i" in Telefone; each end is a
        // minute after its start.
        const Status done = target.completeRecording(
            *id, QString::number(i), QStringLiteral("VENDAS"), QTime(8, 1).addSecs(i % 3600));
        if (!done) return done;
      }
      return Status::Ok();
    });
    EXPECT_TRUE(s.ok()) << s.message().toStdString();
    return ids;
  }

  QString cell(int row, int column) const {
    return model.data(model.index(row, column)).toString();
  }
  bool bold(int row) const {
    const QVariant font = model.data(model.index(row, 0), Qt::FontRole);
    // Only an unheard row returns a font; no font counts as not bold.
    return font.isValid() && font.value<QFont>().bold();
  }

  TempDir dir;
  std::shared_ptr<CallDatabase> db;
  RecordingTableModel model;
};

TEST_F(RecordingTableModelTest, ColumnsShowTheRecordingAndItsLength) {
  const int64_t id = addMany(1).front();
  // Rewrites destino, origem and the end time: the length is 08:02:05 - 08:00:00 = 00:02:05.
  ASSERT_TRUE(db->completeRecording(id, QStringLiteral("1133334444"), QStringLiteral("VERÃO"),
                                    QTime(8, 2, 5))
                  .ok());
  ASSERT_TRUE(model.search({RecordingSearchKind::All}).ok());
  const QStringList headers = {"Telefone", "Data Inicial", "Hora Inicial", "Duração", "Campanha"};
  ASSERT_EQ(model.columnCount(), headers.size());
  for (int c = 0; c < headers.size(); ++c) {
    EXPECT_EQ(model.headerData(c, Qt::Horizontal).toString(), headers[c]);
  }
  EXPECT_EQ(cell(0, RecordingTableModel::Telefone), QStringLiteral("1133334444"));
  EXPECT_EQ(cell(0, RecordingTableModel::DataInicial), QStringLiteral("25/03/2026"));
  EXPECT_EQ(cell(0, RecordingTableModel::HoraInicial), QStringLiteral("08:00:00"));
  EXPECT_EQ(cell(0, RecordingTableModel::Duracao), QStringLiteral("00:02:05"));
  EXPECT_EQ(cell(0, RecordingTableModel::Campanha), QStringLiteral("VERÃO"));
}

TEST_F(RecordingTableModelTest, RowsAreReadAPageAtATimeAndOnlySomePagesAreKept) {
  const auto ids = addMany(10000);
  ASSERT_TRUE(model.begin({RecordingSearchKind::All}).ok());
  // The first screen: one page, and the count of that page until complete().
  EXPECT_EQ(model.rowCount(), RecordingTableModel::kPageRows);
  // begin keeps its rows as page 0 without a counted read, and complete reads ids only.
  EXPECT_EQ(model.pagesReadForTest(), 0);
  ASSERT_TRUE(model.complete().ok());
  EXPECT_EQ(model.rowCount(), 10000);
  EXPECT_EQ(model.pagesReadForTest(), 0);

  EXPECT_EQ(cell(5555, RecordingTableModel::Telefone), QStringLiteral("5555"));
  EXPECT_EQ(cell(5599, RecordingTableModel::Telefone), QStringLiteral("5599"));
  // Rows 5555 and 5599 both lie in page 55, so the two cells cost one read.
  EXPECT_EQ(model.pagesReadForTest(), 1);
  EXPECT_EQ(model.recordingAt(9999)->id, ids.back());
  EXPECT_EQ(model.rowOf(ids[4321]), 4321);
  EXPECT_EQ(model.rowOf(999999), -1);

  // Reading every row keeps no more than kCachedPages pages: the first page
  // is read again at the end.
  for (int row = 0; row < model.rowCount(); row += RecordingTableModel::kPageRows) cell(row, 0);
  const int before = model.pagesReadForTest();
  EXPECT_EQ(cell(0, RecordingTableModel::Telefone), QStringLiteral("0"));
  // The loop touched pages 0 to 99 in order; the 64 kept are 36 to 99, so page 0 costs one more
  // read.
  EXPECT_EQ(model.pagesReadForTest(), before + 1);
}

TEST_F(RecordingTableModelTest, TheResultIsTheSnapshotTakenWhenTheSearchCompletes) {
  // Writes through this connection reach the same database outside the model's connection.
  auto other = *CallDatabase::open(dir.path());  // the dialer, meanwhile
  const auto first = addMany(150);
  ASSERT_TRUE(model.begin({RecordingSearchKind::All}).ok());
  EXPECT_EQ(model.rowCount(), 100);
  // Added between begin and complete, so the snapshot holds 150 + 1 = 151 rows.
  const int64_t added = addMany(1, other.get()).front();
  ASSERT_TRUE(model.complete().ok());
  ASSERT_EQ(model.rowCount(), 151);
  EXPECT_EQ(model.ids().back(), added);

  // Added after the snapshot: shown at the next search only. Deleted after
  // it: the row stays, empty.
  addMany(1, other.get());
  ASSERT_TRUE(other->deleteRecording(first[120]).ok());
  EXPECT_EQ(model.rowCount(), 151);
  // Row 120 lies in page 1, not read before the delete, so its row is built from the id alone and
  // shows empty.
  EXPECT_EQ(cell(120, RecordingTableModel::Telefone), QString());
  EXPECT_EQ(cell(121, RecordingTableModel::Telefone), QStringLiteral("121"));
  ASSERT_TRUE(model.requery().ok());
  // The requery sees 150 + 2 - 1 = 151: the deleted row is gone and the later one appears.
  EXPECT_EQ(model.rowCount(), 151);
  EXPECT_EQ(model.rowOf(first[120]), -1);
}

TEST_F(RecordingTableModelTest, AFirstScreenHoldingTheWholeResultNeedsNoSecondQuery) {
  auto other = *CallDatabase::open(dir.path());
  // More rows than the screen: complete() takes the result as it is then.
  const auto many = addMany(30);
  // 12 rows come back for 12 asked, not fewer, so the result is not yet whole.
  ASSERT_TRUE(model.begin({RecordingSearchKind::All}, 12).ok());
  EXPECT_EQ(model.rowCount(), 12);
  EXPECT_FALSE(model.isComplete());
  const int64_t added = addMany(1, other.get()).front();
  ASSERT_TRUE(model.complete().ok());
  // The first 12 ids still open the result, so 18 + 1 rows are appended and the short page 0 is
  // read again.
  EXPECT_EQ(model.rowCount(), 31);
  EXPECT_EQ(cell(11, RecordingTableModel::Telefone), QStringLiteral("11"));
  EXPECT_EQ(model.recordingAt(30)->id, added);

  // Fewer rows than the screen: that is the whole result, taken at once.
  RecordingSearch few{RecordingSearchKind::ByPhone};
  few.text = QStringLiteral("2");  // "2", "12", "20".."29"
  // Twelve matches, fewer than the 20 asked for, so begin marks the result whole.
  ASSERT_TRUE(model.begin(few, 20).ok());
  EXPECT_TRUE(model.isComplete());
  EXPECT_EQ(model.rowCount(), 12);
  addMany(3, other.get());  // their numbers 0, 1, 2: another "2"
  ASSERT_TRUE(model.complete().ok());
  // The new "2" row would match, but complete() makes no query once the result is whole.
  EXPECT_EQ(model.rowCount(), 12);
  EXPECT_EQ(model.ids().front(), many[2]);
}

TEST_F(RecordingTableModelTest, UnheardRowsAreBoldUntilMarkedAndKeepTheirPlace) {
  addMany(3);
  // A date search, so begin takes every id at once.
  RecordingSearch unheard{RecordingSearchKind::ByDate, QDate(2026, 3, 25), QDate(2026, 3, 25)};
  unheard.heard = HeardFilter::Unheard;
  ASSERT_TRUE(model.search(unheard).ok());
  ASSERT_EQ(model.rowCount(), 3);
  EXPECT_TRUE(bold(0) && bold(1) && bold(2));
  ASSERT_TRUE(model.markHeard(1).ok());
  EXPECT_FALSE(bold(1));
  EXPECT_TRUE(bold(0));
  EXPECT_EQ((*db->recording(model.ids()[1]))->ouvida, QStringLiteral("SIM"));
  // It stays in the list of unheard recordings until the next search.
  EXPECT_EQ(model.rowCount(), 3);
  ASSERT_TRUE(model.requery().ok());
  // The requery filters by heard state again: 3 - 1 = 2 rows.
  EXPECT_EQ(model.rowCount(), 2);
}

TEST_F(RecordingTableModelTest, WithoutADatabaseTheListIsEmptyAndSearchesFail) {
  addMany(3);
  ASSERT_TRUE(model.search({RecordingSearchKind::All}).ok());
  // Clears the result; markHeard then fails on the missing database.
  model.setDatabase(nullptr);
  EXPECT_EQ(model.rowCount(), 0);
  EXPECT_FALSE(model.hasResult());
  EXPECT_FALSE(model.search({RecordingSearchKind::All}).ok());
  EXPECT_FALSE(model.markHeard(0).ok());
}

}  // namespace
}  // namespace doruzudo
