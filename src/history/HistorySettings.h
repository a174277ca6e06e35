#pragma once

// Where the history lives, as the settings file keeps it: the kind of database
// and the server's address, never a password (libpq's password or service file
// has it, or the program asks when it connects).

#include "history/HistoryStore.h"

class TIniFile;

THistoryConnection readHistoryConnection(const TIniFile &ini, const QString &section);
// The keys come in this order after the ones already in the section:
// HistoryDatabase ("local" or "server"), HistoryFile, HistoryHost, HistoryPort,
// HistoryName, HistoryUser, HistorySslMode, HistoryService (a service of libpq's
// service file).
void writeHistoryConnection(TIniFile &ini, const QString &section,
                            const THistoryConnection &connection);

// The TLS modes libpq offers, weakest first, and the one it takes by default.
QStringList historySslModes();
inline const QString kDefaultHistorySslMode = QStringLiteral("prefer");

// The database as a message names it: the file „…“, or „name“ on host:port
// (user „…“), or the service „…“.
QString historyDatabaseText(const THistoryConnection &connection);

// Whether two connections name the same database (the password aside).
bool sameHistoryDatabase(const THistoryConnection &a, const THistoryConnection &b);
