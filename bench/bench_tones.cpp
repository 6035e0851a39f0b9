// bench-tones: the tone decoder's accuracy and speed next to spandsp's dtmf_rx
// on the same synthesised corpora and on recorded speech and music, fed in the
// same 20 ms frames, with the targets printed beside the figures.
//
//   bench-tones [--quick] [--full] [--only SECTION] [--debug] [--speech DIR] [--music DIR]
//   (--quick: fewer repetitions; --full: the whole recorded corpus; SECTION: snr,
//   durations, dropouts, offsets, twist, latency, cadences, frequency, background,
//   silence, talkoff, talkdown, speech, lcadences, rtalkoff, rtalkdown, rbursts,
//   rmusic, throughput; --debug: print every miss and false key)
//
// The recorded sections (and lcadences, the call-progress tones) put the corpus
// through each line condition (as
// recorded; band-limited to 300-3400 Hz; then A-law, mu-law, GSM 06.10; with
// noise) before both receivers.
//
// SNR is the power of the whole signal (both DTMF tones together; the tone of a
// burst) over white noise across the band. Levels are dBm0 per tone.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

// spandsp's headers need this order.
// clang-format off
extern "C" {
#include <spandsp/telephony.h>
#include <spandsp/logging.h>
#include <spandsp/complex.h>
#include <spandsp/super_tone_rx.h>
#include <spandsp/tone_detect.h>
#include <spandsp/dtmf.h>
}
// clang-format on

#include <QDir>
#include <QDirIterator>

#include "common/command_line.h"
#include "dialer/line/audio/audio_file.h"
#include "dialer/line/speech/speech_synth.h"
#include "dialer/line/tones/dtmf_detector.h"
#include "dialer/line/tones/signal_synth.h"
#include "dialer/line/tones/tone_decoder.h"
#include "sim/line_codec.h"

using namespace doruzudo;
using synth::Signal;

namespace {

// Builds test signals with their known keys, bursts or silences, runs them through our detectors
// and spandsp's receiver, and prints one row of figures per case. Each DTMF section builds a
// Corpus of tones with expected windows, and runOurs and runSpandsp feed the same PCM in
// 160-sample frames; score then matches the stamped reports against those windows. The burst and
// silence sections use decode, the whole tone decoder, and match its events with matchBursts or by
// hand. Global settings, function-local caches and the key-placement jitter are shared by every
// section, so figures depend on the flags and on which sections ran before. main sets them first,
// then runs the chosen sections in table order.
constexpr int kFrame = 160;
// Sections multiply their repetition counts by this, so at the default of 4 a corpus built with 8
// * g_reps runs every key 32 times.
int g_reps = 1;        // repetition factor (--quick: 1, default: 4)
bool g_debug = false;  // --debug: print every miss and false key
// Read once at start-up; together with --debug it makes the recorded-burst section print every
// burst near an utterance, not only the ring-class and long ones.
bool g_debug_all = std::getenv("BENCH_ALL") != nullptr;

// One key that was put into a corpus. start is where the tone begins and end where it stops,
// before its pause; score uses only start, to bound each key's window.
struct Expected {
  char key;
  int64_t start, end;  // samples
};

// One key report from either receiver, stamped with the sample position at which it came out.
struct Detected {
  char key;
  int64_t at;  // sample at which it was reported
  // Filled only by our detector; spandsp reports leave it value-initialised. The recorded talk-off
  // section prints it for each false key under --debug.
  DtmfDetector::KeyStats stats{};
};

// Tally of one run against its expected keys. correct + missed always equals expected; wrong and
// extra are false reports and are never subtracted from correct.
struct Score {
  int expected = 0, correct = 0, missed = 0, wrong = 0, extra = 0;
  std::vector<double> latency_ms;
  // Percentage of keys found, with 0 when nothing was expected; for example 126 correct of 128
  // gives 98.44 %.
  double rate() const { return expected ? 100.0 * correct / expected : 0; }
  int falses() const { return wrong + extra; }
  // Merges two tallies, latencies included, so several corpora can be reported as one row.
  void add(const Score& o) {
    expected += o.expected, correct += o.correct, missed += o.missed, wrong += o.wrong,
        extra += o.extra;
    latency_ms.insert(latency_ms.end(), o.latency_ms.begin(), o.latency_ms.end());
  }
};

// Each expected key owns [start, next start); exactly one right key in it is a hit.
Score score(const std::vector<Expected>& expected, const std::vector<Detected>& got,
            int64_t total) {
  // With no expected keys nothing below runs and every report goes uncounted; the talk-off
  // sections count reports directly instead.
  Score s;
  s.expected = static_cast<int>(expected.size());
  // g only moves forward, so each report is looked at once and both lists must be in time order,
  // which addKey and the frame loops give.
  size_t g = 0;
  while (g < got.size() && !expected.empty() && got[g].at < expected[0].start) ++s.extra, ++g;
  for (size_t i = 0; i < expected.size(); ++i) {
    // The last key's window runs to the end of the signal, inclusive, because spandsp stamps a
    // report at the end of its frame, which can equal total.
    const int64_t until = i + 1 < expected.size() ? expected[i + 1].start : total + 1;
    int right = 0;
    // Every report in this key's window is judged here: a right key adds to right, any other key
    // is a wrong report.
    for (; g < got.size() && got[g].at < until; ++g) {
      if (got[g].key == expected[i].key) {
        // Positions are in samples at 8000 Hz, so dividing by 8 gives milliseconds.
        if (g_debug) std::printf("    (report %c at %.1f ms)\n", got[g].key, got[g].at / 8.0);
        // Only the first right report gives the latency: a key at 800 reported at 1120 gives 40
        // ms.
        if (++right == 1) s.latency_ms.push_back((got[g].at - expected[i].start) / 8.0);
      } else {
        ++s.wrong;
        if (g_debug)
          std::printf("    wrong %c at %.1f ms for %c at %.1f ms\n", got[g].key, got[g].at / 8.0,
                      expected[i].key, expected[i].start / 8.0);
      }
    }
    if (g_debug && right != 1)
      std::printf("    %c at %.1f ms: %d reports\n", expected[i].key, expected[i].start / 8.0,
                  right);
    // A key with two right reports in its window, as when a dropout splits it, counts as correct
    // once and adds one extra.
    if (right == 0) ++s.missed;
    if (right >= 1) ++s.correct;
    if (right > 1) s.extra += right - 1;
  }
  return s;
}

// --- the two detectors, frame by frame -------------------------------------

std::vector<Detected> runOurs(const std::vector<int16_t>& pcm) {
  // Runs our DTMF detector over pcm in frames of kFrame samples and returns its reports in order.
  std::vector<Detected> out;
  DtmfDetector d;
  // The report is stamped with the detector's position when the callback runs, not with the
  // position it passes, so it can be compared with spandsp's frame-end stamp; lastKey supplies the
  // statistics of that key.
  d.setCallback([&](char key, int64_t) { out.push_back({key, d.position(), d.lastKey()}); });
  for (size_t i = 0; i < pcm.size(); i += kFrame) {
    // The last frame may be shorter than kFrame when the signal length is not a multiple of 160.
    d.process(std::span<const int16_t>(pcm).subspan(i, std::min<size_t>(kFrame, pcm.size() - i)));
  }
  return out;
}

// Context handed to spandsp's digit callback: where to put the reports and the sample position to
// stamp them with.
struct SpanRx {
  std::vector<Detected>* out;
  int64_t at = 0;
};

// spandsp may deliver several digits in one call; each gets the same stamp, the end of the current
// frame.
void spanDigits(void* user, const char* digits, int len) {
  auto* rx = static_cast<SpanRx*>(user);
  for (int i = 0; i < len; ++i) rx->out->push_back({digits[i], rx->at});
}

// Runs spandsp's DTMF receiver over pcm in the same frames as runOurs, so both receivers see
// identical input and timing.
std::vector<Detected> runSpandsp(const std::vector<int16_t>& pcm) {
  std::vector<Detected> out;
  SpanRx rx{&out};
  // With a null state dtmf_rx_init allocates one, which dtmf_rx_free releases after the last
  // frame.
  dtmf_rx_state_t* s = dtmf_rx_init(nullptr, spanDigits, &rx);
  for (size_t i = 0; i < pcm.size(); i += kFrame) {
    const int n = static_cast<int>(std::min<size_t>(kFrame, pcm.size() - i));
    // Set before dtmf_rx so any digit found in this frame is stamped at the frame's end, the
    // earliest point the caller could learn of it.
    rx.at = static_cast<int64_t>(i + n);
    dtmf_rx(s, pcm.data() + i, n);
  }
  dtmf_rx_free(s);
  return out;
}

// --- corpora ---------------------------------------------------------------

constexpr const char* kAllKeys = "123A456B789C*0#D";

// A synthesised signal with the keys put into it, in time order.
struct Corpus {
  Signal signal;
  std::vector<Expected> keys;
};

// Appends one key with its pause, which is made 0 to 4.9 ms longer so that the
// keys fall at every position of the detectors' blocks.
void addKey(Corpus& c, const synth::DtmfKey& key, double on_ms, double off_ms) {
  // Shared by every call in the process, so key placement depends on how many keys were built
  // before, in any section.
  static unsigned jitter = 0;
  jitter = (jitter * 1103515245u + 12345u) & 0x7fffffffu;
  const int64_t at = c.signal.size();
  c.signal.dtmf(key, on_ms);
  c.keys.push_back({key.key, at, c.signal.size()});
  // The jitter is 0 to 39 samples, 0 to 4.875 ms in steps of 0.125 ms; with off_ms 50 a pause
  // lasts 50 to 54.875 ms.
  c.signal.silence(off_ms + (jitter >> 8) % 40 / 8.0);
}

// Each key of keys, in order, reps times over, between 100 ms of silence before and 200 ms after.
// Levels are per tone and the offsets shift the low and high tone by that fraction.
Corpus keyCorpus(int reps, double on_ms, double off_ms, double dbm0_low, double dbm0_high,
                 double off_low = 0, double off_high = 0, const char* keys = kAllKeys) {
  Corpus c;
  c.signal.silence(100);
  for (int r = 0; r < reps; ++r) {
    for (const char* k = keys; *k; ++k) {
      addKey(c, {*k, dbm0_low, dbm0_high, off_low, off_high}, on_ms, off_ms);
    }
  }
  c.signal.silence(200);
  return c;
}

// The noise is set so that signal power over noise power is snr_db; for two tones at -10 dBm0 each
// the total is about -6.99 dBm0, so SNR 20 dB puts the noise at about -27 dBm0.
void addNoiseForSnr(Corpus& c, double signal_dbm0_total, double snr_db, uint32_t seed) {
  c.signal.addNoise(synth::Noise::White, signal_dbm0_total - snr_db, seed);
}

// The two receivers' tallies for the same corpus, kept side by side for one row.
struct Pair {
  Score ours, theirs;
  void add(const Pair& o) { ours.add(o.ours), theirs.add(o.theirs); }
};

// Both receivers get the same PCM and are scored against the same keys and length.
Pair runBoth(const Corpus& c) {
  const auto pcm = c.signal.pcm();
  Pair p;
  p.ours = score(c.keys, runOurs(pcm), c.signal.size());
  const bool debug = g_debug;
  // Turned off around the spandsp run and restored afterwards, so --debug lines from score are
  // about our detector only.
  g_debug = false;  // --debug follows our detector only
  p.theirs = score(c.keys, runSpandsp(pcm), c.signal.size());
  g_debug = debug;
  return p;
}

void printRow(const char* label, const Pair& p, const char* target) {
  std::printf("  %-34s ours %6.2f %% (%d/%d, false %d)   spandsp %6.2f %% (false %d)   target %s\n",
              label, p.ours.rate(), p.ours.correct, p.ours.expected, p.ours.falses(),
              p.theirs.rate(), p.theirs.falses(), target);
}

// Empty input gives 0, so a row with no latencies prints 0 rather than failing.
double mean(const std::vector<double>& v) {
  double s = 0;
  for (double x : v) s += x;
  return v.empty() ? 0 : s / v.size();
}

// Takes its input by value so it can sort its own copy. The index is the floor of p percent of the
// count, capped at the last: with 10 values p 50 gives the sixth smallest, p 100 the largest.
double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p / 100 * v.size()))];
}

