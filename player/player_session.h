// PlayerSession: what the browser keeps besides its windows: its two folders,
// read from and written to the dialer's settings key (PathBD, PathGravacoes),
// and its own connection to the call database in PathBD.
//
// The browser connects only to an existing database file (it never creates
// one) and, unlike the dialer, writes only the columns obs and ouvida.
//
// Threads: main thread only.
#pragma once

#include <QString>
#include <memory>

#include "common/call_database.h"
#include "common/settings_store.h"
#include "common/status.h"

namespace doruzudo {

class PlayerSession {
 public:
  explicit PlayerSession(std::shared_ptr<SettingsStore> store);

  // Opens the settings key (creating it when missing) and reads both folders.
  Status load();

  QString databaseFolder() const { return databaseFolder_; }
  QString recordingsFolder() const { return recordingsFolder_; }
  // The database file of the current folder: folder + "/vantor.db".
  QString databaseFile() const { return CallDatabase::filePath(databaseFolder_); }
  bool databaseFileExists() const;
  // ConexaoBD: the PostgreSQL server holding the call database instead of
  // the folder's file (read only; the dialer's setting); empty when unset.
  QString databaseServer() const { return databaseServer_; }
  // There is a database to connect to: a server, or the folder's file.
  bool hasDatabase() const { return !databaseServer_.isEmpty() || databaseFileExists(); }

  // The recordings folder as typed: stored in PathGravacoes with a trailing
  // "/" when it has none, as the dialer stores it (an empty text is stored
  // empty, so that the dialer falls back to its default).
  Status setRecordingsFolder(const QString& folder);
  // The database folder as typed: stored in PathBD; the connection stays
  // until connect().
  Status setDatabaseFolder(const QString& folder);

  // Closes the connection and opens the current database: the server's, or
  // else the folder's file.
  Status connect();
  void disconnect() { database_.reset(); }
  CallDatabase* database() const { return database_.get(); }

 private:
  Status write(const QString& name, const QString& value);

  std::shared_ptr<SettingsStore> store_;
  QString databaseFolder_, recordingsFolder_, databaseServer_;
  std::shared_ptr<CallDatabase> database_;
};

}  // namespace doruzudo
