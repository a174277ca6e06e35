/*
 * Checks the two sorts, the shuffle, the reversal and the random draws behind them against fixed
 * seeds, so that both the resulting word order and the number of generator outputs used are pinned
 * down. The usual path is a list of words turned into a TWordList, ordered through one dispatching
 * helper with a freshly seeded generator, then read back and compared. A second, deliberately
 * plain sort runs beside the real one from the same seed and must leave the same words and the
 * same generator state. The tests share no mutable state except the program-wide generator, which
 * only the first test touches.
 */
#include "core/ProgramRandom.h"
#include "core/WordOrdering.h"
#include "core/WordSort.h"
#include "core/WordText.h"
#include "platform/Collation.h"

#include "../common/PlainSortSteps.h"

#include <QThread>
#include <QtTest>

#include <algorithm>

namespace {

using Words = QList<QByteArray>;
using WordCompare = std::function<int(const QByteArray &, const QByteArray &)>;

// A fixed locale keeps the expected orders independent of the language settings of the machine
// that runs the tests.
const QLocale kGerman(QLocale::German, QLocale::Germany);

Words wordsOf(const TWordList &list)
{
    Words words;
    for (std::int32_t i = 0; i < list.count(); ++i)
        words << list.word(i);
    return words;
}

// Each word is followed by CR LF, so an empty word survives as a bare line break and an empty list
// becomes empty text with no words. A word must not contain CR or LF itself, or it would be split
// when the text is read.
TWordList listOf(const Words &words)
{
    QByteArray text;
    for (const QByteArray &word : words)
        text += word + "\r\n";
    TWordList list;
    list.setText(text);
    return list;
}

Words reversed(Words words)
{
    std::reverse(words.begin(), words.end());
    return words;
}

// Gives two lists a common order, so comparing them shows whether they hold the same words equally
// often, whatever order they had.
Words sortedBytes(Words words)
{
    std::sort(words.begin(), words.end());
    return words;
}

// Reduces a comparison result to -1, 0 or 1: 7 becomes 1, -3 becomes -1 and 0 stays 0.
int sign(int value)
{
    return (value > 0) - (value < 0);
}

// Byte order, for checking the sort apart from any collation.
int compareBytes(const QByteArray &first, const QByteArray &second)
{
    return sign(first.compare(second));
}

// Builds a comparison in two stages: the outer function receives the words once, and the function
// it returns compares two of them by index.
TAlphabeticalCompare plainAlphabetical()
{
    return [](const std::vector<QByteArray> &words) {
        // The words are captured by reference, so the vector must stay alive and keep its indices
        // for as long as the returned comparison is used.
        return TIndexCompare([&words](std::int32_t i, std::int32_t j) {
            return compareBytes(words[std::size_t(i)], words[std::size_t(j)]);
        });
    };
}

// The direct comparisons, word by word, as the sort's steps name them.
WordCompare germanAlphabetical()
{
    // std::function needs a callable that can be copied; the shared pointer lets the copies use
    // one collation and keeps it alive until the last copy is gone.
    auto collation = std::make_shared<platform::TCollation>(kGerman);
    return [collation](const QByteArray &first, const QByteArray &second) {
        // Compares the text a word reads as, not its bytes, so a UTF-8 word and a Windows-1252
        // word can be placed against each other.
        return collation->compare(wordDisplayText(first), wordDisplayText(second));
    };
}

// Length decides first and the given comparison breaks ties: "aa" against "b" gives 1 although
// "aa" comes first alphabetically. The result is 0 only when the lengths are equal and the
// tie-breaker also returns 0. The tie-breaker is captured by value, so the result may outlive the
// argument.
WordCompare byLength(const WordCompare &alphabetical)
{
    return [alphabetical](const QByteArray &first, const QByteArray &second) {
        const std::int32_t firstLength = wordLength(first);
        const std::int32_t secondLength = wordLength(second);
        if (firstLength == secondLength)
            return alphabetical(first, second);
        return firstLength > secondLength ? 1 : -1;
    };
}

// The sort's steps, written the plain recursive way, comparing the words
// themselves on every step.
void referenceSort(std::vector<QByteArray> &words, const WordCompare &compare,
                   std::mt19937 &generator)
{
    // The upper bound is inclusive, so an empty vector gives the range 0 to -1. The generator is
    // passed by reference because its final state is compared with that of the real sort.
    plainSortSteps(
        0, std::int32_t(words.size()) - 1,
        [&](std::int32_t i, std::int32_t j) {
            return compare(words[std::size_t(i)], words[std::size_t(j)]);
        },
        [&](std::int32_t i, std::int32_t j) {
            std::swap(words[std::size_t(i)], words[std::size_t(j)]);
        },
        generator);
}

// Random words of up to three letters from a small alphabet with case and umlaut
// variants, so that many compare equal and many repeat byte for byte.
Words randomWords(int count, std::uint32_t seed)
{
    // Umlauts take two bytes each in UTF-8, so a word of three letters can be up to six bytes
    // long.
    const QList<QByteArray> letters{"a", "A", "b", "B", "\xC3\xA4", "\xC3\x84", "z"};
    // The raw outputs are reduced with % instead of a standard distribution, whose results may
    // differ between libraries; the same seed therefore gives the same words on each platform.
    std::mt19937 random(seed);
    Words words;
    for (int k = 0; k < count; ++k) {
        QByteArray word;
        // The remainder runs from 0 to 3, so empty words occur among the results too.
        const int length = int(random() % 4);
        for (int l = 0; l < length; ++l)
            word += letters[int(random() % letters.size())];
        words << word;
    }
    return words;
}

// Lists of many equal words, the case the sort's shortcut is for: one word in
// three letter cases (equal in the German collation, told apart by bytes), half
// of the words one such word among random ones, a few distinct words, or one
// word among copies of a larger one.
Words wordsOfKind(const QString &kind, int count, std::uint32_t seed)
{
    if (kind == "random")
        return randomWords(count, seed);
    const Words random = randomWords(count, seed);
    const Words houses{"Haus", "haus", "HAUS"};
    const Words few{"", "Haus", "haus", "z"};
    // A separate seed keeps these choices from repeating the outputs that already built the random
    // words.
    std::mt19937 pick(seed + 1);
    Words words;
    for (int k = 0; k < count; ++k) {
        // An odd output takes the random word at this position; an even one takes "b" or "B",
        // which are equal in the German collation but differ in bytes.
        if (kind == "half equal")
            words << (pick() % 2 ? random[k] : Words{"b", "B"}[int(pick() % 2)]);
        else if (kind == "few distinct")
            words << few[int(pick() % few.size())];
        else
            words << houses[int(pick() % houses.size())];
    }
    // The list was filled with the three cases of "Haus" by the last branch above; one position
    // now becomes "Ei", which is smaller both alphabetically and by length (2 against 4). The
    // count check avoids a remainder by zero.
    if (kind == "one smaller" && count > 0)
        words[int(pick() % std::uint32_t(count))] = "Ei";
    return words;
}

// A name other than "alphabetical" or "length" leads to the shuffle, which uses neither the
// direction nor the comparison.
void order(TWordList &list, const QString &ordering, bool ascending, std::mt19937 &generator,
           const TAlphabeticalCompare &alphabetical)
{
    if (ordering == "alphabetical")
        SortAlphabetical(list, ascending, generator, alphabetical);
    else if (ordering == "length")
        SortByLength(list, ascending, generator, alphabetical);
    else
        ShuffleWords(list, generator);
}

} // namespace

