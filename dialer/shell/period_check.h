// What a channel's blocked periods will count as at the next start.
//
// The period editors store their text as typed ("HH:MM" plus ":00" for a
// start, ":59" for an end) and the start-up converts the 48 stored values in
// a fixed order, stopping at the first that is not a time of day: that one and
// every later one count as 00:00:00 (an empty period included). These
// functions tell the page which editors hold what the operator cannot have
// meant and what the event log should say about them.
//
// Pure functions over the editors' texts; main thread only like the editors.
#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace doruzudo {

class SettingsEditors;

struct PeriodRef {
  bool start = true;  // PerIni (true) or PerFin
  int k = 1;          // period 1..3
  int n = 1;          // channel 1..8
  QString name() const;
  bool operator==(const PeriodRef&) const = default;
};

// The 48 periods in the start-up's order: the starts of period 1 on channels
// 1 to 8, of period 2, of period 3, then the ends in the same order.
const std::vector<PeriodRef>& periodsInStartupOrder();

// The editor's text with its seconds, as stored.
QString storedPeriod(const QString& editorText, bool start);
// Whether every position of the mask "!90:00" holds a digit (the first
// hour digit may be blank) and the result is a time of day.
bool periodComplete(const QString& editorText);
// The first period in the start-up order whose stored text will not convert;
// from it on every period counts as 00:00:00 at the next start.
std::optional<PeriodRef> firstUnconvertedPeriod(SettingsEditors& editors);
// What the event log says about the period just edited, or an empty text when
// it will count as typed.
QString periodNotice(SettingsEditors& editors, const PeriodRef& period);

}  // namespace doruzudo
