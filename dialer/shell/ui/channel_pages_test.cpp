// The pages "Mensagens" and "Configurações" over a started dialer core: what
// each control stores, sets in memory, enables and shows when the operator
// uses it, and what the start-up fill shows without storing anything.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <variant>

#include "common/manual_scheduler.h"
#include "common/reg_file.h"
#include "common/sqlite.h"
#include "dialer/shell/dialer_core.h"
#include "dialer/shell/ui/channel_controls.h"
#include "dialer/shell/ui/channel_dialing_block.h"
#include "dialer/shell/ui/channel_messages_block.h"
#include "dialer/shell/ui/channel_pages.h"
#include "tests/testing.h"

namespace doruzudo {
namespace {

using Stored = std::variant<int, QString>;

// Each test imports the defaults, may write its own settings over them, then calls start(), which
// builds the core and both pages the way installChannelPages does.
class ChannelPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Defaults are imported before every test, so set() calls made before start() override them.
    ASSERT_TRUE(importRegFile(*store, DORUZUDO_SOURCE_DIR "/share/defaults.reg").ok());
  }

  // Starts the core on the store, then builds both pages.
  void start() {
    DialerCore::Services services;
    // Error output and ring edits are collected so tests can check what reached the services.
    services.errorOutput = [this](const QString& line) { errors << line; };
    services.ringsEdited = [this](int n, int rings) { ringsEdited.emplace_back(n, rings); };
    core = std::make_unique<DialerCore>(
        scheduler, log, *store,
        Folders{dir.path() + "/bin/", dir.path() + "/home/", dir.path() + "/autostart/"},
        std::move(services));
    // FormCreate must succeed before the pages exist, because each block's constructor reads the
    // editors' model in refresh().
    ASSERT_TRUE(core->FormCreate());
    context = std::make_unique<PageContext>(
        PageContext{core->editors(), log, [this](const QString& handler, const QString& message) {
                      core->EventoErro(handler, message);
                    }});
    // Declared after core and context, the pages are destroyed before them, so ChannelBlocks can
    // still remove its observer from live editors.
    messages = std::make_unique<ChannelMessagesPage>(*context);
    settings = std::make_unique<ChannelSettingsPage>(*context);
  }

  template <typename T = QWidget>
  T* control(const QString& name) {
    // Searches "Mensagens" first, then "Configurações". A name found on neither throws, so a
    // renamed control fails the test instead of passing unnoticed.
    for (QWidget* page : std::initializer_list<QWidget*>{messages.get(), settings.get()}) {
      if (auto* found = page->findChild<T*>(name)) return found;
    }
    throw std::runtime_error("no control " + name.toStdString());
  }
  SettingsKey key() { return *store->openKey(SettingsStore::kConfigKey); }
  // The variant picks the integer or string writer, matching how expectStored reads back.
  void set(const QString& name, const Stored& value) {
    if (const int* i = std::get_if<int>(&value)) {
      writeSetting(*store, SettingsStore::kConfigKey, name, *i);
    } else {
      writeSetting(*store, SettingsStore::kConfigKey, name, std::get<QString>(value));
    }
  }
  void expectStored(const QString& name, const Stored& value) {
    if (const int* i = std::get_if<int>(&value)) {
      EXPECT_EQ(key().readInteger(name), *i) << name.toStdString();
    } else {
      EXPECT_EQ(key().readString(name), std::get<QString>(value)) << name.toStdString();
    }
  }
  // Channels in the core are zero-based, so channel n is element n - 1.
  ChannelSettings& ch(int n) { return core->channels()[n - 1]; }
  QStringList logged() const {
    QStringList messages;
    // Keeps each log line from its third " - " field on, so tests compare only the message text.
    for (const QString& line : log.lines()) messages << line.section(QStringLiteral(" - "), 2);
    return messages;
  }