// --- DTMF sections ---------------------------------------------------------

void benchSnr() {
  // The signal total is the two tones together, -10 + 3.01 dBm0, and each SNR gets its own noise
  // seed, snr * 10.
  std::printf("\nDTMF by SNR (50 ms on, 50 ms off, -10 dBm0 per tone):\n");
  for (double snr : {20.0, 12.0, 9.0, 6.0, 3.0}) {
    Corpus c = keyCorpus(8 * g_reps, 50, 50, -10, -10);
    addNoiseForSnr(c, -10 + 3.01, snr, static_cast<uint32_t>(snr * 10));
    char label[64];
    std::snprintf(label, sizeof label, "SNR %4.1f dB", snr);
    printRow(label, runBoth(c),
             snr >= 9 ? "100 %, no false" : (snr >= 6 ? ">= 99 %, no false" : "no false"));
  }
}

void benchDurations() {
  std::printf("\nDTMF by tone duration (pause 40 ms, -10 dBm0, SNR 30 dB):\n");
  // Short tones test the minimum duration a key needs: 20 and 23 ms must give no key, 40 ms and up
  // every key.
  for (double on : {20.0, 23.0, 26.0, 30.0, 35.0, 40.0, 50.0}) {
    Corpus c = keyCorpus(4 * g_reps, on, 40, -10, -10);
    addNoiseForSnr(c, -7, 30, 7);
    char label[64];
    std::snprintf(label, sizeof label, "%2.0f ms tones", on);
    printRow(label, runBoth(c), on <= 23 ? "0 %" : (on >= 40 ? "100 %" : "-"));
  }
  std::printf("\nDTMF by pause, the same key repeated (40 ms tones, -10 dBm0, SNR 30 dB):\n");
  // Here each key is repeated 3 * g_reps times in a row, so the pause alone separates one press
  // from the next; a pause too short to be seen merges them and shows as misses.
  for (double off : {20.0, 30.0, 40.0, 60.0}) {
    Corpus c;
    c.signal.silence(100);
    for (const char* k = kAllKeys; *k; ++k) {
      for (int r = 0; r < 3 * g_reps; ++r) addKey(c, {*k, -10, -10, 0, 0}, 40, off);
    }
    c.signal.silence(200);
    addNoiseForSnr(c, -7, 30, 8);
    char label[64];
    std::snprintf(label, sizeof label, "%2.0f ms pauses", off);
    printRow(label, runBoth(c), off >= 40 ? "100 %" : "-");
  }
}

void benchDropouts() {
  // Each 100 ms key gets a gap of silence inside it; a receiver that splits the key reports it
  // twice, which score counts as extra.
  std::printf("\nDTMF across a dropout (100 ms tones, the gap 20..70 ms into the tone):\n");
  for (double gap : {5.0, 10.0, 15.0, 20.0}) {
    Corpus c;
    c.signal.silence(100);
    for (int r = 0; r < 4 * g_reps; ++r) {
      for (const char* k = kAllKeys; *k; ++k) {
        const int64_t at = c.signal.size();
        addKey(c, {*k, -10, -10, 0, 0}, 100, 80);
        // The gap's offset walks over 20 to 70 ms with the repetition and the key: repetition 1 of
        // the sixth key gives 13 + 35 = 48, so the gap starts 68 ms into the tone.
        const double into = 20 + std::fmod(r * 13.0 + (k - kAllKeys) * 7.0, 50);
        c.signal.dropout(at + c.signal.samplesFor(into), c.signal.samplesFor(gap));
      }
    }
    c.signal.silence(200);
    addNoiseForSnr(c, -7, 30, 9);
    char label[64];
    std::snprintf(label, sizeof label, "%2.0f ms dropout", gap);
    printRow(label, runBoth(c), gap <= 10 ? "100 %, never split" : "-");
  }
}

void benchOffsets() {
  // Each case shifts the tones by the given fractions, in every sign combination listed; 1.5 %
  // must still be decoded and 3.5 % rejected.
  std::printf("\nDTMF by frequency offset (50 ms on/off, -10 dBm0, SNR 30 dB):\n");
  struct Case {
    const char* label;
    std::vector<std::pair<double, double>> offsets;
    const char* target;
  };
  const double a = 0.015, b = 0.035;
  const std::vector<Case> cases = {
      {"+-1.5 % low tone", {{a, 0}, {-a, 0}}, ">= 99.9 %"},
      {"+-1.5 % high tone", {{0, a}, {0, -a}}, ">= 99.9 %"},
      {"+-1.5 % both tones", {{a, a}, {a, -a}, {-a, a}, {-a, -a}}, ">= 99.9 %"},
      {"+-3.5 % low tone", {{b, 0}, {-b, 0}}, "0 %"},
      {"+-3.5 % high tone", {{0, b}, {0, -b}}, "0 %"},
      {"+-2.0 % both (between)", {{0.02, 0.02}, {-0.02, -0.02}}, "-"},
      {"+-3.0 % both (between)", {{0.03, 0.03}, {-0.03, -0.03}}, "-"},
  };
  // Every offset pair of a case is summed into one row, and key D alone gets a second row, each
  // corpus with its own noise seed.
  for (const auto& cs : cases) {
    Pair total;
    Pair key_d;
    int seed = 1;
    for (auto [ol, oh] : cs.offsets) {
      Corpus c = keyCorpus(4 * g_reps, 50, 50, -10, -10, ol, oh);
      addNoiseForSnr(c, -7, 30, seed++);
      total.add(runBoth(c));
      // A corpus of key D only, at the same offsets.
      Corpus d = keyCorpus(4 * g_reps, 50, 50, -10, -10, ol, oh, "D");
      addNoiseForSnr(d, -7, 30, seed++);
      key_d.add(runBoth(d));
    }
    printRow(cs.label, total, cs.target);
    std::string dl = std::string("   key D only");
    printRow(dl.c_str(), key_d, cs.target);
  }
}

