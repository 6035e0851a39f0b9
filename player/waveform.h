// The waveform of a recording: its peaks, decoded once, which the playback
// window draws and seeks on.
//
// A Waveform holds the lowest and highest sample (-1 to 1) of each block of
// kBlockMs milliseconds of the first channel; a five-minute call is 30,000
// blocks, whatever the file's rate. PeakAccumulator builds it from decoded
// audio buffers; peaksForColumns() reduces it to the columns of a drawing.
//
// Pure values and functions; thread-safe.
#pragma once

#include <QtGlobal>
#include <span>
#include <vector>

namespace doruzudo {

struct Peak {
  float low = 0, high = 0;
};

struct Waveform {
  static constexpr int kBlockMs = 10;
  std::vector<Peak> blocks;
  qint64 durationMs = 0;
};

class PeakAccumulator {
 public:
  // Samples of the first channel at `rate` Hz (one rate per file),
  // normalised to -1..1.
  void add(std::span<const float> samples, int rate);
  // The blocks so far; a last partial block counts.
  Waveform finish() const;

 private:
  Waveform waveform_;
  Peak current_;
  qint64 inBlock_ = 0;  // samples in the current block
  qint64 samples_ = 0;  // samples seen
  int rate_ = 0;
};

// The peaks of `columns` equal slices of the waveform (each the lowest and
// highest of the blocks it covers); empty for an empty waveform.
std::vector<Peak> peaksForColumns(const Waveform& waveform, int columns);

}  // namespace doruzudo
