// doruzudo-admin campaigns: the campaigns generated in a period, as the
// reports page's search lists them.
#include "common/call_database.h"
#include "common/text_forms.h"
#include "dialer/campaigns/report_export.h"
#include "tools/admin_command.h"

namespace doruzudo::admin {
namespace {

// The usage text for --help and usage errors.
const char* kHelp =
    "Usage: doruzudo-admin campaigns --from DD/MM/YYYY --to DD/MM/YYYY [--db-folder DIR]\n"
    "Lists the campaigns generated from the first to the last day given (both\n"
    "included), in the order they were generated: código;campanha;data.\n\n"
    "  --db-folder DIR   the database folder (default: the dialer's ConexaoBD or PathBD)\n";

}  // namespace

// Lists the campaigns between two dates as "código;campanha;data" lines. It prints a fixed notice
// and returns 0 when none are found.
int runCampaigns(const QStringList& args, Console& io) {
  CommandLine line = groupCommandLine("campaigns", kHelp);
  for (const char* name : {"from", "to", "db-folder"}) line.addValue(QString::fromLatin1(name));
  if (const auto rc = line.parse(args, io.outStream(), io.errStream())) return *rc;
  const auto from = parseDate(line.value(QStringLiteral("from")));
  const auto to = parseDate(line.value(QStringLiteral("to")));
  // A missing or malformed date, such as 32/01/2026, or any stray positional word is a usage error
  // with status 2.
  if (!from || !to || !line.positional().isEmpty()) {
    return line.usageError(QStringLiteral("--from and --to take dates as DD/MM/YYYY"),
                           io.errStream());
  }
  // Uses --db-folder only when it is given; otherwise the store's database setting decides, as in
  // openCommandDatabase.
  auto db = openCommandDatabase(dbFolderOption(line));
  if (!db) return io.failure("campaigns", db.message());
  auto found = (*db)->searchCampaigns(*from, *to);
  if (!found) return io.failure("campaigns", found.message());
  if (found->empty()) {
    io.out(report_messages::kNoCampaignFound + QLatin1Char('\n'));
    return 0;
  }
  for (const CampaignRow& c : *found) {
    // Dates are printed in the same DD/MM/YYYY form they are given in.
    io.out(QStringLiteral("%1;%2;%3\n").arg(c.codigo).arg(c.name, formatDate(c.date)));
  }
  return 0;
}
}  // namespace doruzudo::admin