void benchTwistAndLevel() {
  // Only the high tone's level changes, so twist is high minus low: -8 dB and +4 dB are the bounds
  // that must still decode every key.
  std::printf("\nDTMF by twist (50 ms on/off, low tone -10 dBm0, SNR 30 dB):\n");
  for (double twist : {-12.0, -10.0, -8.0, -4.0, 4.0, 6.0, 8.0}) {
    Corpus c = keyCorpus(4 * g_reps, 50, 50, -10, -10 + twist);
    addNoiseForSnr(c, -7, 30, 11);
    char label[64];
    std::snprintf(label, sizeof label, "high tone %+3.0f dB", twist);
    printRow(label, runBoth(c), (twist == -8 || twist == 4) ? "100 %" : "-");
  }
  std::printf("\nDTMF by level per tone (50 ms on/off, no noise):\n");
  // No noise here, so the rows test level limits alone: -36 dBm0 and louder must decode, -45 must
  // not.
  for (double level : {-3.0, -10.0, -20.0, -30.0, -36.0, -40.0, -45.0}) {
    Corpus c = keyCorpus(4 * g_reps, 50, 50, level, level);
    char label[64];
    std::snprintf(label, sizeof label, "%3.0f dBm0", level);
    printRow(label, runBoth(c), level >= -36 ? "100 %" : (level <= -45 ? "0 %" : "-"));
  }
}

void benchLatency() {
  std::printf(
      "\nTime from tone start to key event (50 ms keys, -10 dBm0, SNR 20 dB; frames of 160):\n");
  // The latency figures are those score gathers, from each key's tone start to its first right
  // report.
  Corpus c = keyCorpus(8 * g_reps, 50, 50, -10, -10);
  addNoiseForSnr(c, -7, 20, 12);
  Pair p = runBoth(c);
  std::printf(
      "  ours: mean %.1f ms, 99th pct %.1f ms, max %.1f ms   spandsp: mean %.1f ms, max %.1f ms"
      "   target: within 40 ms\n",
      mean(p.ours.latency_ms), percentile(p.ours.latency_ms, 99),
      percentile(p.ours.latency_ms, 100), mean(p.theirs.latency_ms),
      percentile(p.theirs.latency_ms, 100));
  // Frames are 20 ms, so any report, ours or spandsp's, can come out only at a frame boundary.
  std::printf(
      "  (with frames of 160 samples an event can only be seen at a frame's end; "
      "ours by sample: see tone_decoder position)\n");
}

// --- bursts ----------------------------------------------------------------

struct Event {
  // What the decoder reported; the meaning of start depends on the kind, as its note says, and
  // aggregate initialisation in decode relies on this field order.
  enum Kind { Key, Burst, SilenceStart, SilenceEnd } kind;
  // For a burst, its frequency and the second frequency the decoder passes; zero for other kinds.
  double frequency = 0, second = 0;
  // For a burst its length, for a silence end the length of the silence.
  int duration_ms = 0;
  int64_t start = 0;  // burst/silence start, key position, silence end
  int64_t at = 0;     // where the decoder recognised it
  char key = 0;
};

// Runs the whole tone decoder over pcm in frames of `frame` samples and returns every event in the
// order it was reported, each stamped with the decoder's position at that moment.
std::vector<Event> decode(const std::vector<int16_t>& pcm, int frame = kFrame) {
  std::vector<Event> out;
  ToneDecoder d;
  ToneDecoder::Callbacks cb;
  cb.dtmf = [&](int key, int64_t pos) {
    out.push_back({Event::Key, 0, 0, 0, pos, d.position(), static_cast<char>(key)});
  };
  // The burst's start is where the decoder says it began, while at is where it was reported, after
  // its end.
  cb.frequency = [&](double f, double f2, int ms, int64_t start) {
    out.push_back({Event::Burst, f, f2, ms, start, d.position()});
  };
  cb.silence_start = [&](int64_t start) {
    out.push_back({Event::SilenceStart, 0, 0, 0, start, d.position()});
  };
  // A silence end keeps the end position in start and the silence's length in duration_ms.
  cb.silence_end = [&](int64_t end, int ms) {
    out.push_back({Event::SilenceEnd, 0, 0, ms, end, d.position()});
  };
  d.setCallbacks(cb);
  for (size_t i = 0; i < pcm.size(); i += frame) {
    d.process(std::span<const int16_t>(pcm).subspan(i, std::min<size_t>(frame, pcm.size() - i)));
  }
  return out;
}

// A tone burst as synthesised, in samples, with the frequency of its first tone.
struct TrueBurst {
  int64_t start, end;
  double frequency;
};

// A call-progress pattern: the tones that sound together and a list of on and off times, in
// milliseconds, that repeats from its first entry.
struct Cadence {
  const char* name;
  std::vector<synth::Tone> tones;
  std::vector<double> on_off;
};

// Tally of bursts matched against the truth, with per-burst errors kept for means, maxima and
// percentiles.
struct BurstStats {
  int expected = 0, found = 0, spurious = 0;
  std::vector<double> error_ms, delay_ms, freq_error_pct;
  void add(const BurstStats& o) {
    expected += o.expected, found += o.found, spurious += o.spurious;
    error_ms.insert(error_ms.end(), o.error_ms.begin(), o.error_ms.end());
    delay_ms.insert(delay_ms.end(), o.delay_ms.begin(), o.delay_ms.end());
    freq_error_pct.insert(freq_error_pct.end(), o.freq_error_pct.begin(), o.freq_error_pct.end());
  }
};

// Largest magnitude, so errors of either sign are reported together; empty gives 0.
double maxAbs(const std::vector<double>& v) {
  double m = 0;
  for (double x : v) m = std::max(m, std::abs(x));
  return m;
}

// Greedy, in truth order: each true burst takes the first unused Burst event whose start lies
// within 400 samples, 50 ms, of its own, so a burst reported twice leaves one copy spurious.
BurstStats matchBursts(const std::vector<TrueBurst>& truth, const std::vector<Event>& events) {
  BurstStats s;
  s.expected = static_cast<int>(truth.size());
  std::vector<bool> used(events.size(), false);
  for (const auto& t : truth) {
    for (size_t i = 0; i < events.size(); ++i) {
      const auto& e = events[i];
      if (used[i] || e.kind != Event::Burst || std::abs(e.start - t.start) > 400) continue;
      used[i] = true;
      ++s.found;
      // Reported duration minus true duration: a 1000 ms burst reported as 995 ms gives -5 ms.
      s.error_ms.push_back(e.duration_ms - (t.end - t.start) / 8.0);
      // How long after the true end the burst was reported; a report at 50 ms past the end gives
      // 50.
      s.delay_ms.push_back((e.at - t.end) / 8.0);
      if (t.frequency > 0)
        s.freq_error_pct.push_back(100 * (e.frequency - t.frequency) / t.frequency);
      break;
    }
  }
  for (size_t i = 0; i < events.size(); ++i) {
    if (!used[i] && events[i].kind == Event::Burst) ++s.spurious;
  }
  return s;
}

// A cadence for `seconds` after 300 ms of silence, with its true bursts.
std::pair<Signal, std::vector<TrueBurst>> cadenceSignal(const Cadence& c, double dbm0,
                                                        double seconds) {
  // The signal starts and ends with 300 ms of silence so the decoder sees a silence before the
  // first burst and after the last.
  Signal s;
  s.silence(300);
  std::vector<TrueBurst> truth;
  const int64_t end = s.size() + s.samplesFor(seconds * 1000);
  // Even steps are tones and odd steps silence, cycling through on_off; the loop stops once the
  // length passes `seconds`, so the last step may run past it.
  for (size_t i = 0; s.size() < end; ++i) {
    const double ms = c.on_off[i % c.on_off.size()];
    if (i % 2 == 0) {
      std::vector<synth::Tone> tones = c.tones;
      // Each tone's own level is replaced by the requested one, so every tone of a cadence sounds
      // at dbm0.
      for (auto& t : tones) t.dbm0 = dbm0;
      const int64_t at = s.size();
      s.tones(tones, ms);
      truth.push_back({at, s.size(), tones[0].hz});
    } else {
      s.silence(ms);
    }
  }
  s.silence(300);
  return {std::move(s), truth};
}

// Prints one line of burst figures; the frequency error is printed only for single-tone cadences,
// where one frequency is the truth.
void printBurstRow(const char* label, const BurstStats& b, bool single) {
  std::printf(
      "  %-30s found %3d/%-3d spurious %d  duration error mean %+5.1f max %4.1f ms"
      "  delay max %4.1f ms",
      label, b.found, b.expected, b.spurious, mean(b.error_ms), maxAbs(b.error_ms),
      percentile(b.delay_ms, 100));
  if (single) std::printf("  freq error max %.2f %%", maxAbs(b.freq_error_pct));
  std::printf("\n");
}

// Built once on first use; each tone lists only its frequency, with the other fields zero, since
// cadenceSignal sets the level.
const std::vector<Cadence>& callProgressCadences() {
  static const std::vector<Cadence> cadences = {
      {"Brazil ringback 425 1/4 s", {{425, 0, 0}}, {1000, 4000}},
      {"Brazil busy 425 250/250", {{425, 0, 0}}, {250, 250}},
      {"Brazil short ring 425 650/4000", {{425, 0, 0}}, {650, 4000}},
      {"Europe busy 425 500/500", {{425, 0, 0}}, {500, 500}},
      {"UK ring 400+450 .4/.2/.4/2", {{400, 0, 0}, {450, 0, 0}}, {400, 200, 400, 2000}},
      {"UK busy 400 375/375", {{400, 0, 0}}, {375, 375}},
      {"US ring 440+480 2/4 s", {{440, 0, 0}, {480, 0, 0}}, {2000, 4000}},
      {"US busy 480+620 .5/.5", {{480, 0, 0}, {620, 0, 0}}, {500, 500}},
      {"France ring 440 1.5/3.5 s", {{440, 0, 0}}, {1500, 3500}},
      {"Japan ring 400 1/2 s", {{400, 0, 0}}, {1000, 2000}},
  };
  return cadences;
}

