/*
 * Builds test audio as float samples on a scale where a dBm0 level maps to an RMS through
 * kZeroDbm0Rms. Appenders such as tone, dtmf, cadence, babble, vowel and note grow a Signal's
 * buffer in order, while addNoise, addTone, mix, dropout, gain and bandLimit rework samples
 * already there. Tones are written by appending silence and then summing sines over that new span,
 * so every piece's length comes from samplesFor's rounding. Noise and babble draw from a
 * std::mt19937 seeded by the caller, so equal seeds give equal samples. pcm() rounds and clips to
 * 16 bits.
 */
#include "dialer/line/tones/signal_synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <random>

#include "dialer/line/tones/dtmf_keys.h"

namespace doruzudo::synth {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// Returns 0 for an empty span, and scaleTo treats that as nothing to scale.
double rmsOf(std::span<const float> x) {
  if (x.empty()) return 0;
  double sum = 0;
  for (float v : x) sum += double(v) * v;
  return std::sqrt(sum / x.size());
}

void scaleTo(std::vector<float>& x, double rms) {
  const double now = rmsOf(x);
  // An empty or all-zero buffer has no level to scale from, so it is left unchanged instead of
  // dividing by zero.
  if (now <= 0) return;
  // One factor for every sample: a current RMS of 2 and a target of 5000 give k = 2500.
  const double k = rms / now;
  for (float& v : x) v = static_cast<float>(v * k);
}

// One voiced syllable: harmonics of a gliding pitch under two moving formants,
// with a smooth attack and decay.
void appendSyllable(std::vector<float>& out, int rate, std::mt19937& rng) {
  std::uniform_real_distribution<double> u(0, 1);
  // Syllable length is 70 to 320 ms; at 8000 Hz a draw of 0.5 gives 8000 * 0.195 = 1560 samples.
  const int n = static_cast<int>(rate * (0.07 + 0.25 * u(rng)));
  const double f0a = 90 + 140 * u(rng);
  // The pitch ends at 0.75 to 1.25 times its start and glides linearly between the two.
  const double f0b = f0a * (0.75 + 0.5 * u(rng));
  const double f1a = 300 + 500 * u(rng), f1b = 300 + 500 * u(rng);
  const double f2a = 900 + 1400 * u(rng), f2b = 900 + 1400 * u(rng);
  // A 15 ms attack and a 25 ms decay, in samples: 120 and 200 at 8000 Hz.
  const int attack = rate * 15 / 1000, decay = rate * 25 / 1000;
  // One running phase per harmonic, started at random; index 0 is never used.
  std::vector<double> phase(48, 0.0);
  for (auto& p : phase) p = kTwoPi * u(rng);
  for (int i = 0; i < n; ++i) {
    const double t = double(i) / n;
    const double f0 = f0a + (f0b - f0a) * t;
    const double f1 = f1a + (f1b - f1a) * t, f2 = f2a + (f2b - f2a) * t;
    double v = 0;
    // Harmonics stop at the 47th or below 0.43 of the rate (3440 Hz at 8000 Hz), whichever comes
    // first.
    for (int k = 1; k < 48 && k * f0 < 0.43 * rate; ++k) {
      const double f = k * f0;
      // Each harmonic's weight is a resonance peak around f1, one of half height around f2, and a
      // 0.02 floor so that harmonics far from both formants still sound.
      const double a =
          1 / (1 + std::pow((f - f1) / 90, 2)) + 0.5 / (1 + std::pow((f - f2) / 130, 2)) + 0.02;
      // The phase is accumulated sample by sample, so the gliding pitch stays continuous rather
      // than jumping as f changes.
      phase[k] += kTwoPi * f / rate;
      v += a * std::sin(phase[k]);
    }
    double env = 1;
    // Raised-cosine ramps; when the attack and the decay overlap in a short syllable, the smaller
    // of the two wins.
    if (i < attack) env = 0.5 - 0.5 * std::cos(std::numbers::pi * i / attack);
    if (n - i < decay)
      env = std::min(env, 0.5 - 0.5 * std::cos(std::numbers::pi * (n - i) / decay));
    out.push_back(static_cast<float>(v * env));
  }
}

// A second-order section (direct form II transposed).
struct Biquad {
  // The defaults pass the input through unchanged (y = x).
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  double z1 = 0, z2 = 0;
  // Each call consumes one sample and updates z1 and z2, so a section must see its samples in
  // order and must not be shared between streams.
  double step(double x) {
    const double y = b0 * x + z1;
    z1 = b1 * x - a1 * y + z2;
    z2 = b2 * x - a2 * y;
    return y;
  }
};

// Low- or high-pass section at `hz` with quality `q` (bilinear transform).
Biquad section(bool high, double hz, double q, int rate) {
  // w is the cutoff in radians per sample; 300 Hz at 8000 Hz gives w of about 0.2356.
  const double w = kTwoPi * hz / rate, c = std::cos(w), alpha = std::sin(w) / (2 * q);
  const double a0 = 1 + alpha;
  Biquad f;
  // The numerator is k(1 - 2z^-1 + z^-2) for a high-pass and k(1 + 2z^-1 + z^-2) for a low-pass.
  // All coefficients are divided by a0, so step needs no division.
  const double k = high ? (1 + c) / 2 : (1 - c) / 2;
  f.b0 = k / a0, f.b1 = (high ? -2 * k : 2 * k) / a0, f.b2 = k / a0;
  f.a1 = -2 * c / a0, f.a2 = (1 - alpha) / a0;
  return f;
}

// The two 4th-order Butterworth filters of the band limit, as four sections.
std::array<Biquad, 4> bandSections(int rate, double low_hz, double high_hz) {
  // These are the Q values of the two pole pairs of a 4th-order Butterworth response; cascading
  // both gives that response at each edge.
  constexpr double q1 = 0.54119610, q2 = 1.30656296;
  // The high-passes run first, then the low-passes. Every call returns fresh sections whose state
  // starts at zero.
  return {section(true, low_hz, q1, rate), section(true, low_hz, q2, rate),
          section(false, high_hz, q1, rate), section(false, high_hz, q2, rate)};
}

}  // namespace

