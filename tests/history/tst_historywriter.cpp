/*
 * Hands whole reading sessions to the history writer, disturbs the database or the local file
 * meanwhile, and then reads the result back through a separate store. runSession() feeds start,
 * flashes, marks and end to the writer and returns what must be stored; checkStored() compares
 * that with the database. Entries that cannot be written wait in the pending file, from which a
 * later writer takes them up, and entries the database refuses go to a file of their own. The
 * reader has to be in the database before its session is written, or the session's entries are
 * refused.
 */
#include "../common/FileSizeLimit.h"
#include "HistoryChecks.h"
#include "RawSqlite.h"
#include "history/HistoryPendingFile.h"
#include "history/HistoryWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace historychecks;

namespace {

// Each fault while a session is written: no entry is lost, dropped or written
// to another database, and what the writer says is true.
enum class TFault
{
    // Another connection holds the database locked.
    Locked,
    // The database file is gone (its drive taken away): not made anew.
    FileGone,
    // An earlier program was killed in the middle of a line.
    HalfLine,
    // A second program of the same user writes at the same time.
    SecondProgram,
    // Neither the database (locked) nor the local file (full) take entries.
    FullDisk,
};

} // namespace

// Lets the enum travel in a QVariant, which addColumn() and QFETCH need. It has to stand outside
// any namespace and after the enum.
Q_DECLARE_METATYPE(TFault)

class TestHistoryWriter : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> FFolder;
    // Lies in a subfolder that init() does not make; the first store opened by addReader() creates
    // it.
    QString FPath;
    QString FPendingPath;
    // Goes into the name of each store opened here: reading-1, reading-2 and so on. One test
    // object runs all functions and the count is not reset, so no name comes twice.
    int FConnections = 0;

    std::unique_ptr<THistoryStore> openStore()
    {
        return openHistoryStore(localConnection(FPath),
                                QStringLiteral("reading-%1").arg(++FConnections));
    }

    THistoryReader addReader(const QString &name)
    {
        // QVERIFY returns without a value and so cannot be used in a function that returns one. A
        // refusal is only printed here and shows later, when the reader's session is missing.
        const THistoryReader reader = newReader(name);
        const auto store = openStore();
        if (!store->addReader(reader))
            qWarning("%s", qPrintable(store->status().message));
        return reader;
    }

    std::unique_ptr<THistoryWriter> newWriter()
    {
        auto writer = std::make_unique<THistoryWriter>(localConnection(FPath), FPendingPath);
        // A short interval lets the writer try again soon after a lock is released, well within
        // the time the tests give to flush().
        writer->setRetryInterval(100);
        return writer;
    }

    QList<QByteArray> pendingLines()
    {
        QFile file(FPendingPath);
        // A missing file and an emptied one both give an empty list, so a check for no lines holds
        // in either case.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // Each line ends in a line feed, so "a\nb\n" splits into "a", "b" and an empty piece.
        // Removing the empty pieces makes the size equal the number of entries.
        QList<QByteArray> lines = file.readAll().split('\n');
        lines.removeAll(QByteArray());
        return lines;
    }

    // A session as the main window hands it over: start, flashes, marks given
    // and corrected, end. What the store must then hold.
    struct TRun
    {
        // Holds the ended session once runSession() returns, not the one it was started with.
        THistorySession session;
        std::vector<THistoryFlash> flashes;
    };
    TRun runSession(THistoryWriter &writer, const QString &readerId, int flashCount)
    {
        TRun run;
        run.session = sampleSession(readerId, 4);
        writer.startSession(run.session);
        run.flashes = sampleFlashes(run.session, flashCount);
        for (THistoryFlash &flash : run.flashes) {
            // The sample's mark is kept aside and the flash is handed over unmarked, so a mark can
            // reach the database only through setMark().
            const TReadingMark mark = flash.mark;
            flash.mark = TReadingMark::None;
            writer.addFlash(flash);
            // Marked after the flash ended; every third mark is corrected.
            if (mark != TReadingMark::None) {
                // Flash 3 is first marked Wrong and then, in the next step, with the sample's own
                // mark. Flash 4 is marked Right once, whatever the sample said.
                writer.setMark(run.session.id, flash.exerciseFlash,
                               flash.exerciseFlash % 3 == 0 ? TReadingMark::Wrong
                                                            : TReadingMark::Right);
            }
            if (mark != TReadingMark::None && flash.exerciseFlash % 3 == 0)
                writer.setMark(run.session.id, flash.exerciseFlash, mark);
            // Works out the last mark the writer was given, as the expected value. A sample mark
            // of Wrong becomes Right on flash 4, stays Wrong on flash 3, and None stays None since
            // setMark() was not called.
            flash.mark = mark != TReadingMark::None && flash.exerciseFlash % 3 != 0
                             ? TReadingMark::Right
                             : mark;
        }
        run.session = ended(run.session);
        writer.endSession(run.session);
        return run;
    }

    void checkStored(const TRun &run)
    {
        // A store of its own reads what is really in the database, not what the writer still has
        // in memory. It expects exactly one session, so a reader can be used for only one run in a
        // test.
        const auto store = openStore();
        const auto sessions = store->sessions(run.session.readerId);
        QCOMPARE(sessions.size(), std::size_t(1));
        compareSession(sessions.front(), run.session);
        compareWorkingState(store->workingState(run.session.readerId), run.session.workingState);
        compareFlashes(store->flashes(run.session.id), run.flashes);
    }

