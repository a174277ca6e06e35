/*
 * Carries the presentation settings between their struct and one section of the settings file.
 * Reading starts from the struct's defaults, replaces each field by the value found, and limits
 * the times last. Writing changes the TIniFile in memory only, so nothing reaches the disk until
 * its save() is called. Both directions spell out the key names themselves, so a renamed key has
 * to change in both.
 */
#include "core/PresentationIni.h"

#include "core/IniFile.h"

namespace presentation {

namespace {

// The file's integers are signed, so a colour goes through the cast in both directions with its
// bits unchanged: 0xFFFFFFFF is stored as -1 and read back as 0xFFFFFFFF.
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
    // Each field's initial value serves as the default of its own read, so the defaults are set in
    // one place, the struct.
    TPresentationSettings settings;
    settings.fixationMark =
        ini.readBool(section, QStringLiteral("FixationMark"), settings.fixationMark);
    settings.fixationMarkMS =
        ini.readInteger(section, QStringLiteral("FixationMarkMS"), settings.fixationMarkMS);
    settings.varyFixationMark =
        ini.readBool(section, QStringLiteral("VaryFixationMark"), settings.varyFixationMark);
    settings.mask = ini.readBool(section, QStringLiteral("Mask"), settings.mask);
    settings.maskMS = ini.readInteger(section, QStringLiteral("MaskMS"), settings.maskMS);
    settings.syllableColors =
        ini.readBool(section, QStringLiteral("SyllableColors"), settings.syllableColors);
    settings.firstSyllableColor =
        readColor(ini, section, QStringLiteral("FirstSyllableColor"), settings.firstSyllableColor);
    settings.secondSyllableColor = readColor(ini, section, QStringLiteral("SecondSyllableColor"),
                                             settings.secondSyllableColor);
    settings.shrinkLongWords =
        ini.readBool(section, QStringLiteral("ShrinkLongWords"), settings.shrinkLongWords);
    // Numbers that parse but lie outside the range are caught here: a MaskMS of 9999 becomes 2000
    // and -5 becomes 0, while text that is no number has already given the default of 100.
    return clamped(settings);
}

void writeSettings(TIniFile &ini, const QString &section, const TPresentationSettings &settings)
{
    // Keys not yet in the section are appended in the order of these calls.
    ini.writeBool(section, QStringLiteral("FixationMark"), settings.fixationMark);
    ini.writeInteger(section, QStringLiteral("FixationMarkMS"), settings.fixationMarkMS);
    ini.writeBool(section, QStringLiteral("VaryFixationMark"), settings.varyFixationMark);
    ini.writeBool(section, QStringLiteral("Mask"), settings.mask);
    ini.writeInteger(section, QStringLiteral("MaskMS"), settings.maskMS);
    ini.writeBool(section, QStringLiteral("SyllableColors"), settings.syllableColors);
    writeColor(ini, section, QStringLiteral("FirstSyllableColor"), settings.firstSyllableColor);
    writeColor(ini, section, QStringLiteral("SecondSyllableColor"), settings.secondSyllableColor);
    ini.writeBool(section, QStringLiteral("ShrinkLongWords"), settings.shrinkLongWords);
}

} // namespace presentation
