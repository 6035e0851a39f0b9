// ChannelDialingBlock: one channel's block "Canal <n>" of the page
// "Configurações", laid out as one row under the page's column headings
// (heading()): rings, outside-line digits, carrier, attempts, campaign, the
// three periods in which the channel does not dial, and the dialing dates.
//
// A thin view of SettingsEditors like ChannelMessagesBlock. Beyond the model
// it marks what will not count as the operator typed it: attempts that are
// no whole number (the channel would dial without a limit), and a period
// that is not a complete time of day; when the operator leaves a period
// editor that will not count as typed at the next start, the event log says
// what it will count as (period_check.h).
//
// Threads: main thread only.
#pragma once

#include <QGroupBox>
#include <array>

#include "dialer/shell/ui/channel_controls.h"

class QCheckBox;
class QComboBox;
class QDateEdit;

namespace doruzudo {

class ChannelDialingBlock : public QGroupBox {
  Q_OBJECT

 public:
  ChannelDialingBlock(const PageContext& context, int n, QWidget* parent = nullptr);

  int channel() const { return n_; }
  void refresh();

  // The row of column captions over the eight blocks.
  static QWidget* heading(QWidget* parent);

 private:
  void build();
  void connectEditors();
  void connectPeriod(bool start, int k);
  void periodLeft(bool start, int k);
  QString name(const char* base) const;

  PageContext context_;
  const int n_;
  QComboBox* cbToques_ = nullptr;
  QLineEdit* edLinha_ = nullptr;
  QLineEdit* edOperadora_ = nullptr;
  QLineEdit* edNomeCampanha_ = nullptr;
  QLineEdit* edTenta_ = nullptr;
  std::array<QLineEdit*, 3> PerIni_{}, PerFin_{};
  std::array<QString, 3> iniNotice_, finNotice_;  // what the log last said of each period
  QDateEdit* DataIni_ = nullptr;
  QDateEdit* DataFim_ = nullptr;
  QCheckBox* DataDisca_ = nullptr;
};

}  // namespace doruzudo
