/*
 * Writes readers, sessions, flashes and working states through one history store, then mostly
 * reads them back through a second store opened on the same database, so that what is compared
 * comes from the database and not from the object that wrote it. The sample data and the compare
 * functions come from historychecks; the derived class supplies the connection and the raw SQL
 * access. Sessions and flashes hang on their reader, so each test adds the reader first, then the
 * session, then its flashes. A refused entry is expected to return false, leave the state at Ready
 * and put a message in the status.
 */
#pragma once

// The store's round trips, the same on either database: each test class that
// derives from this one says how to open a store on a fresh database.

#include "HistoryChecks.h"

#include "history/HistorySchema.h"
#include "history/HistoryWriter.h"

#include <QtTest>

#include <memory>
#include <thread>

// QtTest finds the tests through the meta-object, inherited private slots included, so a new test
// here needs only to be a private slot without parameters. A slot with the same name plus _data
// runs first and supplies the rows.
class THistoryRoundTrips : public QObject
{
    Q_OBJECT

protected:
    // The database of the running test, fresh for each test function and row.
    virtual THistoryConnection connection() const = 0;

    // Runs statements on it straight, as another program (an earlier version) would.
    virtual bool execRaw(const QStringList &statements) = 0;
    // The first value the query gives there.
    virtual QVariant rawValue(const QString &query) = 0;

    // A store on it with a connection of its own.
    std::unique_ptr<THistoryStore> openStore()
    {
        // The counter goes up before use, giving store-1, store-2 and so on. Tests hold a writing
        // and a reading store open side by side, so each needs a connection name of its own.
        return openHistoryStore(connection(), QStringLiteral("store-%1").arg(++FConnections));
    }

    // The result points into the caller's vector, so that vector must outlive it; a temporary
    // would leave it dangling. Null when no reader has the id.
    const THistoryReader *findReader(const std::vector<THistoryReader> &readers, const QString &id)
    {
        for (const THistoryReader &reader : readers) {
            if (reader.id == id)
                return &reader;
        }
        return nullptr;
    }

private slots:
    void workingStateRoundTrip_data()
    {
        QTest::addColumn<THistoryWorkingState>("state");
        const QDateTime taken = historychecks::at(4, 35);
        QTest::newRow("every field set") << historychecks::sampleWorkingState(taken);
        // Only the time of taking is set; all other fields keep what the struct gives them, so a
        // default has to come back as that default.
        THistoryWorkingState defaults;
        defaults.takenAt = taken;
        QTest::newRow("defaults") << defaults;
        THistoryWorkingState noList = historychecks::sampleWorkingState(taken);
        noList.listPath.clear();
        noList.place = 0;
        QTest::newRow("no list") << noList;
        THistoryWorkingState extremes = historychecks::sampleWorkingState(taken);
        // The quote and bracket would end a string literal if the path were pasted into the SQL
        // text. It has to come back character for character, backslashes included.
        extremes.listPath = QStringLiteral("C:\\Praxis\\x'); DROP TABLE sessions; --.txt");
        extremes.sortOrder = 3;
        extremes.place = 1'999'999'999;
        extremes.displayTimeMS = 20'000;
        extremes.wordsPerExercise = 99'999;
        extremes.presentation.fixationMarkMS = presentation::kMaxFixationMarkMS;
        extremes.presentation.maskMS = presentation::kMaxMaskMS;
        extremes.presentation.firstSyllableColor = 0;
        // 0x80000000 is 2147483648, one more than a signed 32-bit integer can hold, so a column or
        // conversion of that kind would lose this colour. The other colour is 0, which must not be
        // taken for a missing value.
        extremes.presentation.secondSyllableColor = 0x80000000u;
        QTest::newRow("extremes") << extremes;
    }
    void workingStateRoundTrip()
    {
        using namespace historychecks;
        QFETCH(THistoryWorkingState, state);
        const auto store = openStore();
        const THistoryReader reader = newReader(QStringLiteral("Lena K."));
        QVERIFY(store->addReader(reader));
        THistorySession session = sampleSession(reader.id, 4);
        session.workingState = state;
        QVERIFY2(store->writeSession(session), qPrintable(store->status().message));
        // A second store reads while the first is still open, so the write must already be visible
        // to other connections when writeSession returns.
        const auto reading = openStore();
        compareWorkingState(reading->workingState(reader.id), state);
        QCOMPARE(reading->status().state, THistoryStatus::TState::Ready);
        compareSession(reading->sessions(reader.id).front(), session);
    }

