// Fakes for the browser's tests: dialogs answered by the test, a player and a
// waveform decoder that only record what they are told. Header only; used by
// the *_test.cpp files of this folder.
#pragma once

#include <QDialog>
#include <deque>
#include <functional>

#include "player/media_player.h"
#include "player/player_dialogs.h"
#include "player/waveform_decoder.h"

namespace doruzudo::testing {

class FakeDialogs final : public PlayerDialogs {
 public:
  void inform(QWidget*, const QString& text) override { messages.push_back(text); }
  bool confirm(QWidget*, const QString& text) override {
    questions.push_back(text);
    if (answers.empty()) return false;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
  }
  QString exportFile(QWidget*) override { return exportTo; }
  QString chooseFolder(QWidget*, const QString& title, const QString&) override {
    folderTitles.push_back(title);
    return folder;
  }
  void showModal(QDialog& dialog) override {
    ++modalShown;
    if (onModal) onModal(dialog);
  }

  QStringList messages, questions, folderTitles;
  std::deque<bool> answers;  // for confirm(): true is OK
  QString exportTo, folder;
  int modalShown = 0;
  std::function<void(QDialog&)> onModal;
};

class FakePlayer final : public MediaPlayer {
 public:
  void load(const QString& file) override { loaded = file; }
  void play() override { setState(State::Playing); }
  void pause() override { setState(State::Paused); }
  void stop() override { setState(State::Stopped); }
  void seek(qint64 ms) override {
    seeks.push_back(ms);
    position_ = ms;
    Q_EMIT positionChanged(ms);
  }
  qint64 position() const override { return position_; }
  qint64 duration() const override { return duration_; }
  State state() const override { return state_; }
  void setVolume(int v) override { volume_ = v; }
  int volume() const override { return volume_; }

  // What the real player reports while it plays.
  void reportDuration(qint64 ms) {
    duration_ = ms;
    Q_EMIT durationChanged(ms);
  }
  void reportPosition(qint64 ms) {
    position_ = ms;
    Q_EMIT positionChanged(ms);
  }

  QString loaded;
  std::vector<qint64> seeks;

 private:
  void setState(State s) {
    state_ = s;
    Q_EMIT stateChanged(s);
  }
  State state_ = State::Stopped;
  qint64 position_ = 0, duration_ = 0;
  int volume_ = 100;
};

class FakeDecoder final : public WaveformDecoder {
 public:
  void decode(const QString& file) override { decoding = file; }
  QString decoding;
};

}  // namespace doruzudo::testing
