/*
 * Checks that the fast ranking of words by locale agrees with comparing them one by one. Random
 * byte strings built from awkward pieces are decoded for display, ranked by rankWords and measured
 * against platform::TCollation, for small lists pair by pair and for long ones through a reference
 * sort. The last test runs both forms of the list orderings side by side and compares text and
 * random generator. Seeds are fixed, so a failure comes back on the next run with the same words.
 */
#include "core/WordList.h"
#include "core/WordOrdering.h"
#include "core/WordRanking.h"
#include "core/WordText.h"
#include "platform/Collation.h"

#include <QtTest>

#include <algorithm>
#include <numeric>

namespace {

using Words = QList<QByteArray>;

// Pieces that collations treat specially, as UTF-8 bytes, and bytes that are not
// UTF-8 (shown as Windows-1252): case and umlauts, ß and its spellings, a
// decomposed é, digits, punctuation and blanks, an ignorable character, a
// byte-order mark, other scripts, a character outside the 16-bit range.
const QList<QByteArray> kPieces{"a",
                                "A",
                                "b",
                                "B",
                                "z",
                                "\xC3\xA4",
                                "\xC3\x84",
                                "ae",
                                "o",
                                "\xC3\xB6",
                                "\xC3\x96",
                                "\xC3\x9F",
                                "ss",
                                "SS",
                                "\xE1\xBA\x9E",
                                "e",
                                "\xC3\xA9",
                                "e\xCC\x81",
                                "i",
                                "I",
                                "\xC4\xB1",
                                "\xC4\xB0",
                                "1",
                                "10",
                                "2",
                                "-",
                                " ",
                                "'",
                                "\xC2\xAD",
                                "\xEF\xBB\xBF",
                                "\xE6\x97\xA5",
                                "\xF0\x9F\x98\x80",
                                "\xE4",
                                "\xC4",
                                "\xFF",
                                "\xC3",
                                "\xED\xA0\x80",
                                "\x80",
                                "\x9F",
                                "ch",
                                "c",
                                "h",
                                "aa",
                                "\xC3\xA5",
                                "\xC3\xB8"};

const QList<QLocale> kLocales{QLocale(QLocale::German, QLocale::Germany),
                              QLocale(QLocale::German, QLocale::Austria),
                              QLocale(QLocale::Swedish, QLocale::Sweden),
                              QLocale(QLocale::Danish, QLocale::Denmark),
                              QLocale(QLocale::Turkish, QLocale::Turkey),
                              QLocale(QLocale::Czech, QLocale::CzechRepublic),
                              QLocale(QLocale::English, QLocale::UnitedStates),
                              QLocale::c()};

// Up to four pieces a word, some words empty, many repeated or equal but for case.
Words randomWords(int count, std::uint32_t seed)
{
    // The raw output of std::mt19937 is laid down by the C++ standard, while the library
    // distributions are not. Taking remainders of it therefore gives the same words for a seed on
    // every platform.
    std::mt19937 random(seed);
    Words words;
    for (int k = 0; k < count; ++k) {
        QByteArray word;
        const int pieces = int(random() % 5);
        // Zero to four pieces; zero leaves the word empty. Pieces are joined as bytes, so two
        // broken ones can make a valid character: C3 followed by 80 becomes "À".
        for (int p = 0; p < pieces; ++p)
            word += kPieces[int(random() % kPieces.size())];
        words << word;
    }
    return words;
}

// The views point into the arrays of the list passed in, so that list must outlive them. Callers
// keep it in a named variable, not a temporary.
std::vector<QByteArrayView> viewsOf(const Words &words)
{
    return std::vector<QByteArrayView>(words.begin(), words.end());
}

int sign(std::int64_t value)
{
    // Gives -1, 0 or 1, the form in which the collation's result is compared below.
    return (value > 0) - (value < 0);
}

// A line end follows each word, the last one too, so an empty word still gets a line of its own.
// No piece holds a carriage return or line feed, hence no word falls apart into two.
TWordList listOf(const Words &words)
{
    QByteArray text;
    for (const QByteArray &word : words)
        text += word + "\r\n";
    TWordList list;
    list.setText(text);
    return list;
}

} // namespace