  testing::TempDir dir;
  std::shared_ptr<SettingsStore> store = testing::makeStore(dir);
  ManualScheduler scheduler{QDateTime(QDate(2026, 3, 25), QTime(9, 0))};
  EventLog log{scheduler};
  QStringList errors;
  std::vector<std::pair<int, int>> ringsEdited;
  std::unique_ptr<DialerCore> core;
  std::unique_ptr<PageContext> context;
  std::unique_ptr<ChannelMessagesPage> messages;
  std::unique_ptr<ChannelSettingsPage> settings;
};

// User actions on a control.
std::function<void(QWidget*)> pick(int index) {
  // setCurrentIndex emits currentIndexChanged when the index changes, as a user's choice would.
  return [index](QWidget* w) { static_cast<QComboBox*>(w)->setCurrentIndex(index); };
}
std::function<void(QWidget*)> type(const QString& text) {
  // Select-all and Delete clear the field, then each typed character fires its own textChanged.
  // type("") only clears.
  return [text](QWidget* w) {
    auto* edit = static_cast<QLineEdit*>(w);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
  };
}
std::function<void(QWidget*)> choose(const QString& path) {
  // A single setText gives one textChanged with the whole path, as a file dialog's choice arrives.
  return [path](QWidget* w) { static_cast<QLineEdit*>(w)->setText(path); };  // the dialog's answer
}

// The five widgets of digit k on channel n that refresh() enables together, e.g. digitGroup(3, 5)
// names cbDigito3C5 through PathDigito3C5.
QStringList digitGroup(int k, int n) {
  QStringList names;
  for (const char* base : {"cbDigito", "edTexto", "lbDigito", "lbTexto", "PathDigito"})
    names << QStringLiteral("%1%2C%3").arg(QLatin1String(base)).arg(k).arg(n);
  return names;
}