void benchCadences() {
  const auto& cadences = callProgressCadences();
  std::printf(
      "\nCall-progress bursts (targets at SNR >= 20 dB, -10..-35 dBm0: duration within +-10 ms,"
      " mean within +-3 ms, reported within 50 ms of the end, no spurious burst):\n");
  BurstStats all20;
  for (double snr : {40.0, 20.0, 15.0}) {
    for (double level : {-10.0, -20.0, -35.0}) {
      BurstStats row;
      for (const auto& c : cadences) {
        // Each cadence runs 12 s at g_reps 1 and 24 s otherwise; the longer runs would add nothing
        // for these periodic patterns.
        auto [signal, truth] = cadenceSignal(c, level, 12 * std::min(g_reps, 2));
        // Total power of the cadence: two tones at -20 dBm0 give about -16.99 dBm0, which the
        // noise level is set against.
        const double total = level + 10 * std::log10(double(c.tones.size()));
        signal.addNoise(synth::Noise::White, total - snr, static_cast<uint32_t>(snr * 7 - level));
        BurstStats b = matchBursts(truth, decode(signal.pcm()));
        // Per-cadence rows are printed only for the middle case, SNR 20 dB at -20 dBm0, to keep
        // the output short.
        if (snr == 20 && level == -20) printBurstRow(c.name, b, c.tones.size() == 1);
        row.add(b);
      }
      // Only SNR 40 and 20 dB go into the final row, the conditions the targets are set for.
      if (snr >= 20) all20.add(row);
      char label[64];
      std::snprintf(label, sizeof label, "all, SNR %2.0f dB, %3.0f dBm0", snr, level);
      printBurstRow(label, row, false);
    }
  }
  printBurstRow("all at SNR >= 20 dB", all20, false);
}

void benchBurstFrequency() {
  std::printf(
      "\nBurst frequency, single tones at -20 dBm0, SNR 20 dB (target within +-2 %% from 100 "
      "ms):\n");
  // Each burst length is tried at every frequency with 400 ms pauses; the -40 dBm0 noise under -20
  // dBm0 tones gives 20 dB SNR.
  for (double ms : {100.0, 250.0, 1000.0}) {
    BurstStats b;
    for (double hz : {100.0, 150.0, 250.0, 425.0, 700.0, 1000.0, 1500.0, 2000.0, 2500.0}) {
      Cadence c{"", {{hz, 0, 0}}, {ms, 400}};
      auto [signal, truth] = cadenceSignal(c, -20, 3 * g_reps);
      signal.addNoise(synth::Noise::White, -40, static_cast<uint32_t>(hz));
      b.add(matchBursts(truth, decode(signal.pcm())));
    }
    char label[64];
    std::snprintf(label, sizeof label, "%4.0f ms bursts, 100-2500 Hz", ms);
    printBurstRow(label, b, true);
  }
}

void benchBackground() {
  // None of these signals has a tone burst or key, so any event counted is false.
  std::printf("\nContinuous noise, hum and silence, 20 s each (target: no burst):\n");
  struct Case {
    const char* name;
    Signal signal;
  };
  std::vector<Case> cases;
  {
    Signal s;
    s.silence(20000);
    cases.push_back({"digital silence", s});
  }
  for (double level : {-50.0, -35.0, -20.0}) {
    Signal w;
    w.silence(20000).addNoise(synth::Noise::White, level, 3);
    Signal p;
    p.silence(20000).addNoise(synth::Noise::Pink, level, 4);
    // Static so the label pointers stored in cases stay valid after each loop pass.
    static char names[6][48];
    static int n = 0;
    std::snprintf(names[n], 48, "white noise %3.0f dBm0", level);
    cases.push_back({names[n++], w});
    std::snprintf(names[n], 48, "pink noise %3.0f dBm0", level);
    cases.push_back({names[n++], p});
  }
  for (double base : {50.0, 60.0}) {
    Signal h;
    h.silence(20000);
    // A fundamental with its third and fifth harmonics at falling levels, over faint white noise.
    h.addTone({base, -25, 0}).addTone({3 * base, -32, 1}).addTone({5 * base, -38, 2});
    h.addNoise(synth::Noise::White, -55, 5);
    cases.push_back(
        {base == 50 ? "hum 50 Hz + harmonics -25 dBm0" : "hum 60 Hz + harmonics -25 dBm0", h});
  }
  {
    // Three seconds of silence then noise: tests that the start of a steady noise is not taken for
    // a burst.
    Signal s;
    s.silence(3000);
    Signal noise;
    noise.silence(17000).addNoise(synth::Noise::White, -30, 6);
    s.append(noise);
    cases.push_back({"noise -30 dBm0 starting at 3 s", s});
  }
  for (const auto& c : cases) {
    const auto events = decode(c.signal.pcm());
    int bursts = 0, keys = 0;
    for (const auto& e : events) {
      bursts += e.kind == Event::Burst, keys += e.kind == Event::Key;
      if (g_debug && e.kind == Event::Burst) {
        std::printf("    burst %.1f Hz %d ms at %.1f ms\n", e.frequency, e.duration_ms,
                    e.start / 8.0);
      }
    }
    std::printf("  %-34s bursts %d, keys %d\n", c.name, bursts, keys);
  }
}

void benchSilence() {
  std::printf(
      "\nSilence end (tone bursts and babble after 1 s of silence, noise -55 dBm0; target within "
      "30 ms):\n");
  // Gaps of 1000 + 37 i ms put each onset at a different point within the decoder's frames.
  Signal s;
  std::vector<int64_t> onsets;
  for (int i = 0; i < 10 * g_reps; ++i) {
    s.silence(1000 + 37 * i);
    onsets.push_back(s.size());
    if (i % 2) {
      // Odd passes give a 300 ms 425 Hz tone at -20 - i % 15 dBm0, so i = 3 gives -23 dBm0; even
      // passes give 700 ms of babble.
      s.tone(425, -20 - i % 15, 300);
    } else {
      s.babble(700, -25, static_cast<uint32_t>(i));
    }
  }
  s.silence(1000);
  s.addNoise(synth::Noise::White, -55, 77);
  std::vector<double> delays;
  const auto events = decode(s.pcm());
  // The first SilenceEnd whose end lies within 800 samples, 100 ms, of an onset is taken as that
  // onset's; onsets with none are left out of the delays and show in the count.
  for (int64_t on : onsets) {
    for (const auto& e : events) {
      if (e.kind == Event::SilenceEnd && std::abs(e.start - on) < 800) {
        delays.push_back((e.at - on) / 8.0);
        break;
      }
    }
  }
  std::printf("  silence ends reported %zu/%zu, delay mean %.1f ms, max %.1f ms\n", delays.size(),
              onsets.size(), mean(delays), percentile(delays, 100));
}

// --- speech ----------------------------------------------------------------

const char* const kPortuguese[] = {
    "Bom dia, esta é uma mensagem automática da central de atendimento.",
    "Por favor, digite um para confirmar ou dois para falar com um atendente.",
    "Sua fatura vence na próxima semana, no valor de cento e vinte reais.",
    "Obrigado pela atenção e tenha um ótimo dia.",
    "Alô? Quem está falando? Não estou ouvindo nada.",
    "A pesquisa de satisfação leva apenas alguns minutos do seu tempo.",
};
const char* const kEnglish[] = {
    "Hello, this is an automated message from the customer service center.",
    "Please press one to confirm, or two to speak with an agent.",
    "Your bill is due next week, in the amount of one hundred twenty dollars.",
    "Thank you for your attention, and have a great day.",
    "Hello? Who is this? I can't hear anything.",
    "The satisfaction survey takes only a few minutes of your time.",
};

