/*
 * Tests the evaluation window by running short exercises through the main form's buttons and keys,
 * then opening the window from its menu item and reading its chart, summary and table. Expected
 * points are pairs of flash number, counted from 1, and display time in milliseconds. The order of
 * clicks and marks matters: a mark belongs to the flash before it, and a changed display time
 * applies from the next one. File dialogs and messages go through the fixture's scripted prompter,
 * which has to hold its answers before the window opens.
 */
#include "TExerciseFixture.h"

// The evaluation window ("Übung → Auswertung…"): its chart, counts and table of
// display times, and saving the chart.
class TestEvaluation : public QObject
{
    Q_OBJECT

private slots:
    // Four flashes give one of each case: right at 40, wrong at 40, unmarked at 36 and right at
    // 36. The minus key after the second one takes the time from 40 to 36. Adaptation is not
    // switched on here, so the marks themselves move nothing.
    void evaluationShowsEveryFlash()
    {
        TMainFormFixture fixture;
        startWithList(fixture);
        fixture.form->setDisplayTimeMS(40);
        fixture.click("btnDisplay");
        press(fixture, Qt::Key_R);
        fixture.click("btnNext");
        press(fixture, Qt::Key_F);
        press(fixture, Qt::Key_Minus);
        fixture.click("btnNext");
        fixture.click("btnNext");
        press(fixture, Qt::Key_R);

        openWindow<TEvaluationForm>(fixture, "mnuEvaluation", [&](TEvaluationForm &form) {
            const QChart &chart = *form.chartView()->chart();
            QCOMPARE(points(chart, evaluation::kPathSeries),
                     (QList<QPointF>{{1, 40}, {2, 40}, {3, 36}, {4, 36}}));
            QCOMPARE(points(chart, evaluation::kRightSeries), (QList<QPointF>{{1, 40}, {4, 36}}));
            QCOMPARE(points(chart, evaluation::kWrongSeries), (QList<QPointF>{{2, 40}}));
            QCOMPARE(points(chart, evaluation::kUnmarkedSeries), (QList<QPointF>{{3, 36}}));
            // Looks a series up by its object name. A missing one gives an invalid colour whose
            // parts are all 0, so the greater-than checks below fail for it.
            const auto colour = [&](const char *name) {
                for (QAbstractSeries *series : chart.series())
                    if (series->objectName() == QLatin1String(name))
                        return static_cast<QScatterSeries *>(series)->color();
                return QColor();
            };
            QVERIFY(colour(evaluation::kRightSeries).green() >
                    colour(evaluation::kRightSeries).red());
            QVERIFY(colour(evaluation::kWrongSeries).red() >
                    colour(evaluation::kWrongSeries).green());
            QCOMPARE(colour(evaluation::kUnmarkedSeries).saturation(), 0);
            QVERIFY(points(chart, evaluation::kReversalSeries).isEmpty());
            // Without a determined threshold the line is left out of the chart altogether, not
            // added empty.
            QVERIFY(!hasSeries(chart, evaluation::kThresholdSeries));

            QCOMPARE(form.summaryValue(QStringLiteral("Angezeigte Wörter:")), QStringLiteral("4"));
            QCOMPARE(form.summaryValue(QStringLiteral("Richtig gelesen:")), QStringLiteral("2"));
            QCOMPARE(form.summaryValue(QStringLiteral("Falsch gelesen:")), QStringLiteral("1"));
            QCOMPARE(form.summaryValue(QStringLiteral("Nicht bewertet:")), QStringLiteral("1"));
            // Unmarked words stay out of the share: 2 right of 3 marked is 67 %, not 2 of 4.
            QCOMPARE(form.summaryValue(QStringLiteral("Anteil richtig:")),
                     QStringLiteral("67 % der bewerteten Wörter"));
            QVERIFY(form.summaryValue(QStringLiteral("Schwelle:"))
                        .startsWith(QStringLiteral("noch nicht bestimmbar")));
            const QTableWidget *table = form.table();
            QCOMPARE(table->rowCount(), 2);
            // The columns are display time, words shown, right and wrong, with the shortest time
            // first. The unmarked flash at 36 counts as shown but in neither of the last two.
            const QStringList rows[] = {{"36", "2", "1", "0"}, {"40", "2", "1", "1"}};
            for (int row = 0; row < 2; ++row)
                for (int column = 0; column < 4; ++column)
                    QCOMPARE(table->item(row, column)->text(), rows[row][column]);
        });
    }

