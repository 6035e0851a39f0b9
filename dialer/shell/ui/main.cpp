// doruzudo: the eight-line dialer.
//
// Opens the dialer's window, which runs the start-up sequence and the engine
// on the Qt event loop. With --headless there is no window: every event-log
// line goes to standard output and SIGINT or SIGTERM shut the dialer down.
// With --simulate the virtual exchange plays the far end of every line (in
// real time; headless, --speed=max runs virtual time as fast as the processor
// allows). A second start brings the running window forward and ends. When
// the dialer ends, after the shutdown, every line is put on-hook.
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <QTextStream>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <optional>

#include "common/command_line.h"
#include "common/manual_scheduler.h"
#include "common/process_env.h"
#include "common/qt_scheduler.h"
#include "common/settings_store.h"
#include "common/text_forms.h"
#include "dialer/engine/engine.h"
#include "dialer/shell/dialer_app.h"
#include "dialer/shell/dialer_control.h"
#include "dialer/shell/first_start.h"
#include "dialer/shell/headless_run.h"
#include "dialer/shell/single_instance.h"
#include "dialer/shell/ui/window_start.h"
#include "sim/virtual_exchange.h"

namespace {

using namespace doruzudo;

// Self-pipe for signals. onSignal writes one byte to end 1, and the QSocketNotifier on end 0 turns
// that byte into a quit on the event loop. Both ends stay -1 when socketpair fails, and then no
// handler is installed.
int signalPipe[2] = {-1, -1};
// Set by the handler and read by runFast's loop. That loop runs no event loop, so it never sees
// the notifier and polls this flag instead.
std::atomic<bool> signalled{false};

// Does only two things, store the flag and write one byte with write(2), because little else may
// be called from inside a signal handler; the write's result is dropped since the flag alone is
// enough for runFast.
void onSignal(int) {
  signalled = true;
  const char c = 1;
  [[maybe_unused]] ssize_t n = ::write(signalPipe[1], &c, 1);
}

// Each call writes one whole line as UTF-8 with its newline and then flushes, so headless log
// lines appear at once even when the stream is a pipe or a file.
void print(FILE* stream, const QString& text) {
  const QByteArray bytes = text.toUtf8() + '\n';
  std::fwrite(bytes.constData(), 1, bytes.size(), stream);
  std::fflush(stream);
}

const char* kHelp =
    "Usage: doruzudo [OPTIONS]\n"
    "The Doruzudo eight-line automatic dialer. Opens its window; started again, it\n"
    "brings the running window forward.\n\n"
    "  --headless            run without a window; the event log goes to standard\n"
    "                        output; SIGINT or SIGTERM end the dialer\n"
    "  --simulate[=FILE]     the virtual exchange plays the far end of every line in\n"
    "                        real time, with the scenario FILE (default:\n"
    "                        share/demo/scenario.txt)\n"
    "  --truth FILE          write the exchange's record of every call (JSON lines)\n"
    "  --speed=max           run virtual time as fast as the processor allows\n"
    "                        (with --headless --simulate)\n"
    "  --until HH:MM:SS      end the run at that time of day (tomorrow's when it\n"
    "                        has passed today)\n"
    "  --stop-when-done      end the run when every channel has stopped dialing\n"
    "                        (status 1 at once when a setting stops the start-up)\n"
    "  --quiet-parties       simulated parties babble instead of speaking\n"
    "  --labels              (with --headless) also print every status label a\n"
    "                        channel shows: '<date> - <time> - Canal 3: Ocupado'\n"
    "  --help, --version\n"
    "An option's value follows it as the next argument or after '='.\n\n"
    "Settings: $DORUZUDO_SETTINGS, else ~/.config/VantorDoruzudo/settings.db\n"
    "(seed it with 'doruzudo-admin settings import share/defaults.reg').\n";

// The parsed options. simulate has a value exactly when --simulate was given, with or without
// FILE; fast means --speed=max; until is the bare time of day; partySpeech starts true and
// --quiet-parties clears it.
struct Args {
  bool headless = false;
  std::optional<QString> simulate;
  QString truth;
  bool fast = false;
  std::optional<QTime> until;
  bool stopWhenDone = false;
  bool partySpeech = true;
  bool labels = false;
};

// Parses the command line; returns an exit code when the program should end.
std::optional<int> parse(int argc, char** argv, Args& args) {
  // The arguments after the program name, decoded from the local 8-bit encoding.
  QStringList list;
  for (int i = 1; i < argc; ++i) list << QString::fromLocal8Bit(argv[i]);
  QTextStream out(stdout), err(stderr);
  CommandLine line(QStringLiteral("doruzudo"), QString::fromUtf8(kHelp));
  for (const char* flag : {"headless", "stop-when-done", "quiet-parties", "labels", "version"}) {
    line.addFlag(QString::fromLatin1(flag));
  }
  line.addOptionalValue(QStringLiteral("simulate"));
  for (const char* option : {"truth", "speed", "until"}) line.addValue(QString::fromLatin1(option));
  // When the parser itself yields a status, main returns it unchanged and nothing else is read.
  if (const auto rc = line.parse(list, out, err)) return rc;
  if (line.isSet(QStringLiteral("version"))) {
    out << "doruzudo " << DORUZUDO_VERSION << "\n";
    return 0;
  }
  // Any positional argument is a usage error, and only the first one is named in the message.
  if (!line.positional().isEmpty()) {
    return line.usageError(QStringLiteral("unexpected argument '%1'").arg(line.positional()[0]),
                           err);
  }
  args.headless = line.isSet(QStringLiteral("headless"));
  if (line.isSet(QStringLiteral("simulate")))
    args.simulate = line.value(QStringLiteral("simulate"));
  args.truth = line.value(QStringLiteral("truth"));
  // --speed accepts the single word max; for example --speed=2 ends with a usage error.
  if (line.isSet(QStringLiteral("speed"))) {
    if (line.value(QStringLiteral("speed")) != QLatin1String("max")) {
      return line.usageError(QStringLiteral("--speed takes only 'max'"), err);
    }
    args.fast = true;
  }
  if (line.isSet(QStringLiteral("until"))) {
    // An unparseable value leaves until empty, and the message quotes the text as given.
    args.until = parseTime(line.value(QStringLiteral("until")));
    if (!args.until) {
      return line.usageError(QStringLiteral("--until takes HH:MM:SS, not '%1'")
                                 .arg(line.value(QStringLiteral("until"))),
                             err);
    }
  }
  args.stopWhenDone = line.isSet(QStringLiteral("stop-when-done"));
  args.partySpeech = !line.isSet(QStringLiteral("quiet-parties"));
  args.labels = line.isSet(QStringLiteral("labels"));
  // Checked only after every option is read, so option order does not matter. --speed=max is
  // refused alone or with just one of --headless and --simulate.
  if (args.fast && (!args.simulate || !args.headless))
    return line.usageError(QStringLiteral("--speed=max needs --headless and --simulate"), err);
  return std::nullopt;
}

// The run is over: the --until moment came, or every channel stopped.
bool finished(const Args& args, const std::optional<QDateTime>& until, DialerApp& dialer,
              Scheduler& scheduler) {
  // until and now() both come from the scheduler that main passes in, so under --speed=max the
  // comparison uses virtual time, not the wall clock.
  if (until && scheduler.now() >= *until) return true;
  // --stop-when-done counts only after the engine has started, so the run is not seen as done
  // before the start-up sequence has brought the engine up.
  return args.stopWhenDone && dialer.engineStarted() && dialer.engine()->allStopped();
}

// Drives virtual time without an event loop. It repeats run.step() until a signal arrives,
// finished() holds or step() returns false, and the status is 0 in each of those cases.
int runFast(const Args& args, const std::optional<QDateTime>& until, DialerApp& dialer,
            ManualScheduler& scheduler) {
  VirtualRun run(scheduler);
  while (!signalled && !finished(args, until, dialer, scheduler) && run.step()) {
  }
  return 0;
}

// The simulated lines' calls; false when the record of them (--truth) could
// not be written whole.
bool reportExchange(DialerApp& dialer) {
  // Without --simulate there is no exchange to report, and that counts as success.
  if (!dialer.exchange()) return true;
  print(stderr, QStringLiteral("doruzudo: %1 calls ended on the simulated lines")
                    .arg(dialer.exchange()->callsEnded()));
  // A failed truth record makes main return 1 even when the run itself returned 0.
  if (const Status truth = dialer.exchange()->truthStatus(); !truth.ok()) {
    print(
        stderr,
        QStringLiteral("doruzudo: the record of the calls is incomplete: %1").arg(truth.message()));
    return false;
  }
  return true;
}

// A window needs a display, unless Qt was told which platform to use.
bool hasDisplay() {
  // Any one of the three variables being non-empty is enough; QT_QPA_PLATFORM lets a window run on
  // a platform plugin that needs no display server.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    if (!qEnvironmentVariableIsEmpty(name)) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  Args args;
  // A set result is the final exit status for --help, --version or a usage error.
  if (const auto rc = parse(argc, argv, args)) return *rc;
  prepareProcessEnvironment();
  // Checked before any application object is built, so a missing display ends with status 2 and a
  // hint about --headless.
  if (!args.headless && !hasDisplay()) {
    print(stderr, QStringLiteral("doruzudo: no display to open the window on (DISPLAY and "
                                 "WAYLAND_DISPLAY are unset); use --headless to run without one"));
    return 2;
  }
  // Headless runs build only a QCoreApplication, so no GUI object is created.
  std::unique_ptr<QCoreApplication> app = args.headless
                                              ? std::make_unique<QCoreApplication>(argc, argv)
                                              : std::make_unique<QApplication>(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("Quorix Doruzudo"));
  QCoreApplication::setApplicationVersion(QStringLiteral(DORUZUDO_VERSION));

  SingleInstance instance;
  // A running instance answered and was asked to show itself. That is the expected outcome of a
  // second windowed start (status 0), but a failure for a headless one (status 1).
  if (instance.notifyRunning()) {
    print(stderr, QStringLiteral("doruzudo: already running; asked it to show itself"));
    return args.headless ? 1 : 0;
  }
  // The listener calls this through a reference, so whatever is assigned to it later takes effect,
  // and a request arriving while it is empty does nothing.
  std::function<void()> showRequests;
  if (!instance.listen([&showRequests] {
        if (showRequests) showRequests();
      })) {
    // Failing to listen is only reported; the run goes on.
    print(stderr, QStringLiteral("doruzudo: cannot claim the instance socket %1: %2")
                      .arg(instance.name(), instance.error()));
  }

  // Without a settings store the run ends with status 1 before any dialer object exists.
  auto store = SettingsStore::openDefault();
  if (!store) {
    print(stderr, QStringLiteral("doruzudo: settings store: %1").arg(store.message()));
    return 1;
  }

  QtScheduler realTime;
  std::unique_ptr<ManualScheduler> virtualTime;
  // With --speed=max a ManualScheduler starting at the current wall-clock time becomes the clock
  // for everything below; otherwise the Qt scheduler is used directly.
  if (args.fast) virtualTime = std::make_unique<ManualScheduler>(realTime.now());
  Scheduler& scheduler = virtualTime ? static_cast<Scheduler&>(*virtualTime) : realTime;
  const Folders folders = Folders::fromEnvironment();
  // First-start preparation uses the chosen scheduler's date, and each notice it returns goes to
  // standard error with the program prefix.
  for (const QString& notice :
       prepareFirstStart(**store, folders, args.simulate.has_value(), scheduler.today())) {
    print(stderr, QStringLiteral("doruzudo: ") + notice);
  }
  std::optional<QDateTime> until;
  // endOfRun turns the time of day into a moment; as the help says, a time already passed today
  // means tomorrow, e.g. 08:00:00 asked at 09:30 ends the run at 08:00 the next day.
  if (args.until) until = endOfRun(scheduler.now(), *args.until);

  DialerApp::Options options;
  options.folders = folders;
  options.simulateScenario = args.simulate;
  options.truthFile = args.truth;
  options.partySpeech = args.partySpeech;
  if (args.headless) options.logOutput = [](const QString& line) { print(stdout, line); };
  if (args.headless && args.labels) {
    // Each label is stamped with the scheduler's clock, so fast runs print virtual times.
    options.labelOutput = [&scheduler](int channel, const QString& label) {
      const QDateTime now = scheduler.now();
      print(stdout, formatDateTime(now.date(), now.time()) +
                        QStringLiteral(" - Canal %1: %2").arg(channel).arg(label));
    };
  }
  options.errorOutput = [](const QString& line) { print(stderr, line); };
  DialerApp dialer(scheduler, **store, std::move(options));
  // DialerApp has already reported its problem through errorOutput, so main only returns 1.
  if (!dialer.ok()) return 1;
  DialerControl control(dialer);  // doruzudo-admin dialer
  // Requests arriving on the instance socket are handed to DialerControl together with the socket,
  // which it uses for the reply.
  instance.setRequestHandler([&control](const QByteArray& request, QLocalSocket& socket) {
    control.serve(request, socket);
  });

  // The handlers are installed only when the pair exists; SOCK_CLOEXEC keeps both ends out of
  // programs the dialer starts.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) == 0) {
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
  }
  QSocketNotifier notifier(signalPipe[0], QSocketNotifier::Read);
  QObject::connect(&notifier, &QSocketNotifier::activated, app.get(),
                   [] { QCoreApplication::quit(); });

