/*
 * Works out, from the period editors' texts, which of the 48 blocked-period values the next start
 * will read as typed, and words the event-log notice for an edited one. The start-up order is
 * built once. firstUnconvertedPeriod walks that order to find where conversion stops. periodNotice
 * compares the edited period's place in the order with that point, and only then checks whether
 * the text is merely incomplete.
 */
#include "dialer/shell/period_check.h"

#include <QRegularExpression>
#include <algorithm>

#include "common/channel_settings.h"
#include "common/text_forms.h"
#include "dialer/shell/settings_editors.h"

namespace doruzudo {

namespace {

const QString& textOf(SettingsEditors& editors, const PeriodRef& p) {
  const ChannelEditors& e = editors.channel(p.n);
  // k counts from 1, hence k - 1 into the channel's three start or end editors.
  return (p.start ? e.PerIni : e.PerFin).at(p.k - 1);
}

// "o início do período 2 do Canal 4"
QString describe(const PeriodRef& p) {
  return QStringLiteral("%1 do período %2 do Canal %3")
      .arg(p.start ? QStringLiteral("o início") : QStringLiteral("o fim"))
      .arg(p.k)
      .arg(p.n);
}

// The text as the editor shows it, blanks as "_".
QString shown(const QString& text) {
  if (text.isEmpty()) return QStringLiteral("__:__");
  return QString(text).replace(QLatin1Char(' '), QLatin1Char('_'));
}

}  // namespace

QString PeriodRef::name() const {
  return QStringLiteral("%1%2C%3").arg(start ? "PerIni" : "PerFin").arg(k).arg(n);
}

const std::vector<PeriodRef>& periodsInStartupOrder() {
  // Built on the first call only. The loops nest the start/end choice outermost and the channel
  // innermost, so index 0 is PerIni1C1, index 8 is PerIni2C1 and index 24 is PerFin1C1.
  static const std::vector<PeriodRef> order = [] {
    std::vector<PeriodRef> list;
    for (bool start : {true, false}) {
      for (int k = 1; k <= 3; ++k) {
        for (int n = 1; n <= kChannelCount; ++n) list.push_back({start, k, n});
      }
    }
    return list;
  }();
  return order;
}

QString storedPeriod(const QString& editorText, bool start) {
  // Example: "09:30" becomes "09:30:00" as a start and "09:30:59" as an end.
  return editorText + (start ? QStringLiteral(":00") : QStringLiteral(":59"));
}

bool periodComplete(const QString& editorText) {
  // Both tests must hold: " 9:30" fits the mask, "9:30" does not, and "25:00" fits the mask but
  // fails parseTime.
  static const QRegularExpression full(QStringLiteral(R"(^[ \d]\d:\d\d$)"));
  return full.match(editorText).hasMatch() && parseTime(editorText).has_value();
}

std::optional<PeriodRef> firstUnconvertedPeriod(SettingsEditors& editors) {
  for (const PeriodRef& p : periodsInStartupOrder()) {
    if (!parseTime(storedPeriod(textOf(editors, p), p.start))) return p;
  }
  return std::nullopt;
}

QString periodNotice(SettingsEditors& editors, const PeriodRef& period) {
  const QString text = textOf(editors, period);
  const auto& order = periodsInStartupOrder();
  const auto first = firstUnconvertedPeriod(editors);
  const auto position = [&](const PeriodRef& p) {
    return std::find(order.begin(), order.end(), p);
  };
  const QString what = describe(period);
  // When the first unconverted period comes at or before this one, this one reads 00:00:00
  // whatever it holds.
  if (first && position(*first) <= position(period)) {
    if (*first == period) {
      return QStringLiteral(
                 "Período inválido: %1 (\"%2\") não é uma hora válida; na próxima "
                 "inicialização ele e todos os períodos depois dele valerão 00:00:00.")
          .arg(what, shown(text));
    }
    return QStringLiteral(
               "Período sem efeito: %1 valerá 00:00:00 na próxima inicialização, "
               "porque %2 (\"%3\") não é uma hora válida.")
        .arg(what, describe(*first), shown(textOf(editors, *first)));
  }
  if (!periodComplete(text)) {
    // This period converts here, since no unconverted one comes at or before it. The notice gives
    // the time it will count as, even though its mask is not full.
    const QTime time = parseTime(storedPeriod(text, period.start)).value_or(QTime(0, 0));
    return QStringLiteral("Período incompleto: %1 (\"%2\") valerá %3 na próxima inicialização.")
        .arg(what, shown(text), formatTime(time));
  }
  return {};
}

}  // namespace doruzudo
