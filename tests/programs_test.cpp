// The dialer and doruzudo-admin run as processes, as a user runs them.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTime>
#include <QUuid>
#include <csignal>

#include "tests/testing.h"

namespace doruzudo {
namespace {

// Every process wait in this file uses this bound; the simulated campaign waits three times as
// long, 60 s.
constexpr int kWaitMs = 20000;  // generous: the machine may be busy

// Each test gets its own temporary folder and an environment pointing into it, and the helpers
// start both programs from DORUZUDO_BIN_DIR with that environment, so the settings, the database
// and the instance socket of one test are seen by no other.
class ProgramsTest : public ::testing::Test {
 protected:
  // Declared before env on purpose: members are initialised in declaration order, and env's
  // initialiser calls dir.file() and dir.path().
  testing::TempDir dir;
  // Starts from the test process's whole environment and overrides only the paths the programs
  // read, so a test never touches the real user's settings or a dialer running outside the test.
  QProcessEnvironment env = [this] {
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    // The admin command and the dialer both read this store, since both get env; that is how
    // settings written by admin() reach the dialer.
    e.insert("DORUZUDO_SETTINGS", dir.file("settings.db"));
    e.insert("HOME", dir.file("home"));
    e.insert("XDG_CONFIG_HOME", dir.file("config"));
    e.insert("XDG_RUNTIME_DIR", dir.path());
    e.insert("TMPDIR", dir.path());  // the instance socket lives here: one per test
    return e;
  }();

