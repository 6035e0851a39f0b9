/*
 * Parses program arguments against declared options, keyed by long name in options_. The
 * constructor always declares help with -h, and the add calls declare the rest before parse()
 * runs. parse() walks the arguments once, sending each one either to positional_ or to values_. It
 * stops at the first usage error and returns 2. Help is looked at only after the whole walk, so an
 * error earlier in the list wins over a later --help.
 */
#include "common/command_line.h"

namespace doruzudo {

CommandLine::CommandLine(QString program, QString usage)
    : program_(std::move(program)), usage_(std::move(usage)) {
  addFlag(QStringLiteral("help"), QLatin1Char('h'));
}

void CommandLine::addFlag(const QString& name, QChar shortName) {
  options_[name] = {Kind::Flag, shortName};
}

void CommandLine::addValue(const QString& name) {
  options_[name] = {Kind::Value, {}};
}

void CommandLine::addOptionalValue(const QString& name) {
  options_[name] = {Kind::OptionalValue, {}};
}

const CommandLine::Option* CommandLine::find(const QString& name) const {
  const auto it = options_.find(name);
  return it == options_.end() ? nullptr : &it->second;
}

std::optional<int> CommandLine::parse(const QStringList& args, QTextStream& out, QTextStream& err) {
  // Cleared so that a second parse() call does not keep options or positionals from the first.
  values_.clear();
  positional_.clear();
  bool optionsEnded = false;
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& arg = args[i];
    // A negative number is a value ("settings set EstadoJanela -1"), not an option.
    const bool negativeNumber = arg.size() > 1 && arg[0] == QLatin1Char('-') && arg[1].isDigit();
    // A lone "-", anything after "--", a negative number and any text without a leading '-' stay
    // positional, in their order.
    if (optionsEnded || arg == QLatin1String("-") || negativeNumber ||
        !arg.startsWith(QLatin1Char('-'))) {
      positional_ << arg;
      continue;
    }
    if (arg == QLatin1String("--")) {
      optionsEnded = true;
      continue;
    }
    QString name;
    std::optional<QString> value;
    if (arg.startsWith(QLatin1String("--"))) {
      // For "--truth=a=b" the name is "truth" and the value is everything after the first '=',
      // "a=b". "--truth=" gives a value that is present but empty.
      name = arg.mid(2).section(QLatin1Char('='), 0, 0);
      if (arg.contains(QLatin1Char('='))) value = arg.section(QLatin1Char('='), 1);
    } else {
      // Only an exact two-character "-x" can match a short letter. "-hx" or "-h=1" match nothing
      // and are reported as unknown.
      for (const auto& [longName, option] : options_) {
        if (arg.size() == 2 && !option.shortName.isNull() && option.shortName == arg[1]) {
          name = longName;
        }
      }
      if (name.isEmpty()) return usageError(QStringLiteral("unknown option '%1'").arg(arg), err);
    }
    const Option* option = find(name);
    // The message quotes the whole argument, so "--bogus=1" is named as '--bogus=1'.
    if (!option) return usageError(QStringLiteral("unknown option '%1'").arg(arg), err);
    switch (option->kind) {
      case Kind::Flag:
        if (value) {
          return usageError(QStringLiteral("the option '--%1' takes no value").arg(name), err);
        }
        break;
      case Kind::Value:
        if (!value) {
          if (i + 1 >= args.size()) {
            return usageError(QStringLiteral("the option '--%1' needs a value").arg(name), err);
          }
          // The next argument is taken even when it looks like an option: "--truth --headless"
          // gives truth the value "--headless".
          value = args[++i];
        }
        break;
      // Never takes the next argument. Without '=' it is set with an empty value.
      case Kind::OptionalValue:
        break;
    }
    // A repeated option overwrites, so the last value wins. Flags are stored with an empty string,
    // so isSet() sees them.
    values_[name] = value.value_or(QString());
  }
  if (isSet(QStringLiteral("help"))) {
    out << usage_;
    out.flush();
    return 0;
  }
  return std::nullopt;
}

bool CommandLine::isSet(const QString& name) const {
  return values_.count(name) > 0;
}

QString CommandLine::value(const QString& name) const {
  const auto it = values_.find(name);
  return it == values_.end() ? QString() : it->second;
}

// Writes the program name, the problem, a blank line and the usage, then returns 2 as the
// usage-error status.
int CommandLine::usageError(const QString& problem, QTextStream& err) const {
  err << program_ << ": " << problem << "\n\n" << usage_;
  err.flush();
  return 2;
}

}  // namespace doruzudo
