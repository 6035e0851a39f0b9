// QtMediaPlayer: MediaPlayer over QMediaPlayer and a QAudioOutput on the
// default output device (Qt Multimedia, GStreamer backend). Plays WAV and MP3.
//
// Threads: main thread only.
#pragma once

#include <memory>

#include "player/media_player.h"

class QAudioOutput;
class QMediaPlayer;

namespace doruzudo {

class QtMediaPlayer final : public MediaPlayer {
  Q_OBJECT

 public:
  explicit QtMediaPlayer(QObject* parent = nullptr);
  ~QtMediaPlayer() override;

  void load(const QString& file) override;
  void play() override;
  void pause() override;
  void stop() override;
  void seek(qint64 ms) override;
  qint64 position() const override;
  qint64 duration() const override;
  State state() const override;
  void setVolume(int volume) override;
  int volume() const override;

 private:
  QAudioOutput* output_;
  QMediaPlayer* player_;
};

}  // namespace doruzudo
