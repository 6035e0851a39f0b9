// What a user's first start needs that nobody prepared by hand: the settings
// store seeded from the shipped defaults, the call database's folder, and,
// for a rehearsal on the virtual exchange with no campaign on any channel,
// the demo campaign.
//
// Threads: main thread, before the dialer starts.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include "common/settings_store.h"
#include "common/status.h"
#include "dialer/shell/folders.h"

namespace doruzudo {

// A store without the dialer's key (a new one) gets every value of
// <ProgramFolder>/defaults.reg, all or nothing. True when it was seeded.
Result<bool> seedSettingsStore(SettingsStore& store, const Folders& folders);

// The call database folder of the stored PathBD (default
// ~/Doruzudo/Dados), created when missing, readable by this user alone.
Result<QString> prepareDatabaseFolder(SettingsStore& store, const Folders& folders);

// When no channel has a campaign (CampanhaC1..8 all empty): generates the
// campaign "DEMO" from <ProgramFolder>/demo/numbers.txt in the call database
// (created when missing) and gives it to every channel. Returns the message
// to show (empty when nothing was done).
Result<QString> prepareDemoCampaign(SettingsStore& store, const Folders& folders,
                                    const QDate& today);

// All of the above for a start of the dialer (the demo campaign only for a
// rehearsal): the notices to print, one a line. Nothing here stops the
// start: what fails is said, and the start-up then meets it as usual.
QStringList prepareFirstStart(SettingsStore& store, const Folders& folders, bool rehearsal,
                              const QDate& today);

}  // namespace doruzudo
