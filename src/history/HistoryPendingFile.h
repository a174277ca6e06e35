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
#include <memory>
#include <optional>
#include <vector>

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

// The file of entries set apart beside a file of waiting entries: those the
// database refused for good, and lines that were no whole entry. Nothing in it
// is written to the database on its own; each line is one JSON object with the
// reason, the time and the entry (or the line as it was found).
QString historyRefusedPath(const QString &pendingPath);

class THistoryPendingFile
{
public:
    // An empty path keeps no file. The file is this object's alone while it
    // lives: a second program of the same user (or a second writer) takes the
    // next free file of the same name with a number ("…-2.jsonl"), so that
    // neither cuts down the other's lines.
    explicit THistoryPendingFile(QString path);
    ~THistoryPendingFile();
    THistoryPendingFile(const THistoryPendingFile &) = delete;
    THistoryPendingFile &operator=(const THistoryPendingFile &) = delete;

    // Whether entries wait in the file at path, in a numbered one beside it or
    // in earlierPath (without taking any).
    static bool holdEntries(const QString &path, const QString &earlierPath = QString());

    // The file this object keeps (the path given, or one with a number); empty
    // when it keeps none.
    QString path() const { return FPath; }
    // The file of refused entries of this database (empty: none).
    QString refusedPath() const;

    // The entries the file holds, in order, followed by those of files of the
    // same name that no program holds any more (a second program's, ended);
    // those files are taken over: their entries are in this file afterwards.
    // Lines that are no whole entry go to the file of refused entries.
    // earlierPath: a file an earlier version kept elsewhere, taken over too.
    std::deque<THistoryEntry> read(const QString &earlierPath = QString());
    // Adds the entry at the end, at once on disk as far as the system goes
    // (a program killed afterwards keeps it). A half line left at the end by a
    // program killed while writing stays a line of its own.
    bool append(const THistoryEntry &entry);
    // The file holds exactly these entries afterwards.
    bool replace(const std::deque<THistoryEntry> &entries);
    // Adds entries to the file of refused entries, with the reason.
    bool setApart(const std::vector<THistoryEntry> &entries, const QString &reason);

private:
    bool openForAppending();
    bool setApartLines(const std::vector<QByteArray> &lines, const QString &reason);

    class TLock;
    // The name the files share (the first program's file) and this one's file.
    QString FFirstPath;
    QString FPath;
    std::unique_ptr<TLock> FLock;
    QFile FFile;
    // Whether the file may end in a half line (just opened, or a write failed).
    bool FCheckEnd = true;
};
