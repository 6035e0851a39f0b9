/*
 * Shows the event log's lines. The constructor copies the lines already logged, then registers an
 * observer that appends each new line and empties the memo when the log is cleared. The destructor
 * removes that observer, so the log stops calling into this view.
 */
#include "dialer/shell/ui/principal_log.h"

#include "common/event_log.h"
#include "dialer/shell/ui/control_names.h"

namespace doruzudo {

EventLogView::EventLogView(EventLog& log, QWidget* parent) : QPlainTextEdit(parent), log_(log) {
  nameControl(this, QStringLiteral("mStatus"), QStringLiteral("Registro de eventos"));
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setStyleSheet(
      QStringLiteral("QPlainTextEdit#mStatus { background-color: rgb(65, 71, 81); color: white; "
                     "font-weight: bold; }"));
  // The existing lines come first, so the memo keeps the log's order.
  for (const QString& line : log_.lines()) appendPlainText(line);
  observer_ = log_.addObserver(
      {[this](const QString& line) { appendPlainText(line); }, [this] { clear(); }});
}

EventLogView::~EventLogView() {
  log_.removeObserver(observer_);
}

}  // namespace doruzudo
