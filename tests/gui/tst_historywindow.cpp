/*
 * Drives the history window, its two save buttons and the database settings through the main
 * window's menus. Each test registers a handler under a window's class name and then triggers the
 * menu entry; the handler works on the window while it is open. Expected values come from sessions
 * written straight to the store, from words shown in the main window, or from the saved settings
 * file.
 */
#include "THistoryFixture.h"

// The history window with its chart, table and saves, and the database's settings.
class TestHistoryWindow : public QObject
{
    Q_OBJECT

private slots:
    void historyWindowShowsTheSessions()
    {
        THistoryFixture fixture;
        QString annaId;
        std::vector<THistorySession> prepared;
        {
            // The store is released at the end of this block, before the main window starts and
            // uses the same database.
            std::unique_ptr<THistoryStore> store = fixture.openStore();
            for (const QString &name : {QStringLiteral("Anna"), QStringLiteral("Bernd")}) {
                THistoryReader reader;
                reader.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
                reader.name = name;
                QVERIFY(store->addReader(reader));
                if (name == QLatin1String("Anna"))
                    annaId = reader.id;
            }
            // The three cases are a complete session with 30 right and 10 wrong, one without
            // threshold or marks, and one whose stored 9 and 1 would give 90 %. The last must not
            // show that figure, because its end is cleared.
            prepared = {
                preparedSession(annaId, QDateTime(QDate(2026, 3, 2), QTime(9, 30)), 180.5, 30, 10),
                preparedSession(annaId, QDateTime(QDate(2026, 3, 9), QTime(9, 45)), std::nullopt, 0,
                                0),
                preparedSession(annaId, QDateTime(QDate(2026, 3, 16), QTime(10, 0)), 95.25, 9, 1)};
            // The last one never ended: its counts come from its words.
            prepared[2].end = QDateTime();
            for (const THistorySession &session : prepared)
                QVERIFY(store->writeSession(session));
            // Four words, of which three are marked: the share is 2 of 3, or 67 %. The unmarked
            // word counts as shown but not towards the share.
            const QList<TReadingMark> marks{TReadingMark::Right, TReadingMark::Right,
                                            TReadingMark::Wrong, TReadingMark::None};
            for (int index = 0; index < marks.size(); ++index)
                QVERIFY(store->writeFlash(preparedFlash(prepared[2], std::uint64_t(index + 1),
                                                        QStringLiteral("Wort%1").arg(index),
                                                        marks[index])));
        }
        fixture.start();
        fixture.chooseReader(QStringLiteral("Anna"));
        bool opened = false;
        // A failed check inside the handler leaves only the handler, though Qt Test still records
        // it. The flag set first lets the test notice if the window never opened.
        fixture.windows.insert(QStringLiteral("THistoryForm"), [&](QDialog &dialog) {
            opened = true;
            auto &history = static_cast<THistoryForm &>(dialog);
            QCOMPARE(history.readerBox()->currentText(), QStringLiteral("Anna"));
            const QTableWidget &table = *history.table();
            // The three prepared and the one just begun, newest first.
            QCOMPARE(table.rowCount(), 4);
            QCOMPARE(table.horizontalHeaderItem(THistoryForm::kShareRightColumn)->text(),
                     QStringLiteral("Anteil richtig"));
            // With the newest on top, row 0 is the session just begun, and rows 1, 2 and 3 are
            // prepared[2], prepared[1] and prepared[0].
            const auto cell = [&](int row, int column) {
                return table.item(row, column)->text();
            };
            QCOMPARE(cell(1, THistoryForm::kDateColumn), QStringLiteral("16.03.2026 10:00"));
            QCOMPARE(cell(1, THistoryForm::kWordsColumn), QStringLiteral("4"));
            QCOMPARE(cell(1, THistoryForm::kShareRightColumn), QStringLiteral("67 %"));
            // The session was prepared with 95.25, but without an end its threshold is not shown.
            QCOMPARE(cell(1, THistoryForm::kThresholdColumn), QStringLiteral("–"));
            // No marks at all: a dash stands in place of a division by zero.
            QCOMPARE(cell(2, THistoryForm::kShareRightColumn), QStringLiteral("–"));
            QCOMPARE(cell(3, THistoryForm::kDateColumn), QStringLiteral("02.03.2026 09:30"));
            QCOMPARE(cell(3, THistoryForm::kListColumn), QStringLiteral("Tiere.txt"));
            QCOMPARE(cell(3, THistoryForm::kWordsColumn), QStringLiteral("42"));
            // 30 right out of 30 + 10 marked words; the 42 words shown play no part in it.
            QCOMPARE(cell(3, THistoryForm::kShareRightColumn), QStringLiteral("75 %"));
            QCOMPARE(cell(3, THistoryForm::kThresholdColumn), QStringLiteral("180,5"));
            QCOMPARE(cell(3, THistoryForm::kStartTimeColumn), QStringLiteral("250"));
            QCOMPARE(cell(3, THistoryForm::kEndTimeColumn), QStringLiteral("170"));

            // One point per session with a value, at its start.
            const QChart &chart = *history.chartView()->chart();
            // Milliseconds since 1970 are far below 2^53, so the conversion to double is exact and
            // the points can be compared directly.
            const double first = double(prepared[0].start.toMSecsSinceEpoch());
            const double third = double(prepared[2].start.toMSecsSinceEpoch());
            // Only the first session gives a point: the second has no threshold, and the third
            // never ended.
            QCOMPARE(points(chart, historychart::kThresholdSeries),
                     (QList<QPointF>{{first, 180.5}}));
            const QList<QPointF> shares = points(chart, historychart::kShareRightSeries);
            // The second session and the one just begun have no marked words and so no point.
            QCOMPARE(shares.size(), 2);
            QCOMPARE(shares[0], QPointF(first, 75.0));
            QCOMPARE(shares[1].x(), third);
            // Two thirds is 66.666… per cent; times 100 and rounded it is 6667, which compares two
            // decimals without depending on the last bits.
            QCOMPARE(qRound(shares[1].y() * 100), 6667);

            // The other reader: none of Anna's.
            history.readerBox()->setCurrentText(QStringLiteral("Bernd"));
            QCOMPARE(history.table()->rowCount(), 0);
            QVERIFY(
                points(*history.chartView()->chart(), historychart::kShareRightSeries).isEmpty());
            // Switching back refills the table, so that row 1 is Anna's unended session again when
            // it is selected below.
            history.readerBox()->setCurrentText(QStringLiteral("Anna"));

            // A session opens in the evaluation window as it was.
            QString shown, right;
            // Registered before the click, because the evaluation window opens and closes within
            // it. The values are copied out, as the form is only at hand inside the handler.
            fixture.windows.insert(QStringLiteral("TEvaluationForm"), [&](QDialog &evaluation) {
                auto &form = static_cast<TEvaluationForm &>(evaluation);
                shown = form.summaryValue(QStringLiteral("Angezeigte Wörter:"));
                right = form.summaryValue(QStringLiteral("Richtig gelesen:"));
            });
            history.table()->selectRow(1);
            history.findChild<QPushButton *>(QStringLiteral("btnEvaluation"))->click();
            QCOMPARE(shown, QStringLiteral("4"));
            QCOMPARE(right, QStringLiteral("2"));
        });
        fixture.trigger("mnuHistory");
        QVERIFY(opened);
    }

