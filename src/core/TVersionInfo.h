#pragma once

#include "core/TVersionResource.h"

#include <QList>
#include <QString>

#include <utility>

// Reads the string table of a program's version information and answers values
// by key. Keys are matched without regard to letter case, as the standard keys
// are not spelled alike everywhere ("OriginalFilename", "OriginalFileName").
class TVersionInfo
{
public:
    void readOwnVersionInfo();
    // Takes the table named after the first pair of the translation block, or the
    // first table when there is no such table.
    void read(const TVersionResource &resource);

    // The empty text for a key the table does not hold.
    QString value(const QString &key) const;
    bool contains(const QString &key) const;

private:
    const std::pair<QString, QString> *find(const QString &key) const;

    QList<std::pair<QString, QString>> FStrings;
};
