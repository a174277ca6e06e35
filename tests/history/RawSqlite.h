#pragma once

// A plain SQLite connection beside the store's, for making files as an older or
// later program would have left them and for holding locks.

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QtTest>

class TRawSqlite
{
public:
    explicit TRawSqlite(const QString &path)
        : FName(QStringLiteral("raw-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FName);
        database.setDatabaseName(path);
        FOpen = database.open();
    }
    ~TRawSqlite()
    {
        QSqlDatabase::database(FName, false).close();
        QSqlDatabase::removeDatabase(FName);
    }
    TRawSqlite(const TRawSqlite &) = delete;
    TRawSqlite &operator=(const TRawSqlite &) = delete;

    // Runs the statements in order; false (with a warning) at the first that fails.
    bool exec(const QStringList &statements)
    {
        if (!FOpen)
            return false;
        QSqlQuery query(QSqlDatabase::database(FName, false));
        for (const QString &statement : statements) {
            if (!query.exec(statement)) {
                qWarning("%s: %s", qPrintable(statement), qPrintable(query.lastError().text()));
                return false;
            }
        }
        return true;
    }
    QVariant value(const QString &statement)
    {
        QSqlQuery query(QSqlDatabase::database(FName, false));
        if (!query.exec(statement) || !query.next())
            return {};
        return query.value(0);
    }

private:
    QString FName;
    bool FOpen = false;
};
