/*
 * Speaks test text through an EspeakVoice into an output that tries the PC's sound device first
 * and otherwise plays silently in scheduler time. SilentSpeechOutput copies the samples and
 * schedules one end call after their duration. It computes its level from the samples that would
 * have been heard by now. TestVoice::Output remembers which output took the last play, so stop,
 * playing and level all ask that same one. TestVoice starts a level timer for each speech that
 * starts, passes the level and the end to every listener, and stops the timer at the end.
 */
#include "dialer/shell/test_voice.h"

#include <algorithm>
#include <cstdlib>

#include "dialer/line/speech/test_voice_output.h"

namespace doruzudo {

// --- the silent output ----------------------------------------------------------

SilentSpeechOutput::~SilentSpeechOutput() {
  if (endCall_) scheduler_.cancel(endCall_);
}

void SilentSpeechOutput::drop() {
  // Cancelling without calling done means a replaced playback never reports an end.
  if (endCall_) scheduler_.cancel(std::exchange(endCall_, 0));
  samples_.clear();
  done_ = {};
}

Status SilentSpeechOutput::play(std::span<const int16_t> samples, int sampleRate,
                                std::function<void()> done) {
  drop();  // the replaced playback has no end
  samples_.assign(samples.begin(), samples.end());
  // The rate is clamped to at least 1, so the duration and level divisions never divide by zero.
  rate_ = std::max(sampleRate, 1);
  started_ = scheduler_.now();
  done_ = std::move(done);
  // The duration in ms: 1000 samples at 1000 Hz gives 1000 ms. The product is taken in int64 so
  // that size × 1000 cannot overflow int.
  const auto ms = static_cast<int>(static_cast<int64_t>(samples_.size()) * 1000 / rate_);
  endCall_ = scheduler_.callLater(
      ms,
      [this] {
        // The handle is cleared before done runs, so playing() is already false inside done.
        // Taking done out with exchange means a play started from inside done keeps its own
        // callback.
        endCall_ = 0;
        samples_.clear();
        if (auto done = std::exchange(done_, {})) done();
      },
      QStringLiteral("TesteVoice silent end"));
  return Status::Ok();
}

void SilentSpeechOutput::stop() {
  if (!endCall_) return;
  // The natural end is cancelled, but done_ is kept for the zero-delay call below.
  scheduler_.cancel(std::exchange(endCall_, 0));
  samples_.clear();
  // The stopped playback's end comes on a later turn, as from a device.
  endCall_ = scheduler_.callLater(
      0,
      [this] {
        endCall_ = 0;
        if (auto done = std::exchange(done_, {})) done();
      },
      QStringLiteral("TesteVoice silent stop"));
}

int SilentSpeechOutput::level(int windowMs) const {
  if (!endCall_ || samples_.empty()) return 0;
  // The sample reached so far is elapsed ms × rate / 1000. Example: 100 ms at 1000 Hz gives sample
  // 100, and a 50 ms window covers samples 50..99. Their peak of 16384 becomes 16384 × 100 / 32768
  // = 50.
  const int64_t at = started_.msecsTo(scheduler_.now()) * rate_ / 1000;
  const int64_t to = std::clamp<int64_t>(at, 0, static_cast<int64_t>(samples_.size()));
  const int64_t from = std::max<int64_t>(0, to - int64_t{windowMs} * rate_ / 1000);
  int peak = 0;
  for (int64_t i = from; i < to; ++i) peak = std::max(peak, std::abs(int{samples_[i]}));
  // Full scale 32768, which is the abs of −32768 held as an int, maps to 100.
  return peak * 100 / 32768;
}

// --- the output: the PC's sound output, else the silent one ----------------------

class TestVoice::Output final : public SpeechOutput {
 public:
  Output(Scheduler& scheduler, EventLog& log, PortAudioSystem* sound)
      : log_(log), silent_(scheduler) {
    // Without a sound system there is no device, and every play goes to the silent output.
    if (sound) device_ = std::make_unique<TestVoiceOutput>(*sound);
  }

