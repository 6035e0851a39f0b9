#include "dialer/line/tones/burst_detector.h"

#include <algorithm>
#include <cmath>

#include "dialer/line/tones/tone_peaks.h"

namespace doruzudo {

namespace {

int blocksFor(double ms) {
  return std::max(
      1, static_cast<int>(std::lround(ms * BurstDetector::kRate / 1000 / BurstDetector::kBlock)));
}

}  // namespace

BurstDetector::BurstDetector(Options options) : options_(options) {
  on_ratio_ = std::pow(10.0, options_.on_db / 10);
  min_power_ = dbm0ToPower(options_.min_level_dbm0);
  hangover_blocks_ = blocksFor(options_.hangover_ms);
  min_blocks_ = blocksFor(options_.min_burst_ms);
  max_blocks_ = blocksFor(options_.max_burst_ms);
  cap_blocks_ = blocksFor(options_.speech_cap_ms);
}

void BurstDetector::reset() {
  *this = BurstDetector(options_, std::move(callback_));
}

BurstDetector::BurstDetector(Options options, Callback callback) : BurstDetector(options) {
  callback_ = std::move(callback);
}

void BurstDetector::process(std::span<const int16_t> samples) {
  blockPower_.feed(
      samples,
      [this](std::span<const int16_t> piece) {
        samples_.insert(samples_.end(), piece.begin(), piece.end());
        position_ += static_cast<int64_t>(piece.size());
      },
      [this](double power) { endOfBlock(power); });
}

void BurstDetector::processBlock(std::span<const int16_t> block, double power) {
  samples_.insert(samples_.end(), block.begin(), block.end());
  position_ += static_cast<int64_t>(block.size());
  endOfBlock(power);
}

void BurstDetector::endOfBlock(double power) {
  powers_.push_back(static_cast<float>(power));
  std::rotate(smooth_, smooth_ + 1, smooth_ + 4);
  smooth_[3] = power;
  const int have = static_cast<int>(std::min<int64_t>(block_ + 1, 4));
  double smooth = 0;
  for (int k = 4 - have; k < 4; ++k) smooth += smooth_[k] / have;
  floor_.update(smooth);
  const bool active = power > std::max(floor_.power() * on_ratio_, min_power_);

  if (block_ == 0) opening_power_ = power >= min_power_ ? power : 0;
  if (opening_power_ > 0) checkOpening(power, active);

  if (!in_burst_ && active) {
    in_burst_ = true, steady_ = false;
    first_block_ = last_active_ = block_;
    burst_floor_ = floor_.power();
  } else if (in_burst_) {
    if (active) last_active_ = block_;
    if (block_ - last_active_ >= hangover_blocks_) {
      endBurst(last_active_);
    } else {
      checkLongBurst();
    }
  }
  if (!in_burst_ && opening_power_ <= 0) trimHistory(block_ - 1);
  ++block_;
}

void BurstDetector::checkOpening(double power, bool active) {
  // The stream opened on a sound, which the floor took for the background. If
  // the level then falls well under it, that sound was a burst after all.
  if (active || block_ >= max_blocks_) {
    opening_power_ = 0;  // it was background: something louder came, or it lasted
    opening_quiet_ = 0;
    return;
  }
  if (power * on_ratio_ >= opening_power_) {
    opening_quiet_ = 0;
    return;
  }
  if (++opening_quiet_ < hangover_blocks_) return;
  const int64_t end = block_ - opening_quiet_ + 1;
  opening_power_ = 0, opening_quiet_ = 0;
  burst_floor_ = floor_.power();
  report(0, end, true);
}

void BurstDetector::trimHistory(int64_t from_block) {
  if (from_block <= base_block_) return;
  const int64_t drop = from_block - base_block_;
  samples_.erase(samples_.begin(), samples_.begin() + drop * kBlock);
  powers_.erase(powers_.begin(), powers_.begin() + drop);
  base_block_ = from_block;
}

void BurstDetector::endBurst(int64_t last_block) {
  in_burst_ = false;
  report(first_block_, last_block + 1, true);
}

double BurstDetector::blockPower(int64_t block) const {
  const int64_t i = block - base_block_;
  return i >= 0 && i < static_cast<int64_t>(powers_.size()) ? powers_[i] : 0.0;
}

std::span<const int16_t> BurstDetector::sampleSpan(int64_t from, int64_t to) const {
  const int64_t base = base_block_ * kBlock;
  from = std::clamp<int64_t>(from - base, 0, static_cast<int64_t>(samples_.size()));
  to = std::clamp<int64_t>(to - base, from, static_cast<int64_t>(samples_.size()));
  return std::span<const int16_t>(samples_).subspan(from, to - from);
}

double BurstDetector::swingDb(int64_t first, int64_t end, int window_blocks) const {
  // The 90th over the 10th percentile of the power of windows of
  // `window_blocks` blocks, one window starting at each block.
  std::vector<double>& levels = swing_levels_;
  levels.clear();
  double p = 0;
  for (int64_t b = first; b < end; ++b) {
    p += blockPower(b);
    if (b - first >= window_blocks) p -= blockPower(b - window_blocks);
    if (b - first + 1 >= window_blocks) levels.push_back(p);
  }
  if (levels.size() < 2) return 0;
  std::nth_element(levels.begin(), levels.begin() + levels.size() / 10, levels.end());
  const double lo = levels[levels.size() / 10];
  std::nth_element(levels.begin(), levels.begin() + levels.size() * 9 / 10, levels.end());
  const double hi = levels[levels.size() * 9 / 10];
  return 10 * std::log10((std::max(hi, 0.0) + 1e-3) / (std::max(lo, 0.0) + 1e-3));
}

SpectrumPeaks BurstDetector::analyse(int64_t from, int64_t to) const {
  // Most bursts on a voice line are speech or music: a glance (one frame from
  // the middle) tells them from a tone, or one more frame from the start
  // shows their pitch moving. Only a steady tone gets the whole analysis.
  const auto samples = sampleSpan(from, to);
  const double lo = options_.min_frequency_hz, hi = options_.max_frequency_hz;
  const int64_t first = from / kBlock, end = to / kBlock;
  if (end - first >= 16 && swingDb(first + 2, end - 2, 8) > options_.max_tone_swing_db) {
    // Its level moves as no tone's does: 32 ms from the middle tell the rest.
    const size_t mid = samples.size() / 2;
    return analyseSpectrum(samples.subspan(mid - 128, 256), kRate, lo, hi, 100, 2500, 0);
  }
  SpectrumPeaks glance = analyseSpectrum(samples, kRate, lo, hi, 100, 2500, 0);
  // (A dual tone's two peaks may merge in one frame, at the wrong moment of
  // their beat: a fairly tonal glance gets the whole analysis too.)
  if (glance.tonality < options_.glance_tonality) return glance;
  if (isTone(glance) && samples.size() >= 1280) {  // two places at least 100 ms apart
    // A frame from the start, after the onset, which a line's codec may blur
    // for tens of ms (GSM 06.10 moves a tone's first 40 ms by up to 1.5 %).
    // These are peaks read from the bins of single frames, a few hertz apart
    // for a tone through a codec: the whole analysis measures a tone's drift
    // to a fraction of a hertz, this glance only sends away pitch that
    // moves by more.
    const SpectrumPeaks start =
        analyseSpectrum(samples.subspan(kOnsetSamples, 768), kRate, lo, hi, 100, 2500, 0);
    const double tolerance = 3 * std::max(options_.max_tone_drift * glance.frequency, 2.0);
    const auto near = [tolerance](double f, const SpectrumPeaks& p) {
      return std::abs(f - p.frequency) <= tolerance ||
             (p.second_frequency > 0 && std::abs(f - p.second_frequency) <= tolerance);
    };
    if (!near(start.frequency, glance) && !near(glance.frequency, start)) {
      glance.first_frequency = start.frequency, glance.last_frequency = glance.frequency;
      return glance;
    }
  }
  // Maybe a steady tone: its frequencies measured to a fraction of a hertz.
  return analyseSpectrum(samples, kRate, lo, hi, 100, 2500, 2, kOnsetSamples);
}

bool BurstDetector::isSteadyTone(int64_t first, int64_t end, const SpectrumPeaks& peaks) const {
  if (!isTone(peaks) || peaks.harmonic) return false;
  // The level of the inner part (the edges are partial blocks).
  if (end - first >= 16 && swingDb(first + 2, end - 2, 8) > options_.max_tone_swing_db) {
    return false;
  }
  // The peak at the burst's first and last places (bursts of 100 ms and more).
  if (peaks.first_frequency <= 0) return true;
  return std::abs(peaks.first_frequency - peaks.last_frequency) <=
         std::max(options_.max_tone_drift * peaks.frequency, 2.0);
}

bool BurstDetector::isSound(int64_t first, int64_t end, const SpectrumPeaks& peaks) const {
  return isTone(peaks) || peaks.flatness < options_.noise_flatness ||
         swingDb(first, end) >= options_.speech_swing_db;
}

void BurstDetector::checkLongBurst() {
  const int64_t length = block_ - first_block_ + 1;
  if (!steady_ && length >= cap_blocks_) {
    // A level that moves as no tone's or noise's does needs no spectrum to be cut.
    const bool moves = swingDb(first_block_ + 2, block_ - 1, 8) > options_.max_tone_swing_db;
    const auto peaks =
        moves ? SpectrumPeaks() : analyse(first_block_ * kBlock, (block_ + 1) * kBlock);
    if (!moves && isSteadyTone(first_block_, block_ + 1, peaks)) {
      steady_ = true;  // a tone: not split while it holds
      tone_frequency_ = peaks.frequency, tone_second_ = peaks.second_frequency;
    } else if (!moves && !isSound(first_block_, block_ + 1, peaks)) {
      steady_ = true, tone_frequency_ = 0;  // noise: not split
    } else {
      cut();
    }
  } else if (steady_ && tone_frequency_ > 0 && length < max_blocks_ &&
             (length - cap_blocks_) % kRecheckBlocks == 0 && !stillTheTone()) {
    // A voice can hold a note as long as the cap, but not its level and pitch
    // for as long as a tone: once either moves, it is cut as a voice.
    steady_ = false;
    cut();
  }
  if (steady_ && length >= max_blocks_) {
    // A lasting signal: it is the background now.
    floor_.jumpTo(smooth_[0] + smooth_[1] + smooth_[2] + smooth_[3]);
    in_burst_ = false;
  }
}

void BurstDetector::cut() {
  const int64_t split = splitPoint(first_block_, block_ + 1);
  report(first_block_, split, false);
  first_block_ = split + 1;
  trimHistory(split);
}

bool BurstDetector::stillTheTone() const {
  if (swingDb(first_block_ + 2, block_ - 1, 8) > options_.max_tone_swing_db) return false;
  // The last 96 ms: a pair of frames, its peaks measured from their phase advance.
  const int64_t to = (block_ + 1) * kBlock;
  const auto now = analyseSpectrum(sampleSpan(to - 768, to), kRate, options_.min_frequency_hz,
                                   options_.max_frequency_hz, 100, 2500, 1);
  const double tolerance = std::max(options_.max_tone_drift * tone_frequency_, 2.0);
  const auto near = [tolerance](double a, double b) {
    return b > 0 && std::abs(a - b) <= tolerance;
  };
  // (Either peak of a dual tone may be the stronger at a given moment.)
  return near(now.frequency, tone_frequency_) || near(now.frequency, tone_second_) ||
         near(now.second_frequency, tone_frequency_);
}

int64_t BurstDetector::splitPoint(int64_t first, int64_t end) const {
  // The quietest 15 ms of the burst's last three quarters, 50 ms before its end at least.
  int64_t split = end - 11;
  double quietest = -1;
  for (int64_t b = first + (end - first) / 4; b + 1 <= end - 11; ++b) {
    const double p = blockPower(b - 1) + blockPower(b) + blockPower(b + 1);
    if (quietest < 0 || p < quietest) quietest = p, split = b;
  }
  return split;
}

bool BurstDetector::isTone(const SpectrumPeaks& peaks) const {
  return peaks.tonality >= options_.min_tonality &&
         peaks.peak_to_skirt_db >= options_.min_peak_to_skirt_db;
}

void BurstDetector::report(int64_t first, int64_t end, bool refine_end) {
  // Steady power of the burst: the median of its inner blocks.
  std::vector<double> inner;
  for (int64_t b = first + 1; b + 1 < end; ++b) inner.push_back(blockPower(b));
  double steady = 0;
  if (inner.size() >= 3) {
    std::nth_element(inner.begin(), inner.begin() + inner.size() / 2, inner.end());
    steady = inner[inner.size() / 2];
  } else {
    for (int64_t b = first; b < end; ++b) steady = std::max(steady, blockPower(b));
  }
  const double floor = std::min(burst_floor_, 0.5 * steady);
  auto share = [&](int64_t b) {
    return std::clamp((blockPower(b) - floor) / (steady - floor), 0.0, 1.0);
  };
  const double start = first * kBlock + kBlock * (1 - share(first)) - kBlock * share(first - 1);
  double stop = end * kBlock;
  if (refine_end) stop += kBlock * share(end) - kBlock * (1 - share(end - 1));
  const int duration_ms = static_cast<int>(std::lround((stop - start) * 1000 / kRate));
  if (end - first < min_blocks_ - 1 || duration_ms < options_.min_burst_ms) return;

  const int64_t from = std::llround(start), to = std::llround(stop);
  const int64_t trim = to - from >= 4 * kBlock ? kBlock : 0;
  const auto peaks = analyse(from + trim, to - trim);
  const bool tone = isSteadyTone(first, end, peaks);
  if (!tone && end - first > cap_blocks_) {
    // Sound that seemed steady when it was as long as a voice may be, and
    // went on: a voice or music after all, cut as one.
    const int64_t split = splitPoint(first, end);
    report(first, split, false);
    report(split + 1, end, refine_end);
    return;
  }
  double frequency = 0, second = 0;
  if (tone) {
    frequency = peaks.frequency, second = peaks.second_frequency;
  } else if (isSound(first, end, peaks)) {
    // Sound that is no steady tone has no frequency of its own: the centre of
    // its spectrum stands for it, but never inside the call-progress tone's
    // band, where callers class bursts by frequency and duration alone (four
    // notes of music there would pass for busy tone).
    frequency = peaks.centroid;
    if (frequency >= options_.tone_band_low_hz && frequency <= options_.tone_band_high_hz) {
      const bool lower =
          frequency - options_.tone_band_low_hz < options_.tone_band_high_hz - frequency;
      frequency = lower ? options_.tone_band_low_hz - 1 : options_.tone_band_high_hz + 1;
    }
  }
  if (frequency < options_.min_frequency_hz || !callback_) return;
  callback_(frequency, second, duration_ms, from);
}

}  // namespace doruzudo
