#pragma once

#include "history/HistoryStore.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// The readers' history in one run of the program: off (no reader chosen, nothing
// written), or the database the program is pointed at, read back afterwards with
// the program's own store to show that every flash reached it.
class TRunHistory
{
public:
    // Off until one of these two is called.
    // A fresh SQLite file in a new folder in parent, the folder owned by this user
    // (a login; empty: the benchmark's own). False with the reason in error.
    bool useLocalFile(const QString &parent, const QString &user, QString &error);
    void useServer(const THistoryConnection &connection);

    bool isOn() const { return FOn; }
    // The lines of the settings file's [LastSettings] that point the program at
    // the database; empty when off.
    QByteArray settings() const;
    // Waits until a session of the reader of this name is in the database: the
    // program has the reader and its writer thread writes. False with the reason
    // in error.
    bool waitForSession(const QString &readerName, int timeoutMs, QString &error) const;
    // The flashes the database holds for the reader of this name; -1 with the
    // reason in error.
    int storedFlashes(const QString &readerName, QString &error) const;

private:
    // The store, open and ready; null with the reason in error.
    std::unique_ptr<THistoryStore> openStore(QString &error) const;

    THistoryConnection FConnection;
    bool FOn = false;
    std::unique_ptr<QTemporaryDir> FFolder;
};