// Qt Test pairs a slot with the slot of the same name ending in _data and runs it once per row.
// Slots run in the order they are declared, so the check of the untouched program generator has to
// stay first.
class TestOrdering : public QObject
{
    Q_OBJECT

private slots:
    // Runs before anything in this test draws from it.
    void programRandomStartsFromSeedZero()
    {
        std::mt19937 &generator = programRandom();
        // Equal addresses show that repeated calls hand out one shared generator, not a new one
        // each time.
        QCOMPARE(&programRandom(), &generator);
        QVERIFY(generator == std::mt19937(0));
        // Drawing from a copy leaves the shared generator in its starting state.
        std::mt19937 copy = generator;
        QCOMPARE(copy(), 2357136044u);
        QCOMPARE(copy(), 2546248239u);
        QCOMPARE(copy(), 3071714933u);
    }

    void randomBelow_data()
    {
        QTest::addColumn<std::uint32_t>("n");
        QTest::addColumn<std::uint32_t>("expected");
        // The rows below 5 agree with any mixing of the two outputs; the others
        // tell apart a kept highest bit or exchanged halves.
        QTest::newRow("2") << 2u << 0u;
        // The same draw as the first one in randomBelowSequence, which continues from it with
        // further limits.
        QTest::newRow("5, first of a run") << 5u << 0u;
        QTest::newRow("7") << 7u << 1u;
        QTest::newRow("1000") << 1000u << 980u;
        QTest::newRow("12345") << 12345u << 240u;
        QTest::newRow("2^31 - 1") << 2147483647u << 1007181579u;
        QTest::newRow("2^32 - 1") << 4294967295u << 2755900635u;
    }
    void randomBelow()
    {
        QFETCH(std::uint32_t, n);
        QFETCH(std::uint32_t, expected);
        std::mt19937 generator(0);
        QCOMPARE(RandomBelow(generator, n), expected);
        // A second generator moved on by two outputs must equal the used one, so a call costs
        // exactly two outputs for the small and the large limits alike.
        std::mt19937 twoOutputs(0);
        twoOutputs.discard(2);
        QVERIFY(generator == twoOutputs);
    }

