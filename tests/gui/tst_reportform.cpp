/*
 * Tests the progress report from stored sessions to finished pages. Sessions are written to the
 * history store before the main form starts; a menu item then opens the dialog, and a handler
 * registered under the window's class name works it while it is open. Handlers therefore have to
 * be registered before the trigger, and what they gather is checked after it. The PDF is turned
 * back into text and compared with values worked out from the prepared sessions. Each test that
 * opens the form has a fixture of its own, while the layout test paints on an image without any
 * window.
 */
#include "THistoryFixture.h"
#include "frmHistory/THistoryReportForm.h"
#include "frmHistory/THistoryReportLayout.h"

#include <QDateEdit>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

// The progress report: "Übung → Bericht…" and "Bericht…" in the history
// window, its period, the names it remembers, the PDF it saves and what it
// prints, read back with poppler's pdftotext and pdfinfo; the dialog by keys.
namespace {

// The -layout option keeps the cells of a table row on one line, and "-" sends the text to
// standard output. A tool that does not start or takes longer than 30 seconds gives an empty
// string, so a search for expected text then fails.
QString pdfText(const QString &path)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!process.waitForFinished(30000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Takes the number from the line "Pages:" of pdfinfo, so "Pages:   3" gives 3. Failure is -1 and
// not 0 or 1, which no page check below can mistake for a real count.
int pdfPages(const QString &path)
{
    QProcess process;
    process.start(QStringLiteral("pdfinfo"), {path});
    if (!process.waitForFinished(30000))
        return -1;
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
            .match(QString::fromUtf8(process.readAllStandardOutput()));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

bool popplerThere()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty();
}

} // namespace

// A failed QCOMPARE or QVERIFY inside a handler returns from that lambda alone. The test is marked
// as failed but goes on after the trigger, so results the handler should have set are checked
// there again.
class TestReportForm : public QObject
{
    Q_OBJECT

private:
    // Lena's sessions, one a day from 1 October 2026, each with a wrong word.
    std::vector<THistorySession> prepare(THistoryFixture &fixture, int count)
    {
        // The store is closed when this method returns, before the callers start the form. Any
        // failed write gives an empty list, which a caller can tell by its size.
        std::unique_ptr<THistoryStore> store = fixture.openStore();
        THistoryReader reader;
        reader.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        reader.name = QStringLiteral("Lena K.");
        if (!store->addReader(reader))
            return {};
        std::vector<THistorySession> sessions;
        for (int day = 0; day < count; ++day) {
            // The threshold falls by 4 ms a day from 600 ms, so the expected sentences can be
            // worked out: 592 ms on 3 October (day 2), 556 ms on 12 October (day 11). It would
            // reach zero at day 150, beyond the 120 sessions of the longest test.
            THistorySession session =
                preparedSession(reader.id, QDateTime(QDate(2026, 10, 1).addDays(day), QTime(9, 30)),
                                600.0 - 4 * day, 30, 10);
            session.listFile =
                day % 2 ? QStringLiteral("zweisilbig.txt") : QStringLiteral("dreisilbig.txt");
            if (!store->writeSession(session) ||
                !store->writeFlash(
                    preparedFlash(session, 1, QStringLiteral("Schrank"), TReadingMark::Wrong)))
                return {};
            sessions.push_back(session);
        }
        return sessions;
    }

    // Saves the dialog's report as a PDF in the test's folder; its path.
    QString savePdf(THistoryFixture &fixture, THistoryReportForm &report, const QString &name)
    {
        const QString path = fixture.folder.filePath(name);
        // The answer to the file dialog has to be queued before the click, because the click
        // already asks for the file. The path is returned whether or not a file was written;
        // reading it back shows that.
        fixture.prompter.chosenFiles.append(path);
        report.findChild<QPushButton *>(QStringLiteral("btnSavePdf"))->click();
        return path;
    }

