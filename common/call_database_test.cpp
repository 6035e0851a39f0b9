#include "common/call_database.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <algorithm>
#include <set>
#include <thread>

#include "common/scratch_postgres.h"
#include "tests/testing.h"

namespace doruzudo {
namespace {

using testing::TempDir;

// The engines the call database runs on: vantor.db, or a database on a
// PostgreSQL server (the test program's own, see tests/postgres_server.h).
enum class Engine { File, Server };

class CallDatabaseFixture : public ::testing::Test {
 protected:
  // Opens the database of `engine` (a fresh one on the server).
  void openEngine(Engine engine) {
    if (engine == Engine::Server) {
      PostgresServer& server = PostgresServer::shared();
      if (!server.available()) GTEST_SKIP() << "PostgreSQL: " << server.reason().toStdString();
      auto created = server.createDatabase();
      ASSERT_TRUE(created.ok()) << created.message().toStdString();
      conninfo = *created;
    }
    db = connectAgain();
    ASSERT_TRUE(db);
  }

  // Another connection to the same database, as another program has.
  std::shared_ptr<CallDatabase> connectAgain() {
    auto opened = CallDatabase::connect(conninfo, dir.path());
    EXPECT_TRUE(opened.ok()) << opened.message().toStdString();
    return opened.ok() ? *opened : nullptr;
  }

  // A generated campaign: its row, its result table and its numbers.
  int64_t addCampaign(const QString& name, const QStringList& numbers,
                      QDate date = QDate(2026, 3, 25)) {
    int64_t id = 0;
    Status s = db->inTransaction([&]() -> Status {
      auto inserted = db->insertCampaign(name, date);
      if (!inserted) return inserted.status();
      id = *inserted;
      if (Status c = db->createResultTable(name); !c) return c;
      for (const QString& n : numbers) {
        if (Status i = db->insertNumber(n, name, id); !i) return i;
      }
      return Status::Ok();
    });
    EXPECT_TRUE(s.ok()) << s.message().toStdString();
    return id;
  }

  int64_t addRecording(const QString& ramal, QDate date, QTime time) {
    auto id = db->insertRecording({ramal, date, time, QStringLiteral("/g/x.wav"), 1});
    EXPECT_TRUE(id.ok()) << id.message().toStdString();
    return id.ok() ? *id : 0;
  }

  static std::vector<int64_t> ids(const Result<std::vector<RecordingRow>>& rows) {
    EXPECT_TRUE(rows.ok()) << rows.message().toStdString();
    std::vector<int64_t> out;
    if (rows.ok()) {
      for (const auto& r : *rows) out.push_back(r.id);
    }
    return out;
  }

  TempDir dir;
  QString conninfo;  // empty: the file in dir
  std::shared_ptr<CallDatabase> db;
};

// The cases that hold on both engines.
class CallDatabaseTest : public CallDatabaseFixture, public ::testing::WithParamInterface<Engine> {
 protected:
  void SetUp() override { openEngine(GetParam()); }
};

INSTANTIATE_TEST_SUITE_P(Engines, CallDatabaseTest, ::testing::Values(Engine::File, Engine::Server),
                         [](const ::testing::TestParamInfo<Engine>& info) {
                           return info.param == Engine::File ? "File" : "Server";
                         });

// The file's own cases (its permissions, SQLite's schema and triggers).
class CallDatabaseFileTest : public CallDatabaseFixture {
 protected:
  void SetUp() override { openEngine(Engine::File); }
};

// The server's own cases.
class CallDatabaseServerTest : public CallDatabaseFixture {
 protected:
  void SetUp() override { openEngine(Engine::Server); }
};

TEST_F(CallDatabaseFileTest, CreatesVersionedSchemaWithTheAccentedKeyAndReopens) {
  ASSERT_TRUE(db);
  EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral("vantor.db"))));
  EXPECT_EQ(db->connection().schemaVersion(), CallDatabase::kSchemaVersion);
  for (const char* file : {"vantor.db", "vantor.db-wal", "vantor.db-shm"}) {
    EXPECT_EQ(QFile::permissions(dir.file(QString::fromLatin1(file))),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                  QFileDevice::WriteUser)
        << file << ": calls are private";
  }
  auto st = db->connection().prepare("SELECT name FROM pragma_table_info('campanhas') LIMIT 1");
  ASSERT_TRUE(st.ok());
  ASSERT_TRUE(*(*st)->step());
  EXPECT_EQ((*st)->text(0), QStringLiteral("código"));

  addCampaign(QStringLiteral("C1"), {QStringLiteral("123")});
  db.reset();
  auto again = CallDatabase::open(dir.path(), /*create=*/false);
  ASSERT_TRUE(again.ok()) << again.message().toStdString();
  EXPECT_EQ((*again)->numbersOf(QStringLiteral("C1"))->size(), 1u);
}

