/*
 * Tests the word table and the lists made from it, both of real words chosen by criteria and of
 * invented words. Most tests build a small table in memory, call makeWordList with criteria that
 * start from wide limits, and compare the words and the number of matches. The others build a
 * table from source files, write and read its derived form, feed it damaged input and check where
 * it is looked for and how errors are worded. File tests work in temporary directories. The
 * expected lists depend on the exact words, ranks and order of the fixture, so a change there
 * reaches many tests.
 */
#include "words/PseudoWords.h"
#include "words/Syllables.h"
#include "words/WordTable.h"
#include "words/WordTableSources.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <set>

// Needed so that these types can be stored in a QVariant, which is how test columns carry them
// from addColumn to QFETCH. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(TListCriteria)
Q_DECLARE_METATYPE(TListCriteria::TOrder)

namespace {

// The fixture's dictionary: each word with its syllables and rank (0: none).
struct TFixtureWord
{
    // A "|" stands between two syllables: "Ra|di|o" is the word Radio in three syllables.
    const char16_t *marked;
    int rank;
};
// 28 entries. Their number, the first entry and its rank are spelled out again in the round trip
// test, and the ranks decide the expected lists that depend on frequency.
const TFixtureWord kFixture[] = {
    {u"Haus", 10},      {u"Maus", 50},     {u"Ball", 30},    {u"Bahn", 40},    {u"Kuh", 60},
    {u"Schu|le", 20},   {u"Fisch", 70},    {u"Blu|me", 80},  {u"Bä|ren", 90},  {u"Äp|fel", 100},
    {u"Ma|the", 0},     {u"ge|hen", 15},   {u"ihr", 5},      {u"Vieh", 0},     {u"Stra|ße", 25},
    {u"Te|le|fon", 35}, {u"Ba|na|ne", 45}, {u"las|sen", 55}, {u"Ra|di|o", 65}, {u"Buch", 75},
    {u"ba|cken", 85},   {u"Ze|bra", 0},    {u"O|fen", 95},   {u"Öl", 0},       {u"schön", 12},
    {u"Kaf|fee", 33},   {u"Mut|ter", 0},   {u"Stuhl", 110},
};
// Forms that the fixture's syllables could make, in any case: the table knows
// them as forms of its dictionary that are no entries, and no pseudo-word may be
// one of them.
const QStringList kFixtureTraps{"SCHUME", "blule",  "Baren",  "TEFEL", "strame",
                                "Bäle",   "schune", "BLUREN", "BAME",  "LASTE"};

// The result of fromMarked is dereferenced without a check, so every marked word of the fixture
// has to be well formed. The traps go in as the table's other forms: they are looked up but never
// listed.
TWordTable fixtureTable()
{
    std::vector<TWordEntry> entries;
    for (const TFixtureWord &word : kFixture)
        entries.push_back(*TWordEntry::fromMarked(QStringView(word.marked), word.rank));
    return TWordTable(std::move(entries), kFixtureTraps);
}

// Criteria that every fixture word meets, listing all of them alphabetically.
TListCriteria allWords()
{
    // Each limit lies beyond what the fixture holds, so a test that narrows one field sees the
    // effect of that field alone. A frequency limit of 0 means no limit and lets words without a
    // rank through.
    TListCriteria criteria;
    criteria.minSyllables = 1;
    criteria.maxSyllables = 9;
    criteria.minLetters = 1;
    criteria.maxLetters = 30;
    criteria.frequencyLimit = 0;
    criteria.count = 1000;
    criteria.order = TListCriteria::TOrder::Alphabetical;
    return criteria;
}

// Keeps the order of the list, which matters to the tests of ordering; the others sort the result
// first.
QStringList wordsOf(const TMadeList &made)
{
    QStringList words;
    for (const TWordEntry &entry : made.words)
        words.append(entry.word);
    return words;
}

// Takes its argument by value and sorts the copy. It puts both sides of a comparison into one
// order where only the choice of words counts, so that order need not be the table's alphabetical
// one.
QStringList sorted(QStringList words)
{
    words.sort();
    return words;
}

// The vowels of a piece of a pseudo-word: how many runs of them.
int vowelRuns(QStringView piece)
{
    // A run counts once, at its first vowel. "Haus" gives 1 because "au" is a single run,
    // "Telefon" gives 3. The letter y counts as a vowel, and capitals are lowered before the
    // look-up.
    int runs = 0;
    bool inVowel = false;
    for (QChar c : piece) {
        const bool vowel = QStringLiteral("aeiouyäöü").contains(c.toLower());
        runs += vowel && !inVowel;
        inVowel = vowel;
    }
    return runs;
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data only supplies the rows
// for its namesake, and the column names there must match the names in QFETCH.
class TestWordTable : public QObject
{
    Q_OBJECT

private slots:
    // Each criterion alone and some together, over the whole fixture.
    void criteria_data()
    {
        QTest::addColumn<TListCriteria>("criteria");
        QTest::addColumn<QStringList>("expected");
        // Works on a fresh copy of the wide criteria for each row, so no row sees the changes of
        // another.
        const auto with = [](auto change) {
            TListCriteria criteria = allWords();
            change(criteria);
            return criteria;
        };
        using TCriteria = TListCriteria;
        QTest::newRow("one syllable")
            << with([](TCriteria &c) { c.maxSyllables = 1; })
            << QStringList{"Bahn", "Ball", "Buch", "Fisch", "Haus",  "ihr",
                           "Kuh",  "Maus", "Öl",   "schön", "Stuhl", "Vieh"};
        QTest::newRow("three syllables") << with([](TCriteria &c) {
            c.minSyllables = 3;
            c.maxSyllables = 3;
        }) << QStringList{"Banane", "Radio", "Telefon"};
        // "Öl" is two letters although its UTF-8 form takes three bytes: lengths count letters,
        // not bytes.
        QTest::newRow("two letters")
            << with([](TCriteria &c) { c.maxLetters = 2; }) << QStringList{"Öl"};
        QTest::newRow("three letters") << with([](TCriteria &c) {
            c.minLetters = 3;
            c.maxLetters = 3;
        }) << QStringList{"ihr", "Kuh"};
        QTest::newRow("seven letters and more")
            << with([](TCriteria &c) { c.minLetters = 7; }) << QStringList{"Telefon"};
        // The limit applies to the rank and includes its own value: "Schule" with rank 20 is in,
        // "Straße" with 25 is out, and so are words without a rank. It does not promise 20 words;
        // the fixture has just five up to there.
        QTest::newRow("the 20 most frequent")
            << with([](TCriteria &c) { c.frequencyLimit = 20; })
            << QStringList{"gehen", "Haus", "ihr", "schön", "Schule"};
        // The class follows the capital at the beginning, so "ihr" is left out although its length
        // fits.
        QTest::newRow("nouns") << with([](TCriteria &c) {
            c.wordClass = TCriteria::TWordClass::Nouns;
            c.maxLetters = 4;
        }) << QStringList{"Bahn", "Ball", "Buch", "Haus", "Kuh", "Maus", "Öl", "Ofen", "Vieh"};
        QTest::newRow("other words")
            << with([](TCriteria &c) { c.wordClass = TCriteria::TWordClass::Others; })
            << QStringList{"backen", "gehen", "ihr", "lassen", "schön"};
        QTest::newRow("begins with, ignoring case")
            << with([](TCriteria &c) { c.startsWith = {"SCH"}; }) << QStringList{"schön", "Schule"};
        // Alternatives in one field are joined by "or"; different fields are joined by "and".
        QTest::newRow("begins with either") << with([](TCriteria &c) {
            c.startsWith = {"sch", "Bl", "ä"};
        }) << QStringList{"Äpfel", "Blume", "schön", "Schule"};
        QTest::newRow("contains") << with([](TCriteria &c) { c.contains = {"AU"}; })
                                  << QStringList{"Haus", "Maus"};
        QTest::newRow("contains either") << with([](TCriteria &c) {
            c.contains = {"au", "ie"};
        }) << QStringList{"Haus", "Maus", "Vieh"};
        // Here a single hit is enough to drop a word, so what remains has none of the
        // alternatives.
        QTest::newRow("contains none of") << with([](TCriteria &c) {
            c.containsNot = {"e", "A", "u"};
        }) << QStringList{"Fisch", "ihr", "Öl", "schön"};
        // The class name stands for a rule and is not searched for as letters. The "ck" of
        // "backen" does not count as doubled, and in "Kaffee" it is "ff" that matters, not the
        // vowels "ee".
        QTest::newRow("doubled consonants")
            << with([](TCriteria &c) { c.contains = {"doppelte Konsonanten"}; })
            << QStringList{"Ball", "Kaffee", "lassen", "Mutter"};
        QTest::newRow("doubled consonants, the name in any case")
            << with([](TCriteria &c) { c.contains = {"DOPPELTE KONSONANTEN"}; })
            << QStringList{"Ball", "Kaffee", "lassen", "Mutter"};
        // The h has to follow a vowel within its syllable. "ge|hen" is missing because its h opens
        // the second syllable, "Fisch" and "Mathe" because theirs belongs to "sch" and "th".
        QTest::newRow("lengthening h") << with([](TCriteria &c) { c.contains = {"Dehnungs-h"}; })
                                       << QStringList{"Bahn", "ihr", "Kuh", "Stuhl", "Vieh"};
        // A class and plain letters may stand side by side: "Bahn" comes in through the h, "Fisch"
        // through "sch".
        QTest::newRow("a class or letters") << with([](TCriteria &c) {
            c.contains = {"Dehnungs-h", "sch"};
        }) << QStringList{"Bahn", "Fisch", "ihr", "Kuh", "schön", "Schule", "Stuhl", "Vieh"};
        // Of the twelve words of one syllable, "Ball" falls to the doubled consonant and "Bahn",
        // "ihr", "Kuh", "Stuhl" and "Vieh" to the h, which leaves six.
        QTest::newRow("without lengthening h or doubled consonants") << with([](TCriteria &c) {
            c.containsNot = {"Dehnungs-h", "doppelte Konsonanten"};
            c.maxSyllables = 1;
        }) << QStringList{"Buch", "Fisch", "Haus", "Maus", "Öl", "schön"};
        QTest::newRow("umlauts required")
            << with([](TCriteria &c) { c.umlauts = TCriteria::TUmlauts::Required; })
            << QStringList{"Äpfel", "Bären", "Öl", "schön"};
        // "Straße" stays in the list, while "Äpfel" and "Bären" drop out although both contain an
        // e.
        QTest::newRow("umlauts excluded, ß is none") << with([](TCriteria &c) {
            c.umlauts = TCriteria::TUmlauts::Excluded;
            c.contains = {"e"};
            c.maxSyllables = 2;
        }) << QStringList{"backen", "Blume", "gehen",  "Kaffee", "lassen", "Mathe",
                          "Mutter", "Ofen",  "Schule", "Straße", "Vieh",   "Zebra"};
        // "Blume" and "Schule" meet every condition but the umlaut, so a list with more than
        // "Bären" shows that the fields are not all applied together.
        QTest::newRow("all together") << with([](TCriteria &c) {
            c.minSyllables = 2;
            c.maxSyllables = 2;
            c.minLetters = 5;
            c.maxLetters = 6;
            c.frequencyLimit = 100;
            c.wordClass = TCriteria::TWordClass::Nouns;
            c.startsWith = {"b", "s"};
            c.contains = {"e"};
            c.containsNot = {"ß"};
            c.umlauts = TCriteria::TUmlauts::Required;
        }) << QStringList{"Bären"};
        QTest::newRow("nothing begins so")
            << with([](TCriteria &c) { c.startsWith = {"x"}; }) << QStringList();
        // The shortest fixture word of three syllables is "Radio" with five letters, so each limit
        // can be met but not both at once.
        QTest::newRow("ranges that no word meets") << with([](TCriteria &c) {
            c.minSyllables = 3;
            c.maxLetters = 4;
        }) << QStringList();
    }
    void criteria()
    {
        QFETCH(TListCriteria, criteria);
        QFETCH(QStringList, expected);
        const TWordTable table = fixtureTable();
        const TMadeList made = makeWordList(table, criteria);
        QCOMPARE(sorted(wordsOf(made)), sorted(expected));
        // The count of 1000 cuts nothing off here, so the number of matches has to equal the
        // length of the list.
        QCOMPARE(made.matching, expected.size());
    }

    // The orders of a list of all matching words.
    void orders_data()
    {
        QTest::addColumn<TListCriteria::TOrder>("order");
        QTest::addColumn<int>("frequencyLimit");
        QTest::addColumn<QStringList>("expected");
        // "Öl" sorts as if written with o, hence between "Ofen" and "Oma". Only where the letters
        // are otherwise equal does the umlaut come second, as in "Apfel", "Äpfel", and the capital
        // first, as in "Essen", "essen".
        QTest::newRow("alphabetical: umlauts beside their base letters, then case")
            << TListCriteria::TOrder::Alphabetical << 0
            << QStringList{"Apfel", "Äpfel", "backen", "Bar", "Bären", "Essen",
                           "essen", "Ofen",  "Öl",     "Oma", "Zug"};
        // Within one length the alphabetical order decides: the five words of five letters run
        // from "Apfel" to "essen" just as in the row above.
        QTest::newRow("by length, then alphabetical")
            << TListCriteria::TOrder::ByLength << 0
            << QStringList{"Öl",    "Bar",   "Oma",   "Zug",   "Ofen",  "Apfel",
                           "Äpfel", "Bären", "Essen", "essen", "backen"};
        // "essen" and "Essen" share rank 12 and keep the order in which the table below lists
        // them, lower case first. The unranked "Öl" and "Bären" go to the end instead of to the
        // front, where their 0 would sort them.
        QTest::newRow("most frequent first, unranked last in table order")
            << TListCriteria::TOrder::MostFrequentFirst << 0
            << QStringList{"Apfel", "Oma",  "essen", "Essen", "backen", "Äpfel",
                           "Zug",   "Ofen", "Bar",   "Öl",    "Bären"};
        // "Zug" with rank 25 is the last one in. The limit removes the unranked words as well,
        // though their stored 0 is below 25.
        QTest::newRow("most frequent first up to a rank")
            << TListCriteria::TOrder::MostFrequentFirst << 25
            << QStringList{"Apfel", "Oma", "essen", "Essen", "backen", "Äpfel", "Zug"};
    }
    void orders()
    {
        QFETCH(TListCriteria::TOrder, order);
        QFETCH(int, frequencyLimit);
        QFETCH(QStringList, expected);
        // A table of its own, because the fixture has no pairs that differ only in case or umlaut.
        // Its order is mixed on purpose: ties are expected to follow it.
        std::vector<TWordEntry> entries;
        for (const TFixtureWord &word : {TFixtureWord{u"O|fen", 30},
                                         {u"Öl", 0},
                                         {u"O|ma", 10},
                                         {u"Äp|fel", 20},
                                         {u"Ap|fel", 5},
                                         {u"Bä|ren", 0},
                                         {u"Bar", 40},
                                         {u"ba|cken", 15},
                                         {u"Zug", 25},
                                         {u"es|sen", 12},
                                         {u"Es|sen", 12}})
            entries.push_back(*TWordEntry::fromMarked(QStringView(word.marked), word.rank));
        TListCriteria criteria = allWords();
        criteria.order = order;
        criteria.frequencyLimit = frequencyLimit;
        const TMadeList made = makeWordList(TWordTable(std::move(entries)), criteria);
        // Compared without sorting, since the order is what is being tested.
        QCOMPARE(wordsOf(made), expected);
    }

    // The random order: the seed decides, every matching word comes once.
    void randomOrder()
    {
        const TWordTable table = fixtureTable();
        TListCriteria criteria = allWords();
        criteria.order = TListCriteria::TOrder::Random;
        const QStringList first = wordsOf(makeWordList(table, criteria));
        // The criteria are unchanged between the two calls, so nothing but the seed stored in them
        // may influence the shuffle.
        QCOMPARE(wordsOf(makeWordList(table, criteria)), first);
        criteria.order = TListCriteria::TOrder::Alphabetical;
        const QStringList all = wordsOf(makeWordList(table, criteria));
        // Sorted, both lists must agree: the shuffle neither loses nor repeats a word. The next
        // check makes sure that it moved something.
        QCOMPARE(sorted(first), sorted(all));
        QVERIFY(first != all);
        criteria.order = TListCriteria::TOrder::Random;
        criteria.seed = 2;
        const QStringList second = wordsOf(makeWordList(table, criteria));
        QCOMPARE(sorted(second), sorted(all));
        QVERIFY(second != first);
    }

    // The count limits the list, not the matching words; which words it takes.
    void count_data()
    {
        // An empty expected list does not mean an empty result here. It sends the test down the
        // branch that checks a choice made by the seed.
        QTest::addColumn<TListCriteria::TOrder>("order");
        QTest::addColumn<QStringList>("expected"); // empty: a choice by the seed
        // The five lowest ranks in rising order: 5, 10, 12, 15 and 20.
        QTest::newRow("most frequent first takes the most frequent")
            << TListCriteria::TOrder::MostFrequentFirst
            << QStringList{"ihr", "Haus", "schön", "gehen", "Schule"};
        QTest::newRow("random") << TListCriteria::TOrder::Random << QStringList();
        QTest::newRow("alphabetical") << TListCriteria::TOrder::Alphabetical << QStringList();
        QTest::newRow("by length") << TListCriteria::TOrder::ByLength << QStringList();
    }
    void count()
    {
        QFETCH(TListCriteria::TOrder, order);
        QFETCH(QStringList, expected);
        const TWordTable table = fixtureTable();
        TListCriteria criteria = allWords();
        // Taken while the count is still 1000, so it holds all 28 words and serves as the pool for
        // the checks below.
        const QStringList all = wordsOf(makeWordList(table, criteria));
        criteria.count = 5;
        criteria.order = order;
        const TMadeList made = makeWordList(table, criteria);
        // The number of matches is counted before the list is cut: it stays 28 while the list has
        // 5 words.
        QCOMPARE(made.matching, all.size());
        const QStringList words = wordsOf(made);
        QCOMPARE(words.size(), 5);
        if (!expected.isEmpty()) {
            QCOMPARE(words, expected);
            return;
        }
        for (const QString &word : words)
            QVERIFY2(all.contains(word), qPrintable(word));
        // A set drops repeats, so five distinct words must have been chosen.
        QCOMPARE(QSet<QString>(words.begin(), words.end()).size(), 5);
        // Another seed, another choice; the same seed, the same list.
        QCOMPARE(wordsOf(makeWordList(table, criteria)), words);
        // Five of 28 words can be chosen in 98280 ways. Sorting both sides before comparing makes
        // the test ask for other words, not just the same ones in another order.
        criteria.seed = 7;
        const QStringList other = wordsOf(makeWordList(table, criteria));
        QVERIFY(sorted(other) != sorted(words));
        // The order holds within the choice.
        if (order == TListCriteria::TOrder::ByLength)
            for (qsizetype k = 1; k < other.size(); ++k)
                QVERIFY(other[k - 1].size() <= other[k].size());
    }

    void criteriaAlternatives_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("empty") << "" << QStringList();
        QTest::newRow("one") << "sch" << QStringList{"sch"};
        // Splitting at the commas gives " sch", " ie ", "", " " and "ei ". Trimming and dropping
        // the empty ones leaves three.
        QTest::newRow("blanks and empty ones")
            << " sch, ie ,, ,ei " << QStringList{"sch", "ie", "ei"};
        // The hyphen is no separator, so the name of a class comes through in one piece.
        QTest::newRow("a class") << "Dehnungs-h, st" << QStringList{"Dehnungs-h", "st"};
    }
    void criteriaAlternatives()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        // The leading :: is needed: inside the class the plain name would find the test slot,
        // which hides the free function. The same holds for the other slots named after the
        // function they test.
        QCOMPARE(::criteriaAlternatives(text), expected);
    }

