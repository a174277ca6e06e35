/*
 * Drives the real program in an Xvfb session with xdotool keys and checks it from two sides: the
 * flash lines it prints and the history database it leaves behind. The helpers start and focus the
 * program, pick a reader by keyboard and parse the flash log; both tests build on the start and
 * the log count. Each test writes its word lists and settings into the program's own folder before
 * the start. No window manager runs, so every step that opens or closes a window has to wait for
 * it and then set the focus itself.
 */
#include "TXSession.h"
#include "history/HistoryStore.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <csignal>

// Sessions from the keyboard with readers chosen: two readers alternating, each
// continuing where they stopped; and while another program holds the database
// locked, the program killed after the tenth word loses none of the nine
// before it, nor their marks (they wait in its local file).
class TestHistory : public QObject
{
    Q_OBJECT

private:
    // Counts only lines that begin with the flash text. The search with the leading line break
    // misses a flash on the very first line, so that one is added separately: output of two flash
    // lines and nothing else gives 1 + 1 = 2.
    static int flashesLogged(const QByteArray &output)
    {
        return int(output.count("\nflash word=")) + (output.startsWith("flash word=") ? 1 : 0);
    }

    // Returns the main window's id, or an empty string when the program did not start, its window
    // did not appear or the window did not reach its width of 752 within 10 s. Callers have to
    // check for the empty string, since the id is what later focus calls aim at.
    static QString startProgram(TXSession &session, TApplicationUnderTest &application)
    {
        if (!application.start(session))
            return QString();
        const QString window = session.waitForWindow(QStringLiteral("Tarvenau | Velmora"));
        if (window.isEmpty())
            return window;
        // The window can be found before it has its final size, so the width serves as the sign
        // that it is laid out; keys are sent only after that.
        if (!QTest::qWaitFor([&] { return session.windowGeometry(window).width() == 752; }, 10000))
            return QString();
        session.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        QTest::qWait(300);
        return window;
    }

    // "Leser wählen…" by keys: a new reader by "Neu…", else the other one of
    // two (the chosen reader, or the newest, is the first line).
    static bool chooseReader(TXSession &session, const QString &window, const QString &newName)
    {
        session.xdotool({QStringLiteral("key"), QStringLiteral("ctrl+l")});
        const QString readersWindow = session.waitForWindow(QStringLiteral("Leser wählen"));
        if (readersWindow.isEmpty())
            return false;
        // An empty name means "switch to the other reader", which works only with exactly two
        // readers in the list: the current one is on the first line, so End lands on the other.
        if (!newName.isEmpty()) {
            session.xdotool({QStringLiteral("key"), QStringLiteral("alt+n")});
            if (session.waitForWindow(QStringLiteral("Neuer Leser")).isEmpty())
                return false;
            session.xdotool({QStringLiteral("type"), newName});
            session.xdotool({QStringLiteral("key"), QStringLiteral("Return")});
            // Here an empty result is the good one: the name window can no longer be found, so it
            // has closed. Only then may the focus go back to the readers' window, or the Return
            // below would reach the wrong window.
            if (!QTest::qWaitFor(
                    [&] {
                        return session.waitForWindow(QStringLiteral("Neuer Leser"), 200).isEmpty();
                    },
                    10000))
                return false;
            // No window manager gives the focus back.
            session.xdotool(
                {QStringLiteral("windowfocus"), QStringLiteral("--sync"), readersWindow});
        } else {
            session.xdotool({QStringLiteral("key"), QStringLiteral("End")});
        }
        session.xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        if (!QTest::qWaitFor(
                [&] {
                    return session.waitForWindow(QStringLiteral("Leser wählen"), 200).isEmpty();
                },
                10000))
            return false;
        // The main window needs the focus again before the caller sends its next key. On the early
        // returns above a dialog may still be open, so a false result has to end the test.
        session.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        return true;
    }

