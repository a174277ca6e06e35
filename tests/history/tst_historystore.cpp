/*
 * Checks the SQLite history store against real files in a temporary folder that is new for each
 * test function. The store reads and writes through its own interface, while TRawSqlite opens the
 * same FPath beside it to plant old tables, hold locks or read values back. The connection()
 * override and both raw overrides take FPath at the moment they are called, so a test that wants
 * another place must change FPath before it opens a store. Tests about files left alone compare
 * their bytes before and after a store has opened, been used and been destroyed.
 */
#include "HistoryRoundTrips.h"
#include "RawSqlite.h"
#include "history/TSqlHistoryStore.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace historychecks;

namespace {

// Gives an empty array both for an empty file and for one that cannot be opened, so the result
// alone does not tell the two apart.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The first version's tables, as its program made them.
const QStringList kFirstVersion = {
    QStringLiteral("CREATE TABLE history_schema (version INTEGER NOT NULL)"),
    QStringLiteral("CREATE TABLE readers (id VARCHAR(36) PRIMARY KEY, name TEXT NOT NULL UNIQUE, "
                   "created_at BIGINT NOT NULL)"),
    QStringLiteral("CREATE TABLE sessions (id VARCHAR(36) PRIMARY KEY, reader_id VARCHAR(36) NOT "
                   "NULL REFERENCES readers (id) ON DELETE CASCADE, start_at BIGINT NOT NULL, "
                   "end_at BIGINT, list_file TEXT NOT NULL, display_time_start_ms INTEGER NOT "
                   "NULL, display_time_end_ms INTEGER NOT NULL, frame_locked INTEGER NOT NULL, "
                   "adapt_display_time INTEGER NOT NULL, shown BIGINT NOT NULL, right_count BIGINT "
                   "NOT NULL, wrong_count BIGINT NOT NULL, threshold_ms DOUBLE PRECISION)"),
    QStringLiteral("CREATE INDEX sessions_by_reader ON sessions (reader_id, start_at)"),
    QStringLiteral("CREATE TABLE flashes (session_id VARCHAR(36) NOT NULL REFERENCES sessions (id) "
                   "ON DELETE CASCADE, exercise_flash BIGINT NOT NULL, shown_at BIGINT, word TEXT "
                   "NOT NULL, list_file TEXT NOT NULL, requested_ms INTEGER NOT NULL, on_screen_ms "
                   "DOUBLE PRECISION NOT NULL, confirmed_by INTEGER NOT NULL, frames_planned "
                   "INTEGER, frames_shown INTEGER, frame_locked INTEGER NOT NULL, "
                   "priorities_raised INTEGER NOT NULL, mark INTEGER NOT NULL, PRIMARY KEY "
                   "(session_id, exercise_flash))"),
    QStringLiteral("INSERT INTO history_schema (version) VALUES (1)"),
};

} // namespace

class TestHistoryStore : public THistoryRoundTrips
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> FFolder;
    // Set anew by init(); newFileForItsOwnerOnly() and unreachableUntilTheFolderCanBeMade() then
    // point it into folders that do not exist yet.
    QString FPath;

protected:
    THistoryConnection connection() const override { return localConnection(FPath); }
    bool execRaw(const QStringList &statements) override
    {
        // The raw object is a temporary that is destroyed at the end of this statement, so it does
        // not outlive the call. Tests that need a lock to last keep a named TRawSqlite instead.
        return TRawSqlite(FPath).exec(statements);
    }
    QVariant rawValue(const QString &query) override { return TRawSqlite(FPath).value(query); }

    // A history file with a reader, a session and its flashes.
    void makeHistory(const QString &readerName, const QStringList &words)
    {
        // The store is local and is destroyed before the caller touches the file itself. A failed
        // QVERIFY in here leaves only this helper: the test is marked as failed, but the calling
        // function runs on.
        const auto store = openStore();
        const THistoryReader reader = newReader(readerName);
        QVERIFY(store->addReader(reader));
        const THistorySession session = sampleSession(reader.id, 1);
        QVERIFY(store->writeSession(session));
        // One flash is made for each word, so the index in the loop fits both lists: three words
        // give three flashes, and flash i takes word i.
        auto flashes = sampleFlashes(session, int(words.size()));
        for (std::size_t i = 0; i < flashes.size(); ++i) {
            flashes[i].word = words.at(qsizetype(i));
            QVERIFY(store->writeFlash(flashes[i]));
        }
    }

