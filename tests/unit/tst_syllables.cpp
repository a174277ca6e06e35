/*
 * Tests the splitting of German words into syllables, once with the installed patterns behind
 * germanSyllables() and once with a small pattern set written to a temporary directory.
 * initTestCase() has to succeed first: it checks the installed patterns and builds the two
 * syllabifiers, one for each file encoding, that patternFileEncodings() compares. Where a table
 * gives an expected split, the parts are joined with '|' so that one string shows both the letters
 * and the splits. Further tests cover marks set by hand in a list line, a dictionary that cannot
 * be loaded, and the heap memory a syllabifier gives back.
 */
#include "words/Syllables.h"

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
        // The macro has to expand to a string literal, because it is joined with the "/" at
        // compile time.
        QFile file(QStringLiteral(TARVENAU_WORDLIST_DIR "/") + fileName);
        // A file that cannot be opened gives an empty list, which sampleLists() reports through
        // its minimum of 50 words.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList words;
        // Trimming also takes off the carriage return of a CRLF line, and the empty piece after
        // the last newline is dropped.
        for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')))
            if (const QString word = line.trimmed(); !word.isEmpty())
                words.append(word);
        return words;
    }

    // A few patterns in the manner of the German ones: a syllable begins at the
    // consonant (or ck, ch, sch) before a vowel, umlauts and ß included.
    static QString smallPatterns()
    {
        // In hyphenation patterns an odd digit allows a split, an even one forbids it, and the
        // highest digit at a place wins. In Zucker, 1cke allows a split before the c and 1ke one
        // before the k; c2k outweighs the latter, leaving Zu|cker. For sch, s2c and c2h do the
        // same against 1che and 1he.
        QStringList lines{QStringLiteral("c2k"), QStringLiteral("c2h"), QStringLiteral("s2c")};
        const QStringList consonants =
            QStringLiteral("b c d f g h j k l m n p r s t v w z ß ck ch sch")
                .split(QLatin1Char(' '));
        // Each consonant is paired with each vowel: f and e give 1fe, which splits Löffel before
        // its second f. The first f gets no split, since a consonant follows it.
        for (const QString &consonant : consonants)
            for (QChar vowel : QStringLiteral("aeiouyäöü"))
                lines.append(QLatin1Char('1') + consonant + vowel);
        return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }
    // Writes the patterns in the encoding that the first line declares.
    bool writePatterns(const QString &fileName, const QByteArray &declaration,
                       const QByteArray &patterns)
    {
        // The file is a local object, so it is flushed and closed on return, before a syllabifier
        // opens it by name.
        QFile file(FPatternDir.filePath(fileName));
        // The comparison binds tighter than &&, so the result is true only if the file opened and
        // the whole content was accepted: declaration, one newline, patterns.
        return file.open(QIODevice::WriteOnly) && file.write(declaration + '\n' + patterns) ==
                                                      declaration.size() + 1 + patterns.size();
    }

    // The bytes this process holds allocated on the heap now.
    static std::size_t heapBytes()
    {
#if defined(__SANITIZE_ADDRESS__)
        return __sanitizer_get_current_allocated_bytes();
#else
        // Blocks that malloc maps separately, as it does with large ones, are counted in hblkhd
        // and not in uordblks; without adding them a large pattern table could go unnoticed.
        const struct mallinfo2 info = mallinfo2();
        return info.uordblks + info.hblkhd;
#endif
    }

    // Declared before the syllabifiers and so destroyed after them; its destructor removes the
    // directory with both pattern files.
    QTemporaryDir FPatternDir;
    std::unique_ptr<TSyllabifier> FLatin1Patterns;
    std::unique_ptr<TSyllabifier> FUtf8Patterns;

