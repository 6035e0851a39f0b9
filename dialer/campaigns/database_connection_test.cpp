/*
 * Drives DatabaseConnection with a ManualScheduler, so timers and the 250 ms wait run only when
 * the test advances time. The fixture records the handler name of each error-sink call and the
 * last caption. The caption starts as "(none)", so an untouched caption shows. addUnheard writes
 * recordings through its own connection to the same folder, changing the count behind the
 * connection under test. The server test needs a PostgreSQL server it may stop and start.
 */
#include "dialer/campaigns/database_connection.h"

#include <gtest/gtest.h>

#include <QDir>

#include "common/manual_scheduler.h"
#include "common/scratch_postgres.h"
#include "tests/testing.h"

namespace doruzudo {
namespace {

const QString kConnected = QStringLiteral("Conectado ao banco de dados.");
const QString kNotConnected = QStringLiteral("Não foi possível se conectar ao banco de dados.");
const QString kNoCount = QStringLiteral("Não foi possível carregar gravações não ouvidas.");

class DatabaseConnectionTest : public ::testing::Test {
 protected:
  DatabaseConnectionTest() {
    scheduler.setErrorSink(
        [this](const QString& handler, const std::exception*) { errors << handler; });
    connection.setUnheardCaption([this](const QString& text) { caption = text; });
  }

  // Log lines without their time stamps.
  QStringList messages() const {
    QStringList out;
    // Keeps the text from the third " - "-separated field on, dropping the time stamp fields.
    for (const QString& line : log.lines()) out << line.section(QStringLiteral(" - "), 2);
    return out;
  }

  void addUnheard(int count) {
    auto db = CallDatabase::open(dir.path());
    ASSERT_TRUE(db.ok());
    for (int i = 0; i < count; ++i) {
      ASSERT_TRUE((*db)
                      ->insertRecording({QStringLiteral("CANAL 1"), QDate(2026, 3, 25), QTime(9, 0),
                                         QStringLiteral("/g/a.wav"), 1})
                      .ok());
    }
  }

