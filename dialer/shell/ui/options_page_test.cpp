/*
 * Tests OptionsPage against a real settings store in a temporary folder. The SettingsEditors hooks
 * and the speech callbacks only record what they receive. Each test finds the page's controls by
 * object name and acts on them as a user or an assistive tool would. It then checks three things:
 * what the store holds, what the editors applied to `general`, and what the recorded hooks and
 * dialogs saw. The fixture sets values on the editors' model before it builds the page, and the
 * page shows them (cbSampleRate 3 shows "44100Hz").
 */
#include "dialer/shell/ui/options_page.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>

#include "common/sqlite.h"
#include "dialer/shell/ui/office_testing.h"
#include "tests/testing.h"

namespace doruzudo {
namespace {

using testing::child;

class OptionsPageTest : public ::testing::Test {
 protected:
  OptionsPageTest() {
    // Each hook adds its argument to a list, so the tests can count reconnections, root changes
    // and autostart writes without them really happening.
    SettingsEditors::Hooks hooks;
    hooks.reconnectDatabase = [this](const QString& folder) { reconnects << folder; };
    hooks.recordingsRootChanged = [this](const QString& root) { roots << root; };
    hooks.writeAutostart = [this](bool on) { autostart << on; };
    // The editors write into `store` and apply to `channels` and `general`, and the tests read
    // both sides back.
    editors = std::make_unique<SettingsEditors>(*store, channels, general, hooks);
    editors->general().edPathBD = QStringLiteral("/dados");
    // The rate test starts from this 44100Hz entry, which is refused once MP3 is chosen.
    editors->general().cbSampleRate = 3;  // 44100Hz, Wave
    OptionsSpeech speech;
    // Three voices, so that activated(2) picks the third one, "en-us".
    speech.voices = {{"pt-br", "pt-br"}, {"pt", "pt"}, {"en-us", "en-us"}};
    speech.chooseVoice = [this](const VoiceEntry& v) { voices << v.voice; };
    // cbAudio lists just these two outputs; cbAudio2 has a leading default entry, so its index 2
    // is "HDA Intel PCH" and its index 0 passes an empty name.
    speech.outputs = {QStringLiteral("USB Audio MD01"), QStringLiteral("HDA Intel PCH")};
    speech.chooseTestOutput = [this](const QString& device) { testOutputs << device; };
    // The recorded dialogs keep folder titles, messages and errors, and answer folder choices with
    // `recorded.folderAnswer`.
    page = std::make_unique<OptionsPage>(*editors, recorded.dialogs(), speech);
  }

  // Reads go to the store itself, not to the editors' model, so they show what was really written.
  SettingsKey key() { return *store->openKey(SettingsStore::kConfigKey); }
  QString stored(const char* name) { return key().readString(QString::fromLatin1(name)); }