// Utterances of both voices at a few speeds and pitches, each scaled so that
// its sounding part (20 ms frames within 30 dB of its loudest) is at 0 dBm0.
std::vector<std::vector<float>> utterances() {
  // Built on first call and reused; if synthesis fails it returns empty and leaves the cache
  // empty, so a later call tries again.
  static std::vector<std::vector<float>> cache;
  if (!cache.empty()) return cache;
  struct Voice {
    const char* name;
    const char* const* texts;
  };
  for (const Voice& v : {Voice{"pt-br", kPortuguese}, Voice{"en-us", kEnglish}}) {
    // Two variants at g_reps 1, four at the default; each variant speeds the voice by 25 words per
    // minute and rotates the pitch over three values.
    for (int variant = 0; variant < 2 + g_reps / 2; ++variant) {
      for (int t = 0; t < 6; ++t) {
        SpeechOptions o;
        o.voice = QString::fromLatin1(v.name);
        o.words_per_minute = 150 + 25 * variant;
        o.pitch = 30 + 15 * ((t + variant) % 3);
        auto pcm = renderSpeech(QString::fromUtf8(v.texts[t]), o);
        if (!pcm.ok()) {
          std::printf("  (speech unavailable: %s)\n", pcm.message().toUtf8().constData());
          return {};
        }
        std::vector<float> x(pcm->begin(), pcm->end());
        std::vector<double> frames;
        // Mean power of each whole 160-sample frame; a short tail is left out.
        for (size_t i = 0; i + 160 <= x.size(); i += 160) {
          double e = 0;
          for (size_t k = i; k < i + 160; ++k) e += double(x[k]) * x[k];
          frames.push_back(e / 160);
        }
        const double loudest = frames.empty() ? 0 : *std::max_element(frames.begin(), frames.end());
        double sum = 0;
        int n = 0;
        for (double e : frames) {
          // A power ratio of 1e-3 is 30 dB below the loudest frame, so pauses between words do not
          // lower the level.
          if (e > loudest * 1e-3) sum += e, ++n;
        }
        // k maps the mean RMS of the sounding frames to the RMS of 0 dBm0; a signal with no
        // sounding frames is left unscaled.
        const double k = n ? synth::dbm0ToRms(0) / std::sqrt(sum / n) : 1;
        for (float& s : x) s = static_cast<float>(s * k);
        cache.push_back(std::move(x));
      }
    }
  }
  return cache;
}

// All utterances back to back with `gap_ms` between them, at `dbm0`.
Signal speechSignal(double dbm0, double gap_ms, std::vector<int64_t>* onsets = nullptr) {
  Signal s;
  s.silence(gap_ms);
  for (const auto& u : utterances()) {
    // The utterance's first sample above -45 dBm0 is its start.
    size_t first = 0;
    // The utterances are at 0 dBm0 until gain is applied to the whole signal, so the threshold is
    // -45 minus that level; the square root of 2 turns an RMS into a sine peak. At dbm0 -15 it
    // compares against the peak of -30 dBm0.
    const double threshold = synth::dbm0ToRms(-45 - dbm0) * std::sqrt(2.0);
    while (first < u.size() && std::abs(u[first]) < threshold) ++first;
    if (onsets) onsets->push_back(s.size() + static_cast<int64_t>(first));
    s.append(u);
    s.silence(gap_ms);
  }
  // Every part of the signal, silences included, is scaled by the same dbm0.
  return s.gain(dbm0);
}

void benchTalkOff() {
  std::printf("\nTalk-off: keys found in speech alone (espeak-ng pt-br and en-us; target 0):\n");
  for (double level : {-25.0, -15.0, -5.0}) {
    // Speech with 200 ms gaps under faint noise: with no keys in it, every report from either
    // receiver is false.
    Signal s = speechSignal(level, 200);
    s.addNoise(synth::Noise::White, -60, 1);
    const auto pcm = s.pcm();
    const auto ours = runOurs(pcm), theirs = runSpandsp(pcm);
    std::printf(
        "  speech at %3.0f dBm0, %5.1f s         ours %d false keys   spandsp %zu false keys\n",
        level, s.ms() / 1000, static_cast<int>(ours.size()), theirs.size());
  }
  for (double level : {-25.0, -15.0, -5.0}) {
    Signal s;
    // One minute of babble per repetition, at each level.
    s.babble(60000.0 * g_reps, level, 17);
    const auto pcm = s.pcm();
    std::printf(
        "  babble at %3.0f dBm0, %5.1f s         ours %zu false keys   spandsp %zu false keys\n",
        level, s.ms() / 1000, runOurs(pcm).size(), runSpandsp(pcm).size());
  }
}

// 50 ms keys at -10 dBm0 per tone, 50 ms apart, all along `speech`, mixed over it.
Corpus keysOver(const Signal& speech) {
  Corpus c;
  c.signal.silence(100);
  // Keys are added while at least 200 ms of speech remain after the signal so far, so no key runs
  // past the speech's end.
  while (c.signal.ms() + 200 < speech.ms()) {
    for (const char* k = kAllKeys; *k && c.signal.ms() + 200 < speech.ms(); ++k) {
      addKey(c, {*k, -10, -10, 0, 0}, 50, 50);
    }
  }
  // The speech is mixed from the signal's first sample, so keys and speech overlap all along.
  c.signal.mix(speech.data(), 0);
  return c;
}

void benchTalkDown() {
  std::printf("\nTalk-down: 50 ms keys at -10 dBm0 (50 ms pauses) under speech:\n");
  // One target per level, in the order of the loop below.
  const char* targets[] = {">= 100 % (spandsp 100)", ">= 90 % (spandsp 86)", ">= 75 % (spandsp 71)",
                           ">= 60 % (spandsp 60)"};
  int t = 0;
  for (double level : {-25.0, -15.0, -10.0, -5.0}) {
    // Speech with only 50 ms gaps, so almost every key lies over speech.
    const Corpus c = keysOver(speechSignal(level, 50));
    char label[64];
    std::snprintf(label, sizeof label, "speech at %3.0f dBm0", level);
    printRow(label, runBoth(c), targets[t++]);
  }
}

void benchSpeechBursts() {
  std::printf(
      "\nSpeech bursts (espeak-ng pt-br and en-us, 1 s between utterances, noise -60 dBm0):\n");
  for (double level : {-30.0, -20.0, -10.0}) {
    std::vector<int64_t> onsets;
    Signal s = speechSignal(level, 1000, &onsets);
    s.addNoise(synth::Noise::White, -60, 2);
    const auto events = decode(s.pcm());
    // Bursts of 50 to 899 ms are the voice class; 900 ms or more, or a 400-450 Hz burst of about
    // one second, could be taken for a ring.
    int bursts = 0, inside = 0, long_ones = 0, ring_like = 0, outside_band = 0;
    for (const auto& e : events) {
      if (e.kind != Event::Burst) continue;
      ++bursts;
      inside += e.duration_ms >= 50 && e.duration_ms <= 899;
      long_ones += e.duration_ms >= 900;
      ring_like +=
          e.frequency >= 400 && e.frequency <= 450 && e.duration_ms >= 900 && e.duration_ms <= 1100;
      outside_band += e.frequency < 100 || e.frequency > 2500;
    }
    // An utterance counts as started if some burst begins from 400 samples before its onset to
    // 1200 after, 50 ms before to 150 ms after.
    int started = 0;
    for (int64_t on : onsets) {
      for (const auto& e : events) {
        if (e.kind == Event::Burst && e.start >= on - 400 && e.start <= on + 1200) {
          ++started;
          break;
        }
      }
    }
    std::printf(
        "  speech at %3.0f dBm0: %d bursts, %.1f %% within 50-899 ms (target >= 99 %%), "
        "%d of 900 ms or more (0), %d ring-like (0), %d outside 100-2500 Hz, "
        "utterance starts with a burst %d/%zu (all)\n",
        level, bursts, bursts ? 100.0 * inside / bursts : 0, long_ones, ring_like, outside_band,
        started, onsets.size());
  }
  Signal b;
  // Babble has no onsets, so only the share of voice-length bursts is given.
  b.babble(60000.0 * g_reps, -20, 5).addNoise(synth::Noise::White, -60, 3);
  const auto events = decode(b.pcm());
  int bursts = 0, inside = 0;
  for (const auto& e : events) {
    if (e.kind == Event::Burst) ++bursts, inside += e.duration_ms >= 50 && e.duration_ms <= 899;
  }
  std::printf("  babble at -20 dBm0: %d bursts, %.1f %% within 50-899 ms\n", bursts,
              bursts ? 100.0 * inside / bursts : 0);
}

// --- recorded speech and music ------------------------------------------------

// The corpus (scripts/bench-setup.sh installs it): recorded prompts of one
// speaker and pieces of music on hold, both at 8000 Hz. By default a quarter
// of the prompts and 45 s of each piece; --full takes all.
bool g_full = false;
// Defaults that --speech and --music replace; main must set these and g_full before the first
// corpus call, since the corpora are read once.
QString g_speech_dir = QStringLiteral("/usr/share/asterisk/sounds/en_US_f_Allison");
QString g_music_dir = QStringLiteral("/usr/share/asterisk/moh");

struct Recording {
  std::string name;
  // Samples at 8000 Hz, as read from the file.
  std::vector<float> x;  // as read, unscaled
};

// Every `every`-th file in sorted path order, so the same subset comes back on each run; files
// that cannot be read or are empty are skipped, and each keeps its path relative to dir as its
// name.
std::vector<Recording> readFolder(const QString& dir, int every) {
  QStringList paths;
  QDirIterator it(dir, {QStringLiteral("*.wav"), QStringLiteral("*.WAV")}, QDir::Files,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) paths << it.next();
  paths.sort();
  std::vector<Recording> out;
  for (int i = 0; i < paths.size(); i += every) {
    auto audio = readMonoAudio(paths[i], 8000);
    if (!audio || audio->samples.empty()) continue;
    out.push_back({QDir(dir).relativeFilePath(paths[i]).toStdString(),
                   std::vector<float>(audio->samples.begin(), audio->samples.end())});
  }
  return out;
}