    // Of the reader's sessions, the state taken last counts: not the one
    // written last (a retried entry), not another reader's, and a session
    // written again without one (an earlier version's waiting entry) keeps its.
    void workingStateTakenLast()
    {
        using namespace historychecks;
        const auto store = openStore();
        const THistoryReader lena = newReader(QStringLiteral("Lena"));
        const THistoryReader ben = newReader(QStringLiteral("Ben"));
        QVERIFY(store->addReader(lena));
        QVERIFY(store->addReader(ben));
        // A reader without a state is no error: the result is empty, the store stays Ready and
        // there is no message.
        QVERIFY(!store->workingState(lena.id));
        QCOMPARE(store->status().state, THistoryStatus::TState::Ready);
        QVERIFY(store->status().message.isEmpty());

        // Without a state, as the sessions of earlier versions are.
        THistorySession earlier = ended(sampleSession(lena.id, 1), 90.0);
        earlier.workingState.reset();
        QVERIFY(store->writeSession(earlier));
        // sampleSession alone sets no working state, whereas ended() does, which is why the
        // session above needed the reset. With an id of its own this one stands beside it, and the
        // reader still has no state.
        THistorySession old = sampleSession(lena.id, 1);
        old.id = newId();
        QVERIFY(store->writeSession(old));
        QVERIFY(!openStore()->workingState(lena.id));

        THistorySession second = ended(sampleSession(lena.id, 2));
        QVERIFY(store->writeSession(second));
        compareWorkingState(openStore()->workingState(lena.id), second.workingState);

        // A session that runs: its state as it stands after each flash.
        THistorySession third = sampleSession(lena.id, 3);
        // The same session is written twice with states taken at (3, 1) and then (3, 2). The later
        // one must replace the earlier one in place: position 3 becomes 4, without a further
        // session.
        third.workingState = sampleWorkingState(at(3, 1));
        third.workingState->place = 3;
        QVERIFY(store->writeSession(third));
        compareWorkingState(openStore()->workingState(lena.id), third.workingState);
        third.workingState = sampleWorkingState(at(3, 2));
        third.workingState->place = 4;
        third.workingState->displayTimeMS = 262;
        QVERIFY(store->writeSession(third));
        compareWorkingState(openStore()->workingState(lena.id), third.workingState);

        // The earlier session's entry again, then the running one without a state.
        QVERIFY(store->writeSession(second));
        // Same id as the running session, but an empty state. The update has to leave the stored
        // state alone instead of overwriting it with nothing.
        THistorySession withoutState = third;
        withoutState.workingState.reset();
        QVERIFY(store->writeSession(withoutState));
        compareWorkingState(openStore()->workingState(lena.id), third.workingState);

        // Ben's session comes after all of Lena's, so a query that looked for the latest state
        // without filtering by reader would return his for her.
        THistorySession bens = ended(sampleSession(ben.id, 8));
        bens.workingState->listPath = QStringLiteral("/Listen/Ben.txt");
        QVERIFY(store->writeSession(bens));
        const auto reading = openStore();
        compareWorkingState(reading->workingState(lena.id), third.workingState);
        compareWorkingState(reading->workingState(ben.id), bens.workingState);
        const auto sessions = reading->sessions(lena.id);
        // The two sessions without a state, the second and the third. The repeated writes of the
        // last two added nothing.
        QCOMPARE(sessions.size(), std::size_t(4));
    }

