/*
 * Builds one channel's speech page and keeps it in step with the stored settings and the shared
 * test voice. build() creates the widgets, refresh() copies the channel's editors into them, and
 * connectControls() then sends each user edit back through context_.run to the SettingsEditors in
 * stored (CR LF) form. Stored changes come back through the editors observer, and refresh()
 * rewrites a widget only when its value differs. The one TestVoice reports levels and its end to
 * every page's listener, while Play and Stop act on it from whichever page was clicked.
 */
#include "dialer/shell/ui/speech_page.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTextBlock>
#include <QVBoxLayout>

#include "dialer/line/speech/voice.h"
#include "dialer/shell/settings_editors.h"
#include "dialer/shell/test_voice.h"
#include "dialer/shell/ui/control_names.h"

namespace doruzudo {

namespace {

// The insert buttons of channel n: Portuguese, English, pause.
struct InsertNames {
  QString portuguese, english, pause;
};

// Channel 1 has its own names. Every other channel takes three consecutive Button numbers counting
// down: n = 2 gives Button4, Button3, Button2 and n = 8 gives Button22, Button21, Button20, so
// channels 2 to 8 share Button2 to Button22 without overlap.
InsertNames insertNames(int n) {
  if (n == 1) return {QStringLiteral("btPortuguesC1"), QStringLiteral("btInglesC1"), "Button1"};
  const auto button = [](int i) { return QStringLiteral("Button%1").arg(i); };
  return {button(3 * n - 2), button(3 * n - 3), button(3 * n - 4)};
}

// Arrow keys, page keys and ticks all move by the same step, so the volume slider goes 0, 5, 10 …
// 100.
QSlider* slider(int from, int to, int step, QWidget* parent) {
  auto* s = new QSlider(Qt::Horizontal, parent);
  s->setRange(from, to);
  s->setSingleStep(step);
  s->setPageStep(step);
  s->setTickInterval(step);
  s->setTickPosition(QSlider::TicksBelow);
  return s;
}

}  // namespace

QString storedMemoText(const QString& shown) {
  return QString(shown).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

// CR LF pairs are turned into LF before lone CRs are, so "a\r\nb" gives "a\nb" and not two line
// breaks; a lone CR, as in "a\rb", also becomes one LF.
QString shownMemoText(const QString& stored) {
  return QString(stored)
      .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
      .replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

// The inserted text is "\n", the opening tag, an empty line, the closing tag, then "\n". Counted
// from the caret's line, the empty line between the tags is two lines down, which is where
// insert(…, 2) puts the caret.
QString SpeechPage::portugueseBlock() {
  return QStringLiteral("\n<lang langid=\"416\">\n\n</lang>\n");
}

QString SpeechPage::englishBlock() {
  return QStringLiteral("\n<lang langid=\"409\">\n\n</lang>\n");
}

QString SpeechPage::pause() {
  return QStringLiteral("<silence msec=\"350\"/>");
}

SpeechPage::SpeechPage(const PageContext& context, int n, TestVoice& testVoice, Voice* channelVoice,
                       QWidget* parent)
    : QWidget(parent),
      context_(context),
      n_(n),
      testVoice_(testVoice),
      channelVoice_(channelVoice) {
  setObjectName(QStringLiteral("tsC%1").arg(n));
  // build() must come before refresh(), which fills the widgets it creates. Connecting only after
  // the first refresh keeps the loading of the stored values from reaching the change handlers.
  build();
  refresh();
  connectControls();
  editorsObserver_ = context_.editors.addObserver([this](int changed) {
    // A change reported as 0 refreshes every page; any other number refreshes only that channel's
    // page.
    if (changed == 0 || changed == n_) refresh();
  });
  voiceListener_ =
      testVoice_.addListener({[this](int level) { showLevel(level); }, [this] { speechEnded(); }});
}

// Both callbacks capture this, so they are removed before the page goes away.
SpeechPage::~SpeechPage() {
  context_.editors.removeObserver(editorsObserver_);
  testVoice_.removeListener(voiceListener_);
}

void SpeechPage::build() {
  auto* layout = new QHBoxLayout(this);
  Memo_ = new QPlainTextEdit(this);
  nameControl(Memo_, QStringLiteral("MemoC%1").arg(n_), QStringLiteral("Texto para voz"), n_);
  Memo_->setPlaceholderText(
      QStringLiteral("Digite aqui o texto que o Canal %1 fala quando a mensagem é \"Texto para "
                     "Voz\".")
          .arg(n_));
  layout->addWidget(Memo_, 1);

  auto* side = new QVBoxLayout;
  layout->addLayout(side);
  const auto button = [this](const QString& name, const QString& caption) {
    auto* b = new QPushButton(caption, this);
    nameControl(b, name, caption, n_);
    return b;
  };
  const InsertNames names = insertNames(n_);
  auto* portuguese = button(names.portuguese, QStringLiteral("Texto para vocalizar em Portugues"));
  auto* english = button(names.english, QStringLiteral("Texto para vocalizar em Ingles"));
  english->setToolTip(
      QStringLiteral("Digite o texto entre as tag's por exemplo:\n"
                     "<lang langid=\"409\">\nHello, this is a test.\n</lang>"));
  auto* pauseButton = button(names.pause, QStringLiteral("Inserir pausa"));
  connect(portuguese, &QPushButton::clicked, this, [this] { insert(portugueseBlock(), 2); });
  connect(english, &QPushButton::clicked, this, [this] { insert(englishBlock(), 2); });
  // The pause has no line breaks, so offset 0 leaves the caret at the start of the line the pause
  // went into.
  connect(pauseButton, &QPushButton::clicked, this, [this] { insert(pause(), 0); });
  for (QPushButton* b : {portuguese, english, pauseButton}) side->addWidget(b);

  auto* test = new QHBoxLayout;
  btPlay_ = button(QStringLiteral("btPlayC%1").arg(n_), QStringLiteral("Teste Play"));
  btStop_ = button(QStringLiteral("btStopC%1").arg(n_), QStringLiteral("Stop"));
  // Stop starts disabled. play(), stop() and speechEnded() each switch both buttons, so exactly
  // one of the two is enabled at any time.
  btStop_->setEnabled(false);
  test->addWidget(btPlay_);
  test->addWidget(btStop_);
  side->addLayout(test);

  auto* voice = new QGroupBox(QStringLiteral("Voz"), this);
  auto* grid = new QGridLayout(voice);
  tbRate_ = slider(-10, 10, 1, voice);
  nameControl(tbRate_, QStringLiteral("tbRateC%1").arg(n_), QStringLiteral("Velocidade"), n_);
  lbRate_ = captionLabel(QStringLiteral("lbRateC%1").arg(n_), QString(), channelSuffix(n_), voice);
  tbVolume_ = slider(0, 100, 5, voice);
  nameControl(tbVolume_, QStringLiteral("tbVolumeC%1").arg(n_), QStringLiteral("Volume"), n_);
  lbVolume_ =
      captionLabel(QStringLiteral("lbVolumeC%1").arg(n_), QString(), channelSuffix(n_), voice);
  ProgressBar_ = new QProgressBar(voice);
  ProgressBar_->setRange(0, 100);
  ProgressBar_->setValue(0);
  ProgressBar_->setTextVisible(false);
  nameControl(ProgressBar_, QStringLiteral("ProgressBarC%1").arg(n_), QStringLiteral("Nível"), n_);
  lbVU_ = captionLabel(QStringLiteral("lbVUC%1").arg(n_), QStringLiteral("0"), channelSuffix(n_),
                       voice);
  int row = 0;
  for (auto [caption, control, value] :
       {std::tuple<QString, QWidget*, QLabel*>{QStringLiteral("Velocidade"), tbRate_, lbRate_},
        {QStringLiteral("Volume"), tbVolume_, lbVolume_},
        {QStringLiteral("Nível"), ProgressBar_, lbVU_}}) {
    auto* label = new QLabel(caption, voice);
    label->setBuddy(control);
    // Wide enough for "-100", so a value label keeps its width as the rate moves between -10 and
    // 10 or the volume between 0 and 100.
    value->setMinimumWidth(value->fontMetrics().horizontalAdvance(QStringLiteral("-100")));
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(label, row, 0);
    grid->addWidget(control, row, 1);
    grid->addWidget(value, row, 2);
    ++row;
  }
  side->addWidget(voice);

  if (n_ == 1) {
    auto* copy =
        button(QStringLiteral("BitBtn1"), QStringLiteral("Copiar texto para todos canais"));
    connect(copy, &QPushButton::clicked, this, [this] {
      // The text is converted to stored form once, then written to channels 2 to kChannelCount,
      // each in its own MemoC<n>Change run.
      const QString text = storedMemoText(Memo_->toPlainText());
      for (int other = 2; other <= kChannelCount; ++other) {
        context_.run(QStringLiteral("MemoC%1Change").arg(other),
                     [&] { context_.editors.MemoChange(other, text); });
      }
    });
    side->addWidget(copy);
  }
  side->addStretch(1);
}

void SpeechPage::connectControls() {
  SettingsEditors& ed = context_.editors;
  const int n = n_;
  connect(Memo_, &QPlainTextEdit::textChanged, this, [=, this, &ed] {
    const QString text = storedMemoText(Memo_->toPlainText());
    context_.run(QStringLiteral("MemoC%1Change").arg(n), [&] { ed.MemoChange(n, text); });
  });
  connect(tbRate_, &QSlider::valueChanged, this, [=, this, &ed](int rate) {
    context_.run(QStringLiteral("tbRateC%1Change").arg(n), [&] { ed.tbRateChange(n, rate); });
  });
  connect(tbVolume_, &QSlider::valueChanged, this, [=, this, &ed](int volume) {
    context_.run(QStringLiteral("tbVolumeC%1Change").arg(n), [&] { ed.tbVolumeChange(n, volume); });
  });
  connect(btPlay_, &QPushButton::clicked, this, [this] { play(); });
  connect(btStop_, &QPushButton::clicked, this, [this] { stop(); });
}

void SpeechPage::refresh() {
  const ChannelEditors& e = context_.editors.channel(n_);
  const QString text = shownMemoText(e.Memo);
  // setPlainText moves the caret to the start and clears undo history. After the user's own typing
  // the stored text comes back equal, so the memo is left untouched; the blocker keeps the load
  // from storing the text again.
  if (Memo_->toPlainText() != text) {
    const QSignalBlocker quiet(Memo_);
    Memo_->setPlainText(text);
  }
  // As with the memo, a slider is set only when its value changed, with its signals blocked so
  // refresh never writes the value back.
  for (auto [slider, value] : {std::pair{tbRate_, e.tbRate}, std::pair{tbVolume_, e.tbVolume}}) {
    if (slider->value() == value) continue;
    const QSignalBlocker quiet(slider);
    slider->setValue(value);
  }
  showVoice();
}

void SpeechPage::showVoice() {
  // With a channel voice the labels show the rate and volume it reports; without one they show the
  // slider positions.
  setCaption(lbRate_, QString::number(channelVoice_ ? channelVoice_->rate() : tbRate_->value()));
  setCaption(lbVolume_,
             QString::number(channelVoice_ ? channelVoice_->volume() : tbVolume_->value()));
}

void SpeechPage::insert(const QString& text, int lineOffset) {
  QTextCursor cursor = Memo_->textCursor();
  const int line = Memo_->document()->findBlock(cursor.selectionStart()).blockNumber();
  cursor.insertText(text);  // replaces the selection; the memo's change stores the text
  const QTextBlock target = Memo_->document()->findBlockByNumber(line + lineOffset);
  // When line + lineOffset is past the last line the block is invalid, and the caret stays at the
  // end of the inserted text.
  cursor.setPosition(target.isValid() ? target.position() : cursor.position());
  Memo_->setTextCursor(cursor);
  Memo_->setFocus(Qt::OtherFocusReason);
}

void SpeechPage::play() {
  btStop_->setEnabled(true);
  btPlay_->setEnabled(false);
  const Status started = testVoice_.speak(Memo_->toPlainText());
  // A start that fails is only logged, with the voice's message.
  if (!started) context_.log.AddMsg(QStringLiteral("Voz de teste: %1").arg(started.message()));
}

void SpeechPage::stop() {
  testVoice_.stop();
  btStop_->setEnabled(false);
  btPlay_->setEnabled(true);
}

void SpeechPage::showLevel(int level) {
  ProgressBar_->setValue(level);
  setCaption(lbVU_, QString::number(level));
}

// Reached on every page at the end of speech, whether or not Stop was clicked; it resets the
// buttons and sets the level to 0.
void SpeechPage::speechEnded() {
  btStop_->setEnabled(false);
  btPlay_->setEnabled(true);
  showLevel(0);
}

}  // namespace doruzudo
