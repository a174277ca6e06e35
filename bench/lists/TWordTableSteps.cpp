/*
 * Supplies the timed runs for the steps on German words. wordTableStep turns a name into a
 * function that does one run, with the clock around only the work in question, and returns the
 * seconds or nullopt. The caller invokes the same function again for each run, so what is kept
 * between calls matters: the previews share the table in derivedTable, while the building, loading
 * and dialog steps make a new one each time. Each run also checks its outcome, so that one that
 * produced nothing is not taken for a fast one.
 */
#include "TWordTableSteps.h"

#include "frmListMaker/TListMakerForm.h"
#include "widgets/TPrompter.h"
#include "words/Syllables.h"
#include "words/WordTable.h"
#include "words/WordTableSources.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <memory>

// The first column must match a name that wordTableStep knows. Results are matched to these rows
// by position, so the order here fixes both the running and the printing. A target of 0.100 is
// printed as "<= 100 ms"; 0 leaves target and verdict blank.
const TWordTableRow kWordTableRows[] = {
    {"syllable-patterns", "syllable patterns ready", 0.100},
    {"syllables-dictionary", "syllables of the dictionary", 0},
    {"word-table-build", "word table from its sources", 0},
    {"word-table-load", "word table loaded", 0.150},
    {"preview-typical", "preview, typical criteria", 0.050},
    {"preview-all-words", "preview, all words", 0.050},
    {"preview-pseudo-words", "preview, pseudo-words", 0.050},
    {"list-dialog", "list dialog open with table", 0.300},
};
// The header declares the array without its size, so code that includes it cannot work out the
// count itself.
const std::size_t kWordTableRowCount = std::size(kWordTableRows);

namespace {

double secondsOf(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

// The table once per process, for the previews.
const TWordTable *derivedTable()
{
    // Loaded on the first call and kept until the process ends. A failed load is kept too: later
    // calls return null without trying again or repeating the message.
    static const std::unique_ptr<TWordTable> table = [] {
        QString error;
        auto loaded = TWordTable::load(QStringLiteral(TARVENAU_BENCH_WORD_TABLE), &error);
        if (!loaded)
            std::fprintf(stderr, "%s\n", qPrintable(error));
        return loaded;
    }();
    return table.get();
}

// The dialog's defaults: one or two syllables, 3 to 8 letters, the 5,000 most
// frequent forms, 40 words in random order.
TListCriteria typicalCriteria()
{
    // Sets only the letter groups; the other values in the comment above come from TListCriteria
    // itself.
    TListCriteria criteria;
    criteria.contains = {QStringLiteral("sch"), QStringLiteral("ei")};
    return criteria;
}

std::optional<double> timePreview(const TListCriteria &criteria)
{
    // Fetched before the clock starts, so even the cold preview does not include loading the
    // table. The memory the table takes does count as added by the step.
    const TWordTable *table = derivedTable();
    if (!table)
        return std::nullopt;
    QElapsedTimer timer;
    timer.start();
    const TMadeList made = makeWordList(*table, criteria);
    const double seconds = secondsOf(timer);
    if (made.words.empty()) {
        std::fprintf(stderr, "the preview made no list\n");
        return std::nullopt;
    }
    return seconds;
}

// How long making a table takes; nullopt (the reason said) when it fails.
template <typename TMake> std::optional<double> timeTable(TMake make)
{
    QElapsedTimer timer;
    timer.start();
    QString error;
    // make receives the address of error for its reason and hands over ownership of the table;
    // null means failure.
    const std::unique_ptr<TWordTable> table = make(&error);
    // Read while the table still exists, so freeing it is not timed.
    const double seconds = secondsOf(timer);
    if (!table) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return std::nullopt;
    }
    return seconds;
}

} // namespace

