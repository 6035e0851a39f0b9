/*
 * Unit tests for the scenario parser and the tone-plan lookup. They cover header values and
 * first-match rules, the defaults of an answer, the error text for each kind of bad row, a voice
 * folder resolved beside the scenario file, how mix weights split the draw, and a few tone-plan
 * values. All parsing goes through parseScenario on text held in memory, with "s.txt" or a
 * temporary path as the file name.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "sim/scenario.h"
#include "sim/tone_plan.h"
#include "tests/testing.h"

namespace doruzudo::sim {
namespace {

TEST(Scenario, ParsesHeaderAndBehavioursAndTheFirstMatchWins) {
  auto s = parseScenario(
      "# a test\n"
      "tones us   # plan\n"
      "noise -55\nlevel -12\nseed 7\n"
      "1133334444 answer rings=2 talk=silent keys=91 keydelay=500 hangup=3 afterhangup=silence\n"
      "1133* busy\n"
      "0800* ring\n"
      "* mix busy=1 ring=0 noringback=1 answer=2\n",
      "s.txt");
  ASSERT_TRUE(s.ok()) << s.message().toStdString();
  EXPECT_EQ(s->tonePlan, "us");
  EXPECT_EQ(s->noiseDbm0, -55);
  EXPECT_EQ(s->levelDbm0, -12);
  EXPECT_EQ(s->seed, 7u);
  // The exact line comes first, so it wins over "1133*", which also matches.
  const ScenarioLine* exact = s->match("1133334444");
  ASSERT_NE(exact, nullptr);
  EXPECT_EQ(exact->behaviour.kind, Behaviour::Kind::Answer);
  EXPECT_EQ(exact->behaviour.rings, 2);
  EXPECT_TRUE(exact->behaviour.silent);
  EXPECT_EQ(exact->behaviour.keys, "91");
  EXPECT_EQ(exact->behaviour.keyDelayMs, 500);
  EXPECT_EQ(exact->behaviour.hangupSeconds, 3.0);
  EXPECT_FALSE(exact->behaviour.busyAfterHangup);
  EXPECT_EQ(s->match("1133999")->behaviour.kind, Behaviour::Kind::Busy);
  EXPECT_EQ(s->match("08001234")->behaviour.kind, Behaviour::Kind::Ring);
  // "21" matches no earlier line and falls through to "*", where the mix is still unresolved.
  EXPECT_EQ(s->match("21")->behaviour.kind, Behaviour::Kind::Mix);
  EXPECT_TRUE(s->completes("1133334444"));
  // "1133" is covered only by a prefix line, and completes counts whole-number patterns alone.
  EXPECT_FALSE(s->completes("1133"));
}

TEST(Scenario, DefaultsOfAnAnswer) {
  auto s = parseScenario("* answer rings=3\n", "s.txt");
  ASSERT_TRUE(s.ok());
  const Behaviour& b = s->lines[0].behaviour;
  // The header defaults apply when the text sets none.
  EXPECT_EQ(s->tonePlan, "br");
  EXPECT_FALSE(s->noiseDbm0.has_value());
  EXPECT_EQ(b.talkSeconds, 1.5);
  EXPECT_EQ(b.keyDelayMs, 1000);
  EXPECT_FALSE(b.hangupSeconds.has_value());
  EXPECT_TRUE(b.busyAfterHangup);
}

TEST(Scenario, BadLinesAreNamed) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"tones xx\n", "s.txt:1: tones takes one of"},
      {"noise loud\n", "s.txt:1: noise takes a level"},
      {"\n12a4 busy\n", "s.txt:2: '12a4' is not a number pattern"},
      {"123\n", "s.txt:1: a behaviour must follow"},
      {"123 dance\n", "s.txt:1: unknown behaviour 'dance'"},
      {"123 busy rings=2\n", "s.txt:1: 'busy' takes no options"},
      {"123 answer rings=x\n", "s.txt:1: rings needs a whole number"},
      {"123 answer keys=9x\n", "s.txt:1: keys takes digits"},
      {"123 answer wobble=1\n", "s.txt:1: unknown option 'wobble'"},
      {"* mix busy=0\n", "s.txt:1: a mix needs at least one weight"},
      {"seed -1\n", "s.txt:1: seed takes a whole number"},
      // Not a number, or one no call has: "level nan" silenced the line, and
      // keydelay=1e20 overflowed the conversion to whole milliseconds.
      {"tones br\nlevel nan\n", "s.txt:2: level takes a level in dBm0"},
      {"noise -inf\n", "s.txt:1: noise takes a level in dBm0"},
      {"noise -1e300\n", "s.txt:1: noise takes a level in dBm0"},
      {"level 1e999\n", "s.txt:1: level takes a level in dBm0"},
      {"123 answer keydelay=1e20\n", "s.txt:1: keydelay needs milliseconds"},
      {"123 answer keydelay=nan\n", "s.txt:1: keydelay needs milliseconds"},
      {"123 answer talk=inf\n", "s.txt:1: talk needs seconds"},
      {"123 answer hangup=NaN\n", "s.txt:1: hangup needs seconds"},
      {"123 answer rings=1e10\n", "s.txt:1: rings needs a whole number"},
      {"* mix busy=inf ring=1\n", "s.txt:1: 'busy' needs a number"},
      {"* mix busy=nan ring=1\n", "s.txt:1: 'busy' needs a number"},
      {"line amr\n", "s.txt:1: line takes one of none, alaw, ulaw, gsm"},
      {"voice /nonexistent/folder\n", "s.txt:1: voice: '/nonexistent/folder' is not a folder"},
  };
  // Only the start of each message is compared. The leading "\n" in the pattern case shows that a
  // blank row still counts toward the row number.
  for (const auto& c : cases) {
    auto s = parseScenario(c.text, "s.txt");
    ASSERT_FALSE(s.ok()) << c.text;
    EXPECT_TRUE(s.message().startsWith(c.error)) << s.message().toStdString();
  }
}

TEST(Scenario, RecordedVoicesThroughALine) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkdir("voices"));
  const QString file = dir.filePath("s.txt");
  // The text comes from memory, yet "voices" resolves against the folder of `file`, where the test
  // has just created it.
  auto s = parseScenario("voice voices\nline gsm\n* answer\n", file);
  ASSERT_TRUE(s.ok()) << s.message().toStdString();
  EXPECT_EQ(s->voiceFolder, QDir::cleanPath(dir.filePath("voices"))) << "beside the scenario";
  EXPECT_EQ(s->line, LineCodec::Gsm);
  auto plain = parseScenario("* answer\n", file);
  ASSERT_TRUE(plain.ok());
  EXPECT_TRUE(plain->voiceFolder.isEmpty());
  EXPECT_FALSE(plain->line.has_value()) << "no line: the voice as spoken";
}

TEST(Scenario, AMixResolvesByItsWeights) {
  // Weights 1, 1, 0 and 2 total 4: busy takes draws below 0.25, ring 0.25 up to 0.5, and answer
  // from 0.5; noringback gets none.
  auto s = parseScenario("* mix busy=1 ring=1 noringback=0 answer=2\n", "s.txt");
  ASSERT_TRUE(s.ok());
  const Behaviour& mix = s->lines[0].behaviour;
  EXPECT_EQ(resolveMix(mix, 0.0).kind, Behaviour::Kind::Busy);
  EXPECT_EQ(resolveMix(mix, 0.24).kind, Behaviour::Kind::Busy);
  EXPECT_EQ(resolveMix(mix, 0.26).kind, Behaviour::Kind::Ring);
  EXPECT_EQ(resolveMix(mix, 0.5).kind, Behaviour::Kind::Answer);
  EXPECT_EQ(resolveMix(mix, 0.999).kind, Behaviour::Kind::Answer);
}

TEST(TonePlan, BrazilAndTheOthers) {
  // The lookup accepts an uppercase code.
  const auto br = tonePlan("BR");
  ASSERT_TRUE(br.has_value());
  EXPECT_EQ(br->ringback.frequency, 425);
  EXPECT_EQ(br->ringback.cadenceMs, (std::vector<int>{1000, 4000}));
  EXPECT_EQ(br->busy.cadenceMs, (std::vector<int>{250, 250}));
  // The nine codes listed in tone_plan.h.
  EXPECT_EQ(tonePlanCodes().size(), 9);
  EXPECT_EQ(tonePlan("us")->busy.secondFrequency, 620);
  EXPECT_FALSE(tonePlan("zz").has_value());
}

}  // namespace
}  // namespace doruzudo::sim
