// sondari: the recordings browser. Searches the recorded calls in the call
// database of the dialer's PathBD, stores comments, exports the list and
// plays the recordings. Several copies may run at once, also beside the
// dialer.
#include <QApplication>
#include <cstdio>
#include <cstring>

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

}  // namespace

int main(int argc, char** argv) {
  using namespace doruzudo;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (!std::strcmp(argv[i], "--version")) {
      std::printf("sondari %s\n", DORUZUDO_VERSION);
      return 0;
    }
    std::fprintf(stderr, "sondari: unknown option '%s' (see --help)\n", argv[i]);
    return 2;
  }
  prepareProcessEnvironment();
  // Recordings play through GStreamer unless another backend is asked for.
  if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "gstreamer");
  QApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("sondari"));
  QCoreApplication::setApplicationVersion(QStringLiteral(DORUZUDO_VERSION));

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
