/*
 * Builds the program's own version record from compile-time constants, in the same shape as a
 * stored one: one translation pair and one string table named after it.
 */
#include "core/TVersionResource.h"

#include "VersionResource.h"

TVersionResource TVersionResource::own()
{
    TStringTable table;
    // Zero padding keeps each half of the name at four digits: 0x407 becomes 0407.
    table.name = QStringLiteral("%1%2")
                     .arg(version_resource::kLanguage, 4, 16, QLatin1Char('0'))
                     .arg(version_resource::kCodePage, 4, 16, QLatin1Char('0'))
                     .toUpper();
    for (const version_resource::TEntry &entry : version_resource::kStringTable)
        table.strings.append({QString::fromUtf8(entry.key), QString::fromUtf8(entry.value)});

    TVersionResource resource;
    resource.translations.append({version_resource::kLanguage, version_resource::kCodePage});
    resource.stringTables.append(table);
    return resource;
}