private slots:
    void init()
    {
        // Assigning the new folder destroys the old QTemporaryDir, which removes the previous
        // test's folder with its files. Nothing on disk passes from one test or data row to the
        // next.
        FFolder = std::make_unique<QTemporaryDir>();
        QVERIFY(FFolder->isValid());
        FPath = FFolder->filePath(QStringLiteral("Verlauf.sqlite"));
    }

    // The whole file is read through once, when it is opened; a reconnect
    // after the file was locked (every few seconds while it stays so) does
    // not read it all again in the background.
    void wholeFileIsCheckedOnceNotAtEveryReconnect()
    {
        const auto store = openStore();
        const THistoryReader reader = newReader(QStringLiteral("Ida"));
        QVERIFY(store->addReader(reader));
        const THistorySession session = sampleSession(reader.id, 1);
        // The batch calls are made on TSqlHistoryStore, not through the store interface, so this
        // cast relies on openStore() having made that very type.
        auto *sql = static_cast<TSqlHistoryStore *>(store.get());
        QVERIFY(sql->beginBatch());
        QVERIFY(store->writeSession(session));
        for (THistoryFlash &flash : sampleFlashes(session, 20000)) {
            // Forty letters and a number make each word at least 41 characters long. The 20,000
            // words alone hold at least 820,000 characters, which helps to bring the file over the
            // size asked for below.
            flash.word = QString(40, u'x') + QString::number(flash.exerciseFlash);
            QVERIFY(store->writeFlash(flash));
        }
        QVERIFY(sql->commitBatch());
        const qint64 fileSize = QFileInfo(FPath).size();
        // The limit used at the end is a tenth of the file. Above 2,000,000 bytes that leaves at
        // least 200,000 for an ordinary reconnect and query, while a full read would go far beyond
        // it.
        QVERIFY(fileSize > 2'000'000);
        {
            TRawSqlite other(FPath);
            QVERIFY(other.exec({QStringLiteral("BEGIN EXCLUSIVE")}));
            // A read that meets the lock gives an empty list, just as a reader without sessions
            // does. Only the status tells the two apart, so it is checked right after.
            QVERIFY(store->sessions(reader.id).empty());
            QCOMPARE(store->status().state, THistoryStatus::TState::Waiting);
            QVERIFY(other.exec({QStringLiteral("COMMIT")}));
        }
        // Bytes this process reads, by any call.
        const auto bytesRead = [] {
            // On Linux the rchar line counts what read calls returned, even when the data came
            // from the page cache, so a file the system already holds in memory is still counted.
            QFile io(QStringLiteral("/proc/self/io"));
            if (!io.open(QIODevice::ReadOnly))
                return qint64(-1);
            for (const QByteArray &line : io.readAll().split('\n'))
                if (line.startsWith("rchar:"))
                    return line.mid(6).trimmed().toLongLong();
            return qint64(-1);
        };
        const qint64 before = bytesRead();
        QVERIFY(before >= 0);
        // This is the first call after the lock was released, so the reconnect falls between the
        // two readings of the counter.
        QCOMPARE(store->sessions(reader.id).size(), std::size_t(1));
        const qint64 read = bytesRead() - before;
        QVERIFY2(read < fileSize / 10,
                 qPrintable(QStringLiteral("%1 of %2 bytes read").arg(read).arg(fileSize)));
    }

    void defaultPlaces()
    {
        // The start of the path depends on the user's home folder, so only its end is compared.
        QVERIFY(defaultHistoryDatabasePath().endsWith(
            QStringLiteral("/.local/share/Velmora/Tarvenau/Verlauf.sqlite")));
        QCOMPARE(QFileInfo(defaultHistoryPendingPath()).path(),
                 QFileInfo(defaultHistoryDatabasePath()).path());
    }

    void newFileForItsOwnerOnly()
    {
        // Two folder levels are missing here, so the store has to make both, and the permissions
        // of each are checked below.
        FPath = FFolder->filePath(QStringLiteral("neu/Ordner/Verlauf.sqlite"));
        TSqlHistoryStore store(localConnection(FPath), QStringLiteral("modes"));
        QVERIFY2(store.open(), qPrintable(store.status().message));
        const auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
        // QFileInfo::permissions() also reports flags for the current user besides those of owner,
        // group and others. The mask removes them; otherwise the comparison with exactly 0600 for
        // files and 0700 for folders would fail.
        const auto ownerMask = ownerOnly | QFile::ExeOwner | QFile::ReadGroup | QFile::WriteGroup |
                               QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther |
                               QFile::ExeOther;
        QCOMPARE(QFileInfo(FPath).permissions() & ownerMask, ownerOnly);
        QCOMPARE(QFileInfo(FFolder->filePath(QStringLiteral("neu"))).permissions() & ownerMask,
                 ownerOnly | QFile::ExeOwner);
        QCOMPARE(QFileInfo(FFolder->filePath(QStringLiteral("neu/Ordner"))).permissions() &
                     ownerMask,
                 ownerOnly | QFile::ExeOwner);
        // The journal, while a write is under way.
        const THistoryReader reader = newReader(QStringLiteral("Ida"));
        // The open batch keeps the transaction going after addReader(), so the rollback journal
        // stays on disk long enough to be looked at. The commit then has to remove it.
        QVERIFY(store.beginBatch());
        QVERIFY(store.addReader(reader));
        const QString journal = FPath + QStringLiteral("-journal");
        QVERIFY(QFileInfo::exists(journal));
        QCOMPARE(QFileInfo(journal).permissions() & ownerMask, ownerOnly);
        QVERIFY(store.commitBatch());
        QVERIFY(!QFileInfo::exists(journal));
    }

    void upgradeFromTheFirstVersion()
    {
        {
            // The raw connection has a scope of its own and is gone before the store opens the
            // file and changes its tables.
            TRawSqlite old(FPath);
            QVERIFY(old.exec(kFirstVersion));
            QVERIFY(old.exec({
                QStringLiteral("INSERT INTO readers VALUES ('r1', 'Frühere Leserin', 1)"),
                QStringLiteral("INSERT INTO sessions VALUES ('s1', 'r1', 1772352000000, "
                               "1772352600000, 'Tiere.txt', 250, 118, 1, 1, 40, 30, 8, 117.5)"),
                QStringLiteral("INSERT INTO flashes VALUES ('s1', 1, 1772352001000, 'Maus', "
                               "'Tiere.txt', 250, 250.4, 2, 15, 15, 1, 1, 1)"),
            }));
        }
        const auto store = openStore();
        QCOMPARE(store->status().state, THistoryStatus::TState::Ready);
        const auto sessions = store->sessions(QStringLiteral("r1"));
        QCOMPARE(sessions.size(), std::size_t(1));
        QCOMPARE(sessions.front().start, QDateTime::fromMSecsSinceEpoch(1772352000000));
        QCOMPARE(sessions.front().displayTimeAtEndMS, 118);
        QCOMPARE(sessions.front().thresholdMS, std::optional<double>(117.5));
        // The first version's sessions table has no column for this, so the 0 can only come from
        // the upgrade. The same holds for the two flags of the flash below.
        QCOMPARE(sessions.front().cutShort, 0);
        const auto flashes = store->flashes(QStringLiteral("s1"));
        QCOMPARE(flashes.size(), std::size_t(1));
        QCOMPARE(flashes.front().word, QStringLiteral("Maus"));
        // The raw row ends in 1 for the mark and has 2 in confirmed_by. These stored numbers must
        // go on meaning Right and Screen, or old histories would be read wrongly.
        QCOMPARE(flashes.front().mark, TReadingMark::Right);
        QCOMPARE(flashes.front().confirmedBy, TFlashConfirmation::Screen);
        QVERIFY(!flashes.front().cutShort);
        QVERIFY(!flashes.front().didNotFit);
        QCOMPARE(store->readers().front().name, QStringLiteral("Frühere Leserin"));
        // The new columns take what the program writes now.
        THistoryFlash cut = flashes.front();
        // The session and the flash number together are the primary key, so the copy needs a
        // number of its own to become a second row next to flash 1.
        cut.exerciseFlash = 2;
        cut.cutShort = true;
        cut.didNotFit = true;
        QVERIFY(store->writeFlash(cut));
        QVERIFY(store->flashes(QStringLiteral("s1")).back().cutShort);
        QVERIFY(store->flashes(QStringLiteral("s1")).back().didNotFit);
        QCOMPARE(TRawSqlite(FPath).value(QStringLiteral("SELECT version FROM history_schema")),
                 QVariant(4));
    }

    void newerVersionLeftAsItIs()
    {
        makeHistory(QStringLiteral("Künftig"), {QStringLiteral("Wal")});
        // An upgraded file carries version 4, as the upgrade test shows, so 5 is the first number
        // this program has to treat as newer.
        QVERIFY(TRawSqlite(FPath).exec({QStringLiteral("UPDATE history_schema SET version = 5")}));
        // Taken after the raw change of the version, so that only what the store does can make a
        // difference. The store's scope ends before the second reading, which brings a write made
        // while closing into the comparison too.
        const QByteArray before = fileBytes(FPath);
        {
            const auto store = openStore();
            QCOMPARE(store->status().state, THistoryStatus::TState::Off);
            QVERIFY2(
                store->status().message.contains(QStringLiteral("neueren Version von Tarvenau")),
                qPrintable(store->status().message));
            QVERIFY(store->status().message.contains(FPath));
            QVERIFY(store->readers().empty());
            QVERIFY(!store->addReader(newReader(QStringLiteral("Neu"))));
            QCOMPARE(store->status().state, THistoryStatus::TState::Off);
        }
        QCOMPARE(fileBytes(FPath), before);
        QVERIFY(!QFileInfo::exists(FPath + QStringLiteral("-journal")));
    }

    void damagedFileLeftAsItIs_data()
    {
        QTest::addColumn<QString>("damage");
        // Each row runs with its own init(), so the kinds of damage never meet in one file. The
        // last row is a sound SQLite database that merely lacks the history tables.
        QTest::newRow("text file") << "text";
        QTest::newRow("history cut short") << "truncated";
        QTest::newRow("garbage inside a history") << "garbage";
        QTest::newRow("another program's database") << "foreign";
    }
    void damagedFileLeftAsItIs()
    {
        QFETCH(QString, damage);
        if (damage == QLatin1String("text")) {
            QFile file(FPath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("Haus\nMaus\nBär\n");
        } else if (damage == QLatin1String("foreign")) {
            QVERIFY(
                TRawSqlite(FPath).exec({QStringLiteral("CREATE TABLE kunden (name TEXT)"),
                                        QStringLiteral("INSERT INTO kunden VALUES ('Meier')")}));
        } else {
            QStringList words;
            for (int i = 0; i < 400; ++i)
                words << QStringLiteral("Wort%1").arg(i);
            makeHistory(QStringLiteral("Beschädigt"), words);
            QFile file(FPath);
            QVERIFY(file.open(QIODevice::ReadWrite));
            // The garbage below covers bytes 12288 to 20479. More than 5 * 4096 = 20480 bytes
            // ensures that it overwrites existing content and does not make the file longer.
            QVERIFY(file.size() > 5 * 4096);
            if (damage == QLatin1String("truncated")) {
                // The extra 100 bytes keep the cut off a page boundary. With 4096-byte pages, a
                // file of 40960 bytes is cut to 20580, which ends 100 bytes into its sixth page.
                QVERIFY(file.resize(file.size() / 2 + 100));
            } else {
                // The b-tree pages after the first few.
                file.seek(3 * 4096);
                // Neither the file's header nor its size changes, so this damage shows only when
                // the pages further in are read.
                file.write(QByteArray(8192, '\xab'));
            }
        }
        const QByteArray before = fileBytes(FPath);
        {
            const auto store = openStore();
            QCOMPARE(store->status().state, THistoryStatus::TState::Off);
            QVERIFY(store->status().message.contains(FPath));
            QVERIFY2(store->status().message.contains(
                         QStringLiteral("Sie bleibt, wie sie ist; der Verlauf ist bis zum "
                                        "nächsten Start aus.")),
                     qPrintable(store->status().message));
            QVERIFY(store->readers().empty());
            const THistoryReader reader = newReader(QStringLiteral("Neu"));
            QVERIFY(!store->addReader(reader));
            QVERIFY(!store->writeSession(sampleSession(reader.id, 1)));
            QVERIFY(!store->deleteReader(reader.id));
        }
        QCOMPARE(fileBytes(FPath), before);
        QVERIFY(!QFileInfo::exists(FPath + QStringLiteral("-journal")));
    }

    void deletedReaderGoneFromTheFile()
    {
        const QString name = QStringLiteral("Quirinus Zwetschgenhüter");
        const QStringList words = {QStringLiteral("Flunkerwal"), QStringLiteral("Gnöpfelbeere"),
                                   QStringLiteral("Schnurzelpurz")};
        makeHistory(name, words);
        // A second reader goes into the same file, so the deletion cannot pass by emptying the
        // whole history.
        makeHistory(QStringLiteral("Bleibt"), {QStringLiteral("Mondkalb")});
        const auto store = openStore();
        const QByteArray before = fileBytes(FPath);
        // Shows that names and words can be found in the file as plain UTF-8. Without this, their
        // absence after the deletion would prove nothing.
        QVERIFY(before.contains(name.toUtf8()));
        QVERIFY(before.contains(words.at(1).toUtf8()));
        QString readerId;
        for (const THistoryReader &reader : store->readers()) {
            if (reader.name == name)
                readerId = reader.id;
        }
        QVERIFY(store->deleteReader(readerId));
        // An ordinary SQLite delete may leave the old text in freed parts of the file. Searching
        // the raw bytes therefore asks for more than rows that no longer appear in queries.
        const QByteArray after = fileBytes(FPath);
        QVERIFY(!after.contains(name.toUtf8()));
        for (const QString &word : words)
            QVERIFY2(!after.contains(word.toUtf8()), qPrintable(word));
        QVERIFY(after.contains("Mondkalb"));
        QVERIFY(!QFileInfo::exists(FPath + QStringLiteral("-journal")));
    }

    void unreachableUntilTheFolderCanBeMade()
    {
        // A file where the folder should be.
        const QString blocker = FFolder->filePath(QStringLiteral("daten"));
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        FPath = blocker + QStringLiteral("/Verlauf.sqlite");
        const auto store = openStore();
        QCOMPARE(store->status().state, THistoryStatus::TState::Waiting);
        QVERIFY(store->status().message.contains(blocker));
        QVERIFY(!store->addReader(newReader(QStringLiteral("Eva"))));
        // The same store object goes on from here: once the folder can be made, the next call has
        // to connect by itself, without a new openStore().
        QVERIFY(QFile::remove(blocker));
        QVERIFY2(store->addReader(newReader(QStringLiteral("Eva"))),
                 qPrintable(store->status().message));
        QCOMPARE(store->status().state, THistoryStatus::TState::Ready);
    }

    void lockedFileWaits()
    {
        makeHistory(QStringLiteral("Gesperrt"), {QStringLiteral("Tor")});
        const auto store = openStore();
        QCOMPARE(store->status().state, THistoryStatus::TState::Ready);
        {
            // Another program holds the file for writing longer than the store waits.
            TRawSqlite other(FPath);
            QVERIFY(other.exec({QStringLiteral("BEGIN EXCLUSIVE")}));
            QVERIFY(!store->addReader(newReader(QStringLiteral("Wartend"))));
            QCOMPARE(store->status().state, THistoryStatus::TState::Waiting);
            QVERIFY(other.exec({QStringLiteral("COMMIT")}));
        }
        QVERIFY2(store->addReader(newReader(QStringLiteral("Wartend"))),
                 qPrintable(store->status().message));
        // The reader from the start and "Wartend" once: the attempt made during the lock must not
        // have left a second row.
        QCOMPARE(store->readers().size(), std::size_t(2));
    }
};

// Runs on a QCoreApplication, so no display is needed. The moc file is included below because the
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestHistoryStore)
#include "tst_historystore.moc"
