/*
 * Shares one channel's message player between the engine and the speech voice. Engine calls pass
 * through to the line, but a message play or stop first ends any running speech. The voice's play
 * keeps its done callback while the speech owns the player. Device play-done events are filtered:
 * a speech's natural end goes to the voice, the play-done of a speech this object stopped is
 * swallowed, and all else reaches the engine.
 */
#include "dialer/line/speech/espeak_voice_line.h"

#include <utility>

namespace doruzudo {

VoiceLineAudio::VoiceLineAudio(Scheduler& scheduler, ChannelAudio& line)
    : scheduler_(scheduler), line_(line) {
  // From here on the device reports to this object, which filters and forwards to the engine.
  line_.setListener(this);
}

VoiceLineAudio::~VoiceLineAudio() {
  // Unhooks so the device cannot call into a destroyed object.
  line_.setListener(nullptr);
}

// --- the engine's side -------------------------------------------------------

void VoiceLineAudio::beforeEnginePlay(Player player) {
  // No device stop is issued here: the engine's play that follows takes the message player over.
  if (player == Player::Message && speechDone_) endSpeech(false);  // the play replaces it
}

Status VoiceLineAudio::play(Player player, const QString& file) {
  beforeEnginePlay(player);
  return line_.play(player, file);
}

Status VoiceLineAudio::playSamples(Player player, std::span<const int16_t> samples,
                                   int sampleRate) {
  beforeEnginePlay(player);
  return line_.playSamples(player, samples, sampleRate);
}

void VoiceLineAudio::stop(Player player) {
  // The engine's stop ends the speech with a device stop instead of passing through, so the line
  // is not stopped twice.
  if (player == Player::Message && speechDone_) return endSpeech(true);
  line_.stop(player);
}

// --- the voice's side --------------------------------------------------------

Status VoiceLineAudio::play(std::span<const int16_t> samples, int sampleRate,
                            std::function<void()> done) {
  const Status started = line_.playSamples(Player::Message, samples, sampleRate);
  // The callback is kept only when the play started, matching the rule that done is not called
  // after a failed play.
  speechDone_ = started ? std::move(done) : std::function<void()>();
  return started;
}

void VoiceLineAudio::stop() {
  if (speechDone_) endSpeech(true);
}

void VoiceLineAudio::endSpeech(bool stopDevice) {
  // Clearing first makes speaking() false at once, so a second stop() or engine play does nothing
  // more.
  std::function<void()> done = std::exchange(speechDone_, {});
  // Only a playback still running will report a stop. Setting the flag otherwise would swallow a
  // later, real play-done.
  if (stopDevice && line_.playing(Player::Message)) {
    line_.stop(Player::Message);
    dropStopDone_ = true;
  }
  // The end runs on a later turn, never inside the caller's call. The weak pointer drops it if
  // this object is gone by then.
  scheduler_.callLater(
      0,
      [alive = std::weak_ptr<int>(alive_), done = std::move(done)] {
        if (alive.lock()) done();
      },
      QStringLiteral("speech end"));
}

// --- the device's events -----------------------------------------------------

void VoiceLineAudio::playDone(Player player) {
  if (player == Player::Message) {
    // Consumes exactly the one play-done produced by the stop issued in endSpeech().
    if (std::exchange(dropStopDone_, false)) return;
    if (speechDone_ && !line_.playing(Player::Message)) {
      // The callback is moved out before it runs, so a new speech started from inside it keeps its
      // own callback.
      std::exchange(speechDone_, {})();
      return;
    }
  }
  // The engine sees only the message play-dones that the branches above did not claim.
  if (listener()) listener()->playDone(player);
}

void VoiceLineAudio::dtmf(int key, int64_t position) {
  // Tone-decoder events reach the engine unchanged.
  if (listener()) listener()->dtmf(key, position);
}

void VoiceLineAudio::frequencyDetected(double frequency, double second, int durationMs,
                                       int64_t start) {
  if (listener()) listener()->frequencyDetected(frequency, second, durationMs, start);
}

void VoiceLineAudio::silenceStart(int64_t position) {
  if (listener()) listener()->silenceStart(position);
}

void VoiceLineAudio::silenceEnd(int64_t position, int durationMs) {
  if (listener()) listener()->silenceEnd(position, durationMs);
}

}  // namespace doruzudo