class TestWordRanking : public QObject
{
    Q_OBJECT

private slots:
    // The byte-order mark and the "a" after it are separate literals because a hex escape swallows
    // every hex digit that follows, and "a" is one.
    void decoderShowsWordsAsWordDisplayText()
    {
        // One decoder for all words in a row: an error in one word must not carry
        // over to the next, nor a byte-order mark count as the start of a stream.
        const Words words{"Bär",
                          "B\xE4r",
                          "Bär",
                          "\xEF\xBB\xBF"
                          "a",
                          "\xEF\xBB\xBF"
                          "a",
                          "",
                          "\xC3",
                          "\xED\xA0\x80",
                          "\xF0\x9F\x98\x80",
                          "\x80\x9F",
                          "ok"};
        TWordTextDecoder decoder;
        for (const QByteArray &word : words) {
            // Each word goes through the shared decoder twice, so state left behind by the first
            // call would also show in the second, on the very same bytes.
            QCOMPARE(decoder.decode(word).toString(), wordDisplayText(word));
            QCOMPARE(textLength(decoder.decode(word)), wordLength(word));
        }
    }

    // Qt Test calls the function with the suffix _data first and then runs the test of the same
    // name once for each row, here once per locale.
    void ranksCompareAsTheCollation_data()
    {
        QTest::addColumn<QLocale>("locale");
        for (const QLocale &locale : kLocales)
            QTest::newRow(qPrintable(locale.name())) << locale;
    }

    // Every pair of words: the ranks compare as the collation compares the texts.
    void ranksCompareAsTheCollation()
    {
        QFETCH(QLocale, locale);
        const platform::TCollation collation(locale);
        // The pieces themselves bring in each special case alone, and the two empty words
        // guarantee at least one tie. That makes 500 + 45 + 2 = 547 words, or 299209 ordered pairs
        // for each locale.
        const Words words = randomWords(500, 7) + kPieces + Words{"", ""};
        QStringList texts;
        for (const QByteArray &word : words)
            texts << wordDisplayText(word);
        const TWordRanking ranking = rankWords(viewsOf(words), locale, true);
        QCOMPARE(ranking.ranks.size(), std::size_t(words.size()));
        QCOMPARE(ranking.lengths.size(), std::size_t(words.size()));
        for (qsizetype i = 0; i < words.size(); ++i) {
            QCOMPARE(ranking.lengths[i], wordLength(words[i]));
            for (qsizetype j = 0; j < words.size(); ++j) {
                const int expected = collation.compare(texts[i], texts[j]);
                // Ranks are unsigned 32-bit numbers: 1 - 2 would wrap to 4294967295 and count as
                // greater. Widening the first operand to 64 bits makes the difference -1.
                const int ranked = sign(std::int64_t(ranking.ranks[i]) - ranking.ranks[j]);
                // The collation's result is taken as it comes, so it has to be exactly -1, 0 or 1.
                // Failing by hand puts both texts into the message, where a plain comparison would
                // show only two numbers.
                if (ranked != expected)
                    QFAIL(qPrintable(QStringLiteral("\"%1\" against \"%2\": %3 instead of %4")
                                         .arg(texts[i], texts[j])
                                         .arg(ranked)
                                         .arg(expected)));
            }
        }
        // Numbered without gaps.
        const std::uint32_t highest = *std::max_element(ranking.ranks.begin(), ranking.ranks.end());
        // Marks each rank that occurs from 0 to the highest. Ranks 0, 0, 2 would leave used[1]
        // false and fail: ties share a number, and the next greater word takes the following one.
        std::vector<bool> used(highest + 1);
        for (const std::uint32_t rank : ranking.ranks)
            used[rank] = true;
        QVERIFY(std::all_of(used.begin(), used.end(), [](bool u) { return u; }));
    }

