// doruzudo-admin mail: the e-mail notices' account, tried from the command line.
#include <QEventLoop>

#include "common/event_log.h"
#include "common/qt_scheduler.h"
#include "common/settings_store.h"
#include "dialer/campaigns/mail_sender.h"
#include "tools/admin_command.h"

namespace doruzudo::admin {
namespace {

// Sends the test message from the command line through the same MailSender the dialer uses, with
// the account read from the settings store. sendTest opens the store, reads the mail settings and
// applies --to. It then starts the asynchronous send and blocks in a local event loop until the
// completion callback fires. It prints the outcome's messages and turns its sent flag into the
// exit status.
const char* kHelp =
    "Usage: doruzudo-admin mail test [--to ADDRESS]\n"
    "Sends the test message (\"Teste de Envio\") with the SMTP account stored in the\n"
    "settings (ServerSMTP, PortaSMTP, UserSMTP, SenhaSMTP, AuthSeguro, CertSMTP,\n"
    "SenhaSemTLSLocal) to SendTo, and prints the outcome as the e-mail page shows it.\n"
    "A plain account is tried twice, a secure one once. With a user set the password\n"
    "goes out over TLS only (STARTTLS on a plain account); SenhaSemTLSLocal \"-1\"\n"
    "allows a plain login to a server on this machine alone. Exit status 0 when the\n"
    "server took the message.\n\n"
    "  --to ADDRESS   send to ADDRESS instead of SendTo\n\n"
    "The settings store is $DORUZUDO_SETTINGS, else ~/.config/VantorDoruzudo/settings.db.\n";

int sendTest(const CommandLine& line, Console& io) {
  // Failures go to standard error under the "mail" group and give exit status 1.
  const auto fail = [&](const QString& message) { return io.failure("mail", message); };
  auto opened = SettingsStore::openDefault();
  if (!opened) return fail(opened.message());
  auto settings = readMailSettings(**opened);
  if (!settings) return fail(settings.message());
  // --to replaces SendTo before the recipient check, so an empty SendTo in the store can still be
  // tested with --to.
  if (line.isSet(QStringLiteral("to"))) settings->sendTo = line.value(QStringLiteral("to"));
  // A SendTo with no address parseRecipients accepts is rejected before any connection is made.
  if (parseRecipients(settings->sendTo).isEmpty()) {
    return fail(
        QStringLiteral("no e-mail address to send to (SendTo is '%1')").arg(settings->sendTo));
  }
  const MailAccount& a = settings->account;
  io.out(
      QStringLiteral("Sending the test message to %1 through %2:%3 (%4)...\n")
          .arg(parseRecipients(settings->sendTo).join(QStringLiteral(", ")), a.host)
          .arg(a.port)
          .arg(a.secure ? QStringLiteral("TLS") : QStringLiteral("plain, STARTTLS when offered")));

  // The scheduler, log and sender are locals that live until the function returns, so they outlast
  // the event loop that drives the send.
  QtScheduler scheduler;
  EventLog log(scheduler);
  MailSender sender(**opened, log, scheduler);
  QEventLoop loop;
  MailTestOutcome outcome;
  // The callback copies the outcome and ends the loop; loop.exec below returns only after that.
  sender.sendTest(*settings, [&](const MailTestOutcome& o) {
    outcome = o;
    loop.quit();
  });
  loop.exec();
  // The collected messages are printed even when the send failed, and the reason then goes to
  // standard error.
  for (const QString& message : outcome.messages) io.out(message + QLatin1Char('\n'));
  if (!outcome.sent) return fail(outcome.reason);
  return 0;
}

}  // namespace

int runMail(const QStringList& args, Console& io) {
  CommandLine line = groupCommandLine("mail", kHelp);
  line.addValue(QStringLiteral("to"));
  if (const auto rc = line.parse(args, io.outStream(), io.errStream())) return *rc;
  // The positional words must be exactly ["test"]; a missing or extra word is a usage error.
  if (line.positional() != QStringList{QStringLiteral("test")}) {
    return line.usageError(QStringLiteral("expected the subcommand 'test'"), io.errStream());
  }
  return sendTest(line, io);
}
}  // namespace doruzudo::admin
