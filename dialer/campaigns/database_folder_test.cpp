#include "dialer/campaigns/database_folder.h"

#include <gtest/gtest.h>

#include <QFile>

#include "tests/testing.h"

namespace doruzudo {
namespace {

TEST(DatabaseFolder, GivenFolderElseStoredPathBdElseError) {
  testing::TempDir dir;
  auto store = testing::makeStore(dir);
  EXPECT_FALSE(databaseFolder(store.get(), {}).ok());  // no key yet
  EXPECT_FALSE(databaseFolder(nullptr, {}).ok());
  writeSetting(*store, SettingsStore::kConfigKey, QStringLiteral("PathBD"), QString());
  EXPECT_FALSE(databaseFolder(store.get(), {}).ok());  // empty
  writeSetting(*store, SettingsStore::kConfigKey, QStringLiteral("pathbd"),
               QStringLiteral("/srv/Dados"));
  EXPECT_EQ(*databaseFolder(store.get(), {}), QStringLiteral("/srv/Dados"));
  EXPECT_EQ(*databaseFolder(store.get(), QStringLiteral("/tmp/x")), QStringLiteral("/tmp/x"));
  writeSetting(*store, SettingsStore::kConfigKey, QStringLiteral("PathBD"), 7);  // wrong type
  EXPECT_FALSE(databaseFolder(store.get(), {}).ok());
}

// ConexaoBD, when set, sends the call database to a server (and a server
// that cannot be reached is an error naming it without its password, with no
// file made in PathBD); a folder given takes the folder's file.
TEST(DatabaseFolder, ConexaoBdChoosesTheServerUnlessAFolderIsGiven) {
  testing::TempDir dir;
  auto store = testing::makeStore(dir);
  writeSetting(*store, SettingsStore::kConfigKey, QStringLiteral("PathBD"), dir.path());
  EXPECT_EQ(*databaseServer(store.get()), QString());
  auto file = openSettingsDatabase(store.get(), {}, /*create=*/true);
  ASSERT_TRUE(file.ok()) << file.message().toStdString();
  EXPECT_EQ((*file)->file(), CallDatabase::filePath(dir.path()));

  testing::TempDir other;
  writeSetting(*store, SettingsStore::kConfigKey, QStringLiteral("PathBD"), other.path());
  writeSetting(*store, SettingsStore::kConfigKey, QStringLiteral("ConexaoBD"),
               QStringLiteral(" host=/nonexistent-doruzudo password=segredo dbname=d "));
  auto server = openSettingsDatabase(store.get(), {}, /*create=*/true);
  ASSERT_FALSE(server.ok());
  EXPECT_TRUE(server.message().contains(QStringLiteral("password=***")))
      << server.message().toStdString();
  EXPECT_FALSE(server.message().contains(QStringLiteral("segredo")));
  EXPECT_FALSE(QFile::exists(CallDatabase::filePath(other.path())));

  auto given = openSettingsDatabase(store.get(), dir.path(), /*create=*/false);
  ASSERT_TRUE(given.ok()) << given.message().toStdString();
  EXPECT_EQ((*given)->file(), CallDatabase::filePath(dir.path()));
}

}  // namespace
}  // namespace doruzudo
