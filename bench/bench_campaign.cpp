// bench-campaign: the whole dialer on eight simulated lines dialing a mixed
// campaign in virtual time, against what really happened on each line.
//
// Runs, one after the other:
//   - one campaign at each line-noise level (tones and speech at -15 dBm0),
//     printing the calls per stored result, the classification accuracy by
//     what happened on the line (targets: 99.5 % up to -40 dBm0 of noise,
//     98 % at -30 dBm0) and the speed as a multiple of real time (>= 500x);
//   - one long campaign with faults injected on purpose: database statements
//     failing in bursts, a line unit unplugged and plugged back, the
//     recordings' disk full for minutes at a time; it prints the numbers lost,
//     dialed twice in one pass, or left in both tables (target: none).
//
// With --postgres it runs instead several dialers on one campaign in a
// database on a throw-away PostgreSQL server (bench_campaign's own, on a Unix
// socket): each dialer a process of its own whose eight lines go through the
// channels' database cycle (claim with a lease, attempt, result, move, end of
// the claim; a failed statement releases the number or holds it for its
// move), the server restarted twice during the run. It prints the numbers
// lost, dialed on two lines at once, left in both tables or stored twice,
// the results stored against the results given, and the claims per second
// against the same cycle by one process on the SQLite file, as a ratio.
//
// Every channel runs another call mode, so answered calls go through every
// script: hang-up, recording, survey and contact keys, key 9, transfer.
//
// Usage: bench-campaign [--numbers N] [--fault-numbers N] [--noise LIST] [--seed S]
//                       [--tones PLAN] [--voice DIR] [--line CODEC]
//        bench-campaign --postgres [--numbers N] [--dialers D]
//   LIST: noise levels in dBm0, comma-separated (default -60,-40,-30);
//   PLAN: the exchange's tone plan (default br, the one the dialer classifies);
//   DIR: the parties speak these WAV recordings (default: speech-like babble);
//   CODEC: their voice goes through a line, band-limited and alaw, ulaw, gsm or
//   none (the band limit alone).
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <set>

#include "common/call_database.h"
#include "common/command_line.h"
#include "common/manual_scheduler.h"
#include "common/reg_file.h"
#include "common/scratch_postgres.h"
#include "common/settings_store.h"
#include "dialer/campaigns/campaign_generator.h"
#include "dialer/engine/engine.h"
#include "dialer/line/audio/channel_audio_sim.h"
#include "dialer/line/hid/line_port_sim.h"
#include "dialer/shell/dialer_app.h"
#include "dialer/shell/headless_run.h"
#include "sim/classification.h"
#include "sim/database_faults.h"
#include "sim/line_codec.h"
#include "sim/virtual_exchange.h"

using namespace doruzudo;

