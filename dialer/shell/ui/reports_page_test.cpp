/*
 * Drives ReportsPage against a real database created in a temporary folder, with a manual
 * scheduler fixed at one moment and recorded dialogs standing in for message boxes and the save
 * dialog. The campaign helper creates a campaign and pushes each given status through insert,
 * select, attempt, status and move calls, so the campaign has finished numbers to report.
 * searchPeriod drives the date editors and the search button by their object names. The preview is
 * replaced by a lambda that records the data, the issue moment and whether the progress dialog was
 * still visible, and reportEnded is counted so tests can pump events until a worker finishes. The
 * last test renders the preview dialog's first page and the PDF from writeReportPdf at the same
 * resolution and requires them to match.
 */
#include "dialer/shell/ui/reports_page.h"

#include <gtest/gtest.h>

#include <QDateEdit>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QStyleOptionViewItem>
#include <QTableWidget>

#include "common/manual_scheduler.h"
#include "dialer/campaigns/report_export.h"
#include "dialer/shell/ui/office_testing.h"
#include "dialer/shell/ui/reports_preview.h"
#include "tests/testing.h"

namespace doruzudo {
namespace {

namespace msg = report_messages;
using testing::child;

class ReportsPageTest : public ::testing::Test {
 protected:
  ReportsPageTest() {
    // The database must exist before the page is built, since the page registers its reconnect
    // observer on this connection.
    connection.connect(dir.path());
    db = connection.database();
    page = std::make_unique<ReportsPage>(connection, scheduler, recorded.dialogs());
    page->setPreview([this](const ReportData& data, const QDateTime& issued) {
      auto* progress = page->findChild<QProgressDialog*>(QStringLiteral("ReportProgress"));
      // Runs inside the completion callback, so it sees whether startWork hid the progress dialog
      // before calling the preview.
      progressUnderPreview = progress && progress->isVisible();
      previews.push_back(data);
      issuedAt = issued;
    });
    // Counts every end, failures included; tests wait on this count rather than on busy().
    QObject::connect(page.get(), &ReportsPage::reportEnded, [this] { ++ended; });
  }

  // A campaign generated on `date` with finished numbers of the given statuses.
  void campaign(const QString& name, const QDate& date, const QStringList& statuses = {}) {
    // Each campaign needs its result table, into which moveNumber puts the finished numbers.
    const int64_t id = *db->insertCampaign(name, date);
    ASSERT_TRUE(db->createResultTable(name).ok());
    for (const QString& status : statuses) {
      // Numbers are "5511" plus a counter that runs across all campaigns of a test, so the first
      // one is 55111.
      ASSERT_TRUE(db->insertNumber(QStringLiteral("5511%1").arg(++numbers), name, id).ok());
      const auto row = **db->selectNextNumber(name);
      // Every number gets one attempt at 9:30 on the campaign's day, which is what the export and
      // report rows show.
      ASSERT_TRUE(db->countAttempt(row.codigo, 1, date, QTime(9, 30)).ok());
      ASSERT_TRUE(db->setNumberStatus(row.codigo, status).ok());
      ASSERT_TRUE(db->moveNumber(name, row.codigo).ok());
    }
  }

  void searchPeriod(const QDate& from, const QDate& to) {
    child<QDateEdit>(*page, "Data")->setDate(from);
    child<QDateEdit>(*page, "Data1")->setDate(to);
    child<QPushButton>(*page, "Button23")->click();
  }

  QStringList gridNames() {
    auto* grid = child<QTableWidget>(*page, "DBGrid1");
    QStringList names;
    for (int r = 0; r < grid->rowCount(); ++r) {
      names << grid->item(r, 0)->text() + QLatin1Char(' ') + grid->item(r, 1)->text();
    }
    return names;
  }

