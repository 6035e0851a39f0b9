/*
 * Parses scenario text into a Scenario row by row, and answers the questions a simulated exchange
 * asks of it: which line a dialed number falls under, whether the number is already complete, and
 * which concrete behaviour a weighted mix becomes. parseScenario stops at the first bad row and
 * returns an error that names the file and the 1-based row. Header keywords may repeat, and the
 * last one wins. Every other row becomes a ScenarioLine, kept in file order because matching takes
 * the first hit. A mix stays unresolved in the parsed data; resolveMix picks one of its behaviours
 * per call from a draw the caller supplies.
 */
#include "sim/scenario.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>

#include "sim/tone_plan.h"

namespace doruzudo::sim {
namespace {

using Error = Result<Scenario>;

// A finite number ("nan", "inf" and overflows are none).
std::optional<double> toNumber(const QString& text) {
  bool ok = false;
  const double v = text.toDouble(&ok);
  return ok && std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

// The largest values an option takes: beyond them a scenario describes no
// telephone call, and a conversion to whole milliseconds would overflow.
constexpr double kMaxSeconds = 24 * 3600;
// kMaxMs is 86,400,000, which fits an int, so the keydelay cast in applyOption stays in range.
constexpr double kMaxMs = kMaxSeconds * 1000;
constexpr double kMaxRings = 1000;
constexpr double kMaxWeight = 1e9;
constexpr double kMinLevelDbm0 = -200;

bool validPattern(const QString& p) {
  // Accepts "*" alone, or digits, '*' and '#' with an optional trailing '*'; "12a4" fails. Only a
  // trailing '*' acts as a prefix in ScenarioLine::matches, so a '*' elsewhere, as in "1*2", is
  // compared literally.
  static const QRegularExpression re(QStringLiteral(R"(^(\*|[0-9*#]+\*?)$)"));
  return re.match(p).hasMatch();
}

// Applies one key=value to an answer or mix behaviour; returns an error text.
QString applyOption(Behaviour& b, const QString& option) {
  // A word without '=' gives the whole word as key and an empty value, which toNumber rejects, so
  // only the bare "silent" flag works without a value.
  const int eq = option.indexOf(QLatin1Char('='));
  const QString key = eq < 0 ? option : option.left(eq);
  const QString value = eq < 0 ? QString() : option.mid(eq + 1);
  // Yields the value only when it is finite and within [min, max], both ends included.
  auto number = [&](double min, double max) -> std::optional<double> {
    const auto v = toNumber(value);
    if (!v || *v < min || *v > max) return std::nullopt;
    return v;
  };
  // For a mix the value is checked before the key, so "foo=x" reports a bad number rather than an
  // unknown weight. Weights need not add up to 1; parseScenario only demands a positive total.
  if (b.kind == Behaviour::Kind::Mix) {
    const auto p = number(0, kMaxWeight);
    if (!p) return QStringLiteral("'%1' needs a number from 0 to %2").arg(key).arg(kMaxWeight);
    if (key == QLatin1String("busy"))
      b.pBusy = *p;
    else if (key == QLatin1String("ring"))
      b.pRing = *p;
    else if (key == QLatin1String("noringback"))
      b.pNoRingback = *p;
    else if (key == QLatin1String("answer"))
      b.pAnswer = *p;
    else
      return QStringLiteral("unknown mix weight '%1'").arg(key);
    return {};
  }
  // Busy, NoRingback and Ring take no options, so any word after them ends here.
  if (b.kind != Behaviour::Kind::Answer) {
    return QStringLiteral("'%1' takes no options").arg(b.name());
  }
  // Only the bare word counts: "silent=1" fails this test, matches no later key and is reported as
  // an unknown option.
  if (key == QLatin1String("silent") && eq < 0) {
    b.silent = true;
    b.talkSeconds = 0;
  } else if (key == QLatin1String("rings")) {
    const auto v = number(0, kMaxRings);
    // The value must be whole: "rings=2.5" parses to 2.5, which differs from its int cast 2, and
    // is rejected.
    if (!v || *v != static_cast<int>(*v)) {
      return QStringLiteral("rings needs a whole number from 0 to %1").arg(kMaxRings);
    }
    b.rings = static_cast<int>(*v);
  } else if (key == QLatin1String("talk")) {
    if (value == QLatin1String("silent")) {
      b.silent = true;
      b.talkSeconds = 0;
    } else if (const auto v = number(0, kMaxSeconds)) {
      b.talkSeconds = *v;
    } else {
      return QStringLiteral("talk needs seconds (up to %1) or 'silent'").arg(kMaxSeconds);
    }
  } else if (key == QLatin1String("keys")) {
    // Allows A-D, which number patterns do not.
    static const QRegularExpression re(QStringLiteral("^[0-9*#A-D]+$"));
    if (!re.match(value).hasMatch()) return QStringLiteral("keys takes digits, *, # and A-D");
    b.keys = value;
  } else if (key == QLatin1String("keydelay")) {
    const auto v = number(0, kMaxMs);
    if (!v) return QStringLiteral("keydelay needs milliseconds (up to %1)").arg(kMaxMs);
    // Fractions are dropped by the cast: "keydelay=1.9" gives 1.
    b.keyDelayMs = static_cast<int>(*v);
  } else if (key == QLatin1String("hangup")) {
    const auto v = number(0, kMaxSeconds);
    if (!v) return QStringLiteral("hangup needs seconds (up to %1)").arg(kMaxSeconds);
    b.hangupSeconds = *v;
  } else if (key == QLatin1String("afterhangup")) {
    if (value != QLatin1String("busy") && value != QLatin1String("silence")) {
      return QStringLiteral("afterhangup is busy or silence");
    }
    // Options apply in word order, so a repeated key overwrites the earlier value.
    b.busyAfterHangup = value == QLatin1String("busy");
  } else {
    return QStringLiteral("unknown option '%1'").arg(key);
  }
  return {};
}

}  // namespace

QString Behaviour::name() const {
  switch (kind) {
    case Kind::Busy:
      return QStringLiteral("busy");
    case Kind::NoRingback:
      return QStringLiteral("noringback");
    case Kind::Ring:
      return QStringLiteral("ring");
    case Kind::Answer:
      return QStringLiteral("answer");
    case Kind::Mix:
      return QStringLiteral("mix");
  }
  // Reached only for a value outside the listed enumerators.
  return {};
}

bool ScenarioLine::matches(const QString& number) const {
  if (pattern == QLatin1String("*")) return true;
  // Prefix match: "0800*" matches "08001234" and "0800" itself, because chopped(1) removes only
  // the '*'.
  if (pattern.endsWith(QLatin1Char('*'))) return number.startsWith(pattern.chopped(1));
  return pattern == number;
}

// File order decides, so an exact number must come before a prefix that covers it, e.g.
// "1133334444" before "1133*".
const ScenarioLine* Scenario::match(const QString& number) const {
  for (const ScenarioLine& line : lines) {
    if (line.matches(number)) return &line;
  }
  return nullptr;
}

// Checks every line, not only the one match would return: with "*" first and "123" later,
// completes("123") is true while match("123") gives the "*" line.
bool Scenario::completes(const QString& number) const {
  for (const ScenarioLine& line : lines) {
    if (line.completes(number)) return true;
  }
  return false;
}

Result<Scenario> parseScenario(const QString& text, const QString& fileName) {
  Scenario s;
  // Blank rows are kept, so error row numbers count them too.
  const QStringList rows = text.split(QLatin1Char('\n'));
  for (int i = 0; i < rows.size(); ++i) {
    QString row = rows[i];
    // Only a space followed by '#' starts a trailing comment, so a '#' inside a word such as the
    // pattern "12#" survives.
    if (const int hash = row.indexOf(QStringLiteral(" #")); hash >= 0) row.truncate(hash);
    if (row.trimmed().startsWith(QLatin1Char('#'))) continue;
    // simplified() turns runs of spaces and tabs into single spaces before splitting.
    const QStringList words = row.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty()) continue;
    auto error = [&](const QString& why) {
      return Error::Error(QStringLiteral("%1:%2: %3").arg(fileName).arg(i + 1).arg(why));
    };
    const QString& head = words[0];
    if (head == QLatin1String("tones")) {
      if (words.size() != 2 || !tonePlan(words[1])) {
        return error(QStringLiteral("tones takes one of %1").arg(tonePlanCodes().join(", ")));
      }
      // The code is stored lowercased, so "BR" is kept as "br".
      s.tonePlan = words[1].toLower();
    } else if (head == QLatin1String("noise") || head == QLatin1String("level")) {
      const auto v = words.size() == 2 ? toNumber(words[1]) : std::nullopt;
      // Accepts -200 to 3 inclusive; nan and infinities were already turned away by toNumber.
      if (!v || *v > 3 || *v < kMinLevelDbm0) {
        return error(head +
                     QStringLiteral(" takes a level in dBm0 from %1 to 3").arg(kMinLevelDbm0));
      }
      if (head == QLatin1String("noise"))
        s.noiseDbm0 = *v;
      else
        s.levelDbm0 = *v;
    } else if (head == QLatin1String("voice")) {
      if (words.size() != 2) return error(QStringLiteral("voice takes a folder of WAV files"));
      // A relative folder is taken from the scenario file's own folder, not the working directory,
      // and it must exist when the text is parsed.
      const QString folder = QDir(QFileInfo(fileName).absolutePath()).absoluteFilePath(words[1]);
      if (!QFileInfo(folder).isDir()) {
        return error(QStringLiteral("voice: '%1' is not a folder").arg(words[1]));
      }
      s.voiceFolder = QDir::cleanPath(folder);
    } else if (head == QLatin1String("line")) {
      const auto codec = words.size() == 2 ? codecFromName(words[1]) : std::nullopt;
      if (!codec) return error(QStringLiteral("line takes one of %1").arg(codecNames().join(", ")));
      s.line = *codec;
    } else if (head == QLatin1String("seed")) {
      bool ok = false;
      // ok stays false for a missing argument, a sign, non-digits or a value beyond 64 bits, so
      // "seed -1" fails.
      const qulonglong seed = words.size() == 2 ? words[1].toULongLong(&ok) : 0;
      if (!ok) return error(QStringLiteral("seed takes a whole number"));
      s.seed = seed;
    } else {
      // Any other first word must be a number pattern.
      if (!validPattern(head))
        return error(QStringLiteral("'%1' is not a number pattern").arg(head));
      if (words.size() < 2) return error(QStringLiteral("a behaviour must follow the pattern"));
      // Keeps the 1-based row number with the line.
      ScenarioLine line{head, {}, i + 1};
      const QString& kind = words[1];
      if (kind == QLatin1String("busy"))
        line.behaviour.kind = Behaviour::Kind::Busy;
      else if (kind == QLatin1String("noringback"))
        line.behaviour.kind = Behaviour::Kind::NoRingback;
      else if (kind == QLatin1String("ring"))
        line.behaviour.kind = Behaviour::Kind::Ring;
      else if (kind == QLatin1String("answer"))
        line.behaviour.kind = Behaviour::Kind::Answer;
      else if (kind == QLatin1String("mix"))
        line.behaviour.kind = Behaviour::Kind::Mix;
      else
        return error(QStringLiteral("unknown behaviour '%1'").arg(kind));
      for (int w = 2; w < words.size(); ++w) {
        if (const QString why = applyOption(line.behaviour, words[w]); !why.isEmpty())
          return error(why);
      }
      const Behaviour& b = line.behaviour;
      // Each weight is at least 0, so a total of 0 means all four are zero, as in "* mix busy=0".
      if (b.kind == Behaviour::Kind::Mix && b.pBusy + b.pRing + b.pNoRingback + b.pAnswer <= 0) {
        return error(QStringLiteral("a mix needs at least one weight above 0"));
      }
      s.lines.push_back(line);
    }
  }
  return s;
}

Result<Scenario> loadScenario(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) {
    return Error::Error(QStringLiteral("%1: %2").arg(fileName, file.errorString()));
  }
  // The whole file is decoded as UTF-8, and fileName goes along so a voice folder resolves beside
  // the file.
  return parseScenario(QString::fromUtf8(file.readAll()), fileName);
}