double dbm0ToRms(double dbm0) {
  // For example, -20 dBm0 gives kZeroDbm0Rms / 10.
  return kZeroDbm0Rms * std::pow(10.0, dbm0 / 20);
}

double rmsToDbm0(double rms) {
  // A zero or negative RMS gives -200 instead of taking the log of zero.
  return rms > 0 ? 20 * std::log10(rms / kZeroDbm0Rms) : -200;
}

double levelDbm0(std::span<const float> samples) {
  return rmsToDbm0(rmsOf(samples));
}

double levelDbm0(std::span<const int16_t> samples) {
  if (samples.empty()) return -200;
  double sum = 0;
  // Integer samples are on the same scale as the floats, so the same reference applies.
  for (int16_t v : samples) sum += double(v) * v;
  return rmsToDbm0(std::sqrt(sum / samples.size()));
}

std::vector<float> noise(Noise kind, double dbm0, int64_t count, uint32_t seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> g(0, 1);
  // A negative count gives an empty vector.
  std::vector<float> out(static_cast<size_t>(std::max<int64_t>(count, 0)));
  // Pink: white noise through a sum of first-order low passes spread over the
  // band, which gives a -3 dB/octave slope within about 0.5 dB.
  double b[6] = {0, 0, 0, 0, 0, 0};
  for (auto& v : out) {
    const double w = g(rng);
    if (kind == Noise::White) {
      // White noise is the unit-variance Gaussian draw itself; scaleTo sets its level below.
      v = static_cast<float>(w);
      continue;
    }
    b[0] = 0.99886 * b[0] + w * 0.0555179;
    b[1] = 0.99332 * b[1] + w * 0.0750759;
    b[2] = 0.96900 * b[2] + w * 0.1538520;
    b[3] = 0.86650 * b[3] + w * 0.3104856;
    b[4] = 0.55000 * b[4] + w * 0.5329522;
    b[5] = -0.7616 * b[5] - w * 0.0168980;
    v = static_cast<float>(b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + w * 0.5362);
  }
  // Scaling after generation makes the level exactly dbm0 over the generated stretch, whatever
  // gain the pink filter has.
  scaleTo(out, dbm0ToRms(dbm0));
  return out;
}

int64_t Signal::samplesFor(double ms) const {
  // Rounds to the nearest sample: 250 ms at 8000 Hz is 2000 samples.
  return std::llround(ms * rate_ / 1000.0);
}

Signal& Signal::silence(double ms) {
  data_.resize(data_.size() + samplesFor(ms), 0.0f);
  return *this;
}

Signal& Signal::tone(double hz, double dbm0, double ms) {
  // Phase 0 starts the sine at a zero crossing.
  const Tone t{hz, dbm0, 0};
  return tones(std::span<const Tone>(&t, 1), ms);
}

Signal& Signal::tones(std::span<const Tone> list, double ms) {
  // Records where the piece starts, appends ms of silence, then adds each tone over exactly that
  // span, so the tones sum and each keeps its own level.
  const int64_t at = size();
  silence(ms);
  for (const Tone& t : list) addTone(t, at, size());
  return *this;
}