// On either engine the schema carries its version; another connection finds
// it and the rows, and refuses a newer one.
TEST_P(CallDatabaseTest, SchemaIsVersionedSharedAndNeverDowngraded) {
  EXPECT_EQ(db->connection().schemaVersion(), CallDatabase::kSchemaVersion);
  addCampaign(QStringLiteral("C1"), {QStringLiteral("123")});
  auto again = connectAgain();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->numbersOf(QStringLiteral("C1"))->size(), 1u);
  ASSERT_TRUE(db->connection().setSchemaVersion(CallDatabase::kSchemaVersion + 1).ok());
  auto newer = CallDatabase::connect(conninfo, dir.path());
  ASSERT_FALSE(newer.ok());
  EXPECT_TRUE(newer.message().contains(QStringLiteral("newer"))) << newer.message().toStdString();
}

TEST_F(CallDatabaseFileTest, RefusesMissingFolderMissingFileAndNewerSchema) {
  EXPECT_FALSE(CallDatabase::open(dir.file(QStringLiteral("none"))).ok());
  TempDir empty;
  EXPECT_FALSE(CallDatabase::open(empty.path(), /*create=*/false).ok());
  EXPECT_FALSE(QFile::exists(empty.file(QStringLiteral("vantor.db"))));

  ASSERT_TRUE(db->connection().setSchemaVersion(CallDatabase::kSchemaVersion + 1).ok());
  db.reset();
  EXPECT_FALSE(CallDatabase::open(dir.path()).ok());
}

TEST(CallDatabaseNames, TableNameCheck) {
  const struct {
    const char* name;
    bool valid;
  } cases[] = {
      {"CLIENTES_SP_2", true},
      {"2024", true},
      {"_", true},
      {"", false},
      {"clientes", false},
      {"CLIENTES SP", false},
      {"A\"B", false},
      {"A;DROP", false},
      {"TELEFONES", false},
      {"CAMPANHAS", false},
      {"REGISTRO", false},
      {"SQLITE_MASTER", false},
      {"AÇÃO", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CallDatabase::isValidTableName(QString::fromUtf8(c.name)), c.valid) << c.name;
  }
}

TEST_P(CallDatabaseTest, ValuesWithQuotesAndSqlAreStoredLiterally) {
  const QString evil = QStringLiteral("O'Brien\"; DROP TABLE registro; --");
  addCampaign(QStringLiteral("C1"), {evil});
  auto rows = db->numbersOf(QStringLiteral("C1"));
  ASSERT_TRUE(rows.ok());
  ASSERT_EQ(rows->size(), 1u);
  EXPECT_EQ(rows->front().telefone, evil);
  ASSERT_TRUE(db->setNumberStatus(rows->front().codigo, evil).ok());
  EXPECT_EQ((*db->selectNumber(rows->front().codigo))->status, evil);

  const int64_t id = addRecording(evil, QDate(2026, 3, 25), QTime(9, 0));
  ASSERT_TRUE(db->completeRecording(id, evil, evil, QTime(9, 1)).ok());
  ASSERT_TRUE(db->setComment(id, evil).ok());
  const auto found = *db->recordingsByComment(QStringLiteral("'brien\"; drop"), HeardFilter::All);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].obs, evil);
  EXPECT_EQ(found[0].origem, evil);
  EXPECT_EQ(found[0].destino, evil);
  EXPECT_EQ(found[0].ramal, evil);
  EXPECT_TRUE(db->countUnheard().ok());  // registro is still there

  // Names reach SQL text only after the check.
  EXPECT_FALSE(db->moveNumber(QStringLiteral("C1\"; DROP TABLE telefones; --"), 1).ok());
  EXPECT_FALSE(db->resultRows(QStringLiteral("telefones")).ok());
  EXPECT_TRUE(db->numbersOf(QStringLiteral("C1")).ok());
}

TEST_P(CallDatabaseTest, PeriodSearchesIncludeBothEnds) {
  addCampaign(QStringLiteral("FEV"), {}, QDate(2026, 2, 28));
  addCampaign(QStringLiteral("PRIMEIRO"), {}, QDate(2026, 3, 1));
  addCampaign(QStringLiteral("ULTIMO"), {}, QDate(2026, 3, 31));
  addCampaign(QStringLiteral("ABR"), {}, QDate(2026, 4, 1));
  auto found = db->searchCampaigns(QDate(2026, 3, 1), QDate(2026, 3, 31));
  ASSERT_TRUE(found.ok());
  ASSERT_EQ(found->size(), 2u);
  EXPECT_EQ((*found)[0].name, QStringLiteral("PRIMEIRO"));
  EXPECT_EQ((*found)[0].date, QDate(2026, 3, 1));
  EXPECT_EQ((*found)[1].name, QStringLiteral("ULTIMO"));

  const QDate day(2026, 3, 25);
  const int64_t early = addRecording(QStringLiteral("CANAL 1"), day, QTime(7, 59, 59));
  const int64_t start = addRecording(QStringLiteral("CANAL 1"), day, QTime(8, 0, 0));
  const int64_t end = addRecording(QStringLiteral("CANAL 1"), day.addDays(1), QTime(8, 30, 59));
  const int64_t late = addRecording(QStringLiteral("CANAL 1"), day, QTime(8, 31, 0));
  const QTime from(8, 0, 0), to(8, 30, 59);
  EXPECT_EQ(ids(db->recordingsByTime(from, to, HeardFilter::All)),
            (std::vector<int64_t>{start, end}));
  EXPECT_EQ(ids(db->recordingsByDate(day, day, HeardFilter::All)),
            (std::vector<int64_t>{early, start, late}));
  EXPECT_EQ(ids(db->recordingsByDateAndTime(day, day, from, to, HeardFilter::All)),
            (std::vector<int64_t>{start}));
}

