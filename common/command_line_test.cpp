// The one argument parser of the programs: both forms of a value, help,
// usage errors and positional arguments.
#include "common/command_line.h"

#include <gtest/gtest.h>

namespace doruzudo {
namespace {

// Holds the parser and the strings its output and error streams write into, so a test can read
// them after parsing.
struct Parsed {
  std::optional<int> rc;
  QString out, err;
  CommandLine line{QStringLiteral("prog"), QStringLiteral("Usage: prog [OPTIONS]\n")};
};

std::unique_ptr<Parsed> parse(const QStringList& args) {
  auto p = std::make_unique<Parsed>();
  // One option of each kind: a flag with no short letter, a value, and an optional value.
  p->line.addFlag(QStringLiteral("headless"));
  p->line.addValue(QStringLiteral("truth"));
  p->line.addOptionalValue(QStringLiteral("simulate"));
  // The streams are local to this function and are destroyed on return, which flushes their text
  // into p->out and p->err.
  QTextStream out(&p->out), err(&p->err);
  p->rc = p->line.parse(args, out, err);
  return p;
}

TEST(CommandLine, ValuesFollowTheOptionOrAnEqualsSign) {
  struct Case {
    QStringList args;
    QString truth;
    bool simulate;
    QString scenario;
    QStringList positional;
  };
  // Each case gives the expected truth value, whether simulate is set, simulate's value, and the
  // positional list.
  const Case cases[] = {
      {{"--truth", "t.jsonl"}, "t.jsonl", false, "", {}},
      {{"--truth=t.jsonl"}, "t.jsonl", false, "", {}},
      {{"--truth="}, "", false, "", {}},
      {{"--truth", "--headless"}, "--headless", false, "", {}},  // a value may look like an option
      {{"--simulate", "--truth", "x"}, "x", true, "", {}},       // an optional value is never taken
      {{"--simulate=demo.txt"}, "", true, "demo.txt", {}},
      {{"--simulate", "demo.txt"}, "", true, "", {"demo.txt"}},
      {{"a", "--headless", "b", "--", "--truth"}, "", false, "", {"a", "b", "--truth"}},
      {{"--truth=a=b"}, "a=b", false, "", {}},
      {{"set", "EstadoJanela", "-1"}, "", false, "", {"set", "EstadoJanela", "-1"}},
  };
  // Every case must parse without an exit status; on failure the error text is printed.
  for (const Case& c : cases) {
    const auto p = parse(c.args);
    SCOPED_TRACE(c.args.join(' ').toStdString());
    EXPECT_FALSE(p->rc.has_value()) << p->err.toStdString();
    EXPECT_EQ(p->line.value("truth"), c.truth);
    EXPECT_EQ(p->line.isSet("simulate"), c.simulate);
    EXPECT_EQ(p->line.value("simulate"), c.scenario);
    EXPECT_EQ(p->line.positional(), c.positional);
  }
}

TEST(CommandLine, HelpGoesToStandardOutputAndErrorsNameTheOption) {
  struct Case {
    QStringList args;
    int rc;
    const char* out;  // a part of standard output
    const char* err;  // a part of standard error
  };
  // out and err are substrings to find. An empty one is always found, so it checks nothing.
  const Case cases[] = {
      {{"--help"}, 0, "Usage: prog", ""},
      {{"-h"}, 0, "Usage: prog", ""},
      {{"--headless", "--help", "--truth", "x"}, 0, "Usage: prog", ""},
      {{"--bogus"}, 2, "", "prog: unknown option '--bogus'"},
      {{"--bogus=1"}, 2, "", "prog: unknown option '--bogus=1'"},
      {{"-x"}, 2, "", "prog: unknown option '-x'"},
      {{"--truth"}, 2, "", "prog: the option '--truth' needs a value"},
      {{"--headless=yes"}, 2, "", "prog: the option '--headless' takes no value"},
  };
  for (const Case& c : cases) {
    const auto p = parse(c.args);
    SCOPED_TRACE(c.args.join(' ').toStdString());
    ASSERT_TRUE(p->rc.has_value());
    EXPECT_EQ(*p->rc, c.rc);
    EXPECT_TRUE(p->out.contains(QString::fromUtf8(c.out))) << p->out.toStdString();
    EXPECT_TRUE(p->err.contains(QString::fromUtf8(c.err))) << p->err.toStdString();
    // Help writes nothing to standard error.
    if (c.rc == 0) EXPECT_TRUE(p->err.isEmpty());
    // Every usage error is followed by the usage text.
    if (c.rc == 2) EXPECT_TRUE(p->err.contains("Usage: prog")) << "the usage follows the error";
  }
}

}  // namespace
}  // namespace doruzudo