    void randomBelowSequence()
    {
        std::mt19937 generator(0);
        QList<std::uint32_t> drawn;
        // One generator serves all five draws, so a call that used too many or too few outputs
        // would shift the values after it.
        for (const std::uint32_t n : {5u, 2u, 3u, 100u, 7u})
            drawn << RandomBelow(generator, n);
        QCOMPARE(drawn, (QList<std::uint32_t>{0, 1, 2, 7, 2}));
    }

    void shuffle_data()
    {
        QTest::addColumn<Words>("words");
        QTest::addColumn<Words>("expected");
        QTest::newRow("ten letters") << Words{"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"}
                                     << Words{"B", "E", "G", "I", "C", "F", "H", "D", "J", "A"};
        // From seed 0 the only draw is 0, as the row "2" of randomBelow shows, and that value
        // exchanges the two words.
        QTest::newRow("two words, RandomBelow(2) is 0") << Words{"A", "B"} << Words{"B", "A"};
        QTest::newRow("three words") << Words{"Maus", "Ei", "haus"} << Words{"haus", "Ei", "Maus"};
    }
    void shuffle()
    {
        QFETCH(Words, words);
        QFETCH(Words, expected);
        TWordList list = listOf(words);
        std::mt19937 generator(0);
        ShuffleWords(list, generator);
        QCOMPARE(wordsOf(list), expected);
    }

    // The outputs column counts raw generator outputs, not draws; one RandomBelow call takes two
    // of them.
    void draws_data()
    {
        QTest::addColumn<Words>("words");
        QTest::addColumn<QString>("ordering");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<int>("outputs");
        // With fewer than two words there is nothing to order, and none of the three orderings may
        // touch the generator.
        for (const QString ordering : {"alphabetical", "length", "shuffle"}) {
            const QByteArray tag = ordering.toUtf8();
            QTest::addRow("%s, no words", tag.data()) << Words{} << ordering << true << 0;
            QTest::addRow("%s, one word", tag.data()) << Words{"Haus"} << ordering << true << 0;
        }
        // Two words are put in order by comparison alone, in either direction, so the sorts draw
        // nothing here while the shuffle below still needs one draw.
        QTest::newRow("alphabetical, two words") << Words{"b", "a"} << "alphabetical" << true << 0;
        QTest::newRow("alphabetical descending, two words")
            << Words{"a", "b"} << "alphabetical" << false << 0;
        QTest::newRow("length, two words") << Words{"aa", "b"} << "length" << true << 0;
        QTest::newRow("shuffle, two words: one RandomBelow(2)")
            << Words{"a", "b"} << "shuffle" << true << 2;
        // One range of three, whose parts hold two words together at most.
        QTest::newRow("alphabetical, three words")
            << Words{"c", "a", "b"} << "alphabetical" << true << 2;
        QTest::newRow("length descending, three words")
            << Words{"c", "aa", "b"} << "length" << false << 2;
        // Two draws of two outputs each: the shuffle makes one draw fewer than there are words.
        QTest::newRow("shuffle, three words") << Words{"c", "a", "b"} << "shuffle" << true << 4;
    }
    void draws()
    {
        QFETCH(Words, words);
        QFETCH(QString, ordering);
        QFETCH(bool, ascending);
        QFETCH(int, outputs);
        TWordList list = listOf(words);
        std::mt19937 generator(0);
        std::mt19937 expected(0);
        // Advancing a fresh generator by the expected amount gives the state the ordering must end
        // in, which catches both missing and extra draws.
        expected.discard(std::size_t(outputs));
        order(list, ordering, ascending, generator, localeAlphabeticalCompare(kGerman));
        QVERIFY(generator == expected);
        // The order itself is tested elsewhere; here it is enough that no word was lost, added or
        // changed.
        QCOMPARE(sortedBytes(wordsOf(list)), sortedBytes(words));
    }

