// The inputs that found faults in the parsers (fuzzed, hand-made and from
// the field), kept in tests/corpus/<parser>/: each is still read or refused
// as its name says ("read-..." or "refused-..."), a refusal names the file
// and, for a text, the line; nothing crashes, hangs or allocates without
// bound. Run under the sanitizers too (scripts/sanitize.sh).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "common/reg_file.h"
#include "dialer/campaigns/campaign_text.h"
#include "dialer/line/audio/audio_file.h"
#include "sim/call_truth.h"
#include "sim/scenario.h"
#include "tests/testing.h"

namespace doruzudo {
namespace {

struct Input {
  QString name, path;
  bool read;  // "read-..." (or no such prefix), else "refused-..."
};

std::vector<Input> corpus(const char* parser) {
  const QDir dir(QStringLiteral(DORUZUDO_SOURCE_DIR "/tests/corpus/") + QLatin1String(parser));
  std::vector<Input> inputs;
  for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
    inputs.push_back({name, dir.filePath(name), !name.startsWith(QLatin1String("refused-"))});
  }
  EXPECT_FALSE(inputs.empty()) << parser;
  return inputs;
}

// "<file>:<line>: ..." somewhere in the message.
bool namesLine(const QString& message, const QString& file) {
  return QRegularExpression(QRegularExpression::escape(file) + QStringLiteral(":\\d+: "))
      .match(message)
      .hasMatch();
}

TEST(Corpus, SettingsFiles) {
  for (const Input& in : corpus("reg")) {
    const auto entries = parseRegText(testing::readFile(in.path), in.name);
    ASSERT_EQ(entries.ok(), in.read)
        << in.name.toStdString() << ": " << entries.message().toStdString();
    if (!in.read) {
      EXPECT_TRUE(entries.message().startsWith(in.name)) << entries.message().toStdString();
      continue;
    }
    for (const RegEntry& e : *entries) {
      EXPECT_FALSE(e.value.text.contains(QChar::ReplacementCharacter)) << in.name.toStdString();
    }
  }
}

TEST(Corpus, Scenarios) {
  for (const Input& in : corpus("scenario")) {
    const auto scenario = sim::loadScenario(in.path);
    ASSERT_EQ(scenario.ok(), in.read)
        << in.name.toStdString() << ": " << scenario.message().toStdString();
    if (!in.read) {
      EXPECT_TRUE(namesLine(scenario.message(), in.path)) << scenario.message().toStdString();
    }
  }
}

TEST(Corpus, TruthFiles) {
  for (const Input& in : corpus("truth")) {
    const auto calls = sim::readTruthFile(in.path);
    ASSERT_EQ(calls.ok(), in.read)
        << in.name.toStdString() << ": " << calls.message().toStdString();
    if (!in.read) {
      EXPECT_TRUE(namesLine(calls.message(), in.path)) << calls.message().toStdString();
    }
  }
}

// Number files are never refused: every line is a number of 1 to 20 digits,
// or counted as left out.
TEST(Corpus, NumberFiles) {
  for (const Input& in : corpus("numbers")) {
    const QByteArray bytes = testing::readFile(in.path);
    const CampaignNumbers loaded = campaignNumbers(bytes);
    static const QRegularExpression number(QStringLiteral("^[0-9]{1,20}$"));
    for (const QString& n : loaded.numbers) {
      EXPECT_TRUE(number.match(n).hasMatch()) << in.name.toStdString() << ": " << n.size();
    }
    EXPECT_EQ(loaded.numbers.size() + loaded.withoutDigits + loaded.tooLong,
              numbersOfFile(bytes).size())
        << in.name.toStdString();
  }
}

// Sound files are kept as hex text ("# note" lines, then bytes).
TEST(Corpus, SoundFiles) {
  testing::TempDir dir;
  for (const Input& in : corpus("audio")) {
    QByteArray hex;
    for (const QByteArray& line : testing::readFile(in.path).split('\n')) {
      if (!line.startsWith('#')) hex += line;
    }
    const QByteArray bytes = QByteArray::fromHex(hex);
    const QString wav = dir.file(in.name + QStringLiteral(".wav"));
    testing::writeFile(wav, bytes);
    const auto audio = readMonoAudio(wav, 8000);
    ASSERT_EQ(audio.ok(), in.read)
        << in.name.toStdString() << ": " << audio.message().toStdString();
    if (in.read) {
      EXPECT_LE(audio->samples.size(), size_t(bytes.size())) << in.name.toStdString();
    }
  }
}

}  // namespace
}  // namespace doruzudo
