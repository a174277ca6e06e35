/*
 * Turns the text form of a word list into compact records and back. Parsed or given entries pass
 * through add(), which puts the lower-case letters of all words into one buffer, FLower, and keeps
 * just offsets, flags and splits per word; entry() rebuilds the original spelling from these.
 * finish() must run once after the last add(), since it trims the buffer, appends the other forms
 * behind the words and orders the ranked ones. Loading is all or nothing: the first bad line or a
 * wrong count gives a reason in German and no table.
 */
#include "words/WordTable.h"

#include "words/ListConditions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <numeric>

namespace {

// The space inside counts: fromText() splits the first line at spaces and expects four fields, two
// from here and then the numbers of entries and of other forms.
const QByteArray kHeader = QByteArrayLiteral("#Wortschatz 1");
constexpr qsizetype kMaxLetters = TWordTable::kMaxLetters;

QString quoted(const QString &path)
{
    return QStringLiteral("„") + QDir::toNativeSeparators(path) + QStringLiteral("“");
}

QString badLineText(qsizetype line)
{
    return QStringLiteral("Zeile %1 ist keine Zeile der Worttabelle.").arg(line);
}

// A number of digits alone, or nullopt.
template <typename TDigits> std::optional<std::int64_t> number(TDigits digits, std::int64_t limit)
{
    // Ten digits hold any 32-bit rank, and at most 9,999,999,999 can come of them, so the sum
    // below cannot overflow 64 bits before it is compared with the limit. An empty text, a sign or
    // a space gives nullopt.
    if (digits.isEmpty() || digits.size() > 10)
        return std::nullopt;
    std::int64_t value = 0;
    for (QChar c : digits) {
        const char16_t digit = QChar(c).unicode();
        if (digit < u'0' || digit > u'9')
            return std::nullopt;
        value = value * 10 + (digit - u'0');
    }
    if (value > limit)
        return std::nullopt;
    return value;
}

} // namespace

// The inverse of fromMarked(): "Radio" with splits 2 and 4 gives the pieces 0 to 2, 2 to 4 and the
// rest, "Ra|di|o". The splits must ascend and lie within the word, or the slices would be invalid.
QString TWordEntry::marked() const
{
    QString text;
    text.reserve(word.size() + static_cast<qsizetype>(splits.size()));
    qsizetype start = 0;
    for (std::uint16_t split : splits) {
        text.append(QStringView(word).sliced(start, split - start));
        text.append(QLatin1Char('|'));
        start = split;
    }
    text.append(QStringView(word).sliced(start));
    return text;
}

// Splits count letters without the marks: in "Ra|di|o" the first mark is met after 2 letters and
// the second after 4. Unlike markedSyllables(), which ignores empty pieces, this refuses a mark at
// either end, two in a row, and an empty text. A word longer than kMaxLetters or with anything but
// letters is refused too.
std::optional<TWordEntry> TWordEntry::fromMarked(QStringView marked, std::int32_t rank)
{
    char16_t letters[kMaxLetters];
    qsizetype size = 0;
    TWordEntry entry;
    bool pieceEmpty = true;
    for (QChar c : marked) {
        if (c == u'|') {
            if (pieceEmpty)
                return std::nullopt;
            entry.splits.push_back(static_cast<std::uint16_t>(size));
            pieceEmpty = true;
            continue;
        }
        if (!c.isLetter() || size == kMaxLetters)
            return std::nullopt;
        letters[size++] = c.unicode();
        pieceEmpty = false;
    }
    if (pieceEmpty)
        return std::nullopt;
    entry.word = QString(reinterpret_cast<const QChar *>(letters), size);
    entry.rank = rank;
    // A capital first letter is all that makes a noun here; fromText() uses the same test, so both
    // ways of reading agree.
    entry.noun = entry.word.front().isUpper();
    return entry;
}

TWordTable::TWordTable(const std::vector<TWordEntry> &entries, const QStringList &otherForms)
{
    FRecords.reserve(entries.size());
    for (const TWordEntry &entry : entries) {
        // Such entries are dropped silently, so the table may hold fewer words than were given;
        // fromText() refuses the whole text instead.
        if (entry.word.isEmpty() || entry.word.size() > kMaxLetters)
            continue;
        std::vector<std::uint8_t> splits(entry.splits.begin(), entry.splits.end());
        add(entry.word, splits.data(), splits.size(), entry.rank, entry.noun);
    }
    FOtherForms = otherForms;
    finish();
}

TWordTable::~TWordTable() = default;

