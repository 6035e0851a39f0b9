// The channel overview of the page "Principal": one ChannelRow per channel
// (number, title, message file, status), drawn as the engine sets them
// through the ChannelView interface. A click on a channel's number asks for
// that channel on the monitor views.
//
// Threads: main thread only.
#pragma once

#include <QWidget>
#include <array>

#include "common/channel_settings.h"
#include "dialer/engine/channel_view.h"

class QLabel;
class QToolButton;

namespace doruzudo {

// One channel's row: lbNumC<n>, lbCanalC<n>, lbArquivoC<n>, lbStatusC<n>.
class ChannelRow : public QWidget {
  Q_OBJECT
 public:
  static inline const QString kStatusCaption = QStringLiteral("Desligado");

  ChannelRow(int channel, QWidget* parent = nullptr);

  void setStatus(const QString& text);
  // A colour of the ChannelView (kColourDefault: the design colour).
  void setTitleColour(int colour);
  void setTitle(const QString& text);
  void setMessageFile(const QString& fileName);

  QLabel* status() const { return status_; }
  QLabel* title() const { return title_; }

 Q_SIGNALS:
  void numberClicked(int channel);

 private:
  int channel_;
  QToolButton* number_;
  QLabel* title_;
  QLabel* file_;
  QLabel* status_;
};

class PrincipalOverview : public QWidget, public ChannelView {
  Q_OBJECT
 public:
  explicit PrincipalOverview(QWidget* parent = nullptr);

  void setStatusLabel(int channel, const QString& text) override;
  void setTitleColour(int channel, int colour) override;
  void setChannelCaption(int channel, const QString& text) override;
  // lbArquivoC<n>: the message file's name.
  void setMessageFile(int channel, const QString& fileName);
  // Shows what `recorded` already holds (the engine ran before the window).
  void showRecorded(const RecordingChannelView& recorded);

  ChannelRow& row(int channel) { return *rows_.at(channel - 1); }

 Q_SIGNALS:
  void monitorRequested(int channel);

 private:
  std::array<ChannelRow*, kChannelCount> rows_{};
};

// The colour of a ChannelView colour value (0x00BBGGRR).
QColor viewColour(int colour);

}  // namespace doruzudo
