// doruzudo-admin line: the reports the dialer sends to its line units, and the
// units plugged into this machine.
#include "dialer/line/hid/hid_bus_hidraw.h"
#include "dialer/line/hid/hid_report_descriptor.h"
#include "dialer/line/hid/line_report.h"
#include "tools/admin_command.h"

namespace doruzudo::admin {
namespace {

// Builds and prints the output reports for the line units, and lists the HID devices on this
// machine that map to a line channel. runLine sets up the options for both subcommands, parses
// them once and dispatches on the first positional word. report turns COMMAND, and --flash for a
// flash, into a LineCommand through commandNamed, then prints the bytes that buildLineReport makes
// for it. list walks the hidraw bus and asks each device for its channel, its descriptor's feature
// length and whether it opens.
const char* kHelp =
    "Usage: doruzudo-admin line SUBCOMMAND\n"
    "The line units: the reports the dialer sends them and the units plugged in.\n\n"
    "  report COMMAND [--flash MS]\n"
    "                  prints the 64 bytes of the report that carries COMMAND, in\n"
    "                  hexadecimal, 16 to a line. COMMAND is offhook, onhook, gainon,\n"
    "                  gainoff or flash; a flash needs --flash MS, the flash time in\n"
    "                  milliseconds (100 to 600; other times count as the nearer one)\n"
    "  list [--all]    lists the line units plugged in (vendor 0416, products 8401 to\n"
    "                  8408 for channels 1 to 8): channel, name, device, the length of\n"
    "                  its feature report and whether this user can open it. With\n"
    "                  --all, every other HID device too\n";

// Matching ignores letter case, so "OffHook" becomes "offhook" and hits the table. --flash is
// checked both ways: "flash" without it fails, and any other command with it fails at the later
// check. A flash time outside the range is not rejected; a warning names the clamped value, and
// the unclamped ms goes to ConvertFlash.
Result<LineCommand> commandNamed(const QString& name, const CommandLine& line, Console& io) {
  const bool hasFlash = line.isSet(QStringLiteral("flash"));
  const QString lower = name.toLower();
  if (lower == QLatin1String("flash")) {
    if (!hasFlash) return Result<LineCommand>::Error(QStringLiteral("flash needs --flash MS"));
    bool ok = false;
    const QString time = line.value(QStringLiteral("flash"));
    const int ms = time.toInt(&ok);
    // A non-numeric time such as "2s" is an error here, before any range check.
    if (!ok) return Result<LineCommand>::Error(QStringLiteral("'%1' is no time").arg(time));
    if (ms < kMinFlashMs || ms > kMaxFlashMs) {
      io.err(QStringLiteral("doruzudo-admin line: %1 ms counts as %2 ms\n")
                 .arg(ms)
                 .arg(std::clamp(ms, kMinFlashMs, kMaxFlashMs)));
    }
    return *flashCommand(ConvertFlash(ms));
  }
  if (hasFlash) return Result<LineCommand>::Error(QStringLiteral("--flash goes with flash only"));
  // The four plain commands; flash is handled above because it alone takes a value.
  const std::pair<const char*, LineCommand> named[] = {{"offhook", LineCommand::OffHook},
                                                       {"onhook", LineCommand::OnHook},
                                                       {"gainon", LineCommand::GainOn},
                                                       {"gainoff", LineCommand::GainOff}};
  for (const auto& [text, command] : named) {
    if (lower == QLatin1String(text)) return command;
  }
  // Reached for any name not in the table, including an empty one.
  return Result<LineCommand>::Error(QStringLiteral("no command '%1' (see --help)").arg(name));
}

int report(const CommandLine& line, Console& io) {
  const QStringList& words = line.positional();
  // The positional words include the subcommand itself, so "report offhook" is exactly two words.
  if (words.size() != 2) {
    return line.usageError(QStringLiteral("report needs one COMMAND"), io.errStream());
  }
  const Result<LineCommand> command = commandNamed(words[1], line, io);
  // A bad COMMAND is a usage error (exit 2), with the message from commandNamed.
  if (!command) return line.usageError(command.message(), io.errStream());
  io.out(hexBytes(buildLineReport(*command)) + QLatin1Char('\n'));
  return 0;
}

// Each step that can fail returns its reason as text, so the listing shows why a length is missing
// instead of stopping. A length of 0 from lineFeatureLength means the layout has no feature
// report.
QString featureLengthOf(HidrawBus& bus, const HidDeviceInfo& device) {
  const Result<std::vector<uint8_t>> descriptor = bus.reportDescriptor(device);
  if (!descriptor) return QStringLiteral("descriptor unreadable");
  const Result<HidReportLayout> layout = parseReportDescriptor(*descriptor);
  if (!layout) return layout.message();
  const int length = lineFeatureLength(*layout);
  if (length == 0) return QStringLiteral("no feature report");
  return QStringLiteral("feature report %1 bytes").arg(length);
}

int list(const CommandLine& line, Console& io) {
  if (line.positional().size() != 1) {
    return line.usageError(QStringLiteral("list takes no argument"), io.errStream());
  }
  const bool all = line.isSet(QStringLiteral("all"));
  // The list is built only from what enumerate returns; nothing is written to any device.
  HidrawBus bus(false);
  int units = 0;
  for (const HidDeviceInfo& device : bus.enumerate()) {
    const int channel = lineChannelOf(device.vendorId, device.productId);
    // Channel 0 marks a device that is not a line unit. Such a device is printed only with --all,
    // with its IDs as four zero-padded hex digits, for example 0x46d as "046d".
    if (channel == 0) {
      if (all) {
        io.out(QStringLiteral("no channel  %1:%2  %3\n")
                   .arg(device.vendorId, 4, 16, QLatin1Char('0'))
                   .arg(device.productId, 4, 16, QLatin1Char('0'))
                   .arg(device.path));
      }
      continue;
    }
    // Only line units are counted, so the "none found" line can appear even after --all has
    // printed other devices.
    ++units;
    // The device is opened only to report whether this user may open it; the failure text goes
    // into the line.
    const auto handle = bus.open(device);
    io.out(QStringLiteral("channel %1  %2  %3  %4  %5\n")
               .arg(channel)
               .arg(DeviceName(device.vendorId, device.productId), device.path,
                    featureLengthOf(bus, device),
                    handle ? QStringLiteral("opens")
                           : QStringLiteral("cannot open (%1)").arg(handle.message())));
  }
  // Finding no unit is not an error: the exit status stays 0.
  if (units == 0) io.out(QStringLiteral("No line units found.\n"));
  return 0;
}

}  // namespace

int runLine(const QStringList& args, Console& io) {
  CommandLine line = groupCommandLine("line", kHelp);
  line.addValue(QStringLiteral("flash"));
  line.addFlag(QStringLiteral("all"));
  // A returned code means parsing already settled the run, for example with help or a parse error,
  // and that code is the exit status.
  if (const auto rc = line.parse(args, io.outStream(), io.errStream())) return *rc;
  // value(0) gives an empty string when there is no positional word, which falls through to the
  // usage error.
  const QString sub = line.positional().value(0);
  if (sub == QLatin1String("report")) return report(line, io);
  if (sub == QLatin1String("list")) return list(line, io);
  return line.usageError(QStringLiteral("expected the subcommand 'report' or 'list'"),
                         io.errStream());
}
}  // namespace doruzudo::admin
