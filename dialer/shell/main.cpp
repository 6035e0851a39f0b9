// doruzudo: the eight-line dialer.
//
// Runs the start-up sequence and the engine on the Qt event loop. With
// --headless there is no window: every event-log line goes to standard output
// and SIGINT or SIGTERM shut the dialer down. With --simulate the virtual
// exchange plays the far end of every line; --speed=max then runs virtual
// time as fast as the processor allows.
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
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
#include "dialer/shell/first_start.h"
#include "dialer/shell/single_instance.h"
#include "sim/virtual_exchange.h"

namespace {

using namespace doruzudo;

// A socket pair: the handler writes one byte to end 1, and the notifier on end 0 turns it into a
// quit of the event loop; both stay -1 until socketpair succeeds.
int signalPipe[2] = {-1, -1};
// Read by runFast, which never enters the event loop and so never sees the notifier.
std::atomic<bool> signalled{false};

// Only an atomic store and write() happen here, both async-signal-safe; the write's result is
// dropped, since signalled is already set either way.
void onSignal(int) {
  signalled = true;
  const char c = 1;
  [[maybe_unused]] ssize_t n = ::write(signalPipe[1], &c, 1);
}

// Writes the text as UTF-8 with a newline and flushes at once, so each line reaches a pipe as soon
// as it is printed.
void print(FILE* stream, const QString& text) {
  const QByteArray bytes = text.toUtf8() + '\n';
  std::fwrite(bytes.constData(), 1, bytes.size(), stream);
  std::fflush(stream);
}

const char* kHelp =
    "Usage: doruzudo [OPTIONS]\n"
    "The Doruzudo eight-line automatic dialer.\n\n"
    "  --headless            run without a window; the event log goes to standard\n"
    "                        output; SIGINT or SIGTERM end the dialer\n"
    "  --simulate[=FILE]     the virtual exchange plays the far end of every line,\n"
    "                        with the scenario FILE (default: share/demo/scenario.txt)\n"
    "  --truth FILE          write the exchange's record of every call (JSON lines)\n"
    "  --speed=max           run virtual time as fast as the processor allows\n"
    "                        (with --simulate)\n"
    "  --until HH:MM:SS      end the run at that time of day\n"
    "  --stop-when-done      end the run when every channel has stopped dialing\n"
    "  --quiet-parties       simulated parties babble instead of speaking\n"
    "  --help, --version\n"
    "An option's value follows it as the next argument or after '='.\n\n"
    "Settings: $DORUZUDO_SETTINGS, else ~/.config/VantorDoruzudo/settings.db\n"
    "(seed it with 'doruzudo-admin settings import share/defaults.reg').\n";

// simulate unset means no simulation; set but empty means --simulate was given without a file.
// fast stands for --speed=max.
struct Args {
  bool headless = false;
  std::optional<QString> simulate;
  QString truth;
  bool fast = false;
  std::optional<QTime> until;
  bool stopWhenDone = false;
  bool partySpeech = true;
};

// Parses the command line; returns an exit code when the program should end.
std::optional<int> parse(int argc, char** argv, Args& args) {
  QStringList list;
  for (int i = 1; i < argc; ++i) list << QString::fromLocal8Bit(argv[i]);
  QTextStream out(stdout), err(stderr);
  CommandLine line(QStringLiteral("doruzudo"), QString::fromUtf8(kHelp));
  for (const char* flag : {"headless", "stop-when-done", "quiet-parties", "version"}) {
    line.addFlag(QString::fromLatin1(flag));
  }
  line.addOptionalValue(QStringLiteral("simulate"));
  for (const char* option : {"truth", "speed", "until"}) line.addValue(QString::fromLatin1(option));
  // A returned code means CommandLine has already answered or rejected the line, and the program
  // ends with it.
  if (const auto rc = line.parse(list, out, err)) return rc;
  // --version prints and exits 0 before any other option is checked.
  if (line.isSet(QStringLiteral("version"))) {
    out << "doruzudo " << DORUZUDO_VERSION << "\n";
    return 0;
  }
  if (!line.positional().isEmpty()) {
    return line.usageError(QStringLiteral("unexpected argument '%1'").arg(line.positional()[0]),
                           err);
  }
  args.headless = line.isSet(QStringLiteral("headless"));
  if (line.isSet(QStringLiteral("simulate")))
    args.simulate = line.value(QStringLiteral("simulate"));
  args.truth = line.value(QStringLiteral("truth"));
  if (line.isSet(QStringLiteral("speed"))) {
    if (line.value(QStringLiteral("speed")) != QLatin1String("max")) {
      return line.usageError(QStringLiteral("--speed takes only 'max'"), err);
    }
    args.fast = true;
  }
  if (line.isSet(QStringLiteral("until"))) {
    // parseTime gives nullopt for a text that is not a time, which becomes a usage error quoting
    // the text.
    args.until = parseTime(line.value(QStringLiteral("until")));
    if (!args.until) {
      return line.usageError(QStringLiteral("--until takes HH:MM:SS, not '%1'")
                                 .arg(line.value(QStringLiteral("until"))),
                             err);
    }
  }
  args.stopWhenDone = line.isSet(QStringLiteral("stop-when-done"));
  args.partySpeech = !line.isSet(QStringLiteral("quiet-parties"));
  // Checked only after every option is read, so the order of --speed and --simulate on the line
  // does not matter.
  if (args.fast && !args.simulate)
    return line.usageError(QStringLiteral("--speed=max needs --simulate"), err);
  return std::nullopt;
}

// True once the time of day reaches --until, or, with --stop-when-done, once the engine has
// started and every channel has stopped. Before the engine starts, the second test is never true.
bool finished(const Args& args, DialerApp& dialer, Scheduler& scheduler) {
  if (args.until && scheduler.timeOfDay() >= *args.until) return true;
  return args.stopWhenDone && dialer.engineStarted() && dialer.engine()->allStopped();
}

// Virtual time as fast as it goes: fire whatever is due next, let Qt deliver
// what worker threads sent, until the run is over.
int runFast(const Args& args, DialerApp& dialer, ManualScheduler& scheduler) {
  // msUntilNext below zero means nothing is pending, which ends the run with 0. processEvents
  // every 64 steps lets results sent from other threads arrive without a Qt event loop.
  int64_t steps = 0;
  while (!signalled && !finished(args, dialer, scheduler)) {
    const int64_t next = scheduler.msUntilNext();
    if (next < 0) break;
    scheduler.advance(next);
    if (++steps % 64 == 0) QCoreApplication::processEvents();
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Args args;
  if (const auto rc = parse(argc, argv, args)) return *rc;
  prepareProcessEnvironment();
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("Quorix Doruzudo"));
  QCoreApplication::setApplicationVersion(QStringLiteral(DORUZUDO_VERSION));
  // The window is not part of this build yet: the dialer runs headless.
  args.headless = true;

  // A second start finds the first through the instance socket, asks it to show itself and exits
  // with 1. A failure to listen is only reported, and the run goes on.
  SingleInstance instance;
  if (instance.notifyRunning()) {
    print(stderr, QStringLiteral("doruzudo: already running; asked it to show itself"));
    return 1;
  }
  if (!instance.listen([] {})) {
    print(stderr,
          QStringLiteral("doruzudo: cannot claim the instance socket %1").arg(instance.name()));
  }

  // The result holds either the store or a message; the store is reached with ** below.
  auto store = SettingsStore::openDefault();
  if (!store) {
    print(stderr, QStringLiteral("doruzudo: settings store: %1").arg(store.message()));
    return 1;
  }

  QtScheduler realTime;
  std::unique_ptr<ManualScheduler> virtualTime;
  // The virtual clock begins at the real present, so dates and times of day read as they would in
  // a real run.
  if (args.fast) virtualTime = std::make_unique<ManualScheduler>(realTime.now());
  Scheduler& scheduler = virtualTime ? static_cast<Scheduler&>(*virtualTime) : realTime;
  const Folders folders = Folders::fromEnvironment();
  for (const QString& notice :
       prepareFirstStart(**store, folders, args.simulate.has_value(), scheduler.today())) {
    print(stderr, QStringLiteral("doruzudo: ") + notice);
  }

  DialerApp::Options options;
  options.folders = folders;
  options.simulateScenario = args.simulate;
  options.truthFile = args.truth;
  options.partySpeech = args.partySpeech;
  // With --headless, which this build always sets, each log line goes to standard output.
  if (args.headless) options.logOutput = [](const QString& line) { print(stdout, line); };
  options.errorOutput = [](const QString& line) { print(stderr, line); };
  DialerApp dialer(scheduler, **store, std::move(options));
  if (!dialer.ok()) return 1;

  // The handlers are installed only when the pair exists; SOCK_CLOEXEC keeps both ends out of
  // child processes.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) == 0) {
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
  }
  QSocketNotifier notifier(signalPipe[0], QSocketNotifier::Read);
  // A byte on the read end quits the event loop; runFast checks signalled instead.
  QObject::connect(&notifier, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });

  if (!dialer.start() && args.headless) {  // the cause is on standard error
    dialer.stop();
    return 1;
  }
  int rc = 0;
  if (virtualTime) {
    rc = runFast(args, dialer, *virtualTime);
  } else {
    std::unique_ptr<Timer> watch;
    // In real time the end conditions are polled once a second, so a run ends up to a second after
    // its end condition holds.
    if (args.until || args.stopWhenDone) {
      watch = realTime.createTimer(QStringLiteral("fim"), 1000, [&] {
        if (finished(args, dialer, realTime)) QCoreApplication::quit();
      });
      watch->start();
    }
    rc = app.exec();
  }
  // Reached after a signal, --until, --stop-when-done or the end of virtual time alike, so the
  // dialer is always stopped once it has started.
  dialer.stop();
  // exchange is present only when simulating. An incomplete call record turns an otherwise clean
  // exit into 1.
  if (dialer.exchange()) {
    print(stderr, QStringLiteral("doruzudo: %1 calls ended on the simulated lines")
                      .arg(dialer.exchange()->callsEnded()));
    if (const Status truth = dialer.exchange()->truthStatus(); !truth.ok()) {
      print(stderr, QStringLiteral("doruzudo: the record of the calls is incomplete: %1")
                        .arg(truth.message()));
      rc = 1;
    }
  }
  return rc;
}
