/*
 * Simulates the exchange and called party on one line, with time advancing only as samples pass
 * through process(). Hook events and DTMF keys heard by the decoder move a phase machine from
 * dialing through the called number's behaviour, or through a flash into PBX dialing and ringing.
 * Each phase picks a Source (a line tone, a block of samples, or silence) that render() mixes with
 * line noise. Timed steps such as digit timeouts, the answer, key presses and the hang-up are
 * closures in pending_, fired in (position, sequence) order between the pieces into which
 * process() cuts each stretch. Party plans carry an epoch that dropPlans() retires, while line
 * events use epoch 0 and always run; call_ is filled in as the call goes and handed to callEnded
 * on hook.
 */
#include "sim/far_end.h"

#include <algorithm>
#include <limits>

#include "dialer/line/tones/signal_synth.h"

namespace doruzudo::sim {
namespace {

// A sample of the dialer's audio this loud or louder is sound (about -43 dBm0
// peak): anything the dialer means to be heard is far above it.
constexpr int kSoundThreshold = 160;

// An unknown plan name falls back to "br"; that fallback must exist, because its result is
// dereferenced unchecked.
TonePlan planOf(const Scenario& scenario) {
  if (auto plan = tonePlan(scenario.tonePlan)) return *plan;
  return *tonePlan(QStringLiteral("br"));
}

// The exchange only needs DTMF from the dialer's audio, so custom-tone and silence monitoring are
// switched off.
ToneDecoderOptions keysOnly() {
  ToneDecoderOptions o;
  o.monitor_custom_tone = false;
  o.monitor_silence = false;
  return o;
}

}  // namespace

// A null voice gets a default PartyVoice, and random_ is seeded from options_.seed, so mix draws
// and speech variants repeat exactly for a given seed.
FarEnd::FarEnd(std::shared_ptr<const Scenario> scenario, std::shared_ptr<PartyVoice> voice,
               FarEndOptions options)
    : scenario_(std::move(scenario)),
      voice_(voice ? std::move(voice) : std::make_shared<PartyVoice>()),
      options_(std::move(options)),
      random_(options_.seed),
      decoder_(keysOnly()) {
  const TonePlan plan = planOf(*scenario_);
  dial_ = LineTone(plan.dial, scenario_->levelDbm0);
  ringback_ = LineTone(plan.ringback, scenario_->levelDbm0);
  busy_ = LineTone(plan.busy, scenario_->levelDbm0);
  // Noise exists only when the scenario gives a level; its generator takes its own seed derived
  // from options_.seed, so one seed fixes the whole line's output.
  if (scenario_->noiseDbm0) {
    noise_ = LineNoise(*scenario_->noiseDbm0, static_cast<uint32_t>(options_.seed * 2654435761u));
  }
  ToneDecoder::Callbacks callbacks;
  // The decoder reports a key's start in its own sample count; adding decoderBase_ (set by
  // startDecoding) turns that into a line position, so the digit timeout counts from the key's
  // real start.
  callbacks.dtmf = [this](int k, int64_t start) { key(k, decoderBase_ + start); };
  decoder_.setCallbacks(std::move(callbacks));
}

// --- time -------------------------------------------------------------------

void FarEnd::dropPlans() {
  // After the epoch bump and the erase only epoch-0 line events remain; fireDue still compares
  // epochs before running anything.
  ++epoch_;
  std::erase_if(pending_, [](const Pending& p) { return p.epoch != 0; });
}

void FarEnd::schedule(int64_t at, std::function<void()> fn, bool always) {
  // A plan is never due before the current position, so a past time runs now; sequence_ keeps
  // plans on the same sample in the order they were scheduled, and `always` gives epoch 0.
  pending_.push_back({std::max(at, pos_), sequence_++, always ? 0 : epoch_, std::move(fn)});
}

// Besides the earliest plan, a heard message may end: e.g. lastSound_ at sample 20000 with
// messageSilenceMs 500 makes sample 24000 the next event.
int64_t FarEnd::nextEventAt() const {
  int64_t next = std::numeric_limits<int64_t>::max();
  for (const Pending& p : pending_) next = std::min(next, p.at);
  if (heard_) next = std::min(next, lastSound_ + samplesOf(options_.messageSilenceMs / 1000.0));
  return next;
}

// Loops until nothing is due, since a fired plan or message end may schedule more at the current
// position; the message end gets its exact quiet sample, not pos_.
void FarEnd::fireDue() {
  for (;;) {
    if (heard_) {
      const int64_t quietAt = lastSound_ + samplesOf(options_.messageSilenceMs / 1000.0);
      if (quietAt <= pos_) {
        messageEnded(quietAt);
        continue;
      }
    }
    auto due = pending_.end();
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
      // Among plans due by now, the earliest `at` wins and `sequence` breaks ties.
      if (it->at > pos_) continue;
      if (due == pending_.end() ||
          std::tie(it->at, it->sequence) < std::tie(due->at, due->sequence)) {
        due = it;
      }
    }
    if (due == pending_.end()) return;
    // The plan is moved out and erased before it runs, because fn may push into pending_ and
    // invalidate iterators.
    Pending p = std::move(*due);
    pending_.erase(due);
    if (p.epoch == 0 || p.epoch == epoch_) p.fn();
  }
}