    // Each button runs once with a folder that exists and once with one that does not. The caption
    // serves as the file dialog's title and as the error message's.
    void historyWindowSaves_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("caption");
        QTest::newRow("image") << "btnSaveImage" << false << "Bild speichern";
        QTest::newRow("image, no such folder") << "btnSaveImage" << true << "Bild speichern";
        QTest::newRow("data") << "btnSaveData" << false << "Daten speichern";
        QTest::newRow("data, no such folder") << "btnSaveData" << true << "Daten speichern";
    }
    void historyWindowSaves()
    {
        QFETCH(QString, button);
        QFETCH(bool, fails);
        QFETCH(QString, caption);
        THistoryFixture fixture;
        fixture.startWithList();
        // The semicolon, quotes and equals sign have a meaning in CSV files and spreadsheets, so
        // both saves run with an awkward reader name.
        fixture.chooseReader(QStringLiteral("Anna;\"=1\""));
        fixture.click("btnDisplay");
        fixture.trigger("mnuMarkRight");
        fixture.click("btnNext");
        // Going to Bernd and back splits Anna's words into two sessions: Wort1 and Wort2 in the
        // first, Wort3 in the second. Only Wort1 is marked.
        fixture.chooseReader(QStringLiteral("Bernd"));
        fixture.chooseReader(QStringLiteral("Anna;\"=1\""));
        fixture.click("btnNext");
        fixture.trigger("mnuEndSession");
        // Nothing creates the folder "fehlt", so a file below it cannot be opened for writing.
        const QString path =
            fixture.folder.filePath(fails ? QStringLiteral("fehlt/ziel") : QStringLiteral("ziel"));
        std::unique_ptr<THistoryStore> store = fixture.openStore();
        std::vector<THistoryFlash> flashes;
        // The words may reach the database after the clicks return, so this polls for up to five
        // seconds. The assignment inside the condition keeps the last result for the CSV
        // comparison; front() relies on Anna being listed first.
        QTRY_VERIFY_WITH_TIMEOUT(
            (flashes = store->readerFlashes(store->readers().front().id)).size() == 3, 5000);

        // Cleared after the preparation, so the message counts below cover the save alone.
        fixture.prompter.clear();
        fixture.windows.insert(QStringLiteral("THistoryForm"), [&](QDialog &dialog) {
            // The path answers the file dialog that the button opens, so it has to be set before
            // the click.
            fixture.prompter.chosenFiles = {path};
            dialog.findChild<QPushButton *>(button)->click();
        });
        fixture.trigger("mnuHistory");
        QCOMPARE(fixture.prompter.lastDialogTitle, caption);
        if (fails) {
            QCOMPARE(fixture.prompter.count(QStringLiteral("message")), 1);
            const TScriptedPrompter::Shown &message = fixture.prompter.shown.last();
            QCOMPARE(message.icon, TPrompter::Icon::Error);
            QCOMPARE(message.caption, caption);
            QVERIFY2(message.text.contains(QStringLiteral(" kann nicht als „") + path),
                     qPrintable(message.text));
            QVERIFY(!QFile::exists(path));
            return;
        }
        QCOMPARE(fixture.prompter.count(QStringLiteral("message")), 0);
        const QByteArray saved = readAll(path);
        if (button == QLatin1String("btnSaveImage")) {
            // The chosen name has no extension, so the content itself must prove to be PNG. The
            // minimum size rules out an empty or collapsed chart.
            QImage image;
            QVERIFY(image.loadFromData(saved, "PNG"));
            QVERIFY(image.width() > 100 && image.height() > 100);
        } else {
            // The file must match, byte for byte, the CSV made from the rows read directly from
            // the store.
            QCOMPARE(saved, historyFlashesCsv(flashes));
            // The header and the reader's three words over two sessions.
            QCOMPARE(saved.count("\r\n"), 4);
            QVERIFY(saved.contains(";Wort1;") && saved.contains(";Wort3;"));
            // This is the end of Wort1's row: its mark, an empty field and the list's file name.
            QVERIFY(saved.contains(";richtig gelesen;;liste.txt\r\n"));
        }
    }

    void databaseSettingsKeepNoPassword()
    {
        THistoryFixture fixture;
        fixture.start();
        fixture.prompter.clear();
        fixture.windows.insert(QStringLiteral("THistoryDatabaseForm"), [&](QDialog &dialog) {
            dialog.findChild<QRadioButton *>(QStringLiteral("rbServer"))->setChecked(true);
            dialog.findChild<QLineEdit *>(QStringLiteral("edtHost"))->setText("praxis-server");
            dialog.findChild<QSpinBox *>(QStringLiteral("edtPort"))->setValue(5433);
            dialog.findChild<QLineEdit *>(QStringLiteral("edtUser"))->setText("raum2");
            // No database named: asked for, the window stays.
            dialog.findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
            // The checks sit in a function of their own, called at once: if one fails, its return
            // leaves only this function, and the handler still fills in the rest and presses btnOk
            // again.
            [&] {
                QVERIFY(dialog.isVisible());
                QCOMPARE(fixture.prompter.count(QStringLiteral("message")), 1);
                QVERIFY(fixture.prompter.shown.last().text.contains("Namen der Datenbank"));
            }();
            dialog.findChild<QLineEdit *>(QStringLiteral("edtDatabase"))->setText("tarvenau");
            auto *ssl = dialog.findChild<QComboBox *>(QStringLiteral("cmbSslMode"));
            // Chosen by the stored value, not the visible text. An unknown value would give index
            // -1 and clear the selection, and the comparison with the saved file would then fail.
            ssl->setCurrentIndex(ssl->findData(QStringLiteral("verify-full")));
            dialog.findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
        });
        fixture.trigger("mnuHistoryDatabase");
        // Read before the window closes, which shows that the new settings apply without a
        // restart.
        const THistoryConnection connection = fixture.form->readerSession().connection();
        QCOMPARE(connection.kind, THistoryConnection::TKind::Server);
        QCOMPARE(connection.host, QStringLiteral("praxis-server"));
        QVERIFY(fixture.form->close());
        const QByteArray saved = readAll(fixture.form->settingsPath());
        // The database file's key stays where the file had it.
        QVERIFY(saved.startsWith("[LastSettings]\r\nHistoryFile=" + fixture.databasePath.toUtf8()));
        // One unbroken piece of the file fixes the order of the keys as well as their values, and
        // shows that empty ones such as ReaderScreen and HistoryService are written too.
        QVERIFY2(saved.contains("\r\nAdvanceAfterMark=0\r\nReaderScreen=\r\nHistoryDatabase=server"
                                "\r\nHistoryHost=praxis-server\r\nHistoryPort=5433\r\n"
                                "HistoryName=tarvenau\r\nHistoryUser=raum2\r\n"
                                "HistorySslMode=verify-full\r\nHistoryService=\r\n"),
                 saved.constData());
        QVERIFY(!saved.contains("Password") && !saved.contains("Passwort"));
    }
};

QTEST_MAIN(TestHistoryWindow)
#include "tst_historywindow.moc"