TEST_P(CallDatabaseTest, SearchesIgnoreCaseOfAccentedLettersAndTakeTextLiterally) {
  const QDate day(2026, 3, 25);
  const int64_t acao = addRecording(QStringLiteral("CANAL 1"), day, QTime(9, 0));
  const int64_t other = addRecording(QStringLiteral("CANAL 10"), day, QTime(9, 0));
  const int64_t inner = addRecording(QStringLiteral("O CANAL 1"), day, QTime(9, 0));
  ASSERT_TRUE(db->completeRecording(acao, {}, QStringLiteral("PROMOÇÃO_SP"), QTime(9, 1)).ok());
  ASSERT_TRUE(db->completeRecording(other, {}, QStringLiteral("100%_OK"), QTime(9, 1)).ok());
  ASSERT_TRUE(db->setComment(acao, QStringLiteral("CLIENTE PEDIU ATENÇÃO")).ok());

  EXPECT_EQ(ids(db->recordingsByCampaign(QStringLiteral("promoção"), HeardFilter::All)),
            std::vector<int64_t>{acao});
  EXPECT_EQ(ids(db->recordingsByComment(QStringLiteral("atenção"), HeardFilter::All)),
            std::vector<int64_t>{acao});
  EXPECT_EQ(ids(db->recordingsByCampaign(QStringLiteral("0%_"), HeardFilter::All)),
            std::vector<int64_t>{other});
  EXPECT_EQ(ids(db->recordingsByCampaign(QStringLiteral("%"), HeardFilter::All)),
            std::vector<int64_t>{other});
  EXPECT_EQ(ids(db->recordingsByChannelName(QStringLiteral("canal 1"), HeardFilter::All)),
            (std::vector<int64_t>{acao, other}));
  EXPECT_EQ(ids(db->allRecordings()), (std::vector<int64_t>{acao, other, inner}));
}

TEST_P(CallDatabaseTest, HeardFilterCountAndUpdates) {
  const QDate day(2026, 3, 25);
  const int64_t a = addRecording(QStringLiteral("CANAL 1"), day, QTime(9, 0));
  const int64_t b = addRecording(QStringLiteral("CANAL 2"), day, QTime(9, 5));
  EXPECT_EQ(*db->countUnheard(), 2);
  ASSERT_TRUE(db->markHeard(b).ok());
  EXPECT_EQ(*db->countUnheard(), 1);
  EXPECT_EQ(ids(db->recordingsByDate(day, day, HeardFilter::Unheard)), std::vector<int64_t>{a});
  EXPECT_EQ(ids(db->recordingsByDate(day, day, HeardFilter::Heard)), std::vector<int64_t>{b});
  EXPECT_EQ(ids(db->recordingsByChannelName(QStringLiteral("CANAL"), HeardFilter::Heard)),
            std::vector<int64_t>{b});

  const RecordingRow row = **db->recording(a);
  EXPECT_EQ(row.ouvida, QStringLiteral("Não"));
  EXPECT_EQ(row.nCanal, QStringLiteral("1"));
  EXPECT_EQ(row.dataIni, day);
  EXPECT_FALSE(row.dataFin.isValid());
  EXPECT_FALSE(row.horaFin.isValid());
  EXPECT_EQ(row.pc, QSysInfo::machineHostName()) << "this PC recorded it";
  auto other = db->insertRecording(
      {QStringLiteral("CANAL 3"), day, QTime(9, 7), QStringLiteral("/g/z.wav"), 3, "pc-sala-2"});
  ASSERT_TRUE(other.ok());
  EXPECT_EQ((*db->recording(*other))->pc, QStringLiteral("pc-sala-2"));
  EXPECT_FALSE(db->setComment(9999, QStringLiteral("X")).ok());
  EXPECT_FALSE(db->markHeard(9999).ok());
  EXPECT_FALSE(db->completeRecording(9999, {}, {}, QTime(9, 0)).ok());
}

