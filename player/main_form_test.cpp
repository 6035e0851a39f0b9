// The browser's window, headless, against a database made for each test:
// (control, action) -> what was stored, shown, enabled.
#include "player/main_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFont>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include "common/manual_scheduler.h"
#include "player/play_form.h"
#include "player/search_kinds.h"
#include "player/test_fakes.h"
#include "player/text_controls.h"
#include "tests/testing.h"

namespace doruzudo {
namespace {

using testing::FakeDecoder;
using testing::FakeDialogs;
using testing::FakePlayer;
using testing::TempDir;

// Tests that rely on the form's default date filter add their recordings on this day.
const QDate kToday(2026, 3, 25);  // the ManualScheduler's day

// Types `text` into `w` as the keyboard does, accented letters included.
void type(QWidget* w, const QString& text) {
  // Each character goes as a press and a release with Key_unknown and the character as the event
  // text, so the widget takes it as typed text; sendEvent delivers straight to the widget, so no
  // focus is needed.
  for (const QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
  }
}

// One recording to insert: ramal, date, start and path always; end, origem and destino only when
// end is valid; obs only when not empty; heard marks it heard.
struct Rec {
  const char* ramal;
  QDate date;
  QTime start, end;  // end unset: still recording
  const char* origem;
  const char* destino;
  // Must not be null, since add reads its first character; an empty string means no comment.
  const char* obs;
  bool heard;
  // Tests that never play a file keep this default path.
  QString path = QStringLiteral("D:\\Gravações\\2026\\Março\\25\\x.wav");
};

class BrowserTest : public ::testing::Test {
 protected:
  // Both folders exist and the database is opened before any form is made, and the two settings
  // point the form at them.
  BrowserTest() {
    QDir().mkpath(dataFolder());
    QDir().mkpath(recordingsFolder());
    // The test's own connection to the database in the data folder, used to add and read
    // recordings behind the form.
    db = *CallDatabase::open(dataFolder());
    writeSetting(*store, SettingsStore::kConfigKey, "PathBD", dataFolder());
    writeSetting(*store, SettingsStore::kConfigKey, "PathGravacoes", recordingsFolder());
  }

  QString dataFolder() const { return dir.file("Dados"); }
  // Kept with a trailing slash; expected file paths in the tests are this string plus a relative
  // part.
  QString recordingsFolder() const { return dir.file("Gravações") + QLatin1Char('/'); }

  // Inserts, then completes, comments and marks heard in that order, each step only when its field
  // asks for it.
  int64_t add(const Rec& r) {
    auto id = db->insertRecording({QString::fromUtf8(r.ramal), r.date, r.start, r.path, 1});
    EXPECT_TRUE(id.ok());
    if (r.end.isValid()) {
      // The argument order is destino before origem, the reverse of the Rec fields.
      EXPECT_TRUE(db->completeRecording(*id, QString::fromUtf8(r.destino),
                                        QString::fromUtf8(r.origem), r.end)
                      .ok());
    }
    if (*r.obs) {
      EXPECT_TRUE(db->setComment(*id, QString::fromUtf8(r.obs)).ok());
    }
    if (r.heard) {
      EXPECT_TRUE(db->markHeard(*id).ok());
    }
    return *id;
  }

  // The start tests add their records before calling this, since the form fills its list during
  // FormCreate.
  TMainForm& open() {
    PlayerServices services{&session, &scheduler, &dialogs,
                            [this] {
                              // The form gets players through this factory; the test keeps a raw
                              // pointer to the last one made so the modal callback can inspect it,
                              // while the returned unique_ptr keeps ownership.
                              auto p = std::make_unique<FakePlayer>();
                              player = p.get();
                              return p;
                            },
                            [] { return std::make_unique<FakeDecoder>(); }};
    form = std::make_unique<TMainForm>(services);
    // The startup work runs in FormCreate, which is called right after construction.
    form->FormCreate();
    return *form;
  }

  template <typename W>
  W* control(const char* name) {
    // Looks the control up by objectName; a missing one fails the test and null is returned.
    W* w = form->findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }

  std::vector<int64_t> shown() const { return form->model().ids(); }
  // Takes a pointer to a QString member of RecordingRow, so one helper reads obs, ouvida or any
  // other text field back from the database.
  QString stored(int64_t id, QString RecordingRow::*field) { return (**db->recording(id)).*field; }
  bool bold(int row) {
    // Boldness is read from the model's FontRole on column 0; no font at all counts as not bold.
    const QVariant f = form->model().data(form->model().index(row, 0), Qt::FontRole);
    return f.isValid() && f.value<QFont>().bold();
  }

