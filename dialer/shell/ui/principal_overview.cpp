/*
 * Builds the channel overview. Each ChannelRow lays out its number button, title, file name and
 * status, and sends the channel's number when its button is clicked. PrincipalOverview stacks one
 * row per channel, passes each row's click on as monitorRequested, and sends each ChannelView
 * setter to row(channel). row() uses at(), so a channel outside 1..kChannelCount throws
 * std::out_of_range. showRecorded replays what the engine set before the window existed.
 */
#include "dialer/shell/ui/principal_overview.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "dialer/shell/ui/control_names.h"

namespace doruzudo {

namespace {

const QColor kTitleDesign(0x1a, 0x1a, 0x1a);
const QString kNumberHint = QStringLiteral("Click aqui para mais informações");
const QString kTitleHint = QStringLiteral(
    "LEGENDA\r\n\r\nVerde - Aguardando\r\nVermelho - Reproduzindo\r\nCinza - Desabilitado");

void setForeground(QWidget* w, const QColor& colour) {
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, colour);
  p.setColor(QPalette::ButtonText, colour);
  w->setPalette(p);
}

void makeBold(QWidget* w) {
  QFont f = w->font();
  f.setBold(true);
  w->setFont(f);
}

}  // namespace

// kColourDefault gives the design colour; any other value is read as 0x00BBGGRR, so 0x0000FF gives
// red (255, 0, 0).
QColor viewColour(int colour) {
  if (colour == ChannelView::kColourDefault) return kTitleDesign;
  return QColor(colour & 0xff, (colour >> 8) & 0xff, (colour >> 16) & 0xff);
}

ChannelRow::ChannelRow(int channel, QWidget* parent) : QWidget(parent), channel_(channel) {
  const QString n = QString::number(channel);
  const QString suffix = channelSuffix(channel);
  // Object names carry the channel's number, and the suffix marks the accessible names of each
  // row's controls.
  setObjectName(QStringLiteral("rowC") + n);

  number_ = named(new QToolButton(this), QStringLiteral("lbNumC") + n, n + suffix);
  number_->setText(n);
  number_->setAutoRaise(true);
  number_->setToolTip(kNumberHint);
  number_->setCursor(Qt::PointingHandCursor);
  number_->setStyleSheet(QStringLiteral("QToolButton { color: green; font-weight: bold; }"));
  number_->setFixedWidth(28);
  // The row's own number goes out, so the overview can forward the signal unchanged.
  connect(number_, &QToolButton::clicked, this, [this] { Q_EMIT numberClicked(channel_); });

  title_ = captionLabel(QStringLiteral("lbCanalC") + n, QStringLiteral("Canal ") + n);
  title_->setToolTip(kTitleHint);
  title_->setFixedWidth(92);
  makeBold(title_);
  setForeground(title_, kTitleDesign);

  file_ = captionLabel(QStringLiteral("lbArquivoC") + n, QString(), suffix);
  file_->setFixedWidth(190);
  setForeground(file_, Qt::blue);

  // The status starts as "Desligado" until the engine sets it.
  status_ = captionLabel(QStringLiteral("lbStatusC") + n, kStatusCaption, suffix);
  makeBold(status_);
  setForeground(status_, Qt::red);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(number_);
  layout->addWidget(title_);
  layout->addWidget(file_);
  // The status takes the width left over after the three fixed-width controls.
  layout->addWidget(status_, 1);
}

void ChannelRow::setStatus(const QString& text) {
  setCaption(status_, text);
}

void ChannelRow::setTitleColour(int colour) {
  setForeground(title_, viewColour(colour));
}

void ChannelRow::setTitle(const QString& text) {
  setCaption(title_, text);
}

void ChannelRow::setMessageFile(const QString& fileName) {
  // A long name is cut on screen; the whole name stays in the hint.
  setCaption(file_, fileName);
  file_->setToolTip(fileName);
}

PrincipalOverview::PrincipalOverview(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PanelCanais"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setSpacing(2);
  for (int n = 1; n <= kChannelCount; ++n) {
    rows_[n - 1] = new ChannelRow(n, this);
    layout->addWidget(rows_[n - 1]);
    // Signal to signal: a click on any row's number becomes the overview's monitorRequested.
    connect(rows_[n - 1], &ChannelRow::numberClicked, this, &PrincipalOverview::monitorRequested);
  }
  layout->addStretch(1);
}

void PrincipalOverview::setStatusLabel(int channel, const QString& text) {
  row(channel).setStatus(text);
}

void PrincipalOverview::setTitleColour(int channel, int colour) {
  row(channel).setTitleColour(colour);
}

void PrincipalOverview::setChannelCaption(int channel, const QString& text) {
  row(channel).setTitle(text);
}

void PrincipalOverview::setMessageFile(int channel, const QString& fileName) {
  row(channel).setMessageFile(fileName);
}

void PrincipalOverview::showRecorded(const RecordingChannelView& recorded) {
  for (int n = 1; n <= kChannelCount; ++n) {
    // Empty texts were never set and are skipped, so the design captions stay; the colour is
    // always applied.
    if (!recorded.statusLabel(n).isEmpty()) setStatusLabel(n, recorded.statusLabel(n));
    if (!recorded.channelCaption(n).isEmpty()) setChannelCaption(n, recorded.channelCaption(n));
    setTitleColour(n, recorded.titleColour(n));
  }
}

}  // namespace doruzudo
