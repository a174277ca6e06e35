/*
 * Checks that platform::TCollation orders texts by the rules of a locale and that its prepared
 * keys give the same order as the texts themselves. One test takes chosen pairs with an expected
 * result of -1, 0 or 1 and tries them as texts and as keys. The other sets the two ways against
 * each other for the whole word table, so it needs no expected order and can also run with the
 * machine's own locale.
 */
#include "platform/Collation.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

const QLocale kGerman(QLocale::German, QLocale::Germany);

// Words that collations like to treat specially: case, umlauts and accents,
// expansions and ligatures, digits, punctuation and blanks, characters that are
// ignored entirely, other scripts, characters outside the 16-bit range.
const QStringList kWords{
    u""_s,        u"a"_s,       u"A"_s,      u"ab"_s,       u"Ab"_s,       u"AB"_s,     u"b"_s,
    u"ä"_s,       u"Ä"_s,       u"äb"_s,     u"Apfel"_s,    u"apfel"_s,    u"Äpfel"_s,  u"Ärger"_s,
    u"arg"_s,     u"Bar"_s,     u"Bär"_s,    u"bär"_s,      u"Baum"_s,     u"Bäume"_s,  u"Straße"_s,
    u"STRASSE"_s, u"Strasse"_s, u"Maße"_s,   u"Masse"_s,    u"ß"_s,        u"ss"_s,     u"ẞ"_s,
    u"é"_s,       u"e"_s,       u"E"_s,      u"ê"_s,        u"œ"_s,        u"oe"_s,     u"Œuvre"_s,
    u"zebra"_s,   u"Zebra"_s,   u"Zürich"_s, u"1"_s,        u"10"_s,       u"2"_s,      u"a-b"_s,
    u"ab-"_s,     u"a b"_s,     u" a"_s,     u"a'b"_s,      u"O'Neill"_s,  u"ǆ"_s,      u"Ǆ"_s,
    u"\u00AD"_s,  u"\u0001"_s,  u"\u200B"_s, u"a\u00ADb"_s, u"ab\u0001"_s, u"日本"_s,   u"本"_s,
    u"😀"_s,       u"𝄞"_s,       u"ı"_s,      u"I"_s,        u"i"_s,        u"İ"_s,      u"Ø"_s,
    u"ø"_s,       u"å"_s,       u"z"_s,      u"ﬁ"_s,        u"fi"_s,       u"\uFFFD"_s, u"€"_s,
    u"‚"_s,       u"\t"_s};

} // namespace

class TestCollation : public QObject
{
    Q_OBJECT

private slots:
    void compare_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<int>("expected");
        QTest::newRow("German: differ only in case") << kGerman << u"ball"_s << u"Ball"_s << 0;
        QTest::newRow("German: umlauts differ only in case")
            << kGerman << u"äPFEL"_s << u"Äpfel"_s << 0;
        QTest::newRow("German: umlaut after its base letter")
            << kGerman << u"Bär"_s << u"Bar"_s << 1;
        // ä counts as a variant of a, so a later difference in letters outweighs the umlaut: r
        // before u puts Bär before Baum. Against Bar, in the row above, no letter differs and the
        // umlaut decides.
        QTest::newRow("German: umlaut beside its base letter")
            << kGerman << u"Bär"_s << u"Baum"_s << -1;
        QTest::newRow("German: umlaut before the next letter")
            << kGerman << u"Äpfel"_s << u"Birne"_s << -1;
        QTest::newRow("German: empty first") << kGerman << u""_s << u"a"_s << -1;
        QTest::newRow("German: both empty") << kGerman << u""_s << u""_s << 0;
        QTest::newRow("German: shorter first") << kGerman << u"Haus"_s << u"Hausbau"_s << -1;
        // Swedish has ä as a letter of its own after z, so an order fixed to the German rules
        // would fail here.
        QTest::newRow("Swedish: ä after z")
            << QLocale(QLocale::Swedish, QLocale::Sweden) << u"ä"_s << u"z"_s << 1;
        // The C locale would order by code point and keep case apart.
        QTest::newRow("C: umlaut beside its base letter")
            << QLocale::c() << u"Äpfel"_s << u"Birne"_s << -1;
        QTest::newRow("C: differ only in case") << QLocale::c() << u"ball"_s << u"BALL"_s << 0;
        QTest::newRow("C: umlaut after its base letter")
            << QLocale::c() << u"Bär"_s << u"Bar"_s << 1;
    }
    void compare()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(int, expected);
        const platform::TCollation collation(locale);
        // The values are compared and not just their signs, so compare has to return exactly -1, 0
        // or 1. Swapping the texts must negate the result, which leaves 0 for equal ones.
        QCOMPARE(collation.compare(first, second), expected);
        QCOMPARE(collation.compare(second, first), -expected);
        const auto firstKey = collation.key(first);
        const auto secondKey = collation.key(second);
        // compareKeys is static and gets no locale, so the order has to be contained in the keys;
        // both are made by the same collation.
        QCOMPARE(platform::TCollation::compareKeys(firstKey, secondKey), expected);
        QCOMPARE(platform::TCollation::compareKeys(secondKey, firstKey), -expected);
    }

    // A sort compares prepared keys instead of the texts; every pair of the table
    // must compare the same both ways.
    void keysCompareAsTexts_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("German") << kGerman;
        QTest::newRow("C") << QLocale::c();
        QTest::newRow("Swedish") << QLocale(QLocale::Swedish, QLocale::Sweden);
        QTest::newRow("Turkish") << QLocale(QLocale::Turkish, QLocale::Turkey);
        // This locale varies from machine to machine, which works because the test holds no fixed
        // results.
        QTest::newRow("system") << QLocale::system().collation();
    }
    void keysCompareAsTexts()
    {
        QFETCH(QLocale, locale);
        const platform::TCollation collation(locale);
        // Filled in the order of kWords, so that one index finds both a word and its key in the
        // loops below.
        std::vector<platform::TCollation::Key> keys;
        for (const QString &word : kWords)
            keys.push_back(collation.key(word));
        // Covers both orders of each pair, and each word against itself.
        for (qsizetype i = 0; i < kWords.size(); ++i) {
            for (qsizetype j = 0; j < kWords.size(); ++j) {
                const int direct = collation.compare(kWords[i], kWords[j]);
                const int byKeys =
                    platform::TCollation::compareKeys(keys[std::size_t(i)], keys[std::size_t(j)]);
                // QVERIFY2 lets a failure name the two words and both results; the test ends at
                // the first pair that differs.
                QVERIFY2(direct == byKeys,
                         qPrintable(u"\"%1\" and \"%2\": %3 directly, %4 by keys"_s
                                        .arg(kWords[i], kWords[j])
                                        .arg(direct)
                                        .arg(byKeys)));
            }
        }
    }
};

QTEST_APPLESS_MAIN(TestCollation)
#include "tst_collation.moc"