  Status play(std::span<const int16_t> samples, int sampleRate,
              std::function<void()> done) override {
    // Whichever output played last is stopped before the new playback starts.
    stop();
    if (device_) {
      // done is passed by copy, so it is still there for the silent fallback if the device
      // refuses.
      const Status played = device_->play(samples, sampleRate, done);
      if (played) {
        onDevice_ = true;
        return played;
      }
      noOutput(played.message());
    } else {
      noOutput(QStringLiteral("execução simulada"));
    }
    onDevice_ = false;
    return silent_.play(samples, sampleRate, std::move(done));
  }

  void stop() override {
    if (onDevice_ && device_) device_->stop();
    silent_.stop();
  }

  void setDevice(const QString& name) {
    if (device_) device_->setDevice(name);
  }

  // Asks the output that took the last play.
  bool playing() const { return onDevice_ && device_ ? device_->playing() : silent_.playing(); }

  int level(int windowMs) const {
    return onDevice_ && device_ ? device_->level() : silent_.level(windowMs);
  }

 private:
  // told_ keeps the event log message to at most one per Output.
  void noOutput(const QString& why) {
    if (told_) return;
    told_ = true;
    log_.AddMsg(QStringLiteral("Voz de teste sem saída de som (%1): o teste é feito em silêncio.")
                    .arg(why));
  }

  EventLog& log_;
  std::unique_ptr<TestVoiceOutput> device_;
  SilentSpeechOutput silent_;
  bool onDevice_ = false;
  bool told_ = false;
};

// --- the voice ------------------------------------------------------------------

TestVoice::TestVoice(Scheduler& scheduler, EventLog& log, PortAudioSystem* sound)
    : scheduler_(scheduler),
      log_(log),
      output_(std::make_unique<Output>(scheduler, log, sound)),
      voice_(std::make_unique<EspeakVoice>(scheduler, *output_)) {
  // The voice's end runs ended(), which stops the level timer and notifies the listeners.
  voice_->setEndStream([this] { ended(); });
  voice_->setErrorHandler(
      [this](const QString& why) { log_.AddMsg(QStringLiteral("Voz de teste: %1").arg(why)); });
  levelTimer_ =
      scheduler_.createTimer(QStringLiteral("TesteVoiceAudioLevel"), kLevelMs, [this] { tick(); });
}

TestVoice::~TestVoice() {
  voice_.reset();  // stops its playback on the output first
}

Status TestVoice::speak(const QString& text) {
  const Status started = voice_->speak(text);
  // The timer runs only for a speech that actually started.
  if (started) levelTimer_->start();
  return started;
}

void TestVoice::stop() {
  voice_->skip();
}

bool TestVoice::speaking() const {
  return voice_->runningState() == Voice::kSpeaking;
}

bool TestVoice::sounding() const {
  return speaking() && output_->playing();
}

int TestVoice::level() const {
  return speaking() ? output_->level(kLevelMs) : 0;
}

EspeakVoice& TestVoice::voice() {
  return *voice_;
}

void TestVoice::setDevice(const QString& name) {
  output_->setDevice(name);
}

int TestVoice::addListener(Listener listener) {
  // Ids start at 1 and only grow, so a removed id is never reused.
  listeners_.emplace_back(++nextListener_, std::move(listener));
  return nextListener_;
}

void TestVoice::removeListener(int id) {
  std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

void TestVoice::tick() {
  const int now = level();
  // Iterating over a copy lets a listener add or remove listeners during the call.
  const auto listeners = listeners_;
  for (const auto& [id, l] : listeners) {
    if (l.level) l.level(now);
  }
}

void TestVoice::ended() {
  // The timer stops first, so no level tick follows an end.
  levelTimer_->stop();
  const auto listeners = listeners_;
  for (const auto& [id, l] : listeners) {
    if (l.ended) l.ended();
  }
}

}  // namespace doruzudo
