#include "HistoryChecks.h"
#include "RawSqlite.h"
#include "history/HistoryWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace historychecks;

class TestHistoryWriter : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> FFolder;
    QString FPath;
    QString FPendingPath;
    int FConnections = 0;

    std::unique_ptr<THistoryStore> openStore()
    {
        return openHistoryStore(localConnection(FPath),
                                QStringLiteral("reading-%1").arg(++FConnections));
    }

    THistoryReader addReader(const QString &name)
    {
        const THistoryReader reader = newReader(name);
        const auto store = openStore();
        if (!store->addReader(reader))
            qWarning("%s", qPrintable(store->status().message));
        return reader;
    }

    std::unique_ptr<THistoryWriter> newWriter()
    {
        auto writer = std::make_unique<THistoryWriter>(localConnection(FPath), FPendingPath);
        writer->setRetryInterval(100);
        return writer;
    }

    QList<QByteArray> pendingLines()
    {
        QFile file(FPendingPath);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QList<QByteArray> lines = file.readAll().split('\n');
        lines.removeAll(QByteArray());
        return lines;
    }

    // A session as the main window hands it over: start, flashes, marks given
    // and corrected, end. What the store must then hold.
    struct TRun
    {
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
            const TReadingMark mark = flash.mark;
            flash.mark = TReadingMark::None;
            writer.addFlash(flash);
            // Marked after the flash ended; every third mark is corrected.
            if (mark != TReadingMark::None) {
                writer.setMark(run.session.id, flash.exerciseFlash,
                               flash.exerciseFlash % 3 == 0 ? TReadingMark::Wrong
                                                            : TReadingMark::Right);
            }
            if (mark != TReadingMark::None && flash.exerciseFlash % 3 == 0)
                writer.setMark(run.session.id, flash.exerciseFlash, mark);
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
        const auto store = openStore();
        const auto sessions = store->sessions(run.session.readerId);
        QCOMPARE(sessions.size(), std::size_t(1));
        compareSession(sessions.front(), run.session);
        compareFlashes(store->flashes(run.session.id), run.flashes);
    }

private slots:
    void init()
    {
        FFolder = std::make_unique<QTemporaryDir>();
        QVERIFY(FFolder->isValid());
        FPath = FFolder->filePath(QStringLiteral("daten/Verlauf.sqlite"));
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
        TRun run;
        {
            TRawSqlite other(FPath);
            QVERIFY(other.exec({QStringLiteral("BEGIN EXCLUSIVE")}));
            run = runSession(*writer, reader.id, 6);
            QTRY_COMPARE_WITH_TIMEOUT(writer->status().state, THistoryStatus::TState::Waiting,
                                      15000);
            QVERIFY(writer->pending() > 0);
            QVERIFY2(
                writer->status().message.contains(
                    QStringLiteral("%1 Einträge noch nicht gespeichert").arg(writer->pending())),
                qPrintable(writer->status().message));
            QVERIFY(changes.count() > 0);
            // Every entry that waits is in the local file.
            QVERIFY(pendingLines().size() >= writer->pending());
            QVERIFY(!writer->flush(50));
            QVERIFY(other.exec({QStringLiteral("COMMIT")}));
        }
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
        FPendingPath = FFolder->filePath(QStringLiteral("Verlauf-ausstehend.jsonl"));
        const auto writer = newWriter();
        QVERIFY(writer->flush(10000));
        // The folder goes (a drive taken away); something else stands in its place.
        QVERIFY(QDir().rename(folder, away));
        QFile stand(folder);
        QVERIFY(stand.open(QIODevice::WriteOnly));
        stand.close();
        const TRun run = runSession(*writer, reader.id, 4);
        QTRY_COMPARE_WITH_TIMEOUT(writer->status().state, THistoryStatus::TState::Waiting, 15000);
        QVERIFY(writer->pending() > 0);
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
            TRawSqlite other(FPath);
            QVERIFY(other.exec({QStringLiteral("BEGIN EXCLUSIVE")}));
            {
                const auto writer = newWriter();
                run = runSession(*writer, reader.id, 9);
                QTRY_COMPARE_WITH_TIMEOUT(writer->status().state, THistoryStatus::TState::Waiting,
                                          15000);
                QVERIFY(!writer->flush(100));
                // The program ends (or is killed) with the entries unwritten.
            }
            QVERIFY(other.exec({QStringLiteral("COMMIT")}));
        }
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
            QVERIFY(file.open(QIODevice::Append));
            file.write(pendingLines().front().left(25));
        }
        const auto writer = newWriter();
        QVERIFY(writer->flush(20000));
        QCOMPARE(writer->pending(), 0);
        checkStored(run);
        QVERIFY(pendingLines().isEmpty());
    }

    void entriesOfADeletedReaderGiveWay()
    {
        const THistoryReader gone = addReader(QStringLiteral("Gone"));
        const THistoryReader kept = addReader(QStringLiteral("Kept"));
        QVERIFY(openStore()->deleteReader(gone.id));
        const auto writer = newWriter();
        // Handed over for a reader that another workstation deleted meanwhile.
        runSession(*writer, gone.id, 3);
        const TRun run = runSession(*writer, kept.id, 3);
        QVERIFY(writer->flush(10000));
        QCOMPARE(writer->status().state, THistoryStatus::TState::Ready);
        checkStored(run);
        QVERIFY(openStore()->sessions(gone.id).empty());
    }

    void newerDatabaseKeepsTheEntries()
    {
        const THistoryReader reader = addReader(QStringLiteral("Rita"));
        QVERIFY(TRawSqlite(FPath).exec({QStringLiteral("UPDATE history_schema SET version = 7")}));
        const auto writer = newWriter();
        runSession(*writer, reader.id, 2);
        QTRY_COMPARE(writer->status().state, THistoryStatus::TState::Off);
        QVERIFY(!writer->flush(100));
        QCOMPARE(writer->pending(), 5);
        QVERIFY2(writer->status().message.contains(QStringLiteral("neueren Version")),
                 qPrintable(writer->status().message));
        QCOMPARE(pendingLines().size(), 5);
    }
};

QTEST_GUILESS_MAIN(TestHistoryWriter)
#include "tst_historywriter.moc"