TEST_P(CallDatabaseTest, PhoneSearchFindsTheNumberAnywhereAndEverySearchHasOneSql) {
  const QDate day(2026, 3, 25);
  const int64_t a = addRecording(QStringLiteral("CANAL 1"), day, QTime(9, 0));
  const int64_t b = addRecording(QStringLiteral("CANAL 2"), day, QTime(9, 5));
  const int64_t open = addRecording(QStringLiteral("CANAL 3"), day, QTime(9, 9));  // no destino
  ASSERT_TRUE(db->completeRecording(a, QStringLiteral("1133334444"), {}, QTime(9, 1)).ok());
  ASSERT_TRUE(db->completeRecording(b, QStringLiteral("2133335555"), {}, QTime(9, 6)).ok());
  ASSERT_TRUE(db->markHeard(b).ok());
  EXPECT_EQ(ids(db->recordingsByPhone(QStringLiteral("3333"), HeardFilter::All)),
            (std::vector<int64_t>{a, b}));
  EXPECT_EQ(ids(db->recordingsByPhone(QStringLiteral("3333"), HeardFilter::Unheard)),
            std::vector<int64_t>{a});
  EXPECT_EQ(ids(db->recordingsByPhone(QStringLiteral("5555"), HeardFilter::All)),
            std::vector<int64_t>{b});

  // Each kind, with and without the heard filter, as rows, first rows and ids.
  for (int kind = 0; kind <= static_cast<int>(RecordingSearchKind::ByPhone); ++kind) {
    for (HeardFilter heard : {HeardFilter::All, HeardFilter::Unheard}) {
      RecordingSearch search{static_cast<RecordingSearchKind>(kind),
                             day,
                             day,
                             QTime(9, 0),
                             QTime(9, 10),
                             QString(),
                             heard};
      const auto rows = ids(db->searchRecordings(search));
      const auto first = ids(db->searchRecordings(search, 1));
      auto found = db->searchRecordingIds(search);
      ASSERT_TRUE(found.ok()) << kind << ": " << found.message().toStdString();
      EXPECT_EQ(*found, rows) << kind;
      EXPECT_EQ(first,
                std::vector<int64_t>(rows.begin(), rows.begin() + std::min<size_t>(1, rows.size())))
          << kind;
      const bool textKind = search.kind == RecordingSearchKind::ByCampaign ||
                            search.kind == RecordingSearchKind::ByComment ||
                            search.kind == RecordingSearchKind::ByPhone;
      if (!textKind && heard == HeardFilter::All) {
        EXPECT_EQ(rows, (std::vector<int64_t>{a, b, open})) << kind;
      }
    }
  }
}

TEST_P(CallDatabaseTest, RowsByIdComeInIdOrderWithoutTheMissingAcrossStatements) {
  std::vector<int64_t> all;
  ASSERT_TRUE(db->inTransaction([&]() -> Status {
                  for (int i = 0; i < 250; ++i) {
                    all.push_back(addRecording(QStringLiteral("CANAL %1").arg(i % 8 + 1),
                                               QDate(2026, 3, 25), QTime(9, 0).addSecs(i)));
                  }
                  return Status::Ok();
                }).ok());
  ASSERT_TRUE(db->deleteRecording(all[150]).ok());
  // 201 ids: three statements of up to 100 ids; one deleted row and one id
  // that never existed are left out.
  std::vector<int64_t> wanted(all.begin() + 40, all.begin() + 240);
  wanted.push_back(999999);
  std::vector<int64_t> expected(all.begin() + 40, all.begin() + 240);
  expected.erase(std::find(expected.begin(), expected.end(), all[150]));
  const auto rows = db->recordingsByIds(wanted);
  EXPECT_EQ(ids(rows), expected);
  EXPECT_EQ((*rows)[0].horaIni, QTime(9, 0, 40));
  EXPECT_TRUE(ids(db->recordingsByIds({})).empty());
}

TEST_P(CallDatabaseTest, RecordingIdIsTheRowJustInsertedWhateverOtherConnectionsDo) {
  auto player = connectAgain();
  const int64_t mine = addRecording(QStringLiteral("CANAL 1"), QDate(2026, 3, 25), QTime(9, 0));
  auto theirs = player->insertRecording(
      {QStringLiteral("CANAL 2"), QDate(2026, 3, 25), QTime(9, 0), QStringLiteral("/g/y.wav"), 2});
  ASSERT_TRUE(theirs.ok());
  EXPECT_NE(mine, *theirs);
  ASSERT_TRUE(
      db->completeRecording(mine, QStringLiteral("5511"), QStringLiteral("C1"), QTime(9, 2)).ok());
  EXPECT_EQ((*db->recording(mine))->destino, QStringLiteral("5511"));
  EXPECT_TRUE((*db->recording(*theirs))->destino.isEmpty());
}