    // A list long enough to be ranked on several threads: sorted with the
    // collation word by word, the ranks rise exactly where neighbours differ.
    void largeListRanksAsTheCollation_data() { ranksCompareAsTheCollation_data(); }

    void largeListRanksAsTheCollation()
    {
        QFETCH(QLocale, locale);
        const platform::TCollation collation(locale);
        const Words words = randomWords(20000, 11);
        QStringList texts;
        for (const QByteArray &word : words)
            texts << wordDisplayText(word);
        // Indices are sorted instead of words, so that order[k] leads both to the text and to the
        // rank of the same word.
        std::vector<int> order(std::size_t(words.size()));
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](int first, int second) {
            return collation.compare(texts[first], texts[second]) < 0;
        });
        const std::vector<std::uint32_t> ranks = rankWords(viewsOf(words), locale).ranks;
        // The walk below checks only steps between neighbours, so the start has to be pinned to 0.
        // Together they settle the rank of every word: sorted texts a, a, b must have ranks 0, 0,
        // 1.
        QCOMPARE(ranks[std::size_t(order[0])], 0u);
        for (std::size_t k = 1; k < order.size(); ++k) {
            const bool differ = collation.compare(texts[order[k - 1]], texts[order[k]]) != 0;
            QCOMPARE(ranks[std::size_t(order[k])],
                     ranks[std::size_t(order[k - 1])] + (differ ? 1u : 0u));
        }
    }

    void noWords()
    {
        // With no words there is no highest rank to number up to; both vectors have to come back
        // empty even though lengths are asked for.
        const TWordRanking ranking = rankWords({}, QLocale::c(), true);
        QVERIFY(ranking.ranks.empty());
        QVERIFY(ranking.lengths.empty());
    }

    void sameResultAsWordByWord_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("ordering");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<int>("count");
        // 3 locales, 2 orderings, 2 directions and 6 counts give 72 rows. The counts take in the
        // empty list, the smallest lists and one of several thousand words.
        for (const QLocale &locale : {kLocales[0], kLocales[2], kLocales.last()})
            for (const QString &ordering : {u"alphabetical"_qs, u"length"_qs})
                for (const bool ascending : {true, false})
                    for (const int count : {0, 1, 2, 3, 300, 9000})
                        QTest::addRow("%s %s %s %d", qPrintable(locale.name()),
                                      qPrintable(ordering), ascending ? "ascending" : "descending",
                                      count)
                            << locale << ordering << ascending << count;
    }

    // The orderings by locale give the very text, and leave the generator in the
    // very state, that the comparison word by word gives.
    void sameResultAsWordByWord()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, ordering);
        QFETCH(bool, ascending);
        QFETCH(int, count);
        // Both lists are built from the same words. The seed moves with the count, so the shorter
        // lists are not just the beginnings of the longer ones.
        const Words words = randomWords(count, std::uint32_t(count) + 3);
        TWordList fast = listOf(words);
        TWordList reference = listOf(words);
        std::mt19937 fastGenerator(5);
        std::mt19937 referenceGenerator(5);
        // The overloads differ in the last argument: a locale selects the fast way, a comparison
        // function the word by word one. Everything else passed in is equal.
        if (ordering == "alphabetical") {
            SortAlphabetical(fast, ascending, fastGenerator, locale);
            SortAlphabetical(reference, ascending, referenceGenerator,
                             localeAlphabeticalCompare(locale));
        } else {
            SortByLength(fast, ascending, fastGenerator, locale);
            SortByLength(reference, ascending, referenceGenerator,
                         localeAlphabeticalCompare(locale));
        }
        // Equal texts also settle how words that collate as equal but differ in their bytes are
        // arranged. A comparison by collation alone would miss a swap of such words.
        QCOMPARE(fast.text(), reference.text());
        QCOMPARE(fast.count(), count);
        // Comparing the generators compares their whole state. A different number of draws would
        // change the outcome of whatever uses the generator next, even where the sorted texts
        // agree.
        QVERIFY(fastGenerator == referenceGenerator);
    }
};

QTEST_GUILESS_MAIN(TestWordRanking)
#include "tst_wordranking.moc"