const std::vector<Recording>& speechCorpus() {
  // Read on first call only; with every = 4 it takes files 0, 4, 8 and so on of the sorted list.
  static const std::vector<Recording> corpus = readFolder(g_speech_dir, g_full ? 1 : 4);
  return corpus;
}

const std::vector<Recording>& musicCorpus() {
  static const std::vector<Recording> corpus = [] {
    auto pieces = readFolder(g_music_dir, 1);
    if (!g_full) {
      for (auto& p : pieces) {  // 45 s from 20 s in, faded at both ends
        // A piece shorter than 20 s becomes empty, and one shorter than 65 s keeps only what
        // follows its first 20 s.
        const size_t from = std::min<size_t>(p.x.size(), 20 * 8000);
        const size_t to = std::min<size_t>(p.x.size(), from + 45 * 8000);
        p.x = std::vector<float>(p.x.begin() + from, p.x.begin() + to);
        for (size_t i = 0; i < std::min<size_t>(80, p.x.size()); ++i) {
          // Linear fades over the first and last 80 samples, 10 ms, so the cut does not add a
          // click; multiplier i / 80 is 0 at the edge and near 1 at 79.
          p.x[i] *= i / 80.0f, p.x[p.x.size() - 1 - i] *= i / 80.0f;
        }
      }
    }
    return pieces;
  }();
  return corpus;
}

bool haveCorpus() {
  // Both corpora are needed; calling this also reads them, which fixes the folders and subset for
  // the rest of the run.
  if (!speechCorpus().empty() && !musicCorpus().empty()) return true;
  std::printf(
      "  (recorded corpus missing: run scripts/bench-setup.sh, or give --speech and "
      "--music)\n");
  return false;
}

// Total length of all recordings in seconds at 8000 Hz.
double seconds(const std::vector<Recording>& rs) {
  double n = 0;
  for (const auto& r : rs) n += r.x.size();
  return n / 8000;
}

// The sounding part of a recording: 20 ms frames within 30 dB of its loudest.
struct Sounding {
  double rms = 0;
  int64_t first = 0, last = 0;  // samples: first and last of those frames
};

// Uses the same frames and 30 dB rule as the speech scaling; first and last bound the sounding
// frames in samples, with last one past the last sounding sample.
Sounding sounding(const std::vector<float>& x) {
  std::vector<double> frames;
  for (size_t i = 0; i + 160 <= x.size(); i += 160) {
    double e = 0;
    for (size_t k = i; k < i + 160; ++k) e += double(x[k]) * x[k];
    frames.push_back(e / 160);
  }
  Sounding s;
  // Shorter than one frame: rms stays 0, which atLevel turns into silence.
  if (frames.empty()) return s;
  const double loudest = *std::max_element(frames.begin(), frames.end());
  double sum = 0;
  int n = 0;
  int64_t first = -1, last = -1;
  for (size_t f = 0; f < frames.size(); ++f) {
    if (frames[f] <= loudest * 1e-3) continue;
    sum += frames[f], ++n;
    if (first < 0) first = static_cast<int64_t>(f);
    last = static_cast<int64_t>(f);
  }
  s.rms = n ? std::sqrt(sum / n) : 0;
  s.first = first * 160, s.last = last * 160 + 160;
  return s;
}

// A recording scaled so that its sounding part is at `dbm0`.
std::vector<float> atLevel(const Recording& r, double dbm0) {
  // A recording with no power is scaled by 0 rather than divided by zero.
  const Sounding s = sounding(r.x);
  std::vector<float> x = r.x;
  const double k = s.rms > 0 ? synth::dbm0ToRms(dbm0) / s.rms : 0;
  for (float& v : x) v = static_cast<float>(v * k);
  return x;
}

// One way the line can treat audio before it reaches the receivers: optional band limiting, a
// codec, and noise.
struct LineCondition {
  const char* name;
  bool band;
  sim::LineCodec codec;
  double noise_dbm0;  // white noise added before the line; below -100: none
};

// Every line section runs each of these in turn, one row each, from untouched to band-limited,
// coded and noisy.
const LineCondition kLines[] = {
    {"as recorded", false, sim::LineCodec::None, -200},
    {"300-3400 Hz", true, sim::LineCodec::None, -200},
    {"300-3400 Hz, A-law", true, sim::LineCodec::ALaw, -200},
    {"300-3400 Hz, mu-law", true, sim::LineCodec::MuLaw, -200},
    {"300-3400 Hz, GSM 06.10", true, sim::LineCodec::Gsm, -200},
    {"300-3400 Hz, noise -45, A-law", true, sim::LineCodec::ALaw, -45},
};

// The signal is taken by value, so the caller's copy stays clean for the next condition. The order
// is noise, then band limit, then 16-bit PCM, then the codec.
std::vector<int16_t> onLine(Signal s, const LineCondition& c, uint32_t seed) {
  if (c.noise_dbm0 > -100) s.addNoise(synth::Noise::White, c.noise_dbm0, seed);
  if (c.band) s.bandLimit();
  auto pcm = s.pcm();
  (void)sim::applyCodec(pcm, c.codec);  // false: no GSM coder; the row then shows it
  return pcm;
}

// Recordings back to back at `dbm0`, `gap_ms` apart; each one's start.
Signal joined(const std::vector<Recording>& rs, double dbm0, double gap_ms,
              std::vector<int64_t>* starts = nullptr) {
  // Each recording is scaled to dbm0 by its sounding part and followed by gap_ms of silence;
  // starts records where each recording's first sample lands, before any leading quiet.
  Signal s;
  s.silence(gap_ms);
  for (const auto& r : rs) {
    if (starts) starts->push_back(s.size());
    s.append(atLevel(r, dbm0)).silence(gap_ms);
  }
  return s;
}

// Which recording holds sample `at`.
std::string whereIs(const std::vector<Recording>& rs, const std::vector<int64_t>& starts,
                    int64_t at) {
  // The first start after at; the recording before it holds at. Starts {800, 20000} and at 24000
  // give the second recording, +0.50 s.
  const auto it = std::upper_bound(starts.begin(), starts.end(), at);
  if (it == starts.begin()) return "(lead-in)";
  const size_t i = static_cast<size_t>(it - starts.begin()) - 1;
  char buf[64];
  std::snprintf(buf, sizeof buf, " +%.2f s", (at - starts[i]) / 8000.0);
  return rs[i].name + buf;
}

bool isDigit(char key) {
  // The keys on an ordinary keypad; A to D are left out, so they count as false keys but not
  // digits.
  return std::strchr("0123456789*#", key) != nullptr;
}

void benchRecordedTalkOff() {
  std::printf(
      "\nTalk-off on recorded speech and music (false keys per hour; in brackets the "
      "digits 0-9 * #):\n");
  if (!haveCorpus()) return;
  std::printf("  corpus: %zu prompts, %.1f min of speech; %zu pieces, %.1f min of music%s\n",
              speechCorpus().size(), seconds(speechCorpus()) / 60, musicCorpus().size(),
              seconds(musicCorpus()) / 60, g_full ? "" : " (a subset: --full for all)");
  std::printf(
      "  targets: ours no more than spandsp in every row once band-limited; no digit "
      "anywhere\n");
  // Counts across every line condition, speech and music, both levels.
  int ours_total = 0, ours_digits = 0, theirs_total = 0;
  // Each run gets the next seed, so conditions differ in noise but a rerun gives the same figures.
  uint32_t seed = 100;
  for (const LineCondition& c : kLines) {
    std::printf("  %-30s", c.name);
    for (int music = 0; music < 2; ++music) {
      for (double level : {-15.0, -5.0}) {
        const auto& rs = music ? musicCorpus() : speechCorpus();
        std::vector<int64_t> starts;
        const Signal s = joined(rs, level, 100, &starts);
        const auto pcm = onLine(s, c, seed++);
        const auto ours = runOurs(pcm), theirs = runSpandsp(pcm);
        // Signal length in hours, so the counts print as false keys per hour.
        const double hours = s.ms() / 3.6e6;
        int digits = 0;
        for (const auto& d : ours) {
          digits += isDigit(d.key);
          if (g_debug) {
            std::printf(
                "\n    ours %c at %s: twist %+.1f dB, purity %.2f, offsets %+.1f %+.1f Hz, "
                "%d windows, onset %.1f dB",
                d.key, whereIs(rs, starts, d.at).c_str(), d.stats.twist_db, d.stats.purity,
                d.stats.low_offset_hz, d.stats.high_offset_hz, d.stats.hits, d.stats.onset_db);
          }
        }
        if (g_debug) {
          for (const auto& d : theirs) {
            std::printf("\n    spandsp %c at %s", d.key, whereIs(rs, starts, d.at).c_str());
          }
        }
        ours_total += static_cast<int>(ours.size()), ours_digits += digits;
        theirs_total += static_cast<int>(theirs.size());
        std::printf("  %s %3.0f: %4.1f [%d] vs %4.1f", music ? "music" : "speech", level,
                    ours.size() / hours, digits, theirs.size() / hours);
      }
    }
    std::printf("\n");
    std::fflush(stdout);
  }
  std::printf("  all rows: ours %d false keys (%d digits), spandsp %d\n", ours_total, ours_digits,
              theirs_total);
}

