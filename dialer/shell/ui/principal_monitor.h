// The monitor of the page "Principal": the caption lbCanalMoni and the three
// views Spectrum, Wave and Volume, drawing the MonitorTap that one channel's
// input stream feeds. monitorChannel(n) moves the tap to channel n (the
// window starts on channel 1). The views redraw every kRedrawMs while shown.
//
// Threads: main thread only.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "common/scheduler.h"
#include "dialer/line/audio/monitor_tap.h"

class QLabel;

namespace doruzudo {

class ChannelAudioCore;

// One view over the tap; what it draws depends on its kind.
class MonitorView : public QWidget {
 public:
  enum class Kind { Spectrum, Wave, Volume };
  MonitorView(Kind kind, const MonitorTap& tap, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void drawSpectrum(QPainter& p);
  void drawWave(QPainter& p);
  void drawVolume(QPainter& p);

  Kind kind_;
  const MonitorTap& tap_;
};

class MonitorPanel : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kRedrawMs = 100;
  using AudioOf = std::function<ChannelAudioCore&(int channel)>;

  MonitorPanel(Scheduler& scheduler, AudioOf audioOf, QWidget* parent = nullptr);
  ~MonitorPanel() override;

  // lbNumC<n>Click: the views show channel n; the caption says so.
  void monitorChannel(int channel);
  int channel() const { return channel_; }
  const MonitorTap& tap() const { return tap_; }
  QLabel* caption() const { return caption_; }

 private:
  void redraw();

  AudioOf audioOf_;
  MonitorTap tap_;
  int channel_ = 0;
  QLabel* caption_;
  MonitorView* views_[3];
  std::unique_ptr<Timer> redraw_;
};

}  // namespace doruzudo