    // Every entry of the pick list finds words in "enthält": it is a grapheme in
    // lower case or one of the classes.
    void trainingGraphemesFindWords()
    {
        const QStringList graphemes = trainingGraphemes();
        QVERIFY(graphemes.contains(doubleConsonantsName()));
        QVERIFY(graphemes.contains(lengtheningHName()));
        // A set of the same size as the list means that no entry occurs twice.
        QCOMPARE(QSet<QString>(graphemes.begin(), graphemes.end()).size(), graphemes.size());
        std::vector<TWordEntry> entries;
        for (const QString &grapheme : graphemes)
            if (grapheme != doubleConsonantsName() && grapheme != lengtheningHName()) {
                // Each grapheme gets a made-up word of "x" and its own letters, so that one word
                // is sure to contain it. The two class names are left out because they are rules;
                // "Kuh" and "Ball" below serve them.
                QCOMPARE(grapheme, grapheme.toLower());
                entries.push_back(*TWordEntry::fromMarked(QStringLiteral("x") + grapheme));
            }
        entries.push_back(*TWordEntry::fromMarked(u"Kuh"));
        entries.push_back(*TWordEntry::fromMarked(u"Ball"));
        const TWordTable table(entries);
        for (const QString &grapheme : graphemes) {
            TListCriteria criteria = allWords();
            // One grapheme at a time, since alternatives are joined by "or" and one that finds
            // nothing would hide behind the rest.
            criteria.contains = {grapheme};
            QVERIFY2(makeWordList(table, criteria).matching > 0, qPrintable(grapheme));
        }
    }