  // Members are built in declaration order: dir before the store made in it, and the store before
  // the session that uses it; form is declared last, so it is destroyed first, before the fakes it
  // points to.
  TempDir dir;
  std::shared_ptr<SettingsStore> store = testing::makeStore(dir);
  std::shared_ptr<CallDatabase> db;
  ManualScheduler scheduler;
  FakeDialogs dialogs;
  PlayerSession session{store};
  FakePlayer* player = nullptr;
  std::unique_ptr<TMainForm> form;
};

TEST_F(BrowserTest, StartShowsTodaysRecordingsWithTheLastOneCurrent) {
  // Yesterday's recording must not appear, because the start search covers today only.
  add({"CANAL 1", kToday.addDays(-1), QTime(9, 0), QTime(9, 1), "V", "1", "", false});
  const int64_t a = add({"CANAL 1", kToday, QTime(8, 0), QTime(8, 1), "V", "2", "", false});
  const int64_t b = add({"CANAL 2", kToday, QTime(8, 5), QTime(8, 6), "V", "3", "OK", false});
  TMainForm& f = open();
  EXPECT_EQ(f.windowTitle(), QStringLiteral("Quorix Doruzudo - PLAYER"));
  EXPECT_EQ(f.size(), QSize(570, 490));
  EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join("|").toStdString();
  EXPECT_EQ(shown(), (std::vector<int64_t>{a, b}));
  // The last row, b, is current, so the memo shows b's comment, OK.
  EXPECT_EQ(f.currentRow(), 1);
  EXPECT_EQ(control<QLabel>("lbGrava")->text(), QStringLiteral("2"));
  EXPECT_EQ(control<QPlainTextEdit>("mComent")->toPlainText(), QStringLiteral("OK"));
  EXPECT_FALSE(control<QPushButton>("Button4")->isEnabled());
  EXPECT_EQ(control<QTabWidget>("PageControl1")->currentIndex(), 0);
  EXPECT_EQ(control<QDateEdit>("Data")->date(), kToday);
  EXPECT_EQ(control<QDateEdit>("Data1")->date(), kToday);
  EXPECT_EQ(control<QComboBox>("cbSelcRelat")->currentText(), QStringLiteral("Por Data"));
  EXPECT_TRUE(control<QCheckBox>("cbTdLigacoes")->isChecked());
  EXPECT_EQ(control<QLineEdit>("edPathGrava")->text(), recordingsFolder());
  EXPECT_EQ(control<QLineEdit>("PathBd")->text(), dataFolder());
  // The folders set at start are not written back.
  EXPECT_EQ(store->openKey(SettingsStore::kConfigKey)->readString("PathGravacoes"),
            recordingsFolder());
}

TEST_F(BrowserTest, WithoutTheDatabaseFileTheStartShowsTheMessageAndTheFolders) {
  // PathBD points at a folder with no database, so the start fails and shows the folder page.
  writeSetting(*store, SettingsStore::kConfigKey, "PathBD", dir.file("nowhere"));
  TMainForm& f = open();
  EXPECT_EQ(dialogs.messages, QStringList{TMainForm::kNoConnection});
  EXPECT_EQ(control<QTabWidget>("PageControl1")->currentWidget()->objectName(),
            QStringLiteral("tsConfiguracoes"));
  f.Button1Click();  // searches fail until "Conectar" succeeds
  EXPECT_EQ(dialogs.messages.size(), 2);
  f.BitBtn1Click();
  EXPECT_EQ(dialogs.messages.size(), 3);
  EXPECT_EQ(dialogs.messages.last(), TMainForm::kNoConnection);

  // The database folder typed, then "Conectar": the list fills at the next search.
  const int64_t a = add({"CANAL 1", kToday, QTime(8, 0), QTime(8, 1), "V", "2", "", false});
  // Setting the text stores the folder at once, before any Conectar.
  control<QLineEdit>("PathBd")->setText(dataFolder());
  EXPECT_EQ(store->openKey(SettingsStore::kConfigKey)->readString("PathBD"), dataFolder());
  f.BitBtn1Click();
  // No new message means the connection worked; the list stays empty until the next search.
  EXPECT_EQ(dialogs.messages.size(), 3);
  EXPECT_TRUE(shown().empty());
  f.Button1Click();
  EXPECT_EQ(shown(), std::vector<int64_t>{a});
}

TEST_F(BrowserTest, EachKindLaysOutTheFilterGroups) {
  TMainForm& f = open();
  // The window is shown and made active so that focusWidget reflects where a kind change puts
  // focus.
  f.show();
  QApplication::setActiveWindow(&f);
  auto* kinds = control<QComboBox>("cbSelcRelat");
  auto* text = control<QLineEdit>("edVariavel");
  // The loop casts each index to a RecordingSearchKind, so it stops here if the number of kinds
  // changes.
  ASSERT_EQ(kinds->count(), 8);
  for (int i = 0; i < kinds->count(); ++i) {
    // OLD is set before every change, so the test proves that the change clears the text.
    text->setText(QStringLiteral("OLD"));
    kinds->setCurrentIndex(i);
    const SearchLayout expected = searchLayout(static_cast<RecordingSearchKind>(i));
    SCOPED_TRACE(kinds->currentText().toStdString());
    EXPECT_EQ(control<QGroupBox>("gbData")->isEnabled(), expected.dateEnabled);
    EXPECT_EQ(control<QGroupBox>("gbHora")->isEnabled(), expected.timeEnabled);
    EXPECT_EQ(control<QGroupBox>("gbTel")->isVisible(), expected.textShown);
    EXPECT_EQ(control<QLabel>("lbVariavel")->text(), expected.textLabel);
    if (expected.textShown) {
      EXPECT_TRUE(text->text().isEmpty());
      EXPECT_EQ(QApplication::focusWidget(), text);
      EXPECT_EQ(text->accessibleName(), expected.textLabel);
    }
  }
}

// The fixture of the searches: dates and times at the bounds, accents, case,
// an apostrophe, heard and unheard.
class SearchTest : public BrowserTest {
 public:
  void SetUp() override {
    // r1 sits on both lower bounds used below, 1 March and 08:00:00, and is heard.
    r1 = add({"CANAL 1",
              {2026, 3, 1},
              QTime(8, 0, 0),
              QTime(8, 1),
              "PROMOÇÃO_SP",
              "1133334444",
              "CLIENTE PEDIU ATENÇÃO",
              true});
    // r2 sits on the upper date bound and at 08:30:59, inside an end time of 08:30, so the whole
    // end minute counts.
    r2 = add({"CANAL 1",
              {2026, 3, 31},
              QTime(8, 30, 59),
              QTime(8, 32),
              "VENDAS",
              "2199998888",
              "",
              false});
    // r3 is one second before 08:00 and a day before March, outside both ranges; it has a
    // lower-case accented campaign and an apostrophe in its comment.
    r3 = add({"CANAL 2",
              {2026, 2, 28},
              QTime(7, 59, 59),
              QTime(8, 3),
              "promoção rj",
              "1133330000",
              "O'BRIEN LIGOU",
              false});
    // r4 is just past both upper bounds, heard, and its channel name starts with CANAL 1.
    r4 = add({"CANAL 10", {2026, 4, 1}, QTime(8, 31, 0), QTime(8, 33), "VENDAS", "5544", "", true});
    // r5 contains CANAL 1 but does not start with it.
    r5 = add(
        {"O CANAL 1", {2026, 3, 15}, QTime(12, 0), QTime(12, 1), "COBRANÇA", "7777", "", false});
  }
  int64_t r1 = 0, r2 = 0, r3 = 0, r4 = 0, r5 = 0;
};

TEST_F(SearchTest, EachKindFindsItsRecordingsThroughTheControls) {
  struct Case {
    RecordingSearchKind kind;
    const char* heardBox;
    const char* text;
    std::vector<int64_t SearchTest::*> expected;
  };
  using K = RecordingSearchKind;
  // cbEntrada is the unheard box and cbSaida the heard one; with 1–31 March, ByDate gives r1, r2
  // and r5 in insertion order; All ignores the heard box; ByChannelName finds CANAL 10 but not O
  // CANAL 1, while ByPhone finds 3333 inside 1133334444 and 1133330000.
  const Case cases[] = {
      {K::ByDate, "cbTdLigacoes", "", {&SearchTest::r1, &SearchTest::r2, &SearchTest::r5}},
      {K::ByDate, "cbEntrada", "", {&SearchTest::r2, &SearchTest::r5}},
      {K::ByDate, "cbSaida", "", {&SearchTest::r1}},
      {K::ByTime, "cbTdLigacoes", "", {&SearchTest::r1, &SearchTest::r2}},
      {K::ByDateAndTime, "cbTdLigacoes", "", {&SearchTest::r1, &SearchTest::r2}},
      {K::ByDateAndTime, "cbSaida", "", {&SearchTest::r1}},
      {K::ByCampaign, "cbTdLigacoes", "promoção", {&SearchTest::r1, &SearchTest::r3}},
      {K::ByCampaign, "cbEntrada", "Promoção", {&SearchTest::r3}},
      {K::All,
       "cbSaida",
       "",
       {&SearchTest::r1, &SearchTest::r2, &SearchTest::r3, &SearchTest::r4, &SearchTest::r5}},
      {K::ByComment, "cbTdLigacoes", "o'brien", {&SearchTest::r3}},
      {K::ByComment, "cbTdLigacoes", "atenção", {&SearchTest::r1}},
      {K::ByChannelName,
       "cbTdLigacoes",
       "canal 1",
       {&SearchTest::r1, &SearchTest::r2, &SearchTest::r4}},
      {K::ByChannelName, "cbSaida", "CANAL 1", {&SearchTest::r1, &SearchTest::r4}},
      {K::ByPhone, "cbTdLigacoes", "3333", {&SearchTest::r1, &SearchTest::r3}},
      {K::ByPhone, "cbEntrada", "3333", {&SearchTest::r3}},
  };
  TMainForm& f = open();
  for (const Case& c : cases) {
    // Every control is reset on each case, so no value carries over from the case before.
    control<QComboBox>("cbSelcRelat")->setCurrentIndex(static_cast<int>(c.kind));
    control<QDateEdit>("Data")->setDate({2026, 3, 1});
    control<QDateEdit>("Data1")->setDate({2026, 3, 31});
    control<QLineEdit>("Hora")->setText(QStringLiteral("08:00"));
    control<QLineEdit>("Hora1")->setText(QStringLiteral("08:30"));
    control<QLineEdit>("edVariavel")->clear();
    // Typed rather than set, so the editor's upper-casing applies: promoção becomes PROMOÇÃO and
    // still matches promoção rj.
    type(control<QLineEdit>("edVariavel"), QString::fromUtf8(c.text));
    // Clicking an already checked auto-exclusive box leaves it checked, so a box repeated from the
    // case before is still selected.
    control<QCheckBox>(c.heardBox)->click();
    f.Button1Click();
    std::vector<int64_t> expected;
    for (auto member : c.expected) expected.push_back(this->*member);
    SCOPED_TRACE(QStringLiteral("%1 %2 '%3'")
                     .arg(static_cast<int>(c.kind))
                     .arg(c.heardBox, QString::fromUtf8(c.text))
                     .toStdString());
    EXPECT_EQ(shown(), expected);
    EXPECT_EQ(control<QLabel>("lbGrava")->text(), QString::number(expected.size()));
    // After a search the first row is current, or none when nothing is found.
    EXPECT_EQ(f.currentRow(), expected.empty() ? -1 : 0);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join("|").toStdString();
  }
  // Exactly one heard box is checked at a time.
  EXPECT_TRUE(control<QCheckBox>("cbEntrada")->isChecked());
  EXPECT_FALSE(control<QCheckBox>("cbTdLigacoes")->isChecked());
  EXPECT_FALSE(control<QCheckBox>("cbSaida")->isChecked());
}

TEST_F(SearchTest, TextIsShownInCapitalsAndAnIncompleteTimeIsAMessage) {
  TMainForm& f = open();
  // Searching All first fills the list with all five, so the failed search below can be seen to
  // leave the list alone.
  control<QComboBox>("cbSelcRelat")->setCurrentIndex(static_cast<int>(RecordingSearchKind::All));
  f.Button1Click();
  ASSERT_EQ(shown().size(), 5u);

  control<QComboBox>("cbSelcRelat")->setCurrentIndex(static_cast<int>(RecordingSearchKind::ByTime));
  auto* from = control<QLineEdit>("Hora");
  from->clear();
  // Only the hour is typed; the minute digits the mask requires stay blank.
  type(from, QStringLiteral("08"));  // "08:  "
  control<QLineEdit>("Hora1")->setText(QStringLiteral("09:00"));
  f.Button1Click();
  EXPECT_EQ(dialogs.messages, QStringList{kBadTimeMessage});
  EXPECT_EQ(shown().size(), 5u);  // the list is left as it was

  control<QComboBox>("cbSelcRelat")
      ->setCurrentIndex(static_cast<int>(RecordingSearchKind::ByCampaign));
  type(control<QLineEdit>("edVariavel"), QStringLiteral("promoção"));
  EXPECT_EQ(control<QLineEdit>("edVariavel")->text(), QStringLiteral("PROMOÇÃO"));
}

TEST_F(SearchTest, AtualizarReloadsTheDateRangeWithTheLastRowCurrent) {
  TMainForm& f = open();
  control<QComboBox>("cbSelcRelat")->setCurrentIndex(static_cast<int>(RecordingSearchKind::All));
  control<QCheckBox>("cbEntrada")->click();  // no heard condition in the reload
  control<QDateEdit>("Data")->setDate({2026, 3, 1});
  control<QDateEdit>("Data1")->setDate({2026, 3, 15});
  f.Button5Click();
  // r1 is heard yet comes back, and the kind is All yet only 1–15 March is loaded: the reload uses
  // the date range alone.
  EXPECT_EQ(shown(), (std::vector<int64_t>{r1, r5}));
  // Unlike a search, the reload makes the last row current.
  EXPECT_EQ(f.currentRow(), 1);
  EXPECT_EQ(control<QLabel>("lbGrava")->text(), QStringLiteral("2"));
}

TEST_F(SearchTest, CommentsAreTypedInCapitalsAndStoredOnlyWhenThereIsSomething) {
  TMainForm& f = open();
  f.Button1Click();  // Por Data, today: none
  auto* memo = control<QPlainTextEdit>("mComent");
  auto* save = control<QPushButton>("Button4");
  // Typing enables saving even with no row; the click then only reports that no recording is
  // selected.
  type(memo, QStringLiteral("ok"));
  EXPECT_TRUE(save->isEnabled());
  f.Button4Click();
  EXPECT_EQ(dialogs.messages, QStringList{TMainForm::kNoRecordSelected});
  dialogs.messages.clear();

  control<QComboBox>("cbSelcRelat")->setCurrentIndex(static_cast<int>(RecordingSearchKind::All));
  dialogs.answers = {false};  // the pending edit is dropped before the search
  f.Button1Click();
  f.setCurrentRow(2);  // r3, "O'BRIEN LIGOU"
  EXPECT_EQ(memo->toPlainText(), QStringLiteral("O'BRIEN LIGOU"));
  // Moving to a row loads its stored comment and leaves nothing pending.
  EXPECT_FALSE(save->isEnabled());
  memo->selectAll();
  // selectAll and then typing replaces the whole comment; the accents and the apostrophe come out
  // in capitals.
  type(memo, QStringLiteral("ligar às 9h, d'ávila"));
  EXPECT_EQ(memo->toPlainText(), QStringLiteral("LIGAR ÀS 9H, D'ÁVILA"));
  EXPECT_TRUE(save->isEnabled());
  f.Button4Click();
  EXPECT_EQ(stored(r3, &RecordingRow::obs), QStringLiteral("LIGAR ÀS 9H, D'ÁVILA"));
  EXPECT_FALSE(save->isEnabled());
  // Saving keeps the same row current, and the memo shows what was stored.
  EXPECT_EQ(f.currentRow(), 2);
  EXPECT_EQ(memo->toPlainText(), QStringLiteral("LIGAR ÀS 9H, D'ÁVILA"));

  // An emptied memo is never written.
  memo->selectAll();
  // Deleting everything still counts as an edit, so the button is enabled, but the click writes
  // nothing and shows nothing.
  QTest::keyClick(memo, Qt::Key_Delete);
  EXPECT_TRUE(save->isEnabled());
  f.Button4Click();
  EXPECT_EQ(stored(r3, &RecordingRow::obs), QStringLiteral("LIGAR ÀS 9H, D'ÁVILA"));
  EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(SearchTest, LeavingAnUnsavedCommentAsksAndStoresItOnItsOwnRecording) {
  TMainForm& f = open();
  // The window is shown and made active so that focus changes happen and the leaving question can
  // be asked.
  f.show();
  QApplication::setActiveWindow(&f);
  control<QComboBox>("cbSelcRelat")->setCurrentIndex(static_cast<int>(RecordingSearchKind::All));
  f.Button1Click();
  auto* memo = control<QPlainTextEdit>("mComent");
  auto* save = control<QPushButton>("Button4");

  struct Case {
    bool ok;
    const char* stays;  // r2's comment afterwards
  };
  // First the answer is no, so r2 keeps its empty comment and the memo goes back to it; then yes,
  // so RETORNAR is stored.
  for (const Case c : {Case{false, ""}, Case{true, "RETORNAR"}}) {
    f.setCurrentRow(1);  // r2
    memo->setFocus();
    type(memo, QStringLiteral("retornar"));
    dialogs.answers = {c.ok};
    // Focus to another control of the window: the question comes once the
    // event is over.
    control<QLineEdit>("edVariavel")->setFocus();
    EXPECT_TRUE(dialogs.questions.isEmpty());
    // Running the pending events is what lets the question appear.
    QCoreApplication::processEvents();
    ASSERT_EQ(dialogs.questions, QStringList{TMainForm::kUnsavedComment});
    dialogs.questions.clear();
    EXPECT_EQ(stored(r2, &RecordingRow::obs), QString::fromUtf8(c.stays));
    EXPECT_EQ(memo->toPlainText(), QString::fromUtf8(c.stays));
    EXPECT_FALSE(save->isEnabled());
  }

  // Focus to "Grava Comentários" asks nothing: the click saves.
  f.setCurrentRow(0);
  memo->setFocus();
  memo->moveCursor(QTextCursor::End);
  // Appending x to r1's comment gives CLIENTE PEDIU ATENÇÃOX once upper-cased.
  type(memo, QStringLiteral("x"));
  save->setFocus();
  QCoreApplication::processEvents();
  EXPECT_TRUE(dialogs.questions.isEmpty());

  // Moving to another row while the edit is pending: the comment goes to
  // the recording it was typed on.
  dialogs.answers = {true};
  // Row 4 is r5; the pending text is written to r1, where it was typed, and r5 stays empty.
  f.setCurrentRow(4);
  QCoreApplication::processEvents();
  EXPECT_EQ(dialogs.questions.size(), 1);
  EXPECT_EQ(stored(r1, &RecordingRow::obs), QStringLiteral("CLIENTE PEDIU ATENÇÃOX"));
  EXPECT_TRUE(stored(r5, &RecordingRow::obs).isEmpty());
  EXPECT_EQ(f.currentRow(), 4);
  EXPECT_TRUE(memo->toPlainText().isEmpty());
}

TEST_F(SearchTest, ExportAppendsOneLinePerRowWithTheStoredEndTime) {
  // A recording that is never completed, so it has no end, destino or origem.
  const int64_t open_ = add({"CANAL 3", {2026, 3, 20}, QTime(9, 0), QTime(), "", "", "", false});
  TMainForm& f = open();
  control<QDateEdit>("Data")->setDate({2026, 3, 15});
  control<QDateEdit>("Data1")->setDate({2026, 3, 31});
  f.Button1Click();
  // Por Data over 15–31 March; the open recording of 20 March comes last because it was inserted
  // last.
  ASSERT_EQ(shown(), (std::vector<int64_t>{r2, r5, open_}));
  f.setCurrentRow(0);

  dialogs.exportTo.clear();  // cancelled: nothing is written
  f.Button2Click();
  dialogs.exportTo = dir.file("lista.txt");
  EXPECT_FALSE(QFile::exists(dialogs.exportTo));
  f.Button2Click();
  // Two exports to the same file append, so it holds the three lines twice.
  f.Button2Click();
  // The fields are ramal;date;start;end;origem with CRLF endings; the open recording has a single
  // space for its missing end and origem.
  const QByteArray once =
      "CANAL 1;31/03/2026;08:30:59;08:32:00;VENDAS\r\n"
      "O CANAL 1;15/03/2026;12:00:00;12:01:00;COBRANÇA\r\n"
      "CANAL 3;20/03/2026;09:00:00; ; \r\n";
  EXPECT_EQ(testing::readFile(dialogs.exportTo), once + once);
  // Starting from row 0, the export leaves the last row current.
  EXPECT_EQ(f.currentRow(), 2);
  EXPECT_TRUE(dialogs.messages.isEmpty());
}

// Double-click on a row: heard first, then the file under the recordings
// folder by its year folder.
TEST_F(SearchTest, DoubleClickMarksHeardThenPlaysOrSaysWhatIsMissing) {
  // The file lies under the recordings folder at the year/month/day path that follows the year
  // folder in found's stored Windows path.
  const QString file =
      recordingsFolder() + QStringLiteral("2026/Março/31/CANAL 1-31032026-083059.wav");
  testing::writeFile(file, "RIFF");
  const int64_t found = add({"CANAL 1",
                             {2026, 3, 31},
                             QTime(8, 30, 59),
                             QTime(8, 32, 4),
                             "VENDAS",
                             "2199998888",
                             "",
                             false,
                             "D:\\Gravações\\2026\\Março\\31\\CANAL 1-31032026-083059.wav"});
  // missing has a year folder, so its file is looked for under the recordings folder, and that
  // path is what the message reports.
  const int64_t missing = add({"CANAL 2",
                               {2026, 3, 31},
                               QTime(9, 0),
                               QTime(9, 1),
                               "V",
                               "1",
                               "",
                               false,
                               "/old/2026/Março/31/gone.wav"});
  // noYear has no year folder, so its path is reported just as stored.
  const int64_t noYear = add({"CANAL 3",
                              {2026, 3, 31},
                              QTime(9, 0),
                              QTime(9, 1),
                              "V",
                              "1",
                              "",
                              false,
                              "/old/Março/31/CANAL 3-31032026-090000.wav"});
  const int64_t noPath =
      add({"CANAL 4", {2026, 3, 31}, QTime(9, 0), QTime(9, 1), "V", "1", "", false, ""});
  TMainForm& f = open();
  control<QDateEdit>("Data")->setDate({2026, 3, 31});
  control<QDateEdit>("Data1")->setDate({2026, 3, 31});
  // Index 0 is the first kind; every row of 31 March comes back in insertion order.
  control<QComboBox>("cbSelcRelat")->setCurrentIndex(0);
  f.Button1Click();
  ASSERT_EQ(shown(), (std::vector<int64_t>{r2, found, missing, noYear, noPath}));

  struct Case {
    int64_t id;
    QString message;  // empty: plays
  };
  const Case cases[] = {
      {missing, TMainForm::kFileNotFound + recordingsFolder() + "2026/Março/31/gone.wav"},
      {noYear, TMainForm::kFileNotFound + "/old/Março/31/CANAL 3-31032026-090000.wav"},
      {noPath, TMainForm::kNoFileSelected},
      {found, QString()},
  };
  std::map<QString, QString> labels;
  QString loaded;
  // The modal player is seen only through this callback, so its labels, loaded file, volume and
  // state are captured while it is shown.
  dialogs.onModal = [&](QDialog& d) {
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Quorix Doruzudo - Player"));
    for (QLabel* l : d.findChildren<QLabel*>()) labels[l->objectName()] = l->text();
    loaded = player->loaded;
    EXPECT_EQ(player->volume(), 50);
    EXPECT_EQ(player->state(), MediaPlayer::State::Playing);
  };
  for (const Case& c : cases) {
    const int row = f.model().rowOf(c.id);
    EXPECT_TRUE(bold(row));
    f.setCurrentRow(row);
    dialogs.messages.clear();
    f.DBGrid2DblClick();
    // Each double click marks the recording heard and unbolds its row, even when the file is
    // missing or there is no path.
    EXPECT_EQ(stored(c.id, &RecordingRow::ouvida), QStringLiteral("SIM"));
    EXPECT_FALSE(bold(row));
    if (c.message.isEmpty()) {
      EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join("|").toStdString();
    } else {
      EXPECT_EQ(dialogs.messages, QStringList{c.message});
    }
  }
  // Only found reached the player dialog.
  EXPECT_EQ(dialogs.modalShown, 1);
  EXPECT_EQ(loaded, file);
  // lbDuracao is end minus start: 08:32:04 − 08:30:59 = 65 s, shown as 00:01:05.
  const std::map<QString, QString> expected = {
      {"lbFile", "CANAL 1-31032026-083059.wav"},
      {"lbOperador", "CANAL 1"},
      {"lbDuracao", "00:01:05"},
      {"lbDataGrava", "31/03/2026"},
      {"lbHoraGrava", "08:30:59"},
      {"lbDirecao", "VENDAS"},
      {"lbTelefone", "2199998888"},
  };
  for (const auto& [name, text] : expected) EXPECT_EQ(labels[name], text) << name.toStdString();
  EXPECT_TRUE(bold(0));  // r2 was never played

  // The grid's own double click plays once, and so does Enter.
  dialogs.modalShown = 0;
  f.show();
  auto* grid = control<QTableView>("DBGrid2");
  // The cell of found in column 1, mapped into window coordinates below because the click goes to
  // the window handle.
  const QRect cell = grid->visualRect(f.model().index(f.model().rowOf(found), 1));
  // Through the window, as the window system delivers it.
  QTest::mouseDClick(f.windowHandle(), Qt::LeftButton, {},
                     grid->viewport()->mapTo(&f, cell.center()));
  EXPECT_EQ(f.currentRow(), f.model().rowOf(found));
  EXPECT_EQ(dialogs.modalShown, 1);
  // Return on the grid also plays, once.
  QTest::keyClick(grid, Qt::Key_Return);
  EXPECT_EQ(dialogs.modalShown, 2);

  // No current row.
  f.setCurrentRow(-1);
  dialogs.messages.clear();
  f.DBGrid2DblClick();
  EXPECT_EQ(dialogs.messages, QStringList{TMainForm::kNoFileSelected});
}

TEST_F(BrowserTest, TheFolderPageStoresBothFoldersAsTyped) {
  TMainForm& f = open();
  auto key = [this] { return *store->openKey(SettingsStore::kConfigKey); };
  auto* recordings = control<FolderEdit>("edPathGrava");
  recordings->setText(QStringLiteral("/srv/gravacoes"));
  // A folder typed without a trailing slash is stored with one; one already ending in a slash is
  // stored unchanged, and an empty text stays empty.
  EXPECT_EQ(key().readString("PathGravacoes"), QStringLiteral("/srv/gravacoes/"));
  recordings->setText(QStringLiteral("/srv/outra/"));
  EXPECT_EQ(key().readString("PathGravacoes"), QStringLiteral("/srv/outra/"));
  recordings->clear();
  EXPECT_EQ(key().readString("PathGravacoes"), QString());

  dialogs.folder = QStringLiteral("/media/copia");
  // browse asks the dialogs fake with the fixed title and stores the chosen folder the same way as
  // typed text.
  recordings->browse();
  EXPECT_EQ(dialogs.folderTitles, QStringList{QStringLiteral("Selecione o Diretório")});
  EXPECT_EQ(key().readString("PathGravacoes"), QStringLiteral("/media/copia/"));
  dialogs.folder.clear();  // cancelled
  recordings->browse();
  // A cancelled dialog returns an empty folder and the text is kept; the text has no slash
  // although the stored value has one.
  EXPECT_EQ(recordings->text(), QStringLiteral("/media/copia"));

  // A new database folder is stored but used only after "Conectar".
  const int64_t a = add({"CANAL 1", kToday, QTime(8, 0), QTime(8, 1), "V", "2", "", false});
  control<QLineEdit>("PathBd")->setText(dir.file("outra"));
  EXPECT_EQ(key().readString("PathBD"), dir.file("outra"));
  // Atualizar still reads the database opened at start, so a is shown and no message appears.
  f.Button5Click();
  EXPECT_EQ(shown(), std::vector<int64_t>{a});
  EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(BrowserTest, ControlsCarryTheirNamesAndAccessibleNames) {
  TMainForm& f = open();
  // Keyed by const char*, the map orders its entries by pointer, which is harmless because every
  // entry is checked.
  const std::map<const char*, const char*> names = {
      {"cbSelcRelat", "Selecione a Pesquisa"},
      {"cbTdLigacoes", "Todas Mensagens"},
      {"cbEntrada", "Não Ouvidas"},
      {"cbSaida", "Ouvidas"},
      {"Data", "Data Inicial"},
      {"Data1", "Data Final"},
      {"Hora", "Hora Inicial"},
      {"Hora1", "Hora Final"},
      {"Button1", "Pesquisa"},
      {"Button5", "Atualizar"},
      {"lbGrava", "Quantidade de Mensagens Selecionadas: 0"},
      {"DBGrid2", "Gravações"},
      {"mComent", "Comentários sobre a gravação"},
      {"Button4", "Grava Comentários"},
      {"Button2", "Exportar"},
      {"edPathGrava", "Selecione o diretório das gravações"},
      {"PathBd", "Local do Bando de Dados"},
      {"BitBtn1", "Conectar"},
  };
  for (const auto& [name, accessible] : names) {
    const QWidget* w = f.findChild<QWidget*>(QString::fromLatin1(name));
    ASSERT_NE(w, nullptr) << name;
    EXPECT_EQ(w->accessibleName(), QString::fromUtf8(accessible)) << name;
  }
  auto* pages = control<QTabWidget>("PageControl1");
  EXPECT_EQ(pages->tabText(0), QStringLiteral("Player"));
  EXPECT_EQ(pages->tabText(1), QStringLiteral("Configurações"));
}

}  // namespace
}  // namespace doruzudo