// Rows run in order on one core, each starting from the state the earlier rows left; the cbTransC5
// rows, for example, walk through several actions in turn.
TEST_F(ChannelPagesTest, EachControlStoresItsValuesAndGovernsItsBlock) {
  ASSERT_NO_FATAL_FAILURE(start());
  const QString textFile = dir.file("saudacao.txt");
  testing::writeFile(textFile, "Bom dia.\r\nAqui é a Quorix.");
  messages->show();
  messages->activateWindow();
  // The window must be active for the focus checks to see a focus widget.
  ASSERT_TRUE(QTest::qWaitForWindowActive(messages.get()));

  // stored is checked in the store, enabled/disabled on the pages, focus after the action, and
  // check for the model in memory and the screen.
  struct Row {
    QString control;
    std::function<void(QWidget*)> action;
    std::vector<std::pair<QString, Stored>> stored;
    QStringList enabled = {}, disabled = {};
    QString focus = {};                   // the control that must have the focus after
    std::function<void()> check = [] {};  // in memory and on screen
  };
  const std::vector<Row> rows = {
      {"cbTransC5",
       pick(3),
       {{"TransC5", "NoveC5"}, {"IDTransC5", 3}},
       {"cbFlashC5", "edRamalC5"},
       digitGroup(1, 5) + digitGroup(2, 5) + digitGroup(3, 5),
       "edRamalC5",
       [&] { EXPECT_EQ(ch(5).Trans, "NoveC5"); }},
      {"cbTransC5",
       pick(5),
       {{"TransC5", "Contato"}, {"IDTransC5", 5}},
       digitGroup(1, 5) + digitGroup(2, 5),
       digitGroup(3, 5) + QStringList{"cbFlashC5", "edRamalC5"}},
      {"cbTransC5",
       pick(6),
       {{"TransC5", "PesqOpniao"}, {"IDTransC5", 6}},
       digitGroup(1, 5) + digitGroup(2, 5) + digitGroup(3, 5),
       {"cbFlashC5", "edRamalC5"}},
      {"cbTransC5",
       pick(4),
       {{"TransC5", "ConsBloqueioC5"}, {"IDTransC5", 4}},
       {"cbFlashC5", "edRamalC5"},
       digitGroup(1, 5),
       "edRamalC5"},
      {"cbTransC6",
       pick(2),
       {{"TransC6", "Disque Opnião"}, {"IDTransC6", 2}},
       {},
       QStringList{"cbFlashC6", "edRamalC6"} + digitGroup(1, 6)},
      {"cbTransC6",
       pick(0),
       {{"TransC6", "SIM"}, {"IDTransC6", 0}},
       {"cbFlashC6", "edRamalC6"},
       digitGroup(2, 6),
       "edRamalC6"},
      {"cbTransC7", pick(5), {{"TransC7", "Contato"}}, digitGroup(2, 7), {}},
      {"cbDigito2C7",
       pick(2),
       {{"Digito2C7", 51}, {"IDDigito2C7", 2}},
       {},
       {},
       {},
       [&] { EXPECT_EQ(ch(7).Digito[1], 51); }},
      {"cbFlashC2",
       pick(4),
       {{"FlashC2", "500"}, {"IDFlashC2", 4}},
       {},
       {},
       {},
       [&] {
         // Index 4 of the flash list 100..600 in steps of 100 is 500.
         EXPECT_EQ(ch(2).Flash, 500);
         EXPECT_EQ(ch(2).FlashCode, "$2A");
       }},
      {"cbTransC4", pick(0), {{"TransC4", "SIM"}}, {"edRamalC4"}, {}, "edRamalC4"},
      {"edRamalC4", type("2001"), {{"RamalC4", "2001"}, {"TamDigitosC4", 4}}},
      {"edRamalC4",
       type(""),
       {{"RamalC4", ""}, {"TamDigitosC4", 0}},
       {},
       {},
       {},
       [&] { EXPECT_EQ(ch(4).TamDigitos, 0); }},
      {"cbTransC6", pick(6), {{"TransC6", "PesqOpniao"}}, digitGroup(3, 6), {}},
      {"edTexto1C6",
       type("satisfeito"),
       {{"Texto1C6", "SATISFEITO"}},
       {},
       {},
       {},
       [&] {
         // The text is stored and shown upper-cased with the cursor after all 10 characters.
         EXPECT_EQ(control<QLineEdit>("edTexto1C6")->text(), "SATISFEITO");
         EXPECT_EQ(control<QLineEdit>("edTexto1C6")->cursorPosition(), 10);
       }},
      {"PathDigito3C6",
       choose("/srv/menu/obrigado.mp3"),
       {{"PathDigito3C6", "/srv/menu/obrigado.mp3"}},
       {},
       {},
       {},
       [&] { EXPECT_EQ(ch(6).PathDigito[2], "/srv/menu/obrigado.mp3"); }},
      {"AudioVozC3",
       pick(1),
       {{"TextoHabC3", "SIM"}, {"IDTextoHabC3", 1}},
       {"edPathTextoC3"},
       {"edPathC3"},
       {},
       [&] {
         // The object name sits on the inner line edit, so its parent is the file editor that
         // refresh() hides.
         EXPECT_EQ(control<QLabel>("lbPathC3")->text(), "Arquivo de Texto");
         EXPECT_EQ(core->editors().channel(3).lbArquivo, "Texto para Voz");
         EXPECT_TRUE(control("edPathC3")->parentWidget()->isHidden());
         EXPECT_FALSE(control("edPathTextoC3")->parentWidget()->isHidden());
       }},
      {"edPathTextoC3",
       choose(textFile),
       {{"PathTextoC3", textFile}, {"TextoC3", "Bom dia.\r\nAqui é a Quorix."}},
       {},
       {},
       {},
       [&] {
         EXPECT_EQ(ch(3).PathTexto, textFile);
         EXPECT_EQ(core->editors().channel(3).lbArquivo, "saudacao.txt");
       }},
      {"AudioVozC3",
       pick(0),
       {{"TextoHabC3", "NÃO"}, {"IDTextoHabC3", 0}},
       {"edPathC3"},
       {"edPathTextoC3"},
       {},
       [&] {
         EXPECT_EQ(control<QLabel>("lbPathC3")->text(), "Arquivo de Áudio");
         EXPECT_EQ(core->editors().channel(3).lbArquivo, "AudioCanal3.wav");
       }},
      {"cbToquesC2",
       pick(6),
       {{"ToquesC2", 7}},
       {},
       {},
       {},
       [&] {
         EXPECT_EQ(ch(2).Toques, 7);
         // The rings-edited service was called once, for channel 2 with 7 rings.
         EXPECT_EQ(ringsEdited, (std::vector<std::pair<int, int>>{{2, 7}}));
       }},
      {"edLinhaC1", type("0"), {{"GetLinhaC1", "0"}, {"LenGetLinhaC1", 1}}},
      {"edOperadoraC8",
       type("021"),
       {{"OperadoraC8", "021"}, {"LenOperadoraC8", 3}},
       {},
       {},
       {},
       [&] { EXPECT_EQ(ch(8).LenOperadora, 3); }},
      {"edNomeCampanhaC5", type("VERAO"), {{"CampanhaC5", "VERAO"}}},
      {"edTentaC5", type("4"), {{"TentativaC5", "4"}}},
      {"PerFin2C4",
       type("1830"),
       {{"PerFin2C4", "18:30:59"}},
       {},
       {},
       {},
       [&] { EXPECT_EQ(ch(4).PerFin[1], QTime()); }},  // still none: from the next start
      {"PerIni1C4", type("0800"), {{"PerIni1C4", "08:00:00"}}},
      {"DataDiscaC3",
       [](QWidget* w) { static_cast<QCheckBox*>(w)->click(); },
       {{"DataDiscaC3", "-1"}},
       {},
       {},
       {},
       [&] { EXPECT_TRUE(ch(3).DataDisca); }},
      {"DataFimC3",
       [](QWidget* w) { static_cast<QDateEdit*>(w)->setDate(QDate(2026, 12, 31)); },
       {{"DataFimC3", "31/12/2026"}},
       {},
       {},
       {},
       [&] { EXPECT_EQ(ch(3).DataFim, QDate(2026, 12, 31)); }},
  };
  for (const Row& row : rows) {
    // The row's index, from its address in the vector, tells apart the rows that act on the same
    // control.
    SCOPED_TRACE(row.control.toStdString() + " row " + std::to_string(&row - rows.data()));
    // The focus is first put on another control so the check afterwards proves the choice moved
    // it.
    if (!row.focus.isEmpty()) control("AudioVozC1")->setFocus();
    row.action(control(row.control));
    for (const auto& [name, value] : row.stored) expectStored(name, value);
    for (const QString& name : row.enabled)
      EXPECT_TRUE(control(name)->isEnabled()) << name.toStdString();
    for (const QString& name : row.disabled)
      EXPECT_FALSE(control(name)->isEnabled()) << name.toStdString();
    if (!row.focus.isEmpty()) {
      EXPECT_EQ(QApplication::focusWidget(), control(row.focus));
    }
    row.check();
  }
  // No row sent anything to the error output.
  EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// Choosing an action that does not transfer leaves the focus where it was.
TEST_F(ChannelPagesTest, OnlyTheTransferActionsMoveTheFocusToTheExtension) {
  ASSERT_NO_FATAL_FAILURE(start());
  messages->show();
  messages->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(messages.get()));
  for (int index = 0; index < 7; ++index) {
    auto* trans = control<QComboBox>("cbTransC8");
    // Another index is chosen first so the next setCurrentIndex is a change and emits; (index + 1)
    // % 7 wraps 6 back to 0.
    trans->setCurrentIndex((index + 1) % 7);
    trans->setFocus();
    trans->setCurrentIndex(index);
    // The same three indices that connectEditors sends to the extension.
    const bool toRamal = index == 0 || index == 3 || index == 4;
    EXPECT_EQ(QApplication::focusWidget() == control("edRamalC8"), toRamal) << index;
  }
}

