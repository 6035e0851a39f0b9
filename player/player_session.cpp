/*
 * Reads and writes the browser's folders in the settings store and opens its call-database
 * connection. Store failures arrive as SettingsError and are turned into an error Status, so no
 * exception leaves these methods.
 */
#include "player/player_session.h"

#include <QFileInfo>

namespace doruzudo {

PlayerSession::PlayerSession(std::shared_ptr<SettingsStore> store) : store_(std::move(store)) {}

Status PlayerSession::load() {
  try {
    // Creating a missing key first lets a fresh install load with empty folders instead of
    // failing.
    if (!store_->keyExists(SettingsStore::kConfigKey)) store_->createKey(SettingsStore::kConfigKey);
    const auto key = store_->openKey(SettingsStore::kConfigKey);
    if (!key) return Status::Error(SettingsStore::kConfigKey + QStringLiteral(": no such key"));
    databaseFolder_ = key->readString(QStringLiteral("PathBD"));
    recordingsFolder_ = key->readString(QStringLiteral("PathGravacoes"));
    databaseServer_ = key->readString(QStringLiteral("ConexaoBD")).trimmed();
  } catch (const SettingsError& e) {
    return Status::Error(e.message());
  }
  return Status::Ok();
}

bool PlayerSession::databaseFileExists() const {
  // A blank folder is never probed, so an unset PathBD counts as no file.
  return !databaseFolder_.trimmed().isEmpty() && QFileInfo(databaseFile()).isFile();
}

Status PlayerSession::write(const QString& name, const QString& value) {
  try {
    writeSetting(*store_, SettingsStore::kConfigKey, name, value);
  } catch (const SettingsError& e) {
    return Status::Error(e.message());
  }
  return Status::Ok();
}

Status PlayerSession::setRecordingsFolder(const QString& folder) {
  QString stored = folder;
  // Example: "C:/gravacoes" is stored as "C:/gravacoes/". An empty text stays empty.
  if (!stored.isEmpty() && !stored.endsWith(QLatin1Char('/'))) stored += QLatin1Char('/');
  // The in-memory value changes even when writing it fails.
  recordingsFolder_ = stored;
  return write(QStringLiteral("PathGravacoes"), stored);
}

Status PlayerSession::setDatabaseFolder(const QString& folder) {
  databaseFolder_ = folder;
  return write(QStringLiteral("PathBD"), folder);
}

Status PlayerSession::connect() {
  // Resetting first means a failed attempt leaves no stale connection behind.
  database_.reset();
  // A configured server takes precedence, and the folder's file is then ignored.
  if (!databaseServer_.isEmpty()) {
    auto db = CallDatabase::openServer(databaseServer_);
    if (!db) return db.status();
    database_ = *db;
    return Status::Ok();
  }
  if (!databaseFileExists()) {
    return Status::Error(databaseFile() + QStringLiteral(": no such file"));
  }
  // create=false keeps the browser from making a new database file.
  auto db = CallDatabase::open(databaseFolder_, /*create=*/false);
  if (!db) return db.status();
  database_ = *db;
  return Status::Ok();
}

}  // namespace doruzudo
