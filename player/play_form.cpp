/*
 * Builds and runs the modal playback window for one recording, owning the player and waveform
 * decoder it is given. The constructor builds the player area and the data panel first, then wires
 * the player's signals to the slider, time label, button and waveform, and only then starts
 * decoding, sets the volume, loads and plays. The window stays in step with playback through
 * showPosition and showState. The transport handlers send the user's moves back to the player, and
 * done() stops playback on every close path.
 */
#include "player/play_form.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QVBoxLayout>

#include "common/text_forms.h"
#include "player/recording_files.h"
#include "player/waveform_view.h"

namespace doruzudo {

namespace {

constexpr int kPlayerHeight = 240;

// "01:05" (or "1:01:05" past an hour).
QString clockText(qint64 ms) {
  const qint64 seconds = std::max<qint64>(0, ms) / 1000;
  const QString minutes = QStringLiteral("%1:%2")
                              .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
                              .arg(seconds % 60, 2, 10, QLatin1Char('0'));
  return seconds >= 3600 ? QStringLiteral("%1:%2").arg(seconds / 3600).arg(minutes) : minutes;
}

// A value label: its text, and for screen readers its caption with the value.
QLabel* valueLabel(const char* name, const QString& caption, const QString& value) {
  auto* label = new QLabel(value);
  label->setObjectName(QString::fromLatin1(name));
  // With an empty value the accessible name is only the caption followed by a space.
  label->setAccessibleName(caption + QLatin1Char(' ') + value);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

QString dateText(const QDate& date) {
  // An unset (invalid) date or time yields an empty string, so its label stays blank rather than
  // showing a placeholder.
  return date.isValid() ? formatDate(date) : QString();
}

QString timeText(const QTime& time) {
  return time.isValid() ? formatTime(time) : QString();
}

}  // namespace

TPlay2Form::TPlay2Form(const RecordingRow& recording, const QString& file,
                       std::unique_ptr<MediaPlayer> player,
                       std::unique_ptr<WaveformDecoder> decoder, QWidget* parent)
    : QDialog(parent,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      player_(std::move(player)),
      decoder_(std::move(decoder)),
      file_(file) {
  setObjectName(QStringLiteral("TPlay2Form"));
  setWindowTitle(kCaption);
  setAccessibleName(kCaption);
  setFixedSize(350, 380);
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The widgets must exist before the connections below, which dereference waveform_, tbPosicao_
  // and the other control pointers.
  layout->addWidget(buildPlayer());
  layout->addWidget(buildPanel(recording, file), 1);

  connect(player_.get(), &MediaPlayer::positionChanged, this, &TPlay2Form::showPosition);
  connect(player_.get(), &MediaPlayer::durationChanged, this, [this](qint64 ms) {
    // The slider's range is unknown until the player reports the duration. Calling showPosition
    // again refreshes the total shown in the time label.
    tbPosicao_->setRange(0, static_cast<int>(ms));
    waveform_->setDuration(ms);
    showPosition(player_->position());
  });
  connect(player_.get(), &MediaPlayer::stateChanged, this, &TPlay2Form::showState);
  connect(player_.get(), &MediaPlayer::failed, this,
          [this](const QString& message) { waveform_->setMessage(message); });
  connect(decoder_.get(), &WaveformDecoder::decoded, waveform_, &WaveformView::setWaveform);
  connect(decoder_.get(), &WaveformDecoder::failed, waveform_, &WaveformView::setMessage);
  // A click on the waveform seeks the player directly, without passing through the slider.
  connect(waveform_, &WaveformView::seekRequested, player_.get(), &MediaPlayer::seek);

  // Automatic start, at the volume of 50.
  waveform_->setMessage(QStringLiteral("Carregando..."));
  decoder_->decode(file_);
  // The volume is set before load and play, so playback never starts at the player's previous
  // level.
  player_->setVolume(kStartVolume);
  player_->load(file_);
  player_->play();
}

TPlay2Form::~TPlay2Form() {
  // Stops playback before the player is destroyed along with the window's members.
  player_->stop();
}

QWidget* TPlay2Form::buildPlayer() {
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("WindowsMediaPlayer1"));
  box->setFixedHeight(kPlayerHeight);
  box->setAutoFillBackground(true);

  waveform_ = new WaveformView;
  waveform_->setObjectName(QStringLiteral("wvOnda"));
  waveform_->setAccessibleName(QStringLiteral("Forma de onda"));

  tbPosicao_ = new QSlider(Qt::Horizontal);
  tbPosicao_->setObjectName(QStringLiteral("tbPosicao"));
  tbPosicao_->setAccessibleName(QStringLiteral("Posição"));
  // The range stays 0..0 until durationChanged arrives, so the slider cannot seek before the
  // length is known.
  tbPosicao_->setRange(0, 0);
  // Steps are in milliseconds: the arrow keys move 1 s and page steps move 5 s.
  tbPosicao_->setSingleStep(1000);
  tbPosicao_->setPageStep(5000);
  lbTempo_ = new QLabel(clockText(0) + QStringLiteral(" / ") + clockText(0));
  lbTempo_->setObjectName(QStringLiteral("lbTempo"));
  lbTempo_->setAccessibleName(QStringLiteral("Tempo ") + lbTempo_->text());

  btPlay_ = new QPushButton;
  btPlay_->setObjectName(QStringLiteral("btPlay"));
  tbVolume_ = new QSlider(Qt::Horizontal);
  tbVolume_->setObjectName(QStringLiteral("tbVolume"));
  tbVolume_->setAccessibleName(QStringLiteral("Volume"));
  tbVolume_->setRange(0, 100);
  tbVolume_->setValue(kStartVolume);
  tbVolume_->setFixedWidth(110);
  auto* volumeCaption = new QLabel(QStringLiteral("Volume"));
  volumeCaption->setBuddy(tbVolume_);
  // Gives the button its initial text and icon. btPlay_ must already exist.
  showState(MediaPlayer::State::Stopped);

  connect(btPlay_, &QPushButton::clicked, this, &TPlay2Form::playPauseClick);
  // valueChanged also fires on programmatic setValue. showPosition blocks it so that only user
  // moves seek.
  connect(tbPosicao_, &QSlider::valueChanged, this, &TPlay2Form::positionMoved);
  connect(tbVolume_, &QSlider::valueChanged, this, &TPlay2Form::volumeChanged);

  auto* position = new QHBoxLayout;
  position->addWidget(tbPosicao_, 1);
  position->addWidget(lbTempo_);
  auto* transport = new QHBoxLayout;
  transport->addWidget(btPlay_);
  transport->addStretch(1);
  transport->addWidget(volumeCaption);
  transport->addWidget(tbVolume_);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(6, 6, 6, 4);
  layout->setSpacing(4);
  layout->addWidget(waveform_, 1);
  layout->addLayout(position);
  layout->addLayout(transport);
  return box;
}

QWidget* TPlay2Form::buildPanel(const RecordingRow& recording, const QString& file) {
  auto* panel = new QWidget;
  panel->setObjectName(QStringLiteral("pnDados"));
  // A plain QWidget paints a style-sheet background only with WA_StyledBackground. The #pnDados
  // selector keeps the gradient off the child labels.
  panel->setAttribute(Qt::WA_StyledBackground, true);
  panel->setStyleSheet(
      QStringLiteral("#pnDados { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
                     "stop:0 #fafafa, stop:1 #d2d2d2); }"));

  const QString fileName = QFileInfo(file).fileName();
  QLabel* lbFile = valueLabel("lbFile", QStringLiteral("Arquivo:"), fileName);
  QFont fileFont = lbFile->font();
  fileFont.setPointSize(10);
  fileFont.setBold(true);
  lbFile->setFont(fileFont);
  lbFile->setWordWrap(true);

  // Line by line, each caption followed by its value.
  auto* lines = new QVBoxLayout(panel);
  lines->setContentsMargins(8, 8, 8, 8);
  lines->setSpacing(5);
  lines->addWidget(lbFile);
  // Each pair becomes a caption label followed by its value, with 8 px between pairs but none
  // before the first. The trailing stretch keeps the row left-aligned.
  auto line = [lines](std::initializer_list<std::pair<QString, QLabel*>> pairs) {
    auto* row = new QHBoxLayout;
    row->setSpacing(3);
    bool first = true;
    for (const auto& [caption, value] : pairs) {
      if (!first) row->addSpacing(8);
      first = false;
      row->addWidget(new QLabel(caption));
      row->addWidget(value);
    }
    row->addStretch(1);
    lines->addLayout(row);
  };
  const QString canal = QStringLiteral("Canal:"), duracao = QStringLiteral("Duração:"),
                data = QStringLiteral("Data:"), hora = QStringLiteral("Hora:"),
                direcao = QStringLiteral("Ligação de:"), numero = QStringLiteral("Número:"),
                pc = QStringLiteral("PC:");
  // The PC that recorded the call: its file lies there (several dialers may
  // share one database).
  line({{canal, valueLabel("lbOperador", canal, recording.ramal)},
        {pc, valueLabel("lbPC", pc, recording.pc)}});
  // With 14:30:05 to 14:32:00 this shows "00:01:55", as the test checks.
  line({{duracao,
         valueLabel("lbDuracao", duracao, recordingLength(recording.horaIni, recording.horaFin))},
        {data, valueLabel("lbDataGrava", data, dateText(recording.dataIni))},
        {hora, valueLabel("lbHoraGrava", hora, timeText(recording.horaIni))}});
  line({{direcao, valueLabel("lbDirecao", direcao, recording.origem)},
        {numero, valueLabel("lbTelefone", numero, recording.destino)}});
  lines->addStretch(1);
  auto* close = new QPushButton(QStringLiteral("Fechar"));
  close->setObjectName(QStringLiteral("btFechar"));
  close->setAccessibleName(close->text());
  // reject goes through the overridden done(), so this button also stops playback.
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  lines->addWidget(close, 0, Qt::AlignRight);
  return panel;
}

void TPlay2Form::playPauseClick() {
  // Paused or Stopped both resume with play(), which restarts a finished recording.
  if (player_->state() == MediaPlayer::State::Playing) {
    player_->pause();
  } else {
    player_->play();
  }
}

// A move of the slider by the user (the player's own moves are only shown).
void TPlay2Form::positionMoved(int ms) {
  player_->seek(ms);
}

void TPlay2Form::volumeChanged(int volume) {
  player_->setVolume(volume);
}

void TPlay2Form::showPosition(qint64 ms) {
  {
    // Without the blocker, setValue would emit valueChanged, reach positionMoved and seek the
    // player to the position it just reported. The inner scope lifts the block straight
    // afterwards.
    const QSignalBlocker quiet(tbPosicao_);
    tbPosicao_->setValue(static_cast<int>(ms));
  }
  waveform_->setPosition(ms);
  // The total comes from the player, so it reads "00:00" while the duration is still 0 (unknown).
  lbTempo_->setText(clockText(ms) + QStringLiteral(" / ") + clockText(player_->duration()));
  lbTempo_->setAccessibleName(QStringLiteral("Tempo ") + lbTempo_->text());
}

void TPlay2Form::showState(MediaPlayer::State state) {
  // Only Playing offers "Pausar". Both Paused and Stopped offer "Reproduzir".
  const bool playing = state == MediaPlayer::State::Playing;
  btPlay_->setText(playing ? QStringLiteral("Pausar") : QStringLiteral("Reproduzir"));
  btPlay_->setAccessibleName(btPlay_->text());
  btPlay_->setIcon(style()->standardIcon(playing ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
}

void TPlay2Form::done(int result) {
  // accept, reject and the close button all end here, so playback stops before the dialog closes.
  player_->stop();
  QDialog::done(result);
}

}  // namespace doruzudo