  testing::TempDir dir;
  ManualScheduler scheduler;
  EventLog log{scheduler};
  DatabaseConnection connection{scheduler, log};
  QString caption = QStringLiteral("(none)");
  QStringList errors;
};

TEST_F(DatabaseConnectionTest, StartUpConnectsCountsAndRefreshesEveryFiveSeconds) {
  addUnheard(2);
  connection.startUp(dir.path());
  EXPECT_EQ(messages(), QStringList{kConnected});
  EXPECT_EQ(caption, QStringLiteral("2 não ouvidas."));
  addUnheard(1);
  // At 4999 ms the old count of 2 still shows. The tick at 5000 ms reads the third recording.
  scheduler.advance(4999);
  EXPECT_EQ(caption, QStringLiteral("2 não ouvidas."));
  scheduler.advance(1);
  EXPECT_EQ(caption, QStringLiteral("3 não ouvidas."));

  // The same entry used for a folder change only reconnects.
  connection.startUp(dir.path());
  scheduler.advance(250);
  EXPECT_EQ(messages(), (QStringList{kConnected, kConnected}));
  // That brings the clock to 10,000 ms, the next tick. The tick at 15,000 ms then sees one
  // recording marked heard.
  scheduler.advance(4750);
  ASSERT_TRUE(connection.database()->markHeard(1).ok());
  scheduler.advance(5000);
  EXPECT_EQ(caption, QStringLiteral("2 não ouvidas."));
}

// A missing database folder once gave a line on every tick of every
// channel and an error every 5 s: it is said once with its cause, tried
// again quietly, and the connection that comes back is said.
TEST_F(DatabaseConnectionTest, AMissingFolderIsSaidOnceAndTriedAgainQuietly) {
  const QString missing = dir.file(QStringLiteral("missing"));
  // Three lines: the failure, its cause with the retry period, and the start-up count that had no
  // connection. The caption stays untouched.
  connection.startUp(missing);
  const QString cause = QStringLiteral(
                            "Banco de dados: %1: no such folder. Nova tentativa a cada "
                            "10 s.")
                            .arg(missing);
  EXPECT_EQ(messages(), (QStringList{kNotConnected, cause, kNoCount}));
  EXPECT_FALSE(connection.connected());
  EXPECT_EQ(caption, QStringLiteral("(none)"));
  // Ten retry periods add no line and no error, because tMensagens does nothing without a
  // connection.
  scheduler.advance(10 * DatabaseConnection::kRetryMs);
  EXPECT_TRUE(errors.isEmpty());
  EXPECT_EQ(messages().size(), 3) << "nothing more while it is missing";

  ASSERT_TRUE(QDir().mkdir(missing));
  // The next retry connects, logs it once and recounts, which sets the caption to 0.
  scheduler.advance(DatabaseConnection::kRetryMs);
  EXPECT_TRUE(connection.connected());
  EXPECT_EQ(messages(), (QStringList{kNotConnected, cause, kNoCount, kConnected}));
  EXPECT_EQ(caption, QStringLiteral("0 não ouvidas."));
  scheduler.advance(10 * DatabaseConnection::kRetryMs);
  EXPECT_EQ(messages().size(), 4);
}

TEST_F(DatabaseConnectionTest, FolderChangeClosesWaits250MsThenOpens) {
  testing::TempDir other;
  bool first = false;
  // The first connect runs done before it returns.
  connection.connect(dir.path(), [&](bool ok) { first = ok; });
  EXPECT_TRUE(first);  // the start-up connection is made at once

  std::optional<bool> second;
  connection.connect(other.path(), [&](bool ok) { second = ok; });
  // A later connect closes the open connection at once, before the wait.
  EXPECT_FALSE(connection.connected());
  scheduler.advance(249);
  EXPECT_FALSE(second.has_value());
  EXPECT_FALSE(connection.connected());
  scheduler.advance(1);
  ASSERT_EQ(second, true);
  EXPECT_EQ(connection.database()->file(), CallDatabase::filePath(other.path()));
  EXPECT_EQ(messages(), (QStringList{kConnected, kConnected}));

  // A change while a reconnection waits replaces it.
  std::optional<bool> dropped, last;
  // A second connect 100 ms into the wait cancels the first, so its done never runs. The missing
  // folder's failure adds two lines.
  connection.connect(dir.path(), [&](bool ok) { dropped = ok; });
  scheduler.advance(100);
  connection.connect(dir.file(QStringLiteral("missing")), [&](bool ok) { last = ok; });
  scheduler.advance(250);
  EXPECT_FALSE(dropped.has_value());
  EXPECT_EQ(last, false);
  ASSERT_EQ(messages().size(), 4);
  EXPECT_EQ(messages()[2], kNotConnected);
  EXPECT_TRUE(messages()[3].startsWith(QStringLiteral("Banco de dados: "))) << "and its cause";
}

// On a server (ConexaoBD) the log names it without its password; a restart
// of the server fails one refresh of the count (the timer goes on), the next
// connects again and the log says so once.
TEST_F(DatabaseConnectionTest, AServerIsNamedWithoutItsPasswordAndItsReturnSaidOnce) {
  PostgresServer& server = PostgresServer::shared();
  if (!server.available()) GTEST_SKIP() << "PostgreSQL: " << server.reason().toStdString();
  // A server named by this variable is not stopped and started.
  if (!qEnvironmentVariableIsEmpty("DORUZUDO_TEST_POSTGRES")) {
    GTEST_SKIP() << "an outside server is not restarted";
  }
  auto conninfo = server.createDatabase();
  ASSERT_TRUE(conninfo.ok()) << conninfo.message().toStdString();
  // The password is appended so the test can check it is masked in the log.
  connection.setServer(*conninfo + QStringLiteral(" password=segredo"));
  // With a server set the folder is not used, so a nonexistent path still connects.
  connection.startUp(QStringLiteral("/nonexistent"));
  ASSERT_TRUE(connection.connected());
  ASSERT_EQ(messages().size(), 2);
  EXPECT_EQ(messages()[0], kConnected);
  EXPECT_TRUE(messages()[1].startsWith(QStringLiteral("Banco de dados no servidor ")));
  EXPECT_TRUE(messages()[1].contains(QStringLiteral("password=***")));
  EXPECT_EQ(caption, QStringLiteral("0 não ouvidas."));

  ASSERT_TRUE(server.stop().ok());
  // The tick after the stop fails its count and reaches the error sink once.
  scheduler.advance(5000);
  EXPECT_EQ(errors.size(), 1) << "the failed refresh goes to the error sink";
  ASSERT_TRUE(server.start().ok());
  // This statement runs on the restarted server and connects again.
  ASSERT_TRUE(connection.database()
                  ->insertRecording({QStringLiteral("CANAL 1"), QDate(2026, 3, 25), QTime(9, 0),
                                     QStringLiteral("/g/a.wav"), 1})
                  .ok());
  scheduler.advance(5000);
  EXPECT_EQ(caption, QStringLiteral("1 não ouvidas."));
  scheduler.advance(5000);
  // The return of the connection is logged exactly once.
  const QStringList back = messages().filter(QStringLiteral("restabelecida"));
  EXPECT_EQ(back.size(), 1) << messages().join(QLatin1Char('\n')).toStdString();
  EXPECT_FALSE(messages().join(QLatin1Char(' ')).contains(QStringLiteral("segredo")));
}

}  // namespace
}  // namespace doruzudo
