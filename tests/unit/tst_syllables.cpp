#include "core/Syllables.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cstddef>
#include <memory>

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer's allocator replaces malloc's and counts for itself (GCC
// ships no header that declares it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

class TestSyllables : public QObject
{
    Q_OBJECT

private:
    static QStringList listWords(const QString &fileName)
    {
        QFile file(QStringLiteral(TARVENAU_WORDLIST_DIR "/") + fileName);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList words;
        for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')))
            if (const QString word = line.trimmed(); !word.isEmpty())
                words.append(word);
        return words;
    }

    // A few patterns in the manner of the German ones: a syllable begins at the
    // consonant (or ck, ch, sch) before a vowel, umlauts and ß included.
    static QString smallPatterns()
    {
        QStringList lines{QStringLiteral("c2k"), QStringLiteral("c2h"), QStringLiteral("s2c")};
        const QStringList consonants =
            QStringLiteral("b c d f g h j k l m n p r s t v w z ß ck ch sch")
                .split(QLatin1Char(' '));
        for (const QString &consonant : consonants)
            for (QChar vowel : QStringLiteral("aeiouyäöü"))
                lines.append(QLatin1Char('1') + consonant + vowel);
        return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }
    // Writes the patterns in the encoding that the first line declares.
    bool writePatterns(const QString &fileName, const QByteArray &declaration,
                       const QByteArray &patterns)
    {
        QFile file(FPatternDir.filePath(fileName));
        return file.open(QIODevice::WriteOnly) && file.write(declaration + '\n' + patterns) ==
                                                      declaration.size() + 1 + patterns.size();
    }

    // The bytes this process holds allocated on the heap now.
    static std::size_t heapBytes()
    {
#if defined(__SANITIZE_ADDRESS__)
        return __sanitizer_get_current_allocated_bytes();
#else
        const struct mallinfo2 info = mallinfo2();
        return info.uordblks + info.hblkhd;
#endif
    }

    QTemporaryDir FPatternDir;
    std::unique_ptr<THyphenator> FLatin1Patterns;
    std::unique_ptr<THyphenator> FUtf8Patterns;

private slots:
    void initTestCase()
    {
        QVERIFY2(germanHyphenator().isLoaded(),
                 "the German hyphenation patterns (hyphen-de) are not installed");
        QVERIFY(FPatternDir.isValid());
        QVERIFY(
            writePatterns(QStringLiteral("latin1.dic"), "ISO8859-1", smallPatterns().toLatin1()));
        QVERIFY(writePatterns(QStringLiteral("utf8.dic"), "UTF-8", smallPatterns().toUtf8()));
        FLatin1Patterns =
            std::make_unique<THyphenator>(FPatternDir.filePath(QStringLiteral("latin1.dic")));
        FUtf8Patterns =
            std::make_unique<THyphenator>(FPatternDir.filePath(QStringLiteral("utf8.dic")));
        QVERIFY(FLatin1Patterns->isLoaded());
        QVERIFY(FUtf8Patterns->isLoaded());
    }

    void syllables_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("expected");
        // Syllables joined by '|'.
        QTest::newRow("one syllable") << "Haus"
                                      << "Haus";
        QTest::newRow("one syllable, sch") << "Schaf"
                                           << "Schaf";
        QTest::newRow("one syllable, umlaut") << "Bär"
                                              << "Bär";
        QTest::newRow("one syllable, ß") << "Fuß"
                                         << "Fuß";
        QTest::newRow("one syllable, ck") << "Stock"
                                          << "Stock";
        QTest::newRow("two syllables") << "Tiger"
                                       << "Ti|ger";
        QTest::newRow("one letter at the start") << "Ofen"
                                                 << "O|fen";
        QTest::newRow("one letter at the start, lower case") << "esel"
                                                             << "e|sel";
        QTest::newRow("consonant at the end stays") << "Abend"
                                                    << "A|bend";
        QTest::newRow("vowel before a final consonant") << "Mauer"
                                                        << "Mau|er";
        QTest::newRow("ck goes to the second syllable") << "Zucker"
                                                        << "Zu|cker";
        QTest::newRow("sch goes to the second syllable") << "Flasche"
                                                         << "Fla|sche";
        QTest::newRow("ß") << "Straße"
                           << "Stra|ße";
        QTest::newRow("umlaut") << "Löffel"
                                << "Löf|fel";
        QTest::newRow("umlaut, capital") << "Äpfel"
                                         << "Äp|fel";
        QTest::newRow("three syllables, umlaut and ck") << "Bäckerei"
                                                        << "Bä|cke|rei";
        QTest::newRow("compound") << "Fußball"
                                  << "Fuß|ball";
        QTest::newRow("compound, three") << "Regenschirm"
                                         << "Re|gen|schirm";
        QTest::newRow("compound, three letters f") << "Schifffahrt"
                                                   << "Schiff|fahrt";
        QTest::newRow("all capitals") << "TOMATE"
                                      << "TO|MA|TE";
        QTest::newRow("long compound")
            << "Donaudampfschifffahrtsgesellschaftskapitänsmütze"
            << "Do|nau|dampf|schiff|fahrts|ge|sell|schafts|ka|pi|täns|müt|ze";
        QTest::newRow("hyphenated word: each part") << "Tee-Kanne"
                                                    << "Tee-|Kan|ne";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("one letter") << "a"
                                    << "a";
        QTest::newRow("no letters") << "123"
                                    << "123";
        QTest::newRow("outside the dictionary's alphabet stays whole") << "Ζεβρα"
                                                                       << "Ζεβρα";
    }
    void syllables()
    {
        QFETCH(QString, word);
        QFETCH(QString, expected);
        QCOMPARE(germanHyphenator().syllables(word).join(QLatin1Char('|')), expected);
    }

    void splitPositionsInCodeUnits()
    {
        QCOMPARE(germanHyphenator().splitPositions(QStringLiteral("Küche")), (QList<qsizetype>{2}));
        // A character of two code units in front moves the splits by two.
        QCOMPARE(germanHyphenator().splitPositions(QStringLiteral("\U0001F600Küche")),
                 (QList<qsizetype>{4}));
        QVERIFY(germanHyphenator().splitPositions(QStringLiteral("Haus")).isEmpty());
    }

    // The sample lists: every word of "Zweisilbige Wörter" in two syllables, of
    // "Dreisilbige Wörter" in three, apart from the words the patterns split
    // otherwise, which are named here.
    void sampleLists_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<int>("syllableCount");
        QTest::addColumn<QStringList>("exceptions");
        QTest::newRow("two syllables")
            << QStringLiteral("Zweisilbige Wörter.txt") << 2 << QStringList();
        // The patterns keep the first vowel with the next syllable: "Amei|se", "Ana|nas".
        QTest::newRow("three syllables")
            << QStringLiteral("Dreisilbige Wörter.txt") << 3
            << QStringList{QStringLiteral("Ameise"), QStringLiteral("Ananas")};
    }
    void sampleLists()
    {
        QFETCH(QString, fileName);
        QFETCH(int, syllableCount);
        QFETCH(QStringList, exceptions);
        const QStringList words = listWords(fileName);
        QVERIFY2(words.size() >= 50, qPrintable(fileName));
        QStringList otherwise;
        for (const QString &word : words) {
            const QStringList parts = germanHyphenator().syllables(word);
            QCOMPARE(parts.join(QString()), word);
            if (parts.size() != syllableCount)
                otherwise.append(word);
        }
        QCOMPARE(otherwise, exceptions);
    }

    // Patterns in UTF-8 split a word where the same patterns in ISO-8859-1 do,
    // whatever umlauts and ß come before the split.
    void patternFileEncodings_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ASCII") << "Tomate"
                               << "To|ma|te";
        QTest::newRow("umlaut before the split") << "Löffel"
                                                 << "Löf|fel";
        QTest::newRow("umlaut at the start") << "Übung"
                                             << "Ü|bung";
        QTest::newRow("capital umlaut") << "Äpfel"
                                        << "Äp|fel";
        QTest::newRow("ß after the split") << "Straße"
                                           << "Stra|ße";
        QTest::newRow("umlaut and ß") << "Süßigkeit"
                                      << "Sü|ßig|keit";
        QTest::newRow("ß before the split") << "Fußgänger"
                                            << "Fuß|gän|ger";
        QTest::newRow("umlaut, then ck") << "Bäckerei"
                                         << "Bä|cke|rei";
        QTest::newRow("all capitals") << "ÖLKÄNNCHEN"
                                      << "ÖL|KÄNN|CHEN";
        QTest::newRow("one syllable") << "Fuß"
                                      << "Fuß";
    }
    void patternFileEncodings()
    {
        QFETCH(QString, word);
        QFETCH(QString, expected);
        QCOMPARE(FLatin1Patterns->syllables(word).join(QLatin1Char('|')), expected);
        QCOMPARE(FUtf8Patterns->syllables(word).join(QLatin1Char('|')), expected);
    }

    void missingDictionaryLeavesWordsWhole()
    {
        const THyphenator missing(QStringLiteral("/nonexistent/hyph_de_DE.dic"));
        QVERIFY(!missing.isLoaded());
        QCOMPARE(missing.syllables(QStringLiteral("Banane")), QStringList{"Banane"});
        QVERIFY(missing.splitPositions(QStringLiteral("Banane")).isEmpty());
        const THyphenator none{QString()};
        QVERIFY(!none.isLoaded());
        QCOMPARE(none.syllables(QStringLiteral("Tomate")), QStringList{"Tomate"});
    }

    // The German patterns take megabytes; they go with their hyphenator. (The
    // library itself loses about a kilobyte per file read, which the leak
    // check's suppression for it lets pass; so that check cannot see whether
    // the dictionary is freed, and this test does.)
    void patternsFreedWithTheHyphenator()
    {
        const std::size_t before = heapBytes();
        auto hyphenator = std::make_unique<THyphenator>(germanHyphenationPath());
        QVERIFY(hyphenator->isLoaded());
        const std::size_t loaded = heapBytes() - before;
        QVERIFY2(loaded > 1'000'000, qPrintable(QString::number(loaded)));
        hyphenator.reset();
        const std::size_t after = heapBytes();
        const std::size_t kept = after > before ? after - before : 0;
        QVERIFY2(kept < 64 * 1024,
                 qPrintable(QStringLiteral("%1 of %2 bytes kept").arg(kept).arg(loaded)));
    }
};

QTEST_GUILESS_MAIN(TestSyllables)
#include "tst_syllables.moc"
