/*
 * Builds the recordings browser window and routes each control's signal to a handler. Each handler
 * turns it into a search, a comment store, an export, a playback or a folder setting on the
 * PlayerSession and RecordingTableModel. FormCreate runs after construction: it loads the folders,
 * connects and shows today's recordings. A comment edit is tracked by pendingId_. Search, refresh,
 * export, connect, playback and closing first call settleComment, while leaving the memo or
 * changing rows defers the question through askLater until no mouse button is down. Messages and
 * questions go through PlayerDialogs.
 */
#include "player/main_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "player/play_form.h"
#include "player/recording_export.h"
#include "player/recording_files.h"
#include "player/search_kinds.h"
#include "player/text_controls.h"

namespace doruzudo {

namespace {
// The beginnings of the messages of failures the window reports with their reason.
const QString kSearchFailed = QStringLiteral("Erro na pesquisa: ");
const QString kSettingFailed = QStringLiteral("Erro ao gravar a configuração: ");
}  // namespace

TMainForm::TMainForm(PlayerServices services, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint),
      services_(std::move(services)) {
  setObjectName(QStringLiteral("TMainForm"));
  setWindowTitle(kCaption);
  setAccessibleName(kCaption);
  setFixedSize(570, 490);

  pages_ = new QTabWidget;
  pages_->setObjectName(QStringLiteral("PageControl1"));
  tsPlayer_ = new QWidget;
  tsPlayer_->setObjectName(QStringLiteral("tsPlayer"));
  tsConfiguracoes_ = new QWidget;
  tsConfiguracoes_->setObjectName(QStringLiteral("tsConfiguracoes"));
  buildPlayerPage(tsPlayer_);
  buildSettingsPage(tsConfiguracoes_);
  pages_->addTab(tsPlayer_, QStringLiteral("Player"));
  pages_->addTab(tsConfiguracoes_, QStringLiteral("Configurações"));
  auto* central = new QWidget;
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(pages_);
  setCentralWidget(central);
  connectSignals();

  // Centres the window on the primary screen's available area; without a screen it stays where Qt
  // places it.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
}

TMainForm::~TMainForm() {
  // The application-wide filter is still installed if a release never came after askLater, so it
  // is removed before the form goes.
  qApp->removeEventFilter(this);
}

void TMainForm::connectSignals() {
  connect(cbSelcRelat_, &QComboBox::currentIndexChanged, this, &TMainForm::cbSelcRelatChange);
  connect(Button1_, &QPushButton::clicked, this, &TMainForm::Button1Click);
  connect(Button5_, &QPushButton::clicked, this, &TMainForm::Button5Click);
  connect(Button4_, &QPushButton::clicked, this, &TMainForm::Button4Click);
  connect(Button2_, &QPushButton::clicked, this, &TMainForm::Button2Click);
  connect(BitBtn1_, &QPushButton::clicked, this, &TMainForm::BitBtn1Click);
  connect(DBGrid2_, &QTableView::doubleClicked, this, &TMainForm::DBGrid2DblClick);
  DBGrid2_->installEventFilter(this);  // Enter plays the current row too
  connect(DBGrid2_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          &TMainForm::currentRowChanged);
  // A reset of the model also runs the row-change handler, so the memo follows the new result.
  connect(&model_, &QAbstractItemModel::modelReset, this, &TMainForm::currentRowChanged);
  connect(mComent_, &QPlainTextEdit::textChanged, this, &TMainForm::mComentChange);
  connect(mComent_, &UpperCaseMemo::left, this, &TMainForm::mComentExit);
  connect(edPathGrava_, &QLineEdit::textChanged, this, &TMainForm::edPathGravaChange);
  connect(PathBd_, &QLineEdit::textChanged, this, &TMainForm::PathBdChange);
}

void TMainForm::inform(const QString& text) {
  services_.dialogs->inform(this, text);
}

// --- start --------------------------------------------------------------------

void TMainForm::FormCreate() {
  PlayerSession& session = *services_.session;
  // A failed load is reported, but the start goes on with whatever folders the session holds.
  if (Status s = session.load(); !s)
    inform(QStringLiteral("Erro ao ler as configurações: ") + s.message());
  // Signals are blocked so that filling the folder edits does not run the change handlers, which
  // would write the same folders back to the settings.
  for (FolderEdit* edit : {edPathGrava_, PathBd_}) edit->blockSignals(true);
  edPathGrava_->setText(session.recordingsFolder());
  PathBd_->setText(session.databaseFolder());
  for (FolderEdit* edit : {edPathGrava_, PathBd_}) edit->blockSignals(false);

  const QDate today = services_.scheduler->today();
  Data_->setDate(today);
  Data1_->setDate(today);

  bool loaded = false;
  // Without a database, without a connection or when the search fails, the user is sent to the
  // Configurações page to set the folders.
  if (session.hasDatabase() && session.connect()) {
    model_.setDatabase(session.database());
    loaded = showSearch(todaysRange(), /*goLast=*/true);
  }
  if (!loaded) {
    inform(kNoConnection);
    pages_->setCurrentWidget(tsConfiguracoes_);
  }
  // The handler is called directly because setCurrentIndex emits no change when the combo already
  // stands on that index.
  cbSelcRelat_->setCurrentIndex(static_cast<int>(RecordingSearchKind::ByDate));
  cbSelcRelatChange(cbSelcRelat_->currentIndex());
}

RecordingSearch TMainForm::todaysRange() const {
  RecordingSearch search;
  search.kind = RecordingSearchKind::ByDate;
  search.fromDate = Data_->date();
  search.toDate = Data1_->date();
  return search;
}

// --- search -------------------------------------------------------------------

void TMainForm::cbSelcRelatChange(int index) {
  // The combo's index is taken as the search kind, so the item order has to match
  // RecordingSearchKind.
  const SearchLayout layout = searchLayout(static_cast<RecordingSearchKind>(index));
  gbData_->setEnabled(layout.dateEnabled);
  gbHora_->setEnabled(layout.timeEnabled);
  gbTel_->setVisible(layout.textShown);
  lbVariavel_->setText(layout.textLabel);
  edVariavel_->setAccessibleName(layout.textLabel);
  if (layout.textShown) {
    edVariavel_->clear();
    edVariavel_->setFocus();
  }
}

HeardFilter TMainForm::heardFilter() const {
  // Entrada wins over Saida when both are checked; neither checked means all recordings.
  if (cbEntrada_->isChecked()) return HeardFilter::Unheard;
  if (cbSaida_->isChecked()) return HeardFilter::Heard;
  return HeardFilter::All;
}

void TMainForm::Button1Click() {
  settleComment();
  SearchInputs inputs;
  inputs.kind = cbSelcRelat_->currentIndex();
  inputs.fromDate = Data_->date();
  inputs.toDate = Data1_->date();
  // An incomplete masked time ("  :  ", "8 :3 ") is no time.
  inputs.fromTime = Hora_->hasAcceptableInput() ? Hora_->text() : QString();
  inputs.toTime = Hora1_->hasAcceptableInput() ? Hora1_->text() : QString();
  inputs.text = edVariavel_->text();
  inputs.heard = heardFilter();
  // searchFor checks the inputs; on failure its message is shown and the grid keeps its old
  // result.
  const Result<RecordingSearch> search = searchFor(inputs);
  if (!search) {
    inform(search.message());
    return;
  }
  showSearch(*search, /*goLast=*/false);
}

void TMainForm::Button5Click() {
  settleComment();
  showSearch(todaysRange(), /*goLast=*/true);
}

bool TMainForm::showSearch(const RecordingSearch& search, bool goLast) {
  if (!services_.session->database()) {
    model_.clear();
    updateRowCount();
    inform(kNoConnection);
    return false;
  }
  // The first screen: as many rows as the grid shows.
  const int rowHeight = std::max(1, DBGrid2_->verticalHeader()->defaultSectionSize());
  const int screenRows = DBGrid2_->viewport()->height() / rowHeight + 1;
  // With goLast no first screen is shown, so a full page is asked for at once. Otherwise only a
  // screen's worth is fetched before complete() reads the rest.
  if (Status s = model_.begin(search, goLast ? RecordingTableModel::kPageRows : screenRows); !s) {
    updateRowCount();
    inform(kSearchFailed + s.message());
    return false;
  }
  if (!goLast) {
    // The first screen is painted now, before complete() reads the remaining rows, so rows appear
    // early.
    setCurrentRow(model_.rowCount() > 0 ? 0 : -1);
    DBGrid2_->viewport()->repaint();
    Q_EMIT firstScreenShown();
  }
  if (Status s = model_.complete(); !s) {
    updateRowCount();
    inform(kSearchFailed + s.message());
    return false;
  }
  // With no rows this is -1, which clears the current index.
  if (goLast) setCurrentRow(model_.rowCount() - 1);
  updateRowCount();
  Q_EMIT resultShown();
  return true;
}

void TMainForm::updateRowCount() {
  const QString count = QString::number(model_.rowCount());
  lbGrava_->setText(count);
  lbGrava_->setAccessibleName(QStringLiteral("Quantidade de Mensagens Selecionadas: ") + count);
}

int TMainForm::currentRow() const {
  const QModelIndex current = DBGrid2_->currentIndex();
  return current.isValid() ? current.row() : -1;
}

void TMainForm::setCurrentRow(int row) {
  // Any row outside the model, including -1, clears both the current index and the selection.
  if (row < 0 || row >= model_.rowCount()) {
    DBGrid2_->selectionModel()->clearCurrentIndex();
    DBGrid2_->clearSelection();
    return;
  }
  const QModelIndex index = model_.index(row, 0);
  DBGrid2_->selectionModel()->setCurrentIndex(
      index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  DBGrid2_->scrollTo(index);
}

// --- comment ------------------------------------------------------------------

void TMainForm::currentRowChanged() {
  // A pending edit keeps the memo until it is settled.
  if (pendingId_) {
    askLater();
    return;
  }
  loadComment();
}

void TMainForm::loadComment() {
  const auto row = model_.recordingAt(currentRow());
  // The flag makes mComentChange ignore the text set here, so loading a comment never starts a
  // pending edit.
  loadingComment_ = true;
  mComent_->setPlainText(row ? row->obs : QString());
  loadingComment_ = false;
}

void TMainForm::mComentChange() {
  if (loadingComment_ || pendingId_) return;
  const auto row = model_.recordingAt(currentRow());
  // The edit belongs to the row that was current at its first change. With no row it holds 0, and
  // saveComment then takes the id of the row current at saving time.
  pendingId_ = row ? row->id : 0;
  Button4_->setEnabled(true);
}

void TMainForm::mComentExit(QWidget* to) {
  // Moving to the save button is not treated as leaving: its click stores the text, so no question
  // is asked.
  if (!pendingId_ || to == Button4_) return;
  askLater();
}

// The question waits until the mouse button that moved the focus is released,
// so that it does not swallow the click.
void TMainForm::askLater() {
  QMetaObject::invokeMethod(
      this,
      [this] {
        // A button still held down means a click moved the focus. The application-wide filter
        // waits for its release and then queues the question again.
        if (QGuiApplication::mouseButtons() != Qt::NoButton) {
          askAfterRelease_ = true;
          qApp->installEventFilter(this);
          return;
        }
        settleComment();
      },
      Qt::QueuedConnection);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == DBGrid2_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Enter in the grid plays the current row as a double click does, and the key is consumed.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      DBGrid2DblClick();
      return true;
    }
  }
  // The release still goes on to its target after the question is queued, so the click completes
  // before the question appears.
  if (askAfterRelease_ && event->type() == QEvent::MouseButtonRelease) {
    askAfterRelease_ = false;
    qApp->removeEventFilter(this);
    askLater();
  }
  return QMainWindow::eventFilter(watched, event);
}

