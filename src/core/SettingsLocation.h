#pragma once

#include <QString>

// The executable's path with the extension of its file name replaced by ".ini",
// or ".ini" appended when the file name has no ".". Only the part after the last
// "/" counts: "/opt/a.b/tarvenau" gives "/opt/a.b/tarvenau.ini".
QString settingsPathBesideExecutable(const QString &executablePath);

// The settings live beside the executable when that file exists or its folder can
// be written; otherwise, as in a system-wide installation, under the same file name
// in the user's configuration folder for this program. The folder is not created
// here: saving does that.
QString resolveSettingsPath(const QString &executablePath);