// The start-up fills the pages from the store without running a handler
// again: nothing is written, and every block shows its stored state.
TEST_F(ChannelPagesTest, TheStartUpFillShowsTheStoreAndWritesNothing) {
  set("IDTransC5", 5);
  set("TransC5", QStringLiteral("Contato"));
  set("IDTextoHabC2", 1);
  set("TextoHabC2", QStringLiteral("SIM"));
  set("RamalC1", QStringLiteral("2001"));
  set("TamDigitosC1", 4);
  set("IDDigito2C5", 6);
  set("Digito2C5", 55);
  set("PerIni2C3", QStringLiteral("12:00:00"));
  set("DataDiscaC6", QStringLiteral("-1"));
  set("TentativaC7", QStringLiteral("três"));
  // What the start-up itself writes is in the store before the pages exist.
  DialerCore::Services none;
  {
    // A first core runs the start-up and is destroyed, so its own writes are in the store before
    // the snapshot below.
    DialerCore first(
        scheduler, log, *store,
        Folders{dir.path() + "/bin/", dir.path() + "/home/", dir.path() + "/autostart/"}, none);
    ASSERT_TRUE(first.FormCreate());
  }
  const QByteArray before = exportRegText(*store, std::nullopt);
  ASSERT_NO_FATAL_FAILURE(start());
  // The second start-up plus building both pages must leave the exported store byte for byte the
  // same: the fill writes nothing.
  EXPECT_EQ(exportRegText(*store, std::nullopt), before);

  // IDTransC5 = 5 selects kActions[5].
  EXPECT_EQ(control<QComboBox>("cbTransC5")->currentText(), "Solicita Contato");
  for (const QString& name : digitGroup(1, 5) + digitGroup(2, 5))
    EXPECT_TRUE(control(name)->isEnabled()) << name.toStdString();
  for (const QString& name : digitGroup(3, 5) + digitGroup(1, 1) + QStringList{"cbFlashC5"})
    EXPECT_FALSE(control(name)->isEnabled()) << name.toStdString();
  // IDDigito2C5 = 6 is the seventh item of "1".."8".
  EXPECT_EQ(control<QComboBox>("cbDigito2C5")->currentText(), "7");
  EXPECT_EQ(control<QComboBox>("cbTransC1")->currentText(), "Desliga");
  EXPECT_FALSE(control("edRamalC1")->isEnabled());  // "Desliga" uses no extension
  EXPECT_EQ(control<QLineEdit>("edRamalC1")->text(), "2001");
  // IDTextoHabC2 = 1 selects text-to-speech, so channel 2 shows the text caption and hides the
  // audio editor.
  EXPECT_EQ(control<QLabel>("lbPathC2")->text(), "Arquivo de Texto");
  EXPECT_TRUE(control("edPathC2")->parentWidget()->isHidden());
  EXPECT_EQ(control<QLineEdit>("edPathC1")->text(),
            dir.path() + "/home/Doruzudo/Audio/AudioCanal1.wav");
  EXPECT_EQ(control<QComboBox>("cbToquesC1")->currentText(), "5");
  EXPECT_EQ(control<QComboBox>("cbFlashC1")->currentText(), "300");
  EXPECT_EQ(control<QLineEdit>("PerIni2C3")->text(), "12:00");
  EXPECT_EQ(control<QLineEdit>("PerFin2C3")->displayText(), "__:__");
  EXPECT_TRUE(control<QCheckBox>("DataDiscaC6")->isChecked());
  EXPECT_EQ(control<QDateEdit>("DataIniC1")->date(), QDate(2026, 1, 1));
  // "três" is no whole number, so the attempts field is marked while channel 6's is not.
  EXPECT_TRUE(markedInvalid(control("edTentaC7")));
  EXPECT_FALSE(markedInvalid(control("edTentaC6")));
  EXPECT_FALSE(markedInvalid(control("PerFin2C3")));  // blank: no period
  // The fill did not call the rings-edited service.
  EXPECT_TRUE(ringsEdited.empty());
}