    // Pseudo-words: no form of the table, none twice, the syllables and letters
    // asked for, what "enthält" and "beginnt mit" ask, capitals for nouns.
    void pseudoWords_data()
    {
        QTest::addColumn<TListCriteria>("criteria");
        // Some rows ask for 20 words but are content with fewer, because few syllables of the
        // fixture can meet their condition.
        QTest::addColumn<int>("atLeast"); // made of the count asked for
        // Starts from the default criteria, not from allWords, and sets two syllables, 3 to 12
        // letters and 20 words. A row changes only what it is about.
        const auto pseudo = [](auto change) {
            TListCriteria criteria;
            criteria.pseudoWords = true;
            criteria.frequencyLimit = 0;
            criteria.minSyllables = 2;
            criteria.maxSyllables = 2;
            criteria.minLetters = 3;
            criteria.maxLetters = 12;
            criteria.count = 20;
            change(criteria);
            return criteria;
        };
        using TCriteria = TListCriteria;
        QTest::newRow("two syllables") << pseudo([](TCriteria &) {}) << 20;
        QTest::newRow("one syllable") << pseudo([](TCriteria &c) {
            c.minSyllables = 1;
            c.maxSyllables = 1;
            c.count = 10;
        }) << 10;
        QTest::newRow("two or three syllables, 5 to 8 letters") << pseudo([](TCriteria &c) {
            c.maxSyllables = 3;
            c.minLetters = 5;
            c.maxLetters = 8;
        }) << 20;
        // In the fixture "sch" occurs just in the syllables "Schu", "Fisch" and "schön", hence the
        // low minimum. The capitals in the condition check that case is ignored here too.
        QTest::newRow("containing sch") << pseudo([](TCriteria &c) { c.contains = {"SCH"}; }) << 5;
        // The ß comes only from the "ße" of "Straße" and the "ie" only from "Vieh", so up to three
        // syllables are allowed to give room for more combinations.
        QTest::newRow("containing ie or ß") << pseudo([](TCriteria &c) {
            c.contains = {"ß", "ie"};
            c.maxSyllables = 3;
        }) << 5;
        // No syllable of the fixture has them: they come where two syllables meet.
        QTest::newRow("doubled consonants")
            << pseudo([](TCriteria &c) { c.contains = {"doppelte Konsonanten"}; }) << 3;
        QTest::newRow("beginning with bl or st") << pseudo([](TCriteria &c) {
            c.startsWith = {"bl", "St"};
        }) << 10;
        // "schön" is the only syllable of the fixture that begins in one of these ways, and being
        // a real word it may not be returned. Two results are therefore possible only if syllables
        // are themselves put together from smaller parts.
        QTest::newRow("one syllable beginning with sch") << pseudo([](TCriteria &c) {
            c.minSyllables = 1;
            c.maxSyllables = 1;
            c.startsWith = {"schi", "schö"};
        }) << 2;
        // A noun needs its first letter capitalised after the word has been put together, even
        // where the syllable comes from the middle of a word.
        QTest::newRow("nouns, with an umlaut") << pseudo([](TCriteria &c) {
            c.wordClass = TCriteria::TWordClass::Nouns;
            c.umlauts = TCriteria::TUmlauts::Required;
            c.count = 10;
        }) << 10;
        QTest::newRow("without e or umlauts") << pseudo([](TCriteria &c) {
            c.containsNot = {"e"};
            c.umlauts = TCriteria::TUmlauts::Excluded;
            c.count = 5;
        }) << 5;
    }
    void pseudoWords()
    {
        QFETCH(TListCriteria, criteria);
        QFETCH(int, atLeast);
        const TWordTable table = fixtureTable();
        const TMadeList made = makeWordList(table, criteria);
        // On failure the message lists the words that were made, which shows how far the maker
        // got.
        QVERIFY2(made.words.size() >= static_cast<std::size_t>(atLeast),
                 qPrintable(wordsOf(made).join(u' ')));
        QVERIFY(made.words.size() <= static_cast<std::size_t>(criteria.count));
        // For invented words there is no larger pool to report: the number of matches is the
        // number of words made.
        QCOMPARE(made.matching, static_cast<qsizetype>(made.words.size()));
        std::set<QString> seen;
        for (const TWordEntry &entry : made.words) {
            const QString &word = entry.word;
            const QString lower = word.toLower();
            // Covers the entries and the traps alike: "Ba" and "me" would give the trap "BAME",
            // which the look-up finds in any case.
            QVERIFY2(!table.containsAnyCase(word), qPrintable(word));
            // insert reports false for a word already present. Lower case is stored, so two words
            // that differ only in capitals count as a repeat.
            QVERIFY2(seen.insert(lower).second, qPrintable(word));
            QVERIFY2(entry.syllableCount() >= criteria.minSyllables &&
                         entry.syllableCount() <= criteria.maxSyllables,
                     qPrintable(entry.marked()));
            // Each piece between the marks must have exactly one run of vowels, otherwise it would
            // not read as one syllable.
            for (const QString &piece : entry.marked().split(u'|'))
                QVERIFY2(vowelRuns(piece) == 1, qPrintable(entry.marked()));
            if (entry.syllableCount() == 1)
                QCOMPARE(vowelRuns(word), 1);
            QVERIFY2(word.size() >= criteria.minLetters && word.size() <= criteria.maxLetters,
                     qPrintable(word));
            // Both have to agree with the criteria: a capital and the noun flag when nouns are
            // asked for, neither of them otherwise.
            QCOMPARE(entry.noun, criteria.wordClass == TListCriteria::TWordClass::Nouns);
            QCOMPARE(word.front().isUpper(), entry.noun);
            // An invented word has no place in a frequency list, and 0 stands for no rank.
            QCOMPARE(entry.rank, 0);
            // Every condition on the letters, as for a real word of one entry.
            TListCriteria real = allWords();
            // The letter conditions are copied into ordinary criteria and tried on a table holding
            // just this word. The filter for real words thus judges the invented one, and both
            // ways must read the conditions alike. Syllables, length and class were checked above
            // and keep their wide limits.
            real.startsWith = criteria.startsWith;
            real.contains = criteria.contains;
            real.containsNot = criteria.containsNot;
            real.umlauts = criteria.umlauts;
            QVERIFY2(makeWordList(TWordTable({entry}), real).matching == 1, qPrintable(word));
        }
    }