// Each stretch is cut at every next event so hook changes, timeouts and source switches land on
// exact samples: a 160-sample frame with an event 37 samples in renders 37, fires the event, then
// renders the rest. This is what makes the output independent of frame size.
void FarEnd::process(std::span<const int16_t> played, std::span<int16_t> out) {
  size_t done = 0;
  fireDue();
  while (done < out.size()) {
    const int64_t end = std::min(pos_ + static_cast<int64_t>(out.size() - done), nextEventAt());
    const auto n = static_cast<size_t>(end - pos_);
    render(out.subspan(done, n));
    const int64_t from = pos_;
    pos_ = end;
    // `played` may be shorter than `out`; `given` is how much of this piece the dialer supplied,
    // zero once it runs out, and listen() treats the rest as silence.
    const size_t given = done < played.size() ? std::min(n, played.size() - done) : 0;
    listen(played.subspan(std::min(done, played.size()), given), n, from);
    done += n;
    fireDue();
  }
}

void FarEnd::render(std::span<int16_t> out) {
  // The offset counts from when the source started, so a tone's cadence restarts at play(), and
  // samples scheduled for the future (negative offset) render as zeros until they begin.
  const int64_t offset = pos_ - source_.start;
  if (source_.tone) {
    source_.tone->render(offset, out);
  } else {
    const auto& s = source_.samples;
    for (size_t i = 0; i < out.size(); ++i) {
      const int64_t k = offset + static_cast<int64_t>(i);
      out[i] = k >= 0 && k < static_cast<int64_t>(s.size()) ? s[static_cast<size_t>(k)] : 0;
    }
  }
  // Noise is added on every path, silence and on-hook included.
  noise_.addTo(out);
}

// The decoder is fed exactly n samples per piece, with missing audio made up from zero chunks of
// at most kFrame, so its sample count stays aligned with line time through decoderBase_.
void FarEnd::listen(std::span<const int16_t> played, size_t n, int64_t from) {
  if (decoding_) {
    decoder_.process(played);
    static const std::vector<int16_t> kQuiet(kFrame, 0);
    for (size_t left = n - played.size(); left > 0;) {  // missing: silence
      const size_t k = std::min(left, kQuiet.size());
      decoder_.process(std::span<const int16_t>(kQuiet).first(k));
      left -= k;
    }
  }
  if (!listening_) return;
  // Only the last loud sample matters, so the scan runs backward; a loud sample at i=5 with
  // from=1000 sets lastSound_ to 1006, the sample after it.
  for (size_t i = played.size(); i-- > 0;) {
    if (std::abs(played[i]) >= kSoundThreshold) {
      heard_ = true;
      lastSound_ = from + static_cast<int64_t>(i) + 1;
      return;
    }
  }
}

CallTruth FarEnd::callSoFar() const {
  CallTruth call = call_;
  // While still ringing, rings are counted up to now, and the digits heard so far stand in for a
  // number not yet complete.
  if (ringingFrom_) call.ringsPlayed = ringback_.ringsBegun(pos_ - *ringingFrom_);
  if (!call.completedAtMs && phase_ == Phase::Dialing) call.dialed = digits_;
  return call;
}

// --- the line ---------------------------------------------------------------

void FarEnd::lineEvent(LineEvent event, int64_t at) {
  auto apply = [this, event] {
    switch (event) {
      case LineEvent::OffHook:
        return offHook();
      case LineEvent::OnHook:
        return onHook();
      case LineEvent::FlashStart:
        return flashStart();
      case LineEvent::FlashEnd:
        return flashEnd();
    }
  };
  // A hook change due now applies at once; a later one is scheduled with always=true, so dropPlans
  // can never discard it.
  if (at <= pos_) {
    apply();
  } else {
    schedule(at, apply, true);
  }
}