void TMainForm::settleComment() {
  if (!pendingId_) return;
  // saveComment can return early with the edit still pending (empty text, no record), so after a
  // yes the leftover edit is dropped below.
  if (services_.dialogs->confirm(this, kUnsavedComment)) {
    saveComment();
  } else {
    dropComment();
  }
  // Either way the edit is over.
  if (pendingId_) dropComment();
}

void TMainForm::Button4Click() {
  saveComment();
}

void TMainForm::saveComment() {
  const QString text = mComent_->toPlainText();
  if (text.isEmpty()) return;
  // A positive pending id names the recording the edit began on; otherwise the current row's id is
  // used.
  const int64_t id = pendingId_.value_or(0) > 0 ? *pendingId_ : [this]() -> int64_t {
    const auto row = model_.recordingAt(currentRow());
    return row ? row->id : 0;
  }();
  if (model_.rowCount() == 0 || id == 0 || !services_.session->database()) {
    inform(kNoRecordSelected);
    return;
  }
  const Status stored = services_.session->database()->setComment(id, text);
  pendingId_.reset();
  Button4_->setEnabled(false);
  // A failed store is reported, but the edit is still closed and the result is read again.
  if (!stored) inform(QStringLiteral("Erro ao gravar o comentário: ") + stored.message());
  // Read the result again, keeping the current recording current.
  const int before = currentRow();
  const auto current = model_.recordingAt(before);
  if (Status s = model_.requery(); !s) inform(kSearchFailed + s.message());
  // The requery can move or drop rows, so the same recording is looked up by id. If it is gone,
  // the old index is clamped to the new count: row 7 of a result now 5 rows long becomes row 4.
  const int row = current ? model_.rowOf(current->id) : -1;
  setCurrentRow(row >= 0 ? row : std::min(before, model_.rowCount() - 1));
  updateRowCount();
  loadComment();
}

