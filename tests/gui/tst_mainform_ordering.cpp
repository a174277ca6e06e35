/*
 * Checks how the main window's three ordering commands change the word list, the menu captions,
 * the remembered order and direction, and the position in the exercise. Each test builds its own
 * TMainFormFixture; word lists and saved settings reach the form as files, menu actions are
 * triggered by object name, and the outcome is read back from the form. Slots ending in _data fill
 * a table, and Qt Test runs the slot of the same name once for each row. The order is compared as
 * a number: 0 for none, 1 for alphabetical, 2 for length and 3 for random.
 */
#include "TMainFormFixture.h"
#include "core/ProgramRandom.h"
#include "core/StatusTexts.h"
#include "core/WordOrdering.h"

#include <QtTest>

class TestMainFormOrdering : public QObject
{
    Q_OBJECT

private:
    static QStringList words(const TMainForm &form)
    {
        QStringList result;
        for (std::int32_t i = 0; i < form.wordList().count(); ++i)
            result << QString::fromUtf8(form.wordList().word(i));
        return result;
    }
    // The captions come back in the fixed order alphabetical, length, random, which the expected
    // lists in commands_data() must follow.
    static QStringList captions(const TMainFormFixture &fixture)
    {
        return {fixture.action("mnuSorted")->text(), fixture.action("mnuLength")->text(),
                fixture.action("mnuRandomize")->text()};
    }

private slots:
    // Each row: the commands clicked in order, then the captions and the state.
    void commands_data()
    {
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QStringList>("expectedCaptions");
        QTest::addColumn<int>("sortOrder");
        QTest::addColumn<bool>("ascending");
        const QString a = QStringLiteral("&Alphabetische Reihenfolge");
        const QString l = QStringLiteral("Wort&länge Reihenfolge");
        const QString r = QStringLiteral("&Zufällige Reihenfolge");
        // The marker after the two tabs shows the state: + ascending, - descending, ! random. Only
        // the active command carries one. Repeating a command flips the direction, while changing
        // to another starts ascending again, so Sorted, Sorted, Length ends as 2 and true.
        QTest::newRow("none") << QStringList{} << QStringList{a, l, r} << 0 << true;
        QTest::newRow("alphabetical once")
            << QStringList{"mnuSorted"} << QStringList{a + "\t\t+", l, r} << 1 << true;
        QTest::newRow("alphabetical twice") << QStringList{"mnuSorted", "mnuSorted"}
                                            << QStringList{a + "\t\t-", l, r} << 1 << false;
        QTest::newRow("alphabetical three times")
            << QStringList{"mnuSorted", "mnuSorted", "mnuSorted"} << QStringList{a + "\t\t+", l, r}
            << 1 << true;
        QTest::newRow("descending, then length starts ascending")
            << QStringList{"mnuSorted", "mnuSorted", "mnuLength"} << QStringList{a, l + "\t\t+", r}
            << 2 << true;
        QTest::newRow("length twice") << QStringList{"mnuLength", "mnuLength"}
                                      << QStringList{a, l + "\t\t-", r} << 2 << false;
        QTest::newRow("random") << QStringList{"mnuLength", "mnuLength", "mnuRandomize"}
                                << QStringList{a, l, r + "\t\t!"} << 3 << true;
        QTest::newRow("random, then alphabetical starts ascending")
            << QStringList{"mnuRandomize", "mnuSorted"} << QStringList{a + "\t\t+", l, r} << 1
            << true;
    }
    // The clicks run in order on one form, because each result depends on the state left by the
    // click before. The final count of 5 shows that reordering keeps the number of words.
    void commands()
    {
        QFETCH(QStringList, clicks);
        QFETCH(QStringList, expectedCaptions);
        QFETCH(int, sortOrder);
        QFETCH(bool, ascending);
        TMainFormFixture fixture;
        fixture.start();
        fixture.load(fixture.writeList("tiere.txt", "Maus\r\nEi\r\nhaus\r\nApfel\r\nBär\r\n"));
        for (const QString &click : clicks)
            fixture.trigger(click.toLatin1().constData());
        QCOMPARE(captions(fixture), expectedCaptions);
        QCOMPARE(fixture.form->sortOrder(), sortOrder);
        QCOMPARE(fixture.form->sortAsc(), ascending);
        QCOMPARE(fixture.form->wordList().count(), 5);
    }

