// doruzudo-admin report: a campaign's general or summary report, appended to
// a text file or rendered to a PDF.
#include "common/call_database.h"
#include "common/qt_scheduler.h"
#include "dialer/campaigns/report_export.h"
#include "dialer/campaigns/report_pdf.h"
#include "tools/admin_command.h"

namespace doruzudo::admin {
namespace {

// Produces one campaign's general or summary report from the command line, either appended to a
// text file or rendered to a PDF. runReport checks its arguments in a fixed order: the kind, then
// exactly one output option, then the campaign name. Only after that does it open the call
// database, so argument mistakes never touch the database. The text path prints what exportReport
// returns; the PDF path passes the current date and time to writeReportPdf.
const char* kHelp =
    "Usage: doruzudo-admin report CAMPAIGN --kind geral|resumido (--txt FILE | --pdf FILE)\n"
    "                             [--db-folder DIR]\n"
    "The report of a campaign's finished numbers: \"geral\" lists every number,\n"
    "\"resumido\" the count per status.\n\n"
    "  --txt FILE        appends the report's lines to FILE (created when missing;\n"
    "                    nothing is written for a campaign without finished numbers)\n"
    "  --pdf FILE        renders the printed report to FILE (Letter paper)\n"
    "  --db-folder DIR   the database folder (default: the dialer's ConexaoBD or PathBD)\n";

}  // namespace

int runReport(const QStringList& args, Console& io) {
  CommandLine parser = groupCommandLine("report", kHelp);
  for (const char* name : {"kind", "txt", "pdf", "db-folder"}) {
    parser.addValue(QString::fromLatin1(name));
  }
  if (const auto rc = parser.parse(args, io.outStream(), io.errStream())) return *rc;
  // Argument mistakes give exit status 2; failures while running give 1.
  const auto usage = [&](const QString& problem) {
    return parser.usageError(problem, io.errStream());
  };
  const auto fail = [&](const QString& message) { return io.failure("report", message); };
  const QString kindText = parser.value(QStringLiteral("kind"));
  if (kindText != QLatin1String("geral") && kindText != QLatin1String("resumido")) {
    return usage(QStringLiteral("--kind is geral or resumido"));
  }
  const ReportKind kind =
      kindText == QLatin1String("geral") ? ReportKind::General : ReportKind::Summary;
  const bool txt = parser.isSet(QStringLiteral("txt"));
  // The two flags are equal when both or neither are given, and either way it is a usage error.
  if (txt == parser.isSet(QStringLiteral("pdf"))) {
    return usage(QStringLiteral("give one of --txt FILE and --pdf FILE"));
  }
  // A missing campaign name is reported as a failure (exit 1) with the report's own message, not
  // as a usage error.
  if (parser.positional().size() != 1) {
    return fail(report_messages::kNoCampaign);
  }
  const QString campaign = parser.positional().first();

  // The folder comes from --db-folder when given; otherwise dbFolderOption decides.
  auto db = openCommandDatabase(dbFolderOption(parser));
  if (!db) return fail(db.message());

  if (txt) {
    auto done = exportReport(**db, campaign, kind, parser.value(QStringLiteral("txt")));
    if (!done) return fail(done.message());
    // The text exportReport returns on success is printed as it is.
    io.out(*done + QLatin1Char('\n'));
    return 0;
  }
  const QString file = parser.value(QStringLiteral("pdf"));
  QtScheduler clock;
  // The date and time passed to writeReportPdf come from the scheduler's clock, not from the file.
  const QDateTime now = clock.now();
  if (Status s = writeReportPdf(**db, campaign, kind, file, now.date(), now.time()); !s) {
    return fail(s.message());
  }
  io.out(QStringLiteral("Relatório gerado em: %1\n").arg(file));
  return 0;
}
}  // namespace doruzudo::admin
