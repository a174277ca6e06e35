#pragma once

#include "core/Presentation.h"

#include <QString>

class TIniFile;

// The presentation's keys in the settings file, after the older keys of the
// section so that older files read and write as before.
namespace presentation {

// Missing keys keep the defaults; times outside their range are brought into it.
TPresentationSettings readSettings(const TIniFile &ini, const QString &section);
void writeSettings(TIniFile &ini, const QString &section, const TPresentationSettings &settings);

} // namespace presentation
