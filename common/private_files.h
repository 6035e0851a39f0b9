// Files and folders that hold calls and secrets (recordings, the call
// database, the settings store and its exports) belong to their user alone:
// files 0600 and folders 0700, whatever the umask, where the programs create
// them.
//
// Thread-safe as far as the file system is.
#pragma once

#include <QByteArray>
#include <QString>

#include "common/status.h"

namespace doruzudo {

// Creates the folder `path` (its parent must exist) with mode 0700. True
// when it exists afterwards; an existing folder is left as it is.
bool makePrivateFolder(const QString& path);
// Creates `path` and every missing folder above it, each with mode 0700.
bool makePrivatePath(const QString& path);
// Creates the empty file `path` with mode 0600 unless it exists; false when
// it cannot be created.
bool createPrivateFile(const QString& path);
// Sets an existing file to mode 0600; false when that fails.
bool makePrivateFile(const QString& path);
// Writes `data` as the whole content of `path` (replaced when it exists),
// with mode 0600 also when the file existed with another.
Status writePrivateFile(const QString& path, const QByteArray& data);

}  // namespace doruzudo
