#pragma once

// A PostgreSQL server of the test's own: Debian's initdb and pg_ctl, a cluster
// in a temporary folder, reached only through a Unix socket there, trust for
// its one user. The server refuses to run as root; a test run as root runs it
// as user nobody.

#include "../common/UnprivilegedRun.h"
#include "history/HistoryStore.h"

#include <QDir>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

class TPostgresServer
{
public:
    static constexpr int kPort = 54329;

    ~TPostgresServer()
    {
        if (FStarted)
            stop();
    }

    // Why the server cannot run here; empty when it runs.
    QString start()
    {
        const QStringList found =
            QDir(QStringLiteral("/usr/lib/postgresql"))
                .entryList({QStringLiteral("*")}, QDir::Dirs | QDir::NoDotAndDotDot,
                           QDir::Name | QDir::Reversed);
        for (const QString &version : found) {
            const QString bin = QStringLiteral("/usr/lib/postgresql/%1/bin").arg(version);
            if (QFileInfo::exists(bin + QStringLiteral("/pg_ctl"))) {
                FBin = bin;
                break;
            }
        }
        if (FBin.isEmpty())
            return QStringLiteral("PostgreSQL is not installed (Debian package postgresql)");
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
            return QStringLiteral("Qt's PostgreSQL driver is missing (libqt6sql6-psql)");
        if (!FFolder.isValid())
            return QStringLiteral("no temporary folder");
        if (!unprivileged::permissionsApply()) {
            FAsNobody = true;
            if (!runTool(QStringLiteral("chown"), {QStringLiteral("65534:65534"), FFolder.path()},
                         false))
                return QStringLiteral("cannot hand the server's folder to user nobody");
        }
        if (!runTool(FBin + QStringLiteral("/initdb"),
                     {QStringLiteral("-D"), dataPath(), QStringLiteral("-U"), user(),
                      QStringLiteral("-A"), QStringLiteral("trust"), QStringLiteral("-E"),
                      QStringLiteral("UTF8"), QStringLiteral("--locale=C"),
                      QStringLiteral("--no-sync")}))
            return QStringLiteral("initdb failed: ") + FOutput;
        if (!startServer())
            return QStringLiteral("pg_ctl start failed: ") + FOutput;
        return {};
    }

    bool startServer()
    {
        // No TCP at all; no fsync, the data are the test's.
        const QString options =
            QStringLiteral("-k %1 -c listen_addresses='' -p %2 -F").arg(FFolder.path()).arg(kPort);
        FStarted = runTool(FBin + QStringLiteral("/pg_ctl"),
                           {QStringLiteral("-D"), dataPath(), QStringLiteral("-l"),
                            FFolder.filePath(QStringLiteral("server.log")), QStringLiteral("-w"),
                            QStringLiteral("-o"), options, QStringLiteral("start")});
        return FStarted;
    }

    // Stops at once, as a crash or a pulled cable would.
    bool stop()
    {
        FStarted = false;
        return runTool(FBin + QStringLiteral("/pg_ctl"),
                       {QStringLiteral("-D"), dataPath(), QStringLiteral("-m"),
                        QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")});
    }

    QString user() const { return QStringLiteral("tarvenau"); }

    THistoryConnection connection(const QString &database) const
    {
        THistoryConnection connection;
        connection.kind = THistoryConnection::TKind::Server;
        connection.host = FFolder.path();
        connection.port = kPort;
        connection.database = database;
        connection.user = user();
        return connection;
    }

    // A fresh database; false with a warning when it cannot be made.
    bool createDatabase(const QString &name)
    {
        const QString connectionName = QUuid::createUuid().toString();
        bool created = false;
        {
            QSqlDatabase database =
                QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
            database.setHostName(FFolder.path());
            database.setPort(kPort);
            database.setDatabaseName(QStringLiteral("postgres"));
            database.setUserName(user());
            QSqlQuery query(database);
            created =
                database.open() && query.exec(QStringLiteral("CREATE DATABASE \"%1\"").arg(name));
            if (!created)
                qWarning("%s %s", qPrintable(database.lastError().text()),
                         qPrintable(query.lastError().text()));
        }
        QSqlDatabase::removeDatabase(connectionName);
        return created;
    }

    QString output() const { return FOutput; }

private:
    QString dataPath() const { return FFolder.filePath(QStringLiteral("data")); }

    bool runTool(const QString &program, const QStringList &arguments, bool unprivileged = true)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.setWorkingDirectory(FFolder.path());
        if (FAsNobody && unprivileged) {
            process.start(QStringLiteral("setpriv"), QStringList{QStringLiteral("--reuid=65534"),
                                                                 QStringLiteral("--regid=65534"),
                                                                 QStringLiteral("--clear-groups"),
                                                                 QStringLiteral("--"), program} +
                                                         arguments);
        } else {
            process.start(program, arguments);
        }
        const bool finished = process.waitForFinished(120000);
        FOutput = QString::fromLocal8Bit(process.readAll());
        return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

    QTemporaryDir FFolder;
    QString FBin;
    QString FOutput;
    bool FAsNobody = false;
    bool FStarted = false;
};
