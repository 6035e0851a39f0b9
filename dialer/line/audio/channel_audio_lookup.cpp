/*
 * Walks the input device list one index at a time through scheduler continuations, opening the
 * channel each device name maps to. AcessaCanal clears found_, stores done and starts at index 0.
 * lookAt then does one of three things: it finishes, or it opens a channel and chains the 300 ms
 * wait into next, or it goes straight to next. next schedules the 500 ms wait before the following
 * index. pending_ holds the one outstanding continuation, so the destructor can cancel it.
 */
#include "dialer/line/audio/channel_audio_lookup.h"

#include <algorithm>

#include "common/event_log.h"

namespace doruzudo {

ChannelAudioLookup::ChannelAudioLookup(Scheduler& scheduler, EventLog& log,
                                       SoundDeviceList& devices,
                                       std::array<ChannelAudioCore*, kChannelCount> channels,
                                       Labels labels, int osKind)
    : scheduler_(scheduler),
      log_(log),
      devices_(devices),
      channels_(channels),
      labels_(std::move(labels)),
      osKind_(osKind) {}

ChannelAudioLookup::~ChannelAudioLookup() {
  // Cancels the waiting step so no continuation runs on a destroyed lookup.
  if (pending_) scheduler_.cancel(pending_);
}

bool ChannelAudioLookup::anyChannelFound() const {
  return std::any_of(found_.begin(), found_.end(), [](bool f) { return f; });
}

void ChannelAudioLookup::AcessaCanal(std::function<void(bool anyFound)> done) {
  // Cleared on each run, so anyChannelFound reports only this run's channels.
  found_.fill(false);
  done_ = std::move(done);
  lookAt(0);
}

void ChannelAudioLookup::next(int index, int delayMs) {
  pending_ = scheduler_.callLater(
      delayMs,
      [this, index] {
        // Cleared before lookAt, so running() stays false unless lookAt schedules another step; a
        // finished lookup leaves it at 0.
        pending_ = 0;
        lookAt(index);
      },
      QStringLiteral("AcessaCanal"));
}

void ChannelAudioLookup::lookAt(int index) {
  // The count is read again at every step; with an empty list, done(false) is called at once,
  // inside AcessaCanal.
  if (index >= devices_.inputDeviceCount()) {
    // done_ is emptied before the call, so the callback fires once even if it starts another
    // lookup.
    if (done_) std::exchange(done_, nullptr)(anyChannelFound());
    return;
  }
  const Result<QString> name = devices_.inputDeviceName(index);
  // A name that cannot be read counts as channel 0, meaning no channel.
  const int channel = name ? channelOfInputDevice(*name, osKind_) : 0;
  if (channel != 0 && openChannel(channel, *name, outputDeviceFor(*name, osKind_))) {
    // Canal <n> inicializado: 300 ms, then the device's own 500 ms.
    pending_ = scheduler_.callLater(
        kPerChannelMs,
        [this, index] {
          pending_ = 0;
          next(index + 1, kPerDeviceMs);
        },
        QStringLiteral("InitAudio2"));
    return;
  }
  next(index + 1, kPerDeviceMs);
}

bool ChannelAudioLookup::openChannel(int channel, const QString& inputName,
                                     const QString& outputName) {
  // .at throws std::out_of_range for a channel outside 1..kChannelCount.
  ChannelAudioCore& audio = *channels_.at(static_cast<size_t>(channel - 1));
  if (!audio.openDevices(inputName, outputName)) {
    if (labels_.channelLabel) labels_.channelLabel(channel, QStringLiteral("Erro no Canal"));
    log_.AddMsg(QStringLiteral("Erro ao iniciar monitoração do Canal %1").arg(channel));
  }
  // Set even when openDevices failed, so such a channel still makes done report true.
  found_.at(static_cast<size_t>(channel - 1)) = true;
  if (labels_.statusLabel) labels_.statusLabel(channel, QStringLiteral("Aguardando"));
  if (!audio.startStream()) {
    log_.AddMsg(QStringLiteral("Erro ao iniciar stream do canal %1").arg(channel));
    log_.AddMsg(QStringLiteral("Erro no stream do canal %1").arg(channel));
    return false;
  }
  log_.AddMsg(QStringLiteral("Canal %1 inicializado com sucesso.").arg(channel));
  return true;
}

}  // namespace doruzudo