    void orderingsRewriteTheList()
    {
        TMainFormFixture fixture;
        fixture.start();
        fixture.load(fixture.writeList("tiere.txt", "Maus\nEi\nhaus\nApfel\nBär\n"));
        fixture.trigger("mnuSorted");
        // haus stands between Ei and Maus, so case does not count here. Plain byte order would put
        // it last, behind the capitals.
        QCOMPARE(words(*fixture.form), (QStringList{"Apfel", "Bär", "Ei", "haus", "Maus"}));
        fixture.trigger("mnuLength");
        QCOMPARE(words(*fixture.form), (QStringList{"Ei", "Bär", "haus", "Maus", "Apfel"}));
        fixture.trigger("mnuLength");
        // Descending is the mirror image of ascending, ties included: haus and Maus both have four
        // letters and change places as well. A stable sort by falling length would leave haus in
        // front.
        QCOMPARE(words(*fixture.form), (QStringList{"Apfel", "Maus", "haus", "Bär", "Ei"}));
        // The list text has CR LF after each word, although the file content above was given with
        // bare LF.
        QCOMPARE(fixture.form->wordList().text(),
                 QByteArray("Apfel\r\nMaus\r\nhaus\r\nBär\r\nEi\r\n"));
    }

    // An ordering starts the exercise again at the first word but does not bring
    // back a limit question already answered, "Ja" or "Nein".
    void positionAndLimitAfterOrdering_data()
    {
        QTest::addColumn<QString>("ordering");
        QTest::addColumn<bool>("answer");
        for (const char *ordering : {"mnuSorted", "mnuLength", "mnuRandomize"}) {
            QTest::addRow("%s after Ja", ordering) << QString::fromLatin1(ordering) << true;
            QTest::addRow("%s after Nein", ordering) << QString::fromLatin1(ordering) << false;
        }
    }
    void positionAndLimitAfterOrdering()
    {
        QFETCH(QString, ordering);
        QFETCH(bool, answer);
        TMainFormFixture fixture;
        fixture.start();
        fixture.load(fixture.writeNumberedList("liste.txt", 50));
        for (int i = 0; i < 39; ++i)
            fixture.click("btnNext");
        // The first 39 steps led from word 1 to word 40. The answer has to be queued before the
        // click that raises the question; Ja moves on to 41, Nein stays at 40.
        fixture.prompter.answers = {answer};
        fixture.click("btnNext");
        QCOMPARE(fixture.prompter.count("question"), 1);
        QCOMPARE(fixture.form->limitAnswer(), answer ? 1 : 0);
        QCOMPARE(fixture.position(),
                 answer ? QStringLiteral("41 / 40") : QStringLiteral("40 / 40"));

        fixture.trigger(ordering.toLatin1().constData());
        QCOMPARE(fixture.form->currentIndex(), 0);
        QCOMPARE(fixture.position(), QStringLiteral("1 / 40"));
        QCOMPARE(fixture.form->statusText(status::kTotalPanel),
                 QStringLiteral("Gesamtanzahl: 50      "));
        QCOMPARE(fixture.form->limitAnswer(), answer ? 1 : 0);

        // Past the planned number again: no second question.
        for (int i = 0; i < 41; ++i)
            fixture.click("btnNext");
        // 41 steps from word 1 end at word 42, still inside the 50 words. This holds after Nein
        // too, so a refusal blocks only the step on which it was given.
        QCOMPARE(fixture.prompter.count("question"), 1);
        QCOMPARE(fixture.position(), QStringLiteral("42 / 40"));
    }

