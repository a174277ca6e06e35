/*
 * Starts a PostgreSQL server of its own, makes it demand a password and then drives the main
 * window against it. The setup has to run in order: start the server, create the database, and
 * only then set the password, because the first steps connect without one. The test writes a
 * settings file that names the server, answers the password prompt first wrongly and then rightly,
 * and records a short session. At the end it reads the settings file and the server's tables
 * directly to see what was kept.
 */
#include "../history/PostgresServer.h"
#include "TMainFormFixture.h"
#include "frmHistory/TReaderSession.h"
#include "frmReaders/TReadersForm.h"

#include <QFile>
#include <QtTest>

// The history on a practice's PostgreSQL server that wants a password: asked
// for when connecting, never written to the settings file.
class TestHistoryServer : public QObject
{
    Q_OBJECT

private:
    TPostgresServer FServer;
    QString FWhyNot;
    // The settings check searches for the leading "Geheim", so a new value here needs the same
    // change there.
    const QString FPassword = QStringLiteral("Geheim-4711;\"x\"");

    bool requirePassword()
    {
        const THistoryConnection connection = FServer.connection(QStringLiteral("postgres"));
        // The block ends the query and the database handle before removeDatabase(), which Qt
        // requires: a connection still in use there is reported and its queries stop working.
        bool done = false;
        {
            QSqlDatabase database =
                QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("setup"));
            database.setHostName(connection.host);
            database.setPort(connection.port);
            database.setDatabaseName(connection.database);
            database.setUserName(connection.user);
            QSqlQuery query(database);
            // The password is placed inside an SQL string literal, so a single quote in it has to
            // be doubled: a'b becomes a''b. The present value has none and passes unchanged.
            QString quoted = FPassword;
            quoted.replace(u'\'', QStringLiteral("''"));
            done = database.open() &&
                   query.exec(
                       QStringLiteral("ALTER USER %1 PASSWORD '%2'").arg(connection.user, quoted));
            // From now on the socket asks for it.
            QFile rules(QStringLiteral("%1/data/pg_hba.conf").arg(connection.host));
            // Truncating drops every earlier rule, so this single line for local socket
            // connections decides alone. The host doubles as the server's directory, which is why
            // the data folder is found below it.
            done = done && rules.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                   rules.write("local all all scram-sha-256\n") > 0;
            // Closing flushes the rule to disk before the server is told to read it again.
            rules.close();
            // The connection already open keeps working, since PostgreSQL checks the password only
            // when a connection is made.
            done = done && query.exec(QStringLiteral("SELECT pg_reload_conf()"));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("setup"));
        return done;
    }

    QByteArray settings() const
    {
        const THistoryConnection connection = FServer.connection(QStringLiteral("praxis"));
        return "[LastSettings]\r\nHistoryDatabase=server\r\nHistoryHost=" +
               connection.host.toUtf8() + "\r\nHistoryPort=" + QByteArray::number(connection.port) +
               "\r\nHistoryName=praxis\r\nHistoryUser=" + connection.user.toUtf8() + "\r\n";
    }

