#pragma once

// The history's tables, in one place: the first version's layout and every step
// from one version to the next. A new database is made as the first version and
// then takes the same steps an old one takes, so every step runs on every
// database.

#include <QStringList>

namespace historyschema {

// The version this program writes. A database with a higher one comes from a
// later program and is left as it is.
inline constexpr int kCurrentVersion = 4;

// The table that holds the version; a database without it holds no history yet.
inline constexpr char kVersionTable[] = "history_schema";

// The tables of the history, for telling a history from another database.
QStringList historyTables();

// The columns of the sessions that hold the reader's working state (since
// version 4), with their types, in the order the store reads them.
QStringList workingStateColumns();

// The statements that make the first version's tables and set its version.
QStringList firstVersionStatements();

// The statements that take a database of version `from` to `from + 1`,
// including the new version number.
QStringList upgradeStatements(int from);

} // namespace historyschema
