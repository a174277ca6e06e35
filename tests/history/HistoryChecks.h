#pragma once

// What the store's tests check on either database: sample sessions and flashes
// with every field set, and their comparison after a round trip.

#include "history/HistoryStore.h"

#include <QUuid>
#include <QtTest>

#include <vector>

namespace historychecks {

inline QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Names a therapist may type, as stored (trimmed); the empty ones are refused.
inline void addNameRows()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("stored");
    QTest::newRow("umlauts") << QStringLiteral("Jürgen Öztürk-Weiß")
                             << QStringLiteral("Jürgen Öztürk-Weiß");
    QTest::newRow("quotes") << QStringLiteral("O'Brien \"Bob\" „Bär“")
                            << QStringLiteral("O'Brien \"Bob\" „Bär“");
    QTest::newRow("statement in a name") << QStringLiteral("x'); DROP TABLE readers; --")
                                         << QStringLiteral("x'); DROP TABLE readers; --");
    QTest::newRow("semicolons") << QStringLiteral("A;B;;C") << QStringLiteral("A;B;;C");
    QTest::newRow("200 characters") << QString(200, u'ß') << QString(200, u'ß');
    QTest::newRow("code") << QStringLiteral("LK-07/3") << QStringLiteral("LK-07/3");
    QTest::newRow("blanks around") << QStringLiteral("  Mia  ") << QStringLiteral("Mia");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("blanks only") << QStringLiteral(" \t ") << QString();
}

inline QDateTime at(int day, int minute = 0)
{
    return QDateTime(QDate(2026, 3, 1).addDays(day), QTime(9, 0).addSecs(60 * minute));
}

inline THistorySession sampleSession(const QString &readerId, int day)
{
    THistorySession session;
    session.id = newId();
    session.readerId = readerId;
    session.start = at(day);
    session.listFile = QStringLiteral("Tiere; „Übung“ 1.txt");
    session.displayTimeAtStartMS = 250;
    session.displayTimeAtEndMS = 250;
    session.frameLocked = day % 2 == 0;
    session.adaptDisplayTime = true;
    return session;
}

// The session as it ends, with counts and threshold.
inline THistorySession ended(THistorySession session, std::optional<double> threshold = 83.5)
{
    session.end = session.start.addSecs(600);
    session.displayTimeAtEndMS = 84;
    session.shown = 40;
    session.right = 29;
    session.wrong = 9;
    session.cutShort = 2;
    session.thresholdMS = threshold;
    return session;
}

inline std::vector<THistoryFlash> sampleFlashes(const THistorySession &session, int count)
{
    static const QStringList words = {QStringLiteral("Straßenbahn"), QStringLiteral("\"Zitat\""),
                                      QStringLiteral("a;b"), QStringLiteral("=1+1"),
                                      QStringLiteral("Bär")};
    std::vector<THistoryFlash> flashes;
    for (int i = 0; i < count; ++i) {
        THistoryFlash flash;
        flash.sessionId = session.id;
        flash.exerciseFlash = std::uint64_t(i + 1);
        flash.shownAt = session.start.addMSecs(1500 * i + 7);
        // One in summer time (the tests run in Europe/Berlin).
        if (i == 3)
            flash.shownAt = flash.shownAt.addMonths(4);
        flash.word = words.at(i % words.size());
        flash.listFile = session.listFile;
        flash.requestedMS = 250 - i;
        flash.onScreenMS = 249.87 - i;
        flash.confirmedBy = TFlashConfirmation(i % 3);
        if (i % 2 == 0) {
            flash.framesPlanned = 15;
            flash.framesShown = 15 + i % 3 - 1;
        }
        flash.frameLocked = i % 2 == 0;
        flash.prioritiesRaised = i % 4 != 0;
        flash.cutShort = i % 5 == 4;
        flash.didNotFit = i % 7 == 3;
        flash.mark = TReadingMark(i % 3);
        flashes.push_back(flash);
    }
    return flashes;
}

inline void compareSession(const THistorySession &actual, const THistorySession &expected)
{
    QCOMPARE(actual.id, expected.id);
    QCOMPARE(actual.readerId, expected.readerId);
    QCOMPARE(actual.start, expected.start);
    QCOMPARE(actual.end, expected.end);
    QCOMPARE(actual.listFile, expected.listFile);
    QCOMPARE(actual.displayTimeAtStartMS, expected.displayTimeAtStartMS);
    QCOMPARE(actual.displayTimeAtEndMS, expected.displayTimeAtEndMS);
    QCOMPARE(actual.frameLocked, expected.frameLocked);
    QCOMPARE(actual.adaptDisplayTime, expected.adaptDisplayTime);
    QCOMPARE(actual.shown, expected.shown);
    QCOMPARE(actual.right, expected.right);
    QCOMPARE(actual.wrong, expected.wrong);
    QCOMPARE(actual.cutShort, expected.cutShort);
    QCOMPARE(actual.thresholdMS, expected.thresholdMS);
}

inline void compareFlash(const THistoryFlash &actual, const THistoryFlash &expected)
{
    QCOMPARE(actual.sessionId, expected.sessionId);
    QCOMPARE(actual.exerciseFlash, expected.exerciseFlash);
    QCOMPARE(actual.shownAt, expected.shownAt);
    // Shown in local time, with the offset of its own date.
    QCOMPARE(actual.shownAt.date(), expected.shownAt.date());
    QCOMPARE(actual.shownAt.time(), expected.shownAt.time());
    QCOMPARE(actual.word, expected.word);
    QCOMPARE(actual.listFile, expected.listFile);
    QCOMPARE(actual.requestedMS, expected.requestedMS);
    QCOMPARE(actual.onScreenMS, expected.onScreenMS);
    QCOMPARE(actual.confirmedBy, expected.confirmedBy);
    QCOMPARE(actual.framesPlanned, expected.framesPlanned);
    QCOMPARE(actual.framesShown, expected.framesShown);
    QCOMPARE(actual.frameLocked, expected.frameLocked);
    QCOMPARE(actual.prioritiesRaised, expected.prioritiesRaised);
    QCOMPARE(actual.cutShort, expected.cutShort);
    QCOMPARE(actual.didNotFit, expected.didNotFit);
    QCOMPARE(actual.mark, expected.mark);
}

inline void compareFlashes(const std::vector<THistoryFlash> &actual,
                           const std::vector<THistoryFlash> &expected)
{
    QCOMPARE(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        compareFlash(actual[i], expected[i]);
        if (QTest::currentTestFailed())
            return;
    }
}

inline THistoryConnection localConnection(const QString &path)
{
    THistoryConnection connection;
    connection.localPath = path;
    return connection;
}

inline THistoryReader newReader(const QString &name)
{
    THistoryReader reader;
    reader.id = newId();
    reader.name = name;
    return reader;
}

} // namespace historychecks
