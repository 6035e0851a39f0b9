// bench-office: the office pages beside a running dialer, each figure next to
// a baseline measured in the same run.
//
// 1. "Gerar Campanha" of 1,000,000 numbers from the campaign panel while the
//    dialer runs eight simulated lines in real time: the largest gap between
//    two ticks of a 20 ms scheduler timer (target: at most 50 ms) and the
//    calls each channel ended meanwhile (target: every channel dials on),
//    next to the same dialer running alone, and to the same file generated on
//    the main thread in one transaction (the loop stalls for all of it).
// 2. The "Geral" report of a 100,000-row campaign: rows read on the worker,
//    the print preview opened (target: under 3 s), and the print to a PDF
//    file next to the text export of the same rows.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <map>

#include "common/qt_scheduler.h"
#include "common/reg_file.h"
#include "dialer/campaigns/campaign_generator.h"
#include "dialer/campaigns/database_worker.h"
#include "dialer/campaigns/report_export.h"
#include "dialer/engine/engine.h"
#include "dialer/shell/dialer_app.h"
#include "dialer/shell/ui/campaign_panel.h"
#include "dialer/shell/ui/reports_preview.h"

using namespace doruzudo;
using Clock = std::chrono::steady_clock;

namespace {

// Measures how the office pages disturb a running dialer. benchGeneration starts DialerApp on a
// QtScheduler with eight simulated lines, and LoopWatch samples a 20 ms timer and the channels'
// status labels in three phases: the dialer alone, a campaign generated from CampaignPanel's
// worker, and the same file generated inline on the main thread. benchReport fills a result table
// with generated rows, reads them through a DatabaseWorker, then times the print preview, printing
// to PDF and the text export. Each phase calls LoopWatch::reset() first, so its figures cover only
// that phase; die() ends the process on any failure.
[[noreturn]] void die(const QString& message) {
  std::fprintf(stderr, "bench-office: %s\n", message.toUtf8().constData());
  // std::exit does not unwind the stack, so local objects such as the QTemporaryDir in main are
  // not destroyed on this path.
  std::exit(1);
}

double since(Clock::time_point start) {
  // Seconds since start, as a fraction.
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Each line is the prefix followed by i padded to seven digits and CRLF: prefix "11304" and i = 12
// give 113040000012.
void writeNumbers(const QString& file, int count, const char* prefix) {
  QFile f(file);
  if (!f.open(QIODevice::WriteOnly)) die("cannot write " + file);
  QByteArray chunk;
  for (int i = 0; i < count; ++i) {
    chunk += prefix + QByteArray::number(i).rightJustified(7, '0') + "\r\n";
    // Past 1 MiB the buffer goes to the file and std::exchange leaves it empty, so memory stays
    // bounded even for a million numbers.
    if (chunk.size() > (1 << 20)) f.write(std::exchange(chunk, {}));
  }
  // Writes what is left after the last full chunk; with count 0 this writes nothing.
  f.write(chunk);
}

// Runs the event loop until `done` or `seconds` passed.
void runFor(double seconds, const std::function<bool()>& done = {}) {
  const auto start = Clock::now();
  // Stops at the time limit or as soon as done() holds, whichever comes first; an empty done means
  // the full time runs.
  while (since(start) < seconds && !(done && done())) {
    // The 20 ms tick (or the worker's news) wakes the loop: no busy waiting.
    QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
}

// The gaps between two firings of a 20 ms timer, and what each channel did
// (status changes seen at the ticks, numbers dialed), from the moment of reset().
struct LoopWatch {
  // The timer is created on the dialer's own scheduler, so any stall of the shared event loop
  // shows up as a long gap between two firings.
  LoopWatch(Scheduler& scheduler, DialerApp& dialer) : dialer(dialer) {
    tick = scheduler.createTimer(QStringLiteral("bench tick"), 20, [this] {
      const auto now = Clock::now();
      // The first gap after construction or reset() is measured from the `last` that was set
      // there.
      gaps.push_back(std::chrono::duration<double>(now - last).count());
      last = now;
      for (int n = 1; n <= kChannelCount; ++n) {
        const QString label = this->dialer.view().statusLabel(n);
        // A change is counted only when the label differs from the one seen at the previous tick;
        // before any tick the labels are default-constructed QStrings.
        if (label != labels[n - 1]) ++changes[n - 1];
        labels[n - 1] = label;
      }
    });
    tick->start();
  }
  // labels are not cleared here, so the first tick after a reset compares against the labels seen
  // before it and counts only real changes.
  void reset() {
    last = Clock::now();
    gaps.clear();
    calls.clear();
    changes.fill(0);
  }
  double largest() const { return gaps.empty() ? 0 : *std::max_element(gaps.begin(), gaps.end()); }
  double percentile(double p) const {
    if (gaps.empty()) return 0;
    std::vector<double> sorted = gaps;
    std::sort(sorted.begin(), sorted.end());
    // The index is p times the count, clamped to the last element: 500 gaps at p = 0.99 give index
    // 495, the sixth largest.
    return sorted[std::min(sorted.size() - 1, static_cast<size_t>(p * sorted.size()))];
  }
  // Counts gaps strictly longer than `seconds`.
  int over(double seconds) const {
    return static_cast<int>(
        std::count_if(gaps.begin(), gaps.end(), [&](double g) { return g > seconds; }));
  }
  // A channel counts as dialing when its status label changed at least once since reset().
  int channelsDialing() const {
    return static_cast<int>(
        std::count_if(changes.begin(), changes.end(), [](int c) { return c > 0; }));
  }
  int totalCalls() const {
    int n = 0;
    // calls is filled by the log observer in benchGeneration, one count per "Discando para" line
    // for each channel.
    for (const auto& [channel, count] : calls) n += count;
    return n;
  }

  DialerApp& dialer;
  std::unique_ptr<Timer> tick;
  Clock::time_point last = Clock::now();
  std::vector<double> gaps;
  std::array<QString, kChannelCount> labels;
  std::array<int, kChannelCount> changes{};
  // Keyed by the channel digit captured from the log line.
  std::map<int, int> calls;
};

struct Generation {
  // One printed row: the phase's duration and the LoopWatch figures taken when it ended.
  double seconds = 0, largestGap = 0, p99 = 0;
  int over50 = 0, ticks = 0, channels = 0, calls = 0;

  // Takes a snapshot of the watch; the duration is passed in because each phase measures it
  // differently.
  static Generation of(double seconds, const LoopWatch& w) {
    return {seconds,       w.largest(),        w.percentile(0.99),
            w.over(0.050), int(w.gaps.size()), w.channelsDialing(),
            w.totalCalls()};
  }
};

void printRow(const char* what, const Generation& g) {
  std::printf(
      "  %-38s %7.2f s\n      ticks %5d, largest gap %6.1f ms, 99%% under %5.1f ms, %d over 50 ms;"
      " channels changing status %d/8, numbers dialed %d\n",
      what, g.seconds, g.ticks, g.largestGap * 1000, g.p99 * 1000, g.over50, g.channels, g.calls);
}

// idleSeconds is the length of the dialer-alone baseline; numbers is the size of the file
// generated in the page and main-thread phases.
void benchGeneration(const QString& folder, int numbers, double idleSeconds) {
  const QString dbFolder = folder + "/dados";
  QDir().mkpath(dbFolder);
  auto store = SettingsStore::open(folder + "/settings.db");
  if (!store) die(store.message());
  if (Status s = importRegFile(**store, DORUZUDO_SOURCE_DIR "/share/defaults.reg"); !s)
    die(s.message());
  // Points the dialer's database at this run's folder, after the defaults have been imported.
  writeSetting(**store, SettingsStore::kConfigKey, "PathBD", dbFolder);
  {
    // Busy numbers: short calls, so every channel makes several meanwhile.
    writeNumbers(folder + "/velha.txt", 4000, "11300");
    auto db = CallDatabase::open(dbFolder);
    if (!db) die(db.message());
    // Records in the settings, for each channel the generator reports, the campaign it got.
    CampaignGenerator generator(db->get(), [&](int n, const QString& name) {
      writeSetting(**store, SettingsStore::kConfigKey, channelValue("Campanha", n), name);
    });
    CampaignRequest request{folder + "/velha.txt", QStringLiteral("VELHA"), {}};
    request.channels.fill(true);
    // Generation failure stops the benchmark.
    if (!generator.generate(request, QDate::currentDate()).ok()) die("VELHA not generated");
  }
  for (int n = 1; n <= kChannelCount; ++n) {
    // The same Tentativa value is written for every one of the eight channels.
    writeSetting(**store, SettingsStore::kConfigKey, channelValue("Tentativa", n), "1000");
  }
  // The large file is written before the dialer starts, so writing it is not part of any timed
  // phase.
  writeNumbers(folder + "/grande.txt", numbers, "11304");

  QtScheduler scheduler;
  DialerApp::Options options;
  options.folders = {QCoreApplication::applicationDirPath() + "/", folder + "/home/",
                     folder + "/autostart/"};
  options.simulateScenario = QString(DORUZUDO_SOURCE_DIR "/share/demo/scenario.txt");
  options.partySpeech = false;
  DialerApp dialer(scheduler, **store, std::move(options));
  // start() is only tried when the dialer constructed correctly; either failure ends the run.
  if (!dialer.ok() || !dialer.start()) die("the dialer did not start");
  // Created after start(), so its ticks run beside the dialer's own timers.
  LoopWatch watch(scheduler, dialer);
  // "Canal <n> Discando para <number>": a channel began to dial a number.
  const int observer = dialer.log().addObserver({[&](const QString& line) {
                                                   static const QRegularExpression dialing(
                                                       QStringLiteral("Canal (\\d) Discando para"));
                                                   const auto m = dialing.match(line);
                                                   if (m.hasMatch())
                                                     ++watch.calls[m.captured(1).toInt()];
                                                 },
                                                 {}});
  std::fprintf(stderr, "bench-office: starting eight simulated lines...\n");
  // Waits up to a minute for the engine, then lets three more seconds pass so that start-up work
  // does not fall into the baseline.
  runFor(60, [&] { return dialer.engineStarted(); });
  if (!dialer.engineStarted()) die("the lines did not start");
  runFor(3);

  // The dialer alone.
  watch.reset();
  runFor(idleSeconds);
  // The baseline's duration is the requested idle time, not a measured one.
  const Generation alone = Generation::of(idleSeconds, watch);

  // The page's generation on its worker.
  QStringList messages;
  OfficeDialogs dialogs;
  // Every message the page shows is collected; the check after the generation accepts exactly one,
  // kDone.
  dialogs.message = [&](const QString& text, const QString&) { messages << text; };
  // Answers the file dialog with the large file, so the click on edTextFileDialog fills in the
  // path without any dialog.
  dialogs.openFile = [&](const QString&, const QString&) { return folder + "/grande.txt"; };
  CampaignPanel panel(
      dialer.core().editors(), scheduler, [&] { return dialer.database().database()->source(); },
      dialogs);
  bool ended = false;
  QObject::connect(&panel, &CampaignPanel::generationEnded, [&] { ended = true; });
  // The controls are looked up by object name, so these names must match the panel's for the
  // clicks to work.
  panel.findChild<QToolButton*>("edTextFileDialog")->click();
  panel.findChild<QLineEdit*>("edNomeCampanha")->setText(QStringLiteral("GRANDE"));
  panel.findChild<QCheckBox*>("cbCampanhaC8")->setChecked(true);
  std::fprintf(stderr, "bench-office: generating %d numbers from the page...\n", numbers);
  // Reset just before the click, so the page's figures cover the generation alone.
  watch.reset();
  const auto start = Clock::now();
  panel.findChild<QPushButton*>("Button25")->click();
  // Waits up to an hour for the panel's generationEnded signal.
  runFor(3600, [&] { return ended; });
  const Generation page = Generation::of(since(start), watch);
  // Any message other than kDone, or any extra message, ends the benchmark with the messages
  // shown.
  if (messages != QStringList{campaign_messages::kDone}) die("page: " + messages.join(' '));

  // The same file on the main thread, in one transaction, as one handler.
  std::fprintf(stderr, "bench-office: the same file on the main thread...\n");
  watch.reset();
  Generation inline_;
  bool inlineDone = false;
  // callLater(0) runs the whole generation as one handler inside the event loop, so no tick can
  // fire until it returns and the stall appears as a single gap.
  scheduler.callLater(0, [&] {
    const auto t = Clock::now();
    // No channel callback: this generation writes no channel settings.
    CampaignGenerator generator(dialer.database().database().get(), nullptr);
    const auto outcome = generator.generate(
        {folder + "/grande.txt", QStringLiteral("GRANDE MAIN"), {true}}, scheduler.today());
    if (!outcome.ok()) die("main thread: " + outcome.message);
    inline_.seconds = since(t);
    inlineDone = true;
  });
  runFor(3600, [&] { return inlineDone; });
  // The gap that closes the stall is recorded only at the first tick after the handler returns, so
  // the loop runs a little longer.
  runFor(0.5);  // the first tick after the stall
  // Rebuilds the row from the watch while keeping the duration measured inside the handler.
  inline_ = Generation::of(inline_.seconds, watch);
  // The dialer stops before the observer is removed, so no dialing line is missed.
  dialer.stop();
  dialer.log().removeObserver(observer);

  std::printf("Campaign generation of %d numbers beside eight running simulated lines:\n", numbers);
  printRow("the dialer alone", alone);
  printRow("from the page (worker, chunks of 2000)", page);
  printRow("on the main thread (one transaction)", inline_);
  std::printf("  largest gap: page / alone %.2f, page / main thread %.4f (target <= 50 ms: %s)\n",
              page.largestGap / alone.largestGap, page.largestGap / inline_.largestGap,
              page.largestGap <= 0.050 ? "met" : "MISSED");
  std::printf("  generation time: page / main thread %.2f\n", page.seconds / inline_.seconds);
}

// Fills a result table in one statement, then times the worker read, the preview, the PDF and the
// text export of the same rows.
void benchReport(const QString& folder, int rows) {
  QDir().mkpath(folder + "/relatorio");
  auto db = CallDatabase::open(folder + "/relatorio");
  if (!db) die(db.message());
  CallDatabase& d = **db;
  const QString name = QStringLiteral("RELATORIO");
  if (!d.createResultTable(name)) die("no result table");
  // A recursive CTE counts i from 1 to rows and derives every column from it: i = 7 gives
  // Tentativas 1+7%3 = 2, Hora 15:07:49, the ELSE status because 7%4 = 3, and an empty Opcao1
  // because 7%5 = 2.
  const QByteArray fill = QByteArray(
                              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE "
                              "i < ") +
                          QByteArray::number(rows) +
                          ") INSERT INTO RELATORIO(Codigo,Telefone,Tentativas,Campanha,"
                          "ID_Campanha,Data,Hora,Status,Opcao1) SELECT i, '5511'||(900000000+i), "
                          "1+i%3, 'RELATORIO', 1, '2026-03-25', printf('%02d:%02d:%02d', 8+i%10, "
                          "i%60, (i*7)%60), CASE i%4 WHEN 0 THEN 'CHAMADA ATENDIDA' WHEN 1 THEN "
                          "'TELEFONE OCUPADO' WHEN 2 THEN 'TELEFONE NÃO ATENDE' ELSE "
                          "'FALHA NA COMUTAÇÃO' END, CASE i%5 WHEN 0 THEN 'SIM' ELSE '' END FROM n";
  if (!d.connection().exec(fill.constData())) die("rows not written");

  // Read on the worker, as "Gerar" does.
  auto data = std::make_shared<Result<ReportData>>(Status::Error({}));
  bool read = false;
  auto start = Clock::now();
  // The worker opens the database file on its own; the work lambda reads the report there, and the
  // last callback sets read, which runFor polls.
  DatabaseWorker worker(
      d.file(),
      [&](DatabaseWorker::Context& c) {
        *data = readReport(c.database(), name, ReportKind::General);
      },
      {}, [&](const Status&) { read = true; });
  runFor(600, [&] { return read; });
  const double readSeconds = since(start);
  if (!*data) die(data->message());

  start = Clock::now();
  QPrinter printer(QPrinter::HighResolution);
  auto dialog = makeReportPreview(**data, printer, QDate(2026, 3, 25), QTime(9, 0), nullptr);
  double painted = 0;  // connected after the renderer: runs when every page is drawn
  QObject::connect(dialog.get(), &QPrintPreviewDialog::paintRequested,
                   [&] { painted = since(start); });
  dialog->resize(1000, 800);
  dialog->show();
  // A single pass of the event loop after show(); previewSeconds covers construction, show and
  // that pass.
  QApplication::processEvents();
  const double previewSeconds = since(start);
  // The page count comes from the preview widget inside the dialog.
  const int pages = dialog->findChild<QPrintPreviewWidget*>()->pageCount();
  dialog->close();
  // The dialog is destroyed before the PDF is timed.
  dialog.reset();

  start = Clock::now();
  QPrinter pdf(QPrinter::HighResolution);
  pdf.setOutputFormat(QPrinter::PdfFormat);
  pdf.setOutputFileName(folder + "/relatorio.pdf");
  if (!renderReport(**data, pdf, QDate(2026, 3, 25), QTime(9, 0))) die("PDF not printed");
  const double pdfSeconds = since(start);

  start = Clock::now();
  // The export reads from the database itself rather than from data, so its time includes its own
  // query.
  auto exported = exportReport(d, name, ReportKind::General, folder + "/relatorio.txt");
  const double textSeconds = since(start);
  if (!exported) die(exported.message());

  std::printf("\"Geral\" report of %d rows (%d pages):\n", rows, pages);
  std::printf("  rows read on the worker   %7.2f s\n", readSeconds);
  std::printf("  print preview opened      %7.2f s (target < 3 s: %s; pages drawn after %.2f s)\n",
              previewSeconds, previewSeconds < 3 ? "met" : "MISSED", painted);
  std::printf("  printed to a PDF file     %7.2f s (%.1f MB)\n", pdfSeconds,
              QFile(folder + "/relatorio.pdf").size() / 1e6);
  std::printf("  exported as text          %7.2f s\n", textSeconds);
  std::printf("  PDF / text %.2f, preview / text %.2f\n", pdfSeconds / textSeconds,
              previewSeconds / textSeconds);
}

}  // namespace

int main(int argc, char** argv) {
  // Offscreen is chosen only when no platform is set, so a real display can still be used.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  int numbers = 1000000, rows = 100000;
  double idle = 10;
  const QStringList args = app.arguments();
  for (int i = 1; i < args.size(); ++i) {
    // The following argument, or empty at the end; an empty value converts to 0, which the
    // positive-count check rejects.
    const QString value = i + 1 < args.size() ? args[i + 1] : QString();
    if (args[i] == "--help" || args[i] == "-h") {
      std::printf(
          "Usage: bench-office [--numbers N] [--rows N] [--idle SECONDS]\n"
          "Generates a campaign of N numbers (default 1000000) from the campaign panel\n"
          "while eight simulated lines dial in real time, and prints the main loop's\n"
          "largest stall next to the dialer alone (--idle seconds, default 10) and to\n"
          "the same generation on the main thread; then previews, prints to PDF and\n"
          "exports the \"Geral\" report of a campaign of N rows (default 100000).\n");
      return 0;
    }
    // The comma expression stores the value and skips past it in one statement.
    if (args[i] == "--numbers")
      numbers = value.toInt(), ++i;
    else if (args[i] == "--rows")
      rows = value.toInt(), ++i;
    else if (args[i] == "--idle")
      idle = value.toDouble(), ++i;
    else {
      std::fprintf(stderr, "bench-office: unknown argument %s (see --help)\n", qPrintable(args[i]));
      return 2;
    }
  }
  // Zero, negative or unconvertible values end the run.
  if (numbers <= 0 || rows <= 0 || idle <= 0) die("the counts must be positive");
  QTemporaryDir dir;
  if (!dir.isValid()) die("no temporary folder");
  // Both benchmarks use the same temporary folder; the report works in its own subfolder.
  benchGeneration(dir.path(), numbers, idle);
  benchReport(dir.path(), rows);
  return 0;
}
