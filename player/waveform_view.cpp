/*
 * A widget that draws a waveform's peaks one column per pixel, the played part in another colour,
 * with a play-head line. Left clicks and drags become seek requests. Time maps to x through
 * duration_, which the player sets through setDuration(); setWaveform() only fills it while it is
 * still unknown. Until a waveform with blocks arrives, the message is drawn instead.
 */
#include "player/waveform_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace doruzudo {

namespace {
const QColor kBackground(0x20, 0x24, 0x2b);
const QColor kPlayed(0x4f, 0xc3, 0xf7);
const QColor kAhead(0x9e, 0xa7, 0xb3);
const QColor kHead(0xff, 0xb3, 0x00);
}  // namespace

WaveformView::WaveformView(QWidget* parent) : QWidget(parent) {
  setMinimumHeight(60);
  setCursor(Qt::PointingHandCursor);
}

void WaveformView::setWaveform(const Waveform& waveform) {
  waveform_ = waveform;
  message_.clear();
  // The decoded length is used only when the player has not yet reported one; a known player
  // length wins.
  if (duration_ <= 0) duration_ = waveform.durationMs;
  update();
}

void WaveformView::setMessage(const QString& message) {
  message_ = message;
  update();
}

void WaveformView::setDuration(qint64 ms) {
  // Non-positive lengths are ignored, keeping the last known one, but the view still repaints.
  if (ms > 0) duration_ = ms;
  update();
}

void WaveformView::setPosition(qint64 ms) {
  position_ = ms;
  update();
}

// The mapping is linear over 0 to width − 1 and clamped to the widget. For example, width 101,
// duration 5000 ms and x 50 give 2500 ms.
qint64 WaveformView::positionAt(int x) const {
  if (duration_ <= 0 || width() <= 1) return 0;
  const int clamped = std::clamp(x, 0, width() - 1);
  return duration_ * clamped / (width() - 1);
}

int WaveformView::xOf(qint64 ms) const {
  if (duration_ <= 0 || width() <= 1) return 0;
  // This is the inverse of positionAt(); the time is clamped to 0..duration and the division
  // rounds down.
  return static_cast<int>(std::clamp<qint64>(ms, 0, duration_) * (width() - 1) / duration_);
}

void WaveformView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), kBackground);
  const int mid = height() / 2;
  if (!hasWaveform()) {
    painter.setPen(kAhead);
    painter.drawText(rect(), Qt::AlignCenter, message_);
    return;
  }
  const std::vector<Peak> peaks = peaksForColumns(waveform_, width());
  const int head = xOf(position_);
  // Two pixels are kept free at top and bottom. For example, height 64 gives half = 30, so a peak
  // of 1 reaches y = 32 − 30 = 2.
  const float half = static_cast<float>(height() - 4) / 2.0f;
  for (int x = 0; x < static_cast<int>(peaks.size()); ++x) {
    // Columns up to and including the play head are drawn as played.
    painter.setPen(x <= head ? kPlayed : kAhead);
    const int top = mid - static_cast<int>(peaks[x].high * half);
    const int bottom = mid - static_cast<int>(peaks[x].low * half);
    painter.drawLine(x, top, x, std::max(top, bottom));
  }
  painter.setPen(kHead);
  painter.drawLine(head, 0, head, height());
}

void WaveformView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || duration_ <= 0) return;
  Q_EMIT seekRequested(positionAt(event->position().toPoint().x()));
}

void WaveformView::mouseMoveEvent(QMouseEvent* event) {
  // Moves are used only while the left button is held, which makes dragging seek continuously.
  if (!(event->buttons() & Qt::LeftButton) || duration_ <= 0) return;
  Q_EMIT seekRequested(positionAt(event->position().toPoint().x()));
}

}  // namespace doruzudo
