// The command groups of doruzudo-admin, each a function of the arguments
// after its name that writes to a Console and returns the exit status:
// 0 done, 1 failed (said on the error stream), 2 wrong arguments (named on
// the error stream with the group's usage). `--help` prints the usage to the
// output stream and returns 0. Every group reads its arguments with the one
// CommandLine parser, so `--option VALUE` and `--option=VALUE` both work.
//
// Thread-safety: main thread; a command may run an event loop of its own.
#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <memory>
#include <optional>
#include <vector>

#include "common/call_database.h"
#include "common/command_line.h"
#include "common/status.h"

namespace doruzudo::admin {

// Where a command writes: standard output and standard error in the
// program, strings in the tests.
class Console {
 public:
  Console(QTextStream& out, QTextStream& err) : out_(out), err_(err) {}
  void out(const QString& text) {
    out_ << text;
    out_.flush();
  }
  void err(const QString& text) {
    err_ << text;
    err_.flush();
  }
  QTextStream& outStream() { return out_; }
  QTextStream& errStream() { return err_; }

  // "doruzudo-admin GROUP: MESSAGE" on the error stream; returns 1.
  int failure(const char* group, const QString& message);

 private:
  QTextStream& out_;
  QTextStream& err_;
};

using CommandRun = int (*)(const QStringList& args, Console& io);

struct AdminCommand {
  const char* name;
  const char* summary;
  CommandRun run;
};

// Every command group, in the order of the usage text.
const std::vector<AdminCommand>& commands();

// doruzudo-admin with `args` (without the program's own name).
int runAdmin(const QStringList& args, QTextStream& out, QTextStream& err);

int runAudio(const QStringList& args, Console& io);
int runCampaign(const QStringList& args, Console& io);
int runCampaigns(const QStringList& args, Console& io);
int runDb(const QStringList& args, Console& io);
int runDialer(const QStringList& args, Console& io);
int runLine(const QStringList& args, Console& io);
int runMail(const QStringList& args, Console& io);
int runReport(const QStringList& args, Console& io);
int runSettings(const QStringList& args, Console& io);
int runSim(const QStringList& args, Console& io);
int runTones(const QStringList& args, Console& io);

// A group's parser: "doruzudo-admin GROUP" in its messages, `help` as usage.
CommandLine groupCommandLine(const char* group, const char* help);

// The --db-folder value of a parser that has the option, if given.
inline std::optional<QString> dbFolderOption(const CommandLine& line) {
  if (!line.isSet(QStringLiteral("db-folder"))) return std::nullopt;
  return line.value(QStringLiteral("db-folder"));
}

// The call database folder of a command: the one given (--db-folder DIR), or
// else the dialer's PathBD from the settings store.
Result<QString> commandDatabaseFolder(const std::optional<QString>& given);
// The call database of a command: the folder given, or else the dialer's
// ConexaoBD (a PostgreSQL server) or PathBD; `create` makes a missing file.
Result<std::shared_ptr<CallDatabase>> openCommandDatabase(const std::optional<QString>& given,
                                                          bool create = false);

}  // namespace doruzudo::admin
