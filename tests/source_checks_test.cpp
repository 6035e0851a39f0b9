// Whole-tree checks on the production sources.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <vector>

namespace {

bool isProductionSource(const QString& path) {
  if (!(path.endsWith(QLatin1String(".cpp")) || path.endsWith(QLatin1String(".h")))) return false;
  if (path.endsWith(QLatin1String("_test.cpp"))) return false;
  for (const char* folder : {"/tests/", "/bench/", "/build"}) {
    if (path.contains(QLatin1String(folder))) return false;
  }
  return true;
}

// Time comes from the Scheduler only: nothing else may read the clock, create
// a timer or sleep, so that every timed behaviour runs in virtual time.
TEST(SourceChecks, NoDirectClockOrTimerOutsideTheSchedulerAdapter) {
  const QString root = QStringLiteral(DORUZUDO_SOURCE_DIR);
  const QRegularExpression forbidden(QStringLiteral(
      R"(\bQTimer\b|QDateTime::current|QDate::currentDate|QTime::currentTime|)"
      R"(std::chrono::\w+::now|\bu?sleep\s*\(|sleep_for|sleep_until|QThread::\w*sleep)"));
  const QStringList allowed = {QStringLiteral("/common/qt_scheduler.cpp"),
                               QStringLiteral("/common/qt_scheduler.h")};
  QStringList offenders;
  QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QString relative = path.mid(root.size());
    if (!isProductionSource(relative) || allowed.contains(relative)) continue;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    int lineNo = 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
      ++lineNo;
      const QString text = QString::fromUtf8(line);
      if (text.trimmed().startsWith(QLatin1String("//"))) continue;
      if (forbidden.match(text).hasMatch()) {
        offenders << QStringLiteral("%1:%2: %3").arg(relative).arg(lineNo).arg(text.trimmed());
      }
    }
  }
  EXPECT_TRUE(offenders.isEmpty()) << offenders.join(QLatin1Char('\n')).toStdString();
}

// The layers: which folders the files of a folder may include from. A folder
// may always include its own files; test files (and the fakes beside them)
// may also include the shared test helpers of tests/. The most specific
// folder of a file decides.
struct Layer {
  const char* folder;
  std::vector<const char*> mayInclude;
};

const std::vector<Layer>& layers() {
  static const std::vector<Layer> table = {
      {"common/", {}},
      {"dialer/line/tones/", {}},
      {"dialer/line/hid/", {"common/"}},
      {"dialer/line/audio/", {"common/", "dialer/line/tones/"}},
      {"dialer/line/speech/", {"common/", "dialer/line/audio/"}},
      {"dialer/line/recording/", {"common/", "dialer/line/audio/", "dialer/line/tones/"}},
      {"dialer/engine/", {"common/", "dialer/line/"}},
      {"dialer/campaigns/", {"common/", "dialer/line/", "dialer/engine/"}},
      {"sim/", {"common/", "dialer/line/", "dialer/engine/"}},
      {"dialer/shell/ui/",
       {"common/", "dialer/line/", "dialer/engine/", "dialer/campaigns/", "dialer/shell/", "sim/"}},
      {"dialer/shell/", {"common/", "dialer/line/", "dialer/engine/", "dialer/campaigns/", "sim/"}},
      {"player/", {"common/"}},
      {"tools/", {"common/", "dialer/", "sim/"}},
      {"bench/", {"common/", "dialer/", "sim/", "player/"}},
      {"tests/", {"common/", "dialer/", "sim/", "player/"}},
  };
  return table;
}

// Outside libraries a pure module must not see.
const QRegularExpression& impureHeaders() {
  static const QRegularExpression re(
      QStringLiteral(R"(^<(Q\w*|Qt\w*/.*|portaudio\.h|espeak-ng/.*|hidapi/.*|sndfile\.h|)"
                     R"(samplerate\.h|alsa/.*|libudev\.h)>)"));
  return re;
}

const Layer* layerOf(const QString& relative) {
  const Layer* best = nullptr;
  for (const Layer& layer : layers()) {
    const QString folder = QString::fromLatin1(layer.folder);
    if (relative.startsWith(folder) && (!best || folder.size() > int(qstrlen(best->folder)))) {
      best = &layer;
    }
  }
  return best;
}

bool isTestSupport(const QString& relative) {
  const QString name = relative.section(QLatin1Char('/'), -1);
  return name.endsWith(QLatin1String("_test.cpp")) || name.startsWith(QLatin1String("fake_")) ||
         name.contains(QLatin1String("testing")) || name.contains(QLatin1String("fixture"));
}

