/*
 * Simulates one channel's telephone line in memory. On each scheduler tick, deviceStep() sends one
 * frame of the players' mix from the playback ring to the far end, and moves one frame the far end
 * queued into the capture ring. LineFarEnd holds the two queues, and ChannelAudioSim reaches them
 * as a friend. The far end fills one queue with deliver() or deliverFile() and drains the other
 * with takePlayed() or its frame hook. The first successful openDevices() starts the ticking, and
 * the fault flags make opening, starting or recording fail on demand.
 */
#include "dialer/line/audio/channel_audio_sim.h"

#include "dialer/line/audio/audio_file.h"

namespace doruzudo {

// Copies and then empties the played queue, so each sample is returned once; a second call with no
// tick in between returns an empty vector.
std::vector<int16_t> LineFarEnd::takePlayed() {
  std::vector<int16_t> out(fromDialer_.begin(), fromDialer_.end());
  fromDialer_.clear();
  return out;
}

void LineFarEnd::deliver(std::span<const int16_t> samples) {
  toDialer_.insert(toDialer_.end(), samples.begin(), samples.end());
}

Status LineFarEnd::deliverFile(const QString& path) {
  // On a read failure nothing is queued and the read's status is returned.
  Result<MonoAudio> audio = readMonoAudio(path, kRate);
  if (!audio) return audio.status();
  deliver(audio->samples);
  return Status::Ok();
}

// frame_ is a single kFrame-sample buffer that every deviceStep() reuses for both directions.
ChannelAudioSim::ChannelAudioSim(Scheduler& scheduler, QString deviceName)
    : ChannelAudioCore(scheduler, LineFarEnd::kRate, 4 * LineFarEnd::kFrame),
      deviceName_(std::move(deviceName)),
      frame_(LineFarEnd::kFrame) {}

ChannelAudioSim::~ChannelAudioSim() = default;

Status ChannelAudioSim::openDevices(const QString& inputName, const QString& outputName) {
  if (failOpen_) return Status::Error(QStringLiteral("simulated device refused to open"));
  if (!inputName.isEmpty() && inputName != deviceName_) {
    return Status::Error(QStringLiteral("no input device '%1'").arg(inputName));
  }
  // The output may be named after the device itself or by what outputDeviceFor() gives for it with
  // 5; an empty name passes both checks.
  const bool outputOk = outputName == deviceName_ || outputName == outputDeviceFor(deviceName_, 5);
  if (!outputName.isEmpty() && !outputOk) {
    return Status::Error(QStringLiteral("no output device '%1'").arg(outputName));
  }
  setDeviceNames(inputName, outputName);
  // startTicking() runs only on the first successful open, so reopening with other names does not
  // call it again.
  if (!open_) {
    open_ = true;
    startTicking();
  }
  return Status::Ok();
}

Status ChannelAudioSim::startRecording(const QString& file, const RecordFormat& format) {
  // Refusing before the core runs means no recording file is created while the disk is full.
  if (diskFull_) {
    return Status::Error(QStringLiteral("cannot create %1: ").arg(file) + kDiskFull);
  }
  return ChannelAudioCore::startRecording(file, format);
}

Status ChannelAudioSim::writeRecording(RecordingFile& file, std::span<const int16_t> samples) {
  if (diskFull_)
    return Status::Error(QStringLiteral("cannot write %1: ").arg(file.path()) + kDiskFull);
  return ChannelAudioCore::writeRecording(file, samples);
}

Status ChannelAudioSim::startDevice() {
  if (failStart_) return Status::Error(QStringLiteral("simulated stream refused to start"));
  return Status::Ok();
}

void ChannelAudioSim::deviceStep() {
  // To the line: one frame of the players' mix (silence on an underrun).
  std::fill(frame_.begin(), frame_.end(), 0);
  // Zeroing first means whatever pop() does not overwrite goes to the line as silence.
  playbackRing().pop(frame_);
  // Frames are counted on every tick, hooked or not, so frames() * 20 ms is line time.
  ++farEnd_.frames_;
  if (farEnd_.hook_) {
    farEnd_.hook_(frame_);
  } else {
    auto& played = farEnd_.fromDialer_;
    played.insert(played.end(), frame_.begin(), frame_.end());
    // Keeps only the newest kPlayedLimit samples: with 960000 allowed and 960160 present, the
    // oldest 160 are erased.
    if (played.size() > LineFarEnd::kPlayedLimit) {
      played.erase(played.begin(), played.begin() + static_cast<std::ptrdiff_t>(
                                                        played.size() - LineFarEnd::kPlayedLimit));
    }
  }
  // From the line: the next frame the far end queued.
  auto& queued = farEnd_.toDialer_;
  // frame_ is refilled after it went to the line; missing samples become 0, so a partial delivery
  // of 100 samples ends the frame with 60 zeros.
  for (int16_t& s : frame_) {
    if (queued.empty()) {
      s = 0;
    } else {
      s = queued.front();
      queued.pop_front();
    }
  }
  captureRing().push(frame_);
}

SimSoundDevices::SimSoundDevices(QStringList names) : names_(std::move(names)) {}

Result<QString> SimSoundDevices::inputDeviceName(int index) {
  // An out-of-range index, negative included, gives an error result.
  if (index < 0 || index >= names_.size()) {
    return Result<QString>::Error(QStringLiteral("no input device %1").arg(index));
  }
  return names_[index];
}

}  // namespace doruzudo
