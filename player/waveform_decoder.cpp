/*
 * Decodes a file with Qt's QAudioDecoder into a Waveform. Each ready buffer feeds its
 * first-channel samples to a PeakAccumulator. Whichever of finished or error comes first emits
 * decoded() or failed(), and done_ keeps that to one signal per decode().
 */
#include "player/waveform_decoder.h"

#include <QAudioBuffer>
#include <QAudioDecoder>
#include <QFileInfo>
#include <QUrl>

namespace doruzudo {

QtWaveformDecoder::QtWaveformDecoder(QObject* parent)
    : WaveformDecoder(parent), decoder_(new QAudioDecoder(this)) {
  connect(decoder_, &QAudioDecoder::bufferReady, this, &QtWaveformDecoder::readBuffer);
  connect(decoder_, &QAudioDecoder::finished, this, [this] {
    // A later finished or error after the first one is ignored.
    if (done_) return;
    done_ = true;
    Q_EMIT decoded(peaks_.finish());
  });
  connect(decoder_, qOverload<QAudioDecoder::Error>(&QAudioDecoder::error), this, [this] {
    if (done_) return;
    done_ = true;
    Q_EMIT failed(decoder_->errorString());
  });
}

QtWaveformDecoder::~QtWaveformDecoder() {
  decoder_->stop();
}

void QtWaveformDecoder::decode(const QString& file) {
  // Decoding of any previous file is stopped before the accumulator and done_ are reset, so the
  // new file starts from empty peaks.
  decoder_->stop();
  peaks_ = {};
  done_ = false;
  decoder_->setSource(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()));
  decoder_->start();
}

void QtWaveformDecoder::readBuffer() {
  const QAudioBuffer buffer = decoder_->read();
  const QAudioFormat format = buffer.format();
  const int frameBytes = format.bytesPerFrame();
  // Invalid buffers, or buffers whose format has no frame size, are skipped.
  if (!buffer.isValid() || frameBytes <= 0) return;
  const auto* data = buffer.constData<char>();
  const qsizetype frames = buffer.frameCount();
  scratch_.resize(static_cast<size_t>(frames));
  // The first channel of each frame.
  for (qsizetype i = 0; i < frames; ++i) {
    // Reading at the start of each frame takes the first channel's sample, converted to a float
    // from -1 to 1.
    scratch_[static_cast<size_t>(i)] = format.normalizedSampleValue(data + i * frameBytes);
  }
  peaks_.add(scratch_, format.sampleRate());
}

}  // namespace doruzudo