    // The same criteria and seed make the same pseudo-words; another seed others.
    void pseudoWordsFollowTheSeed()
    {
        const TWordTable table = fixtureTable();
        TListCriteria criteria;
        criteria.pseudoWords = true;
        criteria.frequencyLimit = 0;
        criteria.minSyllables = 2;
        criteria.maxSyllables = 2;
        criteria.maxLetters = 12;
        criteria.count = 10;
        const QStringList first = wordsOf(makeWordList(table, criteria));
        // Two empty lists would also be equal, so the full ten words are required before the
        // comparisons.
        QCOMPARE(first.size(), 10);
        // The table is built anew here, so the result may not depend on anything a table remembers
        // from an earlier call.
        QCOMPARE(wordsOf(makeWordList(fixtureTable(), criteria)), first);
        criteria.seed = 99;
        QVERIFY(wordsOf(makeWordList(table, criteria)) != first);
    }

    // Made of syllables of real words, a pseudo-word still never spells a swear
    // word: the table's only syllables would make "ar|schen" and "fi|ckel".
    void pseudoWordsSpellNoSwearWord()
    {
        // The four first and four second syllables allow 16 pairs, four of which are the words
        // themselves. Asking for 100 words is more than these can supply, which gives the unwanted
        // pairs every chance to appear.
        std::vector<TWordEntry> entries;
        for (const char16_t *marked : {u"ar|men", u"ta|schen", u"fi|scher", u"Ha|ckel"})
            entries.push_back(*TWordEntry::fromMarked(QStringView(marked), 1));
        const TWordTable table(std::move(entries));
        TListCriteria criteria;
        criteria.pseudoWords = true;
        criteria.frequencyLimit = 0;
        criteria.minSyllables = 2;
        criteria.maxSyllables = 2;
        criteria.maxLetters = 12;
        criteria.count = 100;
        const QStringList words = wordsOf(makeWordList(table, criteria));
        // Without this an empty list would pass the loop below unchecked.
        QVERIFY(!words.isEmpty());
        for (const QString &word : words)
            QVERIFY2(!hasOffensiveStem(word), qPrintable(word));
        // Tests the check itself: it has to catch the unwanted form and let the similar "taschen"
        // pass, or the loop above would prove nothing.
        QVERIFY(hasOffensiveStem(u"arschen"));
        QVERIFY(!hasOffensiveStem(u"taschen"));
    }

