// The page "Principal": the channel overview, the monitor, the system panel,
// the buttons "Inicia Discagem" and "Pausa Discagem" (disabled until the
// engine has the channels), the unheard-recordings label lbMensagens after
// "Mensagens:", and the event log memo mStatus.
//
// It shows the dialer's objects and forwards the operator's actions: the
// engine draws the overview through the dialer's ChannelView, the database
// connection captions lbMensagens, the EventLog fills mStatus.
//
// Threads: main thread only.
#pragma once

#include <QWidget>

#include "dialer/shell/ui/system_panel.h"

class QLabel;
class QPushButton;

namespace doruzudo {

class DialerApp;
class EventLogView;
class MonitorPanel;
class PrincipalOverview;

class PrincipalPage : public QWidget {
  Q_OBJECT
 public:
  PrincipalPage(DialerApp& dialer, Scheduler& scheduler,
                SystemPanel::Sources system = SystemPanel::systemSources(),
                QWidget* parent = nullptr);
  ~PrincipalPage() override;

  // lbArquivoC<n> from the editors (after the start-up and after a page that
  // changes a channel's message).
  void refreshMessageFiles();
  // What the start-up fixed: the OS labels, the message files.
  void showStartUp();

  PrincipalOverview& overview() { return *overview_; }
  MonitorPanel& monitor() { return *monitor_; }
  SystemPanel& systemPanel() { return *system_; }

 private:
  void enableButtons();

  DialerApp& dialer_;
  PrincipalOverview* overview_;
  MonitorPanel* monitor_;
  SystemPanel* system_;
  QPushButton* start_;
  QPushButton* pause_;
  QLabel* unheard_;
  EventLogView* log_;
};

}  // namespace doruzudo
