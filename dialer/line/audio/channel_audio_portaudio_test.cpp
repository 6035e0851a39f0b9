// The PortAudio backend on a machine without the channels' sound devices
// (as on build machines): every lookup fails in the ordinary way.
#include "dialer/line/audio/channel_audio_portaudio.h"

#include <gtest/gtest.h>

#include "common/event_log.h"
#include "common/manual_scheduler.h"
#include "dialer/line/audio/channel_audio_lookup.h"

namespace doruzudo {
namespace {

// Runs the real backend and expects every step to fail cleanly when no channel device is present.
TEST(PortAudioBackend, WithoutChannelDevicesNothingOpensAndNothingCrashes) {
  PortAudioSystem system;
  // Skips on a machine where some input name maps to a channel, since a real channel would then
  // open.
  for (int i = 0; i < system.inputDeviceCount(); ++i) {
    if (channelOfInputDevice(*system.inputDeviceName(i), 5) != 0) {
      GTEST_SKIP() << "this machine has a channel's sound device";
    }
  }
  ManualScheduler clock;
  EventLog log(clock);
  std::vector<std::unique_ptr<ChannelAudioPortAudio>> channels;
  std::array<ChannelAudioCore*, kChannelCount> pointers{};
  for (int n = 0; n < kChannelCount; ++n) {
    channels.push_back(std::make_unique<ChannelAudioPortAudio>(clock, system));
    pointers[size_t(n)] = channels.back().get();
  }
  SoundDeviceList& list = system;
  // Empty labels: the lookup checks each function before calling it, so none are shown.
  ChannelAudioLookup lookup(clock, log, list, pointers, {});
  std::optional<bool> found;
  lookup.AcessaCanal([&](bool any) { found = any; });
  // With no match each device takes only 500 ms, so one extra wait past the device count lets done
  // arrive.
  clock.advance(500 * (system.inputDeviceCount() + 1));
  EXPECT_EQ(found, false);
  EXPECT_TRUE(log.lines().isEmpty());

  ChannelAudioPortAudio& channel = *channels[0];
  // No such device exists here, so opening fails and leaves no stream.
  EXPECT_FALSE(channel.openDevices("MD01", "MD01").ok());
  EXPECT_FALSE(channel.devicesOpen());
  EXPECT_FALSE(channel.startStream().ok());
  EXPECT_FALSE(channel.play(Player::Message, "/nonexistent.wav").ok());
  const std::vector<int16_t> speech(800, 100);
  EXPECT_FALSE(channel.playSamples(Player::Message, speech, 8000).ok());
  EXPECT_FALSE(channel.playing(Player::Message));
  EXPECT_FALSE(channel.startRecording("/tmp/never.wav", RecordFormat()).ok());
  // Lets any scheduled ticks run with the failed channel to show they do not crash.
  clock.advance(1000);
}

}  // namespace
}  // namespace doruzudo