    // The dates of the table's rows, in the order of the text. Only a date followed by 09:30, the
    // time prepare() gives its sessions, is taken, so the dates of the heading and the summary,
    // which have no time, are not counted.
    static QStringList days(const QString &text)
    {
        QStringList found;
        QRegularExpressionMatchIterator match =
            QRegularExpression(QStringLiteral("(\\d\\d\\.\\d\\d\\.20\\d\\d) 09:30"))
                .globalMatch(text);
        while (match.hasNext())
            found << match.next().captured(1);
        return found;
    }

private slots:
    // Runs before each test function, so without the tools each one is reported as skipped rather
    // than failed.
    void init()
    {
        if (!popplerThere())
            QSKIP("pdftotext and pdfinfo (poppler-utils) are needed to read the report back");
    }

    void reportOfTheLastTenSessions()
    {
        THistoryFixture fixture;
        const std::vector<THistorySession> sessions = prepare(fixture, 12);
        QCOMPARE(sessions.size(), std::size_t(12));
        fixture.start();
        fixture.chooseReader(QStringLiteral("Lena K."));
        QString path;
        fixture.windows.insert(QStringLiteral("THistoryReportForm"), [&](QDialog &dialog) {
            auto &report = static_cast<THistoryReportForm &>(dialog);
            QCOMPARE(report.windowTitle(), QStringLiteral("Bericht: Lena K."));
            // The last ten of the twelve prepared; the session just begun has no
            // word and is not one of them.
            QCOMPARE(report.fromEdit()->date(), QDate(2026, 10, 3));
            QCOMPARE(report.toEdit()->date(), QDate(2026, 10, 12));
            QCOMPARE(report.findChild<QLabel *>(QStringLiteral("lblSessions"))->text(),
                     QStringLiteral("10 Sitzungen"));
            QCOMPARE(report.findChild<QLineEdit *>(QStringLiteral("edtPractice"))->text(),
                     QString());
            report.findChild<QLineEdit *>(QStringLiteral("edtPractice"))
                ->setText(QStringLiteral("Praxis am Markt"));
            report.findChild<QLineEdit *>(QStringLiteral("edtTherapist"))
                ->setText(QStringLiteral("Maria Sommer"));
            report.findChild<QPlainTextEdit *>(QStringLiteral("memRemarks"))
                ->setPlainText(QStringLiteral("Liest zweisilbige Wörter sicher."));
            path = savePdf(fixture, report, QStringLiteral("bericht.pdf"));
        });
        fixture.trigger("mnuReport");
        // Still empty if a check in the handler failed before the PDF was saved, or if the dialog
        // did not open.
        QVERIFY(!path.isEmpty());
        QCOMPARE(fixture.prompter.count(QStringLiteral("message")), 0);
        QCOMPARE(fixture.prompter.lastDialogTitle, QStringLiteral("Als PDF speichern"));
        QVERIFY(readAll(path).startsWith("%PDF-"));

        const QString text = pdfText(path);
        // Sentences as words with single spaces, wherever the lines break.
        const QString flat = text.simplified();
        QVERIFY2(flat.contains(QStringLiteral("Bericht zum Lesetraining: Lena K.")),
                 qPrintable(text));
        QVERIFY(flat.contains(QStringLiteral("Zeitraum: 03.10.2026 bis 12.10.2026")));
        QVERIFY(flat.contains(QStringLiteral("Praxis: Praxis am Markt")));
        QVERIFY(flat.contains(QStringLiteral("Therapeutin: Maria Sommer")));
        QVERIFY(flat.contains(QStringLiteral("Liest zweisilbige Wörter sicher.")));
        QVERIFY(flat.contains(QStringLiteral("In 10 Sitzungen vom 03.10.2026 bis zum 12.10.2026")));
        // From 592 to 556 ms is 36 ms less, and 36 / 592 is 6.08 %, rounded to 6. The sign is the
        // typographic minus, not a hyphen.
        QVERIFY(
            flat.contains(QStringLiteral("Die Schwelle sank von 592 ms am 03.10.2026 auf 556 ms "
                                         "am 12.10.2026 (−6 %).")));
        // One wrong "Schrank" in each prepared session makes 10 for the period; the two sessions
        // before it would make 12. The table's gap between word and number is a single space in
        // the simplified text.
        QVERIFY(flat.contains(QStringLiteral("Schrank 10")));
        // Every session of the period in the table, and none outside it.
        QStringList expected;
        for (int day = 3; day <= 12; ++day)
            expected << QStringLiteral("%1.10.2026").arg(day, 2, 10, QLatin1Char('0'));
        QCOMPARE(days(text), expected);
        const int pages = pdfPages(path);
        QVERIFY(pages >= 1);
        for (int page = 1; page <= pages; ++page)
            QCOMPARE(flat.count(QStringLiteral("Seite %1 von %2").arg(page).arg(pages)), 1);
        // Together with the loop this rules out a page number outside the range or a second footer
        // on a page.
        QCOMPARE(flat.count(QStringLiteral("Seite ")), pages);

        // What was typed is what the settings file keeps, after every other key.
        fixture.form->close();
        // The file ends with a line break, so split() leaves an empty last piece: the last two
        // keys are at size - 2 and size - 3. trimmed() takes off the carriage return.
        const QList<QByteArray> lines =
            readAll(fixture.folder.filePath(QStringLiteral("tarvenau.ini"))).split('\n');
        QVERIFY(lines.size() > 3);
        QCOMPARE(lines[lines.size() - 3].trimmed(), QByteArray("ReportPractice=Praxis am Markt"));
        QCOMPARE(lines[lines.size() - 2].trimmed(), QByteArray("ReportTherapist=Maria Sommer"));
        // The next run starts with them.
        fixture.form.reset();
        // The old form is destroyed by now, so the names can only come from the settings file.
        fixture.start();
        fixture.chooseReader(QStringLiteral("Lena K."));
        QStringList names;
        fixture.windows.insert(QStringLiteral("THistoryReportForm"), [&](QDialog &dialog) {
            names << dialog.findChild<QLineEdit *>(QStringLiteral("edtPractice"))->text()
                  << dialog.findChild<QLineEdit *>(QStringLiteral("edtTherapist"))->text();
        });
        fixture.trigger("mnuReport");
        QCOMPARE(names,
                 (QStringList{QStringLiteral("Praxis am Markt"), QStringLiteral("Maria Sommer")}));
    }

