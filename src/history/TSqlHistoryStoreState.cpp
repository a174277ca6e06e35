/*
 * Writes a reader's working state into query placeholders and reads the latest one back from the
 * sessions table. Everything rests on one column order: the name list gives it, the binding
 * follows it value by value, and the reading picks columns 0 to 18 by position. The time in column
 * 0 also tells whether a row holds a state at all. A column added, removed or moved in the schema
 * therefore has to be matched in both the binding and the reading.
 */
#include "history/HistorySchema.h"
#include "history/TSqlHistoryStore.h"

#include <QSqlQuery>

// The reader's working state in the sessions' columns; the other rows are in
// TSqlHistoryStoreData.cpp.

namespace {

// NULL becomes an invalid QDateTime; without the check it would convert to 0 and read as the start
// of 1970.
QDateTime timeFrom(const QVariant &value)
{
    return value.isNull() ? QDateTime() : QDateTime::fromMSecsSinceEpoch(value.toLongLong());
}

} // namespace

// The working state's columns by name, as the schema lists them.
const QStringList &TSqlHistoryStore::workingStateColumnNames()
{
    // Built on the first call and kept for the program's run, so the returned reference stays
    // valid.
    static const QStringList names = [] {
        QStringList list;
        // Keeps what stands before the first space of each schema entry, so the rest of the
        // column's definition does not get into a SELECT list.
        for (const QString &column : historyschema::workingStateColumns())
            list << column.section(u' ', 0, 0);
        return list;
    }();
    return names;
}

// The state's values in the order of workingStateColumnNames(); all NULL without one.
void TSqlHistoryStore::bindWorkingState(QSqlQuery &query,
                                        const std::optional<THistoryWorkingState> &state)
{
    if (!state) {
        // One typed NULL per column keeps the placeholders bound after these in their places.
        for (qsizetype i = 0; i < workingStateColumnNames().size(); ++i)
            query.addBindValue(QVariant(QMetaType::fromType<qlonglong>()));
        return;
    }
    const TPresentationSettings &presentation = state->presentation;
    // Taken without a time it is taken now: a state is found by its time.
    query.addBindValue(state->takenAt.isValid() ? state->takenAt.toMSecsSinceEpoch()
                                                : QDateTime::currentMSecsSinceEpoch());
    query.addBindValue(state->listPath);
    query.addBindValue(state->sortOrder);
    query.addBindValue(int(state->sortAscending));
    query.addBindValue(state->place);
    query.addBindValue(state->displayTimeMS);
    query.addBindValue(int(state->frameLocked));
    query.addBindValue(int(state->adaptDisplayTime));
    query.addBindValue(int(state->advanceAfterMark));
    query.addBindValue(state->wordsPerExercise);
    query.addBindValue(int(presentation.fixationMark));
    query.addBindValue(presentation.fixationMarkMS);
    query.addBindValue(int(presentation.varyFixationMark));
    query.addBindValue(int(presentation.mask));
    query.addBindValue(presentation.maskMS);
    query.addBindValue(int(presentation.syllableColors));
    // A colour is an unsigned 32-bit value: 0xFF000000 is 4278190080, too large for an int, so it
    // is bound as 64 bits and narrowed again only after reading.
    query.addBindValue(qlonglong(presentation.firstSyllableColor));
    query.addBindValue(qlonglong(presentation.secondSyllableColor));
    query.addBindValue(int(presentation.shrinkLongWords));
}

// The state from the query's columns, in the order of workingStateColumnNames();
// none when its time is NULL (a session of an earlier version).
std::optional<THistoryWorkingState> TSqlHistoryStore::workingStateFrom(const QSqlQuery &query)
{
    if (query.value(0).isNull())
        return std::nullopt;
    const auto number = [&](int column) {
        return query.value(column).toInt();
    };
    const auto flag = [&](int column) {
        return number(column) != 0;
    };
    THistoryWorkingState state;
    state.takenAt = timeFrom(query.value(0));
    state.listPath = query.value(1).toString();
    state.sortOrder = number(2);
    state.sortAscending = flag(3);
    state.place = number(4);
    state.displayTimeMS = number(5);
    state.frameLocked = flag(6);
    state.adaptDisplayTime = flag(7);
    state.advanceAfterMark = flag(8);
    state.wordsPerExercise = number(9);
    TPresentationSettings &presentation = state.presentation;
    presentation.fixationMark = flag(10);
    presentation.fixationMarkMS = number(11);
    presentation.varyFixationMark = flag(12);
    presentation.mask = flag(13);
    presentation.maskMS = number(14);
    presentation.syllableColors = flag(15);
    presentation.firstSyllableColor = std::uint32_t(query.value(16).toLongLong());
    presentation.secondSyllableColor = std::uint32_t(query.value(17).toLongLong());
    presentation.shrinkLongWords = flag(18);
    return state;
}

// Finds the reader's most recently taken state, whichever session holds it. An empty result means
// either that there is none or that the store could not be opened or queried.
std::optional<THistoryWorkingState> TSqlHistoryStore::workingState(const QString &readerId)
{
    if (!open())
        return std::nullopt;
    QSqlQuery query(FDatabase);
    query.setForwardOnly(true);
    // Equal times are decided by the later session start, then by the higher id, so the choice is
    // always definite. The selected columns come from the shared name list, which is what lets
    // workingStateFrom() read them by position.
    query.prepare(QStringLiteral("SELECT %1 FROM sessions WHERE reader_id = ? AND "
                                 "state_taken_at IS NOT NULL "
                                 "ORDER BY state_taken_at DESC, start_at DESC, id DESC LIMIT 1")
                      .arg(workingStateColumnNames().join(QStringLiteral(", "))));
    query.addBindValue(readerId);
    if (!run(query))
        return std::nullopt;
    std::optional<THistoryWorkingState> state;
    // Finding no row is not an error: the state stays empty and the query still counts as
    // succeeded.
    if (query.next())
        state = workingStateFrom(query);
    succeeded();
    return state;
}
