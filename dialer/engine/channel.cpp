// Channel: construction, the timers and the routing of component events.
#include "dialer/engine/channel.h"

#include "common/event_log.h"
#include "dialer/engine/channel_view.h"
#include "dialer/engine/engine.h"
#include "dialer/line/hid/line_port.h"
#include "dialer/line/speech/voice.h"

namespace doruzudo {

namespace {

// One row per timer: its id, the base of its name, its interval and the member it calls; the
// constructor creates all fifteen in one loop.
struct TimerRow {
  Channel::TimerId id;
  const char* base;  // the timer's name without the suffix C<n>
  int intervalMs;
  void (Channel::*handler)();
};

}  // namespace

Channel::Channel(int number, const EngineEnvironment& env, Engine& engine)
    : number_(number), traits_(channelTraits(number)), env_(env), engine_(engine) {
  // tCall, tGetLinha and TimeOut take their intervals from traits_, so they vary by channel; the
  // others are the same on every channel.
  const TimerRow rows[] = {
      {tCall, "tCall", traits_.callMs, &Channel::tCallTimer},
      {tTemporiza, "tTemporiza", 1000, &Channel::tTemporizaTimer},
      {tGetLinha, "tGetLinha", traits_.getLinhaMs, &Channel::tGetLinhaTimer},
      {tDisca, "tDisca", 2000, &Channel::tDiscaTimer},
      {tComuta, "tComuta", 60000, &Channel::tComutaTimer},
      {tSilencio, "tSilencio", 10000, &Channel::tSilencioTimer},
      {tTcc, "tTcc", 5500, &Channel::tTccTimer},
      {tAudio, "tAudio", 500, &Channel::tAudioTimer},
      {TimeOut, "TimeOut", traits_.timeOutDesignMs, &Channel::TimeOutTimer},
      {tZero, "tZero", 500, &Channel::tZeroTimer},
      {tTrans, "tTrans", 250, &Channel::tTransTimer},
      {tDesliga, "tDesliga", 600, &Channel::tDesligaTimer},
      {tSilence, "tSilence", 10000, &Channel::tSilenceTimer},
      {tTempoMax, "tTempoMax", 60000, &Channel::tTempoMaxTimer},
      {tSendEmail, "tSendEmail", 350, &Channel::tSendEmailTimer},
  };
  for (const TimerRow& row : rows) {
    // Each timer is named by its base plus this channel's suffix; the lambda copies the member
    // pointer, so each timer calls its own handler on this channel.
    timers_.at(row.id) =
        env_.scheduler->createTimer(channelValue(row.base, number_), row.intervalMs,
                                    [this, handler = row.handler] { (this->*handler)(); });
  }
  // The listener is set after every timer exists, since the routed events reach handlers that use
  // them.
  audio().setListener(this);
  // A channel may have no voice; then no end-of-speech hook is set.
  if (Voice* voice = env_.voice.at(number_ - 1))
    voice->setEndStream([this] { SpVoiceEndStream(); });
}

Channel::~Channel() {
  // Pending continuations are cancelled first so none fires on a destroyed channel, then the audio
  // and voice hooks are removed.
  cancelPending();
  audio().setListener(nullptr);
  if (Voice* voice = env_.voice.at(number_ - 1)) voice->setEndStream({});
}

// --- helpers -------------------------------------------------------------

void Channel::cancelPending() {
  // A nonzero id is a continuation still pending in the scheduler; setting it to zero afterwards
  // makes a second call do nothing.
  for (uint64_t* id : {&releaseWait_, &repeatPause_, &recordingStop_}) {
    if (*id) env_.scheduler->cancel(*id);
    *id = 0;
  }
}

void Channel::log(const QString& message) const {
  env_.log->AddMsg(message);
}

void Channel::setLabel(const QString& text) const {
  env_.view->setStatusLabel(number_, text);
}

void Channel::lineCommand(LineCommand command) const {
  // A line command never fails as far as a call goes: a channel without a
  // unit dials into nothing and its call ends by its timers.
  (void)env_.line->Hid_Write(number_, command);
}

Status Channel::playOn(Player player, const QString& file) {
  // Clearing the flag before playing keeps a stale stop from swallowing the end of this new play.
  ignorePlayDone_.at(static_cast<size_t>(player)) = false;  // a new play: its end counts
  return audio().play(player, file);
}

// --- component events ----------------------------------------------------

void Channel::playDone(Player player) {
  const auto index = static_cast<size_t>(player);
  // The flag is consumed once: the play-done that follows a release's stop is dropped, and the
  // next one is routed as usual.
  if (ignorePlayDone_.at(index)) {
    ignorePlayDone_.at(index) = false;  // the release stopped it: no message end
    return;
  }
  switch (player) {
    case Player::Digit:
      PlayDigitoPlayDone();
      break;
    case Player::Message:
      PlayPlayDone();
      break;
    case Player::Extension:
      PlayRamalPlayDone();
      break;
    case Player::Reply:
      RepAudioPlayDone();
      break;
  }
}

// Only the key reaches the handler; the position is dropped.
void Channel::dtmf(int key, int64_t) {
  tCanalDTMF(key);
}

// The second frequency and the start position are dropped; the handler classes a burst by
// frequency and duration alone.
void Channel::frequencyDetected(double frequency, double, int durationMs, int64_t) {
  tCanalFrequencyDetected(frequency, durationMs);
}

void Channel::silenceStart(int64_t) {
  tCanalSilenceStart();
}

void Channel::silenceEnd(int64_t, int) {
  tCanalSilenceEnd();
}

}  // namespace doruzudo
