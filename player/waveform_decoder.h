// WaveformDecoder: decodes a recording once, in the background of the event
// loop, into its Waveform. QtWaveformDecoder uses Qt Multimedia's decoder
// (GStreamer: WAV, MP3); tests use a fake.
//
// Threads: main thread only; the signals arrive on it.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "player/waveform.h"

class QAudioDecoder;

namespace doruzudo {

class WaveformDecoder : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  ~WaveformDecoder() override = default;

  // Starts decoding `file`; decoded() or failed() follows once.
  virtual void decode(const QString& file) = 0;

 Q_SIGNALS:
  void decoded(const doruzudo::Waveform& waveform);
  void failed(const QString& message);
};

using WaveformDecoderFactory = std::function<std::unique_ptr<WaveformDecoder>()>;

class QtWaveformDecoder final : public WaveformDecoder {
  Q_OBJECT

 public:
  explicit QtWaveformDecoder(QObject* parent = nullptr);
  ~QtWaveformDecoder() override;
  void decode(const QString& file) override;

 private:
  void readBuffer();

  QAudioDecoder* decoder_;
  PeakAccumulator peaks_;
  std::vector<float> scratch_;
  bool done_ = false;
};

}  // namespace doruzudo
