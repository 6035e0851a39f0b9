// TestVoiceOutput: the test voice's output, the PC's own speakers (PcOutput)
// as a voice's SpeechOutput. On a machine without a sound card play() fails
// with a message (the voice then ends its speech).
//
// Thread-safety: main thread only.
#pragma once

#include "dialer/line/audio/pc_output.h"
#include "dialer/line/speech/espeak_voice.h"

namespace doruzudo {

class TestVoiceOutput final : public SpeechOutput {
 public:
  // `system` (PortAudio started) must outlive this object.
  explicit TestVoiceOutput(PortAudioSystem& system) : output_(system) {}

  // The output device by PortAudio's name; empty: the default output.
  void setDevice(const QString& name) { output_.setDevice(name); }
  QString device() const { return output_.device(); }

  Status play(std::span<const int16_t> samples, int sampleRate,
              std::function<void()> done) override {
    return output_.play(samples, sampleRate, std::move(done));
  }
  void stop() override { output_.stop(); }
  bool playing() const { return output_.playing(); }
  // The peak of what is being heard, 0..100; 0 when nothing plays.
  int level() const { return output_.level(); }

 private:
  PcOutput output_;
};

}  // namespace doruzudo
