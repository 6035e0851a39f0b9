// doruzudo-admin tones: runs the channel's tone decoder over a sound file and
// prints its events, one JSON object a line.
#include <algorithm>
#include <vector>

#include "dialer/line/audio/audio_file.h"
#include "dialer/line/tones/tone_decoder.h"
#include "tools/admin_command.h"

namespace doruzudo::admin {
namespace {

// Runs the dialer's tone decoder over a sound file and prints each event it reports as one JSON
// line. runTones checks the arguments and reads the file, either as headerless PCM with --rate or
// through the audio reader, converting it to the decoder's rate. analyse hooks the four decoder
// callbacks to collect a sample position and a JSON line for each event, feeds the audio plus a
// stretch of silence, then sorts the lines by position.
const char* kHelp =
    "Usage: doruzudo-admin tones analyze FILE [--rate HZ]\n"
    "Reads FILE (WAV, MP3 or another format libsndfile knows; any rate; the first\n"
    "channel), converts it to 8000 Hz, runs the dialer's tone decoder over it and\n"
    "prints its events in the order of their positions, one JSON object a line:\n"
    "  {\"event\":\"dtmf\",\"at_ms\":1200,\"key\":\"5\"}\n"
    "  {\"event\":\"frequency\",\"at_ms\":300,\"frequency\":425.0,\"second_frequency\":0.0,"
    "\"duration_ms\":1000}\n"
    "  {\"event\":\"silence_start\",\"at_ms\":1300}\n"
    "  {\"event\":\"silence_end\",\"at_ms\":5300,\"duration_ms\":4000}\n"
    "at_ms is the key's or the burst's start, the silence's start, or the silence's\n"
    "end (where sound returned). A burst still sounding when the file ends is\n"
    "reported as ending there.\n\n"
    "Options:\n"
    "  --rate HZ   FILE is headerless 16-bit little-endian mono PCM at HZ\n"
    "  -h, --help  this text\n"
    "Exit status: 0 done, 1 the file could not be read, 2 wrong arguments.\n";

// One output line, with the sample position kept so that lines can be sorted.
struct Line {
  int64_t at;  // samples
  QString json;
};

// Turns a sample count at 8000 Hz into milliseconds, 8 samples to the millisecond: 12 samples give
// 1.5, which llround rounds to 2.
QString ms(int64_t samples) {
  return QString::number(std::llround(samples / 8.0));
}

std::vector<Line> analyse(const std::vector<int16_t>& samples) {
  std::vector<Line> lines;
  ToneDecoder decoder;
  ToneDecoder::Callbacks cb;
  // The key arrives as a character code and is printed as that character.
  cb.dtmf = [&](int key, int64_t at) {
    lines.push_back({at, QStringLiteral("{\"event\":\"dtmf\",\"at_ms\":%1,\"key\":\"%2\"}")
                             .arg(ms(at), QString(QChar(key)))});
  };
  cb.frequency = [&](double f, double f2, int duration, int64_t at) {
    // Frequencies are written with one decimal place, so 425 Hz prints as 425.0.
    lines.push_back({at, QStringLiteral("{\"event\":\"frequency\",\"at_ms\":%1,\"frequency\":%2,"
                                        "\"second_frequency\":%3,\"duration_ms\":%4}")
                             .arg(ms(at), QString::number(f, 'f', 1), QString::number(f2, 'f', 1))
                             .arg(duration)});
  };
  cb.silence_start = [&](int64_t at) {
    lines.push_back({at, QStringLiteral("{\"event\":\"silence_start\",\"at_ms\":%1}").arg(ms(at))});
  };
  cb.silence_end = [&](int64_t at, int duration) {
    lines.push_back(
        {at, QStringLiteral("{\"event\":\"silence_end\",\"at_ms\":%1,\"duration_ms\":%2}")
                 .arg(ms(at))
                 .arg(duration)});
  };
  decoder.setCallbacks(cb);
  decoder.process(samples);
  // 100 ms of digital silence lets a burst that lasts to the end of the file end.
  const std::vector<int16_t> tail(800, 0);
  decoder.process(tail);
  // Callbacks arrive in the decoder's own order, which need not follow the events' start
  // positions; the stable sort orders them by position and keeps the arrival order for equal
  // positions.
  std::stable_sort(lines.begin(), lines.end(),
                   [](const Line& a, const Line& b) { return a.at < b.at; });
  return lines;
}

}  // namespace

int runTones(const QStringList& args, Console& io) {
  CommandLine parser = groupCommandLine("tones", kHelp);
  parser.addValue(QStringLiteral("rate"));
  if (const auto rc = parser.parse(args, io.outStream(), io.errStream())) return *rc;
  const QStringList pos = parser.positional();
  // Both spellings of the subcommand are accepted.
  if (pos.size() != 2 ||
      (pos[0] != QLatin1String("analyze") && pos[0] != QLatin1String("analyse"))) {
    return parser.usageError(QStringLiteral("expected 'analyze FILE'"), io.errStream());
  }
  int raw_rate = 0;
  if (parser.isSet(QStringLiteral("rate"))) {
    bool ok = false;
    raw_rate = parser.value(QStringLiteral("rate")).toInt(&ok);
    // A rate is needed only for headerless PCM; its range is checked before the file is read.
    if (!ok || raw_rate < 1000 || raw_rate > 384000) {
      return parser.usageError(QStringLiteral("--rate wants a rate in Hz (1000 to 384000)"),
                               io.errStream());
    }
  }
  // Either way the samples come back converted to ToneDecoder::kRate, the rate that ms() assumes.
  auto audio = raw_rate > 0 ? readRawPcm(pos[1], raw_rate, ToneDecoder::kRate)
                            : readMonoAudio(pos[1], ToneDecoder::kRate);
  if (!audio) return io.failure("tones", audio.message());
  QString text;
  // The whole text is built first and then written in one call.
  for (const auto& line : analyse(audio->samples)) text += line.json + QLatin1Char('\n');
  io.out(text);
  return 0;
}
}  // namespace doruzudo::admin
