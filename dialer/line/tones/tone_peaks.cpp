#include "dialer/line/tones/tone_peaks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace doruzudo {

namespace {

struct Frames {
  int size = 0;
  // Spectra (bins 0..size/2) in pairs of consecutive frames half a frame apart.
  std::vector<std::vector<std::complex<float>>> spectra;
  std::vector<double> power;  // summed over frames
};

struct Tables {
  std::vector<float> window;                 // Hann
  std::vector<std::complex<float>> twiddle;  // e^{-j 2 pi k / n}, k < n/2
  // The FFT's twiddles stage by stage, in order: for butterflies of length
  // len, e^{-j 2 pi k / len} for k < len/2 from index len/2 - 1.
  std::vector<float> stage_re, stage_im;
};

const Tables& tablesFor(int n) {
  static const auto make = [](int size) {
    Tables t;
    t.window.resize(size);
    t.twiddle.resize(size / 2);
    for (int i = 0; i < size; ++i) {
      t.window[i] = static_cast<float>(0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / size));
    }
    for (int k = 0; k < size / 2; ++k) {
      t.twiddle[k] = std::complex<float>(std::polar(1.0, -2 * std::numbers::pi * k / size));
    }
    t.stage_re.resize(size), t.stage_im.resize(size);
    for (int len = 2; len <= size; len <<= 1) {
      for (int k = 0; k < len / 2; ++k) {
        const std::complex<float> w = t.twiddle[k * (size / len)];
        t.stage_re[len / 2 - 1 + k] = w.real(), t.stage_im[len / 2 - 1 + k] = w.imag();
      }
    }
    return t;
  };
  static const Tables t128 = make(128), t256 = make(256), t512 = make(512);
  return n == 512 ? t512 : n == 256 ? t256 : t128;
}

