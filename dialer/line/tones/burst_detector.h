// Burst detector for 8000 Hz line audio: one report per burst of sound, at its
// end, with its frequency, a second frequency for dual tones, its duration and
// its start. This is what call progress is classified on.
//
// Meets, with the default options (figures from bench-tones):
//   call-progress tones (single tones of 100 to 2500 Hz, dual tones; the
//     cadences of Brazil, Europe, the UK, the US, France, Japan) at -10 to
//     -35 dBm0 with 15 dB SNR or better: one report per burst, duration within
//     +-3 ms (mean bias -0.4 ms; target +-10 ms, bias +-3 ms), reported 30 ms
//     after the burst's end (target 50 ms), frequency within 0.2 % from 100 ms
//     (target 2 %); no report from the noise between the bursts;
//   speech and music: reported as bursts of 50 to 899 ms with a frequency
//     between 100 and 2500 Hz (the centre of its spectrum), never longer: a
//     burst that reaches `speech_cap_ms` without being a steady tone is split
//     at its deepest dip, however tonal (a held vowel whose strongest harmonic
//     sits at 400-450 Hz on a band-limited line is a voice, not a ring), and a
//     burst taken for a tone there is checked every 50 ms and split as soon as
//     its level or pitch moves (a voice that held one note that long); every
//     utterance start gives a burst (recorded speech through the 300-3400 Hz
//     band, A-law, mu-law and GSM 06.10: within 900 ms, bench-tones rbursts);
//     notes of music are not taken for busy tone (rmusic): sound that is no
//     steady tone is never reported inside the call-progress tone's band
//     (`tone_band_low_hz` to `tone_band_high_hz`), its centre then given
//     just outside;
//   continuous noise (white, pink), hum and silence: no reports (the level floor
//     learns them; a burst longer than `max_burst_ms` is taken as a new
//     background and dropped; a steady burst that is not tonal, a noise burst,
//     is not reported; frequencies below `min_frequency_hz`, mains hum, are not
//     reported).
// Sound already present when the stream opens is taken for the background; if
// the level then falls well under it within `max_burst_ms`, it is reported as
// a burst from the first sample (a recording that starts within a tone).
//
// How: 5 ms blocks. A burst starts when a block's power is `on_db` above the
// background floor (tone_level.h) and above `min_level_dbm0`, and ends after
// `hangover_ms` without such a block. Its edges are measured to the sample
// from the edge blocks' share of the burst's steady power. At the end its
// samples are analysed (tone_peaks.h): a steady tone (most of the power in
// one or two narrow spectral peaks that are not partials of one sound, a
// level within `max_tone_swing_db` and a frequency within `max_tone_drift`
// from start to end, the start measured after the onset: a codec such as GSM
// 06.10 blurs a tone's first 40 ms) is reported with its measured frequencies; otherwise
// sound (a level that moves: 90th over 10th percentile of its 20 ms power
// above `speech_swing_db`, or an uneven spectrum: flatness under
// `noise_flatness`) is reported with the centre of its spectrum in 100-2500
// Hz; a steady burst with a flat spectrum (noise) is not reported. Most
// bursts need a single frame of spectrum (a glance); only those that may be
// tones get the whole analysis.
// Thread-safety: a plain object used from one thread; callbacks run inside process().
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "dialer/line/tones/tone_level.h"
#include "dialer/line/tones/tone_peaks.h"

namespace doruzudo {

class BurstDetector {
 public:
  struct Options {
    double on_db = 9;                  // above the floor
    double min_level_dbm0 = -50;       // quieter is never a burst
    double hangover_ms = 30;           // a gap this long ends a burst
    double min_burst_ms = 50;          // shorter bursts are not reported
    double max_burst_ms = 5000;        // longer ones are background
    double speech_cap_ms = 700;        // sound that is no steady tone is split here
    double speech_swing_db = 6;        // level swing that marks speech
    double min_tonality = 0.6;         // share of power in the peaks for a tone
    double min_peak_to_skirt_db = 15;  // and how narrow the peaks are
    double max_tone_swing_db = 4;      // and how steady its level (40 ms windows)
    double max_tone_drift = 0.005;     // and its frequency, start to middle
    double noise_flatness = 0.4;       // a flatter spectrum (300-3400 Hz) is noise
    double glance_tonality = 0.5;      // a glance (one frame) under this is no tone
    double min_frequency_hz = 90;      // below: hum, not reported
    double max_frequency_hz = 3400;
    // The call-progress tone's band: sound that is no steady tone is reported
    // just outside it (1 Hz below or above, whichever edge is nearer).
    double tone_band_low_hz = 400;
    double tone_band_high_hz = 450;
  };
  // frequency and second (0: none) in Hz, duration in ms, start in samples.
  using Callback =
      std::function<void(double frequency, double second, int duration_ms, int64_t start)>;