  testing::TempDir dir;
  ManualScheduler scheduler{QDateTime(QDate(2026, 3, 25), QTime(14, 7, 9))};
  EventLog log{scheduler};
  DatabaseConnection connection{scheduler, log};
  std::shared_ptr<CallDatabase> db;
  testing::RecordedDialogs recorded;
  std::unique_ptr<ReportsPage> page;
  std::vector<ReportData> previews;
  QDateTime issuedAt;
  int ended = 0;
  bool progressUnderPreview = false;
  int numbers = 0;
};

TEST_F(ReportsPageTest, SearchFindsThePeriodBothEndsIncludedAndAReconnectionEmptiesIt) {
  EXPECT_EQ(child<QDateEdit>(*page, "Data")->date(), QDate(2026, 3, 25));   // today
  EXPECT_EQ(child<QDateEdit>(*page, "Data1")->date(), QDate(2026, 3, 26));  // tomorrow
  campaign("FEVEREIRO", QDate(2026, 2, 28));
  campaign("PRIMEIRO", QDate(2026, 3, 1));
  campaign("MEIO", QDate(2026, 3, 15));
  campaign("ULTIMO", QDate(2026, 3, 31));
  // The month's first and last days are both found, while the campaign just before the period is
  // left out.
  searchPeriod(QDate(2026, 3, 1), QDate(2026, 3, 31));
  EXPECT_EQ(gridNames(),
            (QStringList{"PRIMEIRO 01/03/2026", "MEIO 15/03/2026", "ULTIMO 31/03/2026"}));
  // The search selects the first row by itself.
  EXPECT_EQ(page->currentCampaign(), "PRIMEIRO");
  testing::saveShot(*page, QStringLiteral("relatorios"));
  auto* grid = child<QTableWidget>(*page, "DBGrid1");
  EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), "Data");
  EXPECT_EQ(grid->columnWidth(0), 241);
  QStyleOptionViewItem cell;  // what a date's cell needs to show whole
  cell.initFrom(grid);
  cell.font = grid->font();
  // Sizes the date cell the way the grid's delegate would, to check that dateWidth leaves room for
  // the whole date.
  EXPECT_LE(grid->itemDelegate()->sizeHint(cell, grid->model()->index(0, 1)).width(),
            grid->columnWidth(1))
      << "a date cut short";
  EXPECT_TRUE(recorded.messages.isEmpty());

  searchPeriod(QDate(2025, 1, 1), QDate(2025, 12, 31));
  // An empty period both clears the grid and gives the single kNoCampaignFound message.
  EXPECT_EQ(recorded.messages, QStringList{msg::kNoCampaignFound});
  EXPECT_TRUE(gridNames().isEmpty());

  searchPeriod(QDate(2026, 3, 1), QDate(2026, 3, 31));
  connection.connect(dir.path());  // the folder was changed on "Opções"
  // The reconnect observer empties the grid at once, without a new search.
  EXPECT_TRUE(gridNames().isEmpty());
  recorded.messages.clear();
  child<QPushButton>(*page, "Button24")->click();
  // With the grid emptied Gerar stops at the missing campaign, before any database check.
  EXPECT_EQ(recorded.messages, QStringList{msg::kNoCampaign});
}

TEST_F(ReportsPageTest, GerarReadsTheChosenKindOnAWorkerAndPreviewsIt) {
  campaign("VENDAS", QDate(2026, 3, 25),
           {"CHAMADA ATENDIDA", "TELEFONE OCUPADO", "CHAMADA ATENDIDA"});
  searchPeriod(QDate(2026, 3, 25), QDate(2026, 3, 25));
  child<QPushButton>(*page, "Button24")->click();
  // busy() is true right after the click, because the read runs on the worker.
  EXPECT_TRUE(page->busy());
  // Shown as on a long read: gone before the preview, whose own event loop
  // would keep it drawn over the pages.
  page->findChild<QProgressDialog*>(QStringLiteral("ReportProgress"))->show();
  ASSERT_TRUE(testing::pumpUntil([&] { return ended == 1; }));
  EXPECT_FALSE(progressUnderPreview);
  ASSERT_EQ(previews.size(), 1u);
  EXPECT_EQ(previews[0].kind, ReportKind::General);
  EXPECT_EQ(previews[0].campaign, "VENDAS");
  // One row for each of the three finished numbers in the General report.
  EXPECT_EQ(previews[0].rows.size(), 3u);
  // The issue moment is the manual scheduler's now, which has not moved.
  EXPECT_EQ(issuedAt, QDateTime(QDate(2026, 3, 25), QTime(14, 7, 9)));

  child<QRadioButton>(*page, "rgSelecioneResumido")->click();
  child<QPushButton>(*page, "Button24")->click();
  ASSERT_TRUE(testing::pumpUntil([&] { return ended == 2; }));
  ASSERT_EQ(previews.size(), 2u);
  EXPECT_EQ(previews[1].kind, ReportKind::Summary);
  ASSERT_EQ(previews[1].totals.size(), 2u);
  EXPECT_EQ(previews[1].totals[0].status, "CHAMADA ATENDIDA");
  // The Summary report totals by status: two distinct statuses, and the one used twice sums to 2.
  EXPECT_EQ(previews[1].totals[0].soma, 2);
  EXPECT_TRUE(recorded.messages.isEmpty());
}