TEST_P(CallDatabaseTest, ClaimTakesFirstFreeRowOnceAndNewPassStartsOver) {
  addCampaign(QStringLiteral("C1"), {QStringLiteral("1"), QStringLiteral("2")});
  addCampaign(QStringLiteral("C2"), {QStringLiteral("9")});
  const QDateTime now(QDate(2026, 3, 25), QTime(9, 0));
  auto first = db->claimNextNumber(QStringLiteral("c1"));  // names ignore case
  ASSERT_TRUE(first.ok() && first->has_value());
  EXPECT_EQ((*first)->telefone, QStringLiteral("1"));
  EXPECT_EQ((*first)->busy, QStringLiteral("SIM"));
  EXPECT_EQ((*first)->attempts(), 0);
  EXPECT_EQ((*db->selectNextNumber(QStringLiteral("C1")))->telefone, QStringLiteral("2"));
  EXPECT_EQ((*db->claimNextNumber(QStringLiteral("C1")))->telefone, QStringLiteral("2"));
  EXPECT_FALSE(db->claimNextNumber(QStringLiteral("C1"))->has_value());
  EXPECT_EQ(*db->startNewPass(QStringLiteral("C1"), now), 2) << "claims without an owner";
  EXPECT_EQ((*db->claimNextNumber(QStringLiteral("C1")))->telefone, QStringLiteral("1"));
  ASSERT_TRUE(db->releaseNumber((*first)->codigo).ok());
  EXPECT_EQ((*db->claimNextNumber(QStringLiteral("C1")))->telefone, QStringLiteral("1"));
  EXPECT_EQ((*db->claimNextNumber(QStringLiteral("C2")))->telefone, QStringLiteral("9"));
}

TEST_P(CallDatabaseTest, AHeldRowIsNeitherClaimedNorFreedButStillMoves) {
  addCampaign(QStringLiteral("C1"), {QStringLiteral("1"), QStringLiteral("2")});
  const int64_t held = (*db->claimNextNumber(QStringLiteral("C1")))->codigo;
  ASSERT_TRUE(db->holdForMove(held).ok());
  EXPECT_EQ(*db->heldForMove(QStringLiteral("C1")), std::vector<int64_t>{held});
  EXPECT_EQ((*db->claimNextNumber(QStringLiteral("C1")))->telefone, QStringLiteral("2"));
  EXPECT_EQ(*db->startNewPass(QStringLiteral("C1"), QDateTime(QDate(2030, 1, 1), QTime(0, 0))), 1);
  EXPECT_EQ((*db->claimNextNumber(QStringLiteral("C1")))->telefone, QStringLiteral("2"));
  EXPECT_FALSE(db->claimNextNumber(QStringLiteral("C1"))->has_value());
  ASSERT_TRUE(db->moveNumber(QStringLiteral("C1"), held).ok());
  EXPECT_TRUE(db->heldForMove(QStringLiteral("C1"))->empty());
  EXPECT_EQ(db->resultRows(QStringLiteral("C1"))->size(), 1u);
}

// Two dialers on one file: a new pass of either frees only the rows no live
// owner holds; a crashed owner's rows come back once its lease has run out.
TEST_F(CallDatabaseFileTest, NewPassFreesOnlyRowsNoLiveOwnerHolds) {
  addCampaign(QStringLiteral("C1"),
              {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
  const QDateTime t0(QDate(2026, 3, 25), QTime(9, 0));
  const QString a = QStringLiteral("pc-a/100"), b = QStringLiteral("pc-b/200");
  const PhoneRow one = **db->claimNextNumber(QStringLiteral("C1"), {a, t0.addSecs(120)});
  const PhoneRow two = **db->claimNextNumber(QStringLiteral("C1"), {b, t0.addSecs(120)});
  const PhoneRow three = **db->claimNextNumber(QStringLiteral("C1"), {b, t0.addSecs(120)});
  ASSERT_TRUE(db->endClaim(three.codigo, b).ok());  // B's call on 3 is over
  ASSERT_TRUE(db->endClaim(one.codigo, b).ok());    // not B's to end: A still holds 1
  EXPECT_FALSE(db->selectNextNumber(QStringLiteral("C1"))->has_value());

  EXPECT_EQ(*db->startNewPass(QStringLiteral("C1"), t0.addSecs(60)), 1) << "only 3 is free";
  EXPECT_EQ(*db->heldNumbers(QStringLiteral("C1"), t0.addSecs(60)), 2);
  EXPECT_EQ((*db->claimNextNumber(QStringLiteral("C1"), {a, t0.addSecs(180)}))->codigo,
            three.codigo);
  EXPECT_FALSE(db->claimNextNumber(QStringLiteral("C1"), {a, t0.addSecs(180)})->has_value());

  // A renews its two calls; B died in its call on 2 and renews nothing.
  ASSERT_TRUE(db->renewClaims(a, {one.codigo, three.codigo, two.codigo}, t0.addSecs(240)).ok());
  EXPECT_EQ(*db->startNewPass(QStringLiteral("C1"), t0.addSecs(119)), 0)
      << "B's lease lasts to 120";
  EXPECT_EQ(*db->startNewPass(QStringLiteral("C1"), t0.addSecs(120)), 1) << "B's row is back";
  EXPECT_EQ(*db->heldNumbers(QStringLiteral("C1"), t0.addSecs(120)), 2);
  const PhoneRow again = **db->claimNextNumber(QStringLiteral("C1"), {a, t0.addSecs(240)});
  EXPECT_EQ(again.codigo, two.codigo);
  EXPECT_EQ(*db->heldNumbers(QStringLiteral("C1"), t0.addSecs(240)), 0);
}

// A file of the first version gains the claim columns and keeps its rows.
TEST_F(CallDatabaseFileTest, UpgradesAFirstVersionFileKeepingItsRows) {
  addCampaign(QStringLiteral("C1"), {QStringLiteral("1"), QStringLiteral("2")});
  ASSERT_TRUE(db->claimNextNumber(QStringLiteral("C1"))->has_value());
  ASSERT_TRUE(db->connection()
                  .exec("ALTER TABLE telefones DROP COLUMN Dono;"
                        "ALTER TABLE telefones DROP COLUMN Prazo;"
                        "ALTER TABLE registro DROP COLUMN pc; PRAGMA user_version=1;")
                  .ok());
  db.reset();
  db = connectAgain();
  ASSERT_TRUE(db);
  EXPECT_EQ(db->connection().schemaVersion(), CallDatabase::kSchemaVersion);
  const auto rows = *db->numbersOf(QStringLiteral("C1"));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].busy, calldb::kBusyYes);
  ASSERT_TRUE(
      db->claimNextNumber(QStringLiteral("C1"),
                          {QStringLiteral("pc/1"), QDateTime(QDate(2026, 3, 25), QTime(9, 2))})
          ->has_value());
  EXPECT_EQ(*db->startNewPass(QStringLiteral("C1"), QDateTime(QDate(2026, 3, 25), QTime(9, 0))), 1);
  auto recorded = db->insertRecording(
      {QStringLiteral("CANAL 1"), QDate(2026, 3, 25), QTime(9, 0), QStringLiteral("/g/a.wav"), 1});
  ASSERT_TRUE(recorded.ok()) << recorded.message().toStdString();
  EXPECT_EQ((*db->recording(*recorded))->pc, QSysInfo::machineHostName());
}