// What campaign creation (or any other page) puts in the model shows at once.
TEST_F(ChannelPagesTest, ABlockShowsWhatAnotherWriterPutInTheModel) {
  ASSERT_NO_FATAL_FAILURE(start());
  // The model field is written directly, then the handler's notification makes block 4 show it.
  core->editors().channel(4).edNomeCampanha = "INVERNO";
  core->editors().edNomeCampanhaChange(4, "INVERNO");
  EXPECT_EQ(control<QLineEdit>("edNomeCampanhaC4")->text(), "INVERNO");
  // Index 6 on channel 2 enables digit 3, seen on the block without any widget being touched.
  core->editors().cbTransChange(2, 6);
  EXPECT_EQ(control<QComboBox>("cbTransC2")->currentIndex(), 6);
  EXPECT_TRUE(control("edTexto3C2")->isEnabled());
}

// Attempts that are no whole number and periods that are no complete time
// are stored as typed and marked; leaving a period that will not count as
// typed says in the log what it will count as at the next start.
TEST_F(ChannelPagesTest, AttemptsAndPeriodsThatWillNotCountAsTypedAreMarkedAndLogged) {
  ASSERT_NO_FATAL_FAILURE(start());
  const auto leave = [](QWidget* w) {
    // The check and its log line come on leaving the field, so a FocusOut is sent directly.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(w, &out);
  };
  struct Row {
    QString control;
    QString typed;
    QString stored;
    bool invalid;
    QString logged;  // "" when nothing is logged
  };
  // The defaults leave every period blank, so the first period in the
  // start-up order (the start of period 1 of channel 1) decides at first.
  const std::vector<Row> rows = {
      {"edTentaC5", "3,5", "3,5", true, ""},
      {"edTentaC5", "7", "7", false, ""},
      {"edTentaC5", "", "", true, ""},
      {"PerFin2C4", "1830", "18:30:59", false,
       "Período sem efeito: o fim do período 2 do Canal 4 valerá 00:00:00 na próxima "
       "inicialização, porque o início do período 1 do Canal 1 (\"__:__\") não é uma hora "
       "válida."},
      {"PerFin2C4", "1830", "18:30:59", false, ""},  // said once
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.control.toStdString() + " " + row.typed.toStdString());
    const int before = log.lineCount();
    type(row.typed)(control(row.control));
    leave(control(row.control));
    // Attempts are stored under TentativaC5, while periods are stored under the control's own
    // name.
    const QString name = row.control.startsWith("edTenta") ? "TentativaC5" : row.control;
    expectStored(name, row.stored);
    EXPECT_EQ(markedInvalid(control(row.control)), row.invalid);
    const QStringList said = logged().mid(before);
    EXPECT_EQ(said, row.logged.isEmpty() ? QStringList() : QStringList{row.logged});
  }

  // Every period filled in: 99:99 now decides for itself and those after it.
  for (int k = 1; k <= 3; ++k) {
    for (int n = 1; n <= kChannelCount; ++n) {
      for (const char* base : {"PerIni", "PerFin"}) {
        // Filling every period with 0000 leaves none blank, so later messages speak of the edited
        // period itself.
        type("0000")(control(QStringLiteral("%1%2C%3").arg(base).arg(k).arg(n)));
      }
    }
  }
  int before = log.lineCount();
  type("9999")(control("PerIni2C4"));
  leave(control("PerIni2C4"));
  expectStored("PerIni2C4", "99:99:00");
  EXPECT_TRUE(markedInvalid(control("PerIni2C4")));
  EXPECT_EQ(logged().mid(before),
            QStringList{"Período inválido: o início do período 2 do Canal 4 (\"99:99\") não é "
                        "uma hora válida; na próxima inicialização ele e todos os períodos depois "
                        "dele valerão 00:00:00."});
  // Half typed: it converts to another time than the one meant.
  before = log.lineCount();
  type("0800")(control("PerIni2C4"));
  auto* end = control<QLineEdit>("PerFin3C8");
  end->selectAll();
  QTest::keyClick(end, Qt::Key_Delete);
  QTest::keyClicks(end, "183");
  leave(end);
  // "183" typed into the mask is stored with the missing digit as a space, and the log states the
  // time it will count as.
  expectStored("PerFin3C8", "18:3 :59");
  EXPECT_TRUE(markedInvalid(end));
  EXPECT_FALSE(markedInvalid(control("PerIni2C4")));
  EXPECT_EQ(logged().mid(before),
            QStringList{"Período incompleto: o fim do período 3 do Canal 8 (\"18:3_\") valerá "
                        "18:03:59 na próxima inicialização."});
}