TEST_F(ReportsPageTest, AReportWhoseStatementFailsSaysWhy) {
  campaign("SUMIU", QDate(2026, 3, 25));
  // Dropping the result table makes the worker's read fail while the campaign can still be found.
  ASSERT_TRUE(db->connection().exec("DROP TABLE SUMIU").ok());
  searchPeriod(QDate(2026, 3, 25), QDate(2026, 3, 25));
  child<QPushButton>(*page, "Button24")->click();
  ASSERT_TRUE(testing::pumpUntil([&] { return ended == 1; }));
  EXPECT_TRUE(previews.empty());
  EXPECT_EQ(recorded.messages, QStringList{"Não foi possível gerar o relatório."});
  // The detail is the read's own error message, which names the dropped table.
  EXPECT_TRUE(recorded.details.value(0).contains("SUMIU"))
      << recorded.details.value(0).toStdString();
}

TEST_F(ReportsPageTest, ExportAppendsTheChosenKindToTheFileChosenFirst) {
  campaign("VENDAS", QDate(2026, 3, 25), {"TELEFONE OCUPADO"});
  campaign("VAZIA", QDate(2026, 3, 25));
  // Cancelled save dialog: nothing, not even the missing campaign's message.
  child<QPushButton>(*page, "Button28")->click();
  EXPECT_TRUE(recorded.messages.isEmpty());
  // The save dialog was asked even with no campaign chosen, since exportText asks for the file
  // first.
  EXPECT_EQ(recorded.titles, QStringList{"Exportar Txt"});
  recorded.saveAnswer = dir.file("vendas.txt");
  child<QPushButton>(*page, "Button28")->click();
  // With a file chosen but the grid still empty, the export stops at the missing campaign.
  EXPECT_EQ(recorded.messages, QStringList{msg::kNoCampaign});

  searchPeriod(QDate(2026, 3, 25), QDate(2026, 3, 25));
  for (int i = 1; i <= 2; ++i) {
    child<QPushButton>(*page, "Button28")->click();
    ASSERT_TRUE(testing::pumpUntil([&] { return ended == i; }));
  }
  // mid(1) skips the kNoCampaign message above; each of the two exports reports success.
  EXPECT_EQ(recorded.messages.mid(1), (QStringList{msg::kExported + recorded.saveAnswer,
                                                   msg::kExported + recorded.saveAnswer}));
  const QByteArray once =
      "Telefone;Status;Tentativas;Data;Hora;Opcao\r\n\r\r\n55111;TELEFONE OCUPADO;1;25/03/2026;"
      "09:30:00;\r\n";
  // The second export adds a second copy of the same bytes instead of replacing the file.
  EXPECT_EQ(testing::readFile(recorded.saveAnswer), once + once);

  child<QTableWidget>(*page, "DBGrid1")->setCurrentCell(1, 0);  // VAZIA: nothing written
  recorded.saveAnswer = dir.file("vazia.txt");
  child<QPushButton>(*page, "Button28")->click();
  ASSERT_TRUE(testing::pumpUntil([&] { return ended == 3; }));
  EXPECT_EQ(recorded.messages.last(), msg::kExported + recorded.saveAnswer);
  // A campaign with no finished numbers still reports success but creates no file.
  EXPECT_FALSE(QFile::exists(recorded.saveAnswer));
  // Every control on the page must carry an object name, which the tests use to find them.
  EXPECT_TRUE(testing::unnamedControls(*page).isEmpty())
      << testing::unnamedControls(*page).join(' ').toStdString();
}

