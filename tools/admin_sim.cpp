// doruzudo-admin sim: the virtual exchange from the command line. "render"
// writes what the far end of a line sends for one number; "check" compares a
// campaign's stored results with the exchange's record of its calls.
#include <QRegularExpression>

#include "common/call_database.h"
#include "common/channel_settings.h"
#include "common/settings_store.h"
#include "dialer/line/audio/audio_file.h"
#include "sim/call_render.h"
#include "sim/classification.h"
#include "sim/scenario.h"
#include "tools/admin_command.h"

namespace doruzudo::admin {
namespace {

// Drives the simulated exchange from the command line. render loads a scenario, synthesises what
// the far end of a line sends for one number over a set time, and writes it as an 8000 Hz WAV.
// check reads the exchange's record of the calls and a campaign's stored results. It builds each
// channel's dial prefix from the settings store, lets sim::classify match the two, and prints the
// counts by outcome followed by every mismatch. Both subcommands share one parser, and each
// ignores the options that belong to the other.
constexpr double kMaxSeconds = 3600;

const char* kHelp =
    "Usage: doruzudo-admin sim render --scenario FILE --number DIGITS --seconds S OUT.wav\n"
    "       doruzudo-admin sim check --truth FILE --campaign NAME [--db-folder DIR]\n\n"
    "render:\n"
    "Writes to OUT.wav (8000 Hz, 16-bit, mono) what the far end of a line sends for\n"
    "the number DIGITS under the scenario FILE during S seconds, the dialer's side\n"
    "silent. The number counts as dialed and complete at the file's first sample (no\n"
    "keys are played first, so there is no wait for the end of dialing): ringback,\n"
    "busy tone, the party's speech, line noise, as the scenario's line for DIGITS\n"
    "says. An answering party speaks and then waits for a message that never comes.\n\n"
    "Options:\n"
    "  --scenario FILE  the scenario (see the README for its format)\n"
    "  --number DIGITS  the number as dialed (prefix and operator code included)\n"
    "  --seconds S      how much of the line to write (up to 3600)\n"
    "  --channel N      render as line N of the exchange would (its seed; default 1)\n"
    "  --babble         the party babbles instead of speaking with espeak-ng\n"
    "  -h, --help       this text\n"
    "Exit status: 0 written, 1 the scenario could not be read or OUT.wav written,\n"
    "2 wrong arguments.\n\n"
    "check:\n"
    "Compares the results campaign NAME stored with the record the virtual exchange\n"
    "wrote of every call (doruzudo --simulate --truth=FILE): for each finished\n"
    "number, the result the dialer is to store for what happened on its line (its\n"
    "last call) against the one it stored. Prints the count right by what happened,\n"
    "then every number stored otherwise. Each channel's line prefix and operator\n"
    "code (GetLinhaC<n>, OperadoraC<n>) are taken from the settings store.\n"
    "  --truth FILE     the exchange's record of the calls\n"
    "  --campaign NAME  the campaign\n"
    "  --db-folder DIR  the database folder (default: the dialer's ConexaoBD or PathBD)\n"
    "Exit status: 0 every result as on the line, 1 some differ, a file could not be\n"
    "read, or nothing was checked (the record holds no call, or none of the\n"
    "campaign's results), 2 wrong arguments.\n";

// The checks stop at the first problem: usage, the record file, the database, then the results.
// The settings store is optional; without it every prefix is empty.
int check(const CommandLine& parser, Console& io) {
  const auto usage = [&](const QString& why) { return parser.usageError(why, io.errStream()); };
  const auto fail = [&](const QString& message) { return io.failure("sim", message); };
  // "check" itself is the one positional word, so anything after it is rejected.
  if (parser.positional().size() != 1) return usage(QStringLiteral("check takes no argument"));
  if (!parser.isSet(QStringLiteral("truth")) || !parser.isSet(QStringLiteral("campaign"))) {
    return usage(QStringLiteral("check needs --truth FILE and --campaign NAME"));
  }
  const QString truthFile = parser.value(QStringLiteral("truth"));
  const auto calls = sim::readTruthFile(truthFile);
  if (!calls) return fail(calls.message());
  // An empty record fails at once, before the database is opened.
  if (calls->empty())
    return fail(QStringLiteral("%1 holds no call: nothing to check").arg(truthFile));
  auto db = openCommandDatabase(dbFolderOption(parser));
  if (!db) return fail(db.message());
  const QString campaign = parser.value(QStringLiteral("campaign"));
  const auto rows = (*db)->resultRows(campaign);
  if (!rows) return fail(rows.message());
  std::vector<sim::StoredResult> results;
  for (const ResultRow& row : *rows) results.push_back({row.telefone, row.status});
  // The digits each channel dials before a number, from the dialer's settings.
  std::array<QString, kChannelCount + 1> prefixes{};
  auto store = SettingsStore::openDefault();
  // With no store or no config key the prefixes all stay empty, and the classification still runs.
  if (auto key = store ? (*store)->openKey(SettingsStore::kConfigKey) : std::nullopt) {
    for (int n = 1; n <= kChannelCount; ++n) {
      const auto text = [&](const char* name) {
        try {
          return key->readString(channelValue(name, n));
        } catch (const SettingsError&) {
          return QString();  // not a text: no prefix
        }
      };
      // The line prefix comes first, then the operator code; "0" and "21", for example, give
      // "021".
      prefixes[n] = text("GetLinha") + text("Operadora");
    }
  }
  // A channel outside 1..kChannelCount gets no prefix instead of indexing past the array.
  const sim::ClassificationReport report = sim::classify(*calls, results, [&](int channel) {
    return channel >= 1 && channel <= kChannelCount ? prefixes[channel] : QString();
  });

  io.out(QStringLiteral("%1: %2 of %3 results as on the line\n")
             .arg(campaign)
             .arg(report.allRight())
             .arg(report.all()));
  for (int o = 0; o < sim::kLineOutcomes; ++o) {
    // Outcomes with no calls are left out of the table.
    if (report.total[o] == 0) continue;
    const auto outcome = static_cast<sim::LineOutcome>(o);
    io.out(QStringLiteral("  %1 -> %2 %3/%4\n")
               .arg(sim::outcomeName(outcome).leftJustified(28),
                    sim::expectedStatus(outcome).leftJustified(20))
               .arg(report.right[o])
               .arg(report.total[o]));
  }
  for (const auto& m : report.mismatches) {
    io.out(QStringLiteral("  %1 (channel %2, %3): stored \"%4\"\n")
               .arg(m.number)
               .arg(m.channel)
               .arg(sim::outcomeName(m.outcome), m.stored));
  }
  if (report.withoutCall > 0) {
    io.out(QStringLiteral("  %1 results without a completed call on record\n")
               .arg(report.withoutCall));
  }
  // A campaign whose results have no call in the record fails after printing the summary, since
  // nothing was compared.
  if (report.all() == 0) {
    return fail(QStringLiteral("no result of %1 has a call in %2: nothing was checked")
                    .arg(campaign, truthFile));
  }
  // Exit status 1 when any stored result differs from what the line's outcome calls for.
  return report.mismatches.empty() ? 0 : 1;
}

int render(const CommandLine& parser, Console& io) {
  const auto usage = [&](const QString& why) { return parser.usageError(why, io.errStream()); };
  const QStringList pos = parser.positional();
  // The positional words must be "render" and the output file.
  if (pos.size() != 2 || pos[0] != QLatin1String("render"))
    return usage(QStringLiteral("which file?"));
  const QString number = parser.value(QStringLiteral("number"));
  // Accepts only keys a phone sends: "0213" and "*21#" pass, "21-3" fails. It is compiled once, on
  // first use.
  static const QRegularExpression digits(QStringLiteral("^[0-9*#A-D]+$"));
  if (!digits.match(number).hasMatch())
    return usage(QStringLiteral("--number wants the dialed keys"));
  bool ok = false;
  const double seconds = parser.value(QStringLiteral("seconds")).toDouble(&ok);
  // Fractions are allowed, so "0.5" renders half a second; zero, negative values and anything
  // above kMaxSeconds are rejected.
  if (!ok || seconds <= 0 || seconds > kMaxSeconds) {
    return usage(QStringLiteral("--seconds wants a length above 0 and up to 3600"));
  }
  sim::RenderOptions options;
  options.espeak = !parser.isSet(QStringLiteral("babble"));
  // Without --channel the channel RenderOptions already holds is used.
  if (parser.isSet(QStringLiteral("channel"))) {
    options.channel = parser.value(QStringLiteral("channel")).toInt(&ok);
    if (!ok || options.channel < 1 || options.channel > 8) {
      return usage(QStringLiteral("--channel wants 1 to 8"));
    }
  }
  // Every usage check comes before the scenario is loaded, so wrong arguments give 2 and never 1.
  if (!parser.isSet(QStringLiteral("scenario")))
    return usage(QStringLiteral("--scenario is needed"));
  Result<sim::Scenario> scenario = sim::loadScenario(parser.value(QStringLiteral("scenario")));
  if (!scenario) return io.failure("sim", scenario.message());
  const std::vector<int16_t> samples = sim::renderNumber(*scenario, number, seconds, options);
  // The rate passed here must match the rate the samples were rendered at.
  if (Status s = writeWav(pos[1], samples, 8000); !s) return io.failure("sim", s.message());
  return 0;
}

}  // namespace

int runSim(const QStringList& args, Console& io) {
  CommandLine parser = groupCommandLine("sim", kHelp);
  for (const char* name :
       {"scenario", "number", "seconds", "channel", "truth", "campaign", "db-folder"}) {
    parser.addValue(QString::fromLatin1(name));
  }
  parser.addFlag(QStringLiteral("babble"));
  if (const auto rc = parser.parse(args, io.outStream(), io.errStream())) return *rc;
  const QString sub = parser.positional().value(0);
  if (sub == QLatin1String("check")) return check(parser, io);
  if (sub == QLatin1String("render")) return render(parser, io);
  return parser.usageError(QStringLiteral("expected the subcommand 'render' or 'check'"),
                           io.errStream());
}
}  // namespace doruzudo::admin