// Four floats in a vector register, loaded from and stored to any address.
typedef float V4 __attribute__((vector_size(16)));
inline V4 load(const float* p) {
  V4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void store(float* p, V4 v) {
  std::memcpy(p, &v, sizeof v);
}

// n complex values (interleaved floats) into split arrays, in bit-reversed order.
void splitBitReversed(const float* xf, size_t n, float* re, float* im) {
  for (size_t i = 0, j = 0; i < n; ++i) {
    re[j] = xf[2 * i], im[j] = xf[2 * i + 1];
    size_t bit = n >> 1;  // j = bit-reversed i + 1 for the next round
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
  }
}

// The radix-2 butterflies of an FFT of n values in bit-reversed order, in place.
void butterflies(float* re, float* im, size_t n) {
  const bool tabled = n == 128 || n == 256 || n == 512;
  const Tables* tables = tabled ? &tablesFor(static_cast<int>(n)) : nullptr;
  for (size_t len = 2; len <= n; len <<= 1) {
    const size_t half = len / 2;
    if (tabled && half >= 4) {
      // Four butterflies at once, with their twiddles in order.
      const float* wr = tables->stage_re.data() + half - 1;
      const float* wi = tables->stage_im.data() + half - 1;
      for (size_t g = 0; g < n; g += len) {
        float* r0 = re + g;
        float* i0 = im + g;
        float* r1 = r0 + half;
        float* i1 = i0 + half;
        for (size_t k = 0; k < half; k += 4) {
          const V4 xr = load(r1 + k), xi = load(i1 + k), cr = load(wr + k), ci = load(wi + k);
          const V4 vr = xr * cr - xi * ci, vi = xr * ci + xi * cr;
          const V4 ar = load(r0 + k), ai = load(i0 + k);
          store(r1 + k, ar - vr), store(i1 + k, ai - vi);
          store(r0 + k, ar + vr), store(i0 + k, ai + vi);
        }
      }
      continue;
    }
    const size_t stride = n / len;
    for (size_t k = 0; k < half; ++k) {
      const std::complex<float> w =
          tabled ? tables->twiddle[k * stride]
                 : std::complex<float>(std::polar(1.0, -2 * std::numbers::pi * k / len));
      const float wr = w.real(), wi = w.imag();
      for (size_t i = k; i < n; i += len) {
        const float ar = re[i + half], ai = im[i + half];
        const float vr = ar * wr - ai * wi, vi = ar * wi + ai * wr;
        re[i + half] = re[i] - vr, im[i + half] = im[i] - vi;
        re[i] += vr, im[i] += vi;
      }
    }
  }
}

// Spectrum (bins 0..n/2) of n real samples (n up to 1024) through one complex
// FFT of n/2.
void realFft(const std::vector<float>& x, std::vector<std::complex<float>>& out) {
  const size_t n = x.size(), m = n / 2;
  float re[512], im[512];
  splitBitReversed(x.data(), m, re, im);
  butterflies(re, im, m);
  const Tables& t = tablesFor(static_cast<int>(n));
  out.resize(m + 1);
  // On plain floats (std::complex<float> is an array of two): building
  // complex values element by element goes through memory here.
  const float* tw = reinterpret_cast<const float*>(t.twiddle.data());
  float* o = reinterpret_cast<float*>(out.data());
  o[0] = re[0] + im[0], o[1] = 0;  // bins 0 and n/2 are real
  o[2 * m] = re[0] - im[0], o[2 * m + 1] = 0;
  for (size_t k = 1; k < m; ++k) {
    const float ar = re[k], ai = im[k], br = re[m - k], bi = -im[m - k];
    const float er = 0.5f * (ar + br), ei = 0.5f * (ai + bi);
    const float orr = 0.5f * (ai - bi), oi = -0.5f * (ar - br);  // (a - b) / 2j
    const float wr = tw[2 * k], wi = tw[2 * k + 1];
    o[2 * k] = er + wr * orr - wi * oi;
    o[2 * k + 1] = ei + wr * oi + wi * orr;
  }
}

// Up to `max_pairs` frame pairs spread over x; none: one frame from the
// middle (a glance: no phase refinement).
Frames transform(std::span<const int16_t> x, int max_pairs, size_t skip) {
  const bool glance = max_pairs <= 0;
  Frames f;
  f.size = x.size() >= 768 ? 512 : 256;
  const int n = f.size, hop = n / 2;
  const Tables& tables = tablesFor(n);
  f.power.assign(n / 2 + 1, 0.0);
  // Frame pairs (at, at + hop) with at + hop + n <= size; one frame if too short.
  std::vector<size_t> starts;
  if (glance) {
    starts.push_back(x.size() > static_cast<size_t>(n) ? (x.size() - n) / 2 : 0);
  } else if (x.size() < static_cast<size_t>(n + hop)) {
    starts.push_back(0);
  } else {
    const size_t last = x.size() - n - hop;
    const size_t pairs = std::min<size_t>(max_pairs, last / n + 1);
    // The first pair after the onset, if that leaves room.
    const size_t first = pairs > 1 ? std::min<size_t>(skip, last / 4) : 0;
    for (size_t p = 0; p < pairs; ++p) {
      const size_t at = pairs > 1 ? first + (last - first) * p / (pairs - 1) : 0;
      starts.push_back(at), starts.push_back(at + hop);
    }
  }
  std::vector<float> frame(n);
  f.spectra.reserve(starts.size());
  for (size_t at : starts) {
    const size_t have = std::min<size_t>(n, x.size() - std::min(at, x.size()));
    for (size_t i = 0; i < have; ++i) frame[i] = tables.window[i] * float(x[at + i]);
    std::fill(frame.begin() + have, frame.end(), 0.0f);
    auto& spectrum = f.spectra.emplace_back();
    realFft(frame, spectrum);
    for (int b = 0; b <= n / 2; ++b) f.power[b] += std::norm(spectrum[b]);
  }
  return f;
}

// Peak position within its bin by a parabola through the log powers.
double coarseOffset(const std::vector<double>& p, int b) {
  if (b <= 0 || b + 1 >= static_cast<int>(p.size())) return 0;
  const double l = std::log(p[b - 1] + 1e-9), c = std::log(p[b] + 1e-9),
               r = std::log(p[b + 1] + 1e-9);
  const double d = l - 2 * c + r;
  return d < 0 ? std::clamp(0.5 * (l - r) / d, -0.5, 0.5) : 0;
}

// Frequency of the peak at bin b: the phase advance of that bin over half a
// frame is pi * (b + offset), which fixes the offset once the coarse estimate
// has told which of the two candidates it is.
double refine(const Frames& f, int b, int rate) {
  const double coarse = coarseOffset(f.power, b);
  double offset = coarse;
  if (f.spectra.size() >= 2) {
    std::complex<double> z = 0;
    for (size_t t = 1; t < f.spectra.size(); t += 2) {  // the pairs
      z += std::complex<double>(f.spectra[t][b]) *
           std::conj(std::complex<double>(f.spectra[t - 1][b]));
    }
    double fine = std::arg(z) / std::numbers::pi - b;  // offset mod 2
    fine -= 2 * std::round(fine / 2);                  // into [-1, 1]
    if (std::abs(fine - coarse) < 0.5) offset = fine;
  }
  return (b + offset) * rate / f.size;
}

// Frequency at bin b in the frame pair starting at spectra[pair], from that
// pair's phase advance alone (within a bin of b).
double refinePair(const Frames& f, size_t pair, int b, int rate) {
  const auto& a = f.spectra[pair];
  const auto& z = f.spectra[pair + 1];
  const std::complex<double> turn =
      std::complex<double>(z[b]) * std::conj(std::complex<double>(a[b]));
  double fine = std::arg(turn) / std::numbers::pi - b;
  fine -= 2 * std::round(fine / 2);
  return (b + fine) * rate / f.size;
}

// Geometric over arithmetic mean of p[from..to]: one logarithm per eight bins.
double flatnessOf(const std::vector<double>& p, int from, int to) {
  const int n = to - from + 1;
  if (n <= 0) return 0;
  double sum = 0;
  for (int b = from; b <= to; ++b) sum += p[b];
  if (sum <= 0) return 0;
  const double mean = sum / n;
  double log_sum = 0, product = 1;
  for (int b = from; b <= to; ++b) {
    product *= p[b] / mean + 1e-12;
    if ((b - from) % 8 == 7) log_sum += std::log(product), product = 1;
  }
  log_sum += std::log(product);
  return std::exp(log_sum / n);
}

}  // namespace