Signal& Signal::dtmf(const DtmfKey& key, double ms) {
  const auto f = dtmf::frequencies(key.key);
  // A key with no frequency pair still takes its time, as silence.
  if (!f) return silence(ms);
  // An offset scales the frequency: 941 Hz with 0.015 becomes about 955.1 Hz.
  const Tone pair[2] = {{f->first * (1 + key.low_offset), key.low_dbm0, 0},
                        {f->second * (1 + key.high_offset), key.high_dbm0, 0}};
  return tones(pair, ms);
}

Signal& Signal::dtmfString(const char* keys, double on_ms, double off_ms, double dbm0) {
  for (const char* k = keys; *k; ++k) {
    // The gap goes before every key but the first.
    if (k != keys) silence(off_ms);
    dtmf({*k, dbm0, dbm0, 0, 0}, on_ms);
  }
  return *this;
}

Signal& Signal::cadence(std::span<const Tone> list, std::span<const double> on_off_ms,
                        double total_ms) {
  // The end is fixed up front, and the last piece is cut to fit. For example, 250/250 over 1750 ms
  // gives four tones and three gaps, 14000 samples at 8000 Hz.
  const int64_t end = size() + samplesFor(total_ms);
  for (size_t i = 0; size() < end && !on_off_ms.empty(); ++i) {
    const double want = on_off_ms[i % on_off_ms.size()];
    // The remaining time is converted back from samples, so the last piece ends on the fixed end.
    const double ms = std::min(want, (end - size()) * 1000.0 / rate_);
    // On or off follows the parity of i, not of the entry. With an odd-length list, an entry that
    // is on in one round is off in the next.
    if (i % 2 == 0) {
      tones(list, ms);
    } else {
      silence(ms);
    }
  }
  return *this;
}

Signal& Signal::babble(double ms, double dbm0, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<float> out;
  const size_t want = static_cast<size_t>(samplesFor(ms));
  // Whole syllables and pauses are added until enough samples exist; the resize below then cuts
  // the last one.
  while (out.size() < want) {
    // A quarter of the time, a fricative of 40 to 100 ms comes before the syllable.
    if (u(rng) < 0.25) {  // a fricative: high-passed noise
      auto fr =
          noise(Noise::White, rmsToDbm0(0.25), static_cast<int64_t>(rate_ * (0.04 + 0.06 * u(rng))),
                static_cast<uint32_t>(rng()));
      // The first difference x[i] - x[i-1] is taken from the end backwards, so each step still
      // reads an unmodified earlier sample. This tilts the noise towards high frequencies.
      for (size_t i = fr.size() - 1; i > 0; --i) fr[i] = fr[i] - fr[i - 1];
      fr[0] = 0;
      out.insert(out.end(), fr.begin(), fr.end());
    }
    appendSyllable(out, rate_, rng);
    // A pause of 30 to 250 ms of exact zeros.
    out.resize(out.size() + static_cast<size_t>(rate_ * (0.03 + 0.22 * u(rng))), 0.0f);
  }
  out.resize(want);
  // Level over the sounding samples only.
  double sum = 0;
  size_t n = 0;
  for (float v : out) {
    // Exact zeros count as pauses, so the whole signal measures quieter than dbm0.
    if (v != 0) sum += double(v) * v, ++n;
  }
  if (n > 0 && sum > 0) {
    const double k = dbm0ToRms(dbm0) / std::sqrt(sum / n);
    for (float& v : out) v = static_cast<float>(v * k);
  }
  return append(out);
}

Signal& Signal::vowel(double ms, double f0_from, double f0_to, double dbm0,
                      std::span<const double> formants_hz) {
  const auto n = samplesFor(ms);
  // Attack and decay last rate/50 samples: 160, or 20 ms, at 8000 Hz.
  const int edge = rate_ / 50;
  std::vector<float> out(static_cast<size_t>(n));
  std::vector<double> phase(64, 0.0);
  for (int64_t i = 0; i < n; ++i) {
    const double t = double(i) / std::max<int64_t>(n, 1);
    const double f0 =
        (f0_from + (f0_to - f0_from) * t) * (1 + 0.01 * std::sin(kTwoPi * 5 * double(i) / rate_));
    double v = 0;
    for (int k = 1; k < 64 && k * f0 < 0.45 * rate_; ++k) {
      double a = 0.03;
      // Each formant adds a peak of 1 at its centre, falling to 0.5 at 40 Hz off; 0.03 is the
      // floor.
      for (double f : formants_hz) a += 1 / (1 + std::pow((k * f0 - f) / 40, 2));
      phase[k] += kTwoPi * k * f0 / rate_;
      v += a * std::sin(phase[k]);
    }
    // Linear ramps at both ends; a vowel shorter than 40 ms never reaches full amplitude.
    const double env = std::min({1.0, double(i) / edge, double(n - i) / edge});
    out[static_cast<size_t>(i)] = static_cast<float>(v * env);
  }
  scaleTo(out, dbm0ToRms(dbm0));
  return append(out);
}