  static constexpr int kRate = 8000;
  static constexpr int kBlock = 40;

  BurstDetector() : BurstDetector(Options()) {}
  explicit BurstDetector(Options options);

  void setCallback(Callback callback) { callback_ = std::move(callback); }
  void process(std::span<const int16_t> samples);
  // One whole 5 ms block whose power (mean square) the caller has measured,
  // when no partial block is pending (for a caller that feeds several
  // detectors block by block).
  void processBlock(std::span<const int16_t> block, double power);
  void reset();
  int64_t position() const { return position_; }

 private:
  BurstDetector(Options options, Callback callback);
  void endOfBlock(double power);
  void endBurst(int64_t last_block);
  void checkLongBurst();
  void checkOpening(double power, bool active);
  void trimHistory(int64_t from_block);
  // Reports the burst of blocks [first, end) (its end measured within the
  // blocks when `refine_end`, else cut at the block boundary).
  void report(int64_t first_block, int64_t end_block, bool refine_end);
  double blockPower(int64_t block) const;
  std::span<const int16_t> sampleSpan(int64_t from, int64_t to) const;  // absolute positions
  double swingDb(int64_t first, int64_t end, int window_blocks = 4) const;
  int64_t splitPoint(int64_t first, int64_t end) const;  // where to cut a long voice burst
  void cut();  // reports the burst so far up to its split point; the rest goes on
  // A burst taken for a tone still holds its level and its frequency.
  bool stillTheTone() const;
  SpectrumPeaks analyse(int64_t from, int64_t to) const;  // samples, absolute
  bool isTone(const SpectrumPeaks& peaks) const;
  // A tone that holds its level and frequency: call progress, not a voice
  // or a note of music.
  bool isSteadyTone(int64_t first, int64_t end, const SpectrumPeaks& peaks) const;
  // Sound with the level swing or the uneven spectrum of speech or music.
  bool isSound(int64_t first, int64_t end, const SpectrumPeaks& peaks) const;

  Options options_;
  Callback callback_;
  LevelFloor floor_;
  double on_ratio_ = 8, min_power_ = 0;
  int hangover_blocks_ = 6, min_blocks_ = 10, max_blocks_ = 1000, cap_blocks_ = 160;

  int64_t position_ = 0;
  int64_t block_ = 0;              // index of the block being filled
  BlockPower<kBlock> blockPower_;  // the stream cut into blocks when fed by process()
  double smooth_[4] = {0, 0, 0, 0};

  // History from `base_block_`: one block before the burst (or the last two
  // blocks when idle), every sample and block power since.
  int64_t base_block_ = 0;
  std::vector<int16_t> samples_;
  std::vector<float> powers_;

  bool in_burst_ = false;
  bool steady_ = false;                          // a long burst found to be a tone or noise
  double tone_frequency_ = 0, tone_second_ = 0;  // the tone's (0: noise)
  static constexpr int kRecheckBlocks = 10;      // how often a tone is checked again
  static constexpr int kOnsetSamples = 320;      // a burst's first 40 ms: its onset
  int64_t first_block_ = 0, last_active_ = 0;
  double burst_floor_ = 0;
  // A sound that was there when the stream opened: its power (0: none, or
  // settled) and how many blocks have been well under it.
  double opening_power_ = 0;
  int opening_quiet_ = 0;
  mutable std::vector<double> swing_levels_;  // swingDb()'s scratch
};

}  // namespace doruzudo
