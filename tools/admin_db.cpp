// doruzudo-admin db: the call database, a file or on a PostgreSQL server.
#include "common/call_database.h"
#include "common/private_files.h"
#include "dialer/campaigns/database_folder.h"
#include "tools/admin_command.h"

namespace doruzudo::admin {
namespace {

// The usage text for --help and usage errors.
const char* kHelp =
    "Usage: doruzudo-admin db init [--folder DIR | --db-folder DIR | --server CONNECTION]\n"
    "Creates the call database with its tables: vantor.db in the database folder\n"
    "(the dialer's PathBD setting, or DIR), creating the folder when missing, or,\n"
    "with --server or the dialer's ConexaoBD setting, on a PostgreSQL server\n"
    "(CONNECTION as libpq takes it: postgresql://user@host/database, or\n"
    "host=... dbname=...; keep a password in ~/.pgpass, not in the connection).\n"
    "An existing database keeps its data; an older one is upgraded.\n";

}  // namespace

// Picks a server or a folder, opens or creates the database there, and prints its file and schema
// version.
int runDb(const QStringList& args, Console& io) {
  CommandLine line = groupCommandLine("db", kHelp);
  line.addValue(QStringLiteral("folder"));
  line.addValue(QStringLiteral("db-folder"));
  line.addValue(QStringLiteral("server"));
  if (const auto rc = line.parse(args, io.outStream(), io.errStream())) return *rc;
  if (line.positional() != QStringList{QStringLiteral("init")}) {
    return line.usageError(QStringLiteral("expected the subcommand 'init'"), io.errStream());
  }
  std::optional<QString> given = dbFolderOption(line);
  // When both --folder and --db-folder are given, --folder wins, since it is applied after.
  if (line.isSet(QStringLiteral("folder"))) given = line.value(QStringLiteral("folder"));
  QString server = line.value(QStringLiteral("server")).trimmed();
  // --server may not go with a folder option or have an empty or blank value; either is a usage
  // error.
  if (line.isSet(QStringLiteral("server")) && (given || server.isEmpty())) {
    return line.usageError(QStringLiteral("--server takes a connection and no folder"),
                           io.errStream());
  }
  // With no option at all the stored server setting decides. If it comes back empty, the database
  // goes in the stored folder instead.
  if (!given && server.isEmpty()) {
    auto store = SettingsStore::openDefault();
    if (!store) return io.failure("db", store.message());
    auto stored = databaseServer(store->get());
    if (!stored) return io.failure("db", stored.message());
    server = *stored;
  }
  std::shared_ptr<CallDatabase> db;
  if (!server.isEmpty()) {
    auto opened = CallDatabase::openServer(server);
    if (!opened) return io.failure("db", opened.message());
    db = *opened;
  } else {
    auto folder = commandDatabaseFolder(given);
    if (!folder) return io.failure("db", folder.message());
    // The folder is made before opening, so a fresh PathBD works on the first init.
    if (!makePrivatePath(*folder)) {
      return io.failure("db", QStringLiteral("cannot create folder %1").arg(*folder));
    }
    auto opened = CallDatabase::open(*folder);
    if (!opened) return io.failure("db", opened.message());
    db = *opened;
  }
  // Printing the schema version shows that an existing or older database was opened and brought up
  // to date.
  io.out(QStringLiteral("%1: schema version %2\n")
             .arg(db->file())
             .arg(db->connection().schemaVersion()));
  return 0;
}
}  // namespace doruzudo::admin
