/*
 * Draws a MonitorTap in three ways, as spectrum bars, a waveform and a volume bar with a peak
 * line. MonitorPanel owns the tap and lends it to one channel's ChannelAudioCore at a time. The
 * three views repaint on a scheduler timer. To change channels, the panel detaches the tap from
 * the old channel, clears it, attaches it to the new channel, and updates the caption. Decibels
 * become heights along a straight line from a floor up to 0 dBFS.
 */
#include "dialer/shell/ui/principal_monitor.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <algorithm>

#include "dialer/line/audio/channel_audio_core.h"
#include "dialer/shell/ui/control_names.h"

namespace doruzudo {

namespace {

// The spectrum reaches 100 dB below full scale and the volume only 60 dB, so quiet speech still
// moves the volume bar.
constexpr double kSpectrumFloorDb = -100;
constexpr double kVolumeFloorDb = -60;
const QColor kBackground(0x10, 0x14, 0x18);
const QColor kTrace(0x40, 0xe0, 0x60);
const QColor kGrid(0x30, 0x38, 0x40);

// 0 at `floorDb`, 1 at 0 dBFS.
double share(double db, double floorDb) {
  // With floorDb -60, -30 dB gives (−30+60)/60 = 0.5; values under the floor give 0 and values
  // over 0 dBFS give 1.
  return std::clamp((db - floorDb) / -floorDb, 0.0, 1.0);
}

}  // namespace

MonitorView::MonitorView(Kind kind, const MonitorTap& tap, QWidget* parent)
    : QWidget(parent), kind_(kind), tap_(tap) {
  // paintEvent fills the whole rectangle first, so Qt need not clear it.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(kind == Kind::Volume ? QSize(28, 96) : QSize(120, 96));
}

void MonitorView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), kBackground);
  p.setPen(kGrid);
  // Three grid lines, at a quarter, half and three quarters of the height.
  for (int i = 1; i < 4; ++i) p.drawLine(0, height() * i / 4, width(), height() * i / 4);
  switch (kind_) {
    case Kind::Spectrum:
      drawSpectrum(p);
      break;
    case Kind::Wave:
      drawWave(p);
      break;
    case Kind::Volume:
      drawVolume(p);
      break;
  }
}

void MonitorView::drawSpectrum(QPainter& p) {
  // The tap is asked for 64 bands; at width 128 each slot is 2 px, and each bar 1 px wide with a 1
  // px gap.
  const std::vector<double> bands = tap_.spectrum(64);
  const double w = double(width()) / double(bands.size());
  for (size_t i = 0; i < bands.size(); ++i) {
    const int h = int(share(bands[i], kSpectrumFloorDb) * height());
    p.fillRect(QRectF(i * w + 1, height() - h, std::max(1.0, w - 1), h), kTrace);
  }
}

void MonitorView::drawWave(QPainter& p) {
  // One point per pixel column, and at least one, even when the width is 0.
  const std::vector<MonitorTap::WavePoint> points = tap_.waveform(std::max(1, width()));
  const double mid = height() / 2.0;
  p.setPen(kTrace);
  for (size_t x = 0; x < points.size(); ++x) {
    // Samples are scaled around the middle: +1 reaches the top and -1 the bottom, and each column
    // is a line from its max to its min.
    p.drawLine(QPointF(x, mid - points[x].max * mid), QPointF(x, mid - points[x].min * mid));
  }
}

void MonitorView::drawVolume(QPainter& p) {
  const MonitorTap::Level level = tap_.level();
  // The bar is the RMS level filled from the bottom; the yellow line marks the peak on the same
  // scale.
  const int h = int(share(level.rmsDb, kVolumeFloorDb) * height());
  p.fillRect(QRect(2, height() - h, width() - 4, h), kTrace);
  const int peak = height() - int(share(level.peakDb, kVolumeFloorDb) * height());
  p.setPen(Qt::yellow);
  p.drawLine(2, peak, width() - 3, peak);
}

MonitorPanel::MonitorPanel(Scheduler& scheduler, AudioOf audioOf, QWidget* parent)
    : QWidget(parent), audioOf_(std::move(audioOf)) {
  setObjectName(QStringLiteral("PanelMonitor"));
  caption_ = captionLabel(QStringLiteral("lbCanalMoni"), MonitorTap::caption(1));
  QFont bold = caption_->font();
  bold.setBold(true);
  caption_->setFont(bold);
  views_[0] = named(new MonitorView(MonitorView::Kind::Spectrum, tap_), QStringLiteral("Spectrum"),
                    QStringLiteral("Espectro"));
  views_[1] = named(new MonitorView(MonitorView::Kind::Wave, tap_), QStringLiteral("Wave"),
                    QStringLiteral("Forma de onda"));
  views_[2] = named(new MonitorView(MonitorView::Kind::Volume, tap_), QStringLiteral("Volume"),
                    QStringLiteral("Volume"));
  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(caption_, 0, 0, 1, 3);
  layout->addWidget(views_[0], 1, 0);
  layout->addWidget(views_[1], 1, 1);
  layout->addWidget(views_[2], 1, 2);
  layout->setColumnStretch(0, 3);
  layout->setColumnStretch(1, 3);
  // The panel starts on channel 1; the redraw inside monitorChannel does nothing yet, since the
  // panel is not shown.
  monitorChannel(1);
  redraw_ = scheduler.createTimer(QStringLiteral("Monitor"), kRedrawMs, [this] { redraw(); });
  redraw_->start();
}

MonitorPanel::~MonitorPanel() {
  // Detaches the tap, which dies with the panel, from the channel that still points at it.
  if (channel_ != 0) audioOf_(channel_).setMonitorTap(nullptr);
}

void MonitorPanel::monitorChannel(int channel) {
  // channel_ 0 means no channel holds the tap yet.
  if (channel_ != 0) audioOf_(channel_).setMonitorTap(nullptr);
  // Clearing keeps the old channel's data from showing under the new caption.
  tap_.clear();
  channel_ = channel;
  audioOf_(channel).setMonitorTap(&tap_);
  setCaption(caption_, MonitorTap::caption(channel));
  redraw();
}

void MonitorPanel::redraw() {
  // While hidden, the timer keeps running, but nothing repaints.
  if (!isVisible()) return;
  for (MonitorView* view : views_) view->update();
}

}  // namespace doruzudo
