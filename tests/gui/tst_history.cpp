#include "../history/RawSqlite.h"
#include "TMainFormFixture.h"
#include "core/HistoryText.h"
#include "frmEvaluation/TEvaluationForm.h"
#include "frmHistory/THistoryChart.h"
#include "frmHistory/THistoryDatabaseForm.h"
#include "frmHistory/THistoryForm.h"
#include "frmMain/TReaderSession.h"
#include "frmMain/TStatusBar.h"
#include "frmReaders/TReadersForm.h"
#include "history/HistoryStore.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QUuid>
#include <QXYSeries>
#include <QtTest>

#include <functional>

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QList<QPointF> points(const QChart &chart, const char *name)
{
    for (QAbstractSeries *series : chart.series())
        if (series->objectName() == QLatin1String(name))
            return static_cast<QXYSeries *>(series)->points();
    return {};
}

// A main window whose history is a database file in the test's folder, and the
// windows it opens, each handled by the script for its class while it is open.
class THistoryFixture : public TMainFormFixture
{
public:
    THistoryFixture()
    {
        databasePath = folder.filePath(QStringLiteral("verlauf.sqlite"));
        QFile settings(folder.filePath(QStringLiteral("tarvenau.ini")));
        if (settings.open(QIODevice::WriteOnly))
            settings.write("[LastSettings]\r\nHistoryFile=" + databasePath.toUtf8() + "\r\n");
        dialogScript = [this](QDialog &dialog) {
            const auto handler =
                windows.constFind(QString::fromLatin1(dialog.metaObject()->className()));
            if (handler == windows.constEnd())
                return int(QDialog::Rejected);
            dialog.show();
            (*handler)(dialog);
            // Closed by its script with its own result; left open: cancelled.
            return dialog.isVisible() ? int(QDialog::Rejected) : dialog.result();
        };
    }

    // A connection of the test's own to the same database.
    std::unique_ptr<THistoryStore> openStore()
    {
        THistoryConnection connection;
        connection.localPath = databasePath;
        return openHistoryStore(connection, QStringLiteral("test-%1").arg(++FConnections));
    }

    void startWithList(int words = 10)
    {
        start();
        load(writeNumberedList(QStringLiteral("liste.txt"), words));
    }

    // Chooses the reader of that name in "Leser wählen…", making them first
    // when there is none.
    void chooseReader(const QString &name)
    {
        windows.insert(QStringLiteral("TReadersForm"), [this, name](QDialog &dialog) {
            auto &readers = static_cast<TReadersForm &>(dialog);
            int row = -1;
            for (int index = 0; index < int(readers.readers().size()); ++index)
                if (readers.readers()[std::size_t(index)].name == name)
                    row = index;
            if (row < 0) {
                prompter.texts.append(name);
                readers.findChild<QPushButton *>(QStringLiteral("btnNew"))->click();
            } else {
                readers.list()->setCurrentRow(row);
            }
            readers.findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
        });
        trigger("mnuChooseReader");
        windows.remove(QStringLiteral("TReadersForm"));
    }

    QString historyPanel() const
    {
        return form->findChild<TStatusBar *>(QStringLiteral("stbMain"))->historyPanelText();
    }

    const THistoryReader *findReader(const std::vector<THistoryReader> &readers,
                                     const QString &name)
    {
        for (const THistoryReader &reader : readers)
            if (reader.name == name)
                return &reader;
        return nullptr;
    }

    QString databasePath;
    QHash<QString, std::function<void(QDialog &)>> windows;

private:
    int FConnections = 0;
};

THistorySession preparedSession(const QString &readerId, const QDateTime &start,
                                std::optional<double> threshold, int right, int wrong)
{
    THistorySession session;
    session.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    session.readerId = readerId;
    session.start = start;
    session.end = start.addSecs(600);
    session.listFile = QStringLiteral("Tiere.txt");
    session.displayTimeAtStartMS = 250;
    session.displayTimeAtEndMS = 170;
    session.adaptDisplayTime = true;
    session.shown = right + wrong + 2;
    session.right = right;
    session.wrong = wrong;
    session.thresholdMS = threshold;
    return session;
}

THistoryFlash preparedFlash(const THistorySession &session, std::uint64_t number,
                            const QString &word, TReadingMark mark)
{
    THistoryFlash flash;
    flash.sessionId = session.id;
    flash.exerciseFlash = number;
    flash.shownAt = session.start.addSecs(qint64(number) * 5);
    flash.word = word;
    flash.listFile = session.listFile;
    flash.requestedMS = 250;
    flash.onScreenMS = 250;
    flash.confirmedBy = TFlashConfirmation::Screen;
    flash.mark = mark;
    return flash;
}

} // namespace

