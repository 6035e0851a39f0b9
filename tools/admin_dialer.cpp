// doruzudo-admin dialer: start, pause, status and log of the running dialer
// of this user, over its local socket (dialer/shell/dialer_command.h).
#include "dialer/shell/control_socket.h"
#include "dialer/shell/dialer_command.h"
#include "tools/admin_command.h"

namespace doruzudo::admin {
namespace {

// The usage text for --help and usage errors.
const char* kHelp =
    "Usage: doruzudo-admin dialer start | pause | status [--json] | log [--follow]\n"
    "Controls the running dialer of this user (headless or with its window)\n"
    "over its local socket. Only the user who runs the dialer can reach it.\n\n"
    "  start            \"Inicia Discagem\": every channel starts dialing again\n"
    "  pause            \"Pausa Discagem\": each channel stops at its next dialing\n"
    "                   step; calls in progress go on\n"
    "  status [--json]  whether dialing is paused and, per channel, its status\n"
    "                   word and label, campaign, the number in call and the\n"
    "                   calls made since the dialer started\n"
    "  log [--follow]   the event log so far; --follow goes on printing new\n"
    "                   lines until the dialer ends (Ctrl+C stops it)\n\n"
    "Exit status: 0 done, 1 no dialer running or it refused, 2 wrong arguments.\n";

// The request the arguments ask for, if they make one.
std::optional<DialerRequest> requestOf(const CommandLine& line) {
  // Flags are read before the count check, so a flag on the wrong word is refused below.
  const bool json = line.isSet(QStringLiteral("json"));
  const bool follow = line.isSet(QStringLiteral("follow"));
  if (line.positional().size() != 1) return std::nullopt;
  const QString& what = line.positional()[0];
  // --json goes only with status and --follow only with log. For example "status --json" gives
  // StatusJson and "log --follow" gives FollowLog.
  if (what == QLatin1String("status") && !follow) {
    return json ? DialerRequest::StatusJson : DialerRequest::Status;
  }
  if (what == QLatin1String("log") && !json) {
    return follow ? DialerRequest::FollowLog : DialerRequest::Log;
  }
  // "status --follow" and "log --json" fall through to here and are refused, as is any flag with
  // start or pause.
  if (json || follow) return std::nullopt;
  if (what == QLatin1String("start")) return DialerRequest::Start;
  if (what == QLatin1String("pause")) return DialerRequest::Pause;
  return std::nullopt;
}

}  // namespace

int runDialer(const QStringList& args, Console& io) {
  CommandLine line = groupCommandLine("dialer", kHelp);
  line.addFlag(QStringLiteral("json"));
  line.addFlag(QStringLiteral("follow"));
  if (const auto rc = line.parse(args, io.outStream(), io.errStream())) return *rc;
  const std::optional<DialerRequest> request = requestOf(line);
  if (!request) {
    // With no arguments it asks what to do; otherwise it quotes them, as in "'start --json' asks
    // for nothing it can do".
    return line.usageError(
        args.isEmpty()
            ? QStringLiteral("what to do? start, pause, status or log")
            : QStringLiteral("'%1' asks for nothing it can do").arg(args.join(QLatin1Char(' '))),
        io.errStream());
  }
  // The request goes to the dialer's control socket; replies go to the output stream and messages
  // to the error stream, and its status is the command's exit status.
  return dialerCommand(
      *request, [&io](const QString& text) { io.out(text); },
      [&io](const QString& text) { io.err(text); }, controlSocketPath());
}

}  // namespace doruzudo::admin
