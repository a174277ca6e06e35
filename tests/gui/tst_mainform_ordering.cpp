#include "TMainFormFixture.h"
#include "core/StatusTexts.h"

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
        QCOMPARE(words(*fixture.form), (QStringList{"Apfel", "Bär", "Ei", "haus", "Maus"}));
        fixture.trigger("mnuLength");
        QCOMPARE(words(*fixture.form), (QStringList{"Ei", "Bär", "haus", "Maus", "Apfel"}));
        fixture.trigger("mnuLength");
        QCOMPARE(words(*fixture.form), (QStringList{"Apfel", "Maus", "haus", "Bär", "Ei"}));
        QCOMPARE(fixture.form->wordList().text(),
                 QByteArray("Apfel\r\nMaus\r\nhaus\r\nBär\r\nEi\r\n"));
    }

    // An ordering starts the exercise again at the first word but does not bring
    // back a limit question already answered.
    void positionAndLimitAfterOrdering()
    {
        TMainFormFixture fixture;
        fixture.start();
        fixture.load(fixture.writeNumberedList("liste.txt", 10));
        fixture.click("btnNext");
        fixture.click("btnNext");
        QCOMPARE(fixture.position(), QStringLiteral("3 / 40"));
        fixture.trigger("mnuRandomize");
        QCOMPARE(fixture.form->currentIndex(), 0);
        QCOMPARE(fixture.position(), QStringLiteral("1 / 40"));
        QCOMPARE(fixture.form->statusText(status::kTotalPanel),
                 QStringLiteral("Gesamtanzahl: 10      "));
        QCOMPARE(fixture.form->limitAnswer(), -1);
    }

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
        QVERIFY(first != second);
        QStringList sortedFirst = first;
        QStringList sortedSecond = second;
        sortedFirst.sort();
        sortedSecond.sort();
        QCOMPARE(sortedFirst, sortedSecond);
        QCOMPARE(first.size(), 30);
    }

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
