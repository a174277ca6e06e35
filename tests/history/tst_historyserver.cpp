/*
 * Tests the history store and the writer against a PostgreSQL server started for this run. The
 * server is shared by the tests, while init() makes a new database before each test and each data
 * row and points FConnection at it; the overrides of connection(), execRaw() and rawValue() lead
 * the base class there. On top of that come the cases a server brings: an outage in the middle of
 * a session, libpq's service file and environment, a schema of the role's own, and a database of a
 * later version. Where no server can be started the tests are skipped, not failed.
 */
#include "HistoryRoundTrips.h"
#include "PostgresServer.h"
#include "history/HistoryWriter.h"

#include <QDirIterator>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include <map>
#include <optional>

using namespace historychecks;

namespace {

// Sets environment variables for one test and puts back what was there before,
// so that no later test connects with them.
class TEnvironment
{
public:
    // Runs on every way out of a test, including the return inside a failed QVERIFY or QCOMPARE.
    ~TEnvironment()
    {
        // An empty optional means the variable wasn't set before, so it is removed again rather
        // than set to an empty string.
        for (const auto &[name, value] : FSaved) {
            if (value)
                qputenv(name.constData(), *value);
            else
                qunsetenv(name.constData());
        }
    }

    // An empty value unsets the variable.
    void set(const QByteArray &name, const QByteArray &value)
    {
        // Saved on the first call for a name only. A second call would otherwise take the test's
        // own value for the original. The check whether it is set is needed because qgetenv()
        // returns an empty array for an unset and for an empty variable alike.
        if (!FSaved.count(name))
            FSaved[name] = qEnvironmentVariableIsSet(name.constData())
                               ? std::optional<QByteArray>(qgetenv(name.constData()))
                               : std::nullopt;
        if (value.isEmpty())
            qunsetenv(name.constData());
        else
            qputenv(name.constData(), value);
    }

private:
    // What each changed variable held before; std::nullopt for one that wasn't set.
    std::map<QByteArray, std::optional<QByteArray>> FSaved;
};

} // namespace

// Lives as long as the run: FServer from initTestCase() to cleanupTestCase(), FConnection renewed
// by init(). A test may change FConnection, e.g. its user, without harm to the next.
class TestHistoryServer : public THistoryRoundTrips
{
    Q_OBJECT

    std::unique_ptr<TPostgresServer> FServer;
    // The superuser's connection to the current test's database, through the Unix socket.
    THistoryConnection FConnection;
    // Counts up with each init(). Tests also build role names from it, as roles belong to the
    // whole cluster and outlive a test's database.
    int FDatabases = 0;

protected:
    THistoryConnection connection() const override { return FConnection; }

    // A plain connection to the test's database, beside the store's.
    struct TRawServer
    {
        // Opens with the user of the connection but passes no password, so it suits users the
        // server lets in by trust. A failure is left in open for the caller to check.
        explicit TRawServer(const THistoryConnection &connection)
        {
            QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), kName);
            database.setHostName(connection.host);
            database.setPort(connection.port);
            database.setDatabaseName(connection.database);
            database.setUserName(connection.user);
            open = database.open();
        }
        // Queries made by query() must be gone by now, or Qt warns that the connection is still in
        // use. The callers declare theirs after the TRawServer, so it is destroyed first.
        ~TRawServer()
        {
            QSqlDatabase::database(kName, false).close();
            QSqlDatabase::removeDatabase(kName);
        }
        QSqlQuery query() const { return QSqlQuery(QSqlDatabase::database(kName, false)); }
        // One fixed name, so only one TRawServer may exist at a time: a second would replace the
        // first one's connection.
        static constexpr char kName[] = "raw";
        bool open = false;
    };

    // Connects anew for each call and closes again, so no raw connection stays open beside the
    // store's. Stops at the first statement that fails.
    bool execRaw(const QStringList &statements) override
    {
        TRawServer raw(FConnection);
        QSqlQuery query = raw.query();
        for (const QString &statement : statements) {
            if (!raw.open || !query.exec(statement)) {
                qWarning("%s: %s", qPrintable(statement), qPrintable(query.lastError().text()));
                return false;
            }
        }
        return true;
    }

    // The first column of the first row; an invalid QVariant when the connection or the statement
    // fails or no row comes back.
    QVariant rawValue(const QString &statement) override
    {
        TRawServer raw(FConnection);
        QSqlQuery query = raw.query();
        if (!raw.open || !query.exec(statement) || !query.next())
            return {};
        return query.value(0);
    }

