// doruzudo-make-sounds run as the build runs it, into a temporary folder.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include "dialer/line/audio/audio_file.h"
#include "dialer/line/speech/espeak_voice.h"
#include "dialer/line/speech/speech_synth.h"
#include "dialer/line/tones/tone_decoder.h"
#include "tests/testing.h"

namespace doruzudo {
namespace {

// The same twelve keys the generator writes; the loops below walk them up to the terminating NUL.
constexpr char kKeys[] = "0123456789*#";

struct Generated {
  int exitCode = -1;
  QString errors;
};

// Runs the built generator with `folder` as its one positional argument, followed by `extra`. A
// non-empty `espeakDataPath` is put in the child's ESPEAK_DATA_PATH, which points espeak-ng at
// that folder instead of its installed data.
Generated makeSounds(const QString& folder, const QStringList& extra = {},
                     const QString& espeakDataPath = {}) {
  QProcess process;
  if (!espeakDataPath.isEmpty()) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ESPEAK_DATA_PATH"), espeakDataPath);
    process.setProcessEnvironment(env);
  }
  process.start(QStringLiteral(DORUZUDO_MAKE_SOUNDS), QStringList{folder} + extra);
  // Waits at most two minutes; the exit code and stderr are read whether or not the process
  // finished in time.
  process.waitForFinished(120000);
  return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardError())};
}

// The keys the channel's decoder hears in `samples` (8000 Hz).
QString keysIn(const std::vector<int16_t>& samples) {
  QString keys;
  ToneDecoder decoder;
  ToneDecoder::Callbacks cb;
  // The decoder reports each key as a character code, so appending it builds the key string in the
  // order heard.
  cb.dtmf = [&](int key, int64_t) { keys += QChar(key); };
  decoder.setCallbacks(cb);
  decoder.process(samples);
  // 800 samples is 100 ms at 8000 Hz, enough trailing silence for the decoder to close and report
  // a tone that ends the buffer.
  decoder.process(std::vector<int16_t>(800, 0));  // let a key at the very end be reported
  return keys;
}

// The WAV header's format: channels, rate and bits per sample.
struct WavFormat {
  int channels = 0, rate = 0, bits = 0;
};

WavFormat wavFormat(const QString& path) {
  const QByteArray h = testing::readFile(path).left(44);
  // A short or non-RIFF/WAVE file yields all zeros, so the format checks fail with readable values
  // instead of reading past the data.
  if (h.size() < 44 || !h.startsWith("RIFF") || h.mid(8, 4) != "WAVE") return {};
  auto u16 = [&](int at) { return uint8_t(h[at]) | uint8_t(h[at + 1]) << 8; };
  // Canonical 44-byte header, little-endian: channels at 22, the 32-bit rate as two halves at 24
  // and 26, and bits per sample at 34. For example, 8000 is stored as 40 1F 00 00, giving 0x1F40 |
  // 0 << 16.
  return {u16(22), u16(24) | u16(26) << 16, u16(34)};
}

QStringList allFiles(const QString& root) {
  QStringList files;
  // 12 digit files plus 16 spoken files make 28 paths; "audio" and "Audio" are distinct folders on
  // case-sensitive file systems.
  for (const char* k = kKeys; *k; ++k)
    files << QStringLiteral("%1/digitos/%2.wav").arg(root, QChar::fromLatin1(*k));
  for (int n = 1; n <= 8; ++n) {
    files << QStringLiteral("%1/audio/TransC%2.wav").arg(root).arg(n)
          << QStringLiteral("%1/Audio/AudioCanal%2.wav").arg(root).arg(n);
  }
  return files;
}

class MakeSoundsTest : public ::testing::Test {
 protected:
  // Each test gets a fresh folder, so no test sees files another one wrote.
  testing::TempDir dir;
};

TEST_F(MakeSoundsTest, EveryFileIs8000HzMono16BitWav) {
  const Generated run = makeSounds(dir.path());
  ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
  for (const QString& file : allFiles(dir.path())) {
    const WavFormat f = wavFormat(file);
    EXPECT_EQ(f.channels, 1) << file.toStdString();
    EXPECT_EQ(f.rate, 8000) << file.toStdString();
    EXPECT_EQ(f.bits, 16) << file.toStdString();
  }
}

