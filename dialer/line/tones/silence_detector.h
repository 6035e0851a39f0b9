// Silence detector for 8000 Hz line audio: reports when the line falls silent
// and when sound returns, with the silence's start and length.
//
// Meets, with the default options: the end of a silence is reported within
// 15 ms of the sound's return (two 5 ms blocks above the threshold; target
// 30 ms), with the sound's first block as its position; a click of a single
// block does not end a silence; the start is reported once the line has been
// silent for `min_silence_ms`, with the position where the silence began.
// Silence is any block whose power is under `sound_db` above the background
// floor (tone_level.h) or under `min_level_dbm0`, unless it is more than
// `max_over_noise_db` above the line's noise floor: line noise and hum are
// silence; a steady sound (music, a held tone) that the background floor
// learns after some seconds stays sound while it is that far above the noise
// floor. The noise floor follows the quietest level at once and rises only to
// a sound found to be noise: a second whose averaged spectrum over 300-3400 Hz
// is flat (`min_noise_flatness`, the geometric over the arithmetic mean of the
// bins' power) and whose level holds (`max_noise_swing_db`), as hiss does and
// music, speech and tones do not. The line
// counts as silent from the first sample, unless it opens on a sound that soon
// falls well quieter: then the silence starts there.
// Thread-safety: a plain object used from one thread; callbacks run inside process().
#pragma once

#include <array>
#include <complex>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "dialer/line/tones/tone_level.h"

namespace doruzudo {

class SilenceDetector {
 public:
  struct Options {
    double sound_db = 9;              // above the floor is sound
    double min_level_dbm0 = -50;      // quieter is always silence
    double min_silence_ms = 400;      // the least silence reported
    double confirm_ms = 10;           // sound this long ends a silence
    double max_over_noise_db = 20;    // louder over the noise floor is always sound
    double min_noise_flatness = 0.4;  // a flatter spectrum is noise
    double max_noise_swing_db = 8;    // and a level that holds within this (20 ms)
  };
  using StartCallback = std::function<void(int64_t start)>;
  using EndCallback = std::function<void(int64_t end, int duration_ms)>;

  static constexpr int kRate = 8000;
  static constexpr int kBlock = 40;

  SilenceDetector() : SilenceDetector(Options()) {}
  explicit SilenceDetector(Options options);

  void setCallbacks(StartCallback on_start, EndCallback on_end) {
    on_start_ = std::move(on_start), on_end_ = std::move(on_end);
  }
  void process(std::span<const int16_t> samples);
  // One whole 5 ms block of the given power (mean square), when no partial
  // block is pending (for a caller that measured it already).
  void processBlock(std::span<const int16_t> block, double power);
  void reset();
  int64_t position() const { return position_; }
  bool silent() const { return silent_; }

 private:
  void endOfBlock(double power);
  bool openingGoesOn(double power, bool loud);
  void keep(std::span<const int16_t> samples);
  void checkNoise(double smooth);

  Options options_;
  StartCallback on_start_;
  EndCallback on_end_;
  LevelFloor floor_;
  double sound_ratio_ = 8, min_power_ = 0;
  int64_t min_silence_ = 3200;
  int confirm_blocks_ = 2;

  int64_t position_ = 0;
  BlockPower<kBlock> blockPower_;  // the stream cut into blocks when fed by process()
  double smooth_[4] = {0, 0, 0, 0};
  int64_t blocks_ = 0;

  bool silent_ = true;
  bool reported_ = false;  // SilenceStart given for the current silence
  int64_t silence_start_ = 0;
  int loud_blocks_ = 0;
  int sound_blocks_ = 0;  // blocks of the current sound
  double quietest_ = 0;   // its quietest smoothed power
  int max_sound_blocks_ = 1000;
  double opening_power_ = 0;  // a sound the stream opened on, until it is settled

  // The noise floor, and the last second of samples that may raise it.
  LevelFloor noise_{0.0};
  double over_noise_ratio_ = 100;
  std::vector<int16_t> recent_ = std::vector<int16_t>(8000);  // circular
  size_t recent_at_ = 0;
  int64_t loud_stretch_ = 0;     // blocks over the noise floor in a row
  double stretch_quietest_ = 0;  // their quietest and loudest smoothed power
  double stretch_loudest_ = 0;
  double max_noise_swing_ = 4;
  std::vector<std::complex<float>> frame_;
};

}  // namespace doruzudo
