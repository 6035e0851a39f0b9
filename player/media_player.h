// MediaPlayer: the small player the playback window drives (load, play,
// pause, seek, position, state, volume). QtMediaPlayer plays through Qt
// Multimedia; tests use a fake.
//
// Positions and durations are in milliseconds; the volume goes from 0 to 100.
// Signals arrive on the thread that owns the player.
//
// Threads: main thread only.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace doruzudo {

class MediaPlayer : public QObject {
  Q_OBJECT

 public:
  enum class State { Stopped, Playing, Paused };

  using QObject::QObject;
  ~MediaPlayer() override = default;

  // Opens `file` (stopped, at its start).
  virtual void load(const QString& file) = 0;
  virtual void play() = 0;
  virtual void pause() = 0;
  virtual void stop() = 0;
  virtual void seek(qint64 ms) = 0;
  virtual qint64 position() const = 0;
  // 0 while unknown.
  virtual qint64 duration() const = 0;
  virtual State state() const = 0;
  virtual void setVolume(int volume) = 0;
  virtual int volume() const = 0;

 Q_SIGNALS:
  void positionChanged(qint64 ms);
  void durationChanged(qint64 ms);
  void stateChanged(doruzudo::MediaPlayer::State state);
  // Played to the end (the state is then Stopped).
  void finished();
  // The file cannot be played.
  void failed(const QString& message);
};

// Makes a player for a new playback window.
using MediaPlayerFactory = std::function<std::unique_ptr<MediaPlayer>()>;

}  // namespace doruzudo
