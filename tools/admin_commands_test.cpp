// doruzudo-admin's commands run as a user types them: arguments in, output,
// messages and exit status out, and what each wrote to the settings store,
// the call database or a file.
#include <gtest/gtest.h>

#include <QDate>
#include <QFile>

#include "common/call_database.h"
#include "common/text_forms.h"
#include "dialer/line/audio/audio_file.h"
#include "dialer/line/tones/signal_synth.h"
#include "tests/testing.h"
#include "tools/admin_command.h"

namespace doruzudo::admin {
namespace {

// One run's exit status and the text written to each stream.
struct Ran {
  int rc;
  QString out, err;
};

class AdminCommands : public ::testing::Test {
 protected:
  // DORUZUDO_SETTINGS points every openDefault in the commands at this test's own store. It is
  // filled with the shipped defaults, and PathBD goes to a "dados" folder inside the temporary
  // directory.
  void SetUp() override {
    qputenv("DORUZUDO_SETTINGS", dir.file("settings.db").toUtf8());
    ASSERT_EQ(run({"settings", "import", DORUZUDO_SOURCE_DIR "/share/defaults.reg"}).rc, 0);
    ASSERT_EQ(run({"settings", "set", "PathBD", dir.file("dados")}).rc, 0);
  }
  void TearDown() override { qunsetenv("DORUZUDO_SETTINGS"); }

  // Both streams write into the Ran strings; Console flushes each write, so the strings are
  // complete when runAdmin returns.
  Ran run(const QStringList& args) {
    Ran r;
    QTextStream out(&r.out), err(&r.err);
    r.rc = runAdmin(args, out, err);
    return r;
  }

  // One command to run, with the status and text fragments it must produce.
  struct Step {
    QStringList args;
    int rc;
    const char* out;  // a part of the output ("" for any)
    const char* err;  // a part of the messages ("" for any)
  };
  // The trace names the command in any failure. An empty fragment always matches, since every
  // string contains "".
  void runSteps(std::initializer_list<Step> steps) {
    for (const Step& s : steps) {
      const Ran r = run(s.args);
      SCOPED_TRACE(s.args.join(' ').toStdString());
      EXPECT_EQ(r.rc, s.rc) << r.err.toStdString();
      EXPECT_TRUE(r.out.contains(QString::fromUtf8(s.out))) << r.out.toStdString();
      EXPECT_TRUE(r.err.contains(QString::fromUtf8(s.err))) << r.err.toStdString();
    }
  }

  testing::TempDir dir;
};

// Checks the top-level forms and then, for every registered group, both help forms, an unknown
// option and a stray positional word.
TEST_F(AdminCommands, EveryCommandAnswersHelpAndNamesAWrongOption) {
  runSteps({{{"--help"}, 0, "Usage: doruzudo-admin COMMAND", ""},
            {{}, 2, "", "Usage: doruzudo-admin COMMAND"},
            {{"bogus"}, 2, "", "doruzudo-admin: unknown command 'bogus'"},
            {{"--version"}, 0, "doruzudo-admin ", ""}});
  for (const AdminCommand& c : commands()) {
    const QString name = QString::fromLatin1(c.name);
    runSteps({{{name, "--help"}, 0, qPrintable("Usage: doruzudo-admin " + name), ""},
              {{name, "-h"}, 0, qPrintable("Usage: doruzudo-admin " + name), ""},
              {{name, "--bogus"},
               2,
               "",
               qPrintable("doruzudo-admin " + name + ": unknown option '--bogus'")},
              {{name, "nothing-such"}, 2, "", "Usage: doruzudo-admin"}});
  }
}

// The dialer command asks for one thing; with no dialer of this user (here:
// none in this test's runtime folder) it says so.
TEST_F(AdminCommands, DialerAsksForOneThingAndSaysWhenNoDialerRuns) {
  // The old XDG_RUNTIME_DIR is saved and put back at the end, so the dialer command looks for its
  // socket only in the empty temporary folder.
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  qputenv("XDG_RUNTIME_DIR", dir.path().toUtf8());
  // The first four are argument errors (status 2) found before any connection; the last two are
  // valid requests that fail (status 1) for lack of a dialer.
  runSteps({{{"dialer"}, 2, "", "what to do? start, pause, status or log"},
            {{"dialer", "start", "--json"}, 2, "", "'start --json' asks for nothing it can do"},
            {{"dialer", "status", "--follow"}, 2, "", "asks for nothing it can do"},
            {{"dialer", "pause", "now"}, 2, "", "asks for nothing it can do"},
            {{"dialer", "status", "--json"}, 1, "", "no dialer of this user is running"},
            {{"dialer", "log", "--follow"}, 1, "", "no dialer of this user is running"}});
  qputenv("XDG_RUNTIME_DIR", runtime);
}

// Writes values with both "--key=V" and "--key V", then reads the store directly to check what was
// stored.
TEST_F(AdminCommands, SettingsAreReadAndWrittenInBothOptionForms) {
  runSteps({{{"settings", "get", "idtransc3"}, 0, "1\n", ""},
            {{"settings", "set", "ToquesC2", "7", "--integer"}, 0, "", ""},
            {{"settings", "set", "EstadoJanela", "-1"}, 0, "", ""},
            {{"settings", "set", "Empresa", "Ação Ltda", "--key=HKEY_X\\y"}, 0, "", ""},
            {{"settings", "get", "Empresa", "--key", "HKEY_X\\y"}, 0, "Ação Ltda\n", ""},
            {{"settings", "set", "ToquesC2", "x7", "--integer"}, 1, "", "not a 32-bit integer"},
            {{"settings", "get", "NoSuchValue"}, 1, "", "no value 'NoSuchValue'"},
            {{"settings", "get"}, 2, "", "wrong arguments for 'get'"},
            {{"settings", "import", dir.file("missing.reg")}, 1, "", "nothing imported"}});
  auto store = SettingsStore::openDefault();
  ASSERT_TRUE(store.ok());
  auto key = (*store)->openKey(SettingsStore::kConfigKey);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->readInteger("ToquesC2"), 7);
  EXPECT_EQ(key->readString("EstadoJanela"), "-1");
  // Empresa was written under another key, so the dialer's config key must not hold that value.
  EXPECT_NE(key->readString("Empresa"), "Ação Ltda") << "another key leaves the dialer's alone";