// A store write that fails goes to the error handler; the control keeps what
// the operator did and the value in memory stays as it was.
TEST_F(ChannelPagesTest, AFailedWriteReachesTheErrorHandlerAndLeavesMemoryAlone) {
  ASSERT_NO_FATAL_FAILURE(start());
  {
    // A second connection to the store's file adds a trigger that aborts any update of the row
    // whose folded key is 'transc5'.
    auto db = sql::Database::open(store->fileName());
    ASSERT_TRUE(db.ok());
    ASSERT_TRUE((*db)
                    ->exec("CREATE TRIGGER refuse BEFORE UPDATE ON vals WHEN NEW.folded = "
                           "'transc5' BEGIN SELECT RAISE(ABORT, 'read-only'); END;")
                    .ok());
  }
  control<QComboBox>("cbTransC5")->setCurrentIndex(3);
  ASSERT_EQ(errors.size(), 1);
  EXPECT_TRUE(errors[0].contains("TransC5")) << errors[0].toStdString();
  // The failed write leaves the earlier value in memory, while the combo box keeps index 3.
  EXPECT_EQ(ch(5).Trans, "NÃO");
  EXPECT_EQ(control<QComboBox>("cbTransC5")->currentIndex(), 3);
}

// Accessible names are the caption plus ", Canal n", as screen readers show them.
TEST_F(ChannelPagesTest, EveryEditorIsNamedForItsChannel) {
  ASSERT_NO_FATAL_FAILURE(start());
  const std::vector<std::pair<QString, QString>> names = {
      {"AudioVozC1", "Selecione, Canal 1"},
      {"edPathC2", "Arquivo de Áudio, Canal 2"},
      {"edPathTextoC2", "Arquivo de Texto, Canal 2"},
      {"cbTransC5", "Pós Mensagem, Canal 5"},
      {"cbFlashC3", "Flash (ms), Canal 3"},
      {"edRamalC8", "Ramal, Canal 8"},
      {"cbDigito2C7", "Dígito 2, Canal 7"},
      {"edTexto3C1", "Texto 3, Canal 1"},
      {"PathDigito1C4", "Áudio pós dígito 1, Canal 4"},
      {"cbToquesC6", "Toques, Canal 6"},
      {"edLinhaC1", "N.Discar, Canal 1"},
      {"edOperadoraC2", "Operadora, Canal 2"},
      {"edNomeCampanhaC3", "Nome da Campanha, Canal 3"},
      {"edTentaC4", "Tentativas, Canal 4"},
      {"PerIni2C4", "Início do Período 2, Canal 4"},
      {"PerFin3C8", "Fim do Período 3, Canal 8"},
      {"DataIniC5", "Data Inicial, Canal 5"},
      {"DataFimC6", "Data Final, Canal 6"},
      {"DataDiscaC7", "Discagem por Data, Canal 7"},
  };
  // As the accessibility tree shows them (a plain list would show its item).
  for (const auto& [name, accessible] : names) {
    QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(control(name));
    ASSERT_TRUE(shown) << name.toStdString();
    EXPECT_EQ(shown->text(QAccessible::Name), accessible) << name.toStdString();
  }
  for (QWidget* page : std::initializer_list<QWidget*>{messages.get(), settings.get()}) {
    for (QWidget* w : page->findChildren<QWidget*>()) {
      // Unnamed widgets and Qt's internal "qt_" children are skipped; every other named widget
      // must have an accessible name.
      if (w->objectName().isEmpty() || w->objectName().startsWith("qt_")) continue;
      EXPECT_FALSE(QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name).isEmpty())
          << w->objectName().toStdString();
    }
  }
  QAccessibleInterface* trans = QAccessible::queryAccessibleInterface(control("cbTransC5"));
  EXPECT_EQ(trans->role(), QAccessible::ComboBox);
  EXPECT_EQ(trans->text(QAccessible::Value), "Desliga");
  // A combo box's first accessible child is its popup view.
  EXPECT_EQ(trans->child(0)->object(), control<QComboBox>("cbTransC5")->view());
  EXPECT_EQ(messages->findChildren<ChannelMessagesBlock*>().size(), 8);
  EXPECT_EQ(settings->findChildren<ChannelDialingBlock*>().size(), 8);
  const auto filter = [&](const QString& name) {
    // Editors are named on their inner line edit, so the filter is read from the parent
    // FileNameEditor.
    return qobject_cast<FileNameEditor*>(control(name)->parentWidget())->filter();
  };
  EXPECT_EQ(filter("PathDigito1C1"), "Arquivos mp3 (*.mp3)|*.mp3|Arquivos Wav(*.wav)|*.wav");
  EXPECT_EQ(filter("PathDigito2C1"), "Arquivos mp3 (*.mp3)|*.mp3|Arquivos wav (*.wav)|*.wav");
  EXPECT_EQ(filter("edPathTextoC4"), "Arquivos deTexto(*.txt)|*.txt|Todos Arquivos|*.*");
  EXPECT_EQ(filter("edPathC4"), "Arquivos de Audio(*.wav;*.mp3)|*.wav;*.mp3|Todos Arquivos|*.*");
}