namespace {

const QString kCampaign = QStringLiteral("BENCH");

// What the numbers of each kind do, by the digit after "114".
const char* const kKinds[] = {
    "busy",
    "ring",
    "noringback",
    "answer rings=2 keys=1",
    "answer rings=1 talk=silent",
    "answer rings=3 keys=9",
    "answer rings=2 keys=0 hangup=8",
    "answer rings=1 talk=2.5 hangup=3",
};

struct RunOptions {
  int numbers = 4000;
  double noise = -60;
  bool faults = false;
  uint64_t seed = 7;
  QString tones = QStringLiteral("br");
  QString voice;  // a folder of recordings; empty: babble
  QString line;   // a line codec; empty: none
};

void setChannel(SettingsStore& store, const char* name, int n, const QString& value) {
  writeSetting(store, SettingsStore::kConfigKey, channelValue(name, n), value);
}

bool prepare(SettingsStore& store, const QString& dir, const RunOptions& run) {
  if (!importRegFile(store, DORUZUDO_SOURCE_DIR "/share/defaults.reg")) return false;
  const QString dbFolder = dir + "/home/Doruzudo/Dados";
  QDir().mkpath(dbFolder);
  writeSetting(store, SettingsStore::kConfigKey, "PathBD", dbFolder);
  // Channel by channel: the call mode after the message.
  const std::pair<int, QString> modes[] = {
      {1, "NÃO"},    {2, "Disque Opnião"}, {3, "PesqOpniao"},     {4, "Contato"},
      {5, "NoveC5"}, {6, "SIM"},           {7, "ConsBloqueioC7"}, {8, "Disque Opnião"}};
  for (const auto& [n, mode] : modes) {
    setChannel(store, "Trans", n, mode);
    setChannel(store, "Tentativa", n, "1");
    setChannel(store, "Ramal", n, n >= 5 && n <= 7 ? "2001" : "");
  }
  // The numbers, their kinds shuffled so that each line gets every kind.
  std::mt19937_64 random(run.seed);
  QStringList numbers;
  for (int i = 0; i < run.numbers; ++i) {
    numbers << QStringLiteral("114%1%2").arg(i % 8).arg(i, 6, 10, QChar('0'));
  }
  std::shuffle(numbers.begin(), numbers.end(), random);
  QFile list(dir + "/numbers.txt");
  if (!list.open(QIODevice::WriteOnly)) return false;
  list.write(numbers.join('\n').toUtf8());
  list.close();
  auto db = CallDatabase::open(dbFolder);
  if (!db) return false;
  CampaignGenerator generator(
      (*db).get(), [&](int n, const QString& name) { setChannel(store, "Campanha", n, name); });
  CampaignRequest request{dir + "/numbers.txt", kCampaign, {}};
  request.channels.fill(true);
  if (generator.generate(request, QDate(2026, 3, 25)).kind != CampaignOutcome::Kind::Generated) {
    return false;
  }
  // The scenario.
  QStringList scenario = {"tones " + run.tones, QStringLiteral("noise %1").arg(run.noise),
                          "level -15", QStringLiteral("seed %1").arg(run.seed)};
  if (!run.voice.isEmpty()) scenario << "voice " + QDir(run.voice).absolutePath();
  if (!run.line.isEmpty()) scenario << "line " + run.line;
  for (int k = 0; k < 8; ++k) scenario << QStringLiteral("114%1* %2").arg(k).arg(kKinds[k]);
  QFile file(dir + "/scenario.txt");
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.write(scenario.join('\n').toUtf8());
  return true;
}

int64_t minutes(double m) {
  return static_cast<int64_t>(m * 60 * 1000);
}

struct Figures {
  double virtualSeconds = 0, wallSeconds = 0;
  bool finished = false;
  int calls = 0;
  std::map<QString, int> byStatus;
  sim::ClassificationReport classes;
  int lost = 0, twice = 0, both = 0, left = 0, storedTwice = 0;
  int recordings = 0, recordingFiles = 0, filesWithoutRow = 0, errorLines = 0;
  int dbBursts = 0, diskFullSpells = 0;
};

Figures runCampaign(const RunOptions& run) {
  Figures f;
  QTemporaryDir dir;
  const QString home = dir.path() + "/home/";
  auto store = SettingsStore::open(dir.filePath("settings.db"));
  if (!store || !prepare(**store, dir.path(), run)) {
    std::fprintf(stderr, "bench-campaign: cannot prepare the campaign\n");
    std::exit(1);
  }
  ManualScheduler scheduler(QDateTime(QDate(2026, 3, 25), QTime(8, 0)));
  VirtualRun virtualRun(scheduler);
  DialerApp::Options options;
  options.folders = {QCoreApplication::applicationDirPath() + "/", home,
                     dir.path() + "/autostart/"};
  options.simulateScenario = dir.filePath("scenario.txt");
  options.partySpeech = false;
  DialerApp dialer(scheduler, **store, std::move(options));

  std::vector<QDateTime> passStarts;
  std::vector<sim::CallTruth> calls;
  dialer.log().addObserver(
      {[&](const QString& line) {
         if (line.endsWith("Executanto nova tentativa de discagem na lista.")) {
           passStarts.push_back(scheduler.now());
         }
         if (line.contains(" - Erro")) ++f.errorLines;
       },
       {}});
  std::unique_ptr<sim::DatabaseFaults> dbFaults;
  if (run.faults) {
    auto installed = sim::DatabaseFaults::install(home + "Doruzudo/Dados", kCampaign);
    if (!installed) {
      std::fprintf(stderr, "bench-campaign: %s\n", qPrintable(installed.message()));
      std::exit(1);
    }
    dbFaults = std::move(*installed);
  }
  if (!dialer.start()) std::exit(1);
  dialer.exchange()->setCallEnded([&](const sim::CallTruth& call) { calls.push_back(call); });

  const int64_t cap = minutes(72 * 60);
  QString unplugged;
  bool diskFull = false;
  const auto begin = std::chrono::steady_clock::now();
  for (int64_t step = 0;; ++step) {
    if (dialer.engineStarted() && dialer.engine()->allStopped()) {
      f.finished = true;
      break;
    }
    const int64_t now = scheduler.elapsedMs();
    if (now >= cap) break;
    if (run.faults) {
      // Database statements fail 20 s in every 7 minutes.
      (void)dbFaults->arm(now % minutes(7) < 20000);
      // The recordings' disk is full 90 s in every 11 minutes.
      const bool full = now % minutes(11) >= minutes(5) && now % minutes(11) < minutes(6.5);
      if (full != diskFull) {
        diskFull = full;
        f.diskFullSpells += full;
        for (int n = 1; n <= kChannelCount; ++n) dialer.simulatedAudio(n)->setDiskFull(full);
      }
      // Channel 7's unit is unplugged after an hour and plugged back ten minutes later.
      LinePortSim& lines = *dialer.simulatedLines();
      if (now >= minutes(60) && unplugged.isEmpty()) {
        unplugged = lines.unitStatus(7).path;
        lines.bus().unplug(unplugged);
      }
      if (now >= minutes(70) && !unplugged.isEmpty() && !lines.unitStatus(7).plugged &&
          lines.unitStatus(7).candidates == 1) {
        lines.bus().plugUnit(7, unplugged);
        lines.rebindDevices();
      }
    }
    if (!virtualRun.step()) break;
    if (step % 200000 == 0) {
      std::fprintf(stderr, "\r  %d of %d numbers called, %.1f virtual hours ", int(calls.size()),
                   run.numbers, scheduler.elapsedMs() / 3600000.0);
    }
  }
  std::fprintf(stderr, "\r%60s\r", "");
  f.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  f.virtualSeconds = scheduler.elapsedMs() / 1000.0;
  if (dbFaults) {
    (void)dbFaults->arm(false);
    f.dbBursts = dbFaults->bursts();
  }
  dialer.exchange()->endRun();
  f.calls = static_cast<int>(calls.size());

  // The numbers: each in exactly one table, each dialed at most once a pass.
  auto db = dialer.database().database();
  const auto rows = db->resultRows(kCampaign);
  const auto remaining = db->numbersOf(kCampaign);
  if (!rows || !remaining) std::exit(1);
  std::map<QString, int> stored;
  for (const ResultRow& row : *rows) ++stored[row.telefone];
  std::set<QString> inList;
  for (const PhoneRow& row : *remaining) inList.insert(row.telefone);
  for (int i = 0; i < run.numbers; ++i) {
    const QString number = QStringLiteral("114%1%2").arg(i % 8).arg(i, 6, 10, QChar('0'));
    const bool listed = inList.count(number) > 0;
    const int results = stored.count(number) ? stored[number] : 0;
    if (!listed && results == 0) ++f.lost;
    if (listed && results > 0) ++f.both;
    if (listed) ++f.left;
    if (results > 1) ++f.storedTwice;
  }
  f.twice = static_cast<int>(sim::dialedTwiceInAPass(calls, passStarts).size());

  // Accuracy: each stored result against the last call of its number.
  std::vector<sim::StoredResult> results;
  for (const ResultRow& row : *rows) {
    ++f.byStatus[row.status.isEmpty() ? QStringLiteral("(none)") : row.status];
    results.push_back({row.telefone, row.status});
  }
  f.classes = sim::classify(calls, results);
  std::set<QString> rowPaths;
  if (auto recs = db->allRecordings()) {
    f.recordings = static_cast<int>(recs->size());
    for (const RecordingRow& r : *recs) {
      f.recordingFiles += QFile::exists(r.path);
      rowPaths.insert(r.path);
    }
  }
  QDirIterator files(home + "Gravações", QDir::Files, QDirIterator::Subdirectories);
  while (files.hasNext()) f.filesWithoutRow += rowPaths.count(files.next()) == 0;
  dialer.stop();
  return f;
}

void print(const RunOptions& run, const Figures& f) {
  std::printf("\n%s: %d numbers on 8 lines, noise %.0f dBm0, tones (plan %s) -15 dBm0\n",
              run.faults ? "With faults injected" : "Campaign", run.numbers, run.noise,
              qPrintable(run.tones));
  if (!run.voice.isEmpty() || !run.line.isEmpty()) {
    std::printf("  parties: %s, line %s\n",
                run.voice.isEmpty() ? "babble" : qPrintable("recordings in " + run.voice),
                run.line.isEmpty() ? "straight" : qPrintable(run.line));
  }
  std::printf("  %.2f virtual hours in %.1f s: %.0fx real time (target >= 500x)%s\n",
              f.virtualSeconds / 3600, f.wallSeconds, f.virtualSeconds / f.wallSeconds,
              f.finished ? "" : "  [NOT FINISHED]");
  std::printf("  calls on the lines: %d\n", f.calls);
  for (const auto& [status, count] : f.byStatus) {
    std::printf("    %s %6d\n", qPrintable(status.leftJustified(24)), count);
  }
  const double target = run.noise <= -40 ? 99.5 : 98.0;
  std::printf("  classification by what happened on the line (target >= %.1f %%):\n", target);
  const sim::ClassificationReport& c = f.classes;
  for (int o = 0; o < sim::kLineOutcomes; ++o) {
    if (c.total[o] == 0) continue;
    const auto outcome = static_cast<sim::LineOutcome>(o);
    const double pct = 100.0 * c.right[o] / c.total[o];
    std::printf("    %s -> %s %5d/%-5d %6.2f %%%s\n",
                qPrintable(sim::outcomeName(outcome).leftJustified(30)),
                qPrintable(sim::expectedStatus(outcome).leftJustified(20)), c.right[o], c.total[o],
                pct, pct < target ? "  BELOW TARGET" : "");
  }
  std::map<std::pair<QString, QString>, int> confusions;
  for (const auto& m : c.mismatches) {
    ++confusions[{sim::outcomeName(m.outcome),
                  m.stored.isEmpty() ? QStringLiteral("(none)") : m.stored}];
  }
  for (const auto& [what, count] : confusions) {
    std::printf("      %s stored as %s: %d\n", qPrintable(what.first), qPrintable(what.second),
                count);
  }
  if (c.withoutCall)
    std::printf("    stored without a completed call on the line: %d\n", c.withoutCall);
  std::printf("  recordings: %d rows, %d of them with their file; %d files without a row\n",
              f.recordings, f.recordingFiles, f.filesWithoutRow);
  if (run.faults) {
    std::printf(
        "  injected: %d database failure bursts, %d full-disk spells, channel 7 unplugged"
        " and plugged back; %d error lines logged\n",
        f.dbBursts, f.diskFullSpells, f.errorLines);
  }
  std::printf(
      "  numbers lost: %d, dialed twice in one pass: %d, in both tables: %d, stored twice: "
      "%d, left undialed: %d (target: 0 each)\n",
      f.lost, f.twice, f.both, f.storedTwice, f.left);
  std::fflush(stdout);
}

// --- several dialers on one server ----------------------------------------

// The status the line gives each number, by its last digit.
QString statusOf(const QString& number) {
  static const QString statuses[] = {calldb::kStatusBusy, calldb::kStatusNoAnswer,
                                     calldb::kStatusAnswered, calldb::kStatusCallFailure,
                                     calldb::kStatusSwitchFailure};
  return statuses[number.right(1).toInt() % 5];
}

QStringList serverNumbers(int count) {
  QStringList numbers;
  for (int i = 0; i < count; ++i) numbers << QStringLiteral("115%1").arg(i, 7, 10, QChar('0'));
  return numbers;
}

Status fillCampaign(CallDatabase& db, const QStringList& numbers) {
  return db.inTransaction([&]() -> Status {
    auto id = db.insertCampaign(kCampaign, QDate(2026, 3, 25));
    if (!id) return id.status();
    if (Status s = db.createResultTable(kCampaign); !s) return s;
    return db.insertNumbers(numbers, kCampaign, *id);
  });
}

int64_t monotonicNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The lease of a claim in this benchmark (the dialer's is 120 s): short, so
// that a claim whose answer a restart lost comes back within the run.
constexpr int kBenchLeaseS = 8;

struct DialerFigures {
  int claims = 0, errors = 0;
  double seconds = 0;
};

// One dialer: eight lines through the database cycle of a call until the
// campaign is empty. Each dial is written to `out` as "D number start end"
// (monotonic nanoseconds, the same clock in every process of the machine).
DialerFigures runDialer(CallDatabase& db, const QString& owner, QTextStream* out) {
  struct Line {
    std::optional<PhoneRow> row;
    int stage = 0;
    int64_t start = 0;
  };
  DialerFigures f;
  Line lines[kChannelCount];
  std::vector<int64_t> held;  // finished numbers whose move failed
  int64_t lastRenew = monotonicNs();
  const int64_t begin = monotonicNs();
  const auto claimNow = [&] {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    return NumberClaim{owner, now.addSecs(kBenchLeaseS), now};
  };
  const auto dialed = [&](const Line& line) {
    if (out)
      *out << "D " << line.row->telefone << ' ' << line.start << ' ' << monotonicNs() << '\n';
  };
  for (;;) {
    bool busy = false;
    for (Line& line : lines) {
      if (!line.row) {
        auto claimed = db.claimNextNumber(kCampaign, claimNow());
        if (!claimed) {
          ++f.errors;
          QThread::msleep(5);  // the server is away: the next tick tries again
        } else if (claimed->has_value()) {
          line.row = **claimed;
          line.stage = 0;
          ++f.claims;
          busy = true;
        }
        continue;
      }
      busy = true;
      const int64_t code = line.row->codigo;
      if (line.stage == 0) {  // the attempt
        line.start = monotonicNs();
        if (db.countAttempt(code, line.row->attempts() + 1, QDate(2026, 3, 25), QTime(9, 0))) {
          line.stage = 1;
        } else {
          ++f.errors;
          (void)db.releaseNumber(code);  // else its lease runs out
          line.row.reset();
        }
      } else if (line.stage == 1) {  // the line's answer
        if (db.setNumberStatus(code, statusOf(line.row->telefone))) {
          line.stage = 2;
        } else {
          ++f.errors;
          dialed(line);
          (void)db.releaseNumber(code);
          line.row.reset();
        }
      } else {  // the move, then the claim ends
        dialed(line);
        if (!db.moveNumber(kCampaign, code)) {
          ++f.errors;
          if (db.holdForMove(code)) held.push_back(code);
        }
        (void)db.endClaim(code, owner);
        line.row.reset();
      }
    }
    if (monotonicNs() - lastRenew > kBenchLeaseS * 1000000000LL / 3) {
      std::vector<int64_t> codes;
      for (const Line& line : lines) {
        if (line.row) codes.push_back(line.row->codigo);
      }
      const QDateTime now = QDateTime::currentDateTimeUtc();
      if (!db.renewClaims(owner, codes, now.addSecs(kBenchLeaseS), now)) ++f.errors;
      lastRenew = monotonicNs();
    }
    if (busy) continue;
    for (auto it = held.begin(); it != held.end();) {
      it = db.moveNumber(kCampaign, *it) ? held.erase(it) : it + 1;
    }
    auto left = db.numbersOf(kCampaign);
    if (!left) {
      ++f.errors;
      continue;
    }
    if (left->empty()) break;
    // A new pass: what no live claim holds is free again; what others hold
    // (or a lost answer's claim, until its lease ends) is waited for.
    if (!db.startNewPass(kCampaign, QDateTime::currentDateTimeUtc())) ++f.errors;
    QThread::msleep(20);
  }
  f.seconds = (monotonicNs() - begin) / 1e9;
  if (out) *out << "C " << f.claims << ' ' << f.errors << ' ' << f.seconds << '\n';
  return f;
}

int dialerProcess(const QString& conninfo, const QString& owner) {
  QTextStream out(stdout);
  auto db = CallDatabase::openServer(conninfo);
  if (!db) {
    std::fprintf(stderr, "bench-campaign dialer: %s\n", qPrintable(db.message()));
    return 1;
  }
  runDialer(**db, owner, &out);
  return 0;
}

int postgresRun(int count, int dialers) {
  PostgresServer& server = PostgresServer::shared();
  if (!server.available()) {
    std::fprintf(stderr, "bench-campaign: no PostgreSQL server: %s\n", qPrintable(server.reason()));
    return 1;
  }
  const QStringList numbers = serverNumbers(count);
  // The baseline: one process, eight lines, on the SQLite file.
  QTemporaryDir dir;
  DialerFigures baseline;
  {
    // Neither side waits for the disk: the scratch server runs without fsync.
    auto file = CallDatabase::open(dir.path());
    if (!file || !(*file)->connection().exec("PRAGMA synchronous=OFF;") ||
        !fillCampaign(**file, numbers)) {
      std::fprintf(stderr, "bench-campaign: the SQLite baseline cannot be prepared\n");
      return 1;
    }
    baseline = runDialer(**file, QStringLiteral("baseline/1"), nullptr);
    std::fprintf(stderr, "  one process on the SQLite file: %d claims in %.1f s\n", baseline.claims,
                 baseline.seconds);
  }
  auto conninfo = server.createDatabase();
  auto db = conninfo ? CallDatabase::openServer(*conninfo)
                     : Result<std::shared_ptr<CallDatabase>>(conninfo.status());
  if (!db) {
    std::fprintf(stderr, "bench-campaign: %s\n", qPrintable(db.message()));
    return 1;
  }
  if (Status s = fillCampaign(**db, numbers); !s) {
    std::fprintf(stderr, "bench-campaign: %s\n", qPrintable(s.message()));
    return 1;
  }
  std::vector<std::unique_ptr<QProcess>> children;
  const int64_t begin = monotonicNs();
  for (int d = 1; d <= dialers; ++d) {
    auto child = std::make_unique<QProcess>();
    child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--postgres-dialer"), *conninfo, QStringLiteral("--owner"),
                  QStringLiteral("pc-%1/%2").arg(d).arg(d * 100)});
    children.push_back(std::move(child));
  }
  int restarts = 0;
  for (;;) {
    bool running = false;
    for (auto& child : children) running = running || child->state() != QProcess::NotRunning;
    if (!running) break;
    (void)children.front()->waitForFinished(100);
    for (auto& child : children) (void)child->waitForFinished(0);
    if (restarts >= 2) continue;
    auto totals = (*db)->statusTotals(kCampaign);
    if (!totals) continue;
    int done = 0;
    for (const StatusTotal& t : *totals) done += t.soma;
    if (done >= count * (restarts + 1) / 3) {
      std::fprintf(stderr, "  %d of %d numbers done: the server restarts\n", done, count);
      if (!server.stop() || !server.start()) {
        std::fprintf(stderr, "bench-campaign: the server did not restart\n");
        return 1;
      }
      ++restarts;
    }
  }
  const double seconds = (monotonicNs() - begin) / 1e9;