  runSteps({{{"settings", "export", dir.file("out.reg")}, 0, "", ""}});
  // The export writes integers in .reg form, eight hex digits: 7 becomes dword:00000007.
  EXPECT_TRUE(testing::readFile(dir.file("out.reg")).contains("\"ToquesC2\"=dword:00000007"));
}

TEST_F(AdminCommands, ADatabaseACampaignItsListingAndItsReports) {
  // Three numbers with CR LF and LF endings and punctuation; each counts once, giving the "3
  // números" below.
  testing::writeFile(dir.file("numeros.txt"), "1133224455\r\n(11) 3322-4456\n1133224457\n");
  const QString today = formatDate(QDate::currentDate());
  // The first init uses another folder; the second uses PathBD from SetUp, which the campaign and
  // report steps then share.
  runSteps({
      {{"db", "init", "--db-folder=" + dir.file("outra")}, 0, "schema version", ""},
      {{"db", "init"}, 0, "vantor.db: schema version", ""},
      {{"campaign", "create", "--file", dir.file("numeros.txt"), "--name=verao 27", "--channels",
        "1,3"},
       0,
       "Campanha VERAO_27: 3 números.",
       ""},
      {{"campaign", "create", "--file", dir.file("numeros.txt"), "--name", "X", "--channels", "9"},
       2,
       "",
       "--channels takes channel numbers 1 to 8"},
      {{"campaigns", "--from", today, "--to=" + today}, 0, ";VERAO_27;", ""},
      {{"campaigns", "--from", "32/01/2026", "--to", today}, 2, "", "DD/MM/YYYY"},
      {{"report", "VERAO_27", "--kind", "resumido"}, 2, "", "give one of --txt FILE and --pdf"},
      {{"report", "VERAO_27", "--kind=parcial", "--txt", dir.file("r.txt")},
       2,
       "",
       "--kind is geral or resumido"},
      {{"report", "VERAO_27", "--kind", "geral", "--pdf", dir.file("r.pdf")},
       0,
       "Relatório gerado em:",
       ""},
  });
  auto store = SettingsStore::openDefault();
  ASSERT_TRUE(store.ok());
  auto key = (*store)->openKey(SettingsStore::kConfigKey);
  // Channels 1 and 3 were chosen, so only their CampanhaC values name the campaign; channel 2
  // keeps what it had.
  EXPECT_EQ(key->readString("CampanhaC1"), "VERAO_27");
  EXPECT_EQ(key->readString("CampanhaC3"), "VERAO_27");
  EXPECT_NE(key->readString("CampanhaC2"), "VERAO_27");
  auto db = CallDatabase::open(dir.file("dados"));
  ASSERT_TRUE(db.ok());
  // The --db-folder form made its own vantor.db in "outra", apart from the PathBD database.
  EXPECT_TRUE(QFile::exists(dir.file("outra/vantor.db")));
  EXPECT_TRUE(testing::readFile(dir.file("r.pdf")).startsWith("%PDF"));
}

TEST_F(AdminCommands, TonesLineSimAndMailOnTheirOwnInputs) {
  // An 8000 Hz signal holding the keys 5 and 9 between silences, written as a WAV file for the
  // tone analysis.
  synth::Signal keys(8000);
  keys.silence(200).dtmfString("59", 80, 80).silence(300);
  ASSERT_TRUE(writeWav(dir.file("keys.wav"), keys.pcm(), 8000).ok());
  // A one-line scenario for the virtual exchange render step.
  testing::writeFile(dir.file("scenario.txt"), "* busy\n");
  runSteps({
      {{"tones", "analyze", dir.file("keys.wav")}, 0, "\"key\":\"9\"}", ""},
      {{"tones", "analyze", dir.file("none.wav")}, 1, "", "doruzudo-admin tones:"},
      {{"tones", "analyze", dir.file("keys.wav"), "--rate", "12"}, 2, "", "--rate wants"},
      {{"line", "report", "offhook"}, 0, " B0 ", ""},
      {{"line", "report", "flash", "--flash=300"}, 0, "", ""},
      {{"line", "report", "flash"}, 2, "", "flash needs --flash MS"},
      {{"line", "report", "dial"}, 2, "", "no command 'dial'"},
      {{"sim", "render", "--scenario", dir.file("scenario.txt"), "--number", "123", "--seconds=2",
        dir.file("busy.wav")},
       0,
       "",
       ""},
      {{"sim", "render", "--scenario", dir.file("scenario.txt"), "--number", "123", "--seconds",
        "0", dir.file("x.wav")},
       2,
       "",
       "--seconds wants"},
      {{"sim", "check", "--campaign", "X"}, 2, "", "check needs --truth FILE and --campaign"},
      {{"mail", "test"}, 1, "", "no e-mail address to send to"},
      {{"audio", "play"}, 2, "", "expected the subcommand 'list'"},
  });
  // Two seconds rendered at 8000 samples per second must give 2 × 8000 = 16000 samples.
  const auto busy = readMonoAudio(dir.file("busy.wav"), 8000);
  ASSERT_TRUE(busy.ok());
  EXPECT_EQ(busy->samples.size(), 16000u);
}

}  // namespace
}  // namespace doruzudo::admin
