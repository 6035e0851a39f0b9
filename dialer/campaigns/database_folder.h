// The call database outside the dialer (doruzudo-admin): the dialer's stored
// ConexaoBD or PathBD, unless the operator names another folder.
// Threads: as the SettingsStore.
#pragma once

#include <QString>

#include "common/call_database.h"
#include "common/settings_store.h"
#include "common/status.h"

namespace doruzudo {

// `override` when not empty; else PathBD of the dialer's settings key in
// `store`; an error when neither names a folder.
Result<QString> databaseFolder(SettingsStore* store, const QString& override);

// ConexaoBD of the dialer's settings key: the PostgreSQL server that holds the
// call database instead of PathBD's file; empty when unset (or no store).
Result<QString> databaseServer(SettingsStore* store);

// The call database the dialer's settings name: the server of ConexaoBD when
// set, else vantor.db in PathBD. `folder` (not empty) names the folder
// instead, and then the file is used whatever ConexaoBD says.
Result<std::shared_ptr<CallDatabase>> openSettingsDatabase(SettingsStore* store,
                                                           const QString& folder, bool create);

}  // namespace doruzudo