// The campaign panel takes its place under the eight rows of "Configurações".
TEST_F(ChannelPagesTest, TheCampaignPanelGoesUnderTheRows) {
  ASSERT_NO_FATAL_FAILURE(start());
  // The panel starts without a parent; 1257 checks that placing it gives it the page.
  auto* panel = new QLabel(QStringLiteral("Criar nova campanha"));
  settings->setCampaignPanel(panel);
  settings->resize(1040, 690);
  settings->show();
  QCoreApplication::processEvents();
  EXPECT_EQ(panel->parentWidget(), settings.get());
  const QWidget& last = settings->block(8);
  // The panel's top must lie below block 8's bottom edge in page coordinates.
  EXPECT_GT(panel->geometry().top(), last.mapTo(settings.get(), QPoint(0, last.height())).y());
  // With stretch 1 on its place, the panel takes the room left under the rows.
  EXPECT_GT(panel->height(), 200);  // the room the rows leave
}

TEST(ChannelControls, DialogFiltersAreTranslatedPairByPair) {
  // Each description|pattern pair becomes "description (patterns)": the ';' between patterns
  // becomes a space, and pairs are joined by ";;".
  EXPECT_EQ(dialogFilter("Arquivos de Audio(*.wav;*.mp3)|*.wav;*.mp3|Todos Arquivos|*.*"),
            "Arquivos de Audio(*.wav;*.mp3) (*.wav *.mp3);;Todos Arquivos (*.*)");
  EXPECT_EQ(dialogFilter("Arquivos mp3 (*.mp3)|*.mp3|Arquivos Wav(*.wav)|*.wav"),
            "Arquivos mp3 (*.mp3) (*.mp3);;Arquivos Wav(*.wav) (*.wav)");
}

}  // namespace
}  // namespace doruzudo
