#include "core/PresentationIni.h"

#include "core/IniFile.h"

namespace presentation {

namespace {

std::uint32_t readColor(const TIniFile &ini, const QString &section, const QString &key,
                        std::uint32_t defaultValue)
{
    return static_cast<std::uint32_t>(
        ini.readInteger(section, key, static_cast<std::int32_t>(defaultValue)));
}

void writeColor(TIniFile &ini, const QString &section, const QString &key, std::uint32_t value)
{
    ini.writeInteger(section, key, static_cast<std::int32_t>(value));
}

} // namespace

TPresentationSettings readSettings(const TIniFile &ini, const QString &section)
{
    TPresentationSettings settings;
    settings.syllableColors =
        ini.readBool(section, QStringLiteral("SyllableColors"), settings.syllableColors);
    settings.firstSyllableColor =
        readColor(ini, section, QStringLiteral("FirstSyllableColor"), settings.firstSyllableColor);
    settings.secondSyllableColor = readColor(ini, section, QStringLiteral("SecondSyllableColor"),
                                             settings.secondSyllableColor);
    settings.shrinkLongWords =
        ini.readBool(section, QStringLiteral("ShrinkLongWords"), settings.shrinkLongWords);
    return clamped(settings);
}

void writeSettings(TIniFile &ini, const QString &section, const TPresentationSettings &settings)
{
    ini.writeBool(section, QStringLiteral("SyllableColors"), settings.syllableColors);
    writeColor(ini, section, QStringLiteral("FirstSyllableColor"), settings.firstSyllableColor);
    writeColor(ini, section, QStringLiteral("SecondSyllableColor"), settings.secondSyllableColor);
    ini.writeBool(section, QStringLiteral("ShrinkLongWords"), settings.shrinkLongWords);
}

} // namespace presentation
