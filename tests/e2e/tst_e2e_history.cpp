#include "TXSession.h"
#include "history/HistoryStore.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <csignal>

// A session from the keyboard with a reader chosen, while another program holds
// the database locked: the program killed after the tenth word loses none of
// the nine before it, nor their marks (they wait in its local file).
class TestHistory : public QObject
{
    Q_OBJECT

private:
    static int flashesLogged(const QByteArray &output)
    {
        return int(output.count("\nflash word=")) + (output.startsWith("flash word=") ? 1 : 0);
    }

    static QString startProgram(TXSession &session, TApplicationUnderTest &application)
    {
        if (!application.start(session))
            return QString();
        const QString window = session.waitForWindow(QStringLiteral("Tarvenau | Velmora"));
        if (window.isEmpty())
            return window;
        if (!QTest::qWaitFor([&] { return session.windowGeometry(window).width() == 752; }, 10000))
            return QString();
        session.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        QTest::qWait(300);
        return window;
    }

private slots:
    void killedSessionKeepsItsWords()
    {
        qputenv("TARVENAU_FLASH_LOG", "1");
        TXSession session;
        QVERIFY2(session.start(1024, 768), "Xvfb did not start");
        TApplicationUnderTest application(QStringLiteral(TARVENAU_EXECUTABLE));
        const QString listPath = application.folder() + QStringLiteral("/liste.txt");
        const QString databasePath = application.folder() + QStringLiteral("/verlauf.sqlite");
        QFile list(listPath);
        QVERIFY(list.open(QIODevice::WriteOnly));
        for (int word = 1; word <= 12; ++word)
            list.write("Wort" + QByteArray::number(word) + "\r\n");
        list.close();
        QVERIFY(application.writeSettings(
            "[LastSettings]\r\nDisplayTimeMS=150\r\nWordList=" + listPath.toUtf8() +
            "\r\nHistoryFile=" + databasePath.toUtf8() + "\r\n"));
        const QString window = startProgram(session, application);
        QVERIFY2(!window.isEmpty(), application.output().constData());

        // "Leser wählen…", "Neu…", the name, OK in both windows.
        session.xdotool({QStringLiteral("key"), QStringLiteral("ctrl+l")});
        const QString readersWindow = session.waitForWindow(QStringLiteral("Leser wählen"));
        QVERIFY(!readersWindow.isEmpty());
        session.xdotool({QStringLiteral("key"), QStringLiteral("alt+n")});
        const QString nameWindow = session.waitForWindow(QStringLiteral("Neuer Leser"));
        QVERIFY(!nameWindow.isEmpty());
        session.xdotool({QStringLiteral("type"), QStringLiteral("Lena K.")});
        session.xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        QTRY_VERIFY_WITH_TIMEOUT(
            session.waitForWindow(QStringLiteral("Neuer Leser"), 200).isEmpty(), 10000);
        // No window manager gives the focus back.
        session.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), readersWindow});
        session.xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        QTRY_VERIFY_WITH_TIMEOUT(
            session.waitForWindow(QStringLiteral("Leser wählen"), 200).isEmpty(), 10000);
        session.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});

        // Another program holds the database from here on: nothing more can be
        // committed to it before the kill.
        THistoryConnection connection;
        connection.localPath = databasePath;
        const auto flashesStored = [&] {
            std::unique_ptr<THistoryStore> store =
                openHistoryStore(connection, uniqueHistoryConnectionName(QStringLiteral("e2e")));
            std::size_t count = 0;
            for (const THistoryReader &reader : store->readers())
                for (const THistorySession &stored : store->sessions(reader.id))
                    count += store->flashes(stored.id).size();
            return count;
        };
        QTRY_COMPARE_WITH_TIMEOUT(flashesStored(), std::size_t(0), 5000);
        const QStringList marks{"r", "f", "r", "r", "f", "r", "f", "f", "r"};
        {
            QSqlDatabase holder =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
            holder.setDatabaseName(databasePath);
            QVERIFY(holder.open());
            QVERIFY(QSqlQuery(holder).exec(QStringLiteral("BEGIN EXCLUSIVE")));

            // Ten words, the first nine marked; then the program is killed.
            QByteArray output;
            for (int word = 1; word <= 10; ++word) {
                session.xdotool({QStringLiteral("key"),
                                 word == 1 ? QStringLiteral("alt+a") : QStringLiteral("alt+n")});
                QTRY_VERIFY_WITH_TIMEOUT(flashesLogged(output += application.output()) == word,
                                         10000);
                if (word <= marks.size())
                    session.xdotool({QStringLiteral("key"), marks.at(word - 1)});
            }
            QVERIFY(::kill(pid_t(application.processId()), SIGKILL) == 0);
            QVERIFY(application.waitForExit(10000));
            QCOMPARE(application.exitStatus(), QProcess::CrashExit);
            QVERIFY(QSqlQuery(holder).exec(QStringLiteral("COMMIT")));
            holder.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("holder"));
        // None of the words reached the database before the kill.
        QCOMPARE(flashesStored(), std::size_t(0));

        // Started again, it writes what waited; closed, it has written all.
        QVERIFY(!startProgram(session, application).isEmpty());
        session.xdotool({QStringLiteral("key"), QStringLiteral("alt+F4")});
        QVERIFY(application.waitForExit(15000));
        QCOMPARE(application.exitCode(), 0);

        std::unique_ptr<THistoryStore> store = openHistoryStore(connection, QStringLiteral("e2e"));
        QCOMPARE(store->status().state, THistoryStatus::TState::Ready);
        const std::vector<THistoryReader> readers = store->readers();
        QCOMPARE(int(readers.size()), 1);
        QCOMPARE(readers[0].name, QStringLiteral("Lena K."));
        const std::vector<THistorySession> sessions = store->sessions(readers[0].id);
        QCOMPARE(int(sessions.size()), 1);
        QCOMPARE(sessions[0].listFile, QStringLiteral("liste.txt"));
        const std::vector<THistoryFlash> flashes = store->flashes(sessions[0].id);
        QVERIFY2(flashes.size() >= 9, qPrintable(QString::number(flashes.size())));
        for (int index = 0; index < 9; ++index) {
            const THistoryFlash &flash = flashes[std::size_t(index)];
            QCOMPARE(flash.word, QStringLiteral("Wort%1").arg(index + 1));
            QCOMPARE(flash.requestedMS, 150);
            QCOMPARE(flash.mark, marks.at(index) == QLatin1String("r") ? TReadingMark::Right
                                                                       : TReadingMark::Wrong);
        }
    }
};

QTEST_GUILESS_MAIN(TestHistory)
#include "tst_e2e_history.moc"
