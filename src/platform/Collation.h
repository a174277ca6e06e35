#pragma once

#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <vector>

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

// The sort keys of TCollation as plain bytes, for ranking many texts at once:
// comparing two keys byte by byte, a key that is the beginning of another one
// first, gives what TCollation::compare gives for their texts. A maker holds a
// collator of its own and is used by one thread at a time; threads that make keys
// side by side each need their own maker.
class TSortKeyMaker
{
public:
    explicit TSortKeyMaker(const QLocale &locale = QLocale::system().collation());
    ~TSortKeyMaker();
    TSortKeyMaker(const TSortKeyMaker &) = delete;
    TSortKeyMaker &operator=(const TSortKeyMaker &) = delete;

    // False when the collation could not be prepared; no keys can be made then.
    bool isValid() const;

    // Appends the key of text to keys and returns its length. The empty text has
    // the empty key, which comes before every other one (every other key has at
    // least one byte and ends with its only zero byte).
    std::size_t appendKey(QStringView text, std::vector<std::uint8_t> &keys) const;

private:
    struct TCollator;
    std::unique_ptr<TCollator> FCollator;
};

} // namespace platform
