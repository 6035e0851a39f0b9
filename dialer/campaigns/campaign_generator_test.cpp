/*
 * Tests the campaign text rules and CampaignGenerator against a real CallDatabase in a temporary
 * folder. Each fixture request writes its content to the same numeros.txt. Each generate() builds
 * a new generator whose assign and progress callbacks append to the fixture's lists; a positive
 * chunk switches it to stepped mode with the fixture's step. expectNothingWritten is the check
 * every refusal, failure and cancel must pass: no campaign, no number row, no table beyond the
 * fixed ones, no channel assigned. Triggers that abort the insert of one chosen number make a
 * write fail part-way.
 */
#include "dialer/campaigns/campaign_generator.h"

#include <gtest/gtest.h>

#include "dialer/campaigns/campaign_text.h"
#include "tests/testing.h"

namespace doruzudo {
namespace {

namespace msg = campaign_messages;

// Brackets, spaces, dots, quotes and the plus sign are all dropped, so "+55 11 5555 1234" keeps
// its country code as digits.
TEST(CampaignText, DigitsOfALine) {
  EXPECT_EQ(SoNumero(QStringLiteral("(11) 5555-1234")), QStringLiteral("1155551234"));
  EXPECT_EQ(SoNumero(QStringLiteral("+55 11 5555 1234")), QStringLiteral("551155551234"));
  EXPECT_EQ(SoNumero(QStringLiteral("tel: 0800.123'4\"")), QStringLiteral("08001234"));
  EXPECT_EQ(SoNumero(QStringLiteral("١٢٣ ４５")), QString());  // only ASCII digits count
  // IsDigit needs exactly one character: "" and "12" fail on length, "５" because only ASCII digits
  // count.
  for (const char* yes : {"0", "5", "9"}) EXPECT_TRUE(IsDigit(QString::fromUtf8(yes))) << yes;
  for (const char* no : {"", "12", "+", "-", " ", "a", "５"}) {
    EXPECT_FALSE(IsDigit(QString::fromUtf8(no))) << no;
  }
}

// Lower-case letters come back in upper case, and backspace and space pass. Punctuation, tab and
// accented letters give the null character.
TEST(CampaignText, NameTypingFilterAndFinalForm) {
  EXPECT_EQ(filterNameKey(QLatin1Char('a')), QLatin1Char('A'));
  EXPECT_EQ(filterNameKey(QLatin1Char('Z')), QLatin1Char('Z'));
  EXPECT_EQ(filterNameKey(QLatin1Char(' ')), QLatin1Char(' '));
  EXPECT_EQ(filterNameKey(QLatin1Char('\b')), QLatin1Char('\b'));
  for (QChar rejected : QStringLiteral("-_'\";.çÇé\t")) {
    EXPECT_TRUE(filterNameKey(rejected).isNull()) << QString(rejected).toStdString();
  }
  EXPECT_EQ(typedName(QStringLiteral("clientes sp")), QStringLiteral("CLIENTES SP"));
  // Trace: a→A; ç and ã dropped; o→O; ';' dropped; space kept; x→X; the quote dropped; '\b' chops
  // the X; 2 kept. The result is "AO 2".
  EXPECT_EQ(typedName(QStringLiteral("ação; x'\b2")), QStringLiteral("AO 2"));
  // Only spaces change, which turns the typed name into the stored campaign and table name.
  EXPECT_EQ(campaignName(QStringLiteral("CLIENTES SP 2")), QStringLiteral("CLIENTES_SP_2"));
}

// A lone CR and CR LF each end a line as LF does, and a trailing break adds no line. An empty line
// yields an empty number, so the line positions stay. In "1\r\r\n2" the CR ends "1" and the
// following CR LF ends an empty line.
TEST(CampaignText, NumberFileLines) {
  const struct {
    QByteArray file;
    QStringList numbers;
  } cases[] = {
      {"", {}},
      {"1\n2\n3", {"1", "2", "3"}},
      {"1\n2\n3\n", {"1", "2", "3"}},
      {"1\r2\r3\r", {"1", "2", "3"}},
      {"1\r\n2\r\n3\r\n", {"1", "2", "3"}},
      {"1\n\n3\n", {"1", "", "3"}},
      {"1\r\n\r\n3", {"1", "", "3"}},
      {"\n", {""}},
      {"1\r\r\n2\n\r3", {"1", "", "2", "", "3"}},
      {"(11) 5555-1234\n+55 11 5555 1234\nabc\n'1'; DROP\n",
       {"1155551234", "551155551234", "", "1"}},
      {"\xef\xbb\xbf"
       "12\n3\xc3\xa7"
       "4",
       {"12", "34"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(numbersOfFile(c.file), c.numbers) << c.file.toStdString();
  }
  // Each half is longer than numbersOfFile's 64-byte digit buffer, so every one of the 10,000
  // digits must survive the buffer's flushes; the '-' is dropped.
  const QByteArray longLine = QByteArray(5000, '7') + "-" + QByteArray(5000, '8');
  EXPECT_EQ(numbersOfFile(longLine + "\n1"),
            (QStringList{QString(5000, QLatin1Char('7')) + QString(5000, QLatin1Char('8')),
                         QStringLiteral("1")}));
  // Unlike numbersOfFile, splitLines keeps each line's text whole.
  EXPECT_EQ(splitLines("a\r\nb\rc\n"), (QStringList{"a", "b", "c"}));
}

class CampaignGeneratorTest : public ::testing::Test {
 protected:
  // Channels are 1-based here and map to index c - 1; the default asks for channel 1 only.
  CampaignRequest request(const QByteArray& content, const QString& name,
                          std::initializer_list<int> channels = {1}) {
    const QString path = dir.file(QStringLiteral("numeros.txt"));
    testing::writeFile(path, content);
    CampaignRequest r{path, name, {}};
    for (int c : channels) r.channels[c - 1] = true;
    return r;
  }

  // The campaign date is fixed at 2026-03-25, the date the campaign searches below look for.
  CampaignOutcome generate(const CampaignRequest& r) {
    CampaignGenerator generator(
        db.get(),
        [this](int channel, const QString& name) { assigned << qMakePair(channel, name); },
        [this](qsizetype done, qsizetype total) { progress << qMakePair(done, total); });
    if (chunk > 0) generator.setSteps(chunk, step);
    return generator.generate(r, QDate(2026, 3, 25));
  }

  // Nothing at all in the database: no campaign, no number, no result table.
  void expectNothingWritten() {
    EXPECT_TRUE(db->searchCampaigns(QDate(2000, 1, 1), QDate(2100, 1, 1))->empty());
    // Counts number rows plus every table other than the three fixed ones and sqlite_sequence, so
    // a left-over result table or a single number makes the sum nonzero.
    auto st = db->connection().prepare(
        "SELECT (SELECT count(*) FROM telefones) + (SELECT count(*) FROM sqlite_master "
        "WHERE type='table' AND name NOT IN "
        "('telefones','campanhas','registro','sqlite_sequence'))");
    ASSERT_TRUE(st.ok());
    ASSERT_TRUE(*(*st)->step());
    EXPECT_EQ((*st)->integer(0), 0);
    EXPECT_TRUE(assigned.isEmpty());
  }

  testing::TempDir dir;
  std::shared_ptr<CallDatabase> db = *CallDatabase::open(dir.path());
  QList<QPair<int, QString>> assigned;
  QList<QPair<qsizetype, qsizetype>> progress;
  qsizetype chunk = 0;
  CampaignGenerator::Step step;
};

// Lines: "(11) 5555-1234", "", "+55 11 5555 1234", "55", "55". The empty line is left out, and the
// duplicate 55 is kept.
TEST_F(CampaignGeneratorTest, LoadsEveryLineInOrderAndAssignsTheChosenChannels) {
  const auto outcome = generate(request("(11) 5555-1234\r\n\r\n+55 11 5555 1234\r\n55\r\n55",
                                        QStringLiteral("CLIENTES SP"), {8, 1, 3}));
  ASSERT_TRUE(outcome.ok()) << outcome.message.toStdString();
  EXPECT_EQ(outcome.message, msg::kDone + QStringLiteral(" 1 linha ignorada: 1 sem número."));
  EXPECT_EQ(outcome.name, QStringLiteral("CLIENTES_SP"));
  const auto rows = *db->numbersOf(QStringLiteral("CLIENTES_SP"));
  QStringList numbers;
  for (const auto& r : rows) {
    numbers << r.telefone;
    // A fresh number is not busy, has no attempt count and has an empty status.
    EXPECT_EQ(r.busy, QStringLiteral("NÃO"));
    EXPECT_EQ(r.idCampanha, outcome.id);
    EXPECT_FALSE(r.tentativas.has_value());
    EXPECT_TRUE(r.status.isEmpty());
  }
  EXPECT_EQ(numbers, (QStringList{"1155551234", "551155551234", "55", "55"}));
  const auto campaigns = *db->searchCampaigns(QDate(2026, 3, 25), QDate(2026, 3, 25));
  ASSERT_EQ(campaigns.size(), 1u);
  EXPECT_EQ(campaigns[0].codigo, outcome.id);
  // The result table is created empty.
  EXPECT_TRUE(db->resultRows(QStringLiteral("CLIENTES_SP"))->empty());
  // Channels asked as 8, 1, 3 are assigned in channel order.
  EXPECT_EQ(assigned, (QList<QPair<int, QString>>{
                          {1, "CLIENTES_SP"}, {3, "CLIENTES_SP"}, {8, "CLIENTES_SP"}}));
  ASSERT_FALSE(progress.isEmpty());
  // The last progress call reports all four numbers loaded.
  EXPECT_EQ(progress.last(), qMakePair(qsizetype(4), qsizetype(4)));
}

// Empty lines were loaded as numbers dialing nothing (64 s of line each
// attempt) and a 1,000-digit line held a line for minutes.
TEST_F(CampaignGeneratorTest, LinesWithoutDigitsAndOverlongNumbersAreLeftOutAndCounted) {
  const QByteArray twentyOne(21, '9');
  const QByteArray file = "\n1199\n" + QByteArray(20, '8') + "\n  -  \n" + twentyOne + "\n" +
                          QByteArray(1000, '7') + "\n55 11 3333\n";
  const auto outcome = generate(request(file, QStringLiteral("LIMPA")));
  ASSERT_TRUE(outcome.ok()) << outcome.message.toStdString();
  EXPECT_EQ(outcome.message,
            msg::kDone + QStringLiteral(" 4 linhas ignoradas: 2 sem número, 2 com mais de 20 "
                                        "dígitos (linha 5, 6)."));
  EXPECT_EQ(outcome.numbers, 3);
  EXPECT_EQ(outcome.withoutDigits, 2);
  EXPECT_EQ(outcome.tooLong, 2);
  QStringList numbers;
  const auto rows = *db->numbersOf(QStringLiteral("LIMPA"));
  for (const auto& r : rows) numbers << r.telefone;
  EXPECT_EQ(numbers, (QStringList{"1199", QString(20, QLatin1Char('8')), "55113333"}));

  // Nothing left to dial: no campaign.
  assigned.clear();
  // Lines "", "--" and twenty-one nines leave no number to dial. The request is refused and the
  // message still counts the left-out lines.
  const auto none = generate(request("\n--\n" + twentyOne + "\n", QStringLiteral("VAZIA")));
  EXPECT_EQ(none.kind, CampaignOutcome::Kind::Refused);
  EXPECT_EQ(none.message, msg::kNoNumber + QStringLiteral(" 3 linhas ignoradas: 2 sem número, 1 "
                                                          "com mais de 20 dígitos (linha 3)."));
  EXPECT_FALSE(*db->campaignExists(QStringLiteral("VAZIA")));
  EXPECT_TRUE(assigned.isEmpty());
}

// A request with no channel is built from an empty list, so every flag stays false.
TEST_F(CampaignGeneratorTest, RefusalsWriteNothing) {
  const struct {
    CampaignRequest request;
    QString message;
  } cases[] = {
      {{QString(), QStringLiteral("A"), {true}}, msg::kNoFile},
      {request("1\n", QString()), msg::kNoName},
      {request("1\n", QStringLiteral("A"), {}), msg::kNoChannel},
      {request("1\n", QStringLiteral("TELEFONES")), msg::kNameReserved},
      {request("1\n", typedName(QStringLiteral("Registro"))), msg::kNameReserved},
      {request("1\n", QStringLiteral("SQLITE_X")), msg::kNameReserved},
  };
  for (const auto& c : cases) {
    const auto outcome = generate(c.request);
    EXPECT_EQ(outcome.kind, CampaignOutcome::Kind::Refused) << c.message.toStdString();
    EXPECT_EQ(outcome.message, c.message);
    expectNothingWritten();
  }
  // A file that cannot be read is a Failed outcome, not a Refused one, yet it still writes
  // nothing.
  const auto unreadable =
      generate({dir.file(QStringLiteral("none.txt")), QStringLiteral("A"), {true}});
  EXPECT_EQ(unreadable.kind, CampaignOutcome::Kind::Failed);
  EXPECT_TRUE(unreadable.message.startsWith(msg::kUnreadableFile));
  expectNothingWritten();
}

TEST_F(CampaignGeneratorTest, ANameIsRefusedForEverOnceGenerated) {
  ASSERT_TRUE(generate(request("1\n2\n", QStringLiteral("VENDAS 1"))).ok());
  assigned.clear();
  // "VENDAS 1" was stored as VENDAS_1, so typing the underscore directly hits the same name.
  const auto again = generate(request("3\n", QStringLiteral("VENDAS_1"), {2}));
  EXPECT_EQ(again.kind, CampaignOutcome::Kind::Refused);
  EXPECT_EQ(again.message, msg::kNameTaken);
  EXPECT_TRUE(assigned.isEmpty());
  EXPECT_EQ(db->numbersOf(QStringLiteral("VENDAS_1"))->size(), 2u);
  // Also after its numbers are all finished.
  const auto rows = *db->numbersOf(QStringLiteral("VENDAS_1"));
  // Moving every number out leaves the campaign row, and the name stays taken.
  for (const auto& r : rows) {
    ASSERT_TRUE(db->moveNumber(QStringLiteral("VENDAS_1"), r.codigo).ok());
  }
  EXPECT_EQ(generate(request("3\n", QStringLiteral("VENDAS_1"))).message, msg::kNameTaken);
}

TEST_F(CampaignGeneratorTest, AFailureHalfWayWritesNothingAndLeavesTheNameFree) {
  // The abort comes at the third number, after 1 and 2 were inserted in the same transaction.
  ASSERT_TRUE(db->connection()
                  .exec("CREATE TRIGGER full BEFORE INSERT ON telefones WHEN NEW.Telefone='3' "
                        "BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                  .ok());
  const auto outcome = generate(request("1\n2\n3\n4\n", QStringLiteral("LOTE")));
  EXPECT_EQ(outcome.kind, CampaignOutcome::Kind::Failed);
  EXPECT_TRUE(outcome.message.startsWith(msg::kFailed)) << outcome.message.toStdString();
  EXPECT_TRUE(outcome.message.contains(QStringLiteral("disk full")));
  expectNothingWritten();

  ASSERT_TRUE(db->connection().exec("DROP TRIGGER full").ok());
  // After the rollback, the name LOTE can be generated again with all four numbers.
  EXPECT_TRUE(generate(request("1\n2\n3\n4\n", QStringLiteral("LOTE"))).ok());
  EXPECT_EQ(db->numbersOf(QStringLiteral("LOTE"))->size(), 4u);
}

// A second connection to the same folder writes inside each step. Its inserts succeed only if the
// generator's transaction has committed and released the write lock.
TEST_F(CampaignGeneratorTest, InStepsAnotherConnectionWritesBetweenChunks) {
  // The dialer's own connection, which must get the write lock between chunks.
  auto dialer = *CallDatabase::open(dir.path());
  ASSERT_TRUE(dialer->insertCampaign(QStringLiteral("OUTRA"), QDate(2026, 3, 1)).ok());
  chunk = 2;
  QList<QPair<qsizetype, qsizetype>> steps;
  step = [&](qsizetype done, qsizetype total) {
    steps << qMakePair(done, total);
    EXPECT_TRUE(dialer->insertNumber(QStringLiteral("9%1").arg(done), "OUTRA", 1).ok());
    return true;
  };
  const auto outcome = generate(request("1\n2\n3\n4\n5\n", QStringLiteral("LOTE"), {2}));
  ASSERT_TRUE(outcome.ok()) << outcome.message.toStdString();
  // Five numbers in chunks of two give steps after 2, 4 and the final 5.
  EXPECT_EQ(steps, (QList<QPair<qsizetype, qsizetype>>{{2, 5}, {4, 5}, {5, 5}}));
  QStringList numbers;
  const auto rows = db->numbersOf(QStringLiteral("LOTE"));
  for (const auto& r : *rows) numbers << r.telefone;
  EXPECT_EQ(numbers, (QStringList{"1", "2", "3", "4", "5"}));
  // OUTRA gets one number per step, three in all.
  EXPECT_EQ(dialer->numbersOf(QStringLiteral("OUTRA"))->size(), 3u);
  EXPECT_EQ(assigned, (QList<QPair<int, QString>>{{2, "LOTE"}}));
}

// With chunks of two, {1,2} and {3,4} commit before {5,6} aborts on 5. Undo must then remove the
// four committed numbers, the campaign row and its table.
TEST_F(CampaignGeneratorTest, InStepsAFailureOrACancelRemovesWhatWasWritten) {
  chunk = 2;
  ASSERT_TRUE(db->connection()
                  .exec("CREATE TRIGGER full BEFORE INSERT ON telefones WHEN NEW.Telefone='5' "
                        "BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                  .ok());
  const auto failed = generate(request("1\n2\n3\n4\n5\n6\n", QStringLiteral("LOTE")));
  EXPECT_EQ(failed.kind, CampaignOutcome::Kind::Failed);
  EXPECT_TRUE(failed.message.contains(QStringLiteral("disk full"))) << failed.message.toStdString();
  expectNothingWritten();
  ASSERT_TRUE(db->connection().exec("DROP TRIGGER full").ok());

  // The step returns true at done = 2 and false at done = 4, cancelling after four numbers are
  // committed.
  step = [](qsizetype done, qsizetype) { return done < 4; };  // "Cancelar" after two chunks
  const auto cancelled = generate(request("1\n2\n3\n4\n5\n6\n", QStringLiteral("LOTE")));
  EXPECT_EQ(cancelled.kind, CampaignOutcome::Kind::Cancelled);
  EXPECT_EQ(cancelled.message, msg::kCancelled);
  expectNothingWritten();

  // The step is emptied but chunk stays 2, so this run is still stepped. The name used by both
  // earlier runs must be free.
  step = {};
  EXPECT_TRUE(generate(request("1\n2\n3\n", QStringLiteral("LOTE"))).ok());  // the name is free
}

TEST_F(CampaignGeneratorTest, NoConnectionFails) {
  // The assign callback fails the test if it is ever called, so a null database must fail before
  // any channel is assigned.
  CampaignGenerator generator(nullptr, [](int, const QString&) { FAIL(); });
  const auto outcome = generator.generate(request("1\n", QStringLiteral("A")), QDate(2026, 3, 25));
  EXPECT_EQ(outcome.kind, CampaignOutcome::Kind::Failed);
  EXPECT_TRUE(outcome.message.startsWith(msg::kFailed));
}

}  // namespace
}  // namespace doruzudo
