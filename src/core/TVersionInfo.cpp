/*
 * Picks one string table from a version resource and answers lookups by key from its copy in
 * FStrings. One of the read methods has to run first; until then there is nothing to find.
 */
#include "core/TVersionInfo.h"

void TVersionInfo::readOwnVersionInfo()
{
    read(TVersionResource::own());
}

void TVersionInfo::read(const TVersionResource &resource)
{
    // Cleared before the early return, so a resource without tables leaves no strings of an
    // earlier read.
    FStrings.clear();
    if (resource.stringTables.isEmpty())
        return;
    // The first table stays the choice when no name matches the first translation.
    const TVersionResource::TStringTable *chosen = &resource.stringTables.first();
    if (!resource.translations.isEmpty()) {
        const TVersionResource::TTranslation first = resource.translations.first();
        // Language 0x0407 with code page 1200 gives "040704b0"; the digits come out in lower case,
        // hence the comparison ignoring case.
        const QString name = QStringLiteral("%1%2")
                                 .arg(first.language, 4, 16, QLatin1Char('0'))
                                 .arg(first.codePage, 4, 16, QLatin1Char('0'));
        for (const TVersionResource::TStringTable &table : resource.stringTables) {
            if (table.name.compare(name, Qt::CaseInsensitive) == 0) {
                chosen = &table;
                break;
            }
        }
    }
    FStrings = chosen->strings;
}

QString TVersionInfo::value(const QString &key) const
{
    const std::pair<QString, QString> *entry = find(key);
    return entry ? entry->second : QString();
}

bool TVersionInfo::contains(const QString &key) const
{
    return find(key) != nullptr;
}

const std::pair<QString, QString> *TVersionInfo::find(const QString &key) const
{
    for (const std::pair<QString, QString> &entry : FStrings) {
        if (entry.first.compare(key, Qt::CaseInsensitive) == 0)
            return &entry;
    }
    return nullptr;
}
