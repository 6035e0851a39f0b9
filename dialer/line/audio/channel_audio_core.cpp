/*
 * Runs a channel's sound on the main thread, shared by every backend. play() and playSamples()
 * convert audio to the device rate and hand it to the mixer. Each tick drains the capture ring
 * into the recording file, the decoder and the monitor tap. It then tops the playback ring up with
 * the mix and reports play-done. PlayerState follows each player across ticks, so play-done is
 * always reported from the tick and never from inside play() or stop().
 */
#include "dialer/line/audio/channel_audio_core.h"

#include "dialer/line/audio/audio_file.h"
#include "dialer/line/audio/monitor_tap.h"

namespace doruzudo {

// Decoder callbacks are queued as these and delivered only after decoder_->process() returns.
// frequency and second serve Frequency only. durationMs serves Frequency and SilenceEnd, and for
// Frequency position is the start position.
struct ChannelAudioCore::DecoderEvent {
  enum class Kind { Dtmf, Frequency, SilenceStart, SilenceEnd };
  Kind kind;
  int key = 0;
  double frequency = 0, second = 0;
  int durationMs = 0;
  int64_t position = 0;
};

ChannelAudioCore::ChannelAudioCore(Scheduler& scheduler, int deviceRate, size_t ringSamples)
    : scheduler_(scheduler),
      rate_(deviceRate),
      capture_(ringSamples),
      playback_(ringSamples),
      toDecoder_(deviceRate, kDecoderRate) {
  // The tick runs only once a backend calls startTicking().
  tickTimer_ =
      scheduler_.createTimer(QStringLiteral("channelAudioTick"), kTickMs, [this] { tick(); });
}

ChannelAudioCore::~ChannelAudioCore() {
  // Nobody is left to hear of a file that cannot be finished at shutdown.
  if (recording_) (void)recording_->close();
}

void ChannelAudioCore::startTicking() {
  tickTimer_->setEnabled(true);
}
void ChannelAudioCore::stopTicking() {
  tickTimer_->setEnabled(false);
}

// --- players -------------------------------------------------------------

Status ChannelAudioCore::play(Player player, const QString& file) {
  if (!deviceRunning())
    return Status::Error(QStringLiteral("the channel's sound device is not open"));
  Result<MonoAudio> audio = readMonoAudio(file, rate_);
  if (!audio) return audio.status();
  if (audio->samples.empty()) return Status::Error(QStringLiteral("%1: no audio").arg(file));
  return startPlayback(player, std::move(audio->samples));
}

Status ChannelAudioCore::playSamples(Player player, std::span<const int16_t> samples,
                                     int sampleRate) {
  if (!deviceRunning())
    return Status::Error(QStringLiteral("the channel's sound device is not open"));
  if (sampleRate <= 0) return Status::Error(QStringLiteral("no sample rate %1").arg(sampleRate));
  return startPlayback(player, resample(samples, sampleRate, rate_));
}

// Replacing a playback that is still running reports no play-done for the one replaced.
Status ChannelAudioCore::startPlayback(Player player, std::vector<int16_t> samples) {
  mixer_.start(player, std::move(samples));
  state(player).playing = true;
  return Status::Ok();
}

void ChannelAudioCore::stop(Player player) {
  PlayerState& s = state(player);
  if (!s.playing) return;
  mixer_.stop(player);
  s.playing = false;
  // play-done is deferred to reportPlayDone() on the next tick, since the Listener must never hear
  // it from inside stop(). A player that is not playing gets no event.
  s.stoppedDonePending = true;
}

// --- input stream and recording --------------------------------------------

void ChannelAudioCore::setDecoderOptions(const ToneDecoderOptions& options) {
  decoderOptions_ = options;
  // When not streaming, the options are kept and startStream() builds the decoder from them.
  if (streaming_) makeDecoder();
}

Status ChannelAudioCore::startStream() {
  if (!devicesOpen())
    return Status::Error(QStringLiteral("the channel's sound device is not open"));
  if (!streaming_) {
    const Status started = startDevice();
    if (!started) return started;
  }
  // Calling this again while streaming leaves the device running but rebuilds the decoder and
  // drops buffered input, so stream positions restart at 0.
  makeDecoder();
  captureRing().clear();
  streaming_ = true;
  return Status::Ok();
}

void ChannelAudioCore::makeDecoder() {
  decoder_ = std::make_unique<ToneDecoder>(decoderOptions_);
  ToneDecoder::Callbacks cb;
  using K = DecoderEvent::Kind;
  // pendingEvents_ is set only while processInput() runs decoder_->process(), so these callbacks
  // fire only inside that call.
  cb.dtmf = [this](int key, int64_t pos) {
    pendingEvents_->push_back({K::Dtmf, key, 0, 0, 0, pos});
  };
  cb.frequency = [this](double f, double second, int ms, int64_t start) {
    pendingEvents_->push_back({K::Frequency, 0, f, second, ms, start});
  };
  cb.silence_start = [this](int64_t pos) {
    pendingEvents_->push_back({K::SilenceStart, 0, 0, 0, 0, pos});
  };
  cb.silence_end = [this](int64_t pos, int ms) {
    pendingEvents_->push_back({K::SilenceEnd, 0, 0, 0, ms, pos});
  };
  decoder_->setCallbacks(std::move(cb));
  // The resampler restarts along with the new decoder, so no partial input carries over.
  toDecoder_.reset();
}

Status ChannelAudioCore::startRecording(const QString& file, const RecordFormat& format) {
  if (!streaming_)
    return Status::Error(QStringLiteral("the channel's input stream is not running"));
  // A recording still running is replaced; the failure to finish it was the
  // caller's to hear from stopRecording().
  if (recording_) (void)stopRecording();
  Result<std::unique_ptr<RecordingFile>> created = RecordingFile::create(file, format);
  if (!created) return created.status();
  recording_ = std::move(*created);
  // Converts device-rate input to the file's rate, for example 44100 to 8000 Hz.
  toRecording_ = std::make_unique<StreamResampler>(rate_, format.sampleRate);
  return Status::Ok();
}

Status ChannelAudioCore::stopRecording() {
  if (!recording_) return Status::Ok();
  const Status closed = recording_->close();
  // Both are reset even when close() fails, so recording() reports false afterwards.
  recording_.reset();
  toRecording_.reset();
  return closed;
}

// --- the tick --------------------------------------------------------------

void ChannelAudioCore::tick() {
  deviceStep();
  scratch_.resize(capture_.size());
  // Shrinks the buffer to what pop() actually returned.
  scratch_.resize(capture_.pop(scratch_));
  if (streaming_) processInput(scratch_);
  fillPlayback();
  reportPlayDone();
}

void ChannelAudioCore::processInput(std::span<const int16_t> deviceSamples) {
  if (recording_) {
    // The recording takes the device-rate samples directly, before and apart from the 8000 Hz
    // conversion for the decoder.
    const Status written = writeRecording(*recording_, toRecording_->process(deviceSamples));
    if (!written) {
      // The file keeps what it holds (its header brought up to date); the
      // rest of the call is not recorded.
      (void)stopRecording();
      if (listener()) listener()->recordingFailed(written.message());
    }
  }
  const std::vector<int16_t> line = toDecoder_.process(deviceSamples);
  if (tap_) tap_->feed(line);
  std::vector<DecoderEvent> events;
  pendingEvents_ = &events;
  decoder_->process(line);
  pendingEvents_ = nullptr;
  dispatch(events);
}

void ChannelAudioCore::dispatch(const std::vector<DecoderEvent>& events) {
  using K = DecoderEvent::Kind;
  for (const DecoderEvent& e : events) {
    Listener* l = listener();
    // With no listener the remaining events of the block are dropped.
    if (!l) return;
    switch (e.kind) {
      case K::Dtmf:
        l->dtmf(e.key, e.position);
        break;
      case K::Frequency:
        l->frequencyDetected(e.frequency, e.second, e.durationMs, e.position);
        break;
      case K::SilenceStart:
        l->silenceStart(e.position);
        break;
      case K::SilenceEnd:
        l->silenceEnd(e.position, e.durationMs);
        break;
    }
  }
}

void ChannelAudioCore::fillPlayback() {
  const size_t ahead = playbackAheadSamples();
  const size_t queued = playback_.size();
  if (queued >= ahead) return;
  // For example, with 4410 samples ahead, 3000 queued and enough room, this mixes 1410 samples.
  std::vector<int16_t> block(std::min(ahead - queued, playback_.space()));
  // Passing pushedTotal() numbers mixer output the same way as the ring, so finishedAt() compares
  // with poppedTotal().
  mixer_.mix(block, static_cast<int64_t>(playback_.pushedTotal()));
  playback_.push(block);
}

void ChannelAudioCore::reportPlayDone() {
  // Counts the samples that have finished playing. With the last sample at index 8799 (finishedAt
  // 8800) and a latency of 2205, the playback is done once poppedTotal() reaches 11005.
  const int64_t left = static_cast<int64_t>(playback_.poppedTotal()) - outputLatency();
  const bool alive = deviceAlive();
  std::vector<Player> done;
  for (int i = 0; i < kPlayerCount; ++i) {
    const auto p = static_cast<Player>(i);
    PlayerState& s = state(p);
    if (s.stoppedDonePending) {
      s.stoppedDonePending = false;
      done.push_back(p);
    }
    const std::optional<int64_t> end = mixer_.finishedAt(p);
    // On a dead stream every playing player ends at once, whatever it still holds.
    if (s.playing && (!alive || (end && left >= *end))) {
      mixer_.stop(p);
      s.playing = false;
      done.push_back(p);
    }
  }
  // Listeners run only after the loop, so a play() or stop() they make cannot change state during
  // the scan.
  for (Player p : done) {
    if (listener()) listener()->playDone(p);
  }
}

}  // namespace doruzudo