void TMainForm::dropComment() {
  pendingId_.reset();
  Button4_->setEnabled(false);
  loadComment();
}

// --- export -------------------------------------------------------------------

void TMainForm::Button2Click() {
  settleComment();
  const QString file = services_.dialogs->exportFile(this);
  if (file.isEmpty()) return;
  CallDatabase* db = services_.session->database();
  // The file is asked for before these checks, so with no connection or no result nothing is
  // written and nothing is reported.
  if (!db || !model_.hasResult()) return;
  const auto& ids = model_.ids();
  QProgressDialog progress(QStringLiteral("Exportando..."), QStringLiteral("Cancelar"), 0,
                           static_cast<int>(ids.size()), this);
  progress.setWindowModality(Qt::WindowModal);
  // The progress dialog stays hidden for exports that finish within about a second.
  progress.setMinimumDuration(1000);
  const auto written = exportRecordings(*db, ids, file, [&](int64_t done) {
    progress.setValue(static_cast<int>(done));
    // The callback returns false once Cancelar has been pressed.
    return !progress.wasCanceled();
  });
  progress.reset();
  if (!written) inform(QStringLiteral("Erro ao exportar: ") + written.message());
  setCurrentRow(model_.rowCount() - 1);
}

// --- playback -----------------------------------------------------------------

