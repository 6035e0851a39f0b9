// TestVoice: the voice that speaks a speech page's text on the PC's own
// output so that the operator can try it ("Teste Play", "Stop"), and what the
// speech pages show of it: its level while it speaks and its end.
//
// Its output is the PC's sound output when there is one. On a computer
// without one (a server), and in simulated runs, it speaks into a silent
// output that plays the samples in scheduler time: the level moves as if the
// speech were heard and the end comes when it would have ended. The first
// time the sound output fails, the event log says so, once.
//
// Listeners hear the level (0..100, the peak of what is heard) every kLevelMs
// while the voice speaks, and the end of every speech (spoken, stopped or
// failed), after which the level is 0.
//
// Threads: main thread only.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "common/event_log.h"
#include "common/scheduler.h"
#include "dialer/line/speech/espeak_voice.h"

namespace doruzudo {

class PortAudioSystem;
class TestVoiceOutput;

// Plays samples into nothing, in scheduler time.
class SilentSpeechOutput final : public SpeechOutput {
 public:
  explicit SilentSpeechOutput(Scheduler& scheduler) : scheduler_(scheduler) {}
  ~SilentSpeechOutput() override;
  SilentSpeechOutput(const SilentSpeechOutput&) = delete;
  SilentSpeechOutput& operator=(const SilentSpeechOutput&) = delete;

  Status play(std::span<const int16_t> samples, int sampleRate,
              std::function<void()> done) override;
  void stop() override;
  // Ends the playback without its done (another output took over).
  void drop();
  bool playing() const { return endCall_ != 0; }
  // The peak of the last `windowMs` ms played, 0..100; 0 when nothing plays.
  int level(int windowMs) const;

 private:
  Scheduler& scheduler_;
  std::vector<int16_t> samples_;
  int rate_ = 1;
  QDateTime started_;
  uint64_t endCall_ = 0;
  std::function<void()> done_;
};

class TestVoice {
 public:
  static constexpr int kLevelMs = 50;

  struct Listener {
    std::function<void(int level)> level;
    std::function<void()> ended;
  };

  // `sound` (may be null: the silent output only) must outlive this object.
  TestVoice(Scheduler& scheduler, EventLog& log, PortAudioSystem* sound);
  ~TestVoice();
  TestVoice(const TestVoice&) = delete;
  TestVoice& operator=(const TestVoice&) = delete;

  // Speaks `text` (replacing what it was speaking).
  Status speak(const QString& text);
  // Skips the rest of the speech; its end follows.
  void stop();
  bool speaking() const;
  // The speech has been synthesised and is being heard (or played silently).
  bool sounding() const;
  // What is heard now, 0..100.
  int level() const;

  // Rate, volume and the voice of the next speech.
  EspeakVoice& voice();
  // The PC's output device by its sound-system name; empty: the default one.
  void setDevice(const QString& name);

  int addListener(Listener listener);
  void removeListener(int id);

 private:
  class Output;

  void tick();
  void ended();

  Scheduler& scheduler_;
  EventLog& log_;
  std::unique_ptr<Output> output_;
  std::unique_ptr<EspeakVoice> voice_;
  std::unique_ptr<Timer> levelTimer_;
  std::vector<std::pair<int, Listener>> listeners_;
  int nextListener_ = 0;
};

}  // namespace doruzudo