Behaviour resolveMix(const Behaviour& mix, double u) {
  // Anything but a mix is returned unchanged.
  if (mix.kind != Behaviour::Kind::Mix) return mix;
  const double total = mix.pBusy + mix.pRing + mix.pNoRingback + mix.pAnswer;
  double x = u * total;
  // The result starts from a default Behaviour, so a chosen Answer has the default answer options
  // (one ring, 1.5 s of talk); a mix row carries only weights.
  Behaviour b;
  const std::pair<double, Behaviour::Kind> choices[] = {
      {mix.pBusy, Behaviour::Kind::Busy},
      {mix.pRing, Behaviour::Kind::Ring},
      {mix.pNoRingback, Behaviour::Kind::NoRingback},
      {mix.pAnswer, Behaviour::Kind::Answer}};
  // Walks the weights in order. With weights 1, 1, 0, 2 (total 4) and u = 0.26, x = 1.04: busy
  // fails since 1.04 ≥ 1, so x becomes 0.04, and ring takes it. A zero weight is skipped, so u = 0
  // never picks a kind whose weight is 0.
  for (const auto& [weight, kind] : choices) {
    if (weight > 0 && x < weight) {
      b.kind = kind;
      return b;
    }
    x -= weight;
  }
  b.kind = Behaviour::Kind::Answer;  // u at the very top of the range
  return b;
}

}  // namespace doruzudo::sim