    // A fixed sequence of marks from 40 ms: its reversals and threshold worked out
    // by hand. The last mark makes the sixth reversal, and the evaluation opened
    // right after it (no next word) already counts it.
    void evaluationShowsReversalsAndTheThreshold()
    {
        TMainFormFixture fixture;
        startWithList(fixture, 40);
        fixture.trigger("mnuAdaptDisplayTime");
        fixture.form->setDisplayTimeMS(40);
        fixture.click("btnDisplay");
        // Two rights in a row shorten the time and one wrong lengthens it. From 40, RR leads to
        // 36, FF to 40 and 44, and the next RR back to 40. Flash 3 at 36 and flash 6 at 44 are
        // where the direction turns, so they are the first two reversals.
        const QString marks = QStringLiteral("RRFFRRRRFRRFFRR");
        for (qsizetype flash = 0; flash < marks.size(); ++flash) {
            press(fixture, marks.at(flash) == u'F' ? Qt::Key_F : Qt::Key_R);
            if (flash + 1 < marks.size())
                fixture.click("btnNext");
        }
        QCOMPARE(fixture.form->exercise().size(), qsizetype(15));
        openWindow<TEvaluationForm>(fixture, "mnuEvaluation", [&](TEvaluationForm &form) {
            const QChart &chart = *form.chartView()->chart();
            const QList<QPointF> reversals{{3, 36}, {6, 44}, {9, 36}, {11, 40}, {12, 36}, {15, 44}};
            QCOMPARE(points(chart, evaluation::kReversalSeries), reversals);
            // (36 + 44 + 36 + 40 + 36 + 44) / 6
            const QList<QPointF> line = points(chart, evaluation::kThresholdSeries);
            QCOMPARE(line.size(), 2);
            // The mean is 236 / 6 = 39.333..., so it is compared as whole thousandths. Two points
            // of equal height make the line horizontal.
            QCOMPARE(qRound(line.at(0).y() * 1000), 39'333);
            QCOMPARE(line.at(1).y(), line.at(0).y());
            QCOMPARE(form.summaryValue(QStringLiteral("Schwelle:")).left(7),
                     QStringLiteral("39,3 ms"));
        });
    }

    // The file is read back as an image, because its mere existence would not show that a chart
    // was written. The size limits just rule out a tiny picture.
    void chartSavedAsPng()
    {
        TMainFormFixture fixture;
        startWithList(fixture);
        fixture.click("btnDisplay");
        press(fixture, Qt::Key_R);
        const QString path = fixture.folder.filePath(QStringLiteral("auswertung.png"));
        fixture.prompter.chosenFiles = {path};
        openWindow<TEvaluationForm>(fixture, "mnuEvaluation", [&](TEvaluationForm &form) {
            form.findChild<QPushButton *>(QStringLiteral("btnSaveImage"))->click();
        });
        QCOMPARE(fixture.prompter.lastDialogTitle, QStringLiteral("Bild speichern"));
        QCOMPARE(fixture.prompter.count("message"), 0);
        const QImage image(path);
        QVERIFY(!image.isNull());
        QVERIFY(image.width() > 100 && image.height() > 100);
    }

    // The target folder does not exist, so writing must fail. The user gets one error message, and
    // neither the file nor the folder may appear as a side effect.
    void failedSaveShowsAMessage()
    {
        TMainFormFixture fixture;
        startWithList(fixture);
        fixture.click("btnDisplay");
        const QString path = fixture.folder.filePath(QStringLiteral("fehlt/auswertung.png"));
        fixture.prompter.chosenFiles = {path};
        openWindow<TEvaluationForm>(fixture, "mnuEvaluation", [&](TEvaluationForm &form) {
            form.findChild<QPushButton *>(QStringLiteral("btnSaveImage"))->click();
        });
        QCOMPARE(fixture.prompter.count("message"), 1);
        const TScriptedPrompter::Shown &message = fixture.prompter.shown.last();
        QCOMPARE(message.icon, TPrompter::Icon::Error);
        QCOMPARE(message.caption, QStringLiteral("Bild speichern"));
        // Just the start of the text is fixed, so more may follow it. The path is shown with the
        // platform's own separators.
        QVERIFY2(
            message.text.startsWith(
                QStringLiteral("Das Bild der Auswertung kann nicht als „%1“ gespeichert werden.")
                    .arg(QDir::toNativeSeparators(path))),
            qPrintable(message.text));
        QVERIFY(!QFile::exists(path));
        QVERIFY(!QDir(fixture.folder.filePath(QStringLiteral("fehlt"))).exists());
    }
};

QTEST_MAIN(TestEvaluation)
#include "tst_evaluation.moc"