// Readers and their sessions from the main window: choosing, renaming and
// deleting readers, the session's flashes and marks in the database, the
// history window and its saves, the database's settings.
class TestHistory : public QObject
{
    Q_OBJECT

private slots:
    void withoutAReaderNothingIsOpened()
    {
        THistoryFixture fixture;
        fixture.startWithList();
        fixture.click("btnDisplay");
        fixture.click("btnNext");
        QVERIFY(fixture.historyPanel().isEmpty());
        QVERIFY(!fixture.action("mnuEndSession")->isEnabled());
        QVERIFY(fixture.form->close());
        QVERIFY(!QFile::exists(fixture.databasePath));
        QVERIFY(!QFile::exists(fixture.databasePath + QStringLiteral(".pending")));
        QCOMPARE(fixture.prompter.shown.size(), 1); // the open dialog only
    }

    void readerNamesAreChecked_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("readers");
        QTest::newRow("empty") << ""
                               << "ein leerer Name ist nicht möglich" << QStringList{"Anna"};
        QTest::newRow("blanks") << "   "
                                << "ein leerer Name ist nicht möglich" << QStringList{"Anna"};
        QTest::newRow("taken") << "Anna"
                               << "Es gibt schon einen Leser „Anna“" << QStringList{"Anna"};
        QTest::newRow("trimmed") << "  Bernd  "
                                 << "" << QStringList{"Anna", "Bernd"};
        QTest::newRow("awkward") << "O'Neil; \"Ü\" 🙂"
                                 << "" << QStringList{"Anna", "O'Neil; \"Ü\" 🙂"};
    }
    void readerNamesAreChecked()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(QStringList, readers);
        THistoryFixture fixture;
        fixture.start();
        fixture.chooseReader(QStringLiteral("Anna"));
        fixture.prompter.clear();
        fixture.windows.insert(QStringLiteral("TReadersForm"), [&](QDialog &dialog) {
            // A name that cannot be taken is asked for again; then cancelled.
            fixture.prompter.texts = {typed};
            dialog.findChild<QPushButton *>(QStringLiteral("btnNew"))->click();
            QStringList names;
            for (const THistoryReader &reader : static_cast<TReadersForm &>(dialog).readers())
                names << reader.name;
            names.sort();
            QCOMPARE(names, readers);
        });
        fixture.trigger("mnuChooseReader");
        if (message.isEmpty()) {
            QCOMPARE(fixture.prompter.count(QStringLiteral("message")), 0);
            QCOMPARE(fixture.prompter.count(QStringLiteral("text")), 1);
        } else {
            QCOMPARE(fixture.prompter.count(QStringLiteral("message")), 1);
            QVERIFY2(fixture.prompter.shown.at(1).text.contains(message),
                     qPrintable(fixture.prompter.shown.at(1).text));
            QCOMPARE(fixture.prompter.count(QStringLiteral("text")), 2);
        }
        // Cancelled: the reader chosen before stays.
        QCOMPARE(fixture.historyPanel(), QStringLiteral("Leser: Anna"));
        std::unique_ptr<THistoryStore> store = fixture.openStore();
        QCOMPARE(int(store->readers().size()), int(readers.size()));
    }

    void readersAreRenamedAndDeleted()
    {
        THistoryFixture fixture;
        fixture.startWithList();
        fixture.chooseReader(QStringLiteral("Bernd"));
        fixture.chooseReader(QStringLiteral("Anna"));
        fixture.click("btnDisplay");
        fixture.click("btnNext");
        QCOMPARE(fixture.historyPanel(), QStringLiteral("Leser: Anna"));

        fixture.prompter.clear();
        fixture.windows.insert(QStringLiteral("TReadersForm"), [&](QDialog &dialog) {
            auto &readers = static_cast<TReadersForm &>(dialog);
            // The chosen reader is selected, and as the newest session's first.
            QCOMPARE(readers.list()->currentRow(), 0);
            QCOMPARE(readers.readers().front().name, QStringLiteral("Anna"));
            fixture.prompter.texts = {QStringLiteral("Anna M.")};
            readers.findChild<QPushButton *>(QStringLiteral("btnRename"))->click();
            QCOMPARE(readers.readers().front().name, QStringLiteral("Anna M."));

            readers.list()->setCurrentRow(1);
            QCOMPARE(readers.readers()[1].name, QStringLiteral("Bernd"));
            fixture.prompter.answers = {false};
            readers.findChild<QPushButton *>(QStringLiteral("btnDelete"))->click();
            QCOMPARE(int(readers.readers().size()), 2);
            fixture.prompter.answers = {true};
            readers.findChild<QPushButton *>(QStringLiteral("btnDelete"))->click();
            QCOMPARE(int(readers.readers().size()), 1);
        });
        fixture.trigger("mnuChooseReader");
        // Bernd's session ended when Anna was chosen: it is one with no words.
        const QList<TScriptedPrompter::Shown> questions = fixture.prompter.shown;
        QCOMPARE(fixture.prompter.count(QStringLiteral("question")), 2);
        for (const TScriptedPrompter::Shown &shown : questions)
            if (shown.kind == QLatin1String("question")) {
                QCOMPARE(shown.caption, QStringLiteral("Leser löschen"));
                QVERIFY2(shown.text.startsWith(QStringLiteral(
                             "Den Leser „Bernd“ mit 1 Sitzung und 0 angezeigten Wörtern "
                             "endgültig löschen?")),
                         qPrintable(shown.text));
            }
        // Renamed while chosen: the console follows.
        QCOMPARE(fixture.historyPanel(), QStringLiteral("Leser: Anna M."));

        // Deleting the chosen reader ends their session with them.
        fixture.prompter.clear();
        fixture.windows.insert(QStringLiteral("TReadersForm"), [&](QDialog &dialog) {
            fixture.prompter.answers = {true};
            dialog.findChild<QPushButton *>(QStringLiteral("btnDelete"))->click();
        });
        fixture.trigger("mnuChooseReader");
        QVERIFY2(fixture.prompter.shown.value(0).text.contains(
                     QStringLiteral("„Anna M.“ mit 1 Sitzung und 2 angezeigten Wörtern")),
                 qPrintable(fixture.prompter.shown.value(0).text));
        QVERIFY(fixture.historyPanel().isEmpty());
        QVERIFY(!fixture.form->readerSession().session());
        QVERIFY(fixture.form->exercise().isEmpty());
        fixture.click("btnNext");
        QVERIFY(fixture.form->close());
        std::unique_ptr<THistoryStore> store = fixture.openStore();
        QVERIFY(store->readers().empty());
    }

    // A new session starts the exercise afresh; its flashes, a mark given while
    // the word was shown and one corrected later reach the database.
    void sessionKeepsFlashesAndMarks()
    {
        THistoryFixture fixture;
        fixture.startWithList();
        fixture.click("btnDisplay");
        fixture.trigger("mnuMarkRight");
        QCOMPARE(fixture.form->exercise().counts().right, qsizetype(1));

        fixture.chooseReader(QStringLiteral("Anna"));
        QVERIFY(fixture.form->exercise().isEmpty());
        QCOMPARE(fixture.form->exercise().counts().right, qsizetype(0));
        QCOMPARE(fixture.historyPanel(), QStringLiteral("Leser: Anna"));
        QVERIFY(fixture.action("mnuEndSession")->isEnabled());

        fixture.click("btnNext"); // Wort2
        fixture.trigger("mnuMarkRight");
        fixture.click("btnNext"); // Wort3
        fixture.trigger("mnuMarkWrong");
        // Marked while on the screen.
        fixture.form->setDisplayTimeMS(200);
        QTimer::singleShot(60, fixture.form.get(), [&] { fixture.trigger("mnuMarkRight"); });
        fixture.click("btnNext"); // Wort4
        // Corrected after it went.
        fixture.trigger("mnuMarkWrong");
        QCOMPARE(fixture.form->exercise().counts().wrong, qsizetype(2));
        fixture.trigger("mnuEndSession");
        QVERIFY(fixture.historyPanel().isEmpty());
        QVERIFY(!fixture.action("mnuEndSession")->isEnabled());
        // No session: nothing more is kept.
        fixture.click("btnNext");

        std::unique_ptr<THistoryStore> store = fixture.openStore();
        const THistoryReader *anna = nullptr;
        std::vector<THistoryReader> readers;
        std::vector<THistorySession> sessions;
        QTRY_VERIFY_WITH_TIMEOUT(
            (readers = store->readers(), anna = fixture.findReader(readers, "Anna")) &&
                (sessions = store->sessions(anna->id)).size() == 1 && sessions[0].end.isValid(),
            5000);
        const THistorySession &session = sessions[0];
        QCOMPARE(session.listFile, QStringLiteral("liste.txt"));
        QCOMPARE(session.shown, std::int64_t(3));
        QCOMPARE(session.right, std::int64_t(1));
        QCOMPARE(session.wrong, std::int64_t(2));
        QCOMPARE(session.displayTimeAtStartMS, 1);
        QCOMPARE(session.displayTimeAtEndMS, 200);
        QVERIFY(!session.adaptDisplayTime);
        QVERIFY(session.start <= session.end);
        std::vector<THistoryFlash> flashes;
        QTRY_VERIFY_WITH_TIMEOUT((flashes = store->flashes(session.id)).size() == 3 &&
                                     flashes[2].mark == TReadingMark::Wrong,
                                 5000);
        const QStringList words{"Wort2", "Wort3", "Wort4"};
        const QList<TReadingMark> marks{TReadingMark::Right, TReadingMark::Wrong,
                                        TReadingMark::Wrong};
        const TFlashRecord &record = fixture.form->flashRecord();
        for (int index = 0; index < 3; ++index) {
            const THistoryFlash &flash = flashes[std::size_t(index)];
            QCOMPARE(flash.word, words[index]);
            QCOMPARE(flash.mark, marks[index]);
            QCOMPARE(flash.exerciseFlash, std::uint64_t(index + 1));
            QCOMPARE(flash.listFile, QStringLiteral("liste.txt"));
            // Everything the record holds for it.
            const TFlashRecordEntry &entry = record.at(index + 1);
            QCOMPARE(flash.shownAt.time(), entry.shownAt);
            QCOMPARE(flash.requestedMS, entry.requestedMS);
            QCOMPARE(flash.onScreenMS, entry.onScreenMS);
            QCOMPARE(flash.confirmedBy, entry.confirmedBy);
            QCOMPARE(flash.frameLocked, entry.frameLocked);
            QCOMPARE(flash.cutShort, entry.cutShort);
        }
        QCOMPARE(flashes[2].requestedMS, 200);
    }

    // A database that cannot be written now: the exercise goes on, the console
    // counts what waits, closing keeps it, and the next start writes it.
    void waitingEntriesAreCountedKeptAndWrittenLater()
    {
        THistoryFixture fixture;
        fixture.startWithList();
        fixture.chooseReader(QStringLiteral("Anna"));
        const QString pendingPath = fixture.databasePath + QStringLiteral(".pending");
        {
            TRawSqlite other(fixture.databasePath);
            QVERIFY(other.exec({QStringLiteral("BEGIN EXCLUSIVE")}));
            fixture.click("btnDisplay");
            fixture.trigger("mnuMarkRight");
            fixture.click("btnNext");
            QTRY_VERIFY_WITH_TIMEOUT(
                fixture.historyPanel().startsWith(QStringLiteral("Leser: Anna · Verlauf wartet: ")),
                15000);
            QCOMPARE(fixture.historyPanel(),
                     QStringLiteral("Leser: Anna · Verlauf wartet: %1 Einträge")
                         .arg(fixture.form->readerSession().waiting()));
            // Closing: what still waits stays on this computer, and the user is told.
            fixture.prompter.clear();
            QVERIFY(fixture.form->close());
            QCOMPARE(fixture.prompter.count(QStringLiteral("message")), 1);
            const TScriptedPrompter::Shown &message = fixture.prompter.shown.last();
            QCOMPARE(message.caption, QStringLiteral("Verlauf"));
            QVERIFY2(message.text.contains(QStringLiteral("beim nächsten Start geschrieben")),
                     qPrintable(message.text));
            QVERIFY(QFileInfo(pendingPath).size() > 0);
            QVERIFY(other.exec({QStringLiteral("COMMIT")}));
        }
        // The next start writes them, with no reader chosen.
        fixture.form.reset();
        fixture.start();
        QVERIFY(fixture.form->readerSession().reader() == std::nullopt);
        std::unique_ptr<THistoryStore> store = fixture.openStore();
        std::vector<THistorySession> sessions;
        std::vector<THistoryFlash> flashes;
        QTRY_VERIFY_WITH_TIMEOUT(
            !store->readers().empty() &&
                (sessions = store->sessions(store->readers().front().id)).size() == 1 &&
                sessions[0].end.isValid() && (flashes = store->flashes(sessions[0].id)).size() == 2,
            15000);
        QCOMPARE(flashes[0].mark, TReadingMark::Right);
        QCOMPARE(sessions[0].right, std::int64_t(1));
        QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(pendingPath).size(), qint64(0), 5000);
        QVERIFY(fixture.historyPanel().isEmpty());
    }

    void damagedDatabaseIsLeftAsItWas()
    {
        THistoryFixture fixture;
        const QByteArray damaged = "Dies ist keine Datenbank, sondern ein Brief.\n";
        QFile file(fixture.databasePath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(damaged);
        file.close();
        fixture.startWithList();
        bool opened = false;
        fixture.windows.insert(QStringLiteral("TReadersForm"), [&](QDialog &) { opened = true; });
        fixture.trigger("mnuChooseReader");
        QVERIFY(!opened);
        QCOMPARE(fixture.prompter.count(QStringLiteral("message")), 1);
        const QString text = fixture.prompter.shown.last().text;
        QVERIFY2(text.startsWith(
                     QStringLiteral("Der Verlauf ist in diesem Programmlauf ausgeschaltet: ")),
                 qPrintable(text));
        QCOMPARE(fixture.historyPanel(), QStringLiteral("Verlauf aus"));
        // The exercise goes on without it.
        fixture.click("btnDisplay");
        QCOMPARE(fixture.form->flashRecord().size(), qsizetype(1));
        fixture.trigger("mnuHistory");
        QCOMPARE(fixture.prompter.count(QStringLiteral("message")), 2);
        QVERIFY(fixture.form->close());
        QCOMPARE(readAll(fixture.databasePath), damaged);
    }

    void historyWindowShowsTheSessions()
    {
        THistoryFixture fixture;
        QString annaId;
        std::vector<THistorySession> prepared;
        {
            std::unique_ptr<THistoryStore> store = fixture.openStore();
            for (const QString &name : {QStringLiteral("Anna"), QStringLiteral("Bernd")}) {
                THistoryReader reader;
                reader.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
                reader.name = name;
                QVERIFY(store->addReader(reader));
                if (name == QLatin1String("Anna"))
                    annaId = reader.id;
            }
            prepared = {
                preparedSession(annaId, QDateTime(QDate(2026, 3, 2), QTime(9, 30)), 180.5, 30, 10),
                preparedSession(annaId, QDateTime(QDate(2026, 3, 9), QTime(9, 45)), std::nullopt, 0,
                                0),
                preparedSession(annaId, QDateTime(QDate(2026, 3, 16), QTime(10, 0)), 95.25, 9, 1)};
            // The last one never ended: its counts come from its words.
            prepared[2].end = QDateTime();
            for (const THistorySession &session : prepared)
                QVERIFY(store->writeSession(session));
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
        fixture.windows.insert(QStringLiteral("THistoryForm"), [&](QDialog &dialog) {
            opened = true;
            auto &history = static_cast<THistoryForm &>(dialog);
            QCOMPARE(history.readerBox()->currentText(), QStringLiteral("Anna"));
            const QTableWidget &table = *history.table();
            // The three prepared and the one just begun, newest first.
            QCOMPARE(table.rowCount(), 4);
            QCOMPARE(table.horizontalHeaderItem(THistoryForm::kShareRightColumn)->text(),
                     QStringLiteral("Anteil richtig"));
            const auto cell = [&](int row, int column) {
                return table.item(row, column)->text();
            };
            QCOMPARE(cell(1, THistoryForm::kDateColumn), QStringLiteral("16.03.2026 10:00"));
            QCOMPARE(cell(1, THistoryForm::kWordsColumn), QStringLiteral("4"));
            QCOMPARE(cell(1, THistoryForm::kShareRightColumn), QStringLiteral("67 %"));
            QCOMPARE(cell(1, THistoryForm::kThresholdColumn), QStringLiteral("–"));
            QCOMPARE(cell(2, THistoryForm::kShareRightColumn), QStringLiteral("–"));
            QCOMPARE(cell(3, THistoryForm::kDateColumn), QStringLiteral("02.03.2026 09:30"));
            QCOMPARE(cell(3, THistoryForm::kListColumn), QStringLiteral("Tiere.txt"));
            QCOMPARE(cell(3, THistoryForm::kWordsColumn), QStringLiteral("42"));
            QCOMPARE(cell(3, THistoryForm::kShareRightColumn), QStringLiteral("75 %"));
            QCOMPARE(cell(3, THistoryForm::kThresholdColumn), QStringLiteral("180,5"));
            QCOMPARE(cell(3, THistoryForm::kStartTimeColumn), QStringLiteral("250"));
            QCOMPARE(cell(3, THistoryForm::kEndTimeColumn), QStringLiteral("170"));

            // One point per session with a value, at its start.
            const QChart &chart = *history.chartView()->chart();
            const double first = double(prepared[0].start.toMSecsSinceEpoch());
            const double third = double(prepared[2].start.toMSecsSinceEpoch());
            QCOMPARE(points(chart, historychart::kThresholdSeries),
                     (QList<QPointF>{{first, 180.5}}));
            const QList<QPointF> shares = points(chart, historychart::kShareRightSeries);
            QCOMPARE(shares.size(), 2);
            QCOMPARE(shares[0], QPointF(first, 75.0));
            QCOMPARE(shares[1].x(), third);
            QCOMPARE(qRound(shares[1].y() * 100), 6667);

            // The other reader: none of Anna's.
            history.readerBox()->setCurrentText(QStringLiteral("Bernd"));
            QCOMPARE(history.table()->rowCount(), 0);
            QVERIFY(
                points(*history.chartView()->chart(), historychart::kShareRightSeries).isEmpty());
            history.readerBox()->setCurrentText(QStringLiteral("Anna"));

            // A session opens in the evaluation window as it was.
            QString shown, right;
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
        fixture.chooseReader(QStringLiteral("Anna;\"=1\""));
        fixture.click("btnDisplay");
        fixture.trigger("mnuMarkRight");
        fixture.click("btnNext");
        fixture.chooseReader(QStringLiteral("Bernd"));
        fixture.chooseReader(QStringLiteral("Anna;\"=1\""));
        fixture.click("btnNext");
        fixture.trigger("mnuEndSession");
        const QString path =
            fixture.folder.filePath(fails ? QStringLiteral("fehlt/ziel") : QStringLiteral("ziel"));
        std::unique_ptr<THistoryStore> store = fixture.openStore();
        std::vector<THistoryFlash> flashes;
        QTRY_VERIFY_WITH_TIMEOUT(
            (flashes = store->readerFlashes(store->readers().front().id)).size() == 3, 5000);

        fixture.prompter.clear();
        fixture.windows.insert(QStringLiteral("THistoryForm"), [&](QDialog &dialog) {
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
            QImage image;
            QVERIFY(image.loadFromData(saved, "PNG"));
            QVERIFY(image.width() > 100 && image.height() > 100);
        } else {
            QCOMPARE(saved, historyFlashesCsv(flashes));
            // The header and the reader's three words over two sessions.
            QCOMPARE(saved.count("\r\n"), 4);
            QVERIFY(saved.contains(";Wort1;") && saved.contains(";Wort3;"));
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
            [&] {
                QVERIFY(dialog.isVisible());
                QCOMPARE(fixture.prompter.count(QStringLiteral("message")), 1);
                QVERIFY(fixture.prompter.shown.last().text.contains("Namen der Datenbank"));
            }();
            dialog.findChild<QLineEdit *>(QStringLiteral("edtDatabase"))->setText("tarvenau");
            auto *ssl = dialog.findChild<QComboBox *>(QStringLiteral("cmbSslMode"));
            ssl->setCurrentIndex(ssl->findData(QStringLiteral("verify-full")));
            dialog.findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
        });
        fixture.trigger("mnuHistoryDatabase");
        const THistoryConnection connection = fixture.form->readerSession().connection();
        QCOMPARE(connection.kind, THistoryConnection::TKind::Server);
        QCOMPARE(connection.host, QStringLiteral("praxis-server"));
        QVERIFY(fixture.form->close());
        const QByteArray saved = readAll(fixture.form->settingsPath());
        // The database file's key stays where the file had it.
        QVERIFY(saved.startsWith("[LastSettings]\r\nHistoryFile=" + fixture.databasePath.toUtf8()));
        QVERIFY2(saved.contains("\r\nAdvanceAfterMark=0\r\nReaderScreen=\r\nHistoryDatabase=server"
                                "\r\nHistoryHost=praxis-server\r\nHistoryPort=5433\r\n"
                                "HistoryName=tarvenau\r\nHistoryUser=raum2\r\n"
                                "HistorySslMode=verify-full\r\nHistoryService=\r\n"),
                 saved.constData());
        QVERIFY(!saved.contains("Password") && !saved.contains("Passwort"));
    }
};

QTEST_MAIN(TestHistory)
#include "tst_history.moc"