    // Start-up puts the saved list into the saved ordering.
    void startUpAppliesTheSavedOrdering_data()
    {
        QTest::addColumn<int>("sortOrder");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QStringList>("expected"); // empty: shuffled
        QTest::newRow("alphabetical descending")
            << 1 << false << QStringList{"Uhr", "Schmetterling", "Maus", "ei", "Apfel"};
        QTest::newRow("by length ascending")
            << 2 << true << QStringList{"ei", "Uhr", "Maus", "Apfel", "Schmetterling"};
        QTest::newRow("by length descending")
            << 2 << false << QStringList{"Schmetterling", "Apfel", "Maus", "Uhr", "ei"};
        QTest::newRow("random") << 3 << true << QStringList{};
    }
    void startUpAppliesTheSavedOrdering()
    {
        QFETCH(int, sortOrder);
        QFETCH(bool, ascending);
        QFETCH(QStringList, expected);
        TMainFormFixture fixture;
        const QByteArray content = "Maus\r\nei\r\nSchmetterling\r\nApfel\r\nUhr\r\n";
        // The list is written first, since its path goes into the settings. Both files must exist
        // before createForm(), because the saved order is expected to be in effect as soon as the
        // form is there.
        const QString list = fixture.writeList(QStringLiteral("tiere.txt"), content);
        fixture.writeList(QStringLiteral("tarvenau.ini"),
                          "[LastSettings]\r\nWordList=" + list.toUtf8() +
                              "\r\nSortOrder=" + QByteArray::number(sortOrder) +
                              "\r\nSortAsc=" + (ascending ? "1" : "0") + "\r\n");
        // The generator is copied, so the shuffle computed here does not advance the program's
        // own. Both give the same order as long as nothing else draws a number before the form
        // shuffles its list.
        if (expected.isEmpty()) {
            // The shuffle the program's generator gives from where it stands now.
            std::mt19937 generator = programRandom();
            TWordList shuffled;
            shuffled.setText(content);
            ::ShuffleWords(shuffled, generator);
            for (std::int32_t i = 0; i < shuffled.count(); ++i)
                expected << QString::fromUtf8(shuffled.word(i));
            QVERIFY(expected != (QStringList{"Maus", "ei", "Schmetterling", "Apfel", "Uhr"}));
        }
        fixture.form = fixture.createForm();
        QCOMPARE(words(*fixture.form), expected);
        QCOMPARE(fixture.form->sortOrder(), sortOrder);
        QCOMPARE(fixture.form->sortAsc(), ascending);
        QCOMPARE(fixture.position(), QStringLiteral("1 / 40"));
    }

    // With no words the command still records the order and shows no message; the position keeps
    // its starting text 1 / 40.
    void orderingWithoutList()
    {
        TMainFormFixture fixture;
        fixture.start();
        fixture.trigger("mnuSorted");
        QCOMPARE(fixture.position(), QStringLiteral("1 / 40"));
        QCOMPARE(fixture.form->statusText(status::kTotalPanel),
                 QStringLiteral("Gesamtanzahl: 0      "));
        QCOMPARE(fixture.form->sortOrder(), 1);
        QCOMPARE(fixture.prompter.shown.size(), 0);
    }

    void loadingAppliesTheActiveOrdering()
    {
        TMainFormFixture fixture;
        fixture.start();
        const QString path =
            fixture.writeList("tiere.txt", "Maus\r\nEi\r\nhaus\r\nApfel\r\nBär\r\n");
        fixture.trigger("mnuSorted");
        fixture.trigger("mnuSorted");
        // The two clicks select descending order before there is a list. Loading applies that
        // order and does not flip it as a further click would.
        fixture.load(path);
        QCOMPARE(words(*fixture.form), (QStringList{"Maus", "haus", "Ei", "Bär", "Apfel"}));
        QCOMPARE(fixture.form->sortOrder(), 1);
        QCOMPARE(fixture.form->sortAsc(), false);

        // With the random ordering active every load shuffles anew; the words stay.
        const QString numbered = fixture.writeNumberedList("zahlen.txt", 30);
        fixture.trigger("mnuRandomize");
        fixture.load(numbered);
        const QStringList first = words(*fixture.form);
        fixture.load(numbered);
        const QStringList second = words(*fixture.form);
        // Two independent shuffles of 30 words are most unlikely to coincide, so a difference
        // shows that the second load shuffled again. Sorting both copies then proves that the
        // words themselves are the same.
        QVERIFY(first != second);
        QStringList sortedFirst = first;
        QStringList sortedSecond = second;
        sortedFirst.sort();
        sortedSecond.sort();
        QCOMPARE(sortedFirst, sortedSecond);
        QCOMPARE(first.size(), 30);
    }

    // Each line ends in LF CR, the reverse of the usual pair. Splitting at LF alone would give
    // four entries, "Maus", "\rEi", "\rhaus" and "\r", so both the count and the exact words are
    // checked.
    void lfCrListKeepsItsWords()
    {
        TMainFormFixture fixture;
        fixture.start();
        fixture.load(fixture.writeList("lfcr.txt", "Maus\n\rEi\n\rhaus\n\r"));
        QCOMPARE(fixture.form->wordList().count(), 3);
        fixture.trigger("mnuSorted");
        QCOMPARE(words(*fixture.form), (QStringList{"Ei", "haus", "Maus"}));
    }
};

QTEST_MAIN(TestMainFormOrdering)
#include "tst_mainform_ordering.moc"