private slots:
    void initTestCase()
    {
        // A failure in this function keeps the test functions from running, so missing patterns
        // give this one message instead of a failure for nearly every word.
        QVERIFY2(germanSyllables().isLoaded(),
                 "the German hyphenation patterns (hyphen-de) are not installed");
        QVERIFY(FPatternDir.isValid());
        // Latin-1 has a one-byte code for each umlaut and for ß, so nothing is lost in this
        // conversion. The same letters take two bytes each in the UTF-8 file.
        QVERIFY(
            writePatterns(QStringLiteral("latin1.dic"), "ISO8859-1", smallPatterns().toLatin1()));
        QVERIFY(writePatterns(QStringLiteral("utf8.dic"), "UTF-8", smallPatterns().toUtf8()));
        FLatin1Patterns =
            std::make_unique<TSyllabifier>(FPatternDir.filePath(QStringLiteral("latin1.dic")));
        FUtf8Patterns =
            std::make_unique<TSyllabifier>(FPatternDir.filePath(QStringLiteral("utf8.dic")));
        QVERIFY(FLatin1Patterns->isLoaded());
        QVERIFY(FUtf8Patterns->isLoaded());
    }

    void syllables_data()
    {
        QTest::addColumn<QString>("word");
        // QtTest turns the plain literals of the rows into QString as UTF-8, so this source has to
        // stay in that encoding.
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
        // Of the three f, two stay with Schiff and the third begins fahrt.
        QTest::newRow("compound, three letters f") << "Schifffahrt"
                                                   << "Schiff|fahrt";
        // The case of the word is kept in the parts, although patterns are written in lower case.
        QTest::newRow("all capitals") << "TOMATE"
                                      << "TO|MA|TE";
        QTest::newRow("long compound")
            << "Donaudampfschifffahrtsgesellschaftskapitänsmütze"
            << "Do|nau|dampf|schiff|fahrts|ge|sell|schafts|ka|pi|täns|müt|ze";
        QTest::newRow("hyphenated word: each part") << "Tee-Kanne"
                                                    << "Tee-|Kan|ne";
        // What reading needs beyond the typographic splits.
        QTest::newRow("one vowel at the start") << "Oma"
                                                << "O|ma";
        QTest::newRow("one vowel, then a diphthong") << "Ameise"
                                                     << "A|mei|se";
        QTest::newRow("one vowel at the start, three syllables") << "Ananas"
                                                                 << "A|na|nas";
        QTest::newRow("Igel") << "Igel"
                              << "I|gel";
        QTest::newRow("vowels in hiatus at the end") << "Bio"
                                                     << "Bi|o";
        QTest::newRow("io") << "Radio"
                            << "Ra|di|o";
        QTest::newRow("ao") << "Kakao"
                            << "Ka|ka|o";
        // Here eu is parted, while Feuer further down keeps it together, so the pair of letters
        // alone cannot decide.
        QTest::newRow("eu in -eum is two vowels") << "Museum"
                                                  << "Mu|se|um";
        QTest::newRow("äu in -äum is two vowels") << "Jubiläum"
                                                  << "Ju|bi|lä|um";
        QTest::newRow("ea") << "Theater"
                            << "The|a|ter";
        // The final -ie gives two syllables here and in Linie, but one in Harmonie and Melodie.
        // Linie and Harmonie even share the n before it, so a rule that looks only at the
        // preceding letter would break one of the two rows.
        QTest::newRow("unstressed final -ie") << "Familie"
                                              << "Fa|mi|li|e";
        QTest::newRow("unstressed final -ie after n") << "Linie"
                                                      << "Li|ni|e";
        QTest::newRow("unstressed -ie, four syllables") << "Kastanie"
                                                        << "Kas|ta|ni|e";
        QTest::newRow("stressed final -ie stays one vowel") << "Harmonie"
                                                            << "Har|mo|nie";
        QTest::newRow("stressed -ie after d") << "Melodie"
                                              << "Me|lo|die";
        QTest::newRow("final -ien is two vowels") << "Ferien"
                                                  << "Fe|ri|en";
        QTest::newRow("-ien at a joint") << "Familienname"
                                         << "Fa|mi|li|en|na|me";
        // The same ending as in Ferien, yet it stays whole: a general split of -ien would give
        // Wi|en here.
        QTest::newRow("one-syllable -ien") << "Wien"
                                           << "Wien";
        QTest::newRow("ie as a long i") << "Biene"
                                        << "Bie|ne";
        QTest::newRow("ie as a long i, sch") << "Maschine"
                                             << "Ma|schi|ne";
        QTest::newRow("doubled vowel stays one") << "Idee"
                                                 << "I|dee";
        // The first two e form the doubled vowel of See, and the third is a syllable by itself.
        QTest::newRow("doubled vowel before a vowel") << "Seeelefant"
                                                      << "See|e|le|fant";
        QTest::newRow("diphthong before a vowel") << "Feuer"
                                                  << "Feu|er";
        QTest::newRow("au before a vowel") << "Bauer"
                                           << "Bau|er";
        QTest::newRow("eau is one vowel") << "Niveau"
                                          << "Ni|veau";
        QTest::newRow("ue in hiatus") << "Duell"
                                      << "Du|ell";
        QTest::newRow("ia in hiatus") << "Diamant"
                                      << "Di|a|mant";
        QTest::newRow("ua in hiatus") << "Januar"
                                      << "Ja|nu|ar";
        // The u after q does not count as a vowel, otherwise Qu|el|le would come out. Duell above
        // shows the same ue parted after another consonant.
        QTest::newRow("qu is a consonant") << "Quelle"
                                           << "Quel|le";
        QTest::newRow("qu inside") << "Aquarium"
                                   << "A|qua|ri|um";
        QTest::newRow("ph stays together") << "Strophe"
                                           << "Stro|phe";
        QTest::newRow("ck, sch") << "Tasche"
                                 << "Ta|sche";
        QTest::newRow("double consonant") << "Sonne"
                                          << "Son|ne";
        QTest::newRow("compound at its joint") << "Haustür"
                                               << "Haus|tür";
        QTest::newRow("compound, three") << "Schulranzen"
                                         << "Schul|ran|zen";
        QTest::newRow("compound whose parts overlap in the patterns") << "Fortschritt"
                                                                      << "Fort|schritt";
        QTest::newRow("lower case") << "familie"
                                    << "fa|mi|li|e";
        QTest::newRow("capitals") << "RADIO"
                                  << "RA|DI|O";
        QTest::newRow("two letters") << "Ei"
                                     << "Ei";
        QTest::newRow("two letters, one sound") << "Au"
                                                << "Au";
        QTest::newRow("hyphen stays with the part before it") << "E-Mail"
                                                              << "E-|Mail";
        // The T becomes a part of its own although it has no vowel, because the hyphen always ends
        // a part here.
        QTest::newRow("hyphen after a part without a vowel") << "T-Shirt"
                                                             << "T-|Shirt";
        // An empty list and a list holding one empty string both join to an empty string, so this
        // row accepts either result.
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
        QCOMPARE(germanSyllables().syllables(word).join(QLatin1Char('|')), expected);
    }

    void splitPositionsInCodeUnits()
    {
        // A position is the index at which the next syllable begins: Kü|che gives 2. The ü counts
        // as one, as in the QString, not as the two bytes it takes in UTF-8.
        QCOMPARE(germanSyllables().splitPositions(QStringLiteral("Küche")), (QList<qsizetype>{2}));
        // A character of two code units in front moves the splits by two.
        QCOMPARE(germanSyllables().splitPositions(QStringLiteral("\U0001F600Küche")),
                 (QList<qsizetype>{4}));
        // A word of one syllable gives no position at all, neither 0 nor its length.
        QVERIFY(germanSyllables().splitPositions(QStringLiteral("Haus")).isEmpty());
    }

    // The sample lists: every word of "Zweisilbige Wörter" in two syllables, of
    // "Dreisilbige Wörter" in three, apart from the words the patterns split
    // otherwise, which are named here.
    void sampleLists_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<int>("syllableCount");
        QTest::addColumn<QStringList>("exceptions");
        // An empty exception list demands the given number of syllables from each word in the
        // file.
        QTest::newRow("two syllables")
            << QStringLiteral("Zweisilbige Wörter.txt") << 2 << QStringList();
        QTest::newRow("three syllables")
            << QStringLiteral("Dreisilbige Wörter.txt") << 3 << QStringList();
    }
    void sampleLists()
    {
        QFETCH(QString, fileName);
        QFETCH(int, syllableCount);
        QFETCH(QStringList, exceptions);
        const QStringList words = listWords(fileName);
        // Without this minimum a missing or nearly empty list would pass, as the loop would find
        // nothing to object to.
        QVERIFY2(words.size() >= 50, qPrintable(fileName));
        QStringList otherwise;
        for (const QString &word : words) {
            const QStringList parts = germanSyllables().syllables(word);
            // The parts put together have to give the word again, so no letter, hyphen or capital
            // may be lost or changed by splitting.
            QCOMPARE(parts.join(QString()), word);
            // Deviating words are collected instead of failing at once, because they may be named
            // as exceptions.
            if (parts.size() != syllableCount)
                otherwise.append(word);
        }
        // The lists are compared in order, so exceptions have to be written in the order of the
        // file, and one that has come to split as expected must be taken out again.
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
        // Löf has three characters but four bytes in UTF-8. A split offset used as a byte count
        // without conversion would fall one letter too late, giving Löff|el.
        QTest::newRow("umlaut before the split") << "Löffel"
                                                 << "Löf|fel";
        QTest::newRow("umlaut at the start") << "Übung"
                                             << "Ü|bung";
        QTest::newRow("capital umlaut") << "Äpfel"
                                        << "Äp|fel";
        // The pattern 1ra on its own would also allow a split after St. The expected text keeps
        // St, which has no vowel, with the syllable after it.
        QTest::newRow("ß after the split") << "Straße"
                                           << "Stra|ße";
        QTest::newRow("umlaut and ß") << "Süßigkeit"
                                      << "Sü|ßig|keit";
        QTest::newRow("ß before the split") << "Fußgänger"
                                            << "Fuß|gän|ger";
        QTest::newRow("umlaut, then ck") << "Bäckerei"
                                         << "Bä|cke|rei";
        // The small patterns hold lower case only, so the word has to be matched without regard to
        // case, umlauts included, while the parts keep their capitals.
        QTest::newRow("all capitals") << "ÖLKÄNNCHEN"
                                      << "ÖL|KÄNN|CHEN";
        QTest::newRow("one syllable") << "Fuß"
                                      << "Fuß";
    }
    void patternFileEncodings()
    {
        QFETCH(QString, word);
        QFETCH(QString, expected);
        // Both syllabifiers are held to the same expected text, which also makes them agree with
        // each other.
        QCOMPARE(FLatin1Patterns->syllables(word).join(QLatin1Char('|')), expected);
        QCOMPARE(FUtf8Patterns->syllables(word).join(QLatin1Char('|')), expected);
    }

    // A list line gives its syllables with '|'; the word is shown without them.
    void markedLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("marked");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<qsizetype>>("splits");
        // The splits count in the text without marks: the second mark stands at index 5 of the
        // line, but one mark precedes it, so its split is 4.
        QTest::newRow("syllables given") << "Ra|di|o" << true << "Radio" << QList<qsizetype>{2, 4};
        // Marks in the line take precedence: the patterns give Ka|ka|o for this word, and the
        // line's single split is kept.
        QTest::newRow("other than the patterns")
            << "Ka|kao" << true << "Kakao" << QList<qsizetype>{2};
        QTest::newRow("a hyphen stays") << "E-|Mail" << true << "E-Mail" << QList<qsizetype>{2};
        // Nothing stands on one side of each mark, so no split comes of it; still the line counts
        // as marked, and its text loses both marks.
        QTest::newRow("marks at the ends split nothing")
            << "|Haus|" << true << "Haus" << QList<qsizetype>();
        // The empty piece between the marks must not give a second split at 3.
        QTest::newRow("two marks in a row are one")
            << "Son||ne" << true << "Sonne" << QList<qsizetype>{3};
        QTest::newRow("no mark: as it stands")
            << "Radio" << false << QString() << QList<qsizetype>();
        QTest::newRow("a hyphen is no mark")
            << "E-Mail" << false << QString() << QList<qsizetype>();
        // With the marks taken away no text is left, so the result is empty, as for a line without
        // marks.
        QTest::newRow("marks alone: as it stands")
            << "||" << false << QString() << QList<qsizetype>();
    }
    void markedLines()
    {
        QFETCH(QString, line);
        QFETCH(bool, marked);
        QFETCH(QString, text);
        QFETCH(QList<qsizetype>, splits);
        const std::optional<TMarkedSyllables> result = markedSyllables(line);
        QCOMPARE(result.has_value(), marked);
        // For rows that expect no marks the test ends here; an empty optional must not be
        // dereferenced below.
        if (!result)
            return;
        QCOMPARE(result->text, text);
        QCOMPARE(result->splits, splits);
    }

    void missingDictionaryLeavesWordsWhole()
    {
        // A path that does not exist must leave a usable object: construction succeeds, isLoaded()
        // is false, and a word comes back as its only part.
        const TSyllabifier missing(QStringLiteral("/nonexistent/hyph_de_DE.dic"));
        QVERIFY(!missing.isLoaded());
        QCOMPARE(missing.syllables(QStringLiteral("Banane")), QStringList{"Banane"});
        QVERIFY(missing.splitPositions(QStringLiteral("Banane")).isEmpty());
        // The braces are needed, since with parentheses this line would declare a function instead
        // of an object.
        const TSyllabifier none{QString()};
        QVERIFY(!none.isLoaded());
        QCOMPARE(none.syllables(QStringLiteral("Tomate")), QStringList{"Tomate"});
    }

    // The German patterns take megabytes; they go with their syllabifier, not
    // only when the program ends (where the leak check would look).
    void patternsFreedWithTheSyllabifier()
    {
        // Read directly before the construction, so that memory taken by earlier tests does not
        // enter the difference.
        const std::size_t before = heapBytes();
        auto hyphenator = std::make_unique<TSyllabifier>(germanHyphenationPath());
        QVERIFY(hyphenator->isLoaded());
        const std::size_t loaded = heapBytes() - before;
        // Shows that the measurement sees the patterns at all. If loading appeared to cost
        // nothing, the check for kept memory below would prove nothing.
        QVERIFY2(loaded > 1'000'000, qPrintable(QString::number(loaded)));
        // Destroys the syllabifier now, in the middle of the test, so that the next reading shows
        // what it gave back.
        hyphenator.reset();
        const std::size_t after = heapBytes();
        // The sizes are unsigned: if less is allocated than before, a plain subtraction would wrap
        // round to a huge number, so that case counts as 0.
        const std::size_t kept = after > before ? after - before : 0;
        // The allowance of 65536 bytes leaves room for small allocations apart from the patterns,
        // yet lies far below the million bytes required above, so keeping the pattern data would
        // fail.
        QVERIFY2(kept < 64 * 1024,
                 qPrintable(QStringLiteral("%1 of %2 bytes kept").arg(kept).arg(loaded)));
    }
};

QTEST_GUILESS_MAIN(TestSyllables)
#include "tst_syllables.moc"
