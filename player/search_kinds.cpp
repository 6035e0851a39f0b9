/*
 * Keeps one table of captions and filter layouts indexed by RecordingSearchKind and turns the
 * filter controls' values into a RecordingSearch. searchFor checks the kind index, copies the
 * dates, text and heard filter, and parses the two times only when the kind's layout enables the
 * time group, so a date-only search ignores whatever the time fields hold.
 */
#include "player/search_kinds.h"

#include <QRegularExpression>
#include <optional>

namespace doruzudo {

namespace {

struct KindRow {
  const char* caption;
  SearchLayout layout;
};

// One row per kind, in the order of RecordingSearchKind.
const KindRow kKinds[] = {
    {"Por Data", {true, false, false, {}}},
    {"Por Hora", {false, true, false, {}}},
    {"Por Data e hora", {true, true, false, {}}},
    {"Por Campanha", {false, false, true, QStringLiteral("Campanha")}},
    {"Todas Gravações", {false, false, false, {}}},
    {"Por Comentário", {false, false, true, QStringLiteral("Comentário")}},
    {"Por Nome do Canal", {false, false, true, QStringLiteral("Nome do Canal")}},
    {"Por Telefone", {false, false, true, QStringLiteral("Telefone")}},
};
// Bounds both the kind index of the inputs and the enum cast in searchLayout.
constexpr int kKindCount = static_cast<int>(std::size(kKinds));

// "HH:MM" with both fields complete, as a time of day.
std::optional<QTime> maskedTime(const QString& text) {
  // One or two hour digits and exactly two minute digits, spaces allowed around: " 9:05" passes,
  // "9:5" and "09:" do not.
  static const QRegularExpression complete(QStringLiteral(R"(^\s*(\d{1,2}):(\d{2})\s*$)"));
  const auto m = complete.match(text);
  if (!m.hasMatch()) return std::nullopt;
  const QTime time(m.captured(1).toInt(), m.captured(2).toInt());
  // Digits that form no time of day, such as 25:00 or 10:75, are refused here.
  if (!time.isValid()) return std::nullopt;
  return time;
}

}  // namespace

QStringList searchKindCaptions() {
  QStringList captions;
  for (const KindRow& row : kKinds) captions << QString::fromUtf8(row.caption);
  return captions;
}

SearchLayout searchLayout(RecordingSearchKind kind) {
  const int index = static_cast<int>(kind);
  // An out-of-range kind gets the default layout: every group off and no label.
  if (index < 0 || index >= kKindCount) return {};
  return kKinds[index].layout;
}

Result<RecordingSearch> searchFor(const SearchInputs& inputs) {
  if (inputs.kind < 0 || inputs.kind >= kKindCount) return Status::Error(kNoKindMessage);
  RecordingSearch search;
  search.kind = static_cast<RecordingSearchKind>(inputs.kind);
  search.fromDate = inputs.fromDate;
  search.toDate = inputs.toDate;
  search.text = inputs.text;
  search.heard = inputs.heard;
  const SearchLayout layout = searchLayout(search.kind);
  if (layout.timeEnabled) {
    const auto from = maskedTime(inputs.fromTime);
    const auto to = maskedTime(inputs.toTime);
    if (!from || !to) return Status::Error(kBadTimeMessage);
    search.fromTime = *from;
    // The end runs to the last second of its minute: 10:30 becomes 10:30:59, and 23:59 becomes
    // 23:59:59 without wrapping.
    search.toTime = to->addSecs(59);
  }
  return search;
}

}  // namespace doruzudo
