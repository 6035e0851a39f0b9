/*
 * Finds where the call database lives, using the dialer's settings key, and opens it. A folder
 * passed in wins. Otherwise a non-empty ConexaoBD opens the server, and failing that the stored
 * PathBD folder opens the file.
 */
#include "dialer/campaigns/database_folder.h"

namespace doruzudo {

Result<QString> databaseFolder(SettingsStore* store, const QString& override) {
  if (!override.isEmpty()) return override;
  if (!store) return Status::Error(QStringLiteral("no settings store; give --db-folder"));
  try {
    auto key = store->openKey(SettingsStore::kConfigKey);
    // A missing key reads as an empty folder, so it fails with the same message as an unset
    // PathBD.
    const QString folder = key ? key->readString(QStringLiteral("PathBD")) : QString();
    if (folder.isEmpty()) {
      return Status::Error(QStringLiteral("PathBD is not set in %1; give --db-folder")
                               .arg(SettingsStore::kConfigKey));
    }
    return folder;
  } catch (const SettingsError& e) {
    return Status::Error(e.message());
  }
}

Result<QString> databaseServer(SettingsStore* store) {
  if (!store) return QString();
  try {
    auto key = store->openKey(SettingsStore::kConfigKey);
    // Trimmed, so a value holding only blanks counts as unset.
    return key ? key->readString(QStringLiteral("ConexaoBD")).trimmed() : QString();
  } catch (const SettingsError& e) {
    return Status::Error(e.message());
  }
}

Result<std::shared_ptr<CallDatabase>> openSettingsDatabase(SettingsStore* store,
                                                           const QString& folder, bool create) {
  if (folder.isEmpty()) {
    auto server = databaseServer(store);
    // Only an empty `folder` consults ConexaoBD. A failure to read it stops here and does not fall
    // back to PathBD.
    if (!server) return server.status();
    // A set server is used even if it cannot be reached, with no file made in PathBD.
    if (!server->isEmpty()) return CallDatabase::openServer(*server);
  }
  auto found = databaseFolder(store, folder);
  if (!found) return found.status();
  return CallDatabase::open(*found, create);
}

}  // namespace doruzudo
