// bench-exchange: the whole dialer on eight simulated lines in virtual time,
// as fast as the processor goes. Prints how many times faster than real time
// an hour of eight-line dialing runs (target: at least 500x, an hour in
// 7.2 s), and the calls placed.
//
// Usage: bench-exchange [--minutes M] [--numbers N]
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTextStream>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "common/call_database.h"
#include "common/command_line.h"
#include "common/manual_scheduler.h"
#include "common/reg_file.h"
#include "common/settings_store.h"
#include "dialer/campaigns/campaign_generator.h"
#include "dialer/shell/dialer_app.h"
#include "sim/virtual_exchange.h"

using namespace doruzudo;

// Sets up a throwaway dialer in a temporary folder and generates a campaign of synthetic numbers
// into a fresh database. It then runs DialerApp on a ManualScheduler, whose virtual time jumps
// straight to each next timer instead of waiting for it. Settings are imported and pointed at the
// database folder before the campaign is generated, and the campaign exists before the dialer
// starts. The loop drives the scheduler up to the target virtual time. The program then prints the
// wall-clock and processor-time speed-ups and the calls the simulated exchange ended.
int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QCoreApplication app(argc, argv);
  int minutes = 60;
  int numbers = 3000;
  QTextStream out(stdout), err(stderr);
  CommandLine line(QStringLiteral("bench-exchange"),
                   QStringLiteral("Usage: bench-exchange [--minutes M] [--numbers N]\n"
                                  "Dials N numbers on eight simulated lines for M minutes of\n"
                                  "virtual time and prints the speed against the clock.\n"));
  line.addValue(QStringLiteral("minutes"));
  line.addValue(QStringLiteral("numbers"));
  if (const auto rc = line.parse(app.arguments().mid(1), out, err)) return *rc;
  // Any positional argument invalidates the command line, whatever the options say.
  bool ok = line.positional().isEmpty();
  // Each option is converted in place through a pointer to its default, so an option that is not
  // given keeps its default, which still has to pass the positive test.
  for (auto [name, target] : {std::pair{"minutes", &minutes}, std::pair{"numbers", &numbers}}) {
    bool converted = true;
    if (line.isSet(QString::fromLatin1(name))) {
      *target = line.value(QString::fromLatin1(name)).toInt(&converted);
    }
    // ok accumulates over both options, so one bad value fails the whole line; "--minutes 0"
    // converts fine but fails the > 0 test.
    ok = ok && converted && *target > 0;
  }
  if (!ok) return line.usageError(QStringLiteral("--minutes and --numbers take counts"), err);
  QTemporaryDir dir;
  const QString home = dir.path() + "/home/";
  auto store = SettingsStore::open(dir.filePath("settings.db"));
  // PathBD is written after the import, so the folder set here replaces any value the defaults
  // file carries.
  if (!store || !importRegFile(**store, DORUZUDO_SOURCE_DIR "/share/defaults.reg")) return 1;
  const QString dbFolder = home + "Doruzudo/Dados";
  QDir().mkpath(dbFolder);
  writeSetting(**store, SettingsStore::kConfigKey, "PathBD", dbFolder);
  {
    // The database lives in its own scope, so it is released once the campaign is written and
    // before the dialer starts on the same folder.
    auto db = CallDatabase::open(dbFolder);
    if (!db) return 1;
    QStringList lines;
    for (int i = 0; i < numbers; ++i)
      lines << QString("1130%1%2").arg(i % 8).arg(i, 5, 10, QChar('0'));
    QFile f(dir.filePath("numbers.txt"));
    f.open(QIODevice::WriteOnly);
    f.write(lines.join('\n').toUtf8());
    f.close();
    // Whenever the generator reports a channel n and a campaign name, the name is stored in the
    // settings under channelValue("Campanha", n).
    CampaignGenerator generator((*db).get(), [&](int n, const QString& name) {
      writeSetting(**store, SettingsStore::kConfigKey, channelValue("Campanha", n), name);
    });
    CampaignRequest request{dir.filePath("numbers.txt"), "BENCH", {}};
    // Every channel is marked in the request.
    request.channels.fill(true);
    generator.generate(request, QDate(2026, 3, 25));
  }
  // Virtual time starts at 08:00 and moves only when advance() is called below.
  ManualScheduler scheduler(QDateTime(QDate(2026, 3, 25), QTime(8, 0)));
  DialerApp::Options options;
  options.folders = {QCoreApplication::applicationDirPath() + "/", home,
                     dir.path() + "/autostart/"};
  options.simulateScenario = QString(DORUZUDO_SOURCE_DIR "/share/demo/scenario.txt");
  options.partySpeech = false;
  DialerApp dialer(scheduler, **store, std::move(options));
  dialer.start();

  const auto begin = std::chrono::steady_clock::now();
  const std::clock_t cpuBegin = std::clock();
  // With the default 60 minutes this is 3,600,000 ms; the int64_t arithmetic keeps large --minutes
  // values from overflowing int.
  const int64_t target = int64_t{minutes} * 60 * 1000;
  int64_t steps = 0;
  // Each pass jumps to the next due timer; a negative msUntilNext means nothing is scheduled, so
  // the loop ends early and the speed is computed from the virtual time actually reached.
  while (scheduler.elapsedMs() < target) {
    const int64_t next = scheduler.msUntilNext();
    if (next < 0) break;
    // Clamped so that the last jump lands exactly on the target rather than past it.
    scheduler.advance(std::min(next, target - scheduler.elapsedMs()));
    // Qt's own queue is drained only every 64 steps, so posted events and queued signals still
    // arrive without a processEvents call on each jump.
    if (++steps % 64 == 0) QCoreApplication::processEvents();
  }
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  const double cpu = double(std::clock() - cpuBegin) / CLOCKS_PER_SEC;
  const double virtualSeconds = scheduler.elapsedMs() / 1000.0;
  // When the dialer has no exchange, the call count is reported as 0.
  const int calls = dialer.exchange() ? dialer.exchange()->callsEnded() : 0;
  std::printf("eight lines, %d min of dialing in %.2f s: %.0fx real time (target >= 500x)\n",
              minutes, wall, virtualSeconds / wall);
  std::printf(
      "in processor time %.2f s: %.0fx (the rest is waiting for the disk's syncs and other work)\n",
      cpu, virtualSeconds / cpu);
  std::printf("calls ended on the simulated lines: %d (%.1f per line-hour)\n", calls,
              calls / (8.0 * virtualSeconds / 3600.0));
  dialer.stop();
  return 0;
}