    void longPeriodGoesOverPages()
    {
        THistoryFixture fixture;
        QCOMPARE(prepare(fixture, 120).size(), std::size_t(120));
        fixture.start();
        bool opened = false;
        QString path;
        // Two windows are nested here: the history window's handler clicks its button, and the
        // report dialog opens and is worked before that click returns.
        fixture.windows.insert(QStringLiteral("THistoryForm"), [&](QDialog &history) {
            history.findChild<QPushButton *>(QStringLiteral("btnReport"))->click();
        });
        fixture.windows.insert(QStringLiteral("THistoryReportForm"), [&](QDialog &dialog) {
            opened = true;
            auto &report = static_cast<THistoryReportForm &>(dialog);
            // The dialog starts with the last ten sessions, so the beginning is moved back to the
            // first one. The end stays as it is, on the last session: 1 October and 119 days is 28
            // January 2027.
            report.fromEdit()->setDate(QDate(2026, 10, 1));
            path = savePdf(fixture, report, QStringLiteral("lang.pdf"));
        });
        // From the history window, with no reader chosen: the reader it shows.
        fixture.trigger("mnuHistory");
        QVERIFY(opened);
        const QString text = pdfText(path);
        QCOMPARE(days(text).size(), 120);
        QCOMPARE(days(text).first(), QStringLiteral("01.10.2026"));
        QCOMPARE(days(text).last(), QStringLiteral("28.01.2027"));
        const int pages = pdfPages(path);
        QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
        const QString flat = text.simplified();
        // The total has to be known before the first footer is painted, so each page must name the
        // same last page.
        for (int page = 1; page <= pages; ++page)
            QCOMPARE(flat.count(QStringLiteral("Seite %1 von %2").arg(page).arg(pages)), 1);
        // The table's header on every page it goes on.
        QVERIFY(text.count(QStringLiteral("Zeitmessung")) >= pages - 1);
    }