private slots:
    void initTestCase()
    {
        // No password file of the machine's may answer for the user.
        qputenv("PGPASSFILE", "/nonexistent/pgpass");
        // An empty FWhyNot means ready; otherwise it holds the reason for skipping. FServer is
        // never told the password, so the database is created before requirePassword() runs.
        FWhyNot = FServer.start();
        if (FWhyNot.isEmpty() && !FServer.createDatabase(QStringLiteral("praxis")))
            FWhyNot = QStringLiteral("no database");
        if (FWhyNot.isEmpty() && !requirePassword())
            FWhyNot = QStringLiteral("the password could not be set");
        // A skip in initTestCase() skips the test functions as well, so a machine that cannot run
        // the server reports no failure.
        if (!FWhyNot.isEmpty())
            QSKIP(qPrintable(FWhyNot));
    }

    void passwordIsAskedForAndNeverWritten()
    {
        TMainFormFixture fixture;
        QFile file(fixture.folder.filePath(QStringLiteral("tarvenau.ini")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Written before fixture.start(), so that the main window finds the server in its settings
        // when it starts.
        file.write(settings());
        file.close();
        fixture.start();
        fixture.load(fixture.writeNumberedList(QStringLiteral("liste.txt"), 5));

        // A wrong password is asked for again; cancelled, the dialog does not open.
        fixture.prompter.clear();
        // One answer for two questions: "falsch" is refused, the second prompt finds no answer
        // left and counts as cancelled. That gives two text prompts and then one message.
        fixture.prompter.texts = {QStringLiteral("falsch")};
        fixture.trigger("mnuChooseReader");
        QCOMPARE(fixture.prompter.count(QStringLiteral("text")), 2);
        QCOMPARE(fixture.prompter.lastEcho, TPrompter::Echo::Secret);
        QCOMPARE(fixture.prompter.shown.first().caption, QStringLiteral("Verlaufsdatenbank"));
        QVERIFY2(fixture.prompter.shown.first().text.contains(QStringLiteral("„praxis“")),
                 qPrintable(fixture.prompter.shown.first().text));
        QCOMPARE(fixture.prompter.count(QStringLiteral("message")), 1);
        QVERIFY(fixture.prompter.shown.last().text.startsWith(
            QStringLiteral("Die Verlaufsdatenbank kann nicht geöffnet werden.")));

        // The right one: the readers' window opens, and the session is kept.
        fixture.prompter.clear();
        // The first answer opens the database, the second is the name for the reader that btnNew
        // creates.
        fixture.prompter.texts = {FPassword, QStringLiteral("Anna")};
        bool opened = false;
        fixture.dialogScript = [&](QDialog &dialog) {
            if (auto *readers = qobject_cast<TReadersForm *>(&dialog)) {
                opened = true;
                readers->findChild<QPushButton *>(QStringLiteral("btnNew"))->click();
                readers->findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
            }
            return dialog.result();
        };
        fixture.trigger("mnuChooseReader");
        QVERIFY(opened);
        QVERIFY(fixture.form->readerSession().session());
        // Two words are shown and only the first is marked, which gives the two flashes and the
        // one wrong answer checked below.
        fixture.click("btnDisplay");
        fixture.trigger("mnuMarkWrong");
        fixture.click("btnNext");
        fixture.prompter.clear();
        QVERIFY(fixture.form->close());
        QCOMPARE(fixture.prompter.count(QStringLiteral("message")), 0);

        QFile saved(fixture.form->settingsPath());
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray bytes = saved.readAll();
        // Finding the database name first shows that the connection was saved, so the missing
        // password means something.
        QVERIFY(bytes.contains("HistoryName=praxis"));
        // Searching for the first letters alone also catches a password whose quotes were escaped
        // in the file.
        QVERIFY(!bytes.contains("Geheim"));

        // A second connection, with the password set by hand, reads what the server really holds,
        // independently of the window.
        THistoryConnection connection = FServer.connection(QStringLiteral("praxis"));
        connection.password = FPassword;
        std::unique_ptr<THistoryStore> store =
            openHistoryStore(connection, QStringLiteral("check"));
        const std::vector<THistoryReader> readers = store->readers();
        QCOMPARE(int(readers.size()), 1);
        const std::vector<THistorySession> sessions = store->sessions(readers[0].id);
        QCOMPARE(int(sessions.size()), 1);
        QCOMPARE(sessions[0].wrong, std::int64_t(1));
        const std::vector<THistoryFlash> flashes = store->flashes(sessions[0].id);
        QCOMPARE(int(flashes.size()), 2);
        QCOMPARE(flashes[0].mark, TReadingMark::Wrong);
    }
};

QTEST_MAIN(TestHistoryServer)
#include "tst_history_server.moc"
