#pragma once

#include <QString>

// The folder the open dialog for word lists starts in: "Wortlisten" beside the
// executable, as in a program folder or a build. When there is none there but an
// installation keeps the sample lists in its data folder ("share/tarvenau/
// Wortlisten" beside the executable's "bin"), that folder. Otherwise the folder
// beside the executable all the same (the dialog then shows its parent).
QString wordListFolder(const QString &executablePath);