    void periodWithoutSession()
    {
        THistoryFixture fixture;
        prepare(fixture, 3);
        fixture.start();
        fixture.chooseReader(QStringLiteral("Lena K."));
        QString path;
        fixture.windows.insert(QStringLiteral("THistoryReportForm"), [&](QDialog &dialog) {
            auto &report = static_cast<THistoryReportForm &>(dialog);
            report.fromEdit()->setDate(QDate(2026, 11, 1));
            report.toEdit()->setDate(QDate(2026, 11, 30));
            // Read right after the dates are set, so the label has to follow the fields at once.
            // The prepared sessions end on 3 October, before this period.
            QCOMPARE(report.findChild<QLabel *>(QStringLiteral("lblSessions"))->text(),
                     QStringLiteral("keine Sitzung"));
            path = savePdf(fixture, report, QStringLiteral("leer.pdf"));
        });
        fixture.trigger("mnuReport");
        const QString text = pdfText(path);
        QVERIFY2(text.simplified().contains(QStringLiteral(
                     "Von Lena K. gab es vom 01.11.2026 bis zum 30.11.2026 keine Sitzung.")),
                 qPrintable(text));
        // This column heading stands for the whole table, which is left out when there is nothing
        // to list.
        QVERIFY(!text.contains(QStringLiteral("Zeitmessung")));
        QCOMPARE(pdfPages(path), 1);
        QVERIFY(text.contains(QStringLiteral("Seite 1 von 1")));
    }

    void printing()
    {
        THistoryFixture fixture;
        prepare(fixture, 4);
        fixture.start();
        fixture.chooseReader(QStringLiteral("Lena K."));
        const QString path = fixture.folder.filePath(QStringLiteral("gedruckt.pdf"));
        bool asked = false;
        fixture.windows.insert(QStringLiteral("THistoryReportForm"), [&](QDialog &dialog) {
            dialog.findChild<QPushButton *>(QStringLiteral("btnPrint"))->click();
        });
        // The print dialog: the printer it offers writes to a file here.
        fixture.windows.insert(QStringLiteral("QPrintDialog"), [&](QDialog &dialog) {
            asked = true;
            // The printer belongs to the report's print job, so what is set here decides where the
            // pages go. A4 has to be set before the dialog opens.
            QPrinter *printer = static_cast<QPrintDialog &>(dialog).printer();
            QCOMPARE(printer->pageLayout().pageSize().id(), QPageSize::A4);
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(path);
            // "Drucken" without the dialog taking its own choice of printer.
            dialog.done(QDialog::Accepted);
        });
        fixture.trigger("mnuReport");
        QVERIFY(asked);
        const QString text = pdfText(path);
        QVERIFY2(text.contains(QStringLiteral("Bericht zum Lesetraining: Lena K.")),
                 qPrintable(text));
        // The four prepared and the session just begun, which has no word yet.
        QCOMPARE(days(text).size(), 4);
        // If pdfinfo fails, this looks for "Seite 1 von -1", which the report does not contain.
        QVERIFY(text.contains(QStringLiteral("Seite 1 von %1").arg(pdfPages(path))));
    }

