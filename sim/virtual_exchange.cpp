/*
 * Runs a simulated exchange with one FarEnd per channel. All of them share one parsed scenario and
 * one party voice. They are driven by hook events from a simulated line port and by audio frames
 * from channel audio. A channel with audio attached advances when that audio hands over a frame,
 * and the rest advance on the exchange's own timer. Each call that ends, or is still up when the
 * run ends, gets its off-hook time, is counted, is written to the truth log if one is open, and is
 * passed to the callEnded callback.
 */
#include "sim/virtual_exchange.h"

#include "dialer/line/audio/channel_audio_sim.h"
#include "dialer/line/hid/line_port_sim.h"

namespace doruzudo::sim {

VirtualExchange::VirtualExchange(Scheduler& scheduler, Scenario scenario, ExchangeOptions options)
    : scheduler_(scheduler),
      scenario_(std::make_shared<const Scenario>(std::move(scenario))),
      voice_(std::make_shared<PartyVoice>(PartyVoice::forScenario(*scenario_, options.espeak))),
      frame_(FarEnd::kFrame) {
  for (int channel = 1; channel <= kChannelCount; ++channel) {
    FarEndOptions o;
    o.channel = channel;
    // Each channel seeds its far end from the scenario seed combined with its channel number.
    o.seed = lineSeed(scenario_->seed, channel);
    o.digitTimeoutMs = options.digitTimeoutMs;
    o.linePrefix = options.linePrefixes[static_cast<size_t>(channel)];
    auto farEnd = std::make_unique<FarEnd>(scenario_, voice_, o);
    farEnd->setCallEnded([this, channel](const CallTruth& call) { ended(channel, call); });
    farEnd->setTransferred([this, channel](const QString& extension) {
      // transferred_ is read when the transfer happens, so the callback may be set after
      // construction.
      if (transferred_) transferred_(channel, extension);
    });
    lines_[static_cast<size_t>(channel)].farEnd = std::move(farEnd);
  }
  // The period is one frame's duration in milliseconds: kFrame samples at kRate samples per
  // second.
  tick_ = scheduler_.createTimer(QStringLiteral("virtualExchange"),
                                 FarEnd::kFrame * 1000 / FarEnd::kRate, [this] { tick(); });
  tick_->start();
}

VirtualExchange::~VirtualExchange() {
  // Cleared before endRun, so calls still up are written to the log but not handed to the
  // receiver.
  callEnded_ = nullptr;  // what it reaches may be gone already
  endRun();
  // The observer and frame hooks capture this, so they are detached before the exchange is
  // destroyed.
  if (port_) port_->removeObserver(observer_);
  for (Line& l : lines_) {
    if (l.audio) l.audio->setFrameHook(nullptr);
  }
}

VirtualExchange::Line& VirtualExchange::line(int channel) {
  // An out-of-range channel falls back to channel 1, which is why attachAudio and lineEvent check
  // the range first.
  return lines_[static_cast<size_t>(channel >= 1 && channel <= kChannelCount ? channel : 1)];
}

FarEnd& VirtualExchange::farEnd(int channel) {
  return *line(channel).farEnd;
}

void VirtualExchange::attachLines(LinePortSim& lines) {
  // Only one port is observed at a time; attaching another drops the old observer.
  if (port_) port_->removeObserver(observer_);
  port_ = &lines;
  observer_ = lines.addObserver([this](const SimLineEvent& e) {
    using K = SimLineEvent::Kind;
    using E = FarEnd::LineEvent;
    switch (e.kind) {
      case K::OffHook:
        return lineEvent(e.channel, E::OffHook);
      case K::OnHook:
        return lineEvent(e.channel, E::OnHook);
      case K::FlashStart:
        return lineEvent(e.channel, E::FlashStart);
      case K::FlashEnd:
        return lineEvent(e.channel, E::FlashEnd);
      case K::GainOn:
      case K::GainOff:
      case K::Unknown:
        return;
    }
  });
}

void VirtualExchange::attachAudio(int channel, LineFarEnd& audio) {
  if (channel < 1 || channel > kChannelCount) return;
  Line& l = line(channel);
  if (l.audio && l.audio != &audio) l.audio->setFrameHook(nullptr);
  l.audio = &audio;
  audio.setFrameHook([this, channel, &audio](std::span<const int16_t> played) {
    // The reply frame takes the size of the played frame; frame_ is the same buffer tick() uses.
    frame_.resize(played.size());
    line(channel).farEnd->process(played, frame_);
    audio.deliver(frame_);
  });
}

void VirtualExchange::lineEvent(int channel, FarEnd::LineEvent event) {
  if (channel < 1 || channel > kChannelCount) return;
  Line& l = line(channel);
  // Only an OffHook from the on-hook phase stamps the time, so a repeated OffHook during a call
  // keeps the first stamp.
  if (event == FarEnd::LineEvent::OffHook && l.farEnd->phase() == FarEnd::Phase::OnHook) {
    l.offHookAt = scheduler_.now().toString(Qt::ISODateWithMs);
  }
  l.farEnd->lineEvent(event);
}

void VirtualExchange::tick() {
  for (int channel = 1; channel <= kChannelCount; ++channel) {
    Line& l = line(channel);
    // Lines with audio are driven by their frame hook, and idle on-hook lines need no frames.
    if (l.audio || l.farEnd->phase() == FarEnd::Phase::OnHook) continue;
    std::fill(frame_.begin(), frame_.end(), 0);
    l.farEnd->process({}, frame_);
  }
}

Status VirtualExchange::openTruth(const QString& path) {
  truthStatus_ = truth_.open(path);
  return truthStatus_;
}

void VirtualExchange::endRun() {
  if (runEnded_) return;
  tick_->stop();
  for (int channel = 1; channel <= kChannelCount; ++channel) {
    const FarEnd& f = farEnd(channel);
    // runEnded_ is set only after this loop, so these calls are still recorded; after that,
    // ended() returns at once, and later hook events write nothing.
    if (f.phase() != FarEnd::Phase::OnHook) ended(channel, f.callSoFar());
  }
  runEnded_ = true;
}

void VirtualExchange::ended(int channel, CallTruth call) {
  if (runEnded_) return;
  call.offHookAt = line(channel).offHookAt;
  ++callsEnded_;
  if (truth_.isOpen()) {
    // A failed write is kept in truthStatus_, but the call is still counted and reported.
    if (Status s = truth_.write(call); !s) truthStatus_ = s;
  }
  if (callEnded_) callEnded_(call);
}

}  // namespace doruzudo::sim
