#pragma once

#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>
#include <QString>

namespace platform {

// The user's alphabetical order: locale-aware and case-insensitive, so that words
// differing only in case compare equal while "Bär" and "Bar" do not.
class TCollation
{
public:
    // A prepared text: comparing two keys gives exactly what compare() gives for
    // their texts, but much faster, so a sort prepares every word once.
    struct Key
    {
        QCollatorSortKey sortKey;
        bool empty;
    };

    // The default is the collation the user chose for the system.
    explicit TCollation(const QLocale &locale = QLocale::system().collation());

    // -1, 0 or +1.
    int compare(const QString &first, const QString &second) const;

    Key key(const QString &text) const;
    static int compareKeys(const Key &first, const Key &second);

private:
    QCollator FCollator;
};

} // namespace platform