    // The word and requested time of the newest flash in the program's log.
    static QString lastFlash(const QByteArray &output)
    {
        // Searches from the end, so older flashes in the accumulated output do not matter. The
        // line is split at spaces and the values are cut off after "word=" (5 characters) and
        // "requested_ms=" (13 characters), so word Erste1 with a requested time of 150 comes back
        // as "Erste1 150". This relies on words without spaces.
        const qsizetype line = output.lastIndexOf("flash word=");
        if (line < 0)
            return QString();
        const QList<QByteArray> fields =
            output.mid(line, output.indexOf('\n', line) - line).split(' ');
        QString word;
        QString requested;
        for (const QByteArray &field : fields) {
            if (field.startsWith("word="))
                word = QString::fromUtf8(field.mid(5));
            else if (field.startsWith("requested_ms="))
                requested = QString::fromUtf8(field.mid(13));
        }
        return word + QStringLiteral(" ") + requested;
    }

private slots:
    // Two readers one after the other, each on a list of their own, from the
    // keyboard: choosing a reader continues at their word with their time, in
    // this run and in the next.
    void readersContinueWhereTheyStopped()
    {
        qputenv("TARVENAU_FLASH_LOG", "1");
        TXSession session;
        QVERIFY2(session.start(1024, 768), "Xvfb did not start");
        TApplicationUnderTest application(QStringLiteral(TARVENAU_EXECUTABLE));
        // The file is a local of the lambda, so it is closed and its contents are written out on
        // return, before the program is started and reads the list.
        const auto writeList = [&](const QString &name, const QByteArray &word) {
            const QString path = application.folder() + QStringLiteral("/") + name;
            QFile list(path);
            if (list.open(QIODevice::WriteOnly)) {
                for (int number = 1; number <= 12; ++number)
                    list.write(word + QByteArray::number(number) + "\r\n");
            }
            return path;
        };
        const QString first = writeList(QStringLiteral("erste.txt"), "Erste");
        const QString second = writeList(QStringLiteral("zweite.txt"), "Zweite");
        QVERIFY(application.writeSettings(
            "[LastSettings]\r\nDisplayTimeMS=150\r\nWordList=" + first.toUtf8() +
            "\r\nHistoryFile=" + application.folder().toUtf8() + "/verlauf.sqlite\r\n"));
        QString window = startProgram(session, application);
        QVERIFY2(!window.isEmpty(), application.output().constData());

        QByteArray output;
        // Sends one key and returns the flash it caused. Output already there is counted first, so
        // a late line from an earlier step is not taken for the new one. The wait asks for exactly
        // one more flash; none, or two at once, ends in "no flash", which matches no expected
        // value.
        const auto show = [&](const QString &key) {
            const int before = flashesLogged(output += application.output());
            session.xdotool({QStringLiteral("key"), key});
            if (!QTest::qWaitFor(
                    [&] { return flashesLogged(output += application.output()) == before + 1; },
                    10000))
                return QStringLiteral("no flash");
            return lastFlash(output);
        };

        QVERIFY(chooseReader(session, window, QStringLiteral("Anna")));
        QCOMPARE(show(QStringLiteral("alt+a")), QStringLiteral("Erste1 150"));
        QCOMPARE(show(QStringLiteral("alt+n")), QStringLiteral("Erste2 150"));
        QCOMPARE(show(QStringLiteral("alt+n")), QStringLiteral("Erste3 150"));

        // Ben starts where Anna left off, then takes the second list, shorter.
        QVERIFY(chooseReader(session, window, QStringLiteral("Ben")));
        session.xdotool({QStringLiteral("key"), QStringLiteral("ctrl+o")});
        const QString dialog =
            session.waitForWindow(QStringLiteral("Vorhandene Wortliste öffnen..."));
        QVERIFY(!dialog.isEmpty());
        session.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), dialog});
        session.xdotool(
            {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("2"), second});
        session.xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        QTRY_VERIFY_WITH_TIMEOUT(
            session.waitForWindow(QStringLiteral("Vorhandene Wortliste öffnen..."), 200).isEmpty(),
            10000);
        session.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        // Three presses shorten Ben's display time. The test does not assume the size of a step:
        // it reads the resulting time from the log, requires only that it is below 150, and uses
        // it to tell Ben's time from Anna's.
        for (int step = 0; step < 3; ++step)
            session.xdotool({QStringLiteral("key"), QStringLiteral("minus")});
        const QString benFirst = show(QStringLiteral("alt+a"));
        QVERIFY2(benFirst.startsWith(QStringLiteral("Zweite1 ")), qPrintable(benFirst));
        const QString benTime = benFirst.section(u' ', 1);
        QVERIFY2(benTime.toInt() < 150, qPrintable(benTime));
        for (int word = 2; word <= 5; ++word)
            QCOMPARE(show(QStringLiteral("alt+n")),
                     QStringLiteral("Zweite%1 %2").arg(word).arg(benTime));

        // From here each reader must go on from their own count: Anna stopped at word 3 and Ben at
        // word 5, so the switches give Erste4, Zweite6 and Erste5, and after the restart Zweite7
        // and Erste6. The different counts, lists and times make any mix-up between the two
        // visible.
        QVERIFY(chooseReader(session, window, QString()));
        QCOMPARE(show(QStringLiteral("alt+n")), QStringLiteral("Erste4 150"));
        QVERIFY(chooseReader(session, window, QString()));
        QCOMPARE(show(QStringLiteral("alt+n")), QStringLiteral("Zweite6 %1").arg(benTime));
        QVERIFY(chooseReader(session, window, QString()));
        QCOMPARE(show(QStringLiteral("alt+n")), QStringLiteral("Erste5 150"));

        session.xdotool({QStringLiteral("key"), QStringLiteral("alt+F4")});
        QVERIFY(application.waitForExit(15000));
        QCOMPARE(application.exitCode(), 0);

        // The next run: Ben (the other of the two), then Anna, from the database.
        window = startProgram(session, application);
        QVERIFY(!window.isEmpty());
        output.clear();
        QVERIFY(chooseReader(session, window, QString()));
        QCOMPARE(show(QStringLiteral("alt+n")), QStringLiteral("Zweite7 %1").arg(benTime));
        QVERIFY(chooseReader(session, window, QString()));
        QCOMPARE(show(QStringLiteral("alt+n")), QStringLiteral("Erste6 150"));
        session.xdotool({QStringLiteral("key"), QStringLiteral("alt+F4")});
        QVERIFY(application.waitForExit(15000));
        QCOMPARE(application.exitCode(), 0);
    }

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
        // This file object lives until the end of the test, so it is closed by hand; otherwise the
        // program could start with a list still sitting in the write buffer.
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
        // Adds up the flashes of all sessions of all readers. Each call opens a store of its own
        // under a fresh connection name and drops it on return, so no connection from here stays
        // open while the lock is held.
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
        // One key for each of the first nine words, r for right and f for wrong. The order is
        // irregular, so marks shifted by one word would not match at the end.
        const QStringList marks{"r", "f", "r", "r", "f", "r", "f", "f", "r"};
        {
            // The block ends the life of this handle before removeDatabase is called below; Qt
            // requires that no handle of a connection is left when it is removed.
            QSqlDatabase holder =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
            holder.setDatabaseName(databasePath);
            QVERIFY(holder.open());
            // The transaction belongs to the connection and not to the temporary query, so the
            // lock stays until the COMMIT below.
            QVERIFY(QSqlQuery(holder).exec(QStringLiteral("BEGIN EXCLUSIVE")));

            // Ten words, the first nine marked; then the program is killed.
            QByteArray output;
            for (int word = 1; word <= 10; ++word) {
                session.xdotool({QStringLiteral("key"),
                                 word == 1 ? QStringLiteral("alt+a") : QStringLiteral("alt+n")});
                // The mark is sent only once the word's flash is logged, so it belongs to that
                // word. The tenth word gets no mark; its flash shows that the program has got past
                // the keys sent before it, the ninth mark included.
                QTRY_VERIFY_WITH_TIMEOUT(flashesLogged(output += application.output()) == word,
                                         10000);
                if (word <= marks.size())
                    session.xdotool({QStringLiteral("key"), marks.at(word - 1)});
            }
            // SIGKILL cannot be caught, so the program gets no chance to save anything on its way
            // out. What is found later must have been stored while it was still running.
            QVERIFY(::kill(pid_t(application.processId()), SIGKILL) == 0);
            QVERIFY(application.waitForExit(10000));
            QCOMPARE(application.exitStatus(), QProcess::CrashExit);
            // The lock is released only after the process has ended. Released earlier, it would
            // let the program commit its words after all, and the count of zero below would prove
            // nothing.
            QVERIFY(QSqlQuery(holder).exec(QStringLiteral("COMMIT")));
            holder.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("holder"));
        // None of the words reached the database before the kill.
        QCOMPARE(flashesStored(), std::size_t(0));

        // Started again, it writes what waited; closed, it has written all.
        QVERIFY(!startProgram(session, application).isEmpty());
        session.xdotool({QStringLiteral("key"), QStringLiteral("alt+F4")});
        // Waiting for the exit matters for the checks below: they read the database only when the
        // program has finished writing.
        QVERIFY(application.waitForExit(15000));
        QCOMPARE(application.exitCode(), 0);

        std::unique_ptr<THistoryStore> store = openHistoryStore(connection, QStringLiteral("e2e"));
        QCOMPARE(store->status().state, THistoryStatus::TState::Ready);
        const std::vector<THistoryReader> readers = store->readers();
        QCOMPARE(int(readers.size()), 1);
        QCOMPARE(readers[0].name, QStringLiteral("Lena K."));
        const std::vector<THistorySession> sessions = store->sessions(readers[0].id);
        // The words recovered at the restart must lie in the one session they were shown in, and
        // the restart itself, with no reader chosen, must not add another.
        QCOMPARE(int(sessions.size()), 1);
        QCOMPARE(sessions[0].listFile, QStringLiteral("liste.txt"));
        const std::vector<THistoryFlash> flashes = store->flashes(sessions[0].id);
        // The tenth word may or may not have been stored at the moment of the kill, so nine or
        // more are accepted and only the first nine are compared. The check also keeps the index
        // in the loop within range.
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

// The test process itself gets no GUI application object and so needs no display; the X server is
// there for the program under test.
QTEST_GUILESS_MAIN(TestHistory)
#include "tst_e2e_history.moc"
