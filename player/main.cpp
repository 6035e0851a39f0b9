// sondari: the recordings browser. Searches the recorded calls in the call
// database of the dialer's PathBD, stores comments, exports the list and
// plays the recordings. Several copies may run at once, also beside the
// dialer.
#include <QApplication>
#include <QIcon>
#include <QTextStream>
#include <cstdio>
#include <optional>

#include "common/command_line.h"
#include "common/process_env.h"
#include "common/qt_scheduler.h"
#include "common/settings_store.h"
#include "player/main_form.h"
#include "player/qt_media_player.h"
#include "player/waveform_decoder.h"

namespace {

const char* kHelp =
    "Usage: sondari [OPTIONS]\n"
    "Sondari, the recordings browser of Doruzudo: finds the recorded calls by\n"
    "date, time, campaign, comment, channel label or number, stores comments,\n"
    "exports the list and plays the recordings (WAV and MP3).\n\n"
    "  --help, --version\n\n"
    "The call database is vantor.db in the folder PathBD and the recordings lie\n"
    "under PathGravacoes, both read from the dialer's settings (page\n"
    "\"Configurações\" changes them).\n"
    "Settings: $DORUZUDO_SETTINGS, else ~/.config/VantorDoruzudo/settings.db.\n";

// Reads the command line; returns an exit status when the program is to end.
std::optional<int> parse(int argc, char** argv) {
  QStringList args;
  for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  QTextStream out(stdout), err(stderr);
  doruzudo::CommandLine line(QStringLiteral("sondari"), QString::fromUtf8(kHelp));
  line.addFlag(QStringLiteral("version"));
  if (const auto rc = line.parse(args, out, err)) return rc;
  if (line.isSet(QStringLiteral("version"))) {
    out << "sondari " << DORUZUDO_VERSION << "\n";
    return 0;
  }
  if (!line.positional().isEmpty()) {
    return line.usageError(QStringLiteral("unexpected argument '%1'").arg(line.positional()[0]),
                           err);
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace doruzudo;
  if (const auto rc = parse(argc, argv)) return *rc;
  prepareProcessEnvironment();
  // Recordings play through GStreamer unless another backend is asked for.
  if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "gstreamer");
  QApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("sondari"));
  QCoreApplication::setApplicationVersion(QStringLiteral(DORUZUDO_VERSION));
  // The menu entry and icon installed with the program.
  QGuiApplication::setDesktopFileName(QStringLiteral("br.com.quorix.Sondari"));
  QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("br.com.quorix.Sondari")));

  auto store = SettingsStore::openDefault();
  if (!store) {
    std::fprintf(stderr, "sondari: %s\n", qPrintable(store.message()));
    return 1;
  }
  QtScheduler scheduler;
  PlayerSession session(*store);
  QtPlayerDialogs dialogs;
  PlayerServices services{&session, &scheduler, &dialogs,
                          [] { return std::make_unique<QtMediaPlayer>(); },
                          [] { return std::make_unique<QtWaveformDecoder>(); }};
  TMainForm form(services);
  form.show();
  form.FormCreate();
  return app.exec();
}