    // Criteria no syllable of the table can meet: no pseudo-word, and no hang.
    void pseudoWordsImpossible()
    {
        TListCriteria criteria;
        criteria.pseudoWords = true;
        criteria.frequencyLimit = 0;
        // No fixture syllable contains an x or a q, so the letters cannot arise where two
        // syllables meet either. With 1000 words asked for and none possible, the maker has to
        // give up by itself.
        criteria.contains = {"xq"};
        criteria.count = 1000;
        const TMadeList made = makeWordList(fixtureTable(), criteria);
        QCOMPARE(made.matching, 0);
        QVERIFY(made.words.empty());
    }

    void containsAnyCase_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("expected");
        QTest::newRow("as written") << "Haus" << true;
        QTest::newRow("lower case") << "haus" << true;
        QTest::newRow("upper case with umlaut") << "ÄPFEL" << true;
        // The table holds this form as "BAME" among its other forms, so case is ignored there as
        // well as for the entries.
        QTest::newRow("another form of the dictionary") << "Bame" << true;
        // This row and the next guard against comparing beginnings only: a word has to match in
        // full, neither shorter nor longer than "Haus".
        QTest::newRow("a beginning only") << "Hau" << false;
        QTest::newRow("longer") << "Hause" << false;
        QTest::newRow("empty") << "" << false;
    }
    void containsAnyCase()
    {
        QFETCH(QString, word);
        QFETCH(bool, expected);
        QCOMPARE(fixtureTable().containsAnyCase(word), expected);
    }

    void isTableWord_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("expected");
        // The accepted rows and the refused ones together draw the rule: letters only, a capital
        // at most at the beginning, and at least one vowel.
        QTest::newRow("noun") << "Haus" << true;
        QTest::newRow("verb") << "gehen" << true;
        QTest::newRow("umlaut and ß") << "Öltürße" << true;
        // An accented letter outside the German alphabet is still a letter.
        QTest::newRow("accented") << "Café" << true;
        QTest::newRow("capitals") << "ABC" << false;
        QTest::newRow("a capital inside") << "GmbH" << false;
        // The small s at the end does not help: capitals after the first letter are enough to
        // refuse the form.
        QTest::newRow("plural of an abbreviation") << "LKWs" << false;
        QTest::newRow("no vowel") << "Bsp" << false;
        QTest::newRow("hyphen") << "Auto-Bahn" << false;
        QTest::newRow("apostrophe") << "geht's" << false;
        QTest::newRow("dot") << "Nr." << false;
        QTest::newRow("digit") << "A4" << false;
        QTest::newRow("empty") << "" << false;
    }
    void isTableWord()
    {
        QFETCH(QString, form);
        QFETCH(bool, expected);
        QCOMPARE(::isTableWord(form), expected);
    }

    // The table made from a dictionary and a frequency list of our own.
    void buildFromSources()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Reports a short write as well as a failed opening. The file closes when the function
        // returns, so its text is on disk before the table is built.
        const auto write = [&dir](const QString &name, const QByteArray &text) {
            QFile file(dir.filePath(name));
            return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
        };
        QVERIFY(write("dictionary", "Essen\nessen\nABC\nHaus\nGmbH\nRadio\nÖl\n"));
        // Each line has a word and its number of occurrences. The words are in lower case, so
        // entries have to be found without regard to case.
        QVERIFY(write("frequencies", "ich 900\nhaus 800\nessen 700\nöl 10\n"));
        const TSyllabifier &syllables = germanSyllables();
        // The expected marks depend on the German syllable rules, so a failure to load them is
        // reported here with its own reason instead of as wrong syllables later.
        QVERIFY2(syllables.isLoaded(), qPrintable(syllables.error()));
        QString error;
        const std::unique_ptr<TWordTable> table = buildWordTable(
            dir.filePath("dictionary"), dir.filePath("frequencies"), syllables, &error);
        QVERIFY2(table, qPrintable(error));
        QStringList lines;
        for (const TWordEntry &entry : table->entries())
            lines.append(
                QStringLiteral("%1 %2 %3").arg(entry.marked()).arg(entry.rank).arg(entry.noun));
        // The rank is the place in the frequency list, where "ich" keeps place 1 although the
        // dictionary lacks it; so "haus" is 2, "essen" 3 for both spellings and "öl" 4. "Radio" is
        // not listed and gets 0. The entries keep the dictionary's order.
        QCOMPARE(lines,
                 (QStringList{"Es|sen 3 1", "es|sen 3 0", "Haus 2 1", "Ra|di|o 0 1", "Öl 4 1"}));
        // Forms that are no table words are kept aside, so that an invented word cannot turn out
        // to be one of them.
        QCOMPARE(table->otherForms(), (QStringList{"ABC", "GmbH"}));

        QVERIFY(!buildWordTable(dir.filePath("missing"), dir.filePath("frequencies"), syllables,
                                &error));
        // The error has to name the file that could not be read, not merely say that something
        // failed.
        QVERIFY(error.contains(QStringLiteral("missing")));
    }

    // The derived table as written reads back the same.
    void derivedTableRoundTrip()
    {
        const TWordTable table = fixtureTable();
        QTemporaryDir dir;
        QFile file(dir.filePath("Wortschatz.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(table.derivedText());
        // Closing writes out what is still buffered; loading before that could find a shorter
        // file.
        file.close();
        QString error;
        const std::unique_ptr<TWordTable> loaded = TWordTable::load(file.fileName(), &error);
        QVERIFY2(loaded, qPrintable(error));
        QCOMPARE(loaded->size(), table.size());
        // Compared by position, so the order of the entries has to survive as well as their
        // contents.
        for (qsizetype k = 0; k < table.size(); ++k) {
            const TWordEntry entry = table.entry(k);
            const TWordEntry read = loaded->entry(k);
            QCOMPARE(read.marked(), entry.marked());
            QCOMPARE(read.rank, entry.rank);
            QCOMPARE(read.noun, entry.noun);
        }
        QCOMPARE(loaded->otherForms(), table.otherForms());
        // The first line holds the version 1, the 28 entries and the 10 other forms. Then come the
        // entries, with a tab before the rank, and last the other forms with a "!" in front. A
        // change to the fixture has to be followed here.
        QVERIFY(loaded->derivedText().startsWith("#Wortschatz 1 28 10\nHaus\t10\n"));
        QVERIFY(loaded->derivedText().endsWith("\n!BAME\n!LASTE\n"));
    }

    // A bad or cut file is an error with its reason, never a table.
    void badDerivedTable_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("reason");
        // Announces version 1, two entries and one other form. Rows that use it damage only the
        // lines below, so the error must come from there.
        const QByteArray header = "#Wortschatz 1 2 1\n";
        // An empty reason marks the one row that has to load.
        QTest::newRow("good") << header + "Ra|di|o\t5\nHaus\n!ABC\n" << QString();
        QTest::newRow("empty") << QByteArray() << "erste Zeile";
        QTest::newRow("another file") << QByteArray("Haus\nMaus\n") << "erste Zeile";
        QTest::newRow("another version")
            << QByteArray("#Wortschatz 2 2 1\nRa|di|o\t5\nHaus\n!ABC\n") << "erste Zeile";
        QTest::newRow("counts missing") << QByteArray("#Wortschatz 1\nHaus\n") << "erste Zeile";
        QTest::newRow("lines missing") << header + "Ra|di|o\t5\n!ABC\n"
                                       << "1 von 2 Wörtern";
        // The number of lines still fits the header, as "!AB" would pass for an other form. Only
        // the missing line end gives the cut away.
        QTest::newRow("cut in a line") << header + "Ra|di|o\t5\nHaus\n!AB"
                                       << "abgeschnitten";
        QTest::newRow("an empty syllable") << header + "Ra||di|o\t5\nHaus\n!ABC\n"
                                           << "Zeile 2";
        QTest::newRow("a mark at the start") << header + "|Radio\t5\nHaus\n!ABC\n"
                                             << "Zeile 2";
        QTest::newRow("a mark at the end") << header + "Radio|\nHaus\n!ABC\n"
                                           << "Zeile 2";
        QTest::newRow("a blank") << header + "Ra dio\nHaus\n!ABC\n"
                                 << "Zeile 2";
        QTest::newRow("a digit") << header + "Ra|di|o\nHaus2\n!ABC\n"
                                 << "Zeile 3";
        QTest::newRow("rank of letters") << header + "Ra|di|o\tfünf\nHaus\n!ABC\n"
                                         << "Zeile 2";
        // A word without a rank is written without a tab and number. A written 0 is therefore an
        // error and not another way to say the same.
        QTest::newRow("rank 0") << header + "Ra|di|o\t0\nHaus\n!ABC\n"
                                << "Zeile 2";
        // The number is beyond the range of a 32-bit int and has to be refused, not wrapped into
        // some other rank.
        QTest::newRow("rank too large") << header + "Ra|di|o\t99999999999\nHaus\n!ABC\n"
                                        << "Zeile 2";
        QTest::newRow("an empty line") << header + "Ra|di|o\n\nHaus\n!ABC\n"
                                       << "Zeile 3";
        // Lines end with a line feed alone. A carriage return before it becomes part of the line
        // and makes the first entry invalid.
        QTest::newRow("Windows line ends") << header + "Ra|di|o\r\nHaus\r\n!ABC\r\n"
                                           << "Zeile 2";
        QTest::newRow("an empty other form") << header + "Ra|di|o\nHaus\n!\n"
                                             << "Zeile 4";
        // Entries come first and other forms after them; once a "!" line has been read, an entry
        // is out of place.
        QTest::newRow("an entry after the other forms") << header + "Ra|di|o\n!ABC\nHaus\n"
                                                        << "Zeile 4";
        // The single byte E4 is ä in Windows-1252 but starts a longer sequence in UTF-8, which the
        // "u" after it breaks off.
        QTest::newRow("not UTF-8") << header + "Ra|di|o\nH\xe4us\n!ABC\n"
                                   << "Zeile 3";
        QTest::newRow("a word too long") << header + "Ra|di|o\n" + QByteArray(300, 'a') + "\n!ABC\n"
                                         << "Zeile 3";
    }
    void badDerivedTable()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath("Wortschatz.txt");
        QFile file(path);
        // Opened without the text flag, so the line ends reach the disk exactly as the row gives
        // them on every platform.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        QString error;
        const std::unique_ptr<TWordTable> table = TWordTable::load(path, &error);
        if (reason.isEmpty()) {
            QVERIFY2(table, qPrintable(error));
            QCOMPARE(table->size(), 2);
            QCOMPARE(table->entry(0).marked(), QStringLiteral("Ra|di|o"));
            QCOMPARE(table->entry(0).rank, 5);
            // Leaves the good row here, before the checks that expect a failure.
            return;
        }
        QVERIFY(!table);
        QVERIFY2(error.contains(reason), qPrintable(error));
        // The path is shown with the separators of the platform, so the expected one is converted
        // in the same way.
        QVERIFY2(error.contains(QDir::toNativeSeparators(path)), qPrintable(error));
    }

    void missingDerivedTable()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("Wortschatz.txt");
        QString error;
        // The directory exists and is empty, so the missing file is the sole cause of the error.
        QVERIFY(!TWordTable::load(path, &error));
        QVERIFY2(error.contains(path), qPrintable(error));
    }

    // Where the program looks for the table: beside the executable, else installed.
    void wordTablePath_data()
    {
        QTest::addColumn<bool>("beside");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("expected");
        // Both files exist here, which shows which place goes first.
        QTest::newRow("beside the executable") << true << true << "bin/Wortschatz.txt";
        QTest::newRow("installed") << false << true << "share/tarvenau/Wortschatz.txt";
        // With neither file present the answer is still a path, the one beside the executable, not
        // an empty string.
        QTest::newRow("neither") << false << false << "bin/Wortschatz.txt";
    }
    void wordTablePath()
    {
        QFETCH(bool, beside);
        QFETCH(bool, installed);
        QFETCH(QString, expected);
        QTemporaryDir prefix;
        QVERIFY(QDir(prefix.path()).mkpath("bin"));
        QVERIFY(QDir(prefix.path()).mkpath("share/tarvenau"));
        // Creates an empty file. That is enough, as the search asks whether the file exists and
        // not what is in it.
        const auto touch = [&prefix](const QString &name) {
            QFile file(prefix.filePath(name));
            return file.open(QIODevice::WriteOnly);
        };
        if (beside)
            QVERIFY(touch("bin/Wortschatz.txt"));
        if (installed)
            QVERIFY(touch("share/tarvenau/Wortschatz.txt"));
        // The executable itself is never created; its path alone has to lead to both places, the
        // installed one by way of the directory above "bin".
        QCOMPARE(::wordTablePath(prefix.filePath("bin/tarvenau")), prefix.filePath(expected));
    }

    // The message names the package when the dictionary is missing, else the file.
    void wordTableErrorText_data()
    {
        QTest::addColumn<bool>("tableExists");
        QTest::addColumn<bool>("dictionaryExists");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no dictionary") << false << false
                                       << "Die Worttabelle fehlt: Das deutsche Wörterbuch "
                                          "DICTIONARY (Paket wngerman) ist nicht "
                                          "installiert.";
        QTest::newRow("the table missing")
            << false << true << "Die Worttabelle fehlt: Die Datei „TABLE“ gibt es nicht.";
        // The dictionary is absent here too, but an existing table comes first: the message then
        // gives the reason passed in and does not mention the dictionary.
        QTest::newRow("the table unreadable")
            << true << false << "Die Worttabelle lässt sich nicht lesen. Grund";
    }
    void wordTableErrorText()
    {
        QFETCH(bool, tableExists);
        QFETCH(bool, dictionaryExists);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString table = dir.filePath("Wortschatz.txt");
        const QString dictionary = dir.filePath("ngerman");
        // Opening for writing creates the file, and the temporary QFile closes it again at the end
        // of the statement.
        if (tableExists)
            QVERIFY(QFile(table).open(QIODevice::WriteOnly));
        if (dictionaryExists)
            QVERIFY(QFile(dictionary).open(QIODevice::WriteOnly));
        // TABLE and DICTIONARY in the expected text stand for paths that are known only once the
        // temporary directory exists, so they are filled in here.
        QCOMPARE(::wordTableErrorText(table, QStringLiteral("Grund"), dictionary),
                 expected.replace("TABLE", table).replace("DICTIONARY", dictionary));
    }
};

// The tests need no window system, so the main function sets up an application object without a
// GUI.
QTEST_GUILESS_MAIN(TestWordTable)
#include "tst_wordtable.moc"