TEST_F(MakeSoundsTest, EachDigitFileDecodesToItsOwnKeyOnly) {
  ASSERT_EQ(makeSounds(dir.path()).exitCode, 0);
  for (const char* k = kKeys; *k; ++k) {
    const QString file = QStringLiteral("%1/digitos/%2.wav").arg(dir.path(), QChar::fromLatin1(*k));
    const Result<MonoAudio> audio = readMonoAudio(file, 8000);
    ASSERT_TRUE(audio.ok()) << audio.message().toStdString();
    // Exactly one key per file: the tone's tail and the 100 ms of silence must not produce a
    // second detection.
    EXPECT_EQ(keysIn(audio->samples), QString(QChar::fromLatin1(*k)));
  }
}

// The engine plays a number's digit files one right after the other: a
// repeated key must still be heard twice.
TEST_F(MakeSoundsTest, DigitFilesPlayedBackToBackKeepEveryKey) {
  ASSERT_EQ(makeSounds(dir.path()).exitCode, 0);
  // Repeated keys (00, 11, ##) only decode twice because each file ends in silence that separates
  // them.
  const QString number = QStringLiteral("0011*##9");
  std::vector<int16_t> line;
  for (QChar c : number) {
    const Result<MonoAudio> audio =
        readMonoAudio(QStringLiteral("%1/digitos/%2.wav").arg(dir.path(), c), 8000);
    ASSERT_TRUE(audio.ok());
    line.insert(line.end(), audio->samples.begin(), audio->samples.end());
  }
  EXPECT_EQ(keysIn(line), number);
}

TEST_F(MakeSoundsTest, SpokenFilesHoldSpeechWhenTheVoiceExists) {
  if (!speechDataInstalled() || !speechVoices().contains(QStringLiteral("pt-br")))
    GTEST_SKIP() << "no pt-br voice";
  ASSERT_EQ(makeSounds(dir.path()).exitCode, 0);
  for (const QString& name :
       {QStringLiteral("audio/TransC3.wav"), QStringLiteral("Audio/AudioCanal8.wav")}) {
    const Result<MonoAudio> audio = readMonoAudio(dir.file(name), 8000);
    ASSERT_TRUE(audio.ok());
    // More than 8000 samples rules out the one-second silence that is written when speech fails.
    EXPECT_GT(audio->samples.size(), 8000u) << name.toStdString();  // more than a second
    const auto peak = *std::max_element(audio->samples.begin(), audio->samples.end());
    // The generator scales speech peaks to those of a 0 dBm0 tone, so silent or unscaled output
    // falls below this bound.
    EXPECT_GT(peak, 10000) << name.toStdString();
  }
}

// A voice espeak-ng does not have, or no voice data at all (espeak-ng ends
// the process when it starts without them): the spoken files are a second of
// silence, a warning is printed, and the build goes on.
TEST_F(MakeSoundsTest, MissingVoiceGivesASecondOfSilenceAndAWarning) {
  testing::TempDir noData;
  const Generated missingVoice =
      makeSounds(dir.path(), {QStringLiteral("--voice"), QStringLiteral("xx-none")});
  // The empty temporary folder serves as both output and espeak-ng data path, so no voice data can
  // be found.
  const Generated missingData = makeSounds(noData.path(), {}, noData.path());
  for (const Generated& run : {missingVoice, missingData}) {
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains(QStringLiteral("warning"))) << run.errors.toStdString();
  }
  for (const QString& file : {dir.file(QStringLiteral("audio/TransC1.wav")),
                              noData.file(QStringLiteral("Audio/AudioCanal5.wav"))}) {
    const Result<MonoAudio> audio = readMonoAudio(file, 8000);
    ASSERT_TRUE(audio.ok()) << file.toStdString();
    // Exactly 8000 zero samples, the fallback that spoken() returns.
    EXPECT_EQ(audio->samples, std::vector<int16_t>(8000, 0)) << file.toStdString();
  }
  // Digit files need no speech, so they still decode correctly without voice data.
  EXPECT_EQ(keysIn(readMonoAudio(noData.file(QStringLiteral("digitos/5.wav")), 8000)->samples),
            QStringLiteral("5"));
}

TEST_F(MakeSoundsTest, WrongArgumentsAreRefused) {
  // A second positional argument is a usage error, which the usage text gives exit status 2.
  EXPECT_EQ(makeSounds(dir.path(), {QStringLiteral("extra")}).exitCode, 2);
}

}  // namespace
}  // namespace doruzudo