// The far exchange's tones reach us through the same line as its voices.
void benchLineCadences() {
  std::printf(
      "\nCall-progress bursts through the line (-20 dBm0, noise -60 dBm0; targets as "
      "above):\n");
  // Two seeds per cadence: one for the added noise, one for the line's own.
  uint32_t seed = 500;
  for (const LineCondition& c : kLines) {
    BurstStats row;
    for (const auto& cadence : callProgressCadences()) {
      // The same cadences and lengths as benchCadences, at -20 dBm0, now through each line
      // condition.
      auto [signal, truth] = cadenceSignal(cadence, -20, 12 * std::min(g_reps, 2));
      signal.addNoise(synth::Noise::White, -60, seed++);
      BurstStats b = matchBursts(truth, decode(onLine(signal, c, seed++)));
      if (g_debug && (b.found < b.expected || b.spurious > 0))
        printBurstRow(cadence.name, b, false);
      row.add(b);
    }
    printBurstRow(c.name, row, false);
  }
}

void benchRecordedTalkDown() {
  std::printf(
      "\nTalk-down on recorded speech: 50 ms keys at -10 dBm0 per tone (50 ms pauses) "
      "over speech at -10 dBm0 (0 dB), through the line\n");
  if (!haveCorpus()) return;
  std::printf("  target: >= 66 %% and >= 1.2x spandsp in every row\n");
  uint32_t seed = 200;
  for (const LineCondition& c : kLines) {
    // The keys are rebuilt for each condition over the same speech, so every row faces the same
    // speech at 0 dB to the keys.
    const Corpus k = keysOver(joined(speechCorpus(), -10, 50));
    const auto pcm = onLine(k.signal, c, seed++);
    Pair p;
    const auto ours = runOurs(pcm);
    p.ours = score(k.keys, ours, k.signal.size());
    p.theirs = score(k.keys, runSpandsp(pcm), k.signal.size());
    char label[64];
    std::snprintf(label, sizeof label, "%s", c.name);
    printRow(label, p, "");
    // The ratio is 0 when spandsp found nothing.
    std::printf("  %-34s ratio to spandsp %.2f\n", "",
                p.theirs.rate() > 0 ? p.ours.rate() / p.theirs.rate() : 0.0);
    std::fflush(stdout);
  }
}

// Bursts of speech length in the voice band: 50 to 899 ms, 100 to 2500 Hz.
bool voiceClass(const Event& e) {
  return e.kind == Event::Burst && e.duration_ms >= 50 && e.duration_ms <= 899 &&
         e.frequency >= 100 && e.frequency <= 2500;
}
// A 400-450 Hz burst of 900 to 1100 ms, like one ring.
bool ringClass(const Event& e) {
  return e.kind == Event::Burst && e.frequency >= 400 && e.frequency <= 450 &&
         e.duration_ms >= 900 && e.duration_ms <= 1100;
}
// A 400-450 Hz burst of 200 to 299 ms, like one busy-tone pulse.
bool busyClass(const Event& e) {
  return e.kind == Event::Burst && e.frequency >= 400 && e.frequency <= 450 &&
         e.duration_ms >= 200 && e.duration_ms <= 299;
}

void benchRecordedBursts() {
  std::printf(
      "\nBursts of recorded utterances (prompts of 0.3 s or more at -15 dBm0, 1.5 s "
      "apart, noise -60 dBm0):\n");
  if (!haveCorpus()) return;
  std::printf(
      "  targets: every utterance a voice-class burst (50-899 ms, 100-2500 Hz) reported "
      "within 900 ms of its start; no ring-class burst\n");
  // Prompts that hold speech: 0.3 s or more within 30 dB of their loudest,
  // which is -45 dBm0 or louder as recorded (not the prompts of silence).
  std::vector<Recording> utterances;
  // Speech sounding for at least 2400 samples, 0.3 s, at an RMS of -45 dBm0 or more before any
  // scaling.
  for (const auto& r : speechCorpus()) {
    const Sounding s = sounding(r.x);
    if (s.last - s.first >= 2400 && synth::rmsToDbm0(s.rms) >= -45) utterances.push_back(r);
  }
  uint32_t seed = 300;
  for (const LineCondition& c : kLines) {
    std::vector<int64_t> starts;
    // 1.5 s between utterances keeps each utterance's matching window, 50 ms on each side, clear
    // of its neighbours.
    Signal s = joined(utterances, -15, 1500, &starts);
    s.addNoise(synth::Noise::White, -60, seed++);
    const auto events = decode(onLine(s, c, seed++));
    int voiced = 0, rings = 0, busies = 0, long_ones = 0, bursts = 0;
    std::vector<double> delays;
    for (size_t u = 0; u < utterances.size(); ++u) {
      const Sounding snd = sounding(utterances[u].x);
      // The utterance's sounding part, in positions of the joined signal.
      const int64_t on = starts[u] + snd.first, off = starts[u] + snd.last;
      bool found = false;
      for (const auto& e : events) {
        // Bursts that overlap the utterance (one may begin on a breath before it).
        const int64_t stop = e.start + int64_t(e.duration_ms) * 8;
        // Bursts count if they overlap the sounding part widened by 400 samples, 50 ms, on each
        // side.
        if (e.kind != Event::Burst || stop < on - 400 || e.start > off + 400) continue;
        ++bursts;
        rings += ringClass(e), busies += busyClass(e), long_ones += e.duration_ms >= 900;
        if (g_debug && (ringClass(e) || e.duration_ms >= 900 || g_debug_all)) {
          std::printf("    %s: %.0f Hz %d ms at +%.2f s\n", utterances[u].name.c_str(), e.frequency,
                      e.duration_ms, (e.start - on) / 8000.0);
        }
        // The first voice-class burst reported no later than 7200 samples, 900 ms, after the onset
        // counts as the utterance's burst.
        if (!found && voiceClass(e) && e.at <= on + 900 * 8) {
          found = true;
          delays.push_back((e.at - on) / 8.0);
        }
      }
      voiced += found;
      if (g_debug && !found) {
        std::printf("    %s: no voice burst within 900 ms\n", utterances[u].name.c_str());
      }
    }
    std::printf(
        "  %-30s voice burst in time %4d/%-4zu (median %3.0f ms)  ring-class %d  "
        "900 ms or more %d  busy-class %d  (%.1f bursts per utterance)\n",
        c.name, voiced, utterances.size(), percentile(delays, 50), rings, long_ones, busies,
        utterances.empty() ? 0.0 : double(bursts) / utterances.size());
    std::fflush(stdout);
  }
}

void benchRecordedMusic() {
  std::printf(
      "\nMusic on the line (each piece at -10 dBm0 after 3 s of noise at -60 dBm0, then "
      "3 s of noise):\n");
  if (!haveCorpus()) return;
  std::printf(
      "  targets: no run of four busy-class bursts; no silence while the sound is 20 dB "
      "over the noise (20 ms windows); the silence after the music (or its fade-out) reported "
      "within 30 "
      "ms of the least silence\n");
  uint32_t seed = 400;
  for (const LineCondition& c : kLines) {
    int bursts = 0, busies = 0, rings = 0, runs4 = 0, longest = 0;
    // Totals over every piece on this line: time in silence, the part of it that was loud, and
    // music time.
    double silent_loud_ms = 0, silent_ms = 0, music_ms = 0;
    std::vector<double> start_errors, start_delays;
    for (const auto& piece : musicCorpus()) {
      Signal s;
      s.silence(3000);
      const int64_t from = s.size();
      s.append(atLevel(piece, -10));
      const int64_t to = s.size();
      s.silence(3000);
      s.addNoise(synth::Noise::White, -60, seed++);
      // The noise alone through the same line: its level is the floor.
      Signal quiet;
      quiet.silence(3000).addNoise(synth::Noise::White, -60, seed);
      const auto noise_pcm = onLine(quiet, c, seed++);
      double noise_power = 0;
      // Mean power of the noise after the line; 100 times it, 20 dB, is the bar for loud.
      for (int16_t v : noise_pcm) noise_power += double(v) * v / noise_pcm.size();
      const auto pcm = onLine(s, c, seed++);
      const auto events = decode(pcm);
      music_ms += (to - from) / 8.0;
      // Where the music last sounds 20 dB over the noise: a piece that fades
      // out may fall silent before its end.
      int64_t loud_end = from;
      // Walks the music in 20 ms windows; loud_end is the end of the last window 20 dB over the
      // noise, and stays at from when none is.
      for (int64_t w = from; w + 160 <= to; w += 160) {
        double p = 0;
        for (int64_t k = w; k < w + 160; ++k) p += double(pcm[k]) * pcm[k] / 160;
        if (p > 100 * noise_power) loud_end = w + 160;
      }
      int run = 0;
      int64_t silence_from = -1;
      bool after_reported = false;
      for (const auto& e : events) {
        // Bursts that start within the music, allowing 50 ms before it; a run counts busy-class
        // bursts that follow one another with no other burst between.
        if (e.kind == Event::Burst && e.start >= from - 400 && e.start < to) {
          ++bursts;
          rings += ringClass(e);
          if (busyClass(e)) {
            ++busies;
            // A run counts once when it reaches four, however long it goes on.
            if (++run == 4) ++runs4;
            longest = std::max(longest, run);
          } else {
            run = 0;
          }
        }
        if (e.kind == Event::SilenceStart) {
          silence_from = e.start;
          // The first silence starting after the last loud window, or within the last 100 ms of
          // the music if that is earlier, is the silence after the music.
          if (e.start >= std::min(loud_end, to - 800) && !after_reported) {
            // Its start against the end of an abrupt ending; its report
            // against the least silence (400 ms) from its start.
            after_reported = true;
            // Only when the loud part reaches the last 20 ms is the ending abrupt, so that the
            // silence should start at the music's end.
            if (loud_end >= to - 160) start_errors.push_back((e.start - to) / 8.0);
            // Report lag less the 400 ms of least silence: a silence reported 425 ms after its
            // start is 25 ms late.
            start_delays.push_back((e.at - e.start) / 8.0 - 400);
          }
        }
        // A silence is closed by its end event, or by the last event if the signal ends while it
        // is open, which then runs to the end of the PCM.
        if ((e.kind == Event::SilenceEnd || &e == &events.back()) && silence_from >= 0) {
          const int64_t end = e.kind == Event::SilenceEnd ? e.start : int64_t(pcm.size());
          double loud_here = 0;
          // Only the part of the silence inside the music is measured, window by window.
          for (int64_t w = std::max(silence_from, from); w + 160 <= std::min(end, to); w += 160) {
            double p = 0;
            for (int64_t k = w; k < w + 160; ++k) p += double(pcm[k]) * pcm[k] / 160;
            silent_ms += 20;
            loud_here += p > 100 * noise_power ? 20 : 0;
          }
          silent_loud_ms += loud_here;
          if (g_debug && loud_here > 0) {
            std::printf(
                "    %s: silence from %.2f s to %.2f s, %.0f ms of it 20 dB over the noise\n",
                piece.name.c_str(), (silence_from - from) / 8000.0, (end - from) / 8000.0,
                loud_here);
          }
          silence_from = -1;
        }
      }
      if (g_debug) {
        std::printf("    %s: busy-class longest run %d\n", piece.name.c_str(), longest);
      }
    }
    std::printf(
        "  %-30s bursts %4d busy-class %3d runs of 4+ %d (longest %d) ring-class %d   "
        "silence %5.1f s of %5.1f s, %5.1f s of it 20 dB over the noise   silence "
        "after: %zu/%zu, start error max %.1f ms (abrupt ends), late by max %.1f ms\n",
        c.name, bursts, busies, runs4, longest, rings, silent_ms / 1000, music_ms / 1000,
        silent_loud_ms / 1000, start_delays.size(), musicCorpus().size(), maxAbs(start_errors),
        percentile(start_delays, 100));
    std::fflush(stdout);
  }
}