  testing::TempDir dir;
  std::shared_ptr<SettingsStore> store = testing::makeStore(dir);
  std::array<ChannelSettings, kChannelCount> channels;
  GeneralSettings general;
  QStringList reconnects, roots, voices, testOutputs;
  QList<bool> autostart;
  testing::RecordedDialogs recorded;
  std::unique_ptr<SettingsEditors> editors;
  std::unique_ptr<OptionsPage> page;
};

// Company lines are stored and shown in upper case, and companyChanged fires at each key: 11 keys
// for "quorix ltda", 3 for "ana" and 14 for the phone number make 28.
TEST_F(OptionsPageTest, TypedTextsAreStoredAsShownAndApplied) {
  int company = 0;
  QObject::connect(page.get(), &OptionsPage::companyChanged, [&] { ++company; });
  // Each case gives the editor, the keys typed, the stored name, the stored value and the editor's
  // text; the half-typed time stores its blanks as spaces, while the mask shows them as
  // underscores.
  const testing::TypedCase cases[] = {
      {"edEmpresa", "quorix ltda", "Empresa", "QUORIX LTDA", "QUORIX LTDA"},
      {"edContato", "ana", "Contato", "ANA", "ANA"},
      {"edTelefone", "(11) 5555-0000", "Telefone", "(11) 5555-0000", "(11) 5555-0000"},
      {"edHoraIni1", "0830", "HoraIni1", "08:30", "08:30"},
      {"edHoraFim1", "1200", "HoraFim1", "12:00", "12:00"},
      {"edHoraIni4", "7", "HoraIni4", "7 :  ", "7_:__"},
  };
  testing::expectTyped(*page, *store, cases);
  EXPECT_EQ(general.Empresa, "QUORIX LTDA");
  EXPECT_EQ(editors->general().lbContato, "ANA");  // the header's label
  EXPECT_EQ(company, 11 + 3 + 14);                 // once per typed key of the company lines
  EXPECT_EQ(general.HoraWindows[0].start, QTime(8, 30, 0));
  // The end is stored as "12:00" but applied as 12:00:59, so the window covers the whole last
  // minute.
  EXPECT_EQ(general.HoraWindows[0].end, QTime(12, 0, 59));
  // "7 :  " is no time, so the applied start keeps its earlier value of 0:00.
  EXPECT_EQ(general.HoraWindows[3].start, QTime(0, 0));  // half typed: the last good time stays
  testing::saveShot(*page, QStringLiteral("opcoes"));
  // A screen reader sets the whole text, as it does through the accessibility tree.
  child<QLineEdit>(*page, "edTelefone")->setText(QStringLiteral("ramal 20"));
  EXPECT_EQ(stored("Telefone"), "RAMAL 20");
  EXPECT_EQ(child<QLineEdit>(*page, "edTelefone")->text(), "RAMAL 20");
}

// A folder commits only on Return or on the dialog's answer, and a missing trailing "/" is added.
TEST_F(OptionsPageTest, FoldersCountWhenTypingEndsOrTheDialogChooses) {
  auto* arquivos = child<QLineEdit>(*page, "edPathArquivos");
  arquivos->setFocus();
  testing::typeText(arquivos, QStringLiteral("/srv/grav"));
  // While typing, the recordings root stays where it was.
  EXPECT_TRUE(roots.isEmpty());  // not at every key
  testing::pressKey(arquivos, Qt::Key_Return);
  EXPECT_EQ(stored("PathGravacoes"), "/srv/grav/");
  EXPECT_EQ(arquivos->text(), "/srv/grav/");
  recorded.folderAnswer = QStringLiteral("/mnt/gravacoes/");
  child<QToolButton>(*page, "edPathArquivosDialog")->click();
  // The answer already ends in "/", so nothing is added.
  EXPECT_EQ(stored("PathGravacoes"), "/mnt/gravacoes/");  // "/" only when missing
  EXPECT_EQ(roots, (QStringList{"/srv/grav/", "/mnt/gravacoes/"}));
  EXPECT_EQ(general.PathGravacoes, "/mnt/gravacoes/");

  auto* bd = child<QLineEdit>(*page, "edPathBD");
  // The dialog's choice reconnects once to "/srv/dados".
  recorded.folderAnswer = QStringLiteral("/srv/dados");
  child<QToolButton>(*page, "edPathBDDialog")->click();
  bd->setFocus();
  // Return on an unchanged folder does not reconnect a second time.
  testing::pressKey(bd, Qt::Key_Return);  // unchanged: no second reconnection
  bd->selectAll();
  testing::pressKey(bd, Qt::Key_Backspace);
  // An empty folder is refused and the editor shows the stored folder again.
  testing::pressKey(bd, Qt::Key_Return);  // emptied: refused, the folder stays
  EXPECT_EQ(reconnects, QStringList{"/srv/dados"});
  EXPECT_EQ(stored("PathBD"), "/srv/dados");
  EXPECT_EQ(bd->text(), "/srv/dados");
  // Titles come in the order the dialogs opened: recordings first, then database.
  EXPECT_EQ(recorded.titles, (QStringList{"Selecione o Diretório das Gravações",
                                          "Selecione o Diretório do Banco de Dados"}));
}

// Check boxes store "-1" for on and "0" for off as strings, and iniwin also writes autostart.
TEST_F(OptionsPageTest, BoxesListsAndTheHotKeyStoreWhatTheyShow) {
  child<QCheckBox>(*page, "cbIniciaWindows")->click();
  EXPECT_EQ(stored("iniwin"), "-1");
  child<QCheckBox>(*page, "cbIniciaWindows")->click();
  EXPECT_EQ(stored("iniwin"), "0");
  EXPECT_EQ(autostart, (QList<bool>{true, false}));
  EXPECT_EQ(child<QCheckBox>(*page, "cbIniciaWindows")->text(), "Inicializa com o sistema");
  child<QCheckBox>(*page, "cbTipoInicio")->toggle();  // an assistive tool's "toggle"
  EXPECT_EQ(stored("EstadoJanela"), "-1");

  // MP3 at 44100: the message, and the rate editor back at 8000Hz, as stored.
  auto* rate = child<QComboBox>(*page, "cbSampleRate");
  EXPECT_EQ(rate->currentText(), "44100Hz");
  // MP3 with 44100Hz is refused: the message is shown and the rate is stored and shown as 8000Hz,
  // while TipoArquivo still becomes 1.
  child<QRadioButton>(*page, "rgTipoArquivoMP3")->click();
  EXPECT_EQ(recorded.messages, QStringList{kMp3RateRefused});
  EXPECT_EQ(rate->currentText(), "8000Hz");
  EXPECT_EQ(key().readInteger("TipoArquivo"), 1);
  EXPECT_EQ(key().readInteger("SampleRate"), 8000);
  // setCurrentIndex plus activated imitates a user's pick; 44100Hz under MP3 brings a second
  // message and the rate goes back to 8000Hz.
  rate->setCurrentIndex(3);
  Q_EMIT rate->activated(3);
  EXPECT_EQ(recorded.messages.size(), 2);
  EXPECT_EQ(rate->currentText(), "8000Hz");
  rate->setCurrentIndex(2);
  Q_EMIT rate->activated(2);
  // A rate is stored twice, as Hz and as its list index: index 2 is 22050.
  EXPECT_EQ(key().readInteger("SampleRate"), 22050);
  EXPECT_EQ(key().readInteger("idSampleRate"), 2);

  auto* voicesBox = child<QComboBox>(*page, "cbVoices");
  EXPECT_EQ(voicesBox->itemText(0), "pt-br");
  // The third voice reaches chooseVoice by its name.
  Q_EMIT voicesBox->activated(2);
  EXPECT_EQ(voices, QStringList{"en-us"});
  auto* test = child<QComboBox>(*page, "cbAudio2");
  ASSERT_EQ(test->count(), 3);
  Q_EMIT test->activated(2);
  Q_EMIT test->activated(0);
  // Index 2 is the second output, and index 0 is the default output, passed as an empty name.
  EXPECT_EQ(testOutputs, (QStringList{"HDA Intel PCH", ""}));
  // cbAudio has no default entry, only the two outputs.
  EXPECT_EQ(child<QComboBox>(*page, "cbAudio")->count(), 2);

  auto* hotKey = child<QKeySequenceEdit>(*page, "HotKey1");
  hotKey->setFocus();
  testing::pressKey(hotKey, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
  Q_EMIT hotKey->editingFinished();
  // The stored code combines the Ctrl and Shift modifiers with the key's letter 'K'.
  EXPECT_EQ(key().readInteger("HotKey"), 0x4000 | 0x2000 | 'K');
  EXPECT_EQ(hotKey->keySequence(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K));
  // A key with no code changes neither the stored value nor the shown sequence.
  testing::pressKey(hotKey, Qt::Key_Menu);  // a key without a code: nothing stored
  Q_EMIT hotKey->editingFinished();
  EXPECT_EQ(key().readInteger("HotKey"), 0x4000 | 0x2000 | 'K');
  EXPECT_EQ(hotKey->keySequence(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K));
  // None of these actions reached the error handler.
  EXPECT_TRUE(recorded.errors.isEmpty());
}

TEST_F(OptionsPageTest, AFailedWriteGoesToTheErrorHandlerAndTheEditorKeepsItsText) {
  // This write creates the key, so the trigger below can refuse just the next one.
  child<QCheckBox>(*page, "cbTipoInicio")->click();  // creates the key
  {
    // The store is opened directly as SQLite; the trigger aborts any insert whose folded name is
    // "empresa", so only the Empresa write fails.
    auto db = sql::Database::open(store->fileName());
    ASSERT_TRUE(db.ok());
    ASSERT_TRUE((*db)
                    ->exec("CREATE TRIGGER refuse BEFORE INSERT ON vals WHEN NEW.folded = "
                           "'empresa' BEGIN SELECT RAISE(ABORT, 'read-only'); END;")
                    .ok());
  }
  auto* empresa = child<QLineEdit>(*page, "edEmpresa");
  empresa->setFocus();
  testing::typeText(empresa, QStringLiteral("x"));
  ASSERT_EQ(recorded.errors.size(), 1);
  // The error names the editor before the store's message.
  EXPECT_TRUE(recorded.errors[0].startsWith("edEmpresa: ")) << recorded.errors[0].toStdString();
  // The editor keeps the upper-cased text even though the write failed, and `general` is not
  // changed.
  EXPECT_EQ(empresa->text(), "X");
  EXPECT_TRUE(general.Empresa.isEmpty());
}

TEST_F(OptionsPageTest, EveryControlHasItsAccessibleName) {
  // Every control must carry an accessible name; each time editor's name gives its period and its
  // field.
  EXPECT_EQ(testing::unnamedControls(*page), QStringList());
  EXPECT_EQ(child<QLineEdit>(*page, "edHoraFim3")->accessibleName(), "Período 3, Hora Fim");
}

}  // namespace
}  // namespace doruzudo