// A file of the second version: its recordings keep their rows and name no
// PC (they were recorded before PCs were named).
TEST_F(CallDatabaseFileTest, UpgradesASecondVersionFileGivingRecordingsTheirPc) {
  const int64_t old = addRecording(QStringLiteral("CANAL 1"), QDate(2026, 3, 25), QTime(9, 0));
  ASSERT_TRUE(
      db->connection().exec("ALTER TABLE registro DROP COLUMN pc; PRAGMA user_version=2;").ok());
  db.reset();
  db = connectAgain();
  ASSERT_TRUE(db);
  EXPECT_EQ(db->connection().schemaVersion(), CallDatabase::kSchemaVersion);
  const RecordingRow row = **db->recording(old);
  EXPECT_EQ(row.ramal, QStringLiteral("CANAL 1"));
  EXPECT_TRUE(row.pc.isEmpty());
}

TEST_P(CallDatabaseTest, TwoProcessesClaimingAtOnceNeverTakeOneRowTwice) {
  QStringList numbers;
  for (int i = 0; i < 600; ++i) numbers << QString::number(i);
  addCampaign(QStringLiteral("C1"), numbers);
  std::vector<int64_t> taken[2];
  Status failure[2];
  auto claimAll = [&](int who) {
    auto own = CallDatabase::connect(conninfo, dir.path());  // its own, as a process has
    if (!own) {
      failure[who] = own.status();
      return;
    }
    for (;;) {
      auto row = (*own)->claimNextNumber(QStringLiteral("C1"));
      if (!row) {
        failure[who] = row.status();
        return;
      }
      if (!row->has_value()) return;
      taken[who].push_back((*row)->codigo);
    }
  };
  std::thread a(claimAll, 0), b(claimAll, 1);
  a.join();
  b.join();
  EXPECT_TRUE(failure[0].ok()) << failure[0].message().toStdString();
  EXPECT_TRUE(failure[1].ok()) << failure[1].message().toStdString();
  std::set<int64_t> all(taken[0].begin(), taken[0].end());
  all.insert(taken[1].begin(), taken[1].end());
  EXPECT_EQ(taken[0].size() + taken[1].size(), 600u);
  EXPECT_EQ(all.size(), 600u);
}