// --- throughput --------------------------------------------------------------

// CPU time of this thread: the machine's other work does not count.
double threadSeconds() {
  // Thread CPU time from POSIX clock_gettime, in seconds.
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec * 1e-9;
}

// The best of several interleaved timings of each contender, in CPU time.
std::vector<double> bestSeconds(const std::vector<std::function<void()>>& runs, int rounds) {
  // Each contender runs once per round in turn, and the least time kept; 1e9 stands until the
  // first round replaces it.
  std::vector<double> best(runs.size(), 1e9);
  for (int r = 0; r < rounds; ++r) {
    for (size_t i = 0; i < runs.size(); ++i) {
      const double t0 = threadSeconds();
      runs[i]();
      best[i] = std::min(best[i], threadSeconds() - t0);
    }
  }
  return best;
}

Signal throughputCorpus() {
  // A mixed minute: keys, cadences, speech-like babble, noise, silence.
  Signal s;
  // Keys, ringback-like and busy-like cadences, babble and silence, in that order, with noise at
  // -45 dBm0 over all of it.
  s.silence(500).dtmfString("0123456789*#ABCD", 60, 60);
  s.cadence(std::vector<synth::Tone>{{425, -15, 0}}, std::vector<double>{1000, 4000}, 15000);
  s.cadence(std::vector<synth::Tone>{{425, -15, 0}}, std::vector<double>{250, 250}, 5000);
  s.babble(20000, -20, 9).silence(10000);
  s.addNoise(synth::Noise::White, -45, 10);
  return s;
}

// For profiling: the whole decoder alone, many times.
void benchProfile() {
  // Not in the default run; only --only profile reaches it.
  const auto pcm = throughputCorpus().pcm();
  for (int i = 0; i < 100; ++i) decode(pcm);
}

void benchThroughput() {
  const Signal s = throughputCorpus();
  const auto pcm = s.pcm();
  const double audio = s.ms() / 1000;
  std::vector<Detected> sink;
  // Index 0 is spandsp, 1 our DTMF detector, 2 the whole decoder; results go to sink so each run's
  // output is kept.
  const auto best = bestSeconds(
      {[&] { sink = runSpandsp(pcm); }, [&] { sink = runOurs(pcm); }, [&] { decode(pcm); }},
      10 * g_reps);
  // Ratios are spandsp's time over ours, so above 1 means faster than spandsp.
  const double t_span = best[0], t_dtmf = best[1], t_all = best[2];
  std::printf("\nThroughput on %.0f s of mixed line audio (frames of 160):\n", audio);
  std::printf("  spandsp dtmf_rx        %8.0f s of audio per CPU second (baseline 1.00)\n",
              audio / t_span);
  std::printf("  our DTMF detector      %8.0f s per CPU second   ratio %.2f   target >= 1.00\n",
              audio / t_dtmf, t_span / t_dtmf);
  std::printf("  our whole decoder      %8.0f s per CPU second   ratio %.2f   target >= 0.60\n",
              audio / t_all, t_span / t_all);
}

}  // namespace

int main(int argc, char** argv) {
  // Default repetitions; --quick lowers them to 1.
  g_reps = 4;
  QStringList args;
  for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  QTextStream out(stdout), err(stderr);
  doruzudo::CommandLine line(
      QStringLiteral("bench-tones"),
      QStringLiteral(
          "Usage: bench-tones [--quick] [--full] [--only SECTION] [--debug] [--speech DIR]\n"
          "                   [--music DIR]\n"
          "--quick: fewer repetitions; --full: the whole recorded corpus (default: a\n"
          "quarter of the prompts, 45 s of each piece); SECTION: snr, durations,\n"
          "dropouts, offsets, twist, latency, cadences, frequency, background, silence,\n"
          "talkoff, talkdown, speech, lcadences, rtalkoff, rtalkdown, rbursts, rmusic,\n"
          "throughput, profile; --debug: every miss and false key; --speech, --music: folders of\n"
          "8000 Hz WAV recordings (default: the corpus of scripts/bench-setup.sh)\n"));
  line.addFlag(QStringLiteral("quick"));
  line.addFlag(QStringLiteral("full"));
  line.addValue(QStringLiteral("speech"));
  line.addValue(QStringLiteral("music"));
  line.addFlag(QStringLiteral("debug"));
  line.addValue(QStringLiteral("only"));
  // parse returns an exit code when it has handled the arguments itself, as for help or a bad
  // option.
  if (const auto rc = line.parse(args, out, err)) return *rc;
  if (!line.positional().isEmpty()) {
    return line.usageError(QStringLiteral("unexpected '%1'").arg(line.positional()[0]), err);
  }
  if (line.isSet(QStringLiteral("quick"))) g_reps = 1;
  g_debug = line.isSet(QStringLiteral("debug"));
  g_full = line.isSet(QStringLiteral("full"));
  if (line.isSet(QStringLiteral("speech"))) g_speech_dir = line.value(QStringLiteral("speech"));
  if (line.isSet(QStringLiteral("music"))) g_music_dir = line.value(QStringLiteral("music"));
  const std::string onlyText = line.value(QStringLiteral("only")).toStdString();
  const char* only = line.isSet(QStringLiteral("only")) ? onlyText.c_str() : nullptr;
  std::printf("bench-tones: our tone decoder against spandsp %s dtmf_rx, same signals and frames\n",
              "0.0.6");
  // Sections run in this order; a name under --only runs just that section, and a name not here
  // runs nothing.
  const std::pair<const char*, void (*)()> sections[] = {{"snr", benchSnr},
                                                         {"durations", benchDurations},
                                                         {"dropouts", benchDropouts},
                                                         {"offsets", benchOffsets},
                                                         {"twist", benchTwistAndLevel},
                                                         {"latency", benchLatency},
                                                         {"cadences", benchCadences},
                                                         {"frequency", benchBurstFrequency},
                                                         {"background", benchBackground},
                                                         {"silence", benchSilence},
                                                         {"talkoff", benchTalkOff},
                                                         {"talkdown", benchTalkDown},
                                                         {"speech", benchSpeechBursts},
                                                         {"lcadences", benchLineCadences},
                                                         {"rtalkoff", benchRecordedTalkOff},
                                                         {"rtalkdown", benchRecordedTalkDown},
                                                         {"rbursts", benchRecordedBursts},
                                                         {"rmusic", benchRecordedMusic},
                                                         {"throughput", benchThroughput},
                                                         {"profile", benchProfile}};
  for (const auto& [name, run] : sections) {
    // Without --only every section runs except profile.
    if ((!only && std::strcmp(name, "profile")) || (only && !std::strcmp(only, name))) run();
  }
  return 0;
}
