#pragma once

// The writer's entries as lines of a local file: each entry is added to it before
// it is written to the database, and the file is emptied once the database has
// them all. Written again, an entry changes nothing, so a file that still holds
// entries already written only costs their writing twice.

#include "history/HistoryStore.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <deque>
#include <optional>

struct THistoryEntry
{
    enum class TKind
    {
        // A session's start or end: the session as it stands.
        Session,
        Flash,
        // A mark given or corrected after its flash was handed over: flash's
        // sessionId, exerciseFlash and mark.
        Mark
    };
    TKind kind = TKind::Flash;
    THistorySession session;
    THistoryFlash flash;
};

// One line of JSON with its line feed.
QByteArray historyEntryLine(const THistoryEntry &entry);
// Nothing for a line that is no entry (the half line of a program killed while
// writing it).
std::optional<THistoryEntry> historyEntryFromLine(const QByteArray &line);

class THistoryPendingFile
{
public:
    // An empty path keeps no file.
    explicit THistoryPendingFile(QString path);

    // The entries the file holds, in order.
    std::deque<THistoryEntry> read() const;
    // Adds the entry at the end, at once on disk as far as the system goes
    // (a program killed afterwards keeps it).
    bool append(const THistoryEntry &entry);
    // The file holds exactly these entries afterwards.
    bool replace(const std::deque<THistoryEntry> &entries);

private:
    bool openForAppending();

    QString FPath;
    QFile FFile;
};