  // Exit code and both output streams, decoded as UTF-8.
  struct Run {
    int exitCode;
    QString out, err;
  };
  // Runs doruzudo-admin to its end. A timeout is recorded as a failure, but whatever exit code and
  // output there are still come back, so the caller's own checks report what was seen.
  Run admin(const QStringList& args) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(DORUZUDO_BIN_DIR "/doruzudo-admin", args);
    EXPECT_TRUE(p.waitForFinished(kWaitMs));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
  }
  // Starts the headless dialer without waiting for it to end; the caller keeps the QProcess so it
  // can read from it, signal it and wait on it.
  void startDialer(QProcess& p) {
    p.setProcessEnvironment(env);
    p.start(DORUZUDO_BIN_DIR "/doruzudo", {"--headless"});
    ASSERT_TRUE(p.waitForStarted(kWaitMs));
  }
  // Reads standard output until `text` shows up.
  QString waitForOutput(QProcess& p, const QString& text) {
    // Accumulates standard output chunk by chunk; if nothing arrives within kWaitMs the loop ends
    // and the partial text is returned, so the caller fails on it instead of hanging. What is read
    // here is consumed from the process.
    QString out;
    while (!out.contains(text) && p.waitForReadyRead(kWaitMs))
      out += QString::fromUtf8(p.readAllStandardOutput());
    return out;
  }
};

// Keys are matched without regard to case ("Empresa" set, "EMPRESA" read), and a value with
// accents, '&' and quotes must come back unchanged.
TEST_F(ProgramsTest, SettingsRoundTripThroughTheAdminCommand) {
  ASSERT_EQ(admin({"settings", "import", DORUZUDO_SOURCE_DIR "/share/defaults.reg"}).exitCode, 0);
  EXPECT_EQ(admin({"settings", "get", "idtransc3"}).out, "1\n");
  ASSERT_EQ(admin({"settings", "set", "Empresa", "Ação & Cia \"Ltda\""}).exitCode, 0);
  EXPECT_EQ(admin({"settings", "get", "EMPRESA"}).out, "Ação & Cia \"Ltda\"\n");
  ASSERT_EQ(admin({"settings", "set", "ToquesC2", "7", "--integer"}).exitCode, 0);
  EXPECT_EQ(admin({"settings", "get", "toquesc2"}).out, "7\n");
  // "-1" must be taken as the value, not as an option.
  ASSERT_EQ(admin({"settings", "set", "DataDiscaC1", "-1"}).exitCode, 0);
  EXPECT_EQ(admin({"settings", "get", "DataDiscaC1"}).out, "-1\n");

  testing::writeFile(dir.file("bad.reg"),
                     "Windows Registry Editor Version "
                     "5.00\n\n[HKEY_LOCAL_MACHINE\\Software\\VantorDoruzudo\\config]\n"
                     "\"Empresa\"=\"outra\"\n\"ToquesC2\"=dword:zz\n");
  const Run bad = admin({"settings", "import", dir.file("bad.reg")});
  EXPECT_NE(bad.exitCode, 0);
  EXPECT_TRUE(bad.err.contains("bad.reg:5")) << bad.err.toStdString();
  EXPECT_EQ(admin({"settings", "get", "EMPRESA"}).out, "Ação & Cia \"Ltda\"\n");
}

TEST_F(ProgramsTest, TheHeadlessDialerLogsItsStartUpRunsAloneAndEndsOnSigterm) {
  ASSERT_EQ(admin({"settings", "import", DORUZUDO_SOURCE_DIR "/share/defaults.reg"}).exitCode, 0);
  QProcess dialer;
  startDialer(dialer);
  const QString out = waitForOutput(dialer, "Localizando Hardware, aguarde...");
  // The first line ends in " - " because the database folder read at a first start is empty.
  const QStringList lines = out.split('\n', Qt::SkipEmptyParts);
  ASSERT_GE(lines.size(), 3) << out.toStdString();
  EXPECT_TRUE(lines[0].endsWith(" - "))
      << lines[0].toStdString();  // the database folder as read: none yet
  // A first start creates the database folder and the database.
  EXPECT_TRUE(lines[1].endsWith(" - Conectado ao banco de dados.")) << out.toStdString();
  EXPECT_TRUE(QFile::exists(dir.file("home") + "/Doruzudo/Dados/vantor.db"));
  EXPECT_TRUE(lines.last().endsWith(" - Localizando Hardware, aguarde..."));

  // A second instance, started while the first runs, shares the same TMPDIR and so finds the first
  // one's socket; it must exit 1 saying "already running".
  QProcess second;
  startDialer(second);
  ASSERT_TRUE(second.waitForFinished(kWaitMs));
  const QByteArray secondErr = second.readAllStandardError();
  EXPECT_EQ(second.exitCode(), 1) << secondErr.toStdString();
  EXPECT_TRUE(secondErr.contains("already running")) << secondErr.toStdString();

  ::kill(static_cast<pid_t>(dialer.processId()), SIGTERM);
  // SIGTERM must end the dialer normally with status 0.
  ASSERT_TRUE(dialer.waitForFinished(kWaitMs));
  EXPECT_EQ(dialer.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(dialer.exitCode(), 0);
  // After the run the store holds the database folder the dialer created under HOME.
  EXPECT_EQ(admin({"settings", "get", "PathBD"}).out, dir.file("home") + "/Doruzudo/Dados\n");
}

// A new store is seeded from the shipped defaults; one that has the dialer's
// key without the values it needs stops the start-up, naming the value, and
// (headless) exits 1 instead of staying alive for ever.
TEST_F(ProgramsTest, AStoreWithoutAValueStopsTheStartUpSaysWhichValueIsMissingAndExits1) {
  // No import here: the store holds only Empresa. If the headless dialer stayed alive, this wait
  // would time out.
  ASSERT_EQ(admin({"settings", "set", "Empresa", "Quorix"}).exitCode, 0);
  QProcess dialer;
  startDialer(dialer);
  ASSERT_TRUE(dialer.waitForFinished(kWaitMs));
  const QString err = QString::fromUtf8(dialer.readAllStandardError());
  EXPECT_TRUE(err.contains("start-up stopped at the setting 'RateC1'")) << err.toStdString();
  EXPECT_EQ(dialer.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(dialer.exitCode(), 1);
}

// A start-up that a setting stops never starts the channels: a run that is
// to end when they stop ends at once, with status 1, naming the setting.
TEST_F(ProgramsTest, AStartUpStoppedByASettingEndsARunThatWaitsForTheChannels) {
  ASSERT_EQ(admin({"settings", "import", DORUZUDO_SOURCE_DIR "/share/defaults.reg"}).exitCode, 0);
  // "cinco" is text where a number is expected.
  ASSERT_EQ(admin({"settings", "set", "ToquesC3", "cinco"}).exitCode, 0);  // text, not a number
  QProcess dialer;
  dialer.setProcessEnvironment(env);
  dialer.start(DORUZUDO_BIN_DIR "/doruzudo", {"--headless", "--stop-when-done"});
  ASSERT_TRUE(dialer.waitForFinished(kWaitMs));
  EXPECT_EQ(dialer.exitCode(), 1);
  const QByteArray err = dialer.readAllStandardError();
  EXPECT_TRUE(err.contains("start-up stopped at the setting 'ToquesC3'")) << err.toStdString();
}

// --until names a time of day: one that has passed today is tomorrow's.
TEST_F(ProgramsTest, UntilATimeThatHasPassedRunsOnUntilTomorrow) {
  ASSERT_EQ(admin({"settings", "import", DORUZUDO_SOURCE_DIR "/share/defaults.reg"}).exitCode, 0);
  // The time 120 s before now, e.g. "09:58:00" at 10:00:00; the dialer must take it as tomorrow's
  // and keep running.
  const QString passed = QTime::currentTime().addSecs(-120).toString("HH:mm:ss");
  QProcess dialer;
  dialer.setProcessEnvironment(env);
  dialer.start(DORUZUDO_BIN_DIR "/doruzudo", {"--headless", "--until=" + passed});
  ASSERT_TRUE(dialer.waitForStarted(kWaitMs));
  waitForOutput(dialer, "Localizando Hardware, aguarde...");
  // False here means the dialer is still running after 2.5 s, as it should be.
  EXPECT_FALSE(dialer.waitForFinished(2500)) << "the run ended at once";
  ::kill(static_cast<pid_t>(dialer.processId()), SIGTERM);
  ASSERT_TRUE(dialer.waitForFinished(kWaitMs));
  EXPECT_EQ(dialer.exitCode(), 0);
}

// doruzudo-admin dialer reaches the headless dialer of the same user.
TEST_F(ProgramsTest, TheDialerCommandControlsTheRunningHeadlessDialer) {
  // Before any dialer starts, status exits 1 with this message.
  const Run none = admin({"dialer", "status"});
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_TRUE(none.err.contains("no dialer of this user is running")) << none.err.toStdString();

  ASSERT_EQ(admin({"settings", "import", DORUZUDO_SOURCE_DIR "/share/defaults.reg"}).exitCode, 0);
  QProcess dialer;
  startDialer(dialer);
  waitForOutput(dialer, "Localizando Hardware, aguarde...");
  // With the shipped defaults, the JSON status reports not paused and 8 channels.
  const Run status = admin({"dialer", "status", "--json"});
  ASSERT_EQ(status.exitCode, 0) << status.err.toStdString();
  const QJsonObject json = QJsonDocument::fromJson(status.out.toUtf8()).object();
  EXPECT_FALSE(json.value("paused").toBool());
  EXPECT_EQ(json.value("channels").toArray().size(), 8);

  EXPECT_EQ(admin({"dialer", "pause"}).exitCode, 0);
  EXPECT_TRUE(admin({"dialer", "status"}).out.contains("(paused)"));
  EXPECT_EQ(admin({"dialer", "start"}).exitCode, 0);
  // The log command returns the same start-up lines the dialer printed on its standard output.
  const Run log = admin({"dialer", "log"});
  EXPECT_EQ(log.exitCode, 0);
  EXPECT_TRUE(log.out.contains(" - Localizando Hardware, aguarde...\n")) << log.out.toStdString();
  // While the dialer runs, this path exists under XDG_RUNTIME_DIR, which env set to dir.path().
  EXPECT_TRUE(QFileInfo(dir.path() + "/doruzudo/TMainFormDisca").exists());

  ::kill(static_cast<pid_t>(dialer.processId()), SIGTERM);
  ASSERT_TRUE(dialer.waitForFinished(kWaitMs));
  EXPECT_EQ(dialer.exitCode(), 0);
}

// A rehearsal as a user or a tester runs one: a campaign dialed headless
// against a scenario at full speed, then checked against the exchange's record.
TEST_F(ProgramsTest, ASimulatedCampaignEndsAndItsResultsAreWhatHappenedOnTheLines) {
  ASSERT_EQ(admin({"settings", "import", DORUZUDO_SOURCE_DIR "/share/defaults.reg"}).exitCode, 0);
  const QString db = dir.file("dados");
  // The database goes into the temporary folder, and db init creates it there before the campaign
  // is made.
  ASSERT_EQ(admin({"settings", "set", "PathBD", db}).exitCode, 0);
  ASSERT_EQ(admin({"db", "init", "--folder", db}).exitCode, 0);
  // TentativaC1 to TentativaC8 are all set to 1; the exit codes of these calls are not checked.
  for (int n = 1; n <= 8; ++n) admin({"settings", "set", QString("TentativaC%1").arg(n), "1"});
  testing::writeFile(dir.file("scenario.txt"),
                     "noise -45\n2101 busy\n2102 ring\n2103 noringback\n"
                     "2104 answer rings=1 talk=silent\n2105 answer rings=2 keys=1\n"
                     "2106 answer rings=1 talk=silent\n* busy\n");
  // Six numbers, each with its own line in the scenario.
  testing::writeFile(dir.file("numbers.txt"), "2101\n2102\n2103\n2104\n2105\n2106\n");
  ASSERT_EQ(admin({"campaign", "create", "--file", dir.file("numbers.txt"), "--name", "ENSAIO",
                   "--channels", "1,2,3,4"})
                .exitCode,
            0);

  QProcess dialer;
  dialer.setProcessEnvironment(env);
  // At full speed the run ends once the channels are done, and the exchange's record of each call
  // is written to truth.jsonl.
  dialer.start(DORUZUDO_BIN_DIR "/doruzudo",
               {"--headless", "--simulate=" + dir.file("scenario.txt"), "--speed=max",
                "--stop-when-done", "--truth", dir.file("truth.jsonl")});
  ASSERT_TRUE(dialer.waitForFinished(3 * kWaitMs));
  EXPECT_EQ(dialer.exitCode(), 0) << dialer.readAllStandardError().toStdString();
  const QString log = QString::fromUtf8(dialer.readAllStandardOutput());
  // Channel 1's log line saying it has no more numbers to dial.
  EXPECT_TRUE(log.contains("Não há mais telefones para discagem no Canal 1."));

  // Compares the record with the results stored for ENSAIO; all 6 must match.
  const Run check = admin({"sim", "check", "--truth", dir.file("truth.jsonl"), "--campaign",
                           "ENSAIO", "--db-folder", db});
  EXPECT_EQ(check.exitCode, 0) << check.out.toStdString() << check.err.toStdString();
  EXPECT_TRUE(check.out.startsWith("ENSAIO: 6 of 6 results as on the line"))
      << check.out.toStdString();

  // A record that says otherwise is reported, number by number.
  QByteArray truth = testing::readFile(dir.file("truth.jsonl"));
  // 2101 is busy in the scenario, so after this replacement its record says ring and the check
  // must list it with its channel.
  truth.replace("\"behaviour\":\"busy\"", "\"behaviour\":\"ring\"");
  testing::writeFile(dir.file("other.jsonl"), truth);
  const Run differs = admin({"sim", "check", "--truth", dir.file("other.jsonl"), "--campaign",
                             "ENSAIO", "--db-folder", db});
  EXPECT_EQ(differs.exitCode, 1);
  EXPECT_TRUE(differs.out.contains("2101 (channel ")) << differs.out.toStdString();

  // Nothing to compare is no success: an empty record, one of other calls.
  testing::writeFile(dir.file("empty.jsonl"), "");
  testing::writeFile(dir.file("unrelated.jsonl"),
                     R"({"channel":1,"dialed":"99999","behaviour":"busy","completedAtMs":1})"
                     "\n");
  // An empty record and one naming only 99999, which is not in the campaign, both give exit 1 and
  // "nothing" on standard error.
  for (const char* file : {"empty.jsonl", "unrelated.jsonl"}) {
    const Run nothing = admin(
        {"sim", "check", "--truth", dir.file(file), "--campaign", "ENSAIO", "--db-folder", db});
    EXPECT_EQ(nothing.exitCode, 1) << file;
    EXPECT_TRUE(nothing.err.contains("nothing")) << file << ": " << nothing.err.toStdString();
  }

  // A record that cannot be written stops the run before it starts.
  QProcess unwritable;
  // The record's folder does not exist: the dialer must exit 1 naming the file, and must not
  // create the file.
  unwritable.setProcessEnvironment(env);
  unwritable.start(DORUZUDO_BIN_DIR "/doruzudo",
                   {"--headless", "--simulate=" + dir.file("scenario.txt"), "--speed=max",
                    "--stop-when-done", "--truth=" + dir.file("no/such/folder/truth.jsonl")});
  ASSERT_TRUE(unwritable.waitForFinished(kWaitMs));
  EXPECT_EQ(unwritable.exitCode(), 1);
  EXPECT_TRUE(unwritable.readAllStandardError().contains("truth.jsonl"));
  EXPECT_FALSE(QFile::exists(dir.file("no/such/folder/truth.jsonl")));
}

// The help of both programs, and the version; doruzudo --version runs with the test process's own
// environment, not env.
TEST_F(ProgramsTest, BothProgramsExplainThemselves) {
  EXPECT_TRUE(admin({"--help"}).out.contains("settings"));
  EXPECT_TRUE(admin({"settings", "--help"}).out.contains("import FILE"));
  QProcess p;
  p.start(DORUZUDO_BIN_DIR "/doruzudo", {"--version"});
  ASSERT_TRUE(p.waitForFinished(kWaitMs));
  EXPECT_TRUE(p.readAllStandardOutput().startsWith("doruzudo "));
}

}  // namespace
}  // namespace doruzudo
