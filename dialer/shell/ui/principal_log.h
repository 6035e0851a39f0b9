// The event log memo mStatus of the page "Principal": every EventLog line as
// it is added, emptied when the log is. The operator may type into it;
// nothing reads it back.
//
// Threads: main thread only.
#pragma once

#include <QPlainTextEdit>

namespace doruzudo {

class EventLog;

class EventLogView : public QPlainTextEdit {
 public:
  explicit EventLogView(EventLog& log, QWidget* parent = nullptr);
  ~EventLogView() override;

 private:
  EventLog& log_;
  int observer_;
};

}  // namespace doruzudo
