/*
 * Tests the recording search kinds: that the caption list and each kind's form layout match one
 * table, and that searchFor() turns the form's inputs into a search or a message. Kinds are made
 * by casting a row index, so each table's order must follow RecordingSearchKind.
 */
#include "player/search_kinds.h"

#include <gtest/gtest.h>

#include "tests/testing.h"

namespace doruzudo {
namespace {

TEST(SearchKinds, CaptionsAndLayoutOfEachKind) {
  struct Row {
    const char* caption;
    bool date, time, text;
    const char* label;
  };
  // Row i is checked against kind i and caption i, so the rows must stay in the order of the enum
  // and of searchKindCaptions().
  const Row table[] = {
      {"Por Data", true, false, false, ""},
      {"Por Hora", false, true, false, ""},
      {"Por Data e hora", true, true, false, ""},
      {"Por Campanha", false, false, true, "Campanha"},
      {"Todas Gravações", false, false, false, ""},
      {"Por Comentário", false, false, true, "Comentário"},
      {"Por Nome do Canal", false, false, true, "Nome do Canal"},
      {"Por Telefone", false, false, true, "Telefone"},
  };
  const QStringList captions = searchKindCaptions();
  // Checking the size first stops the loop from reading past the table when a kind is added to
  // only one side.
  ASSERT_EQ(captions.size(), static_cast<qsizetype>(std::size(table)));
  for (int i = 0; i < captions.size(); ++i) {
    const SearchLayout layout = searchLayout(static_cast<RecordingSearchKind>(i));
    EXPECT_EQ(captions[i], QString::fromUtf8(table[i].caption));
    EXPECT_EQ(layout.dateEnabled, table[i].date) << i;
    EXPECT_EQ(layout.timeEnabled, table[i].time) << i;
    EXPECT_EQ(layout.textShown, table[i].text) << i;
    EXPECT_EQ(layout.textLabel, QString::fromUtf8(table[i].label)) << i;
  }
}

// The seconds are filled in so that both bounds cover their whole minute: "08:00" becomes 08:00:00
// and "08:30" becomes 08:30:59.
TEST(SearchKinds, TimesRunFromTheFirstToTheLastSecondOfTheirMinute) {
  SearchInputs inputs;
  inputs.kind = static_cast<int>(RecordingSearchKind::ByDateAndTime);
  inputs.fromDate = QDate(2026, 3, 1);
  inputs.toDate = QDate(2026, 3, 31);
  inputs.fromTime = QStringLiteral("08:00");
  inputs.toTime = QStringLiteral("08:30");
  inputs.heard = HeardFilter::Unheard;
  const auto search = searchFor(inputs);
  ASSERT_TRUE(search.ok());
  EXPECT_EQ(search->kind, RecordingSearchKind::ByDateAndTime);
  EXPECT_EQ(search->fromDate, QDate(2026, 3, 1));
  EXPECT_EQ(search->toDate, QDate(2026, 3, 31));
  EXPECT_EQ(search->fromTime, QTime(8, 0, 0));
  EXPECT_EQ(search->toTime, QTime(8, 30, 59));
  EXPECT_EQ(search->heard, HeardFilter::Unheard);
}

TEST(SearchKinds, NoKindOrAnIncompleteTimeIsAMessageNotASearch) {
  struct Case {
    int kind;
    const char *from, *to;
    const char* message;  // empty: the search runs
  };
  const int byTime = static_cast<int>(RecordingSearchKind::ByTime);
  const int byDate = static_cast<int>(RecordingSearchKind::ByDate);
  // A kind of -1 means none was chosen. The failing times are empty, blank, incomplete ("9:"), or
  // out of range (hour 24, minute 60); a leading blank (" 8:00") is still accepted.
  const Case cases[] = {
      {-1, "08:00", "09:00", "Selecione um tipo de Relatório."},
      {byTime, "", "09:00", "Hora inválida"},
      {byTime, "  :  ", "09:00", "Hora inválida"},
      {byTime, "08:00", "9:", "Hora inválida"},
      {byTime, "24:00", "09:00", "Hora inválida"},
      {byTime, "08:60", "09:00", "Hora inválida"},
      {byTime, " 8:00", "23:59", ""},
      {byDate, "", "", ""},  // the date kinds need no time
  };
  for (const Case& c : cases) {
    SearchInputs inputs;
    inputs.kind = c.kind;
    inputs.fromTime = QString::fromUtf8(c.from);
    inputs.toTime = QString::fromUtf8(c.to);
    const auto search = searchFor(inputs);
    // An empty expected message means the search must succeed. Otherwise only the start of the
    // message is compared, so the message may carry more text after it.
    if (*c.message) {
      EXPECT_TRUE(search.message().startsWith(QString::fromUtf8(c.message)))
          << c.kind << " " << c.from << "-" << c.to << ": " << search.message().toStdString();
    } else {
      EXPECT_TRUE(search.ok()) << c.kind << " " << c.from;
    }
  }
}

}  // namespace
}  // namespace doruzudo
