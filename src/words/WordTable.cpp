#include "words/WordTable.h"

#include "words/WordFeatures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <numeric>

namespace {

const QByteArray kHeader = QByteArrayLiteral("#Wortschatz 1");
// Longer entries are no words (and their splits would not fit).
constexpr qsizetype kMaxLetters = 200;

QString quoted(const QString &path)
{
    return QStringLiteral("„") + QDir::toNativeSeparators(path) + QStringLiteral("“");
}

QString badLineText(qsizetype line)
{
    return QStringLiteral("Zeile %1 ist keine Zeile der Worttabelle.").arg(line);
}

// A number of digits alone, or nullopt.
std::optional<std::int64_t> number(QStringView digits, std::int64_t limit)
{
    if (digits.isEmpty() || digits.size() > 10)
        return std::nullopt;
    std::int64_t value = 0;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    if (value > limit)
        return std::nullopt;
    return value;
}

} // namespace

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
    entry.noun = entry.word.front().isUpper();
    return entry;
}

TWordTable::TWordTable(std::vector<TWordEntry> entries, QStringList otherForms)
    : FEntries(std::move(entries)), FOtherForms(std::move(otherForms))
{
    prepare();
}

TWordTable::~TWordTable() = default;

void TWordTable::prepare()
{
    qsizetype total = 0;
    for (const TWordEntry &entry : FEntries)
        total += entry.word.size();
    for (const QString &form : FOtherForms)
        total += form.size();
    FLower.reserve(total);
    FInfo.reserve(FEntries.size() + static_cast<std::size_t>(FOtherForms.size()));
    const auto add = [this](const QString &word) {
        TInfo info;
        info.lowerStart = static_cast<std::uint32_t>(FLower.size());
        info.letters = static_cast<std::uint16_t>(std::min<qsizetype>(word.size(), UINT16_MAX));
        for (QChar c : word)
            FLower.append(c.toLower());
        const QStringView lower = QStringView(FLower).sliced(info.lowerStart, info.letters);
        using namespace wordfeatures;
        info.features =
            static_cast<std::uint8_t>((hasUmlaut(lower) ? HasUmlaut : 0) |
                                      (hasDoubleConsonant(lower) ? HasDoubleConsonant : 0) |
                                      (hasLengtheningH(lower) ? HasLengtheningH : 0));
        FInfo.push_back(info);
    };
    for (const TWordEntry &entry : FEntries)
        add(entry.word);
    for (const QString &form : FOtherForms)
        add(form);

    for (std::size_t k = 0; k < FEntries.size(); ++k)
        if (FEntries[k].rank > 0)
            FByRank.push_back(static_cast<std::uint32_t>(k));
    std::stable_sort(FByRank.begin(), FByRank.end(), [this](std::uint32_t a, std::uint32_t b) {
        return FEntries[a].rank < FEntries[b].rank;
    });
}

bool TWordTable::containsAnyCase(QStringView word) const
{
    std::call_once(FAnyCaseMade, [this] {
        FAnyCase.reserve(static_cast<qsizetype>(FInfo.size()));
        for (const TInfo &info : FInfo)
            FAnyCase.insert(QStringView(FLower).sliced(info.lowerStart, info.letters));
    });
    if (word.size() > kMaxLetters)
        return false;
    char16_t lower[kMaxLetters];
    for (qsizetype k = 0; k < word.size(); ++k)
        lower[k] = word[k].toLower().unicode();
    return FAnyCase.contains(QStringView(lower, word.size()));
}

QByteArray TWordTable::derivedText() const
{
    QString text = QString::fromLatin1(kHeader) +
                   QStringLiteral(" %1 %2\n").arg(FEntries.size()).arg(FOtherForms.size());
    for (const TWordEntry &entry : FEntries) {
        text += entry.marked();
        if (entry.rank > 0)
            text += QLatin1Char('\t') + QString::number(entry.rank);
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
    if (!bytes.endsWith('\n'))
        return fail(QStringLiteral("Die letzte Zeile ist abgeschnitten."));

    const QString text =
        QString::fromUtf8(bytes.constData() + headerEnd + 1, bytes.size() - headerEnd - 1);
    std::vector<TWordEntry> entries;
    entries.reserve(static_cast<std::size_t>(entryCount));
    QStringList others;
    others.reserve(static_cast<qsizetype>(otherCount));
    const QChar *const data = text.constData();
    const qsizetype size = text.size();
    qsizetype line = 1;
    for (qsizetype start = 0; start < size;) {
        ++line;
        qsizetype end = start;
        while (data[end] != u'\n')
            ++end; // the text ends with '\n'
        const QStringView content(data + start, end - start);
        start = end + 1;
        if (content.startsWith(u'!')) {
            const QStringView form = content.sliced(1);
            if (form.isEmpty() || form.size() > kMaxLetters ||
                !std::all_of(form.begin(), form.end(), [](QChar c) { return c.isLetter(); }))
                return fail(badLineText(line));
            others.append(form.toString());
            continue;
        }
        if (!others.isEmpty())
            return fail(badLineText(line)); // an entry after the other forms
        const qsizetype tab = content.indexOf(u'\t');
        std::int32_t rank = 0;
        if (tab >= 0) {
            const std::optional<std::int64_t> value = number(content.sliced(tab + 1), INT32_MAX);
            if (!value || *value == 0)
                return fail(badLineText(line));
            rank = static_cast<std::int32_t>(*value);
        }
        std::optional<TWordEntry> entry =
            TWordEntry::fromMarked(tab < 0 ? content : content.first(tab), rank);
        if (!entry)
            return fail(badLineText(line));
        entries.push_back(std::move(*entry));
    }
    if (static_cast<std::int64_t>(entries.size()) != entryCount ||
        static_cast<std::int64_t>(others.size()) != otherCount)
        return fail(QStringLiteral("Sie enthält %1 von %2 Wörtern und %3 von %4 anderen Formen.")
                        .arg(entries.size())
                        .arg(entryCount)
                        .arg(others.size())
                        .arg(otherCount));
    return std::make_unique<TWordTable>(std::move(entries), std::move(others));
}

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