// Appends one record; the caller has checked that the word is neither empty nor longer than
// kMaxLetters. The record's index is the size of FRecords before the push at the end, and
// FIrregular uses it as its key.
void TWordTable::add(QStringView word, const std::uint8_t *splits, std::size_t splitCount,
                     std::int32_t rank, bool noun)
{
    TRecord record;
    record.lowerStart = static_cast<std::uint32_t>(FLowerUsed);
    record.splitsStart = static_cast<std::uint32_t>(FSplits.size());
    record.rank = rank;
    record.letters = static_cast<std::uint8_t>(word.size());
    record.splitCount = static_cast<std::uint8_t>(splitCount);
    // The buffer grows without setting its new characters, and shrinks at the end.
    if (FLower.size() < FLowerUsed + word.size())
        FLower.resize(std::max(2 * FLower.size(), FLowerUsed + word.size()));
    // Taken only after the resize above, which may move the buffer; the pointer must not be kept
    // for a later word.
    char16_t *const lower = reinterpret_cast<char16_t *>(FLower.data()) + FLowerUsed;
    bool capitalFirst = false;
    bool irregular = false;
    for (qsizetype k = 0; k < word.size(); ++k) {
        const char16_t c = word[k].unicode();
        // ASCII letters, by far the most common, are lowered by arithmetic ('A' is 65, 'a' is 97),
        // and just the others go through Qt's Unicode tables.
        lower[k] = c < 0x80 ? (c >= u'A' && c <= u'Z' ? c + 32 : c) : QChar::toLower(c);
        if (lower[k] != c) {
            // A capital first letter needs just a flag if raising the lower-case letter gives it
            // back: "Haus" is stored as "haus" and CapitalFirst. A capital further on, as in
            // "LKW", cannot be restored that way, so the whole spelling is kept in FIrregular.
            if (k == 0 && QChar::toUpper(lower[k]) == c)
                capitalFirst = true;
            else
                irregular = true;
        }
    }
    FLowerUsed += word.size();
    if (irregular)
        FIrregular.insert(static_cast<std::uint32_t>(FRecords.size()), word.toString());
    record.features = wordFeatures(QStringView(lower, word.size()));
    record.flags = static_cast<std::uint8_t>((noun ? Noun : 0) | (capitalFirst ? CapitalFirst : 0) |
                                             (irregular ? Irregular : 0));
    FSplits.insert(FSplits.end(), splits, splits + splitCount);
    FRecords.push_back(record);
}

void TWordTable::finish()
{
    // Cuts off the unused room so that the other forms follow directly on the last word.
    FLower.resize(FLowerUsed);
    FOtherStarts.reserve(static_cast<std::size_t>(FOtherForms.size()) + 1);
    for (const QString &form : FOtherForms) {
        FOtherStarts.push_back(static_cast<std::uint32_t>(FLower.size()));
        FLower.append(form.toLower());
    }
    // One start more than there are forms, so that form k ends where k + 1 begins. With 100
    // letters of words and forms of 3 and 4 letters, the starts are 100, 103 and 107.
    FOtherStarts.push_back(static_cast<std::uint32_t>(FLower.size()));
    for (std::size_t k = 0; k < FRecords.size(); ++k)
        if (FRecords[k].rank > 0)
            FByRank.push_back(static_cast<std::uint32_t>(k));
    // Rank 0 means unranked and is left out above. Words that share a rank keep their order in the
    // table, so the result is the same on each run.
    std::stable_sort(FByRank.begin(), FByRank.end(), [this](std::uint32_t a, std::uint32_t b) {
        return FRecords[a].rank < FRecords[b].rank;
    });
}

TWordEntry TWordTable::entry(qsizetype index) const
{
    const TRecord &record = this->record(index);
    TWordEntry entry;
    if (record.flags & Irregular)
        entry.word = FIrregular.value(static_cast<std::uint32_t>(index));
    else {
        entry.word = lowerWord(index).toString();
        if (record.flags & CapitalFirst)
            entry.word[0] = entry.word[0].toUpper();
    }
    const auto positions = splits(index);
    entry.splits.assign(positions.begin(), positions.end());
    entry.rank = record.rank;
    // The noun flag is stored apart from the capital, as entries given to the constructor may set
    // it independently of their spelling.
    entry.noun = record.flags & Noun;
    return entry;
}

std::vector<TWordEntry> TWordTable::entries() const
{
    std::vector<TWordEntry> all;
    all.reserve(FRecords.size());
    for (qsizetype k = 0; k < size(); ++k)
        all.push_back(entry(k));
    return all;
}

