// doruzudo-admin db: the call database file.
#include "common/call_database.h"
#include "common/private_files.h"
#include "tools/admin_command.h"

namespace doruzudo::admin {
namespace {

const char* kHelp =
    "Usage: doruzudo-admin db init [--folder DIR | --db-folder DIR]\n"
    "Creates the call database vantor.db with its tables in the database folder\n"
    "(the dialer's PathBD setting, or DIR), creating the folder when missing.\n"
    "An existing database keeps its data; an older one is upgraded.\n";

}  // namespace

int runDb(const QStringList& args, Console& io) {
  CommandLine line = groupCommandLine("db", kHelp);
  line.addValue(QStringLiteral("folder"));
  line.addValue(QStringLiteral("db-folder"));
  if (const auto rc = line.parse(args, io.outStream(), io.errStream())) return *rc;
  if (line.positional() != QStringList{QStringLiteral("init")}) {
    return line.usageError(QStringLiteral("expected the subcommand 'init'"), io.errStream());
  }
  std::optional<QString> given = dbFolderOption(line);
  if (line.isSet(QStringLiteral("folder"))) given = line.value(QStringLiteral("folder"));
  auto folder = commandDatabaseFolder(given);
  if (!folder) return io.failure("db", folder.message());
  if (!makePrivatePath(*folder)) {
    return io.failure("db", QStringLiteral("cannot create folder %1").arg(*folder));
  }
  auto db = CallDatabase::open(*folder);
  if (!db) return io.failure("db", db.message());
  io.out(QStringLiteral("%1: schema version %2\n")
             .arg((*db)->file())
             .arg((*db)->connection().userVersion()));
  return 0;
}
}  // namespace doruzudo::admin
