// SpeechPage: the page "C<n>" of one channel's spoken text (eight instances).
//
// The memo MemoC<n> is the channel's text: every change stores it
// (MemoC<n>Change). Three buttons insert a Portuguese block, an English block
// or a pause at the caret; "Teste Play" has the test voice speak the memo on
// the PC's output and "Stop" stops it; the rate and volume sliders store
// their value and give it to the channel's voice and to the test voice, and
// their labels show what the channel's voice took. The level bar and lbVUC<n>
// follow the test voice on every page, whichever page started it; at the
// end of its speech every page's Stop is disabled and Play enabled. Channel
// 1's page copies its text to the other seven ("Copiar texto para todos
// canais").
//
// Memo line breaks are stored as CR LF, the stored texts' form.
//
// Threads: main thread only.
#pragma once

#include <QWidget>

#include "dialer/shell/ui/channel_controls.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSlider;

namespace doruzudo {

class TestVoice;
class Voice;

class SpeechPage : public QWidget {
  Q_OBJECT

 public:
  // `channelVoice` (may be null) is read back for the rate and volume labels.
  SpeechPage(const PageContext& context, int n, TestVoice& testVoice, Voice* channelVoice,
             QWidget* parent = nullptr);
  ~SpeechPage() override;

  int channel() const { return n_; }
  void refresh();

  // The insert buttons' texts (line breaks as "\n").
  static QString portugueseBlock();
  static QString englishBlock();
  static QString pause();

 private:
  void build();
  void connectControls();
  // Replaces the memo's selection with `text`; the caret then goes to the
  // start of line `lineOffset` counted from the line the insertion began on.
  void insert(const QString& text, int lineOffset);
  void play();
  void stop();
  void showLevel(int level);
  void speechEnded();
  void showVoice();

  PageContext context_;
  const int n_;
  TestVoice& testVoice_;
  Voice* channelVoice_;
  int editorsObserver_ = 0;
  int voiceListener_ = 0;
  QPlainTextEdit* Memo_ = nullptr;
  QPushButton* btPlay_ = nullptr;
  QPushButton* btStop_ = nullptr;
  QSlider* tbRate_ = nullptr;
  QSlider* tbVolume_ = nullptr;
  QLabel* lbRate_ = nullptr;
  QLabel* lbVolume_ = nullptr;
  QProgressBar* ProgressBar_ = nullptr;
  QLabel* lbVU_ = nullptr;
};

// The memo's text as stored (CR LF line breaks) and as shown (LF).
QString storedMemoText(const QString& shown);
QString shownMemoText(const QString& stored);

}  // namespace doruzudo
