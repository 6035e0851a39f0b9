/*
 * Builds the print preview for a campaign report: it sets the report's page layout and document
 * name on the caller's printer, then wires the dialog's paint requests to renderReport with the
 * captured data and issue moment, so every repaint or print draws the same report again.
 */
#include "dialer/shell/ui/reports_preview.h"

#include <QPrintPreviewDialog>
#include <QPrinter>

namespace doruzudo {

std::unique_ptr<QPrintPreviewDialog> makeReportPreview(const ReportData& data, QPrinter& printer,
                                                       const QDate& issuedDate,
                                                       const QTime& issuedTime, QWidget* parent,
                                                       std::function<void(const Status&)> failed) {
  setReportPageLayout(printer);
  printer.setDocName(data.kind == ReportKind::General
                         ? QStringLiteral("Relatório de Campanha")
                         : QStringLiteral("Relatório de Campanha Agregado"));
  auto dialog = std::make_unique<QPrintPreviewDialog>(&printer, parent);
  dialog->setObjectName(QStringLiteral("ReportPreview"));
  dialog->setWindowTitle(QStringLiteral("Relatório da campanha: ") + data.campaign);
  QObject::connect(dialog.get(), &QPrintPreviewDialog::paintRequested, dialog.get(),
                   [data, issuedDate, issuedTime, failed](QPrinter* target) {
                     // The data is captured by copy, so it stays usable after the caller's
                     // ReportData is gone; a failed render is passed to `failed` only when one was
                     // given.
                     Status drawn = renderReport(data, *target, issuedDate, issuedTime);
                     if (!drawn && failed) failed(drawn);
                   });
  return dialog;
}

}  // namespace doruzudo