    // A database of the third version (as its program made and filled it)
    // keeps every reader, session and flash when it is taken to this one.
    void upgradeFromTheThirdVersion()
    {
        using namespace historychecks;
        QStringList statements = thirdVersionTables();
        // Two readers; three sessions each, the last never ended; 30 flashes each.
        std::vector<THistoryReader> readers = {newReader(QStringLiteral("Frühere Leserin")),
                                               newReader(QStringLiteral("O'Brien"))};
        std::vector<THistorySession> sessions;
        std::vector<std::vector<THistoryFlash>> flashes;
        // Makes an SQL string literal by doubling the single quotes: O'Brien becomes 'O''Brien'.
        // These statements are run as plain text, with no bound values to do the quoting.
        const auto text = [](const QString &value) {
            return QStringLiteral("'%1'").arg(QString(value).replace(u'\'', QStringLiteral("''")));
        };
        const auto optional = [](const std::optional<int> &value) {
            return value ? QString::number(*value) : QStringLiteral("NULL");
        };
        for (const THistoryReader &reader : readers) {
            statements << QStringLiteral("INSERT INTO readers VALUES (%1, %2, 1)")
                              .arg(text(reader.id), text(reader.name));
            for (int day = 0; day < 3; ++day) {
                // The number grows with every session made: 0, 11 and 22 for the first reader, 30,
                // 41 and 52 for the second. Start times therefore rise in the order of the vector,
                // which is the order the store is expected to return.
                THistorySession session = sampleSession(reader.id, day + 10 * int(sessions.size()));
                if (day < 2) {
                    // The first session of each reader ends without a threshold and the second
                    // with 117.5, so both NULL and a value pass through the upgrade. ended() also
                    // adds a working state, which the old row below has no column for, so it is
                    // taken off again.
                    session = ended(session, day == 0 ? std::optional<double>() : 117.5);
                    session.workingState.reset();
                }
                sessions.push_back(session);
                // No column names are given, so the values must follow the column order of the
                // third-version tables. Each arg() fills the lowest place markers still left, so
                // the calls must stay in this order too.
                statements << QStringLiteral("INSERT INTO sessions VALUES (%1, %2, %3, %4, %5, "
                                             "%6, %7, %8, %9, %10, %11, %12, %13, %14)")
                                  .arg(text(session.id), text(session.readerId))
                                  .arg(session.start.toMSecsSinceEpoch())
                                  .arg(session.end.isValid()
                                           ? QString::number(session.end.toMSecsSinceEpoch())
                                           : QStringLiteral("NULL"))
                                  .arg(text(session.listFile))
                                  .arg(session.displayTimeAtStartMS)
                                  .arg(session.displayTimeAtEndMS)
                                  .arg(int(session.frameLocked))
                                  .arg(int(session.adaptDisplayTime))
                                  .arg(session.shown)
                                  .arg(session.right)
                                  .arg(session.wrong)
                                  .arg(session.thresholdMS ? QString::number(*session.thresholdMS)
                                                           : QStringLiteral("NULL"))
                                  .arg(session.cutShort);
                // Pushed once for each session, so flashes[i] belongs to sessions[i]. The check
                // after the upgrade walks both with one index.
                flashes.push_back(sampleFlashes(session, 30));
                for (const THistoryFlash &flash : flashes.back()) {
                    // The time on screen is written with 17 significant digits, enough for a
                    // double to be read back as exactly the same value; fewer could make the
                    // comparison fail by rounding.
                    statements << QStringLiteral(
                                      "INSERT INTO flashes VALUES (%1, %2, %3, %4, %5, %6, "
                                      "%7, %8, %9, %10, %11, %12, %13, %14, %15)")
                                      .arg(text(flash.sessionId))
                                      .arg(flash.exerciseFlash)
                                      .arg(flash.shownAt.toMSecsSinceEpoch())
                                      .arg(text(flash.word), text(flash.listFile))
                                      .arg(flash.requestedMS)
                                      .arg(flash.onScreenMS, 0, 'g', 17)
                                      .arg(int(flash.confirmedBy))
                                      .arg(optional(flash.framesPlanned),
                                           optional(flash.framesShown))
                                      .arg(int(flash.frameLocked))
                                      .arg(int(flash.prioritiesRaised))
                                      .arg(int(flash.mark))
                                      .arg(int(flash.cutShort))
                                      .arg(int(flash.didNotFit));
                }
            }
        }
        // The old tables must be in place before the first store opens, since a store that finds
        // an empty database makes the current tables itself.
        QVERIFY(execRaw(statements));

        const auto store = openStore();
        QCOMPARE(store->status().state, THistoryStatus::TState::Ready);
        QCOMPARE(store->readers().size(), readers.size());
        // Runs on across both readers from 0 to 5 and is not reset. The check for three sessions
        // per reader keeps it in step with the vectors.
        std::size_t next = 0;
        for (const THistoryReader &reader : readers) {
            const auto stored = store->sessions(reader.id);
            QCOMPARE(stored.size(), std::size_t(3));
            std::vector<THistoryFlash> all;
            for (const THistorySession &session : stored) {
                compareSession(session, sessions[next]);
                compareFlashes(store->flashes(session.id), flashes[next]);
                all.insert(all.end(), flashes[next].begin(), flashes[next].end());
                ++next;
            }
            compareFlashes(store->readerFlashes(reader.id), all);
            QVERIFY(!store->workingState(reader.id));
            QCOMPARE(store->status().state, THistoryStatus::TState::Ready);
        }
        // The session that never ended ends now, with its working state.
        const THistorySession last = ended(sessions[2]);
        QVERIFY2(store->writeSession(last), qPrintable(store->status().message));
        compareWorkingState(openStore()->workingState(readers[0].id), last.workingState);
        QCOMPARE(rawValue(QStringLiteral("SELECT version FROM history_schema")).toInt(),
                 historyschema::kCurrentVersion);
        // A literal on purpose of the check: it fails as soon as the version constant moves on,
        // even if the upgrade itself still works.
        QCOMPARE(historyschema::kCurrentVersion, 4);
    }

