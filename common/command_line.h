// CommandLine: how every program and command reads its arguments, so that
// they all behave alike: `--option VALUE` and `--option=VALUE` both work,
// `--help` prints the usage to standard output and ends with exit status 0,
// and a usage error (an unknown option, a missing or unexpected value, a
// value that does not convert) is named on standard error with exit status 2.
//
// Options are declared first; parse() then returns the exit status when the
// program is to end at once (help, usage error), nothing when it goes on.
// Positional arguments are kept in order.
//
// Thread-safety: a plain value object.
#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <map>
#include <optional>

namespace doruzudo {

class CommandLine {
 public:
  // `program` names the program in messages ("doruzudo-admin settings");
  // `usage` is printed as it stands by --help and after a usage error.
  CommandLine(QString program, QString usage);

  // --name (and -s when given): a switch.
  void addFlag(const QString& name, QChar shortName = {});
  // --name VALUE or --name=VALUE.
  void addValue(const QString& name);
  // --name alone, or --name=VALUE (never takes the next argument).
  void addOptionalValue(const QString& name);

  // Reads `args` (without the program's own name). Returns 0 after --help,
  // 2 after a usage error, nothing when the program is to go on.
  std::optional<int> parse(const QStringList& args, QTextStream& out, QTextStream& err);

  bool isSet(const QString& name) const;
  // The value given (the last one when given more than once); empty when
  // not given or given without a value.
  QString value(const QString& name) const;
  const QStringList& positional() const { return positional_; }

  // Reports a usage error found after parse() (a value that does not
  // convert, a missing argument): the message and the usage on `err`;
  // returns 2.
  int usageError(const QString& problem, QTextStream& err) const;

 private:
  enum class Kind { Flag, Value, OptionalValue };
  struct Option {
    Kind kind;
    QChar shortName;
  };
  const Option* find(const QString& name) const;

  QString program_, usage_;
  std::map<QString, Option> options_;
  std::map<QString, QString> values_;  // the options given, with their values
  QStringList positional_;
};

}  // namespace doruzudo
