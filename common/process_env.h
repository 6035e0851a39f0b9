// Process set-up shared by the programs, run before the Qt application
// object exists: a private runtime folder when the session gives none (Qt
// needs one and complains otherwise, e.g. under a service manager or CI):
// the system's /run/user/<uid> when it exists, else /tmp/runtime-<uid>.
#pragma once

#include <QString>

namespace doruzudo {

void prepareProcessEnvironment();

// Who this process is among the dialers on one call database: the PC's host
// name and the process id, "host/pid".
QString processIdentity();

}  // namespace doruzudo
