/*
 * Builds a recording's peaks from decoded audio and reduces them to drawing columns. add() folds
 * samples into fixed-length blocks, and the unfinished block is kept between calls, so buffers of
 * any size join seamlessly. finish() closes a copy and leaves the accumulator able to take more.
 * peaksForColumns() then slices the blocks for a given width.
 */
#include "player/waveform.h"

#include <algorithm>

namespace doruzudo {

void PeakAccumulator::add(std::span<const float> samples, int rate) {
  if (rate <= 0) return;
  // A new rate closes the partial block, so it holds samples of one rate only.
  if (rate_ != rate && inBlock_ > 0) {
    waveform_.blocks.push_back(current_);
    inBlock_ = 0;
  }
  rate_ = rate;
  // At 8000 Hz a block is 8000 × 10 / 1000 = 80 samples. Rates under 100 Hz would give 0, so the
  // block size is at least 1.
  const qint64 perBlock = std::max<qint64>(1, qint64(rate) * Waveform::kBlockMs / 1000);
  for (const float sample : samples) {
    const float s = std::clamp(sample, -1.0f, 1.0f);
    if (inBlock_ == 0) {
      current_ = {s, s};
    } else {
      current_.low = std::min(current_.low, s);
      current_.high = std::max(current_.high, s);
    }
    if (++inBlock_ == perBlock) {
      waveform_.blocks.push_back(current_);
      inBlock_ = 0;
    }
  }
  samples_ += static_cast<qint64>(samples.size());
}

Waveform PeakAccumulator::finish() const {
  Waveform done = waveform_;
  if (inBlock_ > 0) done.blocks.push_back(current_);
  // The duration comes from all samples counted at the last rate: 200 samples at 8000 Hz gives 25
  // ms.
  if (rate_ > 0) done.durationMs = samples_ * 1000 / rate_;
  return done;
}

std::vector<Peak> peaksForColumns(const Waveform& waveform, int columns) {
  std::vector<Peak> out;
  const auto blocks = static_cast<qint64>(waveform.blocks.size());
  if (columns <= 0 || blocks == 0) return out;
  out.reserve(columns);
  for (int c = 0; c < columns; ++c) {
    // With 10 blocks and 2 columns, column 0 covers blocks 0–4 and column 1 covers blocks 5–9.
    // With 40 columns, column 0 gets first 0 and last max(1, 0) = 1, so a narrow slice still shows
    // one block.
    const qint64 first = blocks * c / columns;
    const qint64 last = std::max(first + 1, blocks * (c + 1) / columns);
    Peak peak = waveform.blocks[first];
    for (qint64 b = first + 1; b < last && b < blocks; ++b) {
      peak.low = std::min(peak.low, waveform.blocks[b].low);
      peak.high = std::max(peak.high, waveform.blocks[b].high);
    }
    out.push_back(peak);
  }
  return out;
}

}  // namespace doruzudo
