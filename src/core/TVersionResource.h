#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <utility>

// A program's version information as it is stored: a translation block that lists
// language and code-page pairs, and string tables of key=value pairs, each named
// after such a pair in eight hexadecimal digits ("040704B0").
struct TVersionResource
{
    struct TTranslation
    {
        std::uint16_t language = 0;
        std::uint16_t codePage = 0;
    };

    struct TStringTable
    {
        QString name;
        QList<std::pair<QString, QString>> strings;
    };

    QList<TTranslation> translations;
    QList<TStringTable> stringTables;

    // The version information compiled into this program.
    static TVersionResource own();
};
