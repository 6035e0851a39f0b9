// ReportsPage: the page "Relatórios": campaigns generated in a period, and
// for the chosen one the "Geral" or "Resumido" report, previewed (and printed
// or saved as PDF from the preview) or appended to a text file.
//
// The search runs on the dialer's connection (a short statement); reading a
// report and exporting it run on a DatabaseWorker with their own connection
// and a progress dialog, so a large campaign does not stall the lines while
// its rows are read. A statement that fails shows why. A reconnection of the
// database (folder changed) empties the grid: its campaigns belong to the
// old file.
//
// Threads: main thread only.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "common/scheduler.h"
#include "dialer/campaigns/database_connection.h"
#include "dialer/campaigns/database_worker.h"
#include "dialer/campaigns/report_pdf.h"
#include "dialer/shell/ui/office_message.h"

class QDateEdit;
class QProgressDialog;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace doruzudo {

class ReportsPage final : public QWidget {
  Q_OBJECT

 public:
  // Shows a report's preview and returns when it is closed; the default
  // opens the print preview dialog modally.
  using Preview = std::function<void(const ReportData& data, const QDateTime& issued)>;

  ReportsPage(DatabaseConnection& database, Scheduler& scheduler, OfficeDialogs dialogs,
              QWidget* parent = nullptr);
  ~ReportsPage() override;

  void setPreview(Preview preview) { preview_ = std::move(preview); }

  // Button23Click, Button24Click, Button28Click.
  void search();
  void preview();
  void exportText();

  // The campaign of the grid's current row; empty without one.
  QString currentCampaign() const;
  bool busy() const { return worker_ && !worker_->done(); }

 Q_SIGNALS:
  // A report was read and previewed, or an export ended, or either failed.
  void reportEnded();

 private:
  ReportKind kind() const;
  void clearGrid();
  void startWork(const QString& label, DatabaseWorker::Work work,
                 std::function<void(const Status& opened)> done);
  void tell(const QString& text, const QString& detail = {});

  DatabaseConnection& database_;
  Scheduler& scheduler_;
  OfficeDialogs dialogs_;
  Preview preview_;
  QDateEdit* Data_ = nullptr;
  QDateEdit* Data1_ = nullptr;
  QTableWidget* DBGrid1_ = nullptr;
  QRadioButton* geral_ = nullptr;
  QRadioButton* resumido_ = nullptr;
  QPushButton* Button24_ = nullptr;
  QPushButton* Button28_ = nullptr;
  QProgressDialog* progress_ = nullptr;
  std::unique_ptr<DatabaseWorker> worker_;
};

}  // namespace doruzudo