void TMainForm::DBGrid2DblClick() {
  settleComment();
  const int row = currentRow();
  if (row < 0) {
    inform(kNoFileSelected);
    return;
  }
  // Heard before anything else, also when the file is then not found.
  if (Status s = model_.markHeard(row); !s)
    inform(QStringLiteral("Erro ao marcar a gravação como ouvida: ") + s.message());
  const auto recording = model_.recordingAt(row);
  if (!recording || recording->path.isEmpty()) {
    inform(kNoFileSelected);
    return;
  }
  // The stored path is resolved against the recordings folder. The message names the path tried,
  // or the stored path when no candidate came back.
  const QString file = recordingCandidate(recording->path, services_.session->recordingsFolder());
  if (file.isEmpty() || !QFileInfo(file).isFile()) {
    inform(kFileNotFound + (file.isEmpty() ? recording->path : file));
    return;
  }
  // A fresh player and decoder are made for each playback and given to the modal play dialog.
  TPlay2Form play(*recording, file, services_.makePlayer(), services_.makeDecoder(), this);
  services_.dialogs->showModal(play);
}

// --- folders ------------------------------------------------------------------

void TMainForm::edPathGravaChange(const QString& text) {
  // textChanged fires on each edit, so every change of the folder text is written to the settings
  // at once.
  if (Status s = services_.session->setRecordingsFolder(text); !s)
    inform(kSettingFailed + s.message());
}

void TMainForm::PathBdChange(const QString& text) {
  if (Status s = services_.session->setDatabaseFolder(text); !s)
    inform(kSettingFailed + s.message());
}

void TMainForm::BitBtn1Click() {
  settleComment();
  // The grid is emptied before reconnecting, so it keeps no rows of the old database; on failure
  // it stays empty.
  model_.setDatabase(nullptr);
  updateRowCount();
  if (Status s = services_.session->connect(); !s) {
    inform(kNoConnection);
    return;
  }
  model_.setDatabase(services_.session->database());
}

void TMainForm::closeEvent(QCloseEvent* event) {
  settleComment();
  // The pending comment is settled first; the close itself goes ahead whatever the answer.
  QMainWindow::closeEvent(event);
}

}  // namespace doruzudo
