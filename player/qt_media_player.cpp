/*
 * Implements the abstract player on Qt Multimedia, with a QMediaPlayer feeding a QAudioOutput,
 * both owned as Qt children. The constructor relays Qt's position, duration, state, end-of-media
 * and error signals as the abstract player's own. Volume is translated between the interface's
 * 0..100 integer and the output's 0.0..1.0 float.
 */
#include "player/qt_media_player.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QUrl>
#include <algorithm>
#include <cmath>

namespace doruzudo {

QtMediaPlayer::QtMediaPlayer(QObject* parent)
    : MediaPlayer(parent), output_(new QAudioOutput(this)), player_(new QMediaPlayer(this)) {
  player_->setAudioOutput(output_);
  connect(player_, &QMediaPlayer::positionChanged, this, &MediaPlayer::positionChanged);
  connect(player_, &QMediaPlayer::durationChanged, this, &MediaPlayer::durationChanged);
  connect(player_, &QMediaPlayer::playbackStateChanged, this,
          [this] { Q_EMIT stateChanged(state()); });
  connect(player_, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus s) {
    if (s == QMediaPlayer::EndOfMedia) Q_EMIT finished();
  });
  connect(player_, &QMediaPlayer::errorOccurred, this,
          [this](QMediaPlayer::Error, const QString& message) { Q_EMIT failed(message); });
}

QtMediaPlayer::~QtMediaPlayer() {
  player_->stop();
}

void QtMediaPlayer::load(const QString& file) {
  // An absolute path makes fromLocalFile build a full file URL even for a relative argument.
  player_->setSource(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()));
}

void QtMediaPlayer::play() {
  player_->play();
}

void QtMediaPlayer::pause() {
  player_->pause();
}

void QtMediaPlayer::stop() {
  player_->stop();
}

void QtMediaPlayer::seek(qint64 ms) {
  player_->setPosition(ms);
}

qint64 QtMediaPlayer::position() const {
  return player_->position();
}

qint64 QtMediaPlayer::duration() const {
  return player_->duration();
}

MediaPlayer::State QtMediaPlayer::state() const {
  switch (player_->playbackState()) {
    case QMediaPlayer::PlayingState:
      return State::Playing;
    case QMediaPlayer::PausedState:
      return State::Paused;
    // StoppedState, and any other state, maps to Stopped.
    default:
      return State::Stopped;
  }
}

void QtMediaPlayer::setVolume(int volume) {
  // Out-of-range values are clamped first, so 150 becomes 1.0 and -5 becomes 0.0.
  output_->setVolume(static_cast<float>(std::clamp(volume, 0, 100)) / 100.0f);
}

int QtMediaPlayer::volume() const {
  // Rounding rather than truncation keeps round trips exact: a stored value just below 0.29 gives
  // 29, not 28.
  return static_cast<int>(std::lround(output_->volume() * 100.0f));
}

}  // namespace doruzudo