    void readerNames_data() { historychecks::addNameRows(); }
    // Each row gives a name as typed and the form in which it should be stored. An empty stored
    // form means that the name is to be refused.
    void readerNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, stored);
        const auto store = openStore();
        const THistoryReader reader = historychecks::newReader(name);
        const bool added = store->addReader(reader);
        const auto readers = openStore()->readers();
        if (stored.isEmpty()) {
            QVERIFY(!added);
            QCOMPARE(store->status().state, THistoryStatus::TState::Ready);
            QCOMPARE(store->status().message,
                     QStringLiteral("Bitte einen Namen oder ein Kürzel für den Leser eingeben."));
            QVERIFY(readers.empty());
            return;
        }
        QVERIFY2(added, qPrintable(store->status().message));
        QCOMPARE(readers.size(), std::size_t(1));
        QCOMPARE(readers.front().id, reader.id);
        QCOMPARE(readers.front().name, stored);
        QCOMPARE(readers.front().sessions, 0);
        QCOMPARE(readers.front().flashes, 0);
        // A reader without sessions has an invalid start time, not some earliest date, so callers
        // can tell that there was none.
        QVERIFY(!readers.front().lastSessionStart.isValid());
    }

    void namesStayApart()
    {
        const auto store = openStore();
        const THistoryReader anna = historychecks::newReader(QStringLiteral("Anna"));
        const THistoryReader ben = historychecks::newReader(QStringLiteral("Ben"));
        QVERIFY(store->addReader(anna));
        QVERIFY(store->addReader(ben));
        // A new id, but the same name once the leading space is gone. The name has to be tidied
        // before it is compared, and the message quotes the tidied form.
        QVERIFY(!store->addReader(historychecks::newReader(QStringLiteral(" Anna"))));
        QCOMPARE(
            store->status().message,
            QStringLiteral("Einen Leser „Anna“ gibt es schon. Bitte einen anderen Namen wählen."));
        QVERIFY(!store->renameReader(ben.id, QStringLiteral("Anna")));
        QVERIFY(!store->renameReader(ben.id, QString()));
        // Carla is a free name, so this refusal can only come from the unknown id.
        QVERIFY(!store->renameReader(historychecks::newId(), QStringLiteral("Carla")));
        // Renaming a reader to the name it already has succeeds, so the search for a duplicate
        // must leave out the reader itself.
        QVERIFY(store->renameReader(anna.id, QStringLiteral("Anna")));
        QVERIFY2(store->renameReader(ben.id, QStringLiteral("Benjamin „Ben“ Groß")),
                 qPrintable(store->status().message));
        // Added again after a retry: there once.
        QVERIFY(store->addReader(anna));
        const auto readers = openStore()->readers();
        QCOMPARE(readers.size(), std::size_t(2));
        QCOMPARE(findReader(readers, ben.id)->name, QStringLiteral("Benjamin „Ben“ Groß"));
        QCOMPARE(findReader(readers, anna.id)->name, QStringLiteral("Anna"));
    }

    void sessionsAndFlashes()
    {
        using namespace historychecks;
        const auto store = openStore();
        const THistoryReader reader = newReader(QStringLiteral("Lea"));
        QVERIFY(store->addReader(reader));
        const THistorySession first = sampleSession(reader.id, 1);
        const THistorySession second = sampleSession(reader.id, 3);
        const auto firstFlashes = sampleFlashes(first, 7);
        const auto secondFlashes = sampleFlashes(second, 3);
        QVERIFY(store->writeSession(first));
        for (const THistoryFlash &flash : firstFlashes)
            QVERIFY2(store->writeFlash(flash), qPrintable(store->status().message));
        // The second write of the session comes after its flashes. It must update the row and keep
        // them: all seven are compared below.
        QVERIFY(store->writeSession(ended(first)));
        // The second has not ended (the program was killed): no end, no threshold.
        QVERIFY(store->writeSession(second));
        for (const THistoryFlash &flash : secondFlashes)
            QVERIFY(store->writeFlash(flash));

        const auto reading = openStore();
        const auto sessions = reading->sessions(reader.id);
        QCOMPARE(sessions.size(), std::size_t(2));
        compareSession(sessions[0], ended(first));
        compareSession(sessions[1], second);
        compareFlashes(reading->flashes(first.id), firstFlashes);
        // The reader's flashes are expected session by session in order of start, and within a
        // session in order of showing: 7 of the first, then 3 of the second, 10 in all.
        auto all = firstFlashes;
        all.insert(all.end(), secondFlashes.begin(), secondFlashes.end());
        compareFlashes(reading->readerFlashes(reader.id), all);
        const auto readers = reading->readers();
        QCOMPARE(readers.size(), std::size_t(1));
        QCOMPARE(readers.front().sessions, 2);
        QCOMPARE(readers.front().flashes, 10);
        QCOMPARE(readers.front().lastSessionStart, second.start);
        QCOMPARE(reading->status().state, THistoryStatus::TState::Ready);
    }

    void writtenTwiceStoredOnce()
    {
        using namespace historychecks;
        const auto store = openStore();
        const THistoryReader reader = newReader(QStringLiteral("Ole"));
        QVERIFY(store->addReader(reader));
        const THistorySession session = sampleSession(reader.id, 2);
        auto flashes = sampleFlashes(session, 4);
        QVERIFY(store->writeSession(session));
        QVERIFY(store->writeSession(session));
        for (int round = 0; round < 2; ++round) {
            for (const THistoryFlash &flash : flashes)
                QVERIFY(store->writeFlash(flash));
        }
        // The same flash again with what the record says now replaces it.
        flashes[1].onScreenMS = 262.5;
        flashes[1].cutShort = true;
        QVERIFY(store->writeFlash(flashes[1]));
        QVERIFY(store->writeSession(ended(session)));
        QVERIFY(store->writeSession(ended(session)));
        const auto reading = openStore();
        QCOMPARE(reading->sessions(reader.id).size(), std::size_t(1));
        // ended() is called afresh for each write and each comparison, so it has to give equal
        // results for the same session.
        compareSession(reading->sessions(reader.id).front(), ended(session));
        compareWorkingState(reading->workingState(reader.id), ended(session).workingState);
        compareFlashes(reading->flashes(session.id), flashes);
        QCOMPARE(reading->readers().front().flashes, 4);
    }

    void correctedMark()
    {
        using namespace historychecks;
        const auto store = openStore();
        const THistoryReader reader = newReader(QStringLiteral("Pia"));
        QVERIFY(store->addReader(reader));
        const THistorySession session = sampleSession(reader.id, 2);
        auto flashes = sampleFlashes(session, 3);
        flashes[1].mark = TReadingMark::None;
        QVERIFY(store->writeSession(session));
        for (const THistoryFlash &flash : flashes)
            QVERIFY(store->writeFlash(flash));
        // Flashes are numbered from 1 within their session, so number 2 is flashes[1]. It starts
        // unmarked, becomes right and then wrong: a mark already set can be changed.
        QVERIFY(store->writeMark(session.id, 2, TReadingMark::Right));
        QCOMPARE(openStore()->flashes(session.id)[1].mark, TReadingMark::Right);
        QVERIFY(store->writeMark(session.id, 2, TReadingMark::Wrong));
        flashes[1].mark = TReadingMark::Wrong;
        compareFlashes(openStore()->flashes(session.id), flashes);
        // No such flash: nothing changes anywhere.
        QVERIFY(!store->writeMark(session.id, 9, TReadingMark::Right));
        QCOMPARE(store->status().state, THistoryStatus::TState::Ready);
        QCOMPARE(store->status().message, QStringLiteral("Diesen Blitz gibt es im Verlauf nicht."));
        compareFlashes(openStore()->flashes(session.id), flashes);
    }

    void readersNewestSessionFirst()
    {
        using namespace historychecks;
        const auto store = openStore();
        QStringList names = {QStringLiteral("dora"), QStringLiteral("Zora"),
                             QStringLiteral("anton"), QStringLiteral("Bernd"),
                             QStringLiteral("carl")};
        std::vector<THistoryReader> readers;
        for (const QString &name : names) {
            readers.push_back(newReader(name));
            QVERIFY(store->addReader(readers.back()));
        }
        QVERIFY(store->writeSession(sampleSession(readers[1].id, 5)));
        // Anton's sessions are 1 and 9, Zora's is 5. Anton comes first only if the latest session
        // counts; by his earliest, Zora would lead. Readers without a session follow by name, not
        // in the order they were added.
        QVERIFY(store->writeSession(sampleSession(readers[2].id, 1)));
        QVERIFY(store->writeSession(sampleSession(readers[2].id, 9)));
        QStringList order;
        for (const THistoryReader &reader : openStore()->readers())
            order << reader.name;
        QCOMPARE(order, QStringList({QStringLiteral("anton"), QStringLiteral("Zora"),
                                     QStringLiteral("Bernd"), QStringLiteral("carl"),
                                     QStringLiteral("dora")}));
    }

    void entriesWithoutTheirReaderRefused()
    {
        using namespace historychecks;
        const auto store = openStore();
        const THistorySession orphan = sampleSession(newId(), 1);
        QVERIFY(!store->writeSession(orphan));
        QCOMPARE(store->status().state, THistoryStatus::TState::Ready);
        QCOMPARE(store->status().message,
                 QStringLiteral("Diesen Leser gibt es im Verlauf nicht (mehr)."));
        // The session was refused just before, so this flash has no session to belong to and must
        // be refused as well.
        QVERIFY(!store->writeFlash(sampleFlashes(orphan, 1).front()));
        QCOMPARE(store->status().state, THistoryStatus::TState::Ready);
        QVERIFY(!store->status().message.isEmpty());
        // The store goes on.
        const THistoryReader reader = newReader(QStringLiteral("Uwe"));
        QVERIFY(store->addReader(reader));
        QVERIFY(store->writeSession(sampleSession(reader.id, 1)));
        // The message of the last refusal must be gone after a successful call, or a caller would
        // show it again.
        QVERIFY(store->status().message.isEmpty());
    }

    void deleteReaderWithEverything()
    {
        using namespace historychecks;
        const auto store = openStore();
        const THistoryReader gone = newReader(QStringLiteral("Gone"));
        const THistoryReader kept = newReader(QStringLiteral("Kept"));
        QVERIFY(store->addReader(gone));
        QVERIFY(store->addReader(kept));
        std::vector<THistorySession> goneSessions = {sampleSession(gone.id, 1),
                                                     sampleSession(gone.id, 2)};
        const THistorySession keptSession = sampleSession(kept.id, 3);
        for (const THistorySession &session : goneSessions) {
            QVERIFY(store->writeSession(session));
            for (const THistoryFlash &flash : sampleFlashes(session, 5))
                QVERIFY(store->writeFlash(flash));
        }
        QVERIFY(store->writeSession(keptSession));
        const auto keptFlashes = sampleFlashes(keptSession, 4);
        for (const THistoryFlash &flash : keptFlashes)
            QVERIFY(store->writeFlash(flash));

        // One call has to remove the reader's two sessions and their ten flashes as well, and
        // leave the other reader's session and four flashes untouched.
        QVERIFY2(store->deleteReader(gone.id), qPrintable(store->status().message));
        const auto reading = openStore();
        const auto readers = reading->readers();
        QCOMPARE(readers.size(), std::size_t(1));
        QCOMPARE(readers.front().id, kept.id);
        QCOMPARE(readers.front().flashes, 4);
        QVERIFY(reading->sessions(gone.id).empty());
        QVERIFY(reading->flashes(goneSessions[0].id).empty());
        QVERIFY(reading->readerFlashes(gone.id).empty());
        // The same id was stored before the deletion. Taking it again would leave a session
        // without a reader, so it is refused like any orphan.
        compareFlashes(reading->readerFlashes(kept.id), keptFlashes);
        // A session of the deleted reader that comes late is not taken.
        QVERIFY(!store->writeSession(goneSessions[1]));
        QVERIFY(reading->sessions(gone.id).empty());
    }

    void twoWorkstationsAtOnce()
    {
        using namespace historychecks;
        // Both find an empty database and make its tables at the same moment.
        THistoryStatus statuses[2];
        {
            // The store is opened, asked and destroyed inside the thread, because a Qt database
            // connection may be used only in the thread that made it. Fixed names are used since
            // openStore() would raise its unguarded counter from two threads. connection() is
            // called from both threads, so an override must bear that.
            std::thread first([&] {
                statuses[0] = openHistoryStore(connection(), QStringLiteral("first"))->status();
            });
            std::thread second([&] {
                statuses[1] = openHistoryStore(connection(), QStringLiteral("second"))->status();
            });
            // Each thread fills its own slot, so no lock is needed, but both must have finished
            // before the slots are read.
            first.join();
            second.join();
        }
        for (const THistoryStatus &status : statuses)
            QVERIFY2(status.state == THistoryStatus::TState::Ready, qPrintable(status.message));

        // Then both write sessions for the same reader, each from its own thread.
        const THistoryReader reader = newReader(QStringLiteral("Geteilt"));
        QVERIFY(openStore()->addReader(reader));
        THistoryWriter roomA(connection(), QString());
        THistoryWriter roomB(connection(), QString());
        std::vector<THistorySession> sessions;
        std::vector<THistoryFlash> expected;
        for (int i = 0; i < 10; ++i) {
            // Even numbers go to roomA and odd ones to roomB, five sessions with 200 flashes for
            // each. The start times rise with i, so the expected order is fixed however the two
            // writers' work interleaves.
            THistoryWriter &writer = i % 2 == 0 ? roomA : roomB;
            THistorySession session = sampleSession(reader.id, i);
            writer.startSession(session);
            for (const THistoryFlash &flash : sampleFlashes(session, 40)) {
                writer.addFlash(flash);
                expected.push_back(flash);
            }
            session = ended(session);
            writer.endSession(session);
            sessions.push_back(session);
        }
        // The writers work on threads of their own, so entries may still be waiting here. Reading
        // before both have flushed could find some missing.
        QVERIFY(roomA.flush(30000));
        QVERIFY(roomB.flush(30000));
        const auto store = openStore();
        const auto stored = store->sessions(reader.id);
        QCOMPARE(stored.size(), sessions.size());
        for (std::size_t i = 0; i < stored.size(); ++i)
            compareSession(stored[i], sessions[i]);
        // Session 9, written by roomB, has the state taken last. It must win even if roomA
        // finishes writing later.
        compareWorkingState(store->workingState(reader.id), sessions.back().workingState);
        compareFlashes(store->readerFlashes(reader.id), expected);
    }

private:
    // QtTest runs all test functions on one object, so the numbers go on from test to test and no
    // connection name comes twice.
    int FConnections = 0;
};
