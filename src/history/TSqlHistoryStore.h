#pragma once

// The history over Qt SQL: SQLite for the local file, PostgreSQL for a
// practice's server, with the same statements where the two agree.

#include "history/HistoryStore.h"

#include <QSqlDatabase>
#include <QSqlError>

class QSqlQuery;

class TSqlHistoryStore : public THistoryStore
{
public:
    TSqlHistoryStore(THistoryConnection connection, QString connectionName,
                     THistoryFile file = THistoryFile::MakeIfMissing);
    ~TSqlHistoryStore() override;

    THistoryStatus status() const override { return FStatus; }

    std::vector<THistoryReader> readers() override;
    bool addReader(const THistoryReader &reader) override;
    bool renameReader(const QString &readerId, const QString &name) override;
    bool deleteReader(const QString &readerId) override;

    std::vector<THistorySession> sessions(const QString &readerId) override;
    std::vector<THistoryFlash> flashes(const QString &sessionId) override;
    std::vector<THistoryFlash> readerFlashes(const QString &readerId) override;
    std::optional<THistoryWorkingState> workingState(const QString &readerId) override;

    bool writeSession(const THistorySession &session) override;
    bool writeFlash(const THistoryFlash &flash) override;
    bool writeMark(const QString &sessionId, std::uint64_t exerciseFlash,
                   TReadingMark mark) override;

    // The writes between these two go in one transaction, so that many entries
    // cost one commit. A failing write inside spoils the batch: roll it back.
    bool beginBatch();
    bool commitBatch();
    void rollbackBatch();

    // Connects now (the calls connect on their own); false with status() saying why.
    bool open();

private:
    bool isSqlite() const { return FConnection.kind == THistoryConnection::TKind::Local; }
    QString databasePath() const;
    bool openSqlite();
    bool openServer();
    bool checkSqliteFile();
    bool prepareSchema();
    int readVersion(bool *ok);
    bool begin();
    bool commit();
    void rollback();

    // Runs a prepared query; on failure records why and returns false.
    bool run(QSqlQuery &query);
    bool runStatement(const QString &statement);
    // Records a failing database call: Waiting while the database cannot be
    // reached (the connection is dropped and made again at the next call), Off
    // for a damaged file, Ready with the reason for an entry the database refuses.
    bool failed(const QSqlError &error);
    bool refuse(const QString &message);
    void succeeded();
    void setOff(const QString &message);
    bool readerExists(const QString &readerId, bool *exists);
    bool nameTaken(const QString &name, const QString &exceptReaderId, bool *taken);
    std::vector<THistoryFlash> readFlashes(QSqlQuery &query);
    // The sessions' columns of the working state by name, in the schema's order;
    // the state's values bound in that order (all NULL without one); the state
    // read from a row's columns (none for an earlier version's).
    static const QStringList &workingStateColumnNames();
    static void bindWorkingState(QSqlQuery &query,
                                 const std::optional<THistoryWorkingState> &state);
    static std::optional<THistoryWorkingState> workingStateFrom(const QSqlQuery &query);

    THistoryConnection FConnection;
    QString FConnectionName;
    THistoryFile FFile;
    QSqlDatabase FDatabase;
    THistoryStatus FStatus;
    // The whole file was read through once: not again at every reconnect.
    bool FFileChecked = false;
    bool FInBatch = false;
};