private slots:
    // Runs once, before the first init(). entriesWaitForTheirOwnDatabase() needs it, because its
    // pending files lie where historyPendingPath() puts them and not in the temporary folder.
    void initTestCase()
    {
        // The files of the user's data folder go to a folder of the tests.
        QStandardPaths::setTestModeEnabled(true);
    }

    void init()
    {
        FFolder = std::make_unique<QTemporaryDir>();
        QVERIFY(FFolder->isValid());
        FPath = FFolder->filePath(QStringLiteral("daten/Verlauf.sqlite"));
        // Set again for each test, which also undoes the other place that
        // waitsWhileTheFolderIsGone() chooses.
        FPendingPath = FFolder->filePath(QStringLiteral("daten/Verlauf-ausstehend.jsonl"));
    }

    void writesASessionInOrder()
    {
        const THistoryReader reader = addReader(QStringLiteral("Lena"));
        const auto writer = newWriter();
        const TRun run = runSession(*writer, reader.id, 12);
        QVERIFY(writer->flush(10000));
        QCOMPARE(writer->pending(), 0);
        QCOMPARE(writer->status().state, THistoryStatus::TState::Ready);
        checkStored(run);
        // Entries leave the local file once the database has them; otherwise the next start would
        // write them again.
        QVERIFY(pendingLines().isEmpty());
    }

    void markBeforeItsFlashEnded()
    {
        const THistoryReader reader = addReader(QStringLiteral("Max"));
        const auto writer = newWriter();
        const THistorySession session = sampleSession(reader.id, 1);
        writer->startSession(session);
        auto flash = sampleFlashes(session, 1).front();
        // The mark comes while the word is still on the screen.
        writer->setMark(session.id, flash.exerciseFlash, TReadingMark::Wrong);
        // The flash arrives with no mark although one was already given. The writer has to keep
        // the earlier mark and not let this None replace it.
        flash.mark = TReadingMark::None;
        writer->addFlash(flash);
        QVERIFY(writer->flush(10000));
        QCOMPARE(openStore()->flashes(session.id).front().mark, TReadingMark::Wrong);
    }

    void waitsWhileTheFileIsLocked()
    {
        const THistoryReader reader = addReader(QStringLiteral("Nora"));
        const auto writer = newWriter();
        QSignalSpy changes(writer.get(), &THistoryWriter::stateChanged);
        // Declared outside the lock's scope, since the comparison with the database comes after
        // the lock is released.
        TRun run;
        {
            TRawSqlite other(FPath);
            QVERIFY(other.exec({QStringLiteral("BEGIN EXCLUSIVE")}));
            run = runSession(*writer, reader.id, 6);
            QTRY_COMPARE_WITH_TIMEOUT(writer->status().state, THistoryStatus::TState::Waiting,
                                      15000);
            QVERIFY(writer->pending() > 0);
            // Nothing can be written while the lock is held, so pending() keeps its value between
            // the message and the comparison, and the number in the text can be compared exactly.
            QVERIFY2(
                writer->status().message.contains(
                    QStringLiteral("%1 Einträge noch nicht gespeichert").arg(writer->pending())),
                qPrintable(writer->status().message));
            // Told from the writer's thread: delivered by the event loop.
            QTRY_VERIFY(changes.count() > 0);
            // Every entry that waits is in the local file.
            QVERIFY(pendingLines().size() >= writer->pending());
            // With the lock still held, flush() must give up after its time and report false
            // instead of blocking.
            QVERIFY(!writer->flush(50));
            QVERIFY(other.exec({QStringLiteral("COMMIT")}));
        }
        // The count so far is remembered so that the wait below proves a further signal, sent
        // after the lock was released, and is not met by the earlier ones.
        const int changesWhileWaiting = int(changes.count());
        QVERIFY(writer->flush(20000));
        QCOMPARE(writer->status().state, THistoryStatus::TState::Ready);
        QTRY_VERIFY(changes.count() > changesWhileWaiting);
        checkStored(run);
        QVERIFY(pendingLines().isEmpty());
    }

    void waitsWhileTheFolderIsGone()
    {
        const THistoryReader reader = addReader(QStringLiteral("Olaf"));
        const QString folder = QFileInfo(FPath).path();
        const QString away = folder + QStringLiteral(".weg");
        // The folder is about to be renamed, so the local file goes beside it. This has to come
        // before newWriter(), which hands the path to the writer when it is made.
        FPendingPath = FFolder->filePath(QStringLiteral("Verlauf-ausstehend.jsonl"));
        const auto writer = newWriter();
        QVERIFY(writer->flush(10000));
        // The folder goes (a drive taken away); something else stands in its place.
        QVERIFY(QDir().rename(folder, away));
        // With a plain file under the folder's name, the writer can neither find the folder nor
        // make it again.
        QFile stand(folder);
        QVERIFY(stand.open(QIODevice::WriteOnly));
        stand.close();
        const TRun run = runSession(*writer, reader.id, 4);
        QTRY_COMPARE_WITH_TIMEOUT(writer->status().state, THistoryStatus::TState::Waiting, 15000);
        QVERIFY(writer->pending() > 0);
        // The file standing in has to go first, as the rename back needs the name to be free.
        QVERIFY(QFile::remove(folder));
        QVERIFY(QDir().rename(away, folder));
        QVERIFY(writer->flush(20000));
        checkStored(run);
    }

    void pendingEntriesWrittenAtTheNextStart()
    {
        const THistoryReader reader = addReader(QStringLiteral("Paula"));
        TRun run;
        {
            // The lock is taken before the writer exists and released after it is destroyed, so
            // that writer has no chance to write to the database.
            TRawSqlite other(FPath);
            QVERIFY(other.exec({QStringLiteral("BEGIN EXCLUSIVE")}));
            {
                const auto writer = newWriter();
                // Nine flashes, the start and the end make the 11 lines that are asked for below
                // as a minimum; marks add more.
                run = runSession(*writer, reader.id, 9);
                QTRY_COMPARE_WITH_TIMEOUT(writer->status().state, THistoryStatus::TState::Waiting,
                                          15000);
                QVERIFY(!writer->flush(100));
                // The program ends (or is killed) with the entries unwritten.
            }
            QVERIFY(other.exec({QStringLiteral("COMMIT")}));
        }
        // Confirms that the session was not stored yet, so what is found at the end must come from
        // the local file.
        QVERIFY(openStore()->sessions(reader.id).empty());
        const auto ownerMask = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                               QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                               QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        QCOMPARE(QFileInfo(FPendingPath).permissions() & ownerMask,
                 QFile::ReadOwner | QFile::WriteOwner);
        // A start, flashes, marks and the end.
        QVERIFY(pendingLines().size() >= 11);
        {
            // A program killed while adding a line leaves half of it.
            QFile file(FPendingPath);
            // Appends the first 25 bytes of an entry without a line feed, so the file ends in an
            // unfinished line. The next writer has to get past it and still store all the whole
            // entries.
            QVERIFY(file.open(QIODevice::Append));
            file.write(pendingLines().front().left(25));
        }
        const auto writer = newWriter();
        QVERIFY(writer->flush(20000));
        QCOMPARE(writer->pending(), 0);
        checkStored(run);
        QVERIFY(pendingLines().isEmpty());
    }

    // What the file of refused entries holds: (reason, entry kind) per line.
    QList<QPair<QString, QString>> refusedLines()
    {
        QList<QPair<QString, QString>> lines;
        QFile file(historyRefusedPath(FPendingPath));
        if (!file.open(QIODevice::ReadOnly))
            return lines;
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (line.isEmpty())
                continue;
            // A line such as {"reason":"x","entry":{"kind":"session"}} gives ("x", "session"). A
            // line without an entry object is a piece that was set apart as raw text, and it gets
            // the kind "line".
            const QJsonObject object = QJsonDocument::fromJson(line).object();
            lines.append(
                {object[u"reason"].toString(), object.contains(u"entry")
                                                   ? object[u"entry"].toObject()[u"kind"].toString()
                                                   : QStringLiteral("line")});
        }
        return lines;
    }

    void entriesOfADeletedReaderAreSetApart()
    {
        const THistoryReader gone = addReader(QStringLiteral("Gone"));
        const THistoryReader kept = addReader(QStringLiteral("Kept"));
        QVERIFY(openStore()->deleteReader(gone.id));
        const auto writer = newWriter();
        // Connected before the first entry is handed over, so no refusal can be missed.
        QSignalSpy refusals(writer.get(), &THistoryWriter::entriesRefused);
        // Handed over for a reader that another workstation deleted meanwhile.
        const TRun refused = runSession(*writer, gone.id, 3);
        // Handed over after the refused session and through the same writer, which shows that
        // refused entries do not hold up those behind them.
        const TRun run = runSession(*writer, kept.id, 3);
        QVERIFY(writer->flush(10000));
        QCOMPARE(writer->status().state, THistoryStatus::TState::Ready);
        checkStored(run);
        QVERIFY(openStore()->sessions(gone.id).empty());
        // Never dropped: kept apart with the database's reason, and reported
        // with the session they belong to.
        const auto lines = refusedLines();
        // Refusals may come in several signals, each with its number of entries as the third
        // argument. The sum over the signals is what has to match the lines in the file.
        const auto reported = [&] {
            int count = 0;
            for (const QList<QVariant> &refusal : refusals)
                count += refusal.at(2).toInt();
            return count;
        };
        // The signals reach the spy through the event loop, so the sum may still grow after
        // flush() has returned. The file is complete by then and is read only once.
        QTRY_COMPARE(reported(), int(lines.size()));
        for (const QList<QVariant> &refusal : refusals) {
            QCOMPARE(refusal.at(0).toStringList(), QStringList{refused.session.id});
            QVERIFY(refusal.at(3).toBool());
        }
        // The start, three flashes, their marks and the end.
        QVERIFY2(lines.size() >= 5, qPrintable(QString::number(lines.size())));
        // The session's start was handed over first, so it must also be the first line set apart.
        QCOMPARE(lines.front(), qMakePair(QStringLiteral("Diesen Leser gibt es im Verlauf nicht "
                                                         "(mehr)."),
                                          QStringLiteral("session")));
        QVERIFY(refusals.front().at(1).toString().contains(QStringLiteral("Leser")));
    }

    void faultsLoseNoEntry_data()
    {
        QTest::addColumn<TFault>("fault");
        QTest::newRow("database locked") << TFault::Locked;
        QTest::newRow("database file gone") << TFault::FileGone;
        QTest::newRow("half line of a killed program") << TFault::HalfLine;
        QTest::newRow("second program on the file") << TFault::SecondProgram;
        QTest::newRow("disk full") << TFault::FullDisk;
    }

    void faultsLoseNoEntry()
    {
        QFETCH(TFault, fault);
        // Both readers are stored before the fault begins, since afterwards the database takes no
        // more writes.
        const THistoryReader reader = addReader(QStringLiteral("Lore"));
        const THistoryReader other = addReader(QStringLiteral("Otto"));
        const QString away = FPath + QStringLiteral(".weg");
        std::unique_ptr<TRawSqlite> lock;
        // Four of the five faults hold the database locked, and all but the first add something to
        // it. Only the missing file needs no lock.
        if (fault != TFault::FileGone) {
            lock = std::make_unique<TRawSqlite>(FPath);
            QVERIFY(lock->exec({QStringLiteral("BEGIN EXCLUSIVE")}));
        } else {
            QVERIFY(QFile::rename(FPath, away));
        }
        if (fault == TFault::HalfLine) {
            QVERIFY(QDir().mkpath(QFileInfo(FPendingPath).path()));
            QFile file(FPendingPath);
            // Opened without Append, so the broken piece is all the file holds. It has no line
            // feed, and the file is closed at the end of this block, before a writer reads it.
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("{\"kind\":\"session\",\"id\":\"abgebrochen");
        }
        TRun otherRun;
        std::unique_ptr<THistoryWriter> second;
        if (fault == TFault::SecondProgram) {
            // Starts before the first program's writer and stays alive beside it, so both have
            // entries waiting at the same time.
            second = newWriter();
            otherRun = runSession(*second, other.id, 5);
        }
        TRun run;
        {
            const auto writer = newWriter();
            if (fault == TFault::FullDisk) {
                // No byte more into any file of this process.
                TFileSizeLimit full(QFileInfo(FPendingPath).size());
                // The size limit lasts until the end of this block. Its start value is the file's
                // present size, or 0 if there is none, so not even the first entry fits.
                run = runSession(*writer, reader.id, 6);
                // Everything that waits is also unkept: no entry has reached the local file.
                QCOMPARE(writer->unkept(), writer->pending());
                QVERIFY(!writer->keepWhatWaits());
                QTRY_COMPARE_WITH_TIMEOUT(writer->status().state, THistoryStatus::TState::Waiting,
                                          15000);
                // Said as it is: not kept, in memory only.
                QVERIFY2(
                    writer->status().message.contains(QStringLiteral("nur im Arbeitsspeicher")),
                    qPrintable(writer->status().message));
            } else {
                run = runSession(*writer, reader.id, 6);
                // Checked as soon as the run returns: each entry must already be in the local file
                // by then, not only after the writer has found the database locked.
                QCOMPARE(writer->unkept(), 0);
            }
            QTRY_COMPARE_WITH_TIMEOUT(writer->status().state, THistoryStatus::TState::Waiting,
                                      15000);
            QVERIFY(!writer->flush(50));
            if (fault == TFault::FileGone) {
                // Waited for, never replaced by a new empty file.
                QVERIFY(!QFileInfo::exists(FPath));
                QVERIFY2(writer->status().message.contains(FPath),
                         qPrintable(writer->status().message));
            }
            if (fault == TFault::FullDisk) {
                // The disk has room again: the same entries go into the file.
                QVERIFY(writer->keepWhatWaits());
                QCOMPARE(writer->unkept(), 0);
            }
            // The program ends with the entries unwritten.
        }
        // The second writer has to end before the lock is released, or it could still write its
        // own entries and leave nothing for the next start.
        second.reset();
        if (lock)
            QVERIFY(lock->exec({QStringLiteral("COMMIT")}));
        lock.reset();
        if (fault == TFault::FileGone)
            QVERIFY(QFile::rename(away, FPath));
        QVERIFY(openStore()->sessions(reader.id).empty());

        // A single new writer takes up what is left, including the entries of the second program,
        // which have to arrive through it as well.
        const auto writer = newWriter();
        QVERIFY(writer->flush(20000));
        QCOMPARE(writer->pending(), 0);
        checkStored(run);
        if (fault == TFault::SecondProgram)
            checkStored(otherRun);
        const auto refused = refusedLines();
        // The half line was the first thing in the file, right before the new entries. If it had
        // been joined to the next one, the session's start would be missing above.
        if (fault == TFault::HalfLine) {
            // Set apart as it was, not merged with the next entry.
            QCOMPARE(refused.size(), 1);
            QCOMPARE(refused.front().second, QStringLiteral("line"));
        } else {
            QCOMPARE(refused.size(), 0);
        }
    }

    void laterMarkWinsOverAnotherProgramsEarlierOne()
    {
        const THistoryReader reader = addReader(QStringLiteral("Mara"));
        const THistorySession session = sampleSession(reader.id, 2);
        THistoryFlash flash = sampleFlashes(session, 1).front();
        flash.mark = TReadingMark::None;
        TRawSqlite lock(FPath);
        QVERIFY(lock.exec({QStringLiteral("BEGIN EXCLUSIVE")}));
        const auto first = newWriter();
        first->startSession(session);
        first->addFlash(flash);
        first->setMark(session.id, flash.exerciseFlash, TReadingMark::Wrong);
        // Waiting here makes sure that the first writer has met the lock, with its mark Wrong
        // still unwritten, before the second program starts.
        QTRY_COMPARE_WITH_TIMEOUT(first->status().state, THistoryStatus::TState::Waiting, 15000);
        // A second program starts meanwhile; the first one's entries are not its own.
        const auto second = newWriter();
        QCOMPARE(second->pending(), 0);
        // Both writers were given the same path, yet they must use different files while both are
        // running. Leftovers are taken over only from a program that has ended.
        QVERIFY(second->pendingPath() != first->pendingPath());
        QVERIFY(lock.exec({QStringLiteral("COMMIT")}));
        // The mark is corrected and written.
        first->setMark(session.id, flash.exerciseFlash, TReadingMark::Right);
        // The order matters: if the second writer had taken over the earlier mark, its later flush
        // would put Wrong back over Right.
        QVERIFY(first->flush(20000));
        QVERIFY(second->flush(20000));
        QCOMPARE(openStore()->flashes(session.id).front().mark, TReadingMark::Right);
    }

    void entriesWaitForTheirOwnDatabase()
    {
        // The server is away: its entries wait in a file of its own.
        THistoryConnection server;
        server.kind = THistoryConnection::TKind::Server;
        server.host = QStringLiteral("127.0.0.1");
        server.port = 9; // nothing listens there
        server.database = QStringLiteral("praxis");
        server.user = QStringLiteral("therapie");
        const THistoryConnection local = localConnection(FPath);
        // The path depends on the connection, which is what keeps entries meant for one database
        // from being written to another.
        QVERIFY(historyPendingPath(server) != historyPendingPath(local));
        QVERIFY(historyPendingPath(server) != defaultHistoryPendingPath());
        const THistoryReader reader = addReader(QStringLiteral("Sina"));
        TRun run;
        {
            THistoryWriter writer(server, historyPendingPath(server));
            writer.setRetryInterval(100);
            run = runSession(writer, reader.id, 3);
            QTRY_COMPARE_WITH_TIMEOUT(writer.status().state, THistoryStatus::TState::Waiting,
                                      15000);
        }
        // The local file is chosen instead: it gets none of them, and refuses none.
        {
            // Opened on the local database while the server's entries still wait. Nothing pending
            // and no refusal shows that it did not pick up that other file.
            THistoryWriter writer(local, historyPendingPath(local));
            QSignalSpy refusals(&writer, &THistoryWriter::entriesRefused);
            QVERIFY(writer.flush(10000));
            QCOMPARE(writer.pending(), 0);
            QVERIFY(refusals.isEmpty());
        }
        QVERIFY(openStore()->sessions(reader.id).empty());
        QVERIFY(THistoryPendingFile::holdEntries(historyPendingPath(server)));
        // Back on the server's settings, they are still there for it.
        THistoryWriter writer(server, historyPendingPath(server));
        // The start, three flashes and the end make five; marks come on top.
        QVERIFY(writer.pending() >= 5);
        // This file lies outside the temporary folder, so it would otherwise stay behind and be
        // found by the next run.
        QFile::remove(historyPendingPath(server));
    }

    void newerDatabaseKeepsTheEntries()
    {
        const THistoryReader reader = addReader(QStringLiteral("Rita"));
        QVERIFY(TRawSqlite(FPath).exec({QStringLiteral("UPDATE history_schema SET version = 7")}));
        const auto writer = newWriter();
        runSession(*writer, reader.id, 2);
        // A newer database gives Off and not Waiting, as trying again cannot help; the entries
        // must be kept all the same.
        QTRY_COMPARE(writer->status().state, THistoryStatus::TState::Off);
        QVERIFY(!writer->flush(100));
        // The start, two flashes and the end make four entries, and the fifth comes from a mark.
        // The local file below must hold the same five, one on each line.
        QCOMPARE(writer->pending(), 5);
        QVERIFY2(writer->status().message.contains(QStringLiteral("neueren Version")),
                 qPrintable(writer->status().message));
        QCOMPARE(pendingLines().size(), 5);
    }
};

// A QCoreApplication is enough here: it gives the event loop that delivers the writer's signals
// from its thread.
QTEST_GUILESS_MAIN(TestHistoryWriter)
#include "tst_historywriter.moc"
