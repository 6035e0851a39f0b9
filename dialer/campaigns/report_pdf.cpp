/*
 * Turns a campaign's call data into a paged Letter report. readReport loads either the per-row
 * results or the status totals, renderReport sets the page layout and paints through a
 * PainterCanvas, and writeReportPdf joins the two into a 300-dpi PDF file. PainterCanvas takes
 * positions and sizes in millimetres inside the margins and scales them to device units. It
 * remembers the font it last set, so repeated text in the same font costs no painter calls.
 */
#include "dialer/campaigns/report_pdf.h"

#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <algorithm>

namespace doruzudo {

void setReportPageLayout(QPagedPaintDevice& device) {
  const double m = report_layout::kMarginMm;
  // Every report page has the same margin on all four sides, in millimetres.
  device.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait,
                                   QMarginsF(m, m, m, m), QPageLayout::Millimeter));
}

PainterCanvas::PainterCanvas(QPainter& painter, QPagedPaintDevice& device)
    : PainterCanvas(painter, device.pageLayout().paintRect(QPageLayout::Millimeter).size(),
                    painter.device()->logicalDpiX() / 25.4, [&device] { device.newPage(); }) {}

PainterCanvas::PainterCanvas(QPainter& painter, QSizeF pageMm, double unitsPerMm,
                             std::function<void()> newPage)
    : painter_(painter), newPage_(std::move(newPage)), pageMm_(pageMm), unitsPerMm_(unitsPerMm) {}

QRectF PainterCanvas::toDevice(const QRectF& mm) const {
  return QRectF(mm.x() * unitsPerMm_, mm.y() * unitsPerMm_, mm.width() * unitsPerMm_,
                mm.height() * unitsPerMm_);
}

QPointF PainterCanvas::toDevice(const QPointF& mm) const {
  return mm * unitsPerMm_;
}

void PainterCanvas::drawText(const QRectF& box, int flags, const QString& text,
                             const ReportFont& font) {
  if (text.isEmpty()) return;
  // A report draws a few fonts a hundred thousand times: each is made once
  // and set only when it changes.
  if (!currentFont_ || !(*currentFont_ == font)) {
    auto cached =
        std::find_if(fonts_.begin(), fonts_.end(), [&](const auto& f) { return f.first == font; });
    if (cached == fonts_.end()) {
      QFont f(QStringLiteral("Arial"));
      f.setPointSizeF(font.points);
      f.setBold(font.bold);
      f.setItalic(font.italic);
      cached = fonts_.insert(fonts_.end(), {font, f});
    }
    painter_.setFont(cached->second);
    painter_.setPen(Qt::black);
    currentFont_ = font;
  }
  // Without Qt::TextDontClip a text that does not fit is clipped to its box.
  painter_.drawText(toDevice(box), flags & ~Qt::TextDontClip, text);
}

void PainterCanvas::drawLine(const QPointF& from, const QPointF& to) {
  // The line width is 0.2 mm converted to device units, about 2.4 units at 300 dpi.
  painter_.setPen(QPen(Qt::black, 0.2 * unitsPerMm_));
  painter_.drawLine(toDevice(from), toDevice(to));
  currentFont_.reset();  // the text pen goes back before the next text
}

void PainterCanvas::fillRect(const QRectF& box, const QColor& color) {
  if (color == Qt::white) return;  // the paper is white already: half the bands cost nothing
  painter_.fillRect(toDevice(box), color);
}

void PainterCanvas::newPage() {
  if (newPage_) newPage_();
  currentFont_.reset();  // a new page may start with a fresh painter state
}

Result<ReportData> readReport(CallDatabase& db, const QString& campaign, ReportKind kind) {
  // An empty campaign name fails before the database is touched.
  if (campaign.isEmpty()) return Status::Error(report_messages::kNoCampaign);
  ReportData data;
  data.kind = kind;
  data.campaign = campaign;
  // A General report reads only the rows and any other kind only the totals; the field it does not
  // use stays empty.
  if (kind == ReportKind::General) {
    auto read = db.resultRows(campaign);
    if (!read) return read.status();
    data.rows = std::move(*read);
  } else {
    auto read = db.statusTotals(campaign);
    if (!read) return read.status();
    data.totals = std::move(*read);
  }
  return data;
}

Status renderReport(const ReportData& data, QPagedPaintDevice& device, const QDate& issuedDate,
                    const QTime& issuedTime) {
  setReportPageLayout(device);
  QPainter painter;
  // When begin fails, the status is returned without painting anything.
  if (!painter.begin(&device)) return Status::Error(QStringLiteral("cannot paint the report"));
  PainterCanvas canvas(painter, device);
  if (data.kind == ReportKind::General) {
    paintGeneralReport(canvas, data.campaign, data.rows);
  } else {
    paintSummaryReport(canvas, data.campaign, data.totals, issuedDate, issuedTime);
  }
  if (!painter.end()) return Status::Error(QStringLiteral("cannot finish the report"));
  return Status::Ok();
}

Status writeReportPdf(CallDatabase& db, const QString& campaign, ReportKind kind,
                      const QString& fileName, const QDate& issuedDate, const QTime& issuedTime) {
  auto data = readReport(db, campaign, kind);
  if (!data) return data.status();
  QPdfWriter writer(fileName);
  // 300 dpi gives the canvas a scale of about 11.81 units per millimetre.
  writer.setResolution(300);
  writer.setTitle(kind == ReportKind::General ? QStringLiteral("Relatório de Campanha")
                                              : QStringLiteral("Relatório de Campanha Agregado"));
  // Any render failure is reported as kNotExported followed by the file name, in place of the
  // painter's own message.
  if (!renderReport(*data, writer, issuedDate, issuedTime)) {
    return Status::Error(report_messages::kNotExported + fileName);
  }
  return Status::Ok();
}

}  // namespace doruzudo
