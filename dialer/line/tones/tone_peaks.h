// Frequency analysis of a burst once it has ended: the power spectrum averaged
// over Hann-windowed frames (256 or 512 points, half overlapping), its strongest
// peak refined from the phase advance between frames (a tone of 100 ms or more
// is measured within a fraction of a hertz), a second peak for dual tones, and
// how much of the power the peaks hold (a tone) or not (speech, noise), how
// flat the spectrum is (noise), and whether the peak holds its frequency.
// Thread-safety: pure functions.
#pragma once

#include <complex>
#include <cstdint>
#include <span>
#include <vector>

namespace doruzudo {

struct SpectrumPeaks {
  double frequency = 0;         // Hz, 0 when there is no signal
  double second_frequency = 0;  // Hz, 0 when there is no second tone
  double tonality = 0;          // share of the power within the peaks' main lobes
  double peak_to_skirt_db = 0;  // the peaks' lobes over the bins 3 to 6 away
  double band_frequency = 0;    // the strongest frequency within the band asked for
  double centroid = 0;          // the power-weighted mean frequency within that band
  double flatness = 0;          // geometric over arithmetic mean of the power, 300-3400 Hz
  // The strongest peak measured at the first and at the last place sampled
  // (0 when the signal is too short for two places): a tone holds its
  // frequency, a voice or an instrument does not.
  double first_frequency = 0, last_frequency = 0;
  // The two strongest peaks are partials of one sound (one at 2, 3 or 4 times
  // the other's frequency), as a voice's or an instrument's are and no
  // call-progress tone's.
  bool harmonic = false;
};

// Peaks of `samples` at `rate` searched between `min_hz` and `max_hz`, and the
// strongest frequency between `band_min_hz` and `band_max_hz`. Long signals are
// sampled at `max_pairs` places spread from end to end (two: both ends). No
// pairs is a glance: one frame from the middle, a fraction of the work, enough
// to tell sound that is no tone (its frequencies then come from the bins
// alone, without refinement).
// The first pair starts `onset` samples in when the signal is long enough
// (up to a quarter of the room the pairs are spread over): a line's codec may
// blur a tone's first tens of ms.
SpectrumPeaks analyseSpectrum(std::span<const int16_t> samples, int rate, double min_hz,
                              double max_hz, double band_min_hz = 100, double band_max_hz = 2500,
                              int max_pairs = 2, int onset = 0);

// In-place radix-2 FFT; the size must be a power of two.
void fft(std::vector<std::complex<float>>& x);

}  // namespace doruzudo
