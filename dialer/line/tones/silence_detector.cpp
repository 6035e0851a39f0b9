#include "dialer/line/tones/silence_detector.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "dialer/line/tones/tone_peaks.h"

namespace doruzudo {

SilenceDetector::SilenceDetector(Options options) : options_(options) {
  sound_ratio_ = std::pow(10.0, options_.sound_db / 10);
  min_power_ = dbm0ToPower(options_.min_level_dbm0);
  min_silence_ = std::llround(options_.min_silence_ms * kRate / 1000);
  over_noise_ratio_ = std::pow(10.0, options_.max_over_noise_db / 10);
  max_noise_swing_ = std::pow(10.0, options_.max_noise_swing_db / 10);
  confirm_blocks_ =
      std::max(1, static_cast<int>(std::lround(options_.confirm_ms * kRate / 1000 / kBlock)));
}

void SilenceDetector::reset() {
  auto on_start = std::move(on_start_);
  auto on_end = std::move(on_end_);
  *this = SilenceDetector(options_);
  setCallbacks(std::move(on_start), std::move(on_end));
}

void SilenceDetector::process(std::span<const int16_t> samples) {
  blockPower_.feed(
      samples,
      [this](std::span<const int16_t> piece) {
        position_ += static_cast<int64_t>(piece.size());
        keep(piece);
      },
      [this](double power) { endOfBlock(power); });
}

void SilenceDetector::processBlock(std::span<const int16_t> block, double power) {
  position_ += kBlock;
  keep(block);
  endOfBlock(power);
}

void SilenceDetector::keep(std::span<const int16_t> samples) {
  while (!samples.empty()) {
    const size_t n = std::min(samples.size(), recent_.size() - recent_at_);
    std::copy_n(samples.begin(), n, recent_.begin() + recent_at_);
    recent_at_ = (recent_at_ + n) % recent_.size();
    samples = samples.subspan(n);
  }
}

void SilenceDetector::checkNoise(double smooth) {
  // Each second the line stays over its noise floor, eight spectra spread
  // over that second and the swing of its level tell whether it carried
  // noise, which the noise floor may then rise to (its quietest moment in
  // that second).
  if (smooth < 2 * noise_.power()) {  // at the noise floor: nothing to learn
    loud_stretch_ = 0;
    return;
  }
  stretch_quietest_ = loud_stretch_ == 0 ? smooth : std::min(stretch_quietest_, smooth);
  stretch_loudest_ = loud_stretch_ == 0 ? smooth : std::max(stretch_loudest_, smooth);
  if (++loud_stretch_ * kBlock < static_cast<int64_t>(recent_.size())) return;
  loud_stretch_ = 0;
  static const std::array<float, 128> window = [] {
    std::array<float, 128> w{};
    for (size_t i = 0; i < w.size(); ++i) {
      w[i] = static_cast<float>(0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / w.size()));
    }
    return w;
  }();
  std::array<double, 65> spectrum{};
  frame_.resize(window.size());
  const size_t n = recent_.size(), step = n / 8;
  for (size_t at = 0; at + window.size() <= n; at += step) {
    for (size_t i = 0; i < window.size(); ++i) {
      frame_[i] = window[i] * float(recent_[(recent_at_ + at + i) % n]);
    }
    fft(frame_);
    for (size_t b = 0; b < spectrum.size(); ++b) spectrum[b] += std::norm(frame_[b]);
  }
  // Bins 5 to 54: 312 to 3375 Hz.
  double log_sum = 0, sum = 0;
  for (size_t b = 5; b <= 54; ++b) {
    log_sum += std::log(spectrum[b] + 1e-3);
    sum += spectrum[b];
  }
  const double flatness = sum > 0 ? std::exp(log_sum / 50) / (sum / 50) : 1;
  const bool steady = stretch_loudest_ <= stretch_quietest_ * max_noise_swing_;
  if (flatness >= options_.min_noise_flatness && steady && stretch_quietest_ > noise_.power()) {
    noise_.jumpTo(stretch_quietest_);
  }
}

bool SilenceDetector::openingGoesOn(double power, bool loud) {
  // The stream opened on a sound, which the floor took for the background: it
  // is sound if the level falls well under it, background (silence from the
  // first sample) if it lasts or something louder comes.
  if (loud || blocks_ >= max_sound_blocks_) {
    opening_power_ = 0;
    return false;  // silent from the first sample, as for any line
  }
  if (power * sound_ratio_ >= opening_power_) return true;
  opening_power_ = 0;
  silent_ = true, reported_ = false, silence_start_ = position_ - kBlock, loud_blocks_ = 0;
  return true;
}

void SilenceDetector::endOfBlock(double power) {
  std::rotate(smooth_, smooth_ + 1, smooth_ + 4);
  smooth_[3] = power;
  const int have = static_cast<int>(std::min<int64_t>(++blocks_, 4));
  double smooth = 0;
  for (int k = 4 - have; k < 4; ++k) smooth += smooth_[k] / have;
  floor_.update(smooth);
  noise_.update(smooth);
  checkNoise(smooth);
  const bool loud = power > std::max(floor_.power() * sound_ratio_, min_power_) ||
                    (power > min_power_ && power > noise_.power() * over_noise_ratio_);
  const int64_t block_start = position_ - kBlock;

  if (blocks_ == 1 && power >= min_power_) opening_power_ = power;
  if (opening_power_ > 0 && openingGoesOn(power, loud)) return;

  if (!silent_) {
    if (!loud) {
      silent_ = true, reported_ = false, silence_start_ = block_start, loud_blocks_ = 0;
    } else if (++sound_blocks_ >= max_sound_blocks_) {
      // Sound without a break for this long is a new background: its quietest
      // moment becomes the floor, and the line falls silent unless it is louder.
      floor_.jumpTo(quietest_);
      sound_blocks_ = 0, quietest_ = smooth;
    } else {
      quietest_ = std::min(quietest_, smooth);
    }
    return;
  }
  if (loud) {
    if (++loud_blocks_ >= confirm_blocks_) {
      const int64_t end = position_ - int64_t(loud_blocks_) * kBlock;
      silent_ = false;
      sound_blocks_ = loud_blocks_, quietest_ = smooth;
      if (reported_ && on_end_) {
        on_end_(end, static_cast<int>(std::lround((end - silence_start_) * 1000.0 / kRate)));
      }
    }
    return;
  }
  loud_blocks_ = 0;
  if (!reported_ && position_ - silence_start_ >= min_silence_) {
    reported_ = true;
    if (on_start_) on_start_(silence_start_);
  }
}

}  // namespace doruzudo