bool TWordTable::containsAnyCase(QStringView word) const
{
    // The set is built at the first question, so a table that is never asked does not pay for it,
    // and threads asking at the same time build it once. It takes views into FLower, which must
    // therefore not change after finish().
    std::call_once(FAnyCaseMade, [this] {
        FAnyCase.reserve(size() + FOtherForms.size());
        for (qsizetype k = 0; k < size(); ++k)
            FAnyCase.insert(lowerWord(k));
        for (std::size_t k = 0; k + 1 < FOtherStarts.size(); ++k)
            FAnyCase.insert(
                QStringView(FLower).sliced(FOtherStarts[k], FOtherStarts[k + 1] - FOtherStarts[k]));
    });
    // The length has to be checked before the copy into the fixed buffer below.
    if (word.isEmpty() || word.size() > kMaxLetters)
        return false;
    char16_t lower[kMaxLetters];
    for (qsizetype k = 0; k < word.size(); ++k)
        lower[k] = word[k].toLower().unicode();
    return FAnyCase.contains(QStringView(lower, word.size()));
}

// Writes what fromText() reads, for example "Ra|di|o", a tab and "12" for a word of rank 12. An
// unranked word gets no tab, because a written 0 would be refused, and the other forms, each after
// a '!', have to follow all entries.
QByteArray TWordTable::derivedText() const
{
    QString text = QString::fromLatin1(kHeader) +
                   QStringLiteral(" %1 %2\n").arg(size()).arg(FOtherForms.size());
    for (qsizetype k = 0; k < size(); ++k) {
        text += entry(k).marked();
        if (rank(k) > 0)
            text += QLatin1Char('\t') + QString::number(rank(k));
        text += QLatin1Char('\n');
    }
    for (const QString &form : FOtherForms)
        text += QLatin1Char('!') + form + QLatin1Char('\n');
    return text.toUtf8();
}

std::unique_ptr<TWordTable> TWordTable::load(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.exists()) {
        if (error)
            *error = QStringLiteral("Die Datei %1 gibt es nicht.").arg(quoted(path));
        return nullptr;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Die Datei %1 lässt sich nicht lesen: %2")
                         .arg(quoted(path), file.errorString());
        return nullptr;
    }
    const QByteArray bytes = file.readAll();
    // readAll() returns what it got before a failure, so without this check a read error would be
    // reported as a damaged table.
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = QStringLiteral("Die Datei %1 lässt sich nicht lesen: %2")
                         .arg(quoted(path), file.errorString());
        return nullptr;
    }
    QString reason;
    std::unique_ptr<TWordTable> table = fromText(bytes, &reason);
    if (!table && error)
        *error = QStringLiteral("Die Datei %1 ist keine vollständige Worttabelle: %2")
                     .arg(quoted(path), reason);
    return table;
}

namespace {

// The next character of UTF-8 text of the Basic Multilingual Plane at `at`,
// moving past it; 0 for a bad or cut sequence, or a character beyond.
char16_t nextCharacter(const char *&at, const char *end)
{
    const auto byte = [](char c) {
        return static_cast<unsigned char>(c);
    };
    // Precondition: at is before end. For "ä", the bytes C3 A4, the first gives 3 and the second
    // adds its low six bits: 3 * 64 + 36 = 228, or 0xE4. Values below 0x80 or 0x800 are overlong
    // forms and D800 to DFFF are surrogates; both count as bad. As 0 is no letter, the caller's
    // letter test catches each failure.
    const unsigned first = byte(*at++);
    if (first < 0x80)
        return static_cast<char16_t>(first);
    const auto continuation = [&](unsigned &value) {
        if (at == end || (byte(*at) & 0xC0) != 0x80)
            return false;
        value = (value << 6) | (byte(*at++) & 0x3F);
        return true;
    };
    unsigned value = 0;
    if ((first & 0xE0) == 0xC0) {
        value = first & 0x1F;
        if (!continuation(value) || value < 0x80)
            return 0;
    } else if ((first & 0xF0) == 0xE0) {
        value = first & 0x0F;
        if (!continuation(value) || !continuation(value) || value < 0x800 ||
            (value >= 0xD800 && value <= 0xDFFF))
            return 0;
    } else {
        return 0;
    }
    return static_cast<char16_t>(value);
}

} // namespace

