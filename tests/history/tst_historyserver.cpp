#include "HistoryRoundTrips.h"
#include "PostgresServer.h"
#include "history/HistoryWriter.h"

#include <QFile>
#include <QSignalSpy>
#include <QtTest>

using namespace historychecks;

class TestHistoryServer : public THistoryRoundTrips
{
    Q_OBJECT

    std::unique_ptr<TPostgresServer> FServer;
    THistoryConnection FConnection;
    int FDatabases = 0;

protected:
    THistoryConnection connection() const override { return FConnection; }

private slots:
    void initTestCase()
    {
        FServer = std::make_unique<TPostgresServer>();
        const QString reason = FServer->start();
        if (!reason.isEmpty())
            QSKIP(qPrintable(reason));
    }

    void init()
    {
        const QString name = QStringLiteral("verlauf_%1").arg(++FDatabases);
        QVERIFY(FServer->createDatabase(name));
        FConnection = FServer->connection(name);
    }

    void serverStoppedDuringASession()
    {
        const THistoryReader reader = newReader(QStringLiteral("Unterbrochen"));
        QVERIFY(openStore()->addReader(reader));
        // A password only in memory (the socket trusts this user anyway).
        const QString password = QStringLiteral("Geheim-4711-Passwort");
        THistoryConnection connection = FConnection;
        connection.password = password;
        QTemporaryDir folder;
        const QString pendingPath = folder.filePath(QStringLiteral("ausstehend.jsonl"));
        THistoryWriter writer(connection, pendingPath);
        writer.setRetryInterval(200);
        QSignalSpy changes(&writer, &THistoryWriter::stateChanged);

        THistorySession session = sampleSession(reader.id, 1);
        const auto flashes = sampleFlashes(session, 20);
        writer.startSession(session);
        for (int i = 0; i < 8; ++i)
            writer.addFlash(flashes[i]);
        QVERIFY(writer.flush(10000));

        QVERIFY2(FServer->stop(), qPrintable(FServer->output()));
        for (int i = 8; i < 20; ++i)
            writer.addFlash(flashes[i]);
        session = ended(session);
        writer.endSession(session);
        QTRY_COMPARE_WITH_TIMEOUT(writer.status().state, THistoryStatus::TState::Waiting, 20000);
        QVERIFY(writer.pending() > 0);
        QVERIFY(changes.count() > 0);
        QVERIFY(!writer.flush(300));
        QFile pending(pendingPath);
        QVERIFY(pending.open(QIODevice::ReadOnly));
        const QByteArray waiting = pending.readAll();
        QVERIFY(waiting.contains(flashes[19].word.toUtf8()));
        QVERIFY(!waiting.contains(password.toUtf8()));

        QVERIFY2(FServer->startServer(), qPrintable(FServer->output()));
        QVERIFY(writer.flush(30000));
        QCOMPARE(writer.status().state, THistoryStatus::TState::Ready);
        const auto store = openStore();
        compareSession(store->sessions(reader.id).front(), session);
        compareFlashes(store->flashes(session.id), flashes);
    }

    void newerDatabaseLeftAlone()
    {
        const THistoryReader reader = newReader(QStringLiteral("Später"));
        {
            const auto store = openStore();
            QVERIFY(store->addReader(reader));
        }
        {
            const QString name = QStringLiteral("raise");
            QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            database.setHostName(FConnection.host);
            database.setPort(FConnection.port);
            database.setDatabaseName(FConnection.database);
            database.setUserName(FConnection.user);
            QVERIFY(database.open());
            QVERIFY(
                QSqlQuery(database).exec(QStringLiteral("UPDATE history_schema SET version = 9")));
            database.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("raise"));
        const auto store = openStore();
        QCOMPARE(store->status().state, THistoryStatus::TState::Off);
        QVERIFY(store->status().message.contains(QStringLiteral("neueren Version")));
        QVERIFY(!store->addReader(newReader(QStringLiteral("Neu"))));
    }

    void cleanupTestCase() { FServer.reset(); }
};

QTEST_GUILESS_MAIN(TestHistoryServer)
#include "tst_historyserver.moc"