void FarEnd::offHook() {
  // Off-hook during a flash only ends the flash, and off-hook while already off-hook is ignored.
  if (phase_ == Phase::Flashing) return flashEnd();
  if (phase_ != Phase::OnHook) return;
  // Every per-call field is reset and decoding starts at this position; no dial tone is played for
  // the call itself, only line noise.
  dropPlans();
  call_ = CallTruth();
  call_.channel = options_.channel;
  callStart_ = pos_;
  digits_.clear();
  extension_.clear();
  behaviour_ = Behaviour();
  ringingFrom_.reset();
  listening_ = heard_ = false;
  messagesEnded_ = 0;
  phase_ = Phase::Dialing;
  silence();
  startDecoding();
}

void FarEnd::onHook() {
  if (phase_ == Phase::OnHook) return;
  // Hanging up during extension dialing with keys already heard completes a blind transfer before
  // the teardown.
  if (phase_ == Phase::PbxDialing && !extension_.isEmpty()) extensionComplete();
  stopRinging();
  dropPlans();
  // completedAtMs is still unset only when the number was never completed.
  if (!call_.completedAtMs) call_.dialed = digits_;  // abandoned while dialing
  call_.onHookAtMs = ms(pos_);
  phase_ = Phase::OnHook;
  decoding_ = listening_ = heard_ = false;
  silence();
  // The callback sees the final truth, with phase already OnHook.
  if (callEnded_) callEnded_(call_);
}

void FarEnd::flashStart() {
  if (phase_ == Phase::OnHook || phase_ == Phase::Flashing) return;
  stopRinging();
  dropPlans();
  // Only the first flash of a call is recorded.
  if (!call_.flashAtMs) call_.flashAtMs = ms(pos_);
  phase_ = Phase::Flashing;
  decoding_ = listening_ = heard_ = false;
  silence();
}

void FarEnd::flashEnd() {
  if (phase_ != Phase::Flashing) return;
  phase_ = Phase::PbxDialing;
  extension_.clear();
  play(&dial_);
  startDecoding();
}

void FarEnd::startDecoding() {
  // Resetting the decoder discards any partial key from before, and decoderBase_ lines up its
  // sample 0 with this position.
  decoder_.reset();
  decoderBase_ = pos_;
  decoding_ = true;
}

void FarEnd::key(int k, int64_t at) {
  const QChar c(k);
  // Each key plans a timeout that captures the digit count: with keys starting at 0 and 160 ms,
  // the first timer finds two digits and does nothing, and the second completes the number at 3160
  // ms.
  const int64_t deadline = at + samplesOf(options_.digitTimeoutMs / 1000.0);
  if (phase_ == Phase::Dialing) {
    digits_ += c;
    // Exactly the line prefix plans no timeout, so the dialer's pause after its trunk code does
    // not end the number; the next key resumes the timers.
    if (!options_.linePrefix.isEmpty() && digits_ == options_.linePrefix) return;
    if (scenario_->completes(digits_)) return numberComplete();
    schedule(deadline, [this, n = digits_.size()] {
      if (phase_ == Phase::Dialing && digits_.size() == n) numberComplete();
    });
  } else if (phase_ == Phase::PbxDialing) {
    // The first extension key silences the PBX dial tone.
    if (extension_.isEmpty()) silence();  // dial tone stops at the first key
    extension_ += c;
    schedule(deadline, [this, n = extension_.size()] {
      if (phase_ == Phase::PbxDialing && extension_.size() == n) extensionComplete();
    });
  }
}

void FarEnd::dial(const QString& number) {
  if (phase_ == Phase::OnHook) offHook();
  if (phase_ != Phase::Dialing) return;
  // The number is set directly, bypassing the decoder; if the line is already past dialing the
  // call does nothing.
  digits_ = number;
  numberComplete();
}

void FarEnd::extensionComplete() {
  call_.transferredTo = extension_;
  phase_ = Phase::PbxRinging;
  decoding_ = false;
  play(&ringback_);
  // The transfer callback fires after the extension starts ringing.
  if (transferred_) transferred_(extension_);
}

// --- the called number ------------------------------------------------------

void FarEnd::numberComplete() {
  decoding_ = false;
  call_.dialed = digits_;
  call_.completedAtMs = ms(pos_);
  Behaviour b;  // busy: no line matches
  if (const ScenarioLine* line = scenario_->match(digits_)) {
    // The top 53 bits of a 64-bit draw scaled by 2^-53 give u in [0, 1) for resolveMix; the
    // generator advances only when a line matches.
    const double u = static_cast<double>(random_() >> 11) * 0x1.0p-53;
    b = resolveMix(line->behaviour, u);
    call_.scenarioLine = line->lineNumber;
  }
  phase_ = Phase::Called;
  startBehaviour(b);
}