    void orderings_data()
    {
        QTest::addColumn<Words>("words");
        QTest::addColumn<QString>("ordering");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<Words>("expected");
        // The lengths are 4, 2, 4, 5 and 3 characters, so "Maus" and "haus" tie by length and the
        // alphabet has to separate them.
        const Words animals{"Maus", "Ei", "haus", "Apfel", "B\xC3\xA4r"};
        QTest::newRow("alphabetical ascending")
            << animals << "alphabetical" << true
            << Words{"Apfel", "B\xC3\xA4r", "Ei", "haus", "Maus"};
        QTest::newRow("alphabetical descending")
            << animals << "alphabetical" << false
            << Words{"Maus", "haus", "Ei", "B\xC3\xA4r", "Apfel"};
        QTest::newRow("length ascending")
            << animals << "length" << true << Words{"Ei", "B\xC3\xA4r", "haus", "Maus", "Apfel"};
        QTest::newRow("length descending")
            << animals << "length" << false << Words{"Apfel", "Maus", "haus", "B\xC3\xA4r", "Ei"};
        QTest::newRow("equal but for case: file order kept")
            << Words{"ball", "Ball"} << "alphabetical" << true << Words{"ball", "Ball"};
        // Descending is the exact reverse of ascending, so even words that compare equal change
        // places instead of keeping their file order.
        QTest::newRow("equal but for case: reversed descending")
            << Words{"ball", "Ball"} << "alphabetical" << false << Words{"Ball", "ball"};
        QTest::newRow("umlaut differs from its base letter")
            << Words{"B\xC3\xA4r", "Bar"} << "alphabetical" << true << Words{"Bar", "B\xC3\xA4r"};
        QTest::newRow("umlaut sorts beside its base letter")
            << Words{"Baum", "B\xC3\xA4r", "Zebra", "Bar"} << "alphabetical" << true
            << Words{"Bar", "B\xC3\xA4r", "Baum", "Zebra"};
        // The single byte E4 is read as an umlaut and lands beside "Bar". By plain bytes it is
        // greater than "u", and the word would come after "Baum".
        QTest::newRow("Windows-1252 word sorts as it reads")
            << Words{"Baum", "B\xE4r", "Bar"} << "alphabetical" << true
            << Words{"Bar", "B\xE4r", "Baum"};
        QTest::newRow("empty words first, alphabetical")
            << Words{"Haus", "", "Ei", ""} << "alphabetical" << true << Words{"", "", "Ei", "Haus"};
        QTest::newRow("empty words last, alphabetical descending")
            << Words{"", "Haus", "Ei", ""} << "alphabetical" << false
            << Words{"Haus", "Ei", "", ""};
        QTest::newRow("empty words first, length")
            << Words{"Haus", "", "Ei", ""} << "length" << true << Words{"", "", "Ei", "Haus"};
        QTest::newRow("empty words last, length descending")
            << Words{"", "Haus", "Ei", ""} << "length" << false << Words{"Haus", "Ei", "", ""};
        // The umlaut word has 3 characters but 4 bytes. Counted in bytes it would tie with "Maus",
        // and the alphabet would then put "Maus" before it.
        QTest::newRow("length counts characters, not bytes")
            << Words{"T\xC3\xBCr", "Maus", "Ei"} << "length" << true
            << Words{"Ei", "T\xC3\xBCr", "Maus"};
        // The first character takes four bytes, or two UTF-16 units, yet counts once, so its word
        // has length 2 and precedes "abc". In UTF-16 units both would have length 3. The literal
        // is split before "a" because a hex escape would otherwise take that letter as a further
        // digit.
        QTest::newRow("surrogate pair counts as one") << Words{"abc", "\xF0\x9D\x84\x9E"
                                                                      "a"}
                                                      << "length" << true
                                                      << Words{"\xF0\x9D\x84\x9E"
                                                               "a",
                                                               "abc"};
        QTest::newRow("Windows-1252 word, length then alphabet")
            << Words{"Baum", "B\xE4r", "Bar"} << "length" << true << Words{"Bar", "B\xE4r", "Baum"};
    }
    void orderings()
    {
        QFETCH(Words, words);
        QFETCH(QString, ordering);
        QFETCH(bool, ascending);
        QFETCH(Words, expected);
        TWordList list = listOf(words);
        std::mt19937 generator(0);
        order(list, ordering, ascending, generator, localeAlphabeticalCompare(kGerman));
        QCOMPARE(wordsOf(list), expected);
    }

