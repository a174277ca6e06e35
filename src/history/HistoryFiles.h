#pragma once

// Where the local history lives, and how its files are made: patients' data, so
// readable by their owner only from the moment they exist.

#include <QString>

namespace historyfiles {

// Makes the folder and every missing folder above it, each readable by its
// owner only; folders that exist stay as they are. True when it exists.
bool makePrivateFolder(const QString &folder);

// Makes an empty file readable and writable by its owner only, unless one is
// there already. False when neither is so.
bool createPrivateFile(const QString &path);

} // namespace historyfiles