void FarEnd::startBehaviour(const Behaviour& b) {
  behaviour_ = b;
  call_.behaviour = b.name();
  // Busy, NoRingback and Ring just set the line's sound and stay that way; only Answer plans
  // further steps.
  switch (b.kind) {
    case Behaviour::Kind::Busy:
      return play(&busy_);
    case Behaviour::Kind::NoRingback:
      return silence();
    case Behaviour::Kind::Ring:
      return startRinging();
    case Behaviour::Kind::Mix:  // resolved before
    case Behaviour::Kind::Answer:
      break;
  }
  // With rings=0 the party answers on the spot with no ringback. Otherwise it answers
  // answerPauseMs after ring N ends; the tests expect rings=3 to answer at 2*5000+1000+500 = 11500
  // ms.
  if (b.rings <= 0) return answer();
  startRinging();
  const int64_t pause = samplesOf(options_.answerPauseMs / 1000.0);
  // The answer plan carries the current epoch, so a flash or an on-hook before it drops it.
  schedule(pos_ + ringback_.ringEnd(b.rings) + pause, [this] { answer(); });
}

void FarEnd::startRinging() {
  ringingFrom_ = pos_;
  play(&ringback_);
}

void FarEnd::stopRinging() {
  if (!ringingFrom_) return;
  // The ring count is taken before ringingFrom_ is cleared; when not ringing nothing changes.
  call_.ringsPlayed = ringback_.ringsBegun(pos_ - *ringingFrom_);
  ringingFrom_.reset();
}

void FarEnd::answer() {
  stopRinging();
  call_.answeredAtMs = ms(pos_);
  // A talk of zero or less counts as a silent party, just like `silent`.
  call_.partySilent = behaviour_.silent || behaviour_.talkSeconds <= 0;
  // Listening starts at the answer, and heard_ is cleared so only sound after this moment counts
  // toward a message.
  listening_ = true;
  heard_ = false;
  speak();
}

void FarEnd::speak() {
  if (behaviour_.silent || behaviour_.talkSeconds <= 0) return silence();
  // Each speech draws its own variant from the seeded generator and starts now.
  const auto variant = static_cast<uint32_t>(random_());
  play(voice_->speech(samplesOf(behaviour_.talkSeconds), variant), pos_);
}

void FarEnd::messageEnded(int64_t at) {
  heard_ = false;
  // Only the first message end sets messageEndedAtMs and plans the keys; each later end makes the
  // party speak again.
  if (++messagesEnded_ == 1) {
    call_.messageEndedAtMs = ms(at);
    if (!behaviour_.keys.isEmpty()) {
      const int64_t keysAt = at + samplesOf(behaviour_.keyDelayMs / 1000.0);
      schedule(keysAt, [this, keysAt] { pressKeys(keysAt); });
    }
  } else {
    speak();  // asked again
  }
  if (behaviour_.hangupSeconds) {
    // Every message end plans a new hang-up and bumps hangupPlan_, so older plans find a newer
    // number and do nothing, and the hang-up counts from the latest end.
    schedule(at + samplesOf(*behaviour_.hangupSeconds), [this, plan = ++hangupPlan_] {
      if (plan == hangupPlan_) partyHangsUp();
    });
  }
}

void FarEnd::pressKeys(int64_t at) {
  const QByteArray keys = behaviour_.keys.toLatin1();
  synth::Signal s;
  // All keys render as one signal; each key is logged at its start, one step apart, e.g. 100 ms on
  // plus 100 ms gap gives 200 ms.
  s.dtmfString(keys.constData(), options_.keyOnMs, options_.keyGapMs, scenario_->levelDbm0);
  play(s.pcm(), at);
  const int64_t step = samplesOf((options_.keyOnMs + options_.keyGapMs) / 1000.0);
  for (int i = 0; i < keys.size(); ++i) {
    const int64_t keyAt = at + i * step;
    schedule(keyAt, [this, k = QChar(keys[i]), keyAt] { call_.keys.push_back({k, ms(keyAt)}); });
  }
}

void FarEnd::partyHangsUp() {
  // Dropping plans stops keys or speech still pending; the line stays off-hook, and callEnded
  // waits for the dialer's on-hook.
  dropPlans();
  call_.hungUpAtMs = ms(pos_);
  phase_ = Phase::PartyGone;
  listening_ = heard_ = false;
  if (behaviour_.busyAfterHangup) {
    play(&busy_);
  } else {
    silence();
  }
}

}  // namespace doruzudo::sim
