// The call database of a doruzudo-admin command.
#include "dialer/campaigns/database_folder.h"
#include "tools/admin_command.h"

namespace doruzudo::admin {

// A given folder is resolved without the settings store; otherwise the default store must open,
// and its error is passed on when it does not.
Result<QString> commandDatabaseFolder(const std::optional<QString>& given) {
  if (given) return databaseFolder(nullptr, *given);
  auto store = SettingsStore::openDefault();
  if (!store) return store.status();
  return databaseFolder(store->get(), QString());
}

Result<std::shared_ptr<CallDatabase>> openCommandDatabase(const std::optional<QString>& given,
                                                          bool create) {
  // As in commandDatabaseFolder, a given folder skips the store and its server setting.
  if (given) return openSettingsDatabase(nullptr, *given, create);
  auto store = SettingsStore::openDefault();
  if (!store) return store.status();
  return openSettingsDatabase(store->get(), QString(), create);
}

}  // namespace doruzudo::admin