private slots:
    void initTestCase()
    {
        // No password file of the machine's may answer for a role.
        qputenv("PGPASSFILE", "/nonexistent/pgpass");
        FServer = std::make_unique<TPostgresServer>();
        // Before start(), which hands the port and address to the server. TCP is needed for the
        // TLS cases of libpqServiceAndEnvironment(), as a Unix socket has no TLS.
        if (!FServer->listenOnLoopback())
            QSKIP("no free port on 127.0.0.1");
        // QSKIP in initTestCase() skips the test functions too, so a machine without PostgreSQL
        // reports the reason and no failure.
        const QString reason = FServer->start();
        if (!reason.isEmpty())
            QSKIP(qPrintable(reason));
    }

    void init()
    {
        // Lower case matters: createDatabase() quotes the name, but a later ALTER DATABASE
        // doesn't, and PostgreSQL folds unquoted names to lower case.
        const QString name = QStringLiteral("verlauf_%1").arg(++FDatabases);
        QVERIFY(FServer->createDatabase(name));
        FConnection = FServer->connection(name);
    }

    // A test that failed while the server was down leaves it running for the next.
    void cleanup()
    {
        // Tells what the last start or stop through FServer recorded. Without a running server the
        // next init() couldn't create its database.
        if (!FServer->running())
            QVERIFY2(FServer->startServer(), qPrintable(FServer->output()));
    }

    // A session recorded across an outage: 8 of 20 words reach the server, the rest and the
    // session's end wait in the pending file, and after the restart the server must hold all of
    // it.
    void serverStoppedDuringASession()
    {
        // A role whose password the server wants and only memory holds; it owns
        // the database, as the practice's user does.
        const QString role = QStringLiteral("raum_%1").arg(FDatabases);
        const QString password = QStringLiteral("Geheim-4711-Passwort");
        QVERIFY(FServer->addPasswordRole(role, password));
        // Newer PostgreSQL servers don't let an ordinary role create tables in schema public. As
        // owner of the database this role can, and the history's tables go there.
        QVERIFY(FServer->run(
            QStringLiteral("postgres"),
            {QStringLiteral("ALTER DATABASE %1 OWNER TO %2").arg(FConnection.database, role)}));
        FConnection.user = role;
        // Without it the server refuses, once it has read its new rules.
        QTRY_COMPARE_WITH_TIMEOUT(openStore()->status().state, THistoryStatus::TState::Waiting,
                                  10000);
        // Set only after a refusal was seen. From here on a connection that works proves that the
        // password was used, not the trust rule.
        FConnection.password = password;

        const THistoryReader reader = newReader(QStringLiteral("Unterbrochen"));
        QVERIFY(openStore()->addReader(reader));
        QTemporaryDir folder;
        const QString pendingPath = folder.filePath(QStringLiteral("ausstehend.jsonl"));
        // Gets the password with the connection; the pending file is the only place it is told to
        // write to, in a folder that can be searched below.
        THistoryWriter writer(FConnection, pendingPath);
        // Milliseconds; short, so that the writer finds the restarted server well within the
        // test's time limits.
        writer.setRetryInterval(200);
        // Made before the first word so that no change of state is missed.
        QSignalSpy changes(&writer, &THistoryWriter::stateChanged);

        THistorySession session = sampleSession(reader.id, 1);
        const auto flashes = sampleFlashes(session, 20);
        writer.startSession(session);
        for (int i = 0; i < 8; ++i)
            writer.addFlash(flashes[i]);
        // Makes sure these 8 words have arrived before the server goes, so the outage falls in the
        // middle of the session.
        QVERIFY(writer.flush(10000));

        QVERIFY2(FServer->stop(), qPrintable(FServer->output()));
        // These twelve words and the end of the session come in while nothing can be delivered.
        for (int i = 8; i < 20; ++i)
            writer.addFlash(flashes[i]);
        // Replaces the local copy too, as this ended form is what the server is compared with at
        // the close.
        session = ended(session);
        writer.endSession(session);
        // The writer has to notice the loss by itself; no call here tells it.
        QTRY_COMPARE_WITH_TIMEOUT(writer.status().state, THistoryStatus::TState::Waiting, 20000);
        QVERIFY(writer.pending() > 0);
        // The signal is queued to this thread: it may come after the state.
        QTRY_VERIFY_WITH_TIMEOUT(changes.count() > 0, 5000);
        // With the server down nothing can be delivered, so the wait must run out and say so.
        QVERIFY(!writer.flush(300));
        QFile pending(pendingPath);
        QVERIFY(pending.open(QIODevice::ReadOnly));
        // The last word added stands for the rest: once it is in the file, what was handed in
        // during the outage is kept on disk.
        QVERIFY(pending.readAll().contains(flashes[19].word.toUtf8()));
        // Neither the pending file nor anything the writer put beside it holds
        // the password.
        int files = 0;
        QDirIterator found(folder.path(), QDir::Files | QDir::Hidden | QDir::System,
                           QDirIterator::Subdirectories);
        // Includes hidden files and subfolders, so a temporary or lock file left beside the
        // pending one is searched as well.
        while (found.hasNext()) {
            QFile file(found.next());
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
            QVERIFY2(!file.readAll().contains(password.toUtf8()), qPrintable(file.fileName()));
            ++files;
        }
        // Without a single file the loop above would pass having checked nothing.
        QVERIFY(files > 0);

        // The stop was immediate, so the server goes through its crash recovery on this start;
        // pg_ctl waits until it takes connections.
        QVERIFY2(FServer->startServer(), qPrintable(FServer->output()));
        // Allows for the next retry and the delivery of what is pending; true means that nothing
        // is left over.
        QVERIFY(writer.flush(30000));
        QCOMPARE(writer.status().state, THistoryStatus::TState::Ready);
        // Read through a store of its own, so the values come from the database and not from the
        // writer's memory. The comparison with the 20 flashes would show a word lost, doubled or
        // out of order.
        const auto store = openStore();
        compareSession(store->sessions(reader.id).front(), session);
        compareWorkingState(store->workingState(reader.id), session.workingState);
        compareFlashes(store->flashes(session.id), flashes);
    }

    // libpq's defaults (port 5432, TLS "prefer") leave the port and the mode to
    // a service of libpq's service file and to PGPORT and PGSSLMODE; any other
    // choice in the settings is passed on and beats them. TLS needs TCP (a Unix
    // socket has none); the test's server offers none, so a connection that
    // demands it is refused.
    void libpqServiceAndEnvironment_data()
    {
        QTest::addColumn<bool>("tcp");
        // Whether the settings name the host (else the service does).
        QTest::addColumn<bool>("hostChosen");
        // 0: the server's.
        QTest::addColumn<int>("port");
        // The mode from the settings; "prefer" counts as not chosen.
        QTest::addColumn<QString>("sslMode");
        // The service's lines, with $HOST and $PORT for the server's.
        QTest::addColumn<QString>("service");
        // PGPORT set to the server's port.
        QTest::addColumn<bool>("pgPort");
        // The value of PGSSLMODE; empty leaves it unset.
        QTest::addColumn<QString>("pgSslMode");
        // Whether the store gets through. The rows that fail must fail over TLS, which the test
        // checks by the message.
        QTest::addColumn<bool>("connects");

        // Short names for the defaults keep the rows below on one or two lines.
        const QString prefer = QStringLiteral("prefer");
        const QString none;
        const QString verifyFull = QStringLiteral("sslmode=verify-full");
        // tcp, hostChosen, port, sslMode, service, pgPort, pgSslMode, connects
        QTest::newRow("the settings alone")
            << false << true << 0 << prefer << none << false << none << true;
        // With 5432 in the settings and no host, both can come only from the service. The test's
        // server uses another port, so a connection proves that the service was read.
        QTest::newRow("a service's host and port")
            << false << false << 5432 << prefer << QStringLiteral("host=$HOST\nport=$PORT") << false
            << none << true;
        QTest::newRow("a service's port beside the chosen host")
            << false << true << 5432 << prefer << QStringLiteral("port=$PORT") << false << none
            << true;
        QTest::newRow("PGPORT") << false << true << 5432 << prefer << none << true << none << true;
        // The service names port 1, where this server doesn't listen; getting through shows that
        // the chosen port won.
        QTest::newRow("a chosen port beats the service")
            << false << true << 0 << prefer << QStringLiteral("port=1") << false << none << true;
        // With "prefer" libpq falls back to a plain connection when the server offers no TLS. This
        // is the counterpart to the refusals below, on the same route.
        QTest::newRow("over TCP, no TLS asked for")
            << true << true << 0 << prefer << none << false << none << true;
        QTest::newRow("a service demands verify-full")
            << true << false << 5432 << prefer
            << QStringLiteral("host=$HOST\nport=$PORT\n") + verifyFull << false << none << false;
        // Choosing the port must not switch off the rest of the service: its sslmode still holds.
        QTest::newRow("a service demands verify-full, the port chosen")
            << true << true << 0 << prefer << verifyFull << false << none << false;
        QTest::newRow("PGSSLMODE=require")
            << true << true << 0 << prefer << none << false << QStringLiteral("require") << false;
        QTest::newRow("require chosen")
            << true << true << 0 << QStringLiteral("require") << none << false << none << false;
        // Here the settings ask for less than the service, and in the last row for more than the
        // environment. The settings win in both directions.
        QTest::newRow("disable chosen beats the service")
            << true << true << 0 << QStringLiteral("disable") << verifyFull << false << none
            << true;
        QTest::newRow("verify-full chosen beats PGSSLMODE")
            << true << true << 0 << QStringLiteral("verify-full") << none << false
            << QStringLiteral("disable") << false;
    }

    // Writes a service file and sets the environment for one row, opens a store with the row's
    // settings and checks whether it connects.
    void libpqServiceAndEnvironment()
    {
        QFETCH(bool, tcp);
        QFETCH(bool, hostChosen);
        QFETCH(int, port);
        QFETCH(QString, sslMode);
        QFETCH(QString, service);
        QFETCH(bool, pgPort);
        QFETCH(QString, pgSslMode);
        QFETCH(bool, connects);

        const QString host = tcp ? QStringLiteral("127.0.0.1") : FConnection.host;
        const QString serverPort = QString::number(FServer->port());
        QTemporaryDir folder;
        const QString serviceFile = folder.filePath(QStringLiteral("pg_service.conf"));
        QFile file(serviceFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QString lines = service;
        // The port is known only at run time, so the rows carry placeholders.
        lines.replace(QStringLiteral("$HOST"), host).replace(QStringLiteral("$PORT"), serverPort);
        // The section is written for rows without service lines too, but those leave
        // connection.service empty and don't refer to it.
        file.write("[praxis]\n" + lines.toUtf8() + "\n");
        file.close();
        // Declared before the store, so the variables are put back only after the store is gone.
        TEnvironment environment;
        environment.set("PGSERVICEFILE", serviceFile.toUtf8());
        // PGSERVICE and PGHOST are cleared so that settings of the machine can't decide the
        // outcome.
        environment.set("PGSERVICE", {});
        environment.set("PGHOST", {});
        environment.set("PGPORT", pgPort ? serverPort.toUtf8() : QByteArray());
        environment.set("PGSSLMODE", pgSslMode.toUtf8());

        THistoryConnection connection = FConnection;
        // An empty host is what leaves the choice to the service.
        connection.host = hostChosen ? host : QString();
        connection.port = port == 0 ? FServer->port() : port;
        connection.sslMode = sslMode;
        connection.service = service.isEmpty() ? QString() : QStringLiteral("praxis");
        const auto store = openHistoryStore(connection, QStringLiteral("libpq"));
        const THistoryStatus status = store->status();
        if (connects) {
            QVERIFY2(status.state == THistoryStatus::TState::Ready, qPrintable(status.message));
            // Ready alone could be only a state; a write shows that the connection works.
            QVERIFY(store->addReader(newReader(QStringLiteral("Verbunden"))));
        } else {
            QCOMPARE(status.state, THistoryStatus::TState::Waiting);
            // Waiting would also follow from a wrong host or port. The mention of SSL shows that
            // the connection failed for the reason the row is about.
            QVERIFY2(status.message.contains(QStringLiteral("SSL")), qPrintable(status.message));
        }
    }

    // A role with a schema of its own on a shared server (search path "$user",
    // public): the history's tables are made and found there, whatever public
    // holds.
    void historyInTheRolesSchema_data()
    {
        QTest::addColumn<QString>("inPublic");
        QTest::addColumn<bool>("foreignTableInOwnSchema");
        QTest::newRow("nothing in public") << QString() << false;
        QTest::newRow("another history in public") << QStringLiteral("history") << false;
        QTest::newRow("another program's table in public") << QStringLiteral("foreign") << false;
        QTest::newRow("another program's table in the own schema") << QString() << true;
    }

    // A first store makes the tables in the role's schema and a second finds them there. A table
    // of another program in that schema makes the store refuse instead.
    void historyInTheRolesSchema()
    {
        QFETCH(QString, inPublic);
        QFETCH(bool, foreignTableInOwnSchema);

        // Lower case, as the statements below use it unquoted and the last query compares it with
        // schemaname as a string.
        const QString role = QStringLiteral("leser_%1").arg(FDatabases);
        QVERIFY(FServer->run(QStringLiteral("postgres"),
                             {QStringLiteral("CREATE ROLE %1 LOGIN").arg(role)}));
        // Run in the test's database, as schemas belong to one database while roles belong to the
        // cluster. Without a name given, the schema is called like the role, which is what "$user"
        // in the search path looks for.
        QVERIFY(FServer->run(FConnection.database,
                             {QStringLiteral("CREATE SCHEMA AUTHORIZATION %1").arg(role)}));
        // The superuser has no schema of its own: its history goes to public.
        const THistoryReader inPublicReader = newReader(QStringLiteral("Aus public"));
        if (inPublic == QLatin1String("history"))
            QVERIFY(openStore()->addReader(inPublicReader));
        else if (inPublic == QLatin1String("foreign"))
            QVERIFY(FServer->run(FConnection.database,
                                 {QStringLiteral("CREATE TABLE public.readers (name TEXT)")}));
        // Has the name of one of the history's tables but not its columns.
        if (foreignTableInOwnSchema)
            QVERIFY(
                FServer->run(FConnection.database,
                             {QStringLiteral("CREATE TABLE %1.readers (name TEXT)").arg(role)}));

        THistoryConnection own = FConnection;
        own.user = role;
        const auto first = openHistoryStore(own, QStringLiteral("first"));
        // Expected to be Off with a message, not Waiting as when a server can't be reached.
        // Nothing was made, so there is no more to check.
        if (foreignTableInOwnSchema) {
            QCOMPARE(first->status().state, THistoryStatus::TState::Off);
            QVERIFY2(first->status().message.contains(QStringLiteral("keine Verlaufsdatenbank")),
                     qPrintable(first->status().message));
            return;
        }
        QVERIFY2(first->status().state == THistoryStatus::TState::Ready,
                 qPrintable(first->status().message));
        const THistoryReader reader = newReader(QStringLiteral("Alice"));
        QVERIFY2(first->addReader(reader), qPrintable(first->status().message));

        // The tables exist by now, so this store must recognise them as a history and not make
        // them again.
        const auto second = openHistoryStore(own, QStringLiteral("second"));
        QVERIFY2(second->status().state == THistoryStatus::TState::Ready,
                 qPrintable(second->status().message));
        const auto readers = second->readers();
        // Exactly one: a reader from public here would mean that the store looked in the wrong
        // schema.
        QCOMPARE(readers.size(), std::size_t(1));
        QCOMPARE(readers.front().id, reader.id);
        QVERIFY(second->addReader(newReader(QStringLiteral("Bob"))));

        QString tables;
        // Asks the catalogue as superuser, which shows where the tables are whatever the search
        // path. Sorted, so the result is one fixed string.
        QVERIFY(FServer->run(FConnection.database,
                             {QStringLiteral("SELECT string_agg(tablename, ',' ORDER BY tablename) "
                                             "FROM pg_tables WHERE schemaname = '%1'")
                                  .arg(role)},
                             &tables));
        QCOMPARE(tables, QStringLiteral("flashes,history_schema,readers,sessions"));
        // The other history must be as it was: its one reader, and neither Alice nor Bob.
        if (inPublic == QLatin1String("history")) {
            const auto publicReaders = openStore()->readers();
            QCOMPARE(publicReaders.size(), std::size_t(1));
            QCOMPARE(publicReaders.front().id, inPublicReader.id);
        }
    }

    // A database whose version is higher than this program knows must be refused for writing too,
    // not only reported.
    void newerDatabaseLeftAlone()
    {
        const THistoryReader reader = newReader(QStringLiteral("Später"));
        {
            // The block closes the first store before the version changes, so the next one has to
            // read the version afresh.
            const auto store = openStore();
            QVERIFY(store->addReader(reader));
        }
        // Stands in for a later program by raising the stored version alone; the tables stay as
        // they are.
        QVERIFY(execRaw({QStringLiteral("UPDATE history_schema SET version = 9")}));
        const auto store = openStore();
        QCOMPARE(store->status().state, THistoryStatus::TState::Off);
        QVERIFY(store->status().message.contains(QStringLiteral("neueren Version")));
        QVERIFY(!store->addReader(newReader(QStringLiteral("Neu"))));
    }

    // The server's destructor stops it if it still runs, and only then is its temporary folder
    // removed.
    void cleanupTestCase() { FServer.reset(); }
};

// A main function without a display, but with an application object: the writer's queued signal
// needs an event loop to arrive.
QTEST_GUILESS_MAIN(TestHistoryServer)
#include "tst_historyserver.moc"
