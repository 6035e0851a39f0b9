// doruzudo-admin campaign create: generates a campaign from a file of
// numbers, as the dialer's "Gerar Campanha" does, and sets the chosen
// channels' CampanhaC<n>.
#include "common/qt_scheduler.h"
#include "dialer/campaigns/campaign_generator.h"
#include "dialer/campaigns/campaign_text.h"
#include "dialer/campaigns/database_folder.h"
#include "tools/admin_command.h"

namespace doruzudo::admin {
namespace {

// The usage text for --help and usage errors; the rules it states for numbers and names are
// applied by the generator and typedName.
const char* kHelp =
    "Usage: doruzudo-admin campaign create --file FILE --name NAME --channels LIST\n"
    "                                      [--db-folder DIR]\n"
    "Generates a campaign: one number per line of FILE (only its digits are kept;\n"
    "lines end with CR, LF or CR LF), named NAME (letters, digits and spaces;\n"
    "letters in upper case, spaces become \"_\"), and makes it the campaign of each\n"
    "channel of LIST (for example 1,3,8) by storing CampanhaC<n>.\n"
    "A running dialer reads the new channel campaigns at its next start.\n\n"
    "  --db-folder DIR   the database folder (default: the dialer's ConexaoBD or PathBD)\n"
    "Exits 1 when the campaign is refused or fails (nothing is written then).\n";

// "1,3,8" -> the check boxes; nullopt when an item is not a channel.
std::optional<std::array<bool, kChannelCount>> parseChannels(const QString& list) {
  // All channels start unchecked. Empty items are skipped, so "" or "," gives no channel at all
  // rather than nullopt. Repeating a number is harmless.
  std::array<bool, kChannelCount> channels{};
  for (const QString& item : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    bool ok = false;
    const int n = item.trimmed().toInt(&ok);
    // Example: "1, 3,8" marks indices 0, 2 and 7; "9", "0" or "x" makes the whole list invalid.
    if (!ok || n < 1 || n > kChannelCount) return std::nullopt;
    channels[n - 1] = true;
  }
  return channels;
}

// Checks the channels, opens the settings store and the call database, then generates. The channel
// assignments are written through the store while the generator runs.
int create(const CommandLine& line, Console& io) {
  // Prints the message on the error stream and gives exit status 1.
  const auto fail = [&](const QString& message) {
    io.err(message + QLatin1Char('\n'));
    return 1;
  };
  const auto channels = parseChannels(line.value(QStringLiteral("channels")));
  // A bad channel list is a usage error (status 2), found before the store or database is touched.
  if (!channels) {
    return line.usageError(QStringLiteral("--channels takes channel numbers 1 to 8"),
                           io.errStream());
  }
  auto store = SettingsStore::openDefault();
  if (!store) return fail(store.message());
  // create=true makes the database file when it is missing; an empty --db-folder value falls back
  // to the stored setting.
  auto db = openSettingsDatabase(store->get(), line.value(QStringLiteral("db-folder")),
                                 /*create=*/true);
  if (!db)
    return fail(
        QStringLiteral("Não foi possível se conectar ao banco de dados. (%1)").arg(db.message()));

  SettingsStore& settings = **store;
  QString assignError;
  // For each assignment the generator asks for, writes CampanhaC<n> in the config key. A
  // SettingsError is caught so generation goes on; only the last message is kept.
  auto assign = [&](int channel, const QString& name) {
    try {
      writeSetting(settings, SettingsStore::kConfigKey, channelValue("Campanha", channel), name);
    } catch (const SettingsError& e) {
      assignError = e.message();
    }
  };
  bool showedProgress = false;
  auto progress = [&](qsizetype done, qsizetype total) {
    // Files under 100000 numbers show no progress. For larger ones, "\r" rewrites the same line on
    // each call.
    if (total < 100000) return;
    showedProgress = true;
    io.err(QStringLiteral("\rCarregando números: %1 de %2").arg(done).arg(total));
  };
  CampaignGenerator generator(db->get(), assign, progress);
  const CampaignRequest request{line.value(QStringLiteral("file")),
                                typedName(line.value(QStringLiteral("name"))), *channels};
  const CampaignOutcome outcome = generator.generate(request, QtScheduler().today());
  // Ends the progress line so later messages start on a line of their own.
  if (showedProgress) io.err(QStringLiteral("\n"));
  if (!outcome.ok()) return fail(outcome.message);
  io.out(QStringLiteral("%1\nCampanha %2: %3 números.\n")
             .arg(outcome.message, outcome.name)
             .arg(outcome.numbers));
  // The campaign itself exists by now and has been reported; a failed channel assignment still
  // makes the exit status 1.
  if (!assignError.isEmpty()) {
    return fail(QStringLiteral("Não foi possível gravar a campanha dos canais: ") + assignError);
  }
  return 0;
}

}  // namespace

int runCampaign(const QStringList& args, Console& io) {
  CommandLine line = groupCommandLine("campaign", kHelp);
  // Each of these options takes a value, as "--file F" or "--file=F".
  for (const char* name : {"file", "name", "channels", "db-folder"}) {
    line.addValue(QString::fromLatin1(name));
  }
  if (const auto rc = line.parse(args, io.outStream(), io.errStream())) return *rc;
  if (line.positional() != QStringList{QStringLiteral("create")}) {
    return line.usageError(QStringLiteral("expected the subcommand 'create'"), io.errStream());
  }
  return create(line, io);
}
}  // namespace doruzudo::admin