// Only picks the function; nothing is timed until the caller invokes it. The functions outlive
// this call, so those that need the dictionary's path hold a copy of it.
std::optional<TTimedStep> wordTableStep(const QString &step, const QString &dictionary)
{
    if (step == QLatin1String("syllable-patterns"))
        // From the start of loading until the patterns can split words, as the
        // program's first word waits for them.
        return []() -> std::optional<double> {
            QElapsedTimer timer;
            timer.start();
            // Constructs a syllabifier in each run instead of using germanSyllables(), so that
            // every run times the loading.
            const TSyllabifier syllables(germanHyphenationPath());
            const double seconds = secondsOf(timer);
            if (!syllables.isLoaded()) {
                std::fprintf(stderr, "%s\n", qPrintable(missingHyphenationText()));
                return std::nullopt;
            }
            return seconds;
        };
    if (step == QLatin1String("syllables-dictionary"))
        return [dictionary]() -> std::optional<double> {
            QFile file(dictionary);
            if (!file.open(QIODevice::ReadOnly))
                return std::nullopt;
            const QStringList words =
                QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
            // Obtained before the clock starts, like the words, so that the figure covers the
            // counting alone.
            const TSyllabifier &syllables = germanSyllables();
            QElapsedTimer timer;
            timer.start();
            qsizetype total = 0;
            for (const QString &word : words)
                total += syllables.syllableCount(word);
            const double seconds = secondsOf(timer);
            // Accepts the run only if the words average more than one syllable. Counts of 1, 2 and
            // 1 give 4 for three words and pass; a count of 1 for every word fails, and so does an
            // empty dictionary, since 0 is not above 0.
            return total > words.size() ? std::optional<double>(seconds) : std::nullopt;
        };
    if (step == QLatin1String("word-table-build"))
        return [dictionary]() -> std::optional<double> {
            // Fetched outside timeTable, so getting the syllabifier ready is not charged to
            // building the table.
            const TSyllabifier &syllables = germanSyllables();
            return timeTable([&](QString *error) {
                return buildWordTable(dictionary, QStringLiteral(TARVENAU_BENCH_WORD_FREQUENCIES),
                                      syllables, error);
            });
        };
    if (step == QLatin1String("word-table-load"))
        return [] {
            // Goes to TWordTable::load directly: through derivedTable, every run after the first
            // would find the table already there.
            return timeTable([](QString *error) {
                return TWordTable::load(QStringLiteral(TARVENAU_BENCH_WORD_TABLE), error);
            });
        };
    if (step == QLatin1String("list-dialog"))
        // "Liste zusammenstellen…" the first time: the table read, the dialog made
        // with its first preview, shown and painted (offscreen).
        return []() -> std::optional<double> {
            QElapsedTimer timer;
            timer.start();
            QString error;
            const std::unique_ptr<TWordTable> table =
                TWordTable::load(QStringLiteral(TARVENAU_BENCH_WORD_TABLE), &error);
            if (!table) {
                std::fprintf(stderr, "%s\n", qPrintable(error));
                return std::nullopt;
            }
            TWidgetPrompter prompter;
            // The table and the prompter are declared before the form that is given them, so they
            // are destroyed after it.
            TListMakerForm form(*table, TListCriteria(), prompter);
            form.show();
            // Showing a window leaves its painting to the event loop, so the pending events are
            // handled before the clock is read.
            QCoreApplication::processEvents();
            const double seconds = secondsOf(timer);
            if (form.madeList().words.empty()) {
                std::fprintf(stderr, "the dialog's preview made no list\n");
                return std::nullopt;
            }
            return seconds;
        };
    if (step == QLatin1String("preview-typical"))
        return [] {
            return timePreview(typicalCriteria());
        };
    if (step == QLatin1String("preview-all-words"))
        // Every form of the table, two or three syllables, "ie" in them, by length.
        return [] {
            TListCriteria criteria;
            criteria.minSyllables = 2;
            criteria.maxSyllables = 3;
            criteria.minLetters = 4;
            criteria.maxLetters = 12;
            criteria.frequencyLimit = 0;
            criteria.contains = {QStringLiteral("ie")};
            criteria.count = 1000;
            criteria.order = TListCriteria::TOrder::ByLength;
            return timePreview(criteria);
        };
    if (step == QLatin1String("preview-pseudo-words"))
        // 40 pseudo-words of two syllables with "sch" or "ei".
        return [] {
            // Keeps the letter groups and the upper limit of two syllables from the typical
            // criteria; raising the minimum to 2 leaves exactly two.
            TListCriteria criteria = typicalCriteria();
            criteria.minSyllables = 2;
            criteria.pseudoWords = true;
            return timePreview(criteria);
        };
    // Not an error in itself: runStepInThisProcess goes on to try the name as loading or an
    // ordering.
    return std::nullopt;
}
