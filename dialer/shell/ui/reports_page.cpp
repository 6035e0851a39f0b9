/*
 * Builds the "Relatórios" page: two date editors and a search button fill a two-column grid with
 * the campaigns found in the period, two radio buttons pick the General or Summary kind, and two
 * buttons either preview the chosen campaign's report or append it to a text file. The search runs
 * directly on the connection's database. Preview and export both go through startWork, which
 * disables the action buttons, arms a progress dialog and runs the read on a DatabaseWorker. When
 * the worker finishes, startWork restores the page and passes the worker's opening status to the
 * caller's callback, which reads the result from a shared Result that starts as an error. The
 * operator hears about failures only through dialogs_.message, and a database reconnection empties
 * the grid.
 */
#include "dialer/shell/ui/reports_page.h"

#include <QButtonGroup>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "common/text_forms.h"
#include "dialer/campaigns/report_export.h"
#include "dialer/shell/ui/reports_preview.h"

namespace doruzudo {
namespace {

namespace msg = report_messages;

// Detail shown whenever the connection has no database, so no statement could be run.
const QString kNoConnection = QStringLiteral("Sem conexão com o banco de dados.");

// Both period ends use this editor, so they share the day/month/year display and the calendar
// popup.
QDateEdit* dateEditor(const QString& name, const QString& caption, const QDate& date) {
  auto* editor = named(new QDateEdit(date), name, caption);
  editor->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
  editor->setCalendarPopup(true);
  return editor;
}

}  // namespace

ReportsPage::ReportsPage(DatabaseConnection& database, Scheduler& scheduler, OfficeDialogs dialogs,
                         QWidget* parent)
    : QWidget(parent), database_(database), scheduler_(scheduler), dialogs_(std::move(dialogs)) {
  setObjectName(QStringLiteral("ReportsPage"));
  setAccessibleName(QStringLiteral("Relatórios"));
  // Default preview: the printer lives on this stack frame and exec() blocks until the dialog
  // closes, so the printer outlives the dialog as makeReportPreview requires; a failed paint is
  // reported through tell.
  preview_ = [this](const ReportData& data, const QDateTime& issued) {
    QPrinter printer(QPrinter::HighResolution);
    auto dialog = makeReportPreview(
        data, printer, issued.date(), issued.time(), this, [this](const Status& why) {
          tell(QStringLiteral("Não foi possível imprimir o relatório."), why.message());
        });
    dialog->exec();
  };

  auto* panel = new QGroupBox(QStringLiteral("Relatórios de campanhas específicas"));
  auto* outer = new QVBoxLayout(this);
  outer->addWidget(panel);
  outer->addStretch();
  auto* layout = new QGridLayout(panel);

  // Dates come from the scheduler, not the system clock, so tests can fix them; the period
  // defaults to today through tomorrow.
  const QDate today = scheduler_.today();
  Data_ = dateEditor(QStringLiteral("Data"), QStringLiteral("Data Inicial"), today);
  Data1_ = dateEditor(QStringLiteral("Data1"), QStringLiteral("Data Final"), today.addDays(1));
  auto* Button23 = named(new QPushButton(QStringLiteral("Pesquisa")), QStringLiteral("Button23"),
                         QStringLiteral("Pesquisa"));
  connect(Button23, &QPushButton::clicked, this, [this] { search(); });
  auto* from = new QLabel(QStringLiteral("Data Inicial"));
  from->setBuddy(Data_);
  auto* to = new QLabel(QStringLiteral("Data Final"));
  to->setBuddy(Data1_);
  layout->addWidget(from, 0, 0);
  layout->addWidget(Data_, 1, 0);
  layout->addWidget(to, 0, 1);
  layout->addWidget(Data1_, 1, 1);
  layout->addWidget(Button23, 1, 2);

  DBGrid1_ = named(new QTableWidget(0, 2), QStringLiteral("DBGrid1"),
                   QStringLiteral("Selecione a Campanha"));
  DBGrid1_->setHorizontalHeaderLabels({QStringLiteral("Campanha"), QStringLiteral("Data")});
  // "Data" as wide as a date in this font, with the cell's margins.
  const int dateWidth =
      std::max(75, DBGrid1_->fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000")) + 12);
  // The same 241 pixels are added into the grid's minimum width below; change both together.
  DBGrid1_->setColumnWidth(0, 241);
  DBGrid1_->setColumnWidth(1, dateWidth);
  DBGrid1_->setSelectionBehavior(QAbstractItemView::SelectRows);
  DBGrid1_->setSelectionMode(QAbstractItemView::SingleSelection);
  DBGrid1_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGrid1_->verticalHeader()->setVisible(false);
  DBGrid1_->setMinimumHeight(240);
  // Minimum width is both columns plus the frame on each side plus a vertical scroll bar, so a
  // long list that shows the bar still needs no horizontal scrolling.
  DBGrid1_->setMinimumWidth(241 + dateWidth + 2 * DBGrid1_->frameWidth() +
                            DBGrid1_->verticalScrollBar()->sizeHint().width());
  auto* gridLabel = new QLabel(QStringLiteral("Selecione a Campanha"));
  gridLabel->setBuddy(DBGrid1_);
  layout->addWidget(gridLabel, 2, 0, 1, 3);
  layout->addWidget(DBGrid1_, 3, 0, 1, 3);

  auto* rgSelecione = named(new QGroupBox(QStringLiteral("Selecione")),
                            QStringLiteral("rgSelecione"), QStringLiteral("Selecione"));
  auto* kinds = new QGridLayout(rgSelecione);  // two columns
  geral_ = named(new QRadioButton(QStringLiteral("Geral")), QStringLiteral("rgSelecioneGeral"),
                 QStringLiteral("Geral"));
  resumido_ = named(new QRadioButton(QStringLiteral("Resumido")),
                    QStringLiteral("rgSelecioneResumido"), QStringLiteral("Resumido"));
  auto* group = new QButtonGroup(rgSelecione);
  group->addButton(geral_, 0);
  group->addButton(resumido_, 1);
  geral_->setChecked(true);
  kinds->addWidget(geral_, 0, 0);
  kinds->addWidget(resumido_, 0, 1);
  layout->addWidget(rgSelecione, 4, 0, 1, 3);

  Button24_ = named(new QPushButton(QStringLiteral("Gerar")), QStringLiteral("Button24"),
                    QStringLiteral("Gerar"));
  Button28_ = named(new QPushButton(QStringLiteral("Exportar Txt")), QStringLiteral("Button28"),
                    QStringLiteral("Exportar Txt"));
  connect(Button24_, &QPushButton::clicked, this, [this] { preview(); });
  connect(Button28_, &QPushButton::clicked, this, [this] { exportText(); });
  layout->addWidget(Button24_, 5, 1);
  layout->addWidget(Button28_, 5, 2);
  // Column 3 holds no widget; stretching it keeps the three used columns at their natural width on
  // the left.
  layout->setColumnStretch(3, 1);

  // The observer is never removed here, so the QPointer turns it into a no-op once the page has
  // been destroyed.
  QPointer<ReportsPage> self(this);
  database_.addReconnectObserver([self] {
    if (self) self->clearGrid();
  });
}

ReportsPage::~ReportsPage() = default;

ReportKind ReportsPage::kind() const {
  return resumido_->isChecked() ? ReportKind::Summary : ReportKind::General;
}

void ReportsPage::tell(const QString& text, const QString& detail) {
  if (dialogs_.message) dialogs_.message(text, detail);
}

// Removing the rows also removes the current row, so currentCampaign returns empty until the next
// search.
void ReportsPage::clearGrid() {
  DBGrid1_->setRowCount(0);
}

QString ReportsPage::currentCampaign() const {
  const int row = DBGrid1_->currentRow();
  // currentRow is -1 with no rows or no selection; every row that search adds has an item in
  // column 0.
  if (row < 0 || row >= DBGrid1_->rowCount()) return {};
  return DBGrid1_->item(row, 0)->text();
}

void ReportsPage::search() {
  // The grid is emptied before the database check, so a failed search leaves no stale campaigns
  // from an earlier period.
  clearGrid();
  const auto db = database_.database();
  if (!db) {
    tell(QStringLiteral("Não foi possível pesquisar as campanhas."), kNoConnection);
    return;
  }
  const auto found = db->searchCampaigns(Data_->date(), Data1_->date());
  if (!found) {
    tell(QStringLiteral("Não foi possível pesquisar as campanhas."), found.message());
    return;
  }
  // Rows are sized once and then filled in the order searchCampaigns returned them; the date
  // column uses formatDate.
  DBGrid1_->setRowCount(static_cast<int>(found->size()));
  int row = 0;
  for (const CampaignRow& c : *found) {
    DBGrid1_->setItem(row, 0, new QTableWidgetItem(c.name));
    DBGrid1_->setItem(row++, 1, new QTableWidgetItem(formatDate(c.date)));
  }
  if (found->empty()) {
    tell(msg::kNoCampaignFound);
  } else {
    // Selecting row 0 lets Gerar and Exportar Txt work without a click on the grid.
    DBGrid1_->setCurrentCell(0, 0);  // the first campaign is the chosen one
  }
}

void ReportsPage::startWork(const QString& label, DatabaseWorker::Work work,
                            std::function<void(const Status& opened)> done) {
  Button24_->setEnabled(false);
  Button28_->setEnabled(false);
  // Minimum and maximum both 0 make a busy indicator, and an empty cancel text gives no cancel
  // button; with minimumDuration 300 it only appears if the read still runs after 300 ms.
  progress_ = new QProgressDialog(label, QString(), 0, 0, this);  // no cancel: reading is short
  progress_->setObjectName(QStringLiteral("ReportProgress"));
  progress_->setAccessibleName(label);
  progress_->setWindowTitle(QStringLiteral("Relatórios"));
  progress_->setWindowModality(Qt::NonModal);
  progress_->setMinimumDuration(300);
  progress_->setValue(0);
  // Callers return early while busy(), so the worker dropped here has already finished.
  worker_.reset();
  // Callers have just checked that database() is not null; the worker is built from that
  // connection's source.
  worker_ =
      std::make_unique<DatabaseWorker>(database_.database()->source(), std::move(work), nullptr,
                                       [this, done = std::move(done)](const Status& opened) {
                                         // Hidden now, its timer to show itself
                                         // stopped: a preview's own event loop
                                         // would keep it drawn (or show it late).
                                         progress_->reset();
                                         // After reset the dialog's delayed show is stopped;
                                         // hiding before done() matters because the default
                                         // preview runs its own event loop.
                                         progress_->hide();
                                         progress_->deleteLater();
                                         progress_ = nullptr;
                                         Button24_->setEnabled(true);
                                         Button28_->setEnabled(true);
                                         // done runs with the buttons already enabled, and
                                         // reportEnded is emitted only after it returns, which
                                         // with the default preview is after the dialog closes.
                                         done(opened);
                                         Q_EMIT reportEnded();
                                       });
}

void ReportsPage::preview() {
  // A second click while a read is running is ignored.
  if (busy()) return;
  const QString campaign = currentCampaign();
  if (campaign.isEmpty()) {
    tell(msg::kNoCampaign);
    return;
  }
  if (!database_.database()) {
    tell(QStringLiteral("Não foi possível gerar o relatório."), kNoConnection);
    return;
  }
  // Shared between the worker's work and the completion callback; it starts as an error with an
  // empty message, so it reads as a failure unless the work stored a result.
  auto read = std::make_shared<Result<ReportData>>(Status::Error(QString()));
  // The kind is read now, so changing the radio buttons during the read does not change this
  // report.
  const ReportKind k = kind();
  startWork(
      QStringLiteral("Lendo o relatório da campanha %1...").arg(campaign),
      [read, campaign, k](DatabaseWorker::Context& context) {
        *read = readReport(context.database(), campaign, k);
      },
      [this, read](const Status& opened) {
        // A failure to open the worker's connection is reported first; only when it opened is the
        // read's own message shown, for example a statement on a dropped result table naming that
        // table.
        if (!opened || !*read) {
          tell(QStringLiteral("Não foi possível gerar o relatório."),
               opened ? read->message() : opened.message());
          return;
        }
        // The issue moment is taken when the read ends, not when Gerar was clicked; an empty
        // preview_ means the data is read but not shown.
        if (preview_) preview_(**read, scheduler_.now());
      });
}

void ReportsPage::exportText() {
  if (busy()) return;
  // The file is asked for before anything else: without a saveFile callback, or when the dialog is
  // cancelled, the name is empty and the export stops without any message.
  const QString file =
      dialogs_.saveFile ? dialogs_.saveFile(QStringLiteral("Exportar Txt"), QStringLiteral("*.txt"))
                        : QString();
  if (file.isEmpty()) return;
  const QString campaign = currentCampaign();
  if (campaign.isEmpty()) {
    tell(msg::kNoCampaign);
    return;
  }
  if (!database_.database()) {
    tell(msg::kNotExported + file, kNoConnection);
    return;
  }
  // On success holds the text to show the operator, shown as it is below.
  auto done = std::make_shared<Result<QString>>(Status::Error(QString()));
  const ReportKind k = kind();
  startWork(
      QStringLiteral("Exportando a campanha %1...").arg(campaign),
      [done, campaign, k, file](DatabaseWorker::Context& context) {
        *done = exportReport(context.database(), campaign, k, file);
      },
      [this, done, file](const Status& opened) {
        if (!opened || !*done) {
          // Same order as in preview: a failed opening wins, otherwise the export's own message;
          // both get the file name after kNotExported.
          tell(msg::kNotExported + file, opened ? done->message() : opened.message());
          return;
        }
        tell(**done);
      });
}

}  // namespace doruzudo
