/*
 * Builds one channel's message group box and keeps it in step with the editors' model. The
 * constructor calls build(), refresh() and connectEditors() in that order, so the first fill from
 * the model happens before any signal is connected and runs no handler. After that, each user
 * change goes through context_.run() to the matching SettingsEditors handler for channel n_.
 * refresh() reads ChannelEditors back into the controls with signals blocked and sets what is
 * enabled, shown and captioned.
 */
#include "dialer/shell/ui/channel_messages_block.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>

#include "dialer/shell/settings_editors.h"
#include "dialer/shell/ui/control_names.h"

namespace doruzudo {

namespace {

// Pipe-separated description|pattern pairs; the tests show dialogFilter turning such a string into
// Qt's "description (patterns);;..." form.
const QString kAudioFilter =
    QStringLiteral("Arquivos de Audio(*.wav;*.mp3)|*.wav;*.mp3|Todos Arquivos|*.*");
const QString kTextFilter = QStringLiteral("Arquivos deTexto(*.txt)|*.txt|Todos Arquivos|*.*");
const QString kDigitFilter =
    QStringLiteral("Arquivos mp3 (*.mp3)|*.mp3|Arquivos wav (*.wav)|*.wav");
// Used only for digit 1 of channel 1 (see the choice in build()); every other digit editor gets
// kDigitFilter, and the tests check each text exactly.
const QString kDigitFilterC1D1 =
    QStringLiteral("Arquivos mp3 (*.mp3)|*.mp3|Arquivos Wav(*.wav)|*.wav");

// Shown through setHint on every file editor of the block: the message audio, the text file and
// the three digit audios.
const QString kFileHint = QStringLiteral(
    "Clique no botão para selecionar um arquivo de áudio\n"
    "Os arquivos de áudio devem ter a seguinte configuração\n"
    "44100hz 16bit Mono\n"
    "Podendo ser utilizados nos formatos Wav e Mp3");
const QString kActionHint = QStringLiteral(
    "Selecione a ação após a reprodução da mensagem\n"
    "Transfere : Transfere a ligação para o ramal configurado;\n"
    "Desliga: Encerra a ligação após o termino da mensagem;\n"
    "Grava: Grava uma mensagem ao termino da mensagem;\n"
    "Transf.se 9: Transfere a ligação para o ramal configurado se fo digitado 9");

// The list position is the index that cbTransChange receives and that the tests store as
// IDTransC<n>. connectEditors tests indices 0, 3 and 4 ("Transfere", "Transf.se 9", "Consulta
// Bloqueio") to move the focus, so reordering this list changes both.
const QStringList kActions = {QStringLiteral("Transfere"),
                              QStringLiteral("Desliga"),
                              QStringLiteral("Grava"),
                              QStringLiteral("Transf.se 9"),
                              QStringLiteral("Consulta Bloqueio"),
                              QStringLiteral("Solicita Contato"),
                              QStringLiteral("Pesquisa Satisfação")};

// Every combo box of the block is built here as a ChannelList, and callers only see it as a
// QComboBox.
QComboBox* list(const QStringList& items, QWidget* parent) {
  return new ChannelList(items, parent);
}

// Inclusive range as strings: numbers(100, 600, 100) gives "100","200",...,"600" (six items, where
// index 4 is "500"), and numbers(1, 8) gives "1".."8". It returns an empty list when from > to.
QStringList numbers(int from, int to, int step = 1) {
  QStringList items;
  for (int i = from; i <= to; i += step) items << QString::number(i);
  return items;
}

// Returns early when the index is already current. Otherwise the QSignalBlocker stops
// currentIndexChanged for the scope, so refresh() can show the model without calling back into a
// change handler and writing the store.
void setIndexQuietly(QComboBox* box, int index) {
  if (box->currentIndex() == index) return;
  const QSignalBlocker quiet(box);
  box->setCurrentIndex(index);
}

}  // namespace

// Build before refresh before connect: the controls must exist to be filled, and filling them
// before connecting keeps the start-up display from running any handler.
ChannelMessagesBlock::ChannelMessagesBlock(const PageContext& context, int n, QWidget* parent)
    : QGroupBox(QStringLiteral("Canal %1").arg(n), parent), context_(context), n_(n) {
  setObjectName(name("gbMensagens"));
  build();
  refresh();
  connectEditors();
}

// The control's object name for this channel, for example "cbTrans" on channel 5 is found by the
// tests as "cbTransC5".
QString ChannelMessagesBlock::name(const char* base) const {
  return channelValue(base, n_);
}

// Digit controls put the digit before the channel: digitName("cbDigito", 2) on channel 7 gives
// "cbDigito2C7".
QString ChannelMessagesBlock::digitName(const char* base, int k) const {
  return QStringLiteral("%1%2C%3").arg(QLatin1String(base)).arg(k).arg(n_);
}

void ChannelMessagesBlock::build() {
  // The first caption of each row in a column of its own, the rest of the
  // row laid out by itself: a short list does not take the width of a long one.
  auto* grid = new QGridLayout(this);
  // Tight margins and spacing because eight of these blocks share one page.
  grid->setContentsMargins(6, 2, 6, 4);
  grid->setVerticalSpacing(2);
  // The buddy links the label to its control for keyboard mnemonics and accessibility.
  const auto caption = [this](const QString& text, QWidget* buddy) {
    auto* label = new QLabel(text, this);
    label->setBuddy(buddy);
    return label;
  };
  // Column 0 takes the first caption and column 1 takes a horizontal box with the rest. The
  // stretch number of each pair decides how that box shares the leftover width (0 keeps the
  // widget's natural width).
  const auto row = [grid](int at, QLabel* first,
                          std::initializer_list<std::pair<QWidget*, int>> rest) {
    auto* line = new QHBoxLayout;
    line->setSpacing(4);
    for (const auto& [widget, stretch] : rest) line->addWidget(widget, stretch);
    grid->addWidget(first, at, 0);
    grid->addLayout(line, at, 1);
  };

  // Index 0 is the audio file and index 1 is text-to-speech. Both file editors sit in row 0, and
  // refresh() shows and enables only the ones the model marks visible.
  AudioVoz_ = list({QStringLiteral("Arquivo Audio"), QStringLiteral("Texto para Voz")}, this);
  nameControl(AudioVoz_, name("AudioVoz"), QStringLiteral("Selecione"), n_);
  edPath_ = new FileNameEditor(kAudioFilter, this);
  edPath_->name(name("edPath"), QStringLiteral("Arquivo de Áudio"), n_);
  edPath_->setHint(kFileHint);
  edPathTexto_ = new FileNameEditor(kTextFilter, this);
  edPathTexto_->name(name("edPathTexto"), QStringLiteral("Arquivo de Texto"), n_);
  edPathTexto_->setHint(kFileHint);
  // Its text is replaced in refresh() from the model, and its buddy switches there between the
  // audio and text editors.
  lbPath_ =
      captionLabel(name("lbPath"), QStringLiteral("Arquivo de Áudio"), channelSuffix(n_), this);
  lbPath_->setBuddy(edPath_);
  row(0, caption(QStringLiteral("Selecione"), AudioVoz_),
      {{AudioVoz_, 0}, {lbPath_, 0}, {edPath_, 1}, {edPathTexto_, 1}});

  cbTrans_ = list(kActions, this);
  nameControl(cbTrans_, name("cbTrans"), QStringLiteral("Pós Mensagem"), n_);
  cbTrans_->setToolTip(kActionHint);
  cbFlash_ = list(numbers(100, 600, 100), this);
  nameControl(cbFlash_, name("cbFlash"), QStringLiteral("Flash (ms)"), n_);
  edRamal_ = new QLineEdit(this);
  nameControl(edRamal_, name("edRamal"), QStringLiteral("Ramal"), n_);
  row(1, caption(QStringLiteral("Pós Mensagem"), cbTrans_),
      {{cbTrans_, 0},
       {caption(QStringLiteral("Flash (ms)"), cbFlash_), 0},
       {cbFlash_, 0},
       {caption(QStringLiteral("Ramal"), edRamal_), 0},
       {edRamal_, 1}});

  // k is the digit number 1..3 used in names and handlers, and i = k - 1 is its slot in the
  // arrays.
  for (int k = 1; k <= 3; ++k) {
    const size_t i = static_cast<size_t>(k - 1);
    cbDigito_[i] = list(numbers(1, 8), this);
    nameControl(cbDigito_[i], digitName("cbDigito", k), QStringLiteral("Dígito %1").arg(k), n_);
    edTexto_[i] = new QLineEdit(this);
    nameControl(edTexto_[i], digitName("edTexto", k), QStringLiteral("Texto %1").arg(k), n_);
    PathDigito_[i] = new FileNameEditor(n_ == 1 && k == 1 ? kDigitFilterC1D1 : kDigitFilter, this);
    PathDigito_[i]->name(digitName("PathDigito", k), QStringLiteral("Áudio pós dígito %1").arg(k),
                         n_);
    PathDigito_[i]->setHint(kFileHint);
    lbDigito_[i] =
        captionLabel(digitName("lbDigito", k), QStringLiteral("Dígito"), channelSuffix(n_), this);
    lbDigito_[i]->setBuddy(cbDigito_[i]);
    lbTexto_[i] =
        captionLabel(digitName("lbTexto", k), QStringLiteral("Texto"), channelSuffix(n_), this);
    lbTexto_[i]->setBuddy(edTexto_[i]);
    // Digits 1..3 take grid rows 2..4, under the source row 0 and the action row 1. The path
    // editor gets the largest stretch (3), then the text (2).
    row(1 + k, lbDigito_[i],
        {{cbDigito_[i], 0},
         {lbTexto_[i], 0},
         {edTexto_[i], 2},
         {caption(QStringLiteral("Áudio pós dígito"), PathDigito_[i]), 0},
         {PathDigito_[i], 3}});
  }
  // Only column 1 grows, so the first captions keep their width.
  grid->setColumnStretch(1, 1);
}

void ChannelMessagesBlock::connectEditors() {
  SettingsEditors& ed = context_.editors;
  const int n = n_;
  // handler("AudioVoz") on channel 3 gives "AudioVozC3Change".
  const auto handler = [n](const char* base) {
    return QStringLiteral("%1C%2Change").arg(QLatin1String(base)).arg(n);
  };
  connect(AudioVoz_, &QComboBox::currentIndexChanged, this, [=, this, &ed](int index) {
    context_.run(handler("AudioVoz"), [&] { ed.AudioVozChange(n, index); });
  });
  // textChanged fires both on typing and on a path set from the file dialog, so either way reaches
  // edPathChange.
  connect(edPath_->edit(), &QLineEdit::textChanged, this, [=, this, &ed](const QString& path) {
    context_.run(handler("edPath"), [&] { ed.edPathChange(n, path); });
  });
  connect(edPathTexto_->edit(), &QLineEdit::textChanged, this, [=, this, &ed](const QString& path) {
    context_.run(handler("edPathTexto"), [&] { ed.edPathTextoChange(n, path); });
  });
  connect(cbTrans_, &QComboBox::currentIndexChanged, this, [=, this, &ed](int index) {
    context_.run(handler("cbTrans"), [&] {
      ed.cbTransChange(n, index);
      // After the model change, the actions that use an extension (indices 0, 3, 4) put the
      // keyboard focus in edRamal_. Any other index leaves it where it was, as the focus test
      // checks for all seven.
      if (index == 0 || index == 3 || index == 4) edRamal_->setFocus(Qt::OtherFocusReason);
    });
  });
  connect(cbFlash_, &QComboBox::currentIndexChanged, this, [=, this, &ed](int index) {
    context_.run(handler("cbFlash"), [&] { ed.cbFlashChange(n, index); });
  });
  connect(edRamal_, &QLineEdit::textChanged, this, [=, this, &ed](const QString& text) {
    context_.run(handler("edRamal"), [&] { ed.edRamalChange(n, text); });
  });
  for (int k = 1; k <= 3; ++k) {
    const size_t i = static_cast<size_t>(k - 1);
    // digitHandler("cbDigito") for k = 2 on channel 7 gives "cbDigito2C7Change".
    const auto digitHandler = [k, n](const char* base) {
      return QStringLiteral("%1%2C%3Change").arg(QLatin1String(base)).arg(k).arg(n);
    };
    connect(cbDigito_[i], &QComboBox::currentIndexChanged, this, [=, this, &ed](int index) {
      context_.run(digitHandler("cbDigito"), [&] { ed.cbDigitoChange(k, n, index); });
    });
    connect(edTexto_[i], &QLineEdit::textChanged, this, [=, this, &ed](const QString& text) {
      context_.run(digitHandler("edTexto"), [&] { ed.edTextoChange(k, n, text); });
    });
    connect(PathDigito_[i]->edit(), &QLineEdit::textChanged, this,
            [=, this, &ed](const QString& path) {
              context_.run(digitHandler("PathDigito"), [&] { ed.PathDigitoChange(k, n, path); });
            });
  }
}

// Only reads the model; every value is written with signals blocked, so calling it from the
// model's observer cannot loop back into a handler.
void ChannelMessagesBlock::refresh() {
  const ChannelEditors& e = context_.editors.channel(n_);
  setIndexQuietly(AudioVoz_, e.AudioVoz);
  // An empty caption in the model falls back to "Arquivo de Áudio".
  setCaption(lbPath_, e.lbPath.isEmpty() ? QStringLiteral("Arquivo de Áudio") : e.lbPath);
  // The caption points at whichever editor is shown: the text editor whenever edPathVisible is
  // false.
  lbPath_->setBuddy(e.edPathVisible ? edPath_ : edPathTexto_);
  edPath_->showPath(e.edPath);
  // A hidden editor is also disabled, so it can neither be seen nor reached.
  edPath_->setVisible(e.edPathVisible);
  edPath_->setEnabled(e.edPathVisible);
  edPathTexto_->showPath(e.edPathTexto);
  edPathTexto_->setVisible(e.edPathTextoVisible);
  edPathTexto_->setEnabled(e.edPathTextoVisible);

  setIndexQuietly(cbTrans_, e.cbTrans);
  setIndexQuietly(cbFlash_, e.cbFlash);
  setTextQuietly(edRamal_, e.edRamal);
  // Flash time and extension share one flag; the tests show them disabled under "Desliga", for
  // example.
  cbFlash_->setEnabled(e.flashAndRamalEnabled);
  edRamal_->setEnabled(e.flashAndRamalEnabled);

  // The five widgets of digit i are switched together by digitEnabled[i], the same five names the
  // tests group with digitGroup.
  for (size_t i = 0; i < 3; ++i) {
    setIndexQuietly(cbDigito_[i], e.cbDigito[i]);
    setTextQuietly(edTexto_[i], e.edTexto[i]);
    PathDigito_[i]->showPath(e.PathDigito[i]);
    for (QWidget* w : std::initializer_list<QWidget*>{cbDigito_[i], edTexto_[i], lbDigito_[i],
                                                      lbTexto_[i], PathDigito_[i]}) {
      w->setEnabled(e.digitEnabled[i]);
    }
  }
}

}  // namespace doruzudo
