/*
 * Builds the readers, sessions and flashes that a test writes to a store, and compares what the
 * store gives back field by field. A test takes a reader's id into sampleSession, closes the
 * session with ended, and derives its flashes from it with sampleFlashes; because the values are
 * computed from the day or the index, a failure can be repeated, and only the ids are random. The
 * comparisons use QCOMPARE, which on failure returns from the helper alone, so a caller that goes
 * on afterwards has to ask QTest::currentTestFailed() first.
 */
#pragma once

// What the store's tests check on either database: sample sessions and flashes
// with every field set, and their comparison after a round trip.

#include "history/HistoryStore.h"

#include <QUuid>
#include <QtTest>

#include <vector>

namespace historychecks {

// The third version's tables, as its program made them, with its number.
inline QStringList thirdVersionTables()
{
    // Run the statements in this order: sessions refers to readers and flashes to sessions, the
    // index needs its table, and the version row needs history_schema.
    return {
        QStringLiteral("CREATE TABLE history_schema (version INTEGER NOT NULL)"),
        QStringLiteral("CREATE TABLE readers (id VARCHAR(36) PRIMARY KEY, name TEXT NOT NULL "
                       "UNIQUE, created_at BIGINT NOT NULL)"),
        QStringLiteral(
            "CREATE TABLE sessions (id VARCHAR(36) PRIMARY KEY, reader_id VARCHAR(36) NOT "
            "NULL REFERENCES readers (id) ON DELETE CASCADE, start_at BIGINT NOT NULL, end_at "
            "BIGINT, list_file TEXT NOT NULL, display_time_start_ms INTEGER NOT NULL, "
            "display_time_end_ms INTEGER NOT NULL, frame_locked INTEGER NOT NULL, "
            "adapt_display_time INTEGER NOT NULL, shown BIGINT NOT NULL, right_count BIGINT "
            "NOT NULL, wrong_count BIGINT NOT NULL, threshold_ms DOUBLE PRECISION, cut_short "
            "BIGINT NOT NULL DEFAULT 0)"),
        QStringLiteral("CREATE INDEX sessions_by_reader ON sessions (reader_id, start_at)"),
        QStringLiteral(
            "CREATE TABLE flashes (session_id VARCHAR(36) NOT NULL REFERENCES sessions (id) "
            "ON DELETE CASCADE, exercise_flash BIGINT NOT NULL, shown_at BIGINT, word TEXT "
            "NOT NULL, list_file TEXT NOT NULL, requested_ms INTEGER NOT NULL, on_screen_ms "
            "DOUBLE PRECISION NOT NULL, confirmed_by INTEGER NOT NULL, frames_planned "
            "INTEGER, frames_shown INTEGER, frame_locked INTEGER NOT NULL, priorities_raised "
            "INTEGER NOT NULL, mark INTEGER NOT NULL, cut_short INTEGER NOT NULL DEFAULT 0, "
            "did_not_fit INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (session_id, "
            "exercise_flash))"),
        QStringLiteral("INSERT INTO history_schema (version) VALUES (3)"),
    };
}

inline QString newId()
{
    // Without braces the text is 36 characters long, 32 hex digits and 4 hyphens, which just fills
    // the VARCHAR(36) id columns; braces would make it 38.
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Names a therapist may type, as stored (trimmed); the empty ones are refused.
inline void addNameRows()
{
    // Call this from a test's _data function. The columns have to exist before the first row, and
    // the test fetches them by these names as QString.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("stored");
    QTest::newRow("umlauts") << QStringLiteral("Jürgen Öztürk-Weiß")
                             << QStringLiteral("Jürgen Öztürk-Weiß");
    QTest::newRow("quotes") << QStringLiteral("O'Brien \"Bob\" „Bär“")
                            << QStringLiteral("O'Brien \"Bob\" „Bär“");
    // The quote and bracket would end a literal if the name were pasted into a statement; the row
    // expects the name back unchanged.
    QTest::newRow("statement in a name") << QStringLiteral("x'); DROP TABLE readers; --")
                                         << QStringLiteral("x'); DROP TABLE readers; --");
    QTest::newRow("semicolons") << QStringLiteral("A;B;;C") << QStringLiteral("A;B;;C");
    // In UTF-8 each ß takes two bytes, so this name is 400 bytes long and a limit counted in bytes
    // shows up.
    QTest::newRow("200 characters") << QString(200, u'ß') << QString(200, u'ß');
    QTest::newRow("code") << QStringLiteral("LK-07/3") << QStringLiteral("LK-07/3");
    QTest::newRow("blanks around") << QStringLiteral("  Mia  ") << QStringLiteral("Mia");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("blanks only") << QStringLiteral(" \t ") << QString();
}

inline QDateTime at(int day, int minute = 0)
{
    // Local time: at(0) is 1 March 2026, 09:00, and at(2, 30) is 3 March, 09:30. QTime wraps at
    // midnight without moving the date, so from minute 900 on the result falls in the early hours
    // of the same day.
    return QDateTime(QDate(2026, 3, 1).addDays(day), QTime(9, 0).addSecs(60 * minute));
}

// A session still running: the end, the counts, the threshold and the working state are left unset
// until ended fills them.
inline THistorySession sampleSession(const QString &readerId, int day)
{
    THistorySession session;
    session.id = newId();
    session.readerId = readerId;
    session.start = at(day);
    session.listFile = QStringLiteral("Tiere; „Übung“ 1.txt");
    session.displayTimeAtStartMS = 250;
    session.displayTimeAtEndMS = 250;
    // Even days are locked and odd ones are not, so sessions on two neighbouring days cover both
    // values.
    session.frameLocked = day % 2 == 0;
    session.adaptDisplayTime = true;
    return session;
}

// A working state with every field away from its default.
inline THistoryWorkingState sampleWorkingState(const QDateTime &takenAt)
{
    THistoryWorkingState state;
    state.takenAt = takenAt;
    state.listPath = QStringLiteral("/home/praxis/Wortlisten/Tiere; „Übung“ 1.txt");
    state.sortOrder = 2;
    state.sortAscending = false;
    state.place = 22;
    state.displayTimeMS = 278;
    state.frameLocked = true;
    state.adaptDisplayTime = true;
    state.advanceAfterMark = true;
    state.wordsPerExercise = 25;
    TPresentationSettings &presentation = state.presentation;
    presentation.fixationMark = true;
    presentation.fixationMarkMS = 750;
    presentation.varyFixationMark = true;
    presentation.mask = true;
    presentation.maskMS = 150;
    presentation.syllableColors = true;
    presentation.firstSyllableColor = colors::fromRgb(0, 128, 0);
    // The highest bit is set, so the value exceeds 2147483647 and does not survive a signed 32-bit
    // integer unchanged.
    presentation.secondSyllableColor = 0xFFFFFFFFu;
    presentation.shrinkLongWords = false;
    return state;
}

// The session as it ends, with counts and threshold.
inline THistorySession ended(THistorySession session, std::optional<double> threshold = 83.5)
{
    // The session is a copy, so the caller's own stays open and can be compared before and after.
    // Set the end before the working state, which takes it as its time.
    session.end = session.start.addSecs(600);
    session.displayTimeAtEndMS = 84;
    session.shown = 40;
    // 29 right and 9 wrong make 38 of 40 shown, so no count can be derived from the others
    // unnoticed.
    session.right = 29;
    session.wrong = 9;
    session.cutShort = 2;
    session.thresholdMS = threshold;
    session.workingState = sampleWorkingState(session.end);
    return session;
}

inline std::vector<THistoryFlash> sampleFlashes(const THistorySession &session, int count)
{
    static const QStringList words = {QStringLiteral("Straßenbahn"), QStringLiteral("\"Zitat\""),
                                      QStringLiteral("a;b"), QStringLiteral("=1+1"),
                                      QStringLiteral("Bär")};
    // The fields change with different periods, so short runs mix them. Five flashes reach each
    // word and both values of each flag; with fewer than four, didNotFit stays false and no flash
    // lies in summer time. A count of 0 gives an empty list.
    std::vector<THistoryFlash> flashes;
    for (int i = 0; i < count; ++i) {
        THistoryFlash flash;
        flash.sessionId = session.id;
        // Numbered from 1 without gaps, which keeps the key of session and number unique.
        flash.exerciseFlash = std::uint64_t(i + 1);
        // The odd 7 ms reveal a store that rounds to whole seconds. The fourth flash is then moved
        // four months on, so the times do not ascend and the list's order is that of
        // exerciseFlash.
        flash.shownAt = session.start.addMSecs(1500 * i + 7);
        // One in summer time (the tests run in Europe/Berlin).
        if (i == 3)
            flash.shownAt = flash.shownAt.addMonths(4);
        flash.word = words.at(i % words.size());
        flash.listFile = session.listFile;
        flash.requestedMS = 250 - i;
        // The fraction needs double precision: QCOMPARE allows doubles a relative difference of
        // about 1e-12, and single precision misses that.
        flash.onScreenMS = 249.87 - i;
        flash.confirmedBy = TFlashConfirmation(i % 3);
        if (i % 2 == 0) {
            flash.framesPlanned = 15;
            // Index 0 gives 14 frames shown, index 2 gives 16 and index 4 gives 15: one too few,
            // one too many and as planned. Odd indexes leave both numbers unset, to test empty
            // columns.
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

inline void compareWorkingState(const std::optional<THistoryWorkingState> &actual,
                                const std::optional<THistoryWorkingState> &expected)
{
    // Once both are known to agree on having a value, testing actual alone is enough to
    // dereference expected too.
    QCOMPARE(actual.has_value(), expected.has_value());
    if (!actual)
        return;
    QCOMPARE(actual->takenAt, expected->takenAt);
    QCOMPARE(actual->listPath, expected->listPath);
    QCOMPARE(actual->sortOrder, expected->sortOrder);
    QCOMPARE(actual->sortAscending, expected->sortAscending);
    QCOMPARE(actual->place, expected->place);
    QCOMPARE(actual->displayTimeMS, expected->displayTimeMS);
    QCOMPARE(actual->frameLocked, expected->frameLocked);
    QCOMPARE(actual->adaptDisplayTime, expected->adaptDisplayTime);
    QCOMPARE(actual->advanceAfterMark, expected->advanceAfterMark);
    QCOMPARE(actual->wordsPerExercise, expected->wordsPerExercise);
    const TPresentationSettings &is = actual->presentation;
    const TPresentationSettings &was = expected->presentation;
    QCOMPARE(is.fixationMark, was.fixationMark);
    QCOMPARE(is.fixationMarkMS, was.fixationMarkMS);
    QCOMPARE(is.varyFixationMark, was.varyFixationMark);
    QCOMPARE(is.mask, was.mask);
    QCOMPARE(is.maskMS, was.maskMS);
    QCOMPARE(is.syllableColors, was.syllableColors);
    QCOMPARE(is.firstSyllableColor, was.firstSyllableColor);
    QCOMPARE(is.secondSyllableColor, was.secondSyllableColor);
    QCOMPARE(is.shrinkLongWords, was.shrinkLongWords);
    // Nothing left out above.
    QVERIFY(*actual == *expected);
}

// The working state is not compared here; compareWorkingState takes it separately.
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
    // Equality of QDateTime compares the instant alone: 09:00 at +01:00 equals 08:00 UTC. The date
    // and time checks that follow catch a right instant given in the wrong zone.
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
    // Equal sizes are settled first because the loop indexes expected by actual's size.
    QCOMPARE(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        compareFlash(actual[i], expected[i]);
        // A failed check leaves compareFlash only, so without this the loop would run on and
        // report later flashes too. It also stops after one flash if the test had already failed
        // before the call.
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

// Each call makes a new id, so two readers of the same name differ in id but clash on the UNIQUE
// name column. The name is passed on untrimmed.
inline THistoryReader newReader(const QString &name)
{
    THistoryReader reader;
    reader.id = newId();
    reader.name = name;
    return reader;
}

} // namespace historychecks