    void descendingIsReverseOfAscending_data()
    {
        QTest::addColumn<QString>("ordering");
        QTest::addColumn<std::uint32_t>("seed");
        for (const QString ordering : {"alphabetical", "length"}) {
            for (const std::uint32_t seed : {1u, 2u, 3u})
                QTest::addRow("%s, seed %u", ordering.toUtf8().data(), seed) << ordering << seed;
        }
    }
    void descendingIsReverseOfAscending()
    {
        QFETCH(QString, ordering);
        QFETCH(std::uint32_t, seed);
        // Four hundred words from so small an alphabet contain many that compare equal, which is
        // where a mere negated comparison could differ from a true reversal.
        const Words words = randomWords(400, seed);
        TWordList ascending = listOf(words);
        TWordList descending = listOf(words);
        std::mt19937 generator(seed);
        order(ascending, ordering, true, generator, localeAlphabeticalCompare(kGerman));
        // Both sorts must start from the same state: words such as "a" and "A" compare equal, and
        // their final order may depend on the draws.
        generator.seed(seed);
        order(descending, ordering, false, generator, localeAlphabeticalCompare(kGerman));
        QCOMPARE(wordsOf(descending), reversed(wordsOf(ascending)));
        // The words are compared first, then the complete text, so the line breaks have to agree
        // as well.
        ReverseWords(ascending);
        QCOMPARE(descending.text(), ascending.text());
    }

