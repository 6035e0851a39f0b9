// TPlay2Form: the playback window of one recording. A modal tool window of
// 350 x 380 centred on the browser: on top the player (the waveform, which
// seeks where it is clicked, a position slider with the time, play/pause and
// the volume, 50 at start), below a panel with the recording's data and a
// button "Fechar" (the window may have no title bar to close it by).
//
// It starts playing the file as soon as it opens and stops when it closes.
// The player's own errors are shown in the waveform's place, never as a
// dialog.
//
// Threads: main thread only.
#pragma once

#include <QDialog>
#include <memory>

#include "common/call_database.h"
#include "player/media_player.h"
#include "player/waveform_decoder.h"

class QLabel;
class QPushButton;
class QSlider;

namespace doruzudo {

class WaveformView;

class TPlay2Form final : public QDialog {
  Q_OBJECT

 public:
  static inline const QString kCaption = QStringLiteral("Quorix Doruzudo - Player");
  static constexpr int kStartVolume = 50;

  TPlay2Form(const RecordingRow& recording, const QString& file,
             std::unique_ptr<MediaPlayer> player, std::unique_ptr<WaveformDecoder> decoder,
             QWidget* parent = nullptr);
  ~TPlay2Form() override;

  MediaPlayer& player() { return *player_; }
  WaveformView& waveform() { return *waveform_; }
  // The transport controls' handlers.
  void playPauseClick();
  void positionMoved(int ms);
  void volumeChanged(int volume);

 protected:
  void done(int result) override;

 private:
  QWidget* buildPlayer();
  QWidget* buildPanel(const RecordingRow& recording, const QString& file);
  void showPosition(qint64 ms);
  void showState(MediaPlayer::State state);

  std::unique_ptr<MediaPlayer> player_;
  std::unique_ptr<WaveformDecoder> decoder_;
  QString file_;
  WaveformView* waveform_ = nullptr;
  QPushButton* btPlay_ = nullptr;
  QSlider* tbPosicao_ = nullptr;
  QLabel* lbTempo_ = nullptr;
  QSlider* tbVolume_ = nullptr;
};

}  // namespace doruzudo