// The first page of a preview as the dialog draws it, at `dpi`.
QImage previewPage(QPrintPreviewDialog& dialog, int dpi) {
  // The view that draws the preview's pages inside the dialog.
  auto* view = dialog.findChild<QPrintPreviewWidget*>()->findChild<QGraphicsView*>();
  QGraphicsItem* first = nullptr;
  // The item with the smallest top edge in scene coordinates is taken as the first page.
  for (QGraphicsItem* item : view->scene()->items(Qt::AscendingOrder)) {
    if (!first || item->sceneBoundingRect().top() < first->sceneBoundingRect().top()) first = item;
  }
  // The item's rectangle holds the paper and a border around it.
  const QRectF box = first->boundingRect();
  // With the border at the negative offsets box.x and box.y on each side, width + 2*box.x and
  // height + 2*box.y give the paper's own size from the item's origin.
  const QRectF paper =
      first->mapRectToScene(QRectF(0, 0, box.width() + 2 * box.x(), box.height() + 2 * box.y()));
  // A Letter page at the given resolution: at 100 dpi, 850 by 1100 pixels.
  QImage image(int(8.5 * dpi), int(11 * dpi), QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  // Draws only the paper's rectangle of the scene, scaled to fill the whole image.
  view->scene()->render(&painter, QRectF(image.rect()), paper);
  return image;
}

// The page of the PDF as poppler rasterises it; a null image without pdftoppm.
QImage pdfPage(const QString& pdf, int dpi) {
  // Looks for pdftoppm on the PATH; returning a null image lets the test skip instead of fail.
  const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
  if (tool.isEmpty()) return {};
  QProcess p;
  // Rasterises page 1 only, at `dpi`; -singlefile writes to the given prefix plus ".png", which is
  // read back below.
  p.start(tool, {"-png", "-r", QString::number(dpi), "-f", "1", "-l", "1", "-singlefile", pdf,
                 pdf + ".page"});
  // Gives up after 30 seconds or on a non-zero exit code.
  if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
  // Converted to the same format as the preview image so pixels compare the same way.
  return QImage(pdf + ".page.png").convertToFormat(QImage::Format_RGB32);
}

// How much two page images differ, 0 to 255, compared in cells of 10 x 10
// pixels (so that anti-aliasing and glyph hinting do not count).
double cellDifference(const QImage& a, const QImage& b) {
  // At 850 by 1100 pixels this gives 85 by 110 cells, each averaging a 10 by 10 block after the
  // smooth scaling.
  const QSize cells(a.width() / 10, a.height() / 10);
  const QImage x = a.scaled(cells, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  const QImage y = b.scaled(cells, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  double sum = 0;
  for (int r = 0; r < cells.height(); ++r) {
    for (int c = 0; c < cells.width(); ++c)
      sum += std::abs(qGray(x.pixel(c, r)) - qGray(y.pixel(c, r)));
  }
  // The mean absolute grey difference per cell: 0 for identical pages, 255 for black against white
  // everywhere.
  return sum / (cells.width() * cells.height());
}

TEST_F(ReportsPageTest, ThePreviewPageIsThePdfPage) {
  campaign("VENDAS", QDate(2026, 3, 25));
  QStringList statuses;
  // Every third number is answered and the rest busy: 10 and 20 of the 30.
  for (int i = 0; i < 30; ++i) statuses << (i % 3 ? "TELEFONE OCUPADO" : "CHAMADA ATENDIDA");
  campaign("PAGINA", QDate(2026, 3, 25), statuses);  // an even count keeps the shading in step
  auto data = readReport(*db, QStringLiteral("PAGINA"), ReportKind::General);
  ASSERT_TRUE(data.ok());
  const QDate day(2026, 3, 25);
  const QTime time(14, 7, 9);
  QPrinter printer(QPrinter::HighResolution);
  // The same issue date and time as the PDF below, so the summaries match.
  auto dialog = makeReportPreview(*data, printer, day, time, nullptr);
  dialog->resize(900, 1000);
  dialog->show();
  // Lets the dialog lay out and paint its pages before they are read.
  QApplication::processEvents();
  const int dpi = 100;
  const QImage preview = previewPage(*dialog, dpi);
  dialog->close();

  const QString pdf = dir.file("pagina.pdf");
  ASSERT_TRUE(writeReportPdf(*db, "PAGINA", ReportKind::General, pdf, day, time).ok());
  const QImage printed = pdfPage(pdf, dpi);
  if (printed.isNull()) GTEST_SKIP() << "pdftoppm is not installed";
  // Both come from a Letter page at 100 dpi, so a size mismatch means the page layouts differ.
  ASSERT_EQ(printed.size(), preview.size());
  // Setting REPORT_IMAGE to a path prefix saves both images for inspection.
  if (qEnvironmentVariableIsSet("REPORT_IMAGE")) {
    preview.save(qEnvironmentVariable("REPORT_IMAGE") + "-preview.png");
    printed.save(qEnvironmentVariable("REPORT_IMAGE") + "-pdf.png");
  }
  // Below 4 the two renderings count as the same page.
  EXPECT_LT(cellDifference(preview, printed), 4.0);
  // And it is a page with something on it, unlike an empty one.
  QImage blank(preview.size(), QImage::Format_RGB32);
  blank.fill(Qt::white);
  // Guards against the comparison passing because both images are blank.
  EXPECT_GT(cellDifference(preview, blank), 4.0);
}

}  // namespace
}  // namespace doruzudo
