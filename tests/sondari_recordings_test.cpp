// Recordings as the dialer's recorder writes them (WAV and MP3, at the rates
// it offers), played to their end and drawn as a waveform by the browser's
// player through Qt Multimedia (GStreamer), headless, in real time.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <cmath>
#include <numbers>

#include "dialer/line/audio/call_recorder_file.h"
#include "player/qt_media_player.h"
#include "player/waveform_decoder.h"
#include "tests/testing.h"

namespace doruzudo {
namespace {

using testing::TempDir;

// A second of 440 Hz at the recorder's rate, in its own format, in a file of
// its own (the recorder never writes over a file). Empty when it failed.
QString record(const TempDir& dir, const RecordFormat& format) {
  const QString path = dir.file(
      QStringLiteral("CANAL 1-11122026-090000-%1").arg(format.sampleRate) + format.extension());
  auto file = RecordingFile::create(path, format);
  EXPECT_TRUE(file.ok()) << file.message().toStdString();
  if (!file) return {};
  std::vector<int16_t> samples(format.sampleRate);
  for (size_t i = 0; i < samples.size(); ++i) {
    samples[i] =
        static_cast<int16_t>(8000 * std::sin(2 * std::numbers::pi * 440 * i / format.sampleRate));
  }
  EXPECT_TRUE((*file)->write(samples).ok());
  EXPECT_TRUE((*file)->close().ok());
  return path;
}

// Real time: the machine may be busy, so the waits are generous and end as
// soon as the signal comes.
constexpr int kWaitMs = 60000;

TEST(SondariRecordings, RecordingsOfTheRecorderPlayToTheEndAndDecodeIntoAWaveform) {
  TempDir dir;
  const RecordFormat formats[] = {
      {RecordFormat::Kind::Wave, 8000, 0},
      {RecordFormat::Kind::Mp3, 8000, 24},
      {RecordFormat::Kind::Mp3, 22050, 32},
  };
  for (const RecordFormat& format : formats) {
    const QString path = record(dir, format);
    ASSERT_FALSE(path.isEmpty());
    SCOPED_TRACE(path.toStdString());

    QtWaveformDecoder decoder;
    QSignalSpy decoded(&decoder, &WaveformDecoder::decoded);
    QSignalSpy decodeFailed(&decoder, &WaveformDecoder::failed);
    decoder.decode(path);
    ASSERT_TRUE(decoded.wait(kWaitMs)) << decodeFailed.value(0).value(0).toString().toStdString();
    const auto wave = decoded.at(0).at(0).value<Waveform>();
    // MP3 adds its encoder delay and padding.
    EXPECT_NEAR(static_cast<double>(wave.durationMs), 1000.0, 150.0);
    float highest = 0;
    for (const Peak& p : wave.blocks) highest = std::max(highest, p.high);
    EXPECT_NEAR(highest, 8000.0 / 32768.0, 0.06);

    QtMediaPlayer player;
    QSignalSpy finished(&player, &MediaPlayer::finished);
    QSignalSpy failed(&player, &MediaPlayer::failed);
    player.setVolume(50);
    EXPECT_EQ(player.volume(), 50);
    player.load(path);
    player.play();
    ASSERT_TRUE(finished.wait(kWaitMs)) << failed.value(0).value(0).toString().toStdString();
    EXPECT_TRUE(failed.isEmpty());
    EXPECT_NEAR(static_cast<double>(player.duration()), 1000.0, 150.0);
  }
}

TEST(SondariRecordings, AFileThatIsNoRecordingFailsQuietly) {
  TempDir dir;
  const QString path = dir.file("x.wav");
  testing::writeFile(path, "not a sound");
  QtWaveformDecoder decoder;
  QSignalSpy failed(&decoder, &WaveformDecoder::failed);
  decoder.decode(path);
  EXPECT_TRUE(failed.wait(kWaitMs));
}

}  // namespace
}  // namespace doruzudo
