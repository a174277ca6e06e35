#include "TMainFormFixture.h"
#include "core/FlashRecord.h"
#include "core/FlashRecordText.h"
#include "frmFlashRecord/TFlashRecordForm.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// Reads CSV text as spreadsheet programs do: cells split at ';', rows at CR LF
// or LF, quoted cells may hold both and a doubled quote stands for one.
QList<QStringList> readCsv(const QString &text)
{
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"') {
                cell += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u';') {
            row << cell;
            cell.clear();
        } else if (c == u'\n' || c == u'\r') {
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            row << cell;
            rows << row;
            row.clear();
            cell.clear();
        } else {
            cell += c;
        }
    }
    if (!cell.isEmpty() || !row.isEmpty())
        rows << (row << cell);
    return rows;
}

QString cell(const QTableView *table, int row, int column)
{
    return table->model()->index(row, column).data().toString();
}

QStringList folderEntries(const QString &path)
{
    return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

// The window "Anzeigeprotokoll" over the record of the run's flashes, and the
// record that the flashes leave, also when one flash runs inside another.
class TestFlashRecordForm : public QObject
{
    Q_OBJECT

private:
    // Three flashes: "Anzeigen" at 3 ms, then "Nächstes Wort" at 4 and at 5 ms.
    void flashThreeWords(TMainFormFixture &fixture, const QByteArray &list)
    {
        fixture.start();
        fixture.load(fixture.writeList("liste.txt", list));
        for (int step = 0; step < 3; ++step) {
            fixture.form->setDisplayTimeMS(3 + step);
            fixture.click(step == 0 ? "btnDisplay" : "btnNext");
        }
    }

    // Opens the record window from the menu and runs `use` on it while it is open.
    void openRecordWindow(TMainFormFixture &fixture,
                          const std::function<void(TFlashRecordForm &)> &use)
    {
        QVERIFY2(fixture.openWindow("mnuFlashRecord", use), "the record window was not opened");
    }

private slots:
    void tableShowsTheFlashesInOrder()
    {
        TMainFormFixture fixture;
        flashThreeWords(fixture, "Haus\r\nBär\r\nMaus\r\n");
        openRecordWindow(fixture, [&](TFlashRecordForm &form) {
            const QTableView *table = form.table();
            QCOMPARE(table->model()->rowCount(), 3);
            const QStringList words = {"Haus", "Bär", "Maus"};
            for (int row = 0; row < 3; ++row) {
                QCOMPARE(cell(table, row, kRecordWordColumn), words.at(row));
                QCOMPARE(cell(table, row, kRecordRequestedColumn), QString::number(3 + row));
                // Without a display that reports its frames nobody confirms the
                // time on the screen: the table says so instead of showing the
                // program's own measure, which still counts at least the time,
                // less the display's delay that the flash takes off (1 ms at most).
                QCOMPARE(cell(table, row, kRecordOnScreenColumn),
                         QStringLiteral("nicht bestätigt"));
                QVERIFY2(
                    fixture.form->flashRecord().at(row).onScreenMS >= 3 + row - 1,
                    qPrintable(QString::number(fixture.form->flashRecord().at(row).onScreenMS)));
                // Each word had its full time.
                QCOMPARE(cell(table, row, kRecordCutShortColumn), QString());
                QCOMPARE(cell(table, row, kRecordTimingColumn), QStringLiteral("Zähler"));
                QCOMPARE(cell(table, row, kRecordConfirmationColumn), QString());
            }
            QCOMPARE(table->model()->headerData(kRecordOnScreenColumn, Qt::Horizontal).toString(),
                     QStringLiteral("Angezeigt (ms)"));
            QCOMPARE(table->model()->headerData(kRecordCutShortColumn, Qt::Horizontal).toString(),
                     QStringLiteral("Abgebrochen"));
            // Frame counts come only with the refresh-locked timing.
            QVERIFY(table->isColumnHidden(kRecordFramesPlannedColumn));
            QVERIFY(table->isColumnHidden(kRecordFramesShownColumn));
            QVERIFY(!table->isColumnHidden(kRecordOnScreenColumn));
            QVERIFY(!table->isColumnHidden(kRecordCutShortColumn));
            const auto *measurement = form.findChild<QLabel *>(QStringLiteral("lblMeasurement"));
            QVERIFY(measurement->text().startsWith(QStringLiteral("„nicht bestätigt“")));
        });
    }

    // The window opens wide enough for all its columns, no wider than the screen,
    // and keeps its size while a flash comes meanwhile.
    void windowFitsItsColumns_data()
    {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<bool>("fitsTheScreen");
        QTest::newRow("short words") << QByteArray("Haus\r\nBär\r\nMaus\r\nRad\r\n") << true;
        QTest::newRow("a long word") << QByteArray("Haus\r\nDonaudampfschifffahrtsgesellschaft\r\n"
                                                   "Maus\r\nRad\r\n")
                                     << true;
        // The record keeps a word of at most 100 characters; the window with
        // this one is wider than the screen would take.
        QTest::newRow("the widest word the record keeps")
            << QByteArray("Haus\r\n" + QByteArray(100, 'W') + "\r\nMaus\r\nRad\r\n") << false;
    }

    void windowFitsItsColumns()
    {
        QFETCH(QByteArray, list);
        QFETCH(bool, fitsTheScreen);
        TMainFormFixture fixture;
        flashThreeWords(fixture, list);
        openRecordWindow(fixture, [&](TFlashRecordForm &form) {
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            const QTableView *table = form.table();
            const QRect available = form.screen()->availableGeometry();
            QVERIFY2(form.width() <= available.width() && form.height() <= available.height(),
                     qPrintable(QStringLiteral("%1×%2 on %3×%4")
                                    .arg(form.width())
                                    .arg(form.height())
                                    .arg(available.width())
                                    .arg(available.height())));
            const QSize opened = form.size();
            const auto columnsShown = [&] {
                // Every column's right edge within the table's visible part.
                const QHeaderView *header = table->horizontalHeader();
                for (int column = 0; column < header->count(); ++column) {
                    if (table->isColumnHidden(column))
                        continue;
                    const int rightEdge =
                        header->sectionViewportPosition(column) + header->sectionSize(column);
                    if (rightEdge > table->viewport()->width())
                        return false;
                }
                return table->horizontalScrollBar()->maximum() == 0;
            };
            if (fitsTheScreen)
                QTRY_VERIFY(columnsShown());
            else
                QCOMPARE(form.width(), available.width() * 19 / 20);

            // A flash comes while the window is open: the record grows, the
            // window stays as it is.
            fixture.form->setDisplayTimeMS(3);
            fixture.click("btnNext");
            QCOMPARE(fixture.form->flashRecord().size(), qsizetype(4));
            QCoreApplication::processEvents();
            QCOMPARE(form.size(), opened);
            if (fitsTheScreen)
                QVERIFY(columnsShown());
        });
    }

    void savedFileReadsBackAsTheTable()
    {
        TMainFormFixture fixture;
        flashThreeWords(fixture, "Haus;Maus\r\nSag \"Hallo\"\r\nBär\r\n");
        const QString path = fixture.folder.filePath(QStringLiteral("protokoll.csv"));
        fixture.prompter.chosenFiles = {path};
        QList<QStringList> tableRows;
        openRecordWindow(fixture, [&](TFlashRecordForm &form) {
            const QTableView *table = form.table();
            for (int row = 0; row < table->model()->rowCount(); ++row) {
                QStringList cells;
                for (int column = 0; column < table->model()->columnCount(); ++column)
                    cells << cell(table, row, column);
                tableRows << cells;
            }
            form.findChild<QPushButton *>(QStringLiteral("btnSave"))->click();
        });
        QCOMPARE(fixture.prompter.lastDialogTitle, QStringLiteral("Anzeigeprotokoll speichern"));
        QCOMPARE(fixture.prompter.count("message"), 0);

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        const QList<QStringList> rows = readCsv(QString::fromUtf8(bytes.mid(3)));
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows.first(),
                 QStringList({"Uhrzeit", "Wort", "Angefordert (ms)", "Angezeigt (ms)",
                              "Abgebrochen", "Bilder geplant", "Bilder gezeigt", "Zeitmessung",
                              "Bestätigt durch", "Priorität erhöht", "Bewertung", "Zu breit",
                              "Silbenfarben"}));
        QCOMPARE(tableRows.size(), 3);
        QCOMPARE(rows.mid(1), tableRows);
        QCOMPARE(rows.at(1).at(1), QStringLiteral("Haus;Maus"));
        QCOMPARE(rows.at(2).at(1), QStringLiteral("Sag \"Hallo\""));
        QCOMPARE(folderEntries(fixture.folder.path()), QStringList({"liste.txt", "protokoll.csv"}));
    }

    void failedSaveLeavesNothing_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("folder is a file") << QStringLiteral("liste.txt/protokoll.csv");
        QTest::newRow("folder missing") << QStringLiteral("fehlt/protokoll.csv");
        QTest::newRow("name of a folder") << QStringLiteral("ordner");
    }

    void failedSaveLeavesNothing()
    {
        QFETCH(QString, target);
        TMainFormFixture fixture;
        flashThreeWords(fixture, "Haus\r\nBär\r\nMaus\r\n");
        QVERIFY(QDir(fixture.folder.path()).mkdir(QStringLiteral("ordner")));
        const QStringList before = folderEntries(fixture.folder.path());
        const QString path = fixture.folder.filePath(target);
        fixture.prompter.chosenFiles = {path};
        openRecordWindow(fixture, [&](TFlashRecordForm &form) {
            form.findChild<QPushButton *>(QStringLiteral("btnSave"))->click();
        });
        QCOMPARE(fixture.prompter.count("message"), 1);
        const TScriptedPrompter::Shown &message = fixture.prompter.shown.last();
        QCOMPARE(message.icon, TPrompter::Icon::Error);
        QCOMPARE(message.caption, QStringLiteral("Anzeigeprotokoll speichern"));
        QVERIFY2(message.text.startsWith(
                     QStringLiteral("Das Anzeigeprotokoll kann nicht als „%1“ gespeichert werden.")
                         .arg(QDir::toNativeSeparators(path))),
                 qPrintable(message.text));
        QCOMPARE(folderEntries(fixture.folder.path()), before);
        QVERIFY(folderEntries(fixture.folder.filePath(QStringLiteral("ordner"))).isEmpty());
        QFile list(fixture.folder.filePath(QStringLiteral("liste.txt")));
        QVERIFY(list.open(QIODevice::ReadOnly));
        QCOMPARE(list.readAll(), QByteArray("Haus\r\nBär\r\nMaus\r\n"));
    }

    void cancelledSaveWritesNothing()
    {
        TMainFormFixture fixture;
        flashThreeWords(fixture, "Haus\r\nBär\r\nMaus\r\n");
        const QStringList before = folderEntries(fixture.folder.path());
        fixture.prompter.clear();
        openRecordWindow(fixture, [&](TFlashRecordForm &form) {
            form.findChild<QPushButton *>(QStringLiteral("btnSave"))->click();
        });
        QCOMPARE(fixture.prompter.count("file"), 1);
        QCOMPARE(fixture.prompter.lastDialogTitle, QStringLiteral("Anzeigeprotokoll speichern"));
        QCOMPARE(fixture.prompter.count("message"), 0);
        QCOMPARE(folderEntries(fixture.folder.path()), before);
    }

    // Something happens 20 ms into a flash of Wort1 that is asked for 1500 ms.
    // Each flash is recorded once, when it has ended, with the time its own word
    // was on the screen: up to the moment the word was blanked, by whatever.
    void flashInterruptedEarly_data()
    {
        QTest::addColumn<QString>("during");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("a flash inside it") << "next" << QStringList({"Wort2", "Wort1"});
        QTest::newRow("a dialog") << "dialog" << QStringList({"Wort1"});
        QTest::newRow("closing the window") << "close" << QStringList({"Wort1"});
    }

    void flashInterruptedEarly()
    {
        QFETCH(QString, during);
        QFETCH(QStringList, words);
        TMainFormFixture fixture;
        fixture.start();
        fixture.load(fixture.writeNumberedList("liste.txt", 3));
        constexpr int kRequestedMS = 1500;
        fixture.form->setDisplayTimeMS(kRequestedMS);
        QTimer::singleShot(20, fixture.form.get(), [&] {
            if (during == "next") {
                fixture.form->setDisplayTimeMS(2);
                fixture.click("btnNext");
            } else if (during == "dialog") {
                QDialog dialog(fixture.form.get());
                QTimer::singleShot(50, &dialog, &QDialog::reject);
                dialog.exec();
            } else {
                fixture.form->close();
            }
        });
        fixture.click("btnDisplay");

        const TFlashRecord &record = fixture.form->flashRecord();
        QCOMPARE(record.size(), qsizetype(words.size()));
        for (qsizetype row = 0; row < record.size(); ++row)
            QCOMPARE(record.at(row).word, words.at(row));
        const TFlashRecordEntry &outer = record.at(record.size() - 1);
        QCOMPARE(outer.requestedMS, kRequestedMS);
        // Blanked about 20 ms in; the flash itself went on until its time was up
        // (except when the window closed).
        QVERIFY2(outer.onScreenMS > 0 && outer.onScreenMS < kRequestedMS - 1,
                 qPrintable(QString::number(outer.onScreenMS)));
        QVERIFY(outer.cutShort);
        if (record.size() == 2) {
            const TFlashRecordEntry &inner = record.at(0);
            QCOMPARE(inner.requestedMS, 2);
            QVERIFY(inner.onScreenMS >= 1);
            QVERIFY(!inner.cutShort);
            // The outer word came first: the time of day is each word's onset
            // (counted round midnight).
            const int innerLater = (outer.shownAt.msecsTo(inner.shownAt) + 86'400'000) % 86'400'000;
            QVERIFY2(innerLater < 60'000, qPrintable(QString::number(innerLater)));
        }
        // The window says which word went early (a closed window opens nothing).
        if (during == "close")
            return;
        openRecordWindow(fixture, [&](TFlashRecordForm &form) {
            const QAbstractItemModel *model = form.table()->model();
            const int last = model->rowCount() - 1;
            QCOMPARE(model->index(last, kRecordCutShortColumn).data().toString(),
                     QStringLiteral("ja"));
            QCOMPARE(model->index(last, kRecordCutShortColumn).data(Qt::TextAlignmentRole).toInt(),
                     int(Qt::AlignVCenter | Qt::AlignLeft));
            for (int row = 0; row < last; ++row)
                QCOMPARE(model->index(row, kRecordCutShortColumn).data().toString(), QString());
        });
    }
};

QTEST_MAIN(TestFlashRecordForm)
#include "tst_flashrecordform.moc"
