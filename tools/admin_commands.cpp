// doruzudo-admin's dispatch: the command groups and the program's usage.
#include <algorithm>

#include "tools/admin_command.h"

namespace doruzudo::admin {

// Every group's runtime failure goes through here, so messages share one prefix and exit status 1.
int Console::failure(const char* group, const QString& message) {
  err(QStringLiteral("doruzudo-admin %1: %2\n").arg(QString::fromLatin1(group), message));
  return 1;
}

CommandLine groupCommandLine(const char* group, const char* help) {
  // Naming the parser "doruzudo-admin GROUP" puts the group into its usage and error messages.
  return CommandLine(QStringLiteral("doruzudo-admin %1").arg(QString::fromLatin1(group)),
                     QString::fromUtf8(help));
}

const std::vector<AdminCommand>& commands() {
  // Built once on first use. The order here is both the order of the usage text and the order
  // runAdmin tries the names in.
  static const std::vector<AdminCommand> list = {
      {"audio", "sound devices and the channels they serve", runAudio},
      {"campaign", "generate a campaign from a file of numbers", runCampaign},
      {"campaigns", "list the campaigns generated in a period", runCampaigns},
      {"db", "create the call database", runDb},
      {"dialer", "start, pause, status and log of the running dialer", runDialer},
      {"line", "line units: report bytes, units plugged in", runLine},
      {"mail", "send the test e-mail with the stored account", runMail},
      {"report", "a campaign's report as text or PDF", runReport},
      {"settings", "list, get, set, import, export settings", runSettings},
      {"sim",
       "the virtual exchange: render what a number sounds like, check stored results against "
       "its record",
       runSim},
      {"tones", "analyse a sound file with the tone decoder", runTones},
  };
  return list;
}

namespace {

QString usage() {
  QString text = QStringLiteral(
      "Usage: doruzudo-admin COMMAND [ARGS...]\n"
      "Administration of the Doruzudo dialer.\n\nCommands:\n");
  for (const AdminCommand& c : commands()) {
    text += QStringLiteral("  %1  %2\n")
                .arg(QString::fromLatin1(c.name), -10)
                .arg(QString::fromUtf8(c.summary));
  }
  text += QStringLiteral(
      "\nRun 'doruzudo-admin COMMAND --help' for a command's own options.\n"
      "An option's value follows it as the next argument or after '='.\n"
      "The settings store is $DORUZUDO_SETTINGS, else ~/.config/VantorDoruzudo/settings.db.\n");
  return text;
}

}  // namespace

// Dispatches on the first argument only. Help and --version are recognised there alone; anything
// after a group name goes to that group's own parser.
int runAdmin(const QStringList& args, QTextStream& out, QTextStream& err) {
  Console io(out, err);
  if (args.isEmpty()) {
    // No arguments at all is a usage error: the usage goes to the error stream with status 2.
    io.err(usage());
    return 2;
  }
  const QString& first = args[0];
  if (first == QLatin1String("--help") || first == QLatin1String("-h") ||
      first == QLatin1String("help")) {
    io.out(usage());
    return 0;
  }
  if (first == QLatin1String("--version")) {
    // DORUZUDO_VERSION is fixed when the program is built.
    io.out(QStringLiteral("doruzudo-admin %1\n").arg(QStringLiteral(DORUZUDO_VERSION)));
    return 0;
  }
  for (const AdminCommand& c : commands()) {
    // The group gets the arguments after its own name, so it never sees "doruzudo-admin" or the
    // group word.
    if (first == QLatin1String(c.name)) return c.run(args.mid(1), io);
  }
  // An unknown command names the word, then repeats the full usage.
  io.err(QStringLiteral("doruzudo-admin: unknown command '%1'\n\n").arg(first) + usage());
  return 2;
}

}  // namespace doruzudo::admin
