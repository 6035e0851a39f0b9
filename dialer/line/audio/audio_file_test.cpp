/*
 * Tests the readers and the writer on signals built with synth. The cases cover a stereo file
 * whose first channel must survive conversion to 8000 Hz, a WAV round trip, level and length after
 * resampling, and the file and reason in each failure. They also cover the inclusive rate bounds
 * of both readers, and raw PCM read at its own rate.
 */
#include "dialer/line/audio/audio_file.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <QFile>
#include <cmath>

#include "dialer/line/tones/dtmf_detector.h"
#include "dialer/line/tones/signal_synth.h"
#include "tests/testing.h"

namespace doruzudo {
namespace {

// A stereo file at 44.1 kHz: a DTMF key on the left, noise on the right.
QString writeStereo(const testing::TempDir& dir) {
  // Left channel: 100 ms of silence, 80 ms of key 7, then 100 ms of silence, 280 ms in all. The
  // right channel is noise of the same length, interleaved left then right in each frame.
  synth::Signal left(44100), right(44100);
  left.silence(100).dtmf({'7', -10, -10, 0, 0}, 80).silence(100);
  right.silence(left.ms()).addNoise(synth::Noise::White, -10, 1);
  const auto l = left.pcm(), r = right.pcm();
  std::vector<int16_t> frames;
  for (size_t i = 0; i < l.size(); ++i) frames.push_back(l[i]), frames.push_back(r[i]);
  const QString path = dir.file(QStringLiteral("stereo.wav"));
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
  EXPECT_NE(f, nullptr);
  sf_writef_short(f, frames.data(), static_cast<sf_count_t>(l.size()));
  sf_close(f);
  return path;
}

TEST(AudioFile, ReadsTheFirstChannelAtTheRateAsked) {
  testing::TempDir dir;
  auto audio = readMonoAudio(writeStereo(dir), 8000);
  ASSERT_TRUE(audio.ok()) << audio.message().toStdString();
  EXPECT_EQ(audio->rate, 8000);
  EXPECT_EQ(audio->source_rate, 44100);
  EXPECT_EQ(audio->source_channels, 2);
  // 0.28 s at 8000 Hz is 2240 samples; the key starts after 100 ms of silence, at sample 800.
  EXPECT_NEAR(static_cast<double>(audio->samples.size()), 0.28 * 8000, 2);
  std::string keys;
  DtmfDetector d;
  d.setCallback([&](char key, int64_t start) {
    keys += key;
    EXPECT_NEAR(start, 800, 40);
  });
  d.process(audio->samples);
  EXPECT_EQ(keys, "7");  // the noisy right channel would hide it
}

TEST(AudioFile, RoundTripThroughWavKeepsTheSamples) {
  testing::TempDir dir;
  synth::Signal s;
  s.tone(425, -10, 200);
  const auto pcm = s.pcm();
  const QString path = dir.file(QStringLiteral("tone.wav"));
  ASSERT_TRUE(writeWav(path, pcm, 8000).ok());
  auto back = readMonoAudio(path, 0);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back->rate, 8000);
  // Rate 0 keeps the file's 8000 Hz, so nothing is converted and the samples match exactly.
  EXPECT_EQ(back->samples, pcm);
}

TEST(AudioFile, ResamplingKeepsLevelAndLength) {
  synth::Signal s(48000);
  s.tone(1000, -10, 500);
  const auto out = resample(s.pcm(), 48000, 8000);
  // 500 ms at 48000 Hz becomes 4000 samples; the level is taken on samples 400 to 3600, leaving
  // out 50 ms at each end.
  EXPECT_NEAR(static_cast<double>(out.size()), 4000, 2);
  EXPECT_NEAR(synth::levelDbm0(std::span<const int16_t>(out).subspan(400, 3200)), -10, 0.1);
}

TEST(AudioFile, FailuresNameTheFileAndTheReason) {
  testing::TempDir dir;
  const QString garbage = dir.file(QStringLiteral("garbage.wav"));
  testing::writeFile(garbage, "not a sound file at all");
  const QString empty = dir.file(QStringLiteral("empty.raw"));
  testing::writeFile(empty, "");
  struct Case {
    QString path;
    bool raw;
    const char* reason;
  };
  // A directory path exists but is not a regular file, so it cannot be read. The empty raw file
  // has fewer than two bytes, so it holds no audio.
  for (const auto& c : {Case{dir.file(QStringLiteral("missing.wav")), false, "no such file"},
                        Case{garbage, false, "not a readable sound file"},
                        Case{dir.path(), false, "cannot be read"}, Case{empty, true, "no audio"}}) {
    auto got = c.raw ? readRawPcm(c.path, 8000) : readMonoAudio(c.path);
    ASSERT_FALSE(got.ok()) << c.reason;
    EXPECT_TRUE(got.message().contains(c.path)) << got.message().toStdString();
    EXPECT_TRUE(got.message().contains(QString::fromLatin1(c.reason)))
        << got.message().toStdString();
  }
}

// A header saying 1 Hz once made the conversion allocate 2 GB for 128 KB of
// file (and abort on a larger one); as a message it held the call for ever.
TEST(AudioFile, ARateNoSoundFileHasIsRefusedBeforeAnyConversion) {
  testing::TempDir dir;
  // writeWav puts any rate in the header, so each bound and its neighbour can be read back. The
  // raw reader gets the same rates with 1024 bytes of data.
  const std::vector<int16_t> samples(64 * 1024, 1000);
  const struct {
    int rate;
    bool read;
  } cases[] = {{1, false}, {3999, false}, {4000, true}, {192000, true}, {192001, false}};
  for (const auto& c : cases) {
    const QString path = dir.file(QStringLiteral("r%1.wav").arg(c.rate));
    ASSERT_TRUE(writeWav(path, samples, c.rate).ok()) << c.rate;
    const auto audio = readMonoAudio(path, 8000);
    EXPECT_EQ(audio.ok(), c.read) << c.rate << ": " << audio.message().toStdString();
    if (!c.read) {
      EXPECT_TRUE(audio.message().contains(QStringLiteral("a sample rate of %1 Hz").arg(c.rate)))
          << audio.message().toStdString();
    }
    const QString raw = dir.file(QStringLiteral("r%1.raw").arg(c.rate));
    testing::writeFile(raw, QByteArray(1024, '\1'));
    EXPECT_EQ(readRawPcm(raw, c.rate, 8000).ok(), c.read) << c.rate;
  }
}

TEST(AudioFile, ReadsRawPcmAtItsRate) {
  testing::TempDir dir;
  synth::Signal s(16000);
  s.tone(425, -10, 250);
  const auto pcm = s.pcm();
  QByteArray bytes;
  // Low byte first, as readRawPcm expects.
  for (int16_t v : pcm) bytes.append(char(v & 0xff)).append(char((v >> 8) & 0xff));
  const QString path = dir.file(QStringLiteral("tone.raw"));
  testing::writeFile(path, bytes);
  auto audio = readRawPcm(path, 16000, 8000);
  ASSERT_TRUE(audio.ok());
  // 250 ms at 16000 Hz is 4000 samples, which is 2000 at 8000 Hz.
  EXPECT_NEAR(static_cast<double>(audio->samples.size()), 2000, 2);
}

}  // namespace
}  // namespace doruzudo
