/*
 * Prepares a user's first start in three steps: it seeds a new settings store from the shipped
 * defaults.reg, makes sure the call database folder exists and, for a rehearsal, generates a demo
 * campaign when no channel has one. prepareFirstStart runs them in that order and turns each
 * failure into a notice line instead of stopping. Because of that order, the later steps read the
 * PathBD and Campanha values the seeding just wrote.
 */
#include "dialer/shell/first_start.h"

#include <QDir>
#include <QFile>

#include "common/call_database.h"
#include "common/channel_settings.h"
#include "common/reg_file.h"
#include "dialer/campaigns/campaign_generator.h"

namespace doruzudo {

Result<bool> seedSettingsStore(SettingsStore& store, const Folders& folders) {
  // An existing config key means the store is already set up, so it returns false and imports
  // nothing.
  if (store.openKey(SettingsStore::kConfigKey)) return false;
  const QString defaults = folders.program + QStringLiteral("defaults.reg");
  if (Status s = importRegFile(store, defaults); !s) {
    return Result<bool>::Error(
        QStringLiteral("the new settings store could not be seeded: %1").arg(s.message()));
  }
  return true;
}

Result<QString> prepareDatabaseFolder(SettingsStore& store, const Folders& folders) {
  QString folder;
  try {
    if (auto key = store.openKey(SettingsStore::kConfigKey)) {
      // A missing or empty PathBD falls back to the default folder, while a settings error stops
      // here with its message.
      if (auto value = key->value(QStringLiteral("PathBD"))) folder = value->text;
    }
  } catch (const SettingsError& e) {
    return Result<QString>::Error(e.message());
  }
  if (folder.isEmpty()) folder = folders.defaultDatabase();
  if (!QDir(folder).exists()) {
    if (!QDir().mkpath(folder)) {
      return Result<QString>::Error(
          QStringLiteral("cannot create the database folder %1").arg(folder));
    }
    // Only a folder this call created is given owner-only permissions; an existing folder keeps
    // its mode.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  return folder;
}

Result<QString> prepareDemoCampaign(SettingsStore& store, const Folders& folders,
                                    const QDate& today) {
  try {
    auto key = store.openKey(SettingsStore::kConfigKey);
    if (!key) return Result<QString>::Error(QStringLiteral("the settings store has no values"));
    // The first channel with a non-empty Campanha value ends the call with an empty string, which
    // means there is nothing to do.
    for (int n = 1; n <= kChannelCount; ++n) {
      const auto value = key->value(channelValue("Campanha", n));
      if (value && !value->text.isEmpty()) return QString();
    }
  } catch (const SettingsError& e) {
    return Result<QString>::Error(e.message());
  }
  const Result<QString> folder = prepareDatabaseFolder(store, folders);
  if (!folder) return folder.status();
  auto db = CallDatabase::open(*folder);
  if (!db) return db.status();
  QString assignError;
  // The callback writes the Campanha value of each assigned channel. A SettingsError is kept in
  // assignError instead of thrown, so it surfaces only after generate returns, and a later failing
  // write overwrites an earlier message.
  CampaignGenerator generator(db->get(), [&](int channel, const QString& name) {
    try {
      writeSetting(store, SettingsStore::kConfigKey, channelValue("Campanha", channel), name);
    } catch (const SettingsError& e) {
      assignError = e.message();
    }
  });
  CampaignRequest request{
      folders.program + QStringLiteral("demo/numbers.txt"), QStringLiteral("DEMO"), {}};
  request.channels.fill(true);
  const CampaignOutcome outcome = generator.generate(request, today);
  // A generator failure is reported ahead of any assignment error.
  if (!outcome.ok()) return Result<QString>::Error(outcome.message);
  if (!assignError.isEmpty()) return Result<QString>::Error(assignError);
  return QStringLiteral(
             "no channel had a campaign: the demo campaign %1 (%2 numbers) was given "
             "to every channel")
      .arg(outcome.name)
      .arg(outcome.numbers);
}

QStringList prepareFirstStart(SettingsStore& store, const Folders& folders, bool rehearsal,
                              const QDate& today) {
  QStringList notices;
  const Result<bool> seeded = seedSettingsStore(store, folders);
  if (!seeded) {
    notices << seeded.message();
  } else if (*seeded) {
    notices << QStringLiteral("a new settings store was seeded from %1defaults.reg")
                   .arg(folders.program);
  }
  // This result is used only for its error; prepareDemoCampaign prepares the folder again on its
  // own.
  if (const Result<QString> folder = prepareDatabaseFolder(store, folders); !folder) {
    notices << folder.message();
  }
  if (rehearsal) {
    const Result<QString> demo = prepareDemoCampaign(store, folders, today);
    if (!demo) {
      notices << QStringLiteral("the demo campaign could not be prepared: %1").arg(demo.message());
    } else if (!demo->isEmpty()) {
      notices << *demo;
    }
  }
  return notices;
}

}  // namespace doruzudo
