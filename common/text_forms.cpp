/*
 * Formats and parses the fixed date, time, Boolean and integer text forms with explicit patterns,
 * so the system locale never changes them. Parsers return nullopt for any text outside the
 * accepted shape or range.
 */
#include "common/text_forms.h"

#include <QRegularExpression>

namespace doruzudo {

QString formatDate(const QDate& date) {
  return date.toString(QStringLiteral("dd/MM/yyyy"));
}

QString formatTime(const QTime& time) {
  return time.toString(QStringLiteral("HH:mm:ss"));
}

QString formatDateTime(const QDate& date, const QTime& time) {
  return formatDate(date) + QStringLiteral(" - ") + formatTime(time);
}

std::optional<QDate> parseDate(const QString& text) {
  // Built once and anchored at both ends; the year must have exactly two or four digits, so
  // "1/2/202" is no date.
  static const QRegularExpression re(
      QStringLiteral(R"(^\s*(\d{1,2})/(\d{1,2})/(\d{2}|\d{4})\s*$)"));
  const auto m = re.match(text);
  if (!m.hasMatch()) return std::nullopt;
  int year = m.captured(3).toInt();
  // Two-digit years pivot at 50: "26" gives 2026, "50" gives 1950.
  if (m.captured(3).size() == 2) year += year < 50 ? 2000 : 1900;
  // Out-of-range day or month values make QDate invalid, so 31/02 is rejected.
  const QDate date(year, m.captured(2).toInt(), m.captured(1).toInt());
  if (!date.isValid()) return std::nullopt;
  return date;
}

std::optional<QTime> parseTime(const QString& text) {
  static const QRegularExpression re(
      QStringLiteral(R"(^\s*(\d{1,2})\s*:\s*(\d{1,2})\s*(?::\s*(\d{1,2})\s*)?$)"));
  const auto m = re.match(text);
  if (!m.hasMatch()) return std::nullopt;
  const int h = m.captured(1).toInt();
  const int mi = m.captured(2).toInt();
  // A missing seconds group captures as empty, which maps to 0.
  const int s = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
  // Each field has at most two digits, so only the upper bound needs checking: "24:00" and "12:60"
  // are rejected.
  if (h > 23 || mi > 59 || s > 59) return std::nullopt;
  return QTime(h, mi, s);
}

std::optional<bool> parseBool(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return std::nullopt;
  bool isNumber = false;
  // Any number is tried before the words, so "2", "-1" and "0.0" are accepted.
  const double number = t.toDouble(&isNumber);
  if (isNumber) return number != 0.0;
  if (t.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0) return true;
  if (t.compare(QStringLiteral("false"), Qt::CaseInsensitive) == 0) return false;
  return std::nullopt;
}

std::optional<int> parseInt(const QString& text) {
  bool ok = false;
  // toInt fails on non-digits and on values outside int, and either case gives nullopt.
  const int value = text.trimmed().toInt(&ok, 10);
  if (!ok) return std::nullopt;
  return value;
}

}  // namespace doruzudo
