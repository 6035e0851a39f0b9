// doruzudo-admin: command-line administration of the dialer's settings,
// database, campaigns, reports, line units, sound devices and tone analysis.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTextStream>
#include <cstdio>

#include "common/process_env.h"
#include "tools/admin_command.h"

int main(int argc, char** argv) {
  // Reports render text, which needs a GUI application; offscreen needs no display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  doruzudo::prepareProcessEnvironment();
  QGuiApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("doruzudo-admin"));
  QCoreApplication::setApplicationVersion(QStringLiteral(DORUZUDO_VERSION));
  QTextStream out(stdout), err(stderr);
  return doruzudo::admin::runAdmin(app.arguments().mid(1), out, err);
}