  // Every dial of every dialer; the claims and errors.
  std::map<QString, std::vector<std::pair<int64_t, int64_t>>> dials;
  int claims = 0, errors = 0, failedDialers = 0;
  for (auto& child : children) {
    failedDialers += child->exitStatus() != QProcess::NormalExit || child->exitCode() != 0;
    for (const QByteArray& text : child->readAllStandardOutput().split('\n')) {
      const QList<QByteArray> parts = text.split(' ');
      if (parts.size() == 4 && parts[0] == "D") {
        dials[QString::fromUtf8(parts[1])].push_back(
            {parts[2].toLongLong(), parts[3].toLongLong()});
      } else if (parts.size() == 4 && parts[0] == "C") {
        claims += parts[1].toInt();
        errors += parts[2].toInt();
      }
    }
  }
  int atOnce = 0, again = 0;
  for (auto& [number, spans] : dials) {
    std::sort(spans.begin(), spans.end());
    again += spans.size() > 1;
    for (size_t i = 1; i < spans.size(); ++i) {
      if (spans[i].first < spans[i - 1].second) {
        ++atOnce;
        break;
      }
    }
  }
  // The first statement after the last restart meets the broken connection.
  (void)(*db)->countUnheard();
  auto rows = (*db)->resultRows(kCampaign);
  auto left = (*db)->numbersOf(kCampaign);
  if (!rows || !left) {
    std::fprintf(stderr, "bench-campaign: %s\n",
                 qPrintable((rows ? left.status() : rows.status()).message()));
    return 1;
  }
  std::map<QString, int> stored;
  int wrong = 0;
  for (const ResultRow& row : *rows) {
    ++stored[row.telefone];
    wrong += row.status != statusOf(row.telefone);
  }
  std::set<QString> listed;
  for (const PhoneRow& row : *left) listed.insert(row.telefone);
  int lost = 0, both = 0, twice = 0, undialed = 0;
  for (const QString& number : numbers) {
    const int results = stored.count(number) ? stored[number] : 0;
    const bool inList = listed.count(number) > 0;
    lost += !inList && results == 0;
    both += inList && results > 0;
    twice += results > 1;
    undialed += dials.count(number) == 0;
  }
  const double rate = claims / seconds, baseRate = baseline.claims / baseline.seconds;
  std::printf("\nSeveral dialers on one server: %d numbers, %d dialer processes of 8 lines\n",
              count, dialers);
  std::printf(
      "  server restarted %d times; %d statements failed meanwhile (their numbers released"
      " or held); %d dialer processes failed\n",
      restarts, errors, failedDialers);
  std::printf(
      "  numbers lost: %d, dialed on two lines at once: %d, in both tables: %d, stored "
      "twice: %d, never dialed: %d (target: 0 each)\n",
      lost, atOnce, both, twice, undialed);
  std::printf(
      "  results stored other than the line's: %d (target 0); dialed again after a"
      " failed statement: %d\n",
      wrong, again);
  std::printf(
      "  claims (each with its call's statements): %d in %.1f s, %.0f/s; one process on the"
      " SQLite file: %d in %.1f s, %.0f/s; ratio %.2f (neither waits for the disk)\n",
      claims, seconds, rate, baseline.claims, baseline.seconds, baseRate, rate / baseRate);
  std::fflush(stdout);
  return lost || atOnce || both || twice || wrong || failedDialers ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QCoreApplication app(argc, argv);
  RunOptions base;
  int faultNumbers = 10000;
  QStringList noise = {"-60", "-40", "-30"};
  QTextStream out(stdout), err(stderr);
  CommandLine line(
      QStringLiteral("bench-campaign"),
      QStringLiteral(
          "Usage: bench-campaign [--numbers N] [--fault-numbers N] [--noise LIST] [--seed S]\n"
          "                      [--tones PLAN] [--voice DIR] [--line CODEC]\n"
          "       bench-campaign --postgres [--numbers N] [--dialers D]\n"
          "Dials a mixed campaign on eight simulated lines at each noise level, then a\n"
          "long one with faults injected, and prints accuracy, losses and speed.\n"
          "--postgres: D dialer processes (default 3) of eight lines each on one\n"
          "campaign of N numbers (default 30000) on a throw-away PostgreSQL server,\n"
          "restarted twice; prints losses and claims per second against SQLite.\n"
          "--voice: the parties speak the WAV recordings of DIR (default: babble);\n"
          "--line: their voice goes through a line: band-limited, and alaw, ulaw, gsm\n"
          "or none (the band limit alone).\n"));
  for (const char* name : {"numbers", "fault-numbers", "noise", "seed", "tones", "voice", "line",
                           "dialers", "postgres-dialer", "owner"}) {
    line.addValue(QString::fromLatin1(name));
  }
  line.addFlag(QStringLiteral("postgres"));
  if (const auto rc = line.parse(app.arguments().mid(1), out, err)) return *rc;
  if (line.isSet(QStringLiteral("postgres-dialer"))) {  // one of --postgres's dialers
    return dialerProcess(line.value(QStringLiteral("postgres-dialer")),
                         line.value(QStringLiteral("owner")));
  }
  if (!line.positional().isEmpty()) {
    return line.usageError(QStringLiteral("unexpected '%1'").arg(line.positional()[0]), err);
  }
  bool ok = true;
  const auto number = [&](const char* name, auto fallback) {
    if (!line.isSet(QString::fromLatin1(name))) return fallback;
    bool converted = false;
    const auto value = line.value(QString::fromLatin1(name)).toLongLong(&converted);
    ok = ok && converted && value >= 0;
    return static_cast<decltype(fallback)>(value);
  };
  base.numbers = number("numbers", base.numbers);
  faultNumbers = number("fault-numbers", faultNumbers);
  base.seed = number("seed", base.seed);
  const int dialers = number("dialers", 3);
  if (!ok || dialers < 1) {
    return line.usageError(QStringLiteral("a count or seed is not a whole number"), err);
  }
  if (line.isSet(QStringLiteral("postgres"))) {
    return postgresRun(line.isSet(QStringLiteral("numbers")) ? base.numbers : 30000, dialers);
  }
  if (line.isSet(QStringLiteral("noise"))) {
    noise = line.value(QStringLiteral("noise")).split(',', Qt::SkipEmptyParts);
  }
  if (line.isSet(QStringLiteral("tones"))) base.tones = line.value(QStringLiteral("tones"));
  base.voice = line.value(QStringLiteral("voice"));
  if (!base.voice.isEmpty() && !QFileInfo(base.voice).isDir()) {
    return line.usageError(QStringLiteral("'%1' is not a folder").arg(base.voice), err);
  }
  base.line = line.value(QStringLiteral("line"));
  if (!base.line.isEmpty() && !sim::codecFromName(base.line)) {
    return line.usageError(
        QStringLiteral("--line takes one of %1").arg(sim::codecNames().join(", ")), err);
  }
  for (const QString& level : noise) {
    RunOptions run = base;
    run.noise = level.toDouble();
    print(run, runCampaign(run));
  }
  if (faultNumbers > 0) {
    RunOptions run = base;
    run.numbers = faultNumbers;
    run.noise = -40;
    run.faults = true;
    print(run, runCampaign(run));
  }
  return 0;
}