TEST_P(CallDatabaseTest, MoveCopiesTheLastAttemptAndDeletesTheRow) {
  addCampaign(QStringLiteral("C1"), {QStringLiteral("5511")});
  const PhoneRow row = **db->claimNextNumber(QStringLiteral("C1"));
  ASSERT_TRUE(db->countAttempt(row.codigo, 3, QDate(2026, 3, 25), QTime(14, 7, 9)).ok());
  ASSERT_TRUE(db->setNumberStatus(row.codigo, calldb::kStatusAnswered).ok());
  ASSERT_TRUE(db->moveNumber(QStringLiteral("C1"), row.codigo).ok());
  ASSERT_TRUE(db->setOption(QStringLiteral("C1"), row.codigo, QStringLiteral("Sim")).ok());

  EXPECT_FALSE(db->selectNumber(row.codigo)->has_value());
  const auto moved = *db->resultRows(QStringLiteral("C1"));
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved[0].codigo, row.codigo);
  EXPECT_EQ(moved[0].telefone, QStringLiteral("5511"));
  EXPECT_EQ(moved[0].tentativas, 3);
  EXPECT_EQ(moved[0].data, QDate(2026, 3, 25));
  EXPECT_EQ(moved[0].hora, QTime(14, 7, 9));
  EXPECT_EQ(moved[0].status, calldb::kStatusAnswered);
  EXPECT_EQ(moved[0].opcao1, QStringLiteral("Sim"));
  EXPECT_FALSE(db->moveNumber(QStringLiteral("C1"), row.codigo).ok());  // gone
  EXPECT_EQ(db->resultRows(QStringLiteral("C1"))->size(), 1u);
}