  std::unique_ptr<Timer> watch;
  // Fast runs check finished() on every step in runFast, so only real time needs this one-second
  // poll; --until and --stop-when-done may therefore end the run up to a second late.
  if (!virtualTime && (args.until || args.stopWhenDone)) {
    watch = realTime.createTimer(QStringLiteral("fim"), 1000, [&] {
      if (finished(args, until, dialer, realTime)) QCoreApplication::quit();
    });
    watch->start();
  }
  if (!args.headless) {
    // In window mode runWindow carries out the start-up and the event loop; the exchange report
    // can still turn its status into 1.
    const int rc = runWindow(dialer, scheduler, showRequests);
    return reportExchange(dialer) ? rc : 1;
  }
  // Even when start-up fails, the dialer is stopped and its lines put on-hook before returning 1.
  if (!dialer.start()) {  // the setting or the cause is on standard error
    dialer.stop();
    dialer.putLinesOnHook();
    return 1;
  }
  const int rc =
      virtualTime ? runFast(args, until, dialer, *virtualTime) : QCoreApplication::exec();
  // Stop first, then on-hook: stopping sends no line command, so a line in the middle of a call
  // stays off-hook until putLinesOnHook.
  dialer.stop();
  dialer.putLinesOnHook();
  return reportExchange(dialer) ? rc : 1;
}
