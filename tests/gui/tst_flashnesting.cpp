#include "TMainFormFixture.h"
#include "core/StatusTexts.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>

#include <functional>

// Commands that come while a word is flashed run inside that flash: a navigation
// key held down, or a dialog opened in the middle of a flash.
class TestFlashNesting : public QObject
{
    Q_OBJECT

private slots:
    // "Nächstes Wort" pressed far faster than the flashes end, as a held key with a
    // long display time does: the flashes nest, but never deeper than the limit,
    // every press moves on by one word until the end of the list, and afterwards
    // no word is left on the surface and the panel shows the last position.
    void heldNextKeyThroughTheList()
    {
        TMainFormFixture fixture;
        fixture.start();
        fixture.load(fixture.writeNumberedList("liste.txt", 400));
        fixture.form->setDisplayTimeMS(35);
        int deepest = 0;
        int presses = 0;
        bool held = true;
        // Each press arms the next one with a timer of its own (a timer never fires
        // again while its own handler runs), as the key repeat of a button does.
        std::function<void()> press = [&] {
            if (!held)
                return;
            deepest = std::max(deepest, fixture.form->flashDepth());
            ++presses;
            QTimer::singleShot(2, fixture.form.get(), press);
            fixture.click("btnNext");
        };
        // The first "Ja" lets the list run past the planned 40 words.
        fixture.prompter.answers = {true};
        QTimer::singleShot(0, fixture.form.get(), press);
        QElapsedTimer timer;
        timer.start();
        while (fixture.prompter.count("message") == 0 && timer.elapsed() < 120'000)
            QTest::qWait(10);
        held = false;
        QTRY_COMPARE(fixture.form->flashDepth(), 0);

        QVERIFY2(fixture.prompter.count("message") > 0, "the end of the list was never reached");
        QCOMPARE(fixture.prompter.shown.last().text,
                 QStringLiteral("Ende der Wortliste erreicht!"));
        QCOMPARE(fixture.prompter.count("question"), 1);
        QVERIFY2(deepest > 1, "the presses never came during a flash");
        QVERIFY2(deepest <= TMainForm::kMaxNestedFlashes, qPrintable(QString::number(deepest)));
        QCOMPARE(fixture.form->currentIndex(), 399);
        QCOMPARE(fixture.position(), status::positionText(400, 40));
        QCOMPARE(fixture.form->shownWord(), QString());
        QVERIFY(presses > 400);
    }

    // A dialog opened during a flash holds that flash up until it is closed; the
    // word is gone from the surface while the dialog is open.
    void dialogDuringAFlashBlanksTheWord()
    {
        TMainFormFixture fixture;
        fixture.start();
        fixture.load(fixture.writeNumberedList("liste.txt", 3));
        fixture.form->setDisplayTimeMS(20'000);
        QString wordBefore = QStringLiteral("(not seen)");
        QString wordWithDialog = QStringLiteral("(not seen)");
        QTimer::singleShot(20, fixture.form.get(), [&] {
            wordBefore = fixture.form->shownWord();
            QDialog dialog(fixture.form.get());
            QTimer::singleShot(50, &dialog, [&] {
                wordWithDialog = fixture.form->shownWord();
                dialog.reject();
            });
            dialog.exec();
            fixture.form->close(); // ends the long flash at once
        });
        fixture.click("btnDisplay");
        QCOMPARE(wordBefore, QStringLiteral("Wort1"));
        QCOMPARE(wordWithDialog, QString());
        QCOMPARE(fixture.form->shownWord(), QString());
    }
};

QTEST_MAIN(TestFlashNesting)
#include "tst_flashnesting.moc"