TEST_F(CallDatabaseFileTest, FailedMoveLeavesTheNumberInExactlyOneTable) {
  addCampaign(QStringLiteral("C1"), {QStringLiteral("1")});
  addCampaign(QStringLiteral("C2"), {QStringLiteral("2")});
  const int64_t one = (*db->numbersOf(QStringLiteral("C1")))[0].codigo;
  const int64_t two = (*db->numbersOf(QStringLiteral("C2")))[0].codigo;

  // The insert fails: the result table is gone.
  ASSERT_TRUE(db->connection().exec("DROP TABLE \"C1\"").ok());
  EXPECT_FALSE(db->moveNumber(QStringLiteral("C1"), one).ok());
  EXPECT_TRUE(db->selectNumber(one)->has_value());

  // The delete fails after the insert: the insert is undone.
  ASSERT_TRUE(db->connection()
                  .exec("CREATE TRIGGER no_delete BEFORE DELETE ON telefones "
                        "BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                  .ok());
  EXPECT_FALSE(db->moveNumber(QStringLiteral("C2"), two).ok());
  EXPECT_TRUE(db->selectNumber(two)->has_value());
  EXPECT_TRUE(db->resultRows(QStringLiteral("C2"))->empty());
}

TEST_P(CallDatabaseTest, StatusTotalsCountEachStatusAndUnsetAsZero) {
  addCampaign(QStringLiteral("C1"),
              {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
  const auto rows = *db->numbersOf(QStringLiteral("C1"));
  ASSERT_TRUE(db->setNumberStatus(rows[0].codigo, calldb::kStatusBusy).ok());
  ASSERT_TRUE(db->setNumberStatus(rows[1].codigo, calldb::kStatusBusy).ok());
  ASSERT_TRUE(db->setNumberStatus(rows[2].codigo, calldb::kStatusAnswered).ok());
  for (const auto& r : rows) ASSERT_TRUE(db->moveNumber(QStringLiteral("C1"), r.codigo).ok());
  const auto totals = *db->statusTotals(QStringLiteral("C1"));
  ASSERT_EQ(totals.size(), 3u);
  EXPECT_EQ(totals[0].status, QString());
  EXPECT_EQ(totals[0].soma, 0);
  EXPECT_EQ(totals[1].status, calldb::kStatusAnswered);
  EXPECT_EQ(totals[1].soma, 1);
  EXPECT_EQ(totals[2].status, calldb::kStatusBusy);
  EXPECT_EQ(totals[2].soma, 2);
}

// A row another dialer is claiming (its transaction still open) is skipped,
// not waited for; the claim is one statement whoever commits first.
TEST_F(CallDatabaseServerTest, AClaimSkipsTheRowAnotherDialerIsTaking) {
  addCampaign(QStringLiteral("C1"), {QStringLiteral("1"), QStringLiteral("2")});
  auto other = connectAgain();
  ASSERT_TRUE(other);
  std::optional<PhoneRow> mine, theirs;
  ASSERT_TRUE(db->inTransaction([&]() -> Status {
                  auto row = db->claimNextNumber(QStringLiteral("C1"), {"pc-a/1", {}});
                  if (!row) return row.status();
                  mine = *row;
                  auto next = other->claimNextNumber(QStringLiteral("C1"), {"pc-b/2", {}});
                  if (!next) return next.status();
                  theirs = *next;
                  return Status::Ok();
                }).ok());
  ASSERT_TRUE(mine && theirs);
  EXPECT_EQ(mine->telefone, QStringLiteral("1"));
  EXPECT_EQ(theirs->telefone, QStringLiteral("2"));
  EXPECT_FALSE(other->claimNextNumber(QStringLiteral("C1"))->has_value());
}

// The server restarts: the statement that meets the broken connection fails
// as any database failure (the row stays), the next one connects again, and
// the listener hears it once.
TEST_F(CallDatabaseServerTest, ConnectsAgainAfterTheServerRestartsAndSaysSoOnce) {
  PostgresServer& server = PostgresServer::shared();
  if (!qEnvironmentVariableIsEmpty("DORUZUDO_TEST_POSTGRES")) {
    GTEST_SKIP() << "an outside server is not restarted";
  }
  addCampaign(QStringLiteral("C1"), {QStringLiteral("1"), QStringLiteral("2")});
  QStringList heard;
  db->setListener([&](const QString& message) { heard << message; });
  ASSERT_TRUE(server.stop().ok());
  EXPECT_FALSE(db->claimNextNumber(QStringLiteral("C1")).ok());
  EXPECT_FALSE(db->claimNextNumber(QStringLiteral("C1")).ok()) << "still down";
  EXPECT_TRUE(heard.isEmpty());
  ASSERT_TRUE(server.start().ok());
  auto first = db->claimNextNumber(QStringLiteral("C1"));
  ASSERT_TRUE(first.ok()) << first.message().toStdString();
  EXPECT_EQ((*first)->telefone, QStringLiteral("1")) << "no claim was lost";
  EXPECT_EQ((*db->claimNextNumber(QStringLiteral("C1")))->telefone, QStringLiteral("2"));
  ASSERT_EQ(heard.size(), 1);
  EXPECT_TRUE(heard[0].contains(QStringLiteral("restabelecida"))) << heard[0].toStdString();
  EXPECT_FALSE(heard[0].contains(QStringLiteral("password")));
}

TEST(SqlBackend, PasswordsAreMaskedAndPlaceholdersTranslated) {
  const struct {
    const char* conninfo;
    const char* shown;
  } cases[] = {
      {"postgresql://dialer@server/doruzudo", "postgresql://dialer@server/doruzudo"},
      {"postgresql://dialer:s3cr%40t@server:5433/doruzudo",
       "postgresql://dialer:***@server:5433/doruzudo"},
      {"postgres://server/db?user=a&password=x1&sslmode=require",
       "postgres://server/db?user=a&password=***&sslmode=require"},
      {"host=server password=x1 dbname=d", "host=server password=*** dbname=d"},
      {"host=server password = 'a b\\' c' dbname=d", "host=server password = *** dbname=d"},
      {"service=doruzudo", "service=doruzudo"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sql::maskPassword(QString::fromUtf8(c.conninfo)), QString::fromUtf8(c.shown))
        << c.conninfo;
  }
  EXPECT_EQ(sql::postgresPlaceholders(R"(SELECT "a?1", '?2' FROM t WHERE x=?1 AND y=?12)"),
            QByteArray(R"(SELECT "a?1", '?2' FROM t WHERE x=$1 AND y=$12)"));
}

// On the server the leases run on its clock: a dialer whose clock is far
// ahead (another PC, a run in virtual time) frees no live claim, and a lease
// that has run out on the server's clock is over whatever the dialers' clocks.
TEST_F(CallDatabaseServerTest, LeasesRunOnTheServersClockWhateverTheDialersClocks) {
  addCampaign(QStringLiteral("C1"),
              {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
  const QDateTime behind(QDate(2000, 1, 1), QTime(9, 0), Qt::UTC);
  const QDateTime ahead(QDate(2100, 1, 1), QTime(9, 0), Qt::UTC);
  const QString a = QStringLiteral("pc-a/1"), b = QStringLiteral("pc-b/2");
  const PhoneRow one =
      **db->claimNextNumber(QStringLiteral("C1"), {a, behind.addSecs(120), behind});
  const PhoneRow two = **db->claimNextNumber(QStringLiteral("C1"), {b, ahead.addSecs(120), ahead});
  const PhoneRow three =
      **db->claimNextNumber(QStringLiteral("C1"), {b, ahead, ahead});  // ends now
  EXPECT_EQ(*db->heldNumbers(QStringLiteral("C1"), ahead.addYears(50)), 2);
  EXPECT_EQ(*db->startNewPass(QStringLiteral("C1"), ahead.addYears(50)), 1) << "only 3 ran out";
  EXPECT_EQ((*db->selectNextNumber(QStringLiteral("C1")))->codigo, three.codigo);

  // A renews its call by its clock; B's renewal of 2 ends it now.
  ASSERT_TRUE(db->renewClaims(a, {one.codigo}, behind.addSecs(240), behind.addSecs(120)).ok());
  ASSERT_TRUE(db->renewClaims(b, {two.codigo}, ahead, ahead).ok());
  EXPECT_EQ(*db->startNewPass(QStringLiteral("C1"), behind), 2) << "2 is back, 1 is held";
  EXPECT_EQ(*db->heldNumbers(QStringLiteral("C1"), behind), 1);
  EXPECT_EQ((*db->claimNextNumber(QStringLiteral("C1")))->codigo, two.codigo);
}

}  // namespace
}  // namespace doruzudo
