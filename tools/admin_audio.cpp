// doruzudo-admin audio: the sound devices of this machine and the channel
// each would serve.
#include "dialer/line/audio/channel_audio_portaudio.h"
#include "tools/admin_command.h"

namespace doruzudo::admin {
namespace {

// The usage text, printed for --help and with usage errors.
const char* kHelp =
    "Usage: doruzudo-admin audio list\n"
    "The sound devices the dialer sees (PortAudio), one a line: index, host, input and\n"
    "output channels, default rate, name, and the dialer channel the device would serve.\n"
    "A channel's device is an ALSA device with inputs whose name ends in the word MD01 to\n"
    "MD08 (\"MD03\", \"Microfone (MD03)\"); see SOUND_DEVICES.md for how to name a card so.\n";

// Devices are matched by the last word of their name, as on the dialer's start-up.
constexpr int kNaming = 5;

// Prints one line per sound device and returns 0 even when no device serves a channel. It fails
// only when the sound system cannot start.
int list(Console& io) {
  PortAudioSystem system;
  if (!system.initialized()) {
    return io.failure("audio", QStringLiteral("no sound system: %1").arg(system.error()));
  }
  const std::vector<SoundDeviceInfo> devices = system.devices();
  int serving = 0;
  for (const SoundDeviceInfo& d : devices) {
    // Only ALSA devices with at least one input are offered to the channel match; any other device
    // gets channel 0, shown as "-".
    const int channel = d.alsa && d.inputs > 0 ? channelOfInputDevice(d.name, kNaming) : 0;
    QString serves = QStringLiteral("-");
    if (channel != 0) {
      ++serving;
      const QString output = outputDeviceFor(d.name, kNaming);
      serves = QStringLiteral("channel %1").arg(channel);
      // A negative index means no output device of that name, so the channel line gets a warning
      // instead of failing.
      if (system.findDevice(output, false) < 0) {
        serves += QStringLiteral(" (no output device '%1')").arg(output);
      }
    }
    // The index is padded to width 2 and the rate printed with no decimals; the last arg call
    // fills the name and the channel text together.
    io.out(QStringLiteral("%1  %2  in %3  out %4  %5 Hz  %6  %7\n")
               .arg(d.index, 2)
               .arg(d.hostApi)
               .arg(d.inputs)
               .arg(d.outputs)
               .arg(d.defaultRate, 0, 'f', 0)
               .arg(d.name, serves));
  }
  // With no devices at all both closing lines print, since nothing can serve a channel either.
  if (devices.empty()) io.out(QStringLiteral("No sound devices found.\n"));
  if (serving == 0) io.out(QStringLiteral("No sound device serves a channel.\n"));
  return 0;
}

}  // namespace

int runAudio(const QStringList& args, Console& io) {
  CommandLine line = groupCommandLine("audio", kHelp);
  if (const auto rc = line.parse(args, io.outStream(), io.errStream())) return *rc;
  // Exactly one positional word, "list", is accepted; nothing extra may follow it.
  if (line.positional() != QStringList{QStringLiteral("list")}) {
    return line.usageError(QStringLiteral("expected the subcommand 'list'"), io.errStream());
  }
  return list(io);
}
}  // namespace doruzudo::admin
