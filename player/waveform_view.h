// WaveformView: draws a recording's waveform (its peaks, the part already
// played in a darker colour) and the play position; a click or a drag asks to
// seek to that point.
//
// Threads: main thread only.
#pragma once

#include <QWidget>

#include "player/waveform.h"

namespace doruzudo {

class WaveformView final : public QWidget {
  Q_OBJECT

 public:
  explicit WaveformView(QWidget* parent = nullptr);

  void setWaveform(const Waveform& waveform);
  // "Carregando..." while decoding; the reason when it failed.
  void setMessage(const QString& message);
  // The length seeks refer to (the player's, once known).
  void setDuration(qint64 ms);
  void setPosition(qint64 ms);
  qint64 duration() const { return duration_; }
  qint64 position() const { return position_; }
  bool hasWaveform() const { return !waveform_.blocks.empty(); }

 Q_SIGNALS:
  void seekRequested(qint64 ms);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  qint64 positionAt(int x) const;
  int xOf(qint64 ms) const;

  Waveform waveform_;
  QString message_;
  qint64 duration_ = 0;
  qint64 position_ = 0;
};

}  // namespace doruzudo