// The forbidden includes of one file: "path:line: include", or empty.
QStringList layeringFaults(const QString& relative, const QByteArray& text) {
  const Layer* layer = layerOf(relative);
  if (!layer) return {};
  static const QRegularExpression include(QStringLiteral(R"(^\s*#\s*include\s*([<"][^>"]+[>"]))"));
  QStringList faults;
  int lineNo = 0;
  for (const QByteArray& line : text.split('\n')) {
    ++lineNo;
    const auto m = include.match(QString::fromUtf8(line));
    if (!m.hasMatch()) continue;
    const QString target = m.captured(1);
    bool allowed = true;
    if (target.startsWith(QLatin1Char('"'))) {
      const QString path = target.mid(1, target.size() - 2);
      if (path.contains(QLatin1Char('/'))) {
        allowed = path.startsWith(QLatin1String(layer->folder));
        for (const char* folder : layer->mayInclude) {
          allowed = allowed || path.startsWith(QLatin1String(folder));
        }
        // Tests may use the shared helpers, and the line modules to make
        // their fixtures (a recording made by the recorder's own writer).
        allowed = allowed ||
                  (isTestSupport(relative) && (path.startsWith(QLatin1String("tests/")) ||
                                               path.startsWith(QLatin1String("dialer/line/"))));
        // A lower folder never reaches into one nested under it (a benchmark
        // of the window's pages is no lower folder).
        if (allowed && path.startsWith(QLatin1String("dialer/shell/ui/")) &&
            !relative.startsWith(QLatin1String("dialer/shell/ui/")) &&
            !relative.startsWith(QLatin1String("bench/"))) {
          allowed = false;
        }
      }
    } else if (QLatin1String(layer->folder) == QLatin1String("dialer/line/tones/")) {
      allowed = !impureHeaders().match(target).hasMatch();
    }
    if (!allowed) faults << QStringLiteral("%1:%2: %3").arg(relative).arg(lineNo).arg(target);
  }
  return faults;
}

}  // namespace

// Each folder includes only from the layers below it; nothing includes the
// benchmarks or the tools; the tone decoder sees no outside library.
TEST(SourceChecks, IncludesFollowTheLayers) {
  const QString root = QStringLiteral(DORUZUDO_SOURCE_DIR) + QLatin1Char('/');
  QStringList faults;
  for (const char* folder : {"common", "dialer", "sim", "player", "tools", "bench", "tests"}) {
    QDirIterator it(root + QLatin1String(folder), {"*.cpp", "*.h"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
      faults << layeringFaults(path.mid(root.size()), file.readAll());
    }
  }
  EXPECT_TRUE(faults.isEmpty()) << "includes against the layers:\n"
                                << faults.join(QLatin1Char('\n')).toStdString();
}

// The check itself: a table of files and includes it must refuse or accept.
TEST(SourceChecks, LayeringCheckRefusesIncludesAgainstTheLayers) {
  struct Case {
    const char* file;
    const char* include;
    bool refused;
  };
  const Case cases[] = {
      {"common/settings_store.cpp", "\"dialer/engine/engine.h\"", true},
      {"common/settings_store.cpp", "\"common/status.h\"", false},
      {"dialer/line/tones/tone_decoder.cpp", "<QString>", true},
      {"dialer/line/tones/tone_decoder.cpp", "<portaudio.h>", true},
      {"dialer/line/tones/tone_decoder.cpp", "<espeak-ng/speak_lib.h>", true},
      {"dialer/line/tones/tone_decoder.cpp", "<hidapi/hidapi.h>", true},
      {"dialer/line/tones/tone_decoder.cpp", "<sndfile.h>", true},
      {"dialer/line/tones/tone_decoder.cpp", "\"common/status.h\"", true},
      {"dialer/line/tones/tone_decoder.cpp", "<vector>", false},
      {"dialer/line/audio/monitor_tap.cpp", "\"dialer/line/tones/goertzel.h\"", false},
      {"dialer/line/audio/monitor_tap.cpp", "\"dialer/line/speech/voice.h\"", true},
      {"dialer/line/hid/line_port.cpp", "\"dialer/line/audio/channel_audio.h\"", true},
      {"dialer/engine/channel.cpp", "\"dialer/campaigns/mail_sender.h\"", true},
      {"dialer/engine/channel.cpp", "\"dialer/line/hid/line_port.h\"", false},
      {"dialer/engine/channel_test.cpp", "\"tests/testing.h\"", false},
      {"dialer/engine/channel.cpp", "\"tests/testing.h\"", true},
      {"dialer/campaigns/mail_sender.h", "\"common/mail_port.h\"", false},
      {"sim/far_end.cpp", "\"dialer/shell/dialer_app.h\"", true},
      {"dialer/shell/dialer_app.cpp", "\"dialer/shell/ui/main_window.h\"", true},
      {"dialer/shell/ui/main_window.cpp", "\"dialer/shell/dialer_app.h\"", false},
      {"dialer/shell/main.cpp", "\"tools/admin_command.h\"", true},
      {"player/main.cpp", "\"dialer/engine/engine.h\"", true},
      {"tools/admin_main.cpp", "\"bench/bench_tones.cpp\"", true},
      {"bench/bench_tones.cpp", "\"tools/admin_command.h\"", true},
  };
  for (const Case& c : cases) {
    const QByteArray text = QByteArray("#include ") + c.include + "\n";
    EXPECT_EQ(!layeringFaults(QString::fromLatin1(c.file), text).isEmpty(), c.refused)
        << c.file << " " << c.include;
  }
}
