#include "core/Syllables.h"

#include <QFile>
#include <QtTest>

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

private slots:
    void initTestCase()
    {
        QVERIFY2(germanHyphenator().isLoaded(),
                 "the German hyphenation patterns (hyphen-de) are not installed");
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
};

QTEST_GUILESS_MAIN(TestSyllables)
#include "tst_syllables.moc"
