#pragma once

// The store's round trips, the same on either database: each test class that
// derives from this one says how to open a store on a fresh database.

#include "HistoryChecks.h"

#include "history/HistoryWriter.h"

#include <QtTest>

#include <memory>
#include <thread>

class THistoryRoundTrips : public QObject
{
    Q_OBJECT

protected:
    // The database of the running test, fresh for each test function and row.
    virtual THistoryConnection connection() const = 0;

    // A store on it with a connection of its own.
    std::unique_ptr<THistoryStore> openStore()
    {
        return openHistoryStore(connection(), QStringLiteral("store-%1").arg(++FConnections));
    }

    const THistoryReader *findReader(const std::vector<THistoryReader> &readers, const QString &id)
    {
        for (const THistoryReader &reader : readers) {
            if (reader.id == id)
                return &reader;
        }
        return nullptr;
    }

private slots:
    void readerNames_data() { historychecks::addNameRows(); }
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
        QVERIFY(!readers.front().lastSessionStart.isValid());
    }

    void namesStayApart()
    {
        const auto store = openStore();
        const THistoryReader anna = historychecks::newReader(QStringLiteral("Anna"));
        const THistoryReader ben = historychecks::newReader(QStringLiteral("Ben"));
        QVERIFY(store->addReader(anna));
        QVERIFY(store->addReader(ben));
        QVERIFY(!store->addReader(historychecks::newReader(QStringLiteral(" Anna"))));
        QCOMPARE(
            store->status().message,
            QStringLiteral("Einen Leser „Anna“ gibt es schon. Bitte einen anderen Namen wählen."));
        QVERIFY(!store->renameReader(ben.id, QStringLiteral("Anna")));
        QVERIFY(!store->renameReader(ben.id, QString()));
        QVERIFY(!store->renameReader(historychecks::newId(), QStringLiteral("Carla")));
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
        compareSession(reading->sessions(reader.id).front(), ended(session));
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
        QVERIFY(!store->writeFlash(sampleFlashes(orphan, 1).front()));
        QCOMPARE(store->status().state, THistoryStatus::TState::Ready);
        QVERIFY(!store->status().message.isEmpty());
        // The store goes on.
        const THistoryReader reader = newReader(QStringLiteral("Uwe"));
        QVERIFY(store->addReader(reader));
        QVERIFY(store->writeSession(sampleSession(reader.id, 1)));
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

        QVERIFY2(store->deleteReader(gone.id), qPrintable(store->status().message));
        const auto reading = openStore();
        const auto readers = reading->readers();
        QCOMPARE(readers.size(), std::size_t(1));
        QCOMPARE(readers.front().id, kept.id);
        QCOMPARE(readers.front().flashes, 4);
        QVERIFY(reading->sessions(gone.id).empty());
        QVERIFY(reading->flashes(goneSessions[0].id).empty());
        QVERIFY(reading->readerFlashes(gone.id).empty());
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
            std::thread first([&] {
                statuses[0] = openHistoryStore(connection(), QStringLiteral("first"))->status();
            });
            std::thread second([&] {
                statuses[1] = openHistoryStore(connection(), QStringLiteral("second"))->status();
            });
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
        QVERIFY(roomA.flush(30000));
        QVERIFY(roomB.flush(30000));
        const auto store = openStore();
        const auto stored = store->sessions(reader.id);
        QCOMPARE(stored.size(), sessions.size());
        for (std::size_t i = 0; i < stored.size(); ++i)
            compareSession(stored[i], sessions[i]);
        compareFlashes(store->readerFlashes(reader.id), expected);
    }

private:
    int FConnections = 0;
};