std::unique_ptr<TWordTable> TWordTable::fromText(const QByteArray &bytes, QString *error)
{
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return nullptr;
    };
    const qsizetype headerEnd = bytes.indexOf('\n');
    const QList<QByteArray> header =
        bytes.left(headerEnd < 0 ? bytes.size() : headerEnd).split(' ');
    bool entriesOk = false;
    bool othersOk = false;
    const std::int64_t entryCount = header.size() == 4 ? header[2].toLongLong(&entriesOk) : 0;
    const std::int64_t otherCount = header.size() == 4 ? header[3].toLongLong(&othersOk) : 0;
    if (headerEnd < 0 || header.size() != 4 || header[0] + ' ' + header[1] != kHeader ||
        !entriesOk || !othersOk || entryCount < 0 || otherCount < 0 ||
        entryCount + otherCount > bytes.size())
        return fail(QStringLiteral("Die erste Zeile ist nicht die einer Worttabelle."));
    // The loops below look for '\n' without comparing with end, so this check is what keeps them
    // inside the text.
    if (!bytes.endsWith('\n'))
        return fail(QStringLiteral("Die letzte Zeile ist abgeschnitten."));

    auto table = std::unique_ptr<TWordTable>(new TWordTable);
    table->FRecords.reserve(static_cast<std::size_t>(entryCount));
    // Room for as many letters as the file has bytes, and a few splits a word:
    // pages never written to take no memory.
    table->FLower.resize(bytes.size());
    table->FSplits.reserve(static_cast<std::size_t>(entryCount) * 5);
    table->FOtherForms.reserve(static_cast<qsizetype>(otherCount));
    char16_t word[kMaxLetters];
    std::uint8_t splits[kMaxLetters];
    const char *at = bytes.constData() + headerEnd + 1;
    const char *const end = bytes.constData() + bytes.size();
    qsizetype line = 1;
    while (at != end) {
        ++line;
        const bool other = *at == '!';
        if (other)
            ++at;
        if (!other && !table->FOtherForms.isEmpty())
            return fail(badLineText(line)); // an entry after the other forms
        qsizetype letters = 0;
        std::size_t splitCount = 0;
        bool pieceEmpty = true;
        while (*at != '\n' && *at != '\t') { // the text ends with '\n'
            if (*at == '|' && !other) {
                if (pieceEmpty)
                    return fail(badLineText(line));
                // Each mark needs a letter before it since the last one, so there are never more
                // splits than letters and the array cannot overflow. In another form '|' is no
                // mark and fails the letter test.
                splits[splitCount++] = static_cast<std::uint8_t>(letters);
                pieceEmpty = true;
                ++at;
                continue;
            }
            const char16_t c = nextCharacter(at, end);
            if (letters == kMaxLetters || !QChar(c).isLetter())
                return fail(badLineText(line));
            word[letters++] = c;
            pieceEmpty = false;
        }
        // Catches an empty line, a lone '!' and a mark at the end of a word.
        if (pieceEmpty)
            return fail(badLineText(line));
        std::int32_t rank = 0;
        if (*at == '\t') {
            const char *digits = ++at;
            while (*at != '\n')
                ++at;
            const std::optional<std::int64_t> value =
                number(QLatin1StringView(digits, at - digits), INT32_MAX);
            if (other || !value || *value == 0)
                return fail(badLineText(line));
            rank = static_cast<std::int32_t>(*value);
        }
        ++at; // the '\n'
        const QStringView text(word, letters);
        if (other)
            table->FOtherForms.append(text.toString());
        else
            table->add(text, splits, splitCount, rank, QChar(word[0]).isUpper());
    }
    // A file cut exactly at the end of a line passes every earlier check; just the counts from the
    // header reveal it.
    if (static_cast<std::int64_t>(table->FRecords.size()) != entryCount ||
        static_cast<std::int64_t>(table->FOtherForms.size()) != otherCount)
        return fail(QStringLiteral("Sie enthält %1 von %2 Wörtern und %3 von %4 anderen Formen.")
                        .arg(table->FRecords.size())
                        .arg(entryCount)
                        .arg(table->FOtherForms.size())
                        .arg(otherCount));
    table->finish();
    return table;
}

// A table beside the program wins over an installed one. If neither exists the path beside it is
// returned, so that an error can name a definite file.
QString wordTablePath(const QString &executablePath)
{
    const QString executableFolder = QFileInfo(executablePath).absolutePath();
    const QString beside = executableFolder + QStringLiteral("/Wortschatz.txt");
    if (QFileInfo(beside).isFile())
        return beside;
    const QString installed =
        QDir::cleanPath(executableFolder + QStringLiteral("/../share/tarvenau/Wortschatz.txt"));
    if (QFileInfo(installed).isFile())
        return installed;
    return beside;
}

QString germanDictionaryPath()
{
    return QStringLiteral("/usr/share/dict/ngerman");
}

QString wordTableErrorText(const QString &tablePath, const QString &loadError,
                           const QString &dictionaryPath)
{
    // The files are looked at anew here. If the table and the dictionary are both missing, the
    // message names the package to install; loadError is used only when the table exists.
    if (!QFileInfo::exists(tablePath)) {
        if (!QFileInfo::exists(dictionaryPath))
            return QStringLiteral("Die Worttabelle fehlt: Das deutsche Wörterbuch %1 (Paket "
                                  "wngerman) ist nicht installiert.")
                .arg(QDir::toNativeSeparators(dictionaryPath));
        return QStringLiteral("Die Worttabelle fehlt: Die Datei %1 gibt es nicht.")
            .arg(quoted(tablePath));
    }
    return QStringLiteral("Die Worttabelle lässt sich nicht lesen. ") + loadError;
}
