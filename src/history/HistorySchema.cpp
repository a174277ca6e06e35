#include "history/HistorySchema.h"

// The statements are those SQLite and PostgreSQL agree on: TEXT, INTEGER,
// BIGINT, DOUBLE PRECISION, no booleans (0 and 1), times as milliseconds since
// the epoch in UTC.

namespace historyschema {

QStringList historyTables()
{
    return {QString::fromLatin1(kVersionTable), QStringLiteral("readers"),
            QStringLiteral("sessions"), QStringLiteral("flashes")};
}

QStringList workingStateColumns()
{
    return {
        QStringLiteral("state_taken_at BIGINT"),
        QStringLiteral("state_list_path TEXT"),
        QStringLiteral("state_sort_order INTEGER"),
        QStringLiteral("state_sort_ascending INTEGER"),
        QStringLiteral("state_place INTEGER"),
        QStringLiteral("state_display_time_ms INTEGER"),
        QStringLiteral("state_frame_locked INTEGER"),
        QStringLiteral("state_adapt_display_time INTEGER"),
        QStringLiteral("state_advance_after_mark INTEGER"),
        QStringLiteral("state_words_per_exercise INTEGER"),
        QStringLiteral("state_fixation_mark INTEGER"),
        QStringLiteral("state_fixation_mark_ms INTEGER"),
        QStringLiteral("state_vary_fixation_mark INTEGER"),
        QStringLiteral("state_mask INTEGER"),
        QStringLiteral("state_mask_ms INTEGER"),
        QStringLiteral("state_syllable_colors INTEGER"),
        QStringLiteral("state_first_syllable_color BIGINT"),
        QStringLiteral("state_second_syllable_color BIGINT"),
        QStringLiteral("state_shrink_long_words INTEGER"),
    };
}

QStringList firstVersionStatements()
{
    return {
        QStringLiteral("CREATE TABLE history_schema (version INTEGER NOT NULL)"),
        // Two readers of one name could not be told apart in the list.
        QStringLiteral("CREATE TABLE readers ("
                       "id VARCHAR(36) PRIMARY KEY, "
                       "name TEXT NOT NULL UNIQUE, "
                       "created_at BIGINT NOT NULL)"),
        QStringLiteral("CREATE TABLE sessions ("
                       "id VARCHAR(36) PRIMARY KEY, "
                       "reader_id VARCHAR(36) NOT NULL REFERENCES readers (id) ON DELETE CASCADE, "
                       "start_at BIGINT NOT NULL, "
                       "end_at BIGINT, "
                       "list_file TEXT NOT NULL, "
                       "display_time_start_ms INTEGER NOT NULL, "
                       "display_time_end_ms INTEGER NOT NULL, "
                       "frame_locked INTEGER NOT NULL, "
                       "adapt_display_time INTEGER NOT NULL, "
                       "shown BIGINT NOT NULL, "
                       "right_count BIGINT NOT NULL, "
                       "wrong_count BIGINT NOT NULL, "
                       "threshold_ms DOUBLE PRECISION)"),
        QStringLiteral("CREATE INDEX sessions_by_reader ON sessions (reader_id, start_at)"),
        QStringLiteral(
            "CREATE TABLE flashes ("
            "session_id VARCHAR(36) NOT NULL REFERENCES sessions (id) ON DELETE CASCADE, "
            "exercise_flash BIGINT NOT NULL, "
            "shown_at BIGINT, "
            "word TEXT NOT NULL, "
            "list_file TEXT NOT NULL, "
            "requested_ms INTEGER NOT NULL, "
            "on_screen_ms DOUBLE PRECISION NOT NULL, "
            "confirmed_by INTEGER NOT NULL, "
            "frames_planned INTEGER, "
            "frames_shown INTEGER, "
            "frame_locked INTEGER NOT NULL, "
            "priorities_raised INTEGER NOT NULL, "
            "mark INTEGER NOT NULL, "
            "PRIMARY KEY (session_id, exercise_flash))"),
        QStringLiteral("INSERT INTO history_schema (version) VALUES (1)"),
    };
}

QStringList upgradeStatements(int from)
{
    switch (from) {
    case 1:
        // Flashes cut short (a key, a dialog, a flash inside it) are counted apart.
        return {
            QStringLiteral("ALTER TABLE sessions ADD COLUMN cut_short BIGINT NOT NULL DEFAULT 0"),
            QStringLiteral("ALTER TABLE flashes ADD COLUMN cut_short INTEGER NOT NULL DEFAULT 0"),
            QStringLiteral("UPDATE history_schema SET version = 2"),
        };
    case 2:
        // A word too wide for the surface at its set size.
        return {
            QStringLiteral("ALTER TABLE flashes ADD COLUMN did_not_fit INTEGER NOT NULL DEFAULT 0"),
            QStringLiteral("UPDATE history_schema SET version = 3"),
        };
    case 3: {
        // The reader's working state as the session left it, for choosing the
        // reader again; empty (NULL) in the sessions of earlier versions.
        QStringList statements;
        for (const QString &column : workingStateColumns())
            statements << QStringLiteral("ALTER TABLE sessions ADD COLUMN ") + column;
        statements << QStringLiteral("UPDATE history_schema SET version = 4");
        return statements;
    }
    default:
        return {};
    }
}

} // namespace historyschema