Signal& Signal::note(double hz, double ms, double dbm0, double decay_db) {
  const auto n = samplesFor(ms);
  // A linear attack of rate/200 samples: 40, or 5 ms, at 8000 Hz.
  const int attack = rate_ / 200;
  std::vector<float> out(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i) {
    const double t = double(i) / rate_;
    double v = 0;
    // Relative amplitudes of about 1, 0.50, 0.32 and 0.20.
    const double gains_db[4] = {0, -6, -10, -14};
    for (int k = 1; k <= 4; ++k) {
      v += std::pow(10.0, gains_db[k - 1] / 20) * std::sin(kTwoPi * k * hz * t);
    }
    // The level falls linearly in dB to -decay_db at the end: 20 dB ends near 0.1 times the start.
    const double decay = std::pow(10.0, -decay_db * double(i) / std::max<int64_t>(n, 1) / 20);
    out[static_cast<size_t>(i)] = static_cast<float>(v * decay * std::min(1.0, double(i) / attack));
  }
  // Scaling comes after the decay, so dbm0 is the average over the whole note, not its onset.
  scaleTo(out, dbm0ToRms(dbm0));
  return append(out);
}

Signal& Signal::append(std::span<const float> samples) {
  data_.insert(data_.end(), samples.begin(), samples.end());
  return *this;
}

Signal& Signal::addNoise(Noise kind, double dbm0, uint32_t seed, int64_t from, int64_t to) {
  // A negative or too large end means the current end, so the signal never grows here.
  if (to < 0 || to > size()) to = size();
  if (from >= to) return *this;
  // The noise is generated for just this stretch, so its level is dbm0 over [from, to).
  const auto n = noise(kind, dbm0, to - from, seed);
  for (int64_t i = from; i < to; ++i) data_[i] += n[i - from];
  return *this;
}

Signal& Signal::addTone(const Tone& t, int64_t from, int64_t to) {
  if (to < 0 || to > size()) to = size();
  // The peak is the RMS times sqrt 2.
  const double amp = dbm0ToRms(t.dbm0) * std::numbers::sqrt2;
  const double step = kTwoPi * t.hz / rate_;
  for (int64_t i = from; i < to; ++i) {
    // Time is counted from `from`, so t.phase is the phase at the stretch's first sample.
    data_[i] += static_cast<float>(amp * std::sin(t.phase + step * double(i - from)));
  }
  return *this;
}

Signal& Signal::mix(std::span<const float> other, int64_t at, double gain_db) {
  if (at < 0) return *this;
  // If `other` runs past the end, the signal grows with zeros; 800 samples mixed 400 before the
  // end add 400.
  if (static_cast<size_t>(at) + other.size() > data_.size()) {
    data_.resize(at + other.size(), 0.0f);
  }
  // -6 dB is a factor of about 0.501.
  const double k = std::pow(10.0, gain_db / 20);
  for (size_t i = 0; i < other.size(); ++i) data_[at + i] += static_cast<float>(other[i] * k);
  return *this;
}

Signal& Signal::dropout(int64_t at, int64_t samples) {
  // The range is trimmed to [0, size), so out-of-range parts are ignored.
  for (int64_t i = std::max<int64_t>(at, 0); i < std::min(at + samples, size()); ++i) {
    data_[i] = 0;
  }
  return *this;
}

Signal& Signal::gain(double db) {
  const double k = std::pow(10.0, db / 20);
  for (float& v : data_) v = static_cast<float>(v * k);
  return *this;
}

Signal& Signal::bandLimit(double low_hz, double high_hz) {
  // Each call starts the filters from rest, so the first samples carry their start-up transient.
  auto f = bandSections(rate_, low_hz, high_hz);
  for (float& v : data_) {
    double x = v;
    for (Biquad& b : f) x = b.step(x);
    v = static_cast<float>(x);
  }
  return *this;
}

void bandLimit(std::span<int16_t> samples, int rate, double low_hz, double high_hz) {
  auto f = bandSections(rate, low_hz, high_hz);
  for (int16_t& v : samples) {
    double x = v;
    for (Biquad& b : f) x = b.step(x);
    // Rounded, then clamped to the 16-bit range before narrowing.
    v = static_cast<int16_t>(std::clamp(std::lround(x), -32768L, 32767L));
  }
}

std::vector<int16_t> Signal::pcm() const {
  std::vector<int16_t> out(data_.size());
  for (size_t i = 0; i < data_.size(); ++i) {
    // Rounded, then clamped so that loud sums clip instead of wrapping.
    out[i] = static_cast<int16_t>(std::clamp(std::lround(data_[i]), -32768L, 32767L));
  }
  return out;
}

}  // namespace doruzudo::synth
