/*
 * Plays one buffer of 16-bit mono samples on a computer sound output through PortAudio, one
 * playback at a time. play() copies the samples into a Playback owned by this object and opens a
 * stream whose callback fill() reads from it on the audio thread. It also stores the completion
 * callback. When the stream ends, streamFinished() posts to the main thread, which calls
 * finished(); a matching id leads to stop(), which closes the stream and posts the stored done
 * callback. The weak owner pointer and the playback id keep a late notice from acting on a
 * destroyed object or on a newer playback.
 */
#include "dialer/line/audio/pc_output.h"

#include <portaudio.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "common/main_thread.h"
#include "dialer/line/audio/audio_file.h"
#include "dialer/line/audio/channel_audio_portaudio.h"

namespace doruzudo {

namespace {

// Runs on PortAudio's callback thread: with 300 samples left and 512 frames asked, it copies 300,
// zeroes 212 and returns paComplete.
int fill(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
         PaStreamCallbackFlags, void* data) {
  auto* p = static_cast<PcOutput::Playback*>(data);
  auto* out = static_cast<int16_t*>(output);
  const size_t from = p->position.load();
  const size_t n = std::min<size_t>(frames, p->samples.size() - from);
  std::memcpy(out, p->samples.data() + from, n * sizeof(int16_t));
  std::fill(out + n, out + frames, int16_t{0});
  int peak = 0;
  for (size_t i = 0; i < n; ++i) peak = std::max(peak, std::abs(int{out[i]}));
  // Peak as a percentage of full scale: 16384 gives 50.
  p->level.store(peak * 100 / 32768);
  p->position.store(from + n);
  // Returns paComplete once the last sample has been copied, which lets the stream end and run
  // streamFinished().
  return from + n >= p->samples.size() ? paComplete : paContinue;
}

void streamFinished(void* data) {
  auto* p = static_cast<PcOutput::Playback*>(data);
  // Copies the values before posting, so the task does not read the Playback, which close() may
  // free first; a failed owner.lock() means the PcOutput is gone.
  postToMainThread([owner = p->owner, output = p->output, id = p->id] {
    if (owner.lock()) output->finished(id);
  });
}

}  // namespace

PcOutput::PcOutput(PortAudioSystem& system) : system_(system) {}

PcOutput::~PcOutput() {
  close();
}

Result<int> PcOutput::deviceIndex() const {
  if (!system_.initialized())
    return Result<int>::Error(QStringLiteral("no sound system: %1").arg(system_.error()));
  // An empty device_ means the system default output; otherwise the device is looked up by name.
  const int index =
      device_.isEmpty() ? Pa_GetDefaultOutputDevice() : system_.findDevice(device_, false);
  if (index < 0) {
    return Result<int>::Error(device_.isEmpty()
                                  ? QStringLiteral("no sound output on this computer")
                                  : QStringLiteral("no output device '%1'").arg(device_));
  }
  return index;
}

Status PcOutput::play(std::span<const int16_t> samples, int sampleRate,
                      std::function<void()> done) {
  close();  // a replaced playback has no end
  const Result<int> device = deviceIndex();
  if (!device) return device.status();
  // Copied so the caller's span need not outlive the playback.
  std::vector<int16_t> copy(samples.begin(), samples.end());
  Status opened = open(*device, copy, sampleRate);
  if (!opened) {  // the device may not take this rate: try its own
    const PaDeviceInfo* info = Pa_GetDeviceInfo(*device);
    const int rate = info ? static_cast<int>(info->defaultSampleRate) : 0;
    // Gives up with the first error when the device reports no rate or the same rate, because a
    // retry would change nothing.
    if (rate <= 0 || rate == sampleRate) return opened;
    opened = open(*device, resample(copy, sampleRate, rate), rate);
    if (!opened) return opened;
  }
  // done_ is stored only after a stream has started, so a failed play() never calls it.
  done_ = std::move(done);
  return Status::Ok();
}

Status PcOutput::open(int device, std::vector<int16_t> samples, int rate) {
  auto playback = std::make_unique<Playback>();
  playback->samples = std::move(samples);
  // The Playback carries the owner token, this and a fresh id, which streamFinished() needs after
  // the stream ends.
  playback->owner = alive_;
  playback->output = this;
  playback->id = ++nextId_;
  const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
  // One channel of int16 at the device's high output latency, or 0.1 s when the device info is
  // missing.
  PaStreamParameters out{device, 1, paInt16, info ? info->defaultHighOutputLatency : 0.1, nullptr};
  PaStream* stream = nullptr;
  PaError e = Pa_OpenStream(&stream, nullptr, &out, rate, paFramesPerBufferUnspecified, paClipOff,
                            &fill, playback.get());
  // Each step runs only if the previous one succeeded; on any failure a stream that opened is
  // closed.
  if (e == paNoError) e = Pa_SetStreamFinishedCallback(stream, &streamFinished);
  if (e == paNoError) e = Pa_StartStream(stream);
  if (e != paNoError) {
    if (stream) Pa_CloseStream(stream);
    return Status::Error(QStringLiteral("cannot play on the sound output: %1")
                             .arg(QString::fromUtf8(Pa_GetErrorText(e))));
  }
  stream_ = stream;
  // fill() reads playback_ for as long as the stream runs; close() frees it only after the stream
  // is closed.
  playback_ = std::move(playback);
  return Status::Ok();
}

void PcOutput::close() {
  if (!stream_) return;
  // Aborting rather than stopping drops buffered audio at once, before the Playback is freed.
  Pa_AbortStream(stream_);
  Pa_CloseStream(stream_);
  stream_ = nullptr;
  playback_.reset();
  // Clearing done_ means a playback closed this way never reports its end.
  done_ = {};
}

void PcOutput::finished(uint64_t id) {
  // A notice for an older playback, or one arriving after close(), is ignored.
  if (stream_ && playback_->id == id) stop();
}

void PcOutput::stop() {
  if (!stream_) return;
  // done is taken before close() clears done_ and runs later on the main thread; the weak pointer
  // skips it if this object has been destroyed by then.
  std::function<void()> done = std::move(done_);
  close();
  postToMainThread([alive = std::weak_ptr<int>(alive_), done = std::move(done)] {
    if (alive.lock() && done) done();
  });
}

}  // namespace doruzudo