    // Ordering rewrites the text with CR LF after each word, whatever breaks it had and even if
    // the last word had none. LF CR counts as one break, while CR CR is two with an empty word
    // between them. Empty text stays empty.
    void writtenBack_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("ordering");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("LF CR, alphabetical")
            << QByteArray("Maus\n\rEi\n\rhaus\n\r") << "alphabetical" << true
            << QByteArray("Ei\r\nhaus\r\nMaus\r\n");
        QTest::newRow("LF CR, length descending")
            << QByteArray("Maus\n\rEi\n\rhaus\n\r") << "length" << false
            << QByteArray("Maus\r\nhaus\r\nEi\r\n");
        QTest::newRow("LF CR, shuffle") << QByteArray("Maus\n\rEi\n\rhaus\n\r") << "shuffle" << true
                                        << QByteArray("haus\r\nEi\r\nMaus\r\n");
        QTest::newRow("mixed line breaks") << QByteArray("c\r\nb\n\ra\rd\n") << "alphabetical"
                                           << true << QByteArray("a\r\nb\r\nc\r\nd\r\n");
        QTest::newRow("no final line break")
            << QByteArray("b\na") << "alphabetical" << true << QByteArray("a\r\nb\r\n");
        QTest::newRow("empty line kept") << QByteArray("b\r\n\r\na\r\n") << "alphabetical" << true
                                         << QByteArray("\r\na\r\nb\r\n");
        QTest::newRow("CR CR holds an empty word")
            << QByteArray("b\r\ra") << "length" << true << QByteArray("\r\na\r\nb\r\n");
        // Even with nothing to reorder, the text is written back and gains its final line break.
        QTest::newRow("one word, alphabetical")
            << QByteArray("Haus") << "alphabetical" << true << QByteArray("Haus\r\n");
        QTest::newRow("one word, shuffle")
            << QByteArray("Haus\n") << "shuffle" << true << QByteArray("Haus\r\n");
        for (const QString ordering : {"alphabetical", "length", "shuffle"}) {
            QTest::addRow("empty text, %s", ordering.toUtf8().data())
                << QByteArray() << ordering << false << QByteArray();
        }
    }
    void writtenBack()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, ordering);
        QFETCH(bool, ascending);
        QFETCH(QByteArray, expected);
        TWordList list;
        list.setText(text);
        // Taken before ordering, so the check at the end shows that the rewritten text still
        // splits into as many words.
        const std::int32_t count = list.count();
        std::mt19937 generator(0);
        order(list, ordering, ascending, generator, localeAlphabeticalCompare(kGerman));
        QCOMPARE(list.text(), expected);
        QCOMPARE(list.count(), count);
    }

    void reverseWords_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("expected");
        // Only the words move: "a" and "c" change places while LF stays first and CR LF second.
        // This differs from the sorts and the shuffle, which replace the breaks.
        QTest::newRow("line breaks stay where they were")
            << QByteArray("a\nb\r\nc") << QByteArray("c\nb\r\na");
        QTest::newRow("LF CR") << QByteArray("Maus\n\rEi\n\r") << QByteArray("Ei\n\rMaus\n\r");
        QTest::newRow("empty word") << QByteArray("a\r\rb\r\n") << QByteArray("b\r\ra\r\n");
        // Kept in place, the empty word would sit between CR and LF, which are one
        // line break together: the words are written back with CR LF instead.
        QTest::newRow("empty word between CR and LF")
            << QByteArray("x\ry\n\nz") << QByteArray("z\r\n\r\ny\r\nx\r\n");
        // A final line break is not added here, unlike after a sort.
        QTest::newRow("one word") << QByteArray("Haus") << QByteArray("Haus");
        QTest::newRow("no words") << QByteArray() << QByteArray();
    }
    void reverseWords()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, expected);
        TWordList list;
        list.setText(text);
        ReverseWords(list);
        QCOMPARE(list.text(), expected);
        // Guards against breaks that merge. Reversing "x\ry\n\nz" with its breaks in place would
        // give "z\r\ny\nx", which reads as three words instead of four.
        QCOMPARE(list.count(), static_cast<std::int32_t>(splitWords(text).size()));
    }

    void compareWordLength_data()
    {
        QTest::addColumn<std::int32_t>("first");
        QTest::addColumn<std::int32_t>("second");
        QTest::addColumn<int>("alphabetical");
        QTest::addColumn<int>("expected");
        // The alphabetical result points the other way in the first two rows, so they pass only if
        // length takes precedence.
        QTest::newRow("shorter") << 2 << 5 << 1 << -1;
        QTest::newRow("longer") << 5 << 2 << -1 << 1;
        QTest::newRow("equal length, alphabetically before") << 3 << 3 << -1 << -1;
        QTest::newRow("equal length, alphabetically equal") << 3 << 3 << 0 << 0;
        QTest::newRow("equal length, alphabetically after") << 3 << 3 << 1 << 1;
    }
    void compareWordLength()
    {
        QFETCH(std::int32_t, first);
        QFETCH(std::int32_t, second);
        QFETCH(int, alphabetical);
        QFETCH(int, expected);
        const std::vector<std::int32_t> lengths{first, second};
        // Answers for the pair 0, 1 with the row's value and for the swapped pair with its
        // negative, as a consistent comparison must.
        const TIndexCompare byAlphabet = [&](std::int32_t i, std::int32_t j) {
            return i == 0 && j == 1 ? alphabetical : -alphabetical;
        };
        QCOMPARE(CompareWordLength(lengths, byAlphabet, 0, 1), expected);
        // Exchanging the two indices must exactly negate the result; a sort relies on this
        // symmetry.
        QCOMPARE(CompareWordLength(lengths, byAlphabet, 1, 0), -expected);
    }

    // The sort holds its pending ranges on a stack of its own and compares ranks
    // made from the comparison; neither may change a single result or draw.
    void sortEqualsRecursiveSteps_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("ordering");
        QTest::addColumn<bool>("german");
        QTest::addColumn<int>("count");
        QTest::addColumn<std::uint32_t>("seed");
        for (const QString kind :
             {"random", "all equal", "half equal", "few distinct", "one smaller"}) {
            for (const QString ordering : {"alphabetical", "length"}) {
                for (const bool german : {false, true}) {
                    // The plain steps take quadratic time on equal words, and the
                    // German comparison is slow.
                    const QList<int> counts = kind == "random" || !german
                                                  ? QList<int>{2, 3, 4, 7, 30, 300, 2000}
                                                  : QList<int>{3, 4, 7, 30, 300};
                    for (const int count : counts) {
                        for (const std::uint32_t seed : {0u, 7u, 12345u}) {
                            QTest::addRow("%s, %s, %s, %d words, seed %u", kind.toUtf8().data(),
                                          ordering.toUtf8().data(), german ? "German" : "bytes",
                                          count, seed)
                                << kind << ordering << german << count << seed;
                        }
                    }
                }
            }
        }
    }
    void sortEqualsRecursiveSteps()
    {
        QFETCH(QString, kind);
        QFETCH(QString, ordering);
        QFETCH(bool, german);
        QFETCH(int, count);
        QFETCH(std::uint32_t, seed);
        const Words words = wordsOfKind(kind, count, seed);
        const WordCompare alphabetical =
            german ? WordCompare(germanAlphabetical()) : WordCompare(compareBytes);
        const WordCompare compare = ordering == "length" ? byLength(alphabetical) : alphabetical;
        std::vector<QByteArray> expected(words.begin(), words.end());
        std::mt19937 referenceGenerator(seed);
        // Sorts the expected words in place and leaves its generator in the state each real sort
        // must reach as well.
        referenceSort(expected, compare, referenceGenerator);

        // The sort of a working copy, and for the German collation the one that
        // ranks all words at once.
        using TSort = std::function<void(TWordList &, std::mt19937 &)>;
        QList<TSort> sorts{[&](TWordList &list, std::mt19937 &generator) {
            order(list, ordering, true, generator,
                  german ? localeAlphabeticalCompare(kGerman) : plainAlphabetical());
        }};
        if (german) {
            // These overloads take the locale itself instead of a comparison, and have to give the
            // same result by their other route.
            sorts << [&](TWordList &list, std::mt19937 &generator) {
                if (ordering == "length")
                    SortByLength(list, true, generator, kGerman);
                else
                    SortAlphabetical(list, true, generator, kGerman);
            };
        }
        // Each variant gets its own list and a generator with the same seed, so none inherits the
        // order or the state another one left behind.
        for (const TSort &sort : sorts) {
            TWordList list = listOf(words);
            std::mt19937 generator(seed);
            sort(list, generator);
            // Compares bytes, so even words the collation treats as equal must stand in the same
            // order as in the reference.
            QCOMPARE(wordsOf(list), Words(expected.begin(), expected.end()));
            // Equal states mean that the same number of outputs was used, even where a different
            // draw would not have shown in the words.
            QVERIFY(generator == referenceGenerator);
        }
    }

    void manyEqualWordsKeepEveryWord_data()
    {
        QTest::addColumn<QString>("ordering");
        QTest::addColumn<bool>("ascending");
        QTest::newRow("alphabetical") << "alphabetical" << true;
        QTest::newRow("alphabetical descending") << "alphabetical" << false;
        QTest::newRow("length") << "length" << true;
        QTest::newRow("length descending") << "length" << false;
    }
    void manyEqualWordsKeepEveryWord()
    {
        QFETCH(QString, ordering);
        QFETCH(bool, ascending);
        // Three of the five variants are equal in the German collation, so 1800 of the 3000 words
        // form one block of equals, beside 600 "Maus" and 600 empty words.
        const Words variants{"Haus", "haus", "HAUS", "Maus", ""};
        Words words;
        for (int k = 0; k < 3000; ++k)
            words << variants[k % variants.size()];
        TWordList list = listOf(words);
        std::mt19937 generator(0);
        order(list, ordering, ascending, generator, localeAlphabeticalCompare(kGerman));
        const Words result = wordsOf(list);
        // Neighbours in the right order do not prove the sort correct, since a word could have
        // overwritten another; this check rules that out.
        QCOMPARE(sortedBytes(result), sortedBytes(words));
        const WordCompare alphabetical = germanAlphabetical();
        const WordCompare compare = ordering == "length" ? byLength(alphabetical) : alphabetical;
        for (qsizetype k = 1; k < result.size(); ++k) {
            const int step = compare(result[k - 1], result[k]);
            // Equal neighbours pass in both directions. On failure the message gives the index of
            // the second word of the pair.
            QVERIFY2(ascending ? step <= 0 : step >= 0, qPrintable(QString::number(k)));
        }
    }

    // A round whose dividing word is not less than the word just after its range
    // is taken at once: on one word many times every round but the first is such
    // a one, so the comparisons grow with the number of words, not its square.
    void identicalWordsTakeLinearComparisons_data()
    {
        QTest::addColumn<int>("count");
        for (const int count : {10, 100, 2000})
            QTest::addRow("%d words", count) << count;
    }
    void identicalWordsTakeLinearComparisons()
    {
        QFETCH(int, count);
        std::int64_t comparisons = 0;
        std::mt19937 generator(0);
        // No words are needed: each comparison answers "equal", and the exchange does nothing
        // because swapping identical words changes nothing. What is left to observe is the number
        // of comparisons.
        sortRange(
            count,
            [&comparisons](std::int32_t, std::int32_t) {
                ++comparisons;
                return 0;
            },
            [](std::int32_t, std::int32_t) {}, generator);
        // The limit is 6000 comparisons for 2000 words, where comparing each pair once would take
        // 1,999,000. Even for 10 words the limit of 30 lies below the 45 pairs.
        QVERIFY2(comparisons <= 3 * std::int64_t(count), qPrintable(QString::number(comparisons)));
    }

    void identicalWordsNeedNoCallStackPerWord()
    {
        // One range per word: a recursive sort would need 200,000 frames here.
        const QByteArray text = QByteArray("Haus\r\n").repeated(200000);
        TWordList list;
        list.setText(text);
        std::mt19937 generator(0);
        SortAlphabetical(list, true, generator, localeAlphabeticalCompare(kGerman));
        // The input already has CR LF after each word and the words are identical, so a sort that
        // loses nothing must return exactly the same text.
        QCOMPARE(list.text(), text);
    }

    void identicalWordsSortOnSmallStack()
    {
        // Holds however large the call stack of the machine running the tests is.
        const QByteArray text = QByteArray("Haus\r\n").repeated(20000);
        TWordList list;
        list.setText(text);
        // The caller owns the thread that QThread::create returns, hence the unique_ptr. The list
        // is captured by reference and is not used here again until wait() has returned.
        std::unique_ptr<QThread> thread(QThread::create([&list] {
            std::mt19937 generator(0);
            SortAlphabetical(list, true, generator, plainAlphabetical());
        }));
        // The size has to be set before start() to take effect. For 20,000 words, 128 KiB leaves
        // fewer than 7 bytes per word, far too little for one call frame each.
        thread->setStackSize(128 * 1024);
        thread->start();
        QVERIFY(thread->wait());
        QCOMPARE(list.text(), text);
    }
};

// Runs the tests without creating an application object, so a test that needs one or an event loop
// would require a different main macro. The moc output is included below because the class with
// Q_OBJECT is defined in this source file.
QTEST_APPLESS_MAIN(TestOrdering)
#include "tst_ordering.moc"
