/*
 * Turns the criteria for a word list into values in one section of the settings file and back.
 * Reading first looks for one key that tells whether anything was kept, then fills a fresh set of
 * criteria, bringing numbers into range as it goes. Writing stores the same keys, so the two
 * functions have to change together. The lists of alternatives travel as text joined by commas,
 * and the seed of the draw is not kept.
 */
#include "words/ListCriteriaIni.h"

#include "core/IniFile.h"

#include <algorithm>

namespace {

// The rank limits accepted from the file, 0 being no limit. A number that is not among them is
// replaced by the default, not by the nearest limit.
constexpr int kFrequencyLimits[] = {1000, 5000, 20000, 50000, 0};

QString key(const char *name)
{
    return QStringLiteral("List") + QString::fromLatin1(name);
}

} // namespace

std::optional<TListCriteria> readListCriteria(const TIniFile &ini, const QString &section)
{
    // A value no file holds: the key is missing.
    const QString missing(1, QChar(0xFFFF));
    // This key alone decides whether the section counts as filled; the other keys fall back one by
    // one when they are absent.
    if (ini.readString(section, key("SyllablesFrom"), missing) == missing)
        return std::nullopt;
    const TListCriteria defaults;
    TListCriteria criteria;
    // A missing key gives the fallback, which is clamped like a value from the file.
    const auto number = [&](const char *name, int fallback, int low, int high) {
        return std::clamp<int>(ini.readInteger(section, key(name), fallback), low, high);
    };
    criteria.minSyllables = number("SyllablesFrom", defaults.minSyllables, 1, 8);
    // The lower bound is the minimum just read, so the minimum has to come first. A file with 5 to
    // 3 syllables gives 5 to 5.
    criteria.maxSyllables = number("SyllablesTo", defaults.maxSyllables, criteria.minSyllables, 8);
    criteria.minLetters = number("LettersFrom", defaults.minLetters, 1, 30);
    criteria.maxLetters = number("LettersTo", defaults.maxLetters, criteria.minLetters, 30);
    const int limit = ini.readInteger(section, key("Frequency"), defaults.frequencyLimit);
    criteria.frequencyLimit = std::find(std::begin(kFrequencyLimits), std::end(kFrequencyLimits),
                                        limit) != std::end(kFrequencyLimits)
                                  ? limit
                                  : defaults.frequencyLimit;
    // The clamp comes before the cast, so a number outside 0 to 2 cannot become a value the
    // enumeration lacks.
    criteria.wordClass = static_cast<TListCriteria::TWordClass>(number("WordClass", 0, 0, 2));
    criteria.startsWith =
        criteriaAlternatives(ini.readString(section, key("StartsWith"), QString()));
    criteria.contains = criteriaAlternatives(ini.readString(section, key("Contains"), QString()));
    criteria.containsNot =
        criteriaAlternatives(ini.readString(section, key("ContainsNot"), QString()));
    criteria.umlauts = static_cast<TListCriteria::TUmlauts>(number("Umlauts", 0, 0, 2));
    criteria.count = number("Count", defaults.count, 5, 1000);
    criteria.order = static_cast<TListCriteria::TOrder>(number("Order", 0, 0, 3));
    criteria.pseudoWords = ini.readBool(section, key("PseudoWords"), false);
    return criteria;
}

void writeListCriteria(TIniFile &ini, const QString &section, const TListCriteria &criteria)
{
    // criteriaAlternatives splits at the comma and trims the blank, so a list comes back unchanged
    // as long as no entry contains a comma itself.
    const auto alternatives = [](const QStringList &list) {
        return list.join(QStringLiteral(", "));
    };
    ini.writeInteger(section, key("SyllablesFrom"), criteria.minSyllables);
    ini.writeInteger(section, key("SyllablesTo"), criteria.maxSyllables);
    ini.writeInteger(section, key("LettersFrom"), criteria.minLetters);
    ini.writeInteger(section, key("LettersTo"), criteria.maxLetters);
    ini.writeInteger(section, key("Frequency"), criteria.frequencyLimit);
    ini.writeInteger(section, key("WordClass"), static_cast<int>(criteria.wordClass));
    ini.writeString(section, key("StartsWith"), alternatives(criteria.startsWith));
    ini.writeString(section, key("Contains"), alternatives(criteria.contains));
    ini.writeString(section, key("ContainsNot"), alternatives(criteria.containsNot));
    ini.writeInteger(section, key("Umlauts"), static_cast<int>(criteria.umlauts));
    ini.writeInteger(section, key("Count"), criteria.count);
    ini.writeInteger(section, key("Order"), static_cast<int>(criteria.order));
    ini.writeBool(section, key("PseudoWords"), criteria.pseudoWords);
}
