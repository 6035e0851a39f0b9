// The print preview of a campaign report: the report engine's preview dialog
// over the report renderer, from which the operator prints or saves a PDF
// (the dialog's own print button; "Imprimir em arquivo" with a PDF printer).
//
// Threads: main thread only.
#pragma once

#include <QDate>
#include <QTime>
#include <functional>
#include <memory>

#include "dialer/campaigns/report_pdf.h"

class QPrintPreviewDialog;
class QPrinter;
class QWidget;

namespace doruzudo {

// A preview dialog (not yet shown) that draws `data` with the summary's issue
// moment `issuedDate`/`issuedTime` whenever it paints (the preview, a print),
// on Letter paper; `failed` hears why a printer could not be painted.
// `printer` must outlive the dialog.
std::unique_ptr<QPrintPreviewDialog> makeReportPreview(
    const ReportData& data, QPrinter& printer, const QDate& issuedDate, const QTime& issuedTime,
    QWidget* parent, std::function<void(const Status& why)> failed = {});

}  // namespace doruzudo
