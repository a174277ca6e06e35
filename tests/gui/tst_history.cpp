/*
 * Drives the main window through THistoryFixture and then reads the history database with a store
 * of its own. Handlers in fixture.windows are keyed by a dialog's class name and act as the user
 * in that dialog, while the scripted prompter supplies answers and records what was asked or told.
 * Entries reach the database some time after the click that caused them, so tests poll with a
 * timeout before they compare. A second SQLite connection holding BEGIN EXCLUSIVE makes the
 * database unavailable until its COMMIT.
 */
#include "../common/FileSizeLimit.h"
#include "THistoryFixture.h"
#include "history/HistoryPendingFile.h"
#include "widgets/TPrompter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

// Readers and their sessions from the main window: choosing, renaming and
// deleting readers, the session's flashes and marks in the database.
class TestHistory : public QObject
{
    Q_OBJECT

private slots:
private slots:
    // Flashing words without a reader must leave no trace on disk, neither a database nor a file
    // of waiting entries. The files are looked for after closing, so that writing on exit would be
    // noticed as well.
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
        QVERIFY(!QFile::exists(historyPendingPath(fixture.connection())));
        QCOMPARE(fixture.prompter.shown.size(), 1); // the open dialog only
    }

    // An empty message column means that the name is accepted. The readers column is the sorted
    // list after the attempt, so refused names leave only Anna, and "  Bernd  " is stored without
    // its blanks.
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
        // Choosing Anna already used the prompter. Clearing it makes the counts and positions
        // below refer only to the name typed by this row.
        fixture.prompter.clear();
        fixture.windows.insert(QStringLiteral("TReadersForm"), [&](QDialog &dialog) {
            // A name that cannot be taken is asked for again; then cancelled.
            fixture.prompter.texts = {typed};
            // Only one text is scripted. If it is refused, the second question finds no further
            // answer and counts as cancelled, which ends the asking.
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
            // The order of the record is question for the name, message, question again, so the
            // refusal is at position 1 and two text questions are counted.
            QVERIFY2(fixture.prompter.shown.at(1).text.contains(message),
                     qPrintable(fixture.prompter.shown.at(1).text));
            QCOMPARE(fixture.prompter.count(QStringLiteral("text")), 2);
        }
        // Cancelled: the reader chosen before stays.
        QCOMPARE(fixture.historyPanel(), QStringLiteral("Leser: Anna"));
        // Read through a newly opened store, so the count is what the database holds and not what
        // the window remembers.
        std::unique_ptr<THistoryStore> store = fixture.openStore();
        QCOMPARE(int(store->readers().size()), int(readers.size()));
    }

    void readersAreRenamedAndDeleted()
    {
        THistoryFixture fixture;
        fixture.startWithList();
        // Choosing Bernd and then Anna gives each one session. Bernd's has no words and Anna's
        // gets two, which are the numbers the two deletion questions have to name.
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

            // The rows of the list and the entries of readers() share their order, so row 1 stands
            // for readers()[1].
            readers.list()->setCurrentRow(1);
            QCOMPARE(readers.readers()[1].name, QStringLiteral("Bernd"));
            // The answer no comes first and must leave both readers in place; the same button with
            // the answer yes then removes Bernd. That makes the two questions counted after the
            // dialog has closed.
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
                // Both questions must read alike, as the refused one changed nothing. One session
                // is written in the singular, zero words in the plural.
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
        // value(0) gives an empty entry if nothing was asked, so the check fails with a message
        // instead of reading past the end. The two words are one from btnDisplay and one from
        // btnNext.
        QVERIFY2(fixture.prompter.shown.value(0).text.contains(
                     QStringLiteral("„Anna M.“ mit 1 Sitzung und 2 angezeigten Wörtern")),
                 qPrintable(fixture.prompter.shown.value(0).text));
        QVERIFY(fixture.historyPanel().isEmpty());
        QVERIFY(!fixture.form->readerSession().session());
        QVERIFY(fixture.form->exercise().isEmpty());
        // A flash after the reader is gone must not bring anything back; the database is read
        // after closing to confirm that it holds no reader.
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
        // Wort1 is flashed and marked before there is a session. Choosing a reader has to drop
        // that mark from the exercise, and the word must not appear in the stored session.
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
        // Marked while on the screen, and left so.
        fixture.form->setDisplayTimeMS(200);
        // The timer is started before the click so that it falls due at 60 ms, inside the 200 ms
        // for which Wort4 is on the screen.
        QTimer::singleShot(60, fixture.form.get(), [&] { fixture.trigger("mnuMarkRight"); });
        fixture.click("btnNext"); // Wort4
        fixture.click("btnNext"); // Wort5
        fixture.trigger("mnuMarkRight");
        // Corrected after it went.
        fixture.trigger("mnuMarkWrong");
        // Wort2 and Wort4 are right, Wort3 and Wort5 wrong. Wort5 was marked twice, and the later
        // mark replaces the earlier one instead of being added to it.
        QCOMPARE(fixture.form->exercise().counts().right, qsizetype(2));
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
        // Each attempt reads readers anew before looking up Anna, because the pointer refers into
        // that vector and would dangle after a new assignment. The && keeps a missing Anna from
        // being dereferenced and an empty session list from being indexed. Waiting for a valid end
        // makes sure that the session's last entry has arrived.
        QTRY_VERIFY_WITH_TIMEOUT(
            (readers = store->readers(), anna = fixture.findReader(readers, "Anna")) &&
                (sessions = store->sessions(anna->id)).size() == 1 && sessions[0].end.isValid(),
            5000);
        const THistorySession &session = sessions[0];
        QCOMPARE(session.listFile, QStringLiteral("liste.txt"));
        QCOMPARE(session.shown, std::int64_t(4));
        QCOMPARE(session.right, std::int64_t(2));
        QCOMPARE(session.wrong, std::int64_t(2));
        // The display time was raised from 1 to 200 in the middle of the session, and the session
        // keeps both values.
        QCOMPARE(session.displayTimeAtStartMS, 1);
        QCOMPARE(session.displayTimeAtEndMS, 200);
        QVERIFY(!session.adaptDisplayTime);
        QVERIFY(session.start <= session.end);
        std::vector<THistoryFlash> flashes;
        // Four flashes alone are not enough to wait for: the last one may be stored with its first
        // mark, Right, before the correction to Wrong arrives. The size is tested first so that
        // flashes[3] exists.
        QTRY_VERIFY_WITH_TIMEOUT((flashes = store->flashes(session.id)).size() == 4 &&
                                     flashes[3].mark == TReadingMark::Wrong,
                                 5000);
        const QStringList words{"Wort2", "Wort3", "Wort4", "Wort5"};
        const QList<TReadingMark> marks{TReadingMark::Right, TReadingMark::Wrong,
                                        TReadingMark::Right, TReadingMark::Wrong};
        // Stored flash 0 is compared with record entry 1, and so on up to 3 with 4, since Wort1
        // was flashed before the session began.
        const TFlashRecord &record = fixture.form->flashRecord();
        for (int index = 0; index < 4; ++index) {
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
        // Wort4 is the first word shown after the display time was changed to 200.
        QCOMPARE(flashes[2].requestedMS, 200);
    }

    // A database that cannot be written now: the exercise goes on, the console
    // counts what waits, closing keeps it, and the next start writes it.
    void waitingEntriesAreCountedKeptAndWrittenLater()
    {
        THistoryFixture fixture;
        fixture.startWithList();
        fixture.chooseReader(QStringLiteral("Anna"));
        const QString pendingPath = historyPendingPath(fixture.connection());
        {
            // The lock lasts until the COMMIT at the end of this block. The window is closed
            // before that, so its entries can only go to the pending file.
            TRawSqlite other(fixture.databasePath);
            QVERIFY(other.exec({QStringLiteral("BEGIN EXCLUSIVE")}));
            fixture.click("btnDisplay");
            fixture.trigger("mnuMarkRight");
            fixture.click("btnNext");
            QTRY_VERIFY_WITH_TIMEOUT(
                fixture.historyPanel().startsWith(QStringLiteral("Leser: Anna · Verlauf wartet: ")),
                15000);
            // The number is taken from the session instead of being fixed, as it depends on how
            // many entries have been handed over by now.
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
            // Checked while the database is still locked, so the entries cannot have been written
            // there in the meantime.
            QVERIFY(QFileInfo(pendingPath).size() > 0);
            QVERIFY(other.exec({QStringLiteral("COMMIT")}));
        }
        // The next start writes them, with no reader chosen.
        fixture.form.reset();
        // The old window has been destroyed by now. This start works on the same folder and has to
        // find the pending file by itself.
        fixture.start();
        QVERIFY(fixture.form->readerSession().reader() == std::nullopt);
        std::unique_ptr<THistoryStore> store = fixture.openStore();
        std::vector<THistorySession> sessions;
        std::vector<THistoryFlash> flashes;
        // The chain stops at the first part that fails, so front() is not called on an empty list.
        // It waits for the reader, one ended session and both flashes, which shows that the
        // session's end was among the kept entries too.
        QTRY_VERIFY_WITH_TIMEOUT(
            !store->readers().empty() &&
                (sessions = store->sessions(store->readers().front().id)).size() == 1 &&
                sessions[0].end.isValid() && (flashes = store->flashes(sessions[0].id)).size() == 2,
            15000);
        QCOMPARE(flashes[0].mark, TReadingMark::Right);
        QCOMPARE(sessions[0].right, std::int64_t(1));
        // A missing file also has size 0, so it does not matter whether the pending file is
        // emptied or removed. A new QFileInfo for each attempt avoids a remembered size.
        QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(pendingPath).size(), qint64(0), 5000);
        QVERIFY(fixture.historyPanel().isEmpty());
    }

    void damagedDatabaseIsLeftAsItWas()
    {
        THistoryFixture fixture;
        // Plain text without the header of an SQLite file, written before the program starts. The
        // same bytes are compared at the end, so a repair or a newly created database in its place
        // would be noticed.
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
        // With the history off, its own window is refused with a message as well, which makes the
        // second one.
        fixture.trigger("mnuHistory");
        QCOMPARE(fixture.prompter.count(QStringLiteral("message")), 2);
        QVERIFY(fixture.form->close());
        QCOMPARE(readAll(fixture.databasePath), damaged);
    }

    // Return alone never deletes a reader: the real question has "Nein" as
    // its default; "Ja" deletes.
    void deletingNeedsADeliberateYes_data()
    {
        QTest::addColumn<bool>("clickYes");
        QTest::newRow("Return") << false;
        QTest::newRow("Ja") << true;
    }

    // Uses the real prompter instead of the scripted one, because the default button of the
    // message box is what is being tested. The reader is put straight into the database and the
    // dialog is created without a main window.
    void deletingNeedsADeliberateYes()
    {
        QFETCH(bool, clickYes);
        THistoryFixture fixture;
        const auto store = fixture.openStore();
        THistoryReader reader;
        reader.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        reader.name = QStringLiteral("Anna");
        QVERIFY(store->addReader(reader));
        TWidgetPrompter prompter;
        TReadersForm dialog(*store, prompter, reader.id);
        dialog.show();
        QString question;
        // The click on btnDelete does not return until the message box is closed. The reaction is
        // therefore queued beforehand and runs in the box's own event loop; without a box,
        // question stays empty and the check after the click fails.
        QTimer::singleShot(0, &dialog, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            question = box->text();
            if (clickYes) {
                for (QAbstractButton *button : box->buttons())
                    if (button->text() == QStringLiteral("Ja"))
                        button->click();
            } else {
                QTest::keyClick(box, Qt::Key_Return);
            }
        });
        dialog.findChild<QPushButton *>(QStringLiteral("btnDelete"))->click();
        QVERIFY2(question.startsWith(QStringLiteral("Den Leser „Anna“")), qPrintable(question));
        // A fresh store shows what was really deleted, while deletedReaderIds() is what the dialog
        // itself reports. The two have to agree.
        QCOMPARE(fixture.openStore()->readers().size(), std::size_t(clickYes ? 0 : 1));
        QCOMPARE(dialog.deletedReaderIds().contains(reader.id), clickYes);
    }

    // The database away for a moment: the windows say that they could not read
    // it, and once it is back they read it again.
    void windowsReadTheDatabaseAgainAfterAFailure()
    {
        THistoryFixture fixture;
        fixture.startWithList();
        fixture.chooseReader(QStringLiteral("Anna"));
        fixture.prompter.clear();
        bool historyOpened = false;
        fixture.windows.insert(QStringLiteral("THistoryForm"),
                               [&](QDialog &) { historyOpened = true; });
        {
            TRawSqlite other(fixture.databasePath);
            QVERIFY(other.exec({QStringLiteral("BEGIN EXCLUSIVE")}));
            // The lock covers just this one attempt. The window must not open with nothing to
            // show; a message takes its place.
            fixture.trigger("mnuHistory");
            QVERIFY(other.exec({QStringLiteral("COMMIT")}));
        }
        QVERIFY(!historyOpened);
        QCOMPARE(fixture.prompter.count(QStringLiteral("message")), 1);
        QVERIFY2(fixture.prompter.shown.last().text.contains(
                     QStringLiteral("ließen sich nicht aus der Verlaufsdatenbank lesen")),
                 qPrintable(fixture.prompter.shown.last().text));
        QStringList names;
        fixture.windows.insert(QStringLiteral("TReadersForm"), [&](QDialog &dialog) {
            for (const THistoryReader &reader : static_cast<TReadersForm &>(dialog).readers())
                names << reader.name;
        });
        // Released now, the database is read again in the same program run. The count of messages
        // stays at 1, so the earlier failure did not switch the history off.
        fixture.trigger("mnuChooseReader");
        QCOMPARE(names, QStringList{QStringLiteral("Anna")});
        QCOMPARE(fixture.prompter.count(QStringLiteral("message")), 1);
    }

    // Another workstation deletes the reader while their session runs: the
    // session ends with a message, and its entries are kept apart.
    void readerDeletedElsewhereEndsTheSession()
    {
        THistoryFixture fixture;
        fixture.startWithList();
        fixture.chooseReader(QStringLiteral("Anna"));
        fixture.click("btnDisplay");
        // Waits until the reader and the session have been written. Otherwise the deletion could
        // come first, and the test would not show a session that loses its reader halfway.
        QTRY_VERIFY_WITH_TIMEOUT(fixture.form->readerSession().waiting() == 0, 5000);
        // A second store plays the other workstation; the running window learns of the deletion
        // only when it next writes.
        const auto store = fixture.openStore();
        QVERIFY(store->deleteReader(fixture.form->readerSession().reader()->id));
        fixture.prompter.clear();
        fixture.click("btnNext");
        fixture.trigger("mnuMarkRight");
        QTRY_VERIFY_WITH_TIMEOUT(fixture.prompter.count(QStringLiteral("message")) == 1, 5000);
        // The mark refused after its flash is not told a second time.
        QTest::qWait(500);
        QCOMPARE(fixture.prompter.count(QStringLiteral("message")), 1);
        const QString text = fixture.prompter.shown.last().text;
        QVERIFY2(text.startsWith(QStringLiteral("Die Sitzung von „Anna“ ist beendet")),
                 qPrintable(text));
        // The path is derived from that of the pending file, so refused entries are kept in a file
        // of their own beside the waiting ones. The message has to name it, and the flash of Wort2
        // has to be in it.
        const QString refusedPath = historyRefusedPath(historyPendingPath(fixture.connection()));
        QVERIFY2(text.contains(refusedPath), qPrintable(text));
        QVERIFY(readAll(refusedPath).contains("Wort2"));
        QVERIFY(fixture.form->readerSession().reader() == std::nullopt);
        QVERIFY(!fixture.action("mnuEndSession")->isEnabled());
        QVERIFY(fixture.historyPanel().isEmpty());
    }

    // Entries waiting when another database is chosen stay for their own one,
    // and the user is told how many and for which.
    void waitingEntriesStayWithTheirDatabase()
    {
        THistoryFixture fixture;
        fixture.startWithList();
        fixture.chooseReader(QStringLiteral("Anna"));
        const QString pendingPath = historyPendingPath(fixture.connection());
        // Stays locked across the change of database, so the entries are certain to be still
        // waiting when the other connection is chosen.
        TRawSqlite other(fixture.databasePath);
        QVERIFY(other.exec({QStringLiteral("BEGIN EXCLUSIVE")}));
        fixture.click("btnDisplay");
        fixture.trigger("mnuMarkRight");
        QTRY_VERIFY_WITH_TIMEOUT(
            fixture.historyPanel().startsWith(QStringLiteral("Leser: Anna · Verlauf wartet: ")),
            15000);
        const auto chooseServer = [](bool server) {
            // The handler is stored and runs after chooseServer has returned, so it takes the
            // parameter by value.
            return [server](QDialog &dialog) {
                dialog
                    .findChild<QRadioButton *>(server ? QStringLiteral("rbServer")
                                                      : QStringLiteral("rbLocal"))
                    ->setChecked(true);
                // The server fields are filled in for both choices; only the radio button decides
                // which database is used.
                dialog.findChild<QLineEdit *>(QStringLiteral("edtHost"))
                    ->setText(QStringLiteral("127.0.0.1"));
                dialog.findChild<QSpinBox *>(QStringLiteral("edtPort"))->setValue(9);
                dialog.findChild<QLineEdit *>(QStringLiteral("edtDatabase"))
                    ->setText(QStringLiteral("praxis"));
                dialog.findChild<QLineEdit *>(QStringLiteral("edtUser"))
                    ->setText(QStringLiteral("therapie"));
                dialog.findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
            };
        };
        fixture.prompter.clear();
        fixture.windows.insert(QStringLiteral("THistoryDatabaseForm"), chooseServer(true));
        fixture.trigger("mnuHistoryDatabase");
        QCOMPARE(fixture.prompter.count(QStringLiteral("message")), 1);
        const QString text = fixture.prompter.shown.last().text;
        QVERIFY2(text.contains(QStringLiteral("Einträge warten noch auf die Verlaufsdatenbank in "
                                              "der Datei „%1“")
                                   .arg(fixture.databasePath)),
                 qPrintable(text));
        QVERIFY(QFileInfo(pendingPath).size() > 0);
        // The newly chosen connection has a pending path of its own. No file may appear there, or
        // the entries would later be written to the wrong database.
        QVERIFY(!QFileInfo::exists(historyPendingPath(fixture.form->readerSession().connection())));
        QVERIFY(other.exec({QStringLiteral("COMMIT")}));
        // Back on the file, they are written to it.
        fixture.windows.insert(QStringLiteral("THistoryDatabaseForm"), chooseServer(false));
        // The lock has been released before this, so the entries can be written as soon as their
        // own database is chosen again.
        fixture.trigger("mnuHistoryDatabase");
        const auto store = fixture.openStore();
        QTRY_VERIFY_WITH_TIMEOUT(!store->readers().empty() &&
                                     store->sessions(store->readers().front().id).size() == 1,
                                 15000);
        QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(pendingPath).size(), qint64(0), 5000);
    }

    // Closing when neither the database nor the disk takes the entries: they
    // are reported lost, never kept; and the session's end is still handed
    // over when the settings could not be saved.
    void entriesNoFileTookAreReportedLost()
    {
        THistoryFixture fixture;
        fixture.startWithList();
        fixture.chooseReader(QStringLiteral("Anna"));
        // Nothing may be left over from choosing the reader, since the message at the end is
        // checked for an exact number of entries.
        QTRY_VERIFY_WITH_TIMEOUT(fixture.form->readerSession().waiting() == 0, 5000);
        TRawSqlite other(fixture.databasePath);
        QVERIFY(other.exec({QStringLiteral("BEGIN EXCLUSIVE")}));
        fixture.prompter.clear();
        {
            // Applies to this block only. Both the flashes and the closing have to happen inside
            // it, so that neither the pending file nor the settings can be written.
            TFileSizeLimit full(0);
            fixture.click("btnDisplay");
            fixture.click("btnNext");
            QTRY_VERIFY_WITH_TIMEOUT(fixture.historyPanel().contains(QStringLiteral("wartet")),
                                     15000);
            // The settings cannot be saved either; the user closes anyway.
            fixture.prompter.errorAnswers = {false};
            QVERIFY(fixture.form->close());
        }
        // The single error concerns the settings and the single message the lost entries: the
        // user's decision to close anyway must not skip the second report.
        QCOMPARE(fixture.prompter.count(QStringLiteral("error")), 1);
        QCOMPARE(fixture.prompter.count(QStringLiteral("message")), 1);
        const TScriptedPrompter::Shown &message = fixture.prompter.shown.last();
        QCOMPARE(message.icon, TPrompter::Icon::Error);
        QVERIFY2(message.text.contains(QStringLiteral("verloren")), qPrintable(message.text));
        QVERIFY2(!message.text.contains(QStringLiteral("aufbewahrt")), qPrintable(message.text));
        // Two flashes, the session as it stood after the second (its place
        // moved on) and the session's end.
        QVERIFY2(message.text.contains(QStringLiteral("4 Einträge ließen sich weder in die "
                                                      "Datenbank noch in eine Datei")),
                 qPrintable(message.text));
    }
};

QTEST_MAIN(TestHistory)
#include "tst_history.moc"
