// doruzudo-admin: command-line administration of the dialer's settings,
// database, campaigns, reports and tone analysis.
#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdio>

#include "common/process_env.h"
#include "tools/admin_command.h"

namespace doruzudo::admin {

namespace {
// Runs the administration tool: each command registers itself by constructing an AdminCommand.
// main checks for help and version, then passes the remaining arguments to the command whose name
// matches the first word. The list sits in a function-local static, which is built on first use,
// so commands built during static initialisation in any file can register safely. out, err,
// failure and usageError write UTF-8 text and give exit status 0, 1 or 2.
std::vector<const AdminCommand*>& registry() {
  static std::vector<const AdminCommand*> list;
  return list;
}
}  // namespace

// The registry keeps a pointer to this object, so each AdminCommand must live as long as
// commands() is used.
AdminCommand::AdminCommand(QString n, QString s, Run r)
    : name(std::move(n)), summary(std::move(s)), run(std::move(r)) {
  registry().push_back(this);
}

const std::vector<const AdminCommand*>& commands() {
  return registry();
}

// Standard output is flushed after each write, so text shows up in order even when the output is
// piped.
void out(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  std::fwrite(bytes.constData(), 1, bytes.size(), stdout);
  std::fflush(stdout);
}

void err(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  std::fwrite(bytes.constData(), 1, bytes.size(), stderr);
}

// Exit status 1 means the command ran and failed.
int failure(const char* group, const QString& message) {
  err(QStringLiteral("doruzudo-admin %1: %2\n").arg(QString::fromLatin1(group), message));
  return 1;
}

// Exit status 2 means wrong arguments; the group's whole help text follows the problem.
int usageError(const char* group, const QString& problem, const char* help) {
  err(QStringLiteral("doruzudo-admin %1: %2\n%3")
          .arg(QString::fromLatin1(group), problem, QString::fromUtf8(help)));
  return 2;
}

}  // namespace doruzudo::admin

namespace {

void usage() {
  using namespace doruzudo::admin;
  QString text = QStringLiteral(
      "Usage: doruzudo-admin COMMAND [ARGS...]\n"
      "Administration of the Doruzudo dialer.\n\nCommands:\n");
  // The list is copied before sorting, so the registration order itself is left unchanged.
  auto list = commands();
  std::sort(list.begin(), list.end(), [](auto* a, auto* b) { return a->name < b->name; });
  // A width of -10 pads each name to ten characters, left-justified, so the summaries line up.
  for (const auto* c : list) text += QStringLiteral("  %1  %2\n").arg(c->name, -10).arg(c->summary);
  text += QStringLiteral(
      "\nRun 'doruzudo-admin COMMAND --help' for a command's own options.\n"
      "The settings store is $DORUZUDO_SETTINGS, else ~/.config/VantorDoruzudo/settings.db.\n");
  out(text);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace doruzudo::admin;
  // Reports render text, which needs a GUI application; offscreen needs no display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  doruzudo::prepareProcessEnvironment();
  QGuiApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("doruzudo-admin"));
  QCoreApplication::setApplicationVersion(QStringLiteral(DORUZUDO_VERSION));
  // Drops the program name.
  QStringList args = app.arguments().mid(1);
  if (args.isEmpty() || args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h") ||
      args[0] == QLatin1String("help")) {
    usage();
    // A bare call prints the usage as an error (exit 2); an explicit request for help prints it
    // with exit 0.
    return args.isEmpty() ? 2 : 0;
  }
  if (args[0] == QLatin1String("--version")) {
    out(QStringLiteral("doruzudo-admin %1\n").arg(QStringLiteral(DORUZUDO_VERSION)));
    return 0;
  }
  // The first registered command whose name matches exactly, letter case included, runs with the
  // rest of the arguments.
  for (const auto* c : commands()) {
    if (c->name == args[0]) return c->run(args.mid(1));
  }
  err(QStringLiteral("doruzudo-admin: unknown command '%1' (see --help)\n").arg(args[0]));
  return 2;
}
