/*
 * Turns a dictionary and a frequency list into the word table. Both files are read whole; the
 * frequency list becomes a map from lower-case form to rank, and a dictionary line then becomes an
 * entry, another form or nothing. The syllables come last, filled in by threads that write into
 * the finished vector of entries, and the table is made only after these have joined.
 */
#include "words/WordTableSources.h"

#include "words/Syllables.h"
#include "words/WordFeatures.h"

#include <QFile>
#include <QHash>

#include <algorithm>
#include <thread>

namespace {

std::optional<QString> readText(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    return QString::fromUtf8(file.readAll());
}

} // namespace

bool isTableWord(QStringView form)
{
    // Longer forms would not fit the table.
    if (form.isEmpty() || form.size() > TWordTable::kMaxLetters)
        return false;
    bool vowel = false;
    for (qsizetype k = 0; k < form.size(); ++k) {
        const QChar c = form[k];
        if (!c.isLetter() || (k > 0 && c.isUpper()))
            return false;
        // The letter is tested in lower case, so the capital of "Abt" counts as its vowel.
        vowel = vowel || wordfeatures::isVowel(c.toLower().unicode());
    }
    return vowel;
}

std::unique_ptr<TWordTable> buildWordTable(const QString &dictionaryPath,
                                           const QString &frequencyPath,
                                           const TSyllabifier &syllables, QString *error)
{
    const std::optional<QString> dictionary = readText(dictionaryPath, error);
    if (!dictionary)
        return nullptr;
    const std::optional<QString> frequencies = readText(frequencyPath, error);
    if (!frequencies)
        return nullptr;

    QHash<QString, std::int32_t> ranks;
    std::int32_t line = 0;
    for (QStringView entry : QStringView(*frequencies).tokenize(u'\n')) {
        ++line;
        const QStringView form = entry.left(entry.indexOf(u' ')).trimmed();
        if (!form.isEmpty() && !ranks.contains(form.toString().toLower()))
            ranks.insert(form.toString().toLower(), line);
    }

    std::vector<TWordEntry> entries;
    QStringList others;
    for (QStringView form : QStringView(*dictionary).tokenize(u'\n', Qt::SkipEmptyParts)) {
        form = form.trimmed();
        if (form.isEmpty())
            continue;
        if (!isTableWord(form)) {
            // "GmbH" is kept as another form; one with a digit or a hyphen is dropped.
            if (std::all_of(form.begin(), form.end(), [](QChar c) { return c.isLetter(); }))
                others.append(form.toString());
            continue;
        }
        TWordEntry entry;
        entry.word = form.toString();
        entry.noun = form.front().isUpper();
        entry.rank = ranks.value(entry.word.toLower(), 0);
        entries.push_back(std::move(entry));
    }

    // The syllables, the longest part of the work, on all cores.
    const std::size_t threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
    // Rounded up so that no entry is left over: 5 entries on 4 threads give chunks of 2, and the
    // last thread finds nothing to do.
    const std::size_t chunk = (entries.size() + threads - 1) / threads;
    std::vector<std::thread> workers;
    for (std::size_t t = 0; t < threads; ++t)
        workers.emplace_back([&entries, &syllables, t, chunk] {
            const std::size_t end = std::min(entries.size(), (t + 1) * chunk);
            // No lock is needed: the ranges do not overlap, and the vector itself keeps its size.
            for (std::size_t k = t * chunk; k < end; ++k)
                for (qsizetype split : syllables.splitPositions(entries[k].word))
                    entries[k].splits.push_back(static_cast<std::uint16_t>(split));
        });
    for (std::thread &worker : workers)
        worker.join();
    return std::make_unique<TWordTable>(entries, others);
}