    void byKeys()
    {
        THistoryFixture fixture;
        prepare(fixture, 2);
        fixture.start();
        fixture.chooseReader(QStringLiteral("Lena K."));
        QStringList focused;
        bool printAsked = false;
        fixture.windows.insert(QStringLiteral("QPrintDialog"), [&](QDialog &print) {
            printAsked = true;
            print.reject();
        });
        fixture.windows.insert(QStringLiteral("THistoryReportForm"), [&](QDialog &dialog) {
            dialog.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&dialog));
            // An active window may not have its focus yet, and the keys below go to the focused
            // widget.
            QTRY_VERIFY(dialog.isAncestorOf(QApplication::focusWidget()));
            // Tab goes through every field and button, the remarks included (and
            // through the day, month and year of a date).
            for (int step = 0; step < 16 && focused.size() < 8; ++step) {
                QWidget *widget = QApplication::focusWidget();
                const QString name = widget ? widget->objectName() : QString();
                // A date field keeps the focus while Tab moves through its parts, so a name
                // repeated in a row is noted once.
                if (focused.isEmpty() || focused.last() != name)
                    focused << name;
                QTest::keyClick(widget, Qt::Key_Tab);
            }
            // Each field's access key.
            const QList<std::pair<Qt::Key, QString>> keys{
                {Qt::Key_V, QStringLiteral("dteFrom")},
                {Qt::Key_B, QStringLiteral("dteTo")},
                {Qt::Key_R, QStringLiteral("edtPractice")},
                {Qt::Key_T, QStringLiteral("edtTherapist")},
                {Qt::Key_M, QStringLiteral("memRemarks")}};
            // The key is sent to whichever widget has the focus, so each access key also has to
            // work from the field before it, the text fields included.
            for (const auto &[key, name] : keys) {
                QTest::keyClick(QApplication::focusWidget(), key, Qt::AltModifier);
                QCOMPARE(QApplication::focusWidget()->objectName(), name);
            }
            // No file chosen, as when the file dialog is cancelled: Alt+P has to ask, but nothing
            // is saved.
            fixture.prompter.chosenFiles.append(std::nullopt);
            // A button's access key clicks it a moment later.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::AltModifier);
            QTRY_COMPARE(fixture.prompter.lastDialogTitle, QStringLiteral("Als PDF speichern"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::AltModifier);
            QTRY_VERIFY(printAsked);
            QTest::keyClick(&dialog, Qt::Key_Escape);
            QVERIFY(!dialog.isVisible());
        });
        fixture.trigger("mnuReport");
        // Compared out here so that a difference ends the test function itself.
        QCOMPARE(focused,
                 (QStringList{QStringLiteral("dteFrom"), QStringLiteral("dteTo"),
                              QStringLiteral("edtPractice"), QStringLiteral("edtTherapist"),
                              QStringLiteral("memRemarks"), QStringLiteral("btnSavePdf"),
                              QStringLiteral("btnPrint"), QStringLiteral("btnClose")}));
    }

    void menuOnlyWithAReader()
    {
        THistoryFixture fixture;
        prepare(fixture, 1);
        fixture.start();
        QMenu *menu = fixture.form->findChild<QMenu *>(QStringLiteral("mnuExercise"));
        QAction *report = fixture.action("mnuReport");
        QVERIFY(report);
        // Emitting the signal stands in for opening the menu, so the item's state can be brought
        // up to date without a popup on the screen. It is repeated after each change, before the
        // state is looked at.
        emit menu->aboutToShow();
        QVERIFY(!report->isEnabled());
        fixture.chooseReader(QStringLiteral("Lena K."));
        emit menu->aboutToShow();
        QVERIFY(report->isEnabled());
        fixture.trigger("mnuEndSession");
        emit menu->aboutToShow();
        QVERIFY(!report->isEnabled());
    }

    // The layout alone: the pages of an image are those of the PDF.
    void layoutOnAnImage()
    {
        THistoryReport report;
        report.title = QStringLiteral("Bericht zum Lesetraining: Ben");
        report.summary << QStringLiteral("Von Ben gab es am 01.01.2026 keine Sitzung.");
        report.footer = QStringLiteral("Tarvenau");
        // 200 lines on a page 842 pixels high would leave about 4 pixels a line, so the remarks
        // must run on to a second page.
        for (int line = 0; line < 200; ++line)
            report.remarks += QStringLiteral("Zeile %1\n").arg(line);
        // An A4 page at 72 dots per inch: 2835 dots per metre times 0.21 m and 0.297 m gives 595
        // and 842 pixels. The layout measures with this resolution, so it is set before the layout
        // is made.
        QImage page(595, 842, QImage::Format_RGB32);
        page.setDotsPerMeterX(2835);
        page.setDotsPerMeterY(2835);
        // A new QImage has undefined pixels, which could pass for ink below.
        page.fill(Qt::white);
        const THistoryReportLayout layout(report, page);
        QVERIFY(layout.pageCount() > 1);
        QPainter painter(&page);
        layout.paintPage(painter, 0);
        painter.end();
        // The title in ink at the top.
        bool inked = false;
        // Looks through the top 30 rows, about 10.6 mm, and stops at the first dark pixel. White
        // has a grey value of 255, so anything under 100 was painted.
        for (int x = 0; x < page.width() && !inked; ++x)
            for (int y = 0; y < 30 && !inked; ++y)
                inked = qGray(page.pixel(x, y)) < 100;
        QVERIFY(inked);
    }
};

QTEST_MAIN(TestReportForm)
#include "tst_reportform.moc"