void fft(std::vector<std::complex<float>>& x) {
  const size_t n = x.size();
  // On split real and imaginary arrays: std::complex<float> goes through memory.
  float small_re[512], small_im[512];
  std::vector<float> big_re, big_im;
  if (n > 512) big_re.resize(n), big_im.resize(n);
  float* re = n > 512 ? big_re.data() : small_re;
  float* im = n > 512 ? big_im.data() : small_im;
  float* xf = reinterpret_cast<float*>(x.data());  // std::complex<float> is float[2]
  splitBitReversed(xf, n, re, im);
  butterflies(re, im, n);
  for (size_t i = 0; i < n; ++i) xf[2 * i] = re[i], xf[2 * i + 1] = im[i];
}

SpectrumPeaks analyseSpectrum(std::span<const int16_t> samples, int rate, double min_hz,
                              double max_hz, double band_min_hz, double band_max_hz, int max_pairs,
                              int onset) {
  SpectrumPeaks out;
  if (samples.empty()) return out;
  const Frames f = transform(samples, max_pairs, static_cast<size_t>(std::max(onset, 0)));
  const int bins = static_cast<int>(f.power.size());
  auto binOf = [&](double hz) { return static_cast<int>(std::lround(hz * f.size / rate)); };
  const int blo = std::max(1, binOf(band_min_hz)), bhi = std::min(bins - 2, binOf(band_max_hz));
  if (blo <= bhi) {
    double sum = 0, moment = 0;
    for (int b = blo; b <= bhi; ++b) sum += f.power[b], moment += f.power[b] * b;
    if (sum > 0) out.centroid = std::clamp(moment / sum * rate / f.size, band_min_hz, band_max_hz);
    const auto top = std::max_element(f.power.begin() + blo, f.power.begin() + bhi + 1);
    if (*top > 0) {
      out.band_frequency = std::clamp(refine(f, static_cast<int>(top - f.power.begin()), rate),
                                      band_min_hz, band_max_hz);
    }
  }
  // Flatness over the telephone band, 300 to 3400 Hz (what every line passes).
  out.flatness = flatnessOf(f.power, std::max(1, binOf(300)), std::min(bins - 1, binOf(3400)));
  const int lo = std::max(1, static_cast<int>(std::ceil(min_hz * f.size / rate)));
  const int hi = std::min(bins - 2, static_cast<int>(std::floor(max_hz * f.size / rate)));
  if (lo > hi) return out;
  const int b1 = static_cast<int>(std::max_element(f.power.begin() + lo, f.power.begin() + hi + 1) -
                                  f.power.begin());
  double total = 0;
  for (int b = 1; b < bins; ++b) total += f.power[b];
  if (total <= 0 || f.power[b1] <= 0) return out;
  out.frequency = refine(f, b1, rate);
  if (f.spectra.size() >= 4) {  // two pairs or more: the first and the last
    out.first_frequency = refinePair(f, 0, b1, rate);
    out.last_frequency = refinePair(f, f.spectra.size() - 2, b1, rate);
  }

  // The strongest other local maximum, with a dip of 3 dB between the two
  // (the dip kept while walking away from the first peak on either side).
  int b2 = -1;
  for (int dir : {-1, 1}) {
    double dip = f.power[b1];
    for (int b = b1 + dir; b >= lo && b <= hi; b += dir) {
      dip = std::min(dip, f.power[b]);
      if (std::abs(b - b1) < 2 || f.power[b] < f.power[b - 1] || f.power[b] < f.power[b + 1])
        continue;
      if (b2 >= 0 && f.power[b] <= f.power[b2]) continue;
      if (dip <= 0.5 * f.power[b]) b2 = b;
    }
  }
  const bool second = b2 >= 0 && f.power[b2] >= 0.1 * f.power[b1];
  double both = 0;  // power within the peaks' main lobes (+-2 bins)
  for (int b = 1; b < bins; ++b) {
    const bool near1 = std::abs(b - b1) <= 2, near2 = second && std::abs(b - b2) <= 2;
    if (near1 || near2) both += f.power[b];
  }
  out.tonality = std::min(1.0, both / total);
  // The skirts: bins 3 to 6 away from the peak, outside the second's lobe.
  double skirt = 0;
  int skirt_bins = 0;
  for (int b = std::max(1, b1 - 6); b <= std::min(bins - 1, b1 + 6); ++b) {
    if (std::abs(b - b1) < 3 || (second && std::abs(b - b2) <= 2)) continue;
    skirt += f.power[b], ++skirt_bins;
  }
  const double peak_mean = both / (second ? 10 : 5);
  out.peak_to_skirt_db =
      skirt_bins > 0 ? 10 * std::log10((peak_mean + 1e-9) / (skirt / skirt_bins + 1e-9)) : 0;
  if (second && both / total >= 0.7) out.second_frequency = refine(f, b2, rate);
  if (second) {  // partials of one note or voice: one peak 2, 3 or 4 times the other
    const double ratio = double(std::max(b1, b2)) / std::min(b1, b2);
    const double k = std::round(ratio);
    out.harmonic = k >= 2 && k <= 4 && std::abs(ratio - k) * std::min(b1, b2) <= 1.5;
  }
  return out;
}

}  // namespace doruzudo
