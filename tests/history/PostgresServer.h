#pragma once

// A PostgreSQL server of the test's own: Debian's initdb and pg_ctl, a cluster
// in a temporary folder, reached through a Unix socket there (and, when asked,
// over TCP on 127.0.0.1 only, without TLS), trust for its users unless a role
// is given a password. The server refuses to run as root; a test run as root runs it
// as user nobody (or the account it is given), who alone can reach the socket
// besides root. The flash benchmark starts one the same way.

#include "history/HistoryStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

class TPostgresServer
{
public:
    static constexpr int kPort = 54329;

    ~TPostgresServer()
    {
        if (FStarted)
            stop();
    }

    // The account (user and group id) the server runs as when this process is
    // root; call before start().
    void setAccount(uint uid, uint gid)
    {
        FUid = uid;
        FGid = gid;
    }

    // Listens on 127.0.0.1 too, at a port that is free now (the socket takes the
    // same number); call before start().
    bool listenOnLoopback()
    {
        const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
        if (probe < 0)
            return false;
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        const bool bound =
            ::bind(probe, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
            ::getsockname(probe, reinterpret_cast<sockaddr *>(&address), &length) == 0;
        ::close(probe);
        if (!bound)
            return false;
        FPort = ntohs(address.sin_port);
        FLoopback = true;
        return true;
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
        if (::geteuid() == 0) {
            FUnprivileged = true;
            if (!runTool(QStringLiteral("chown"),
                         {QStringLiteral("%1:%2").arg(FUid).arg(FGid), FFolder.path()}, false))
                return QStringLiteral("cannot hand the server's folder to user %1").arg(FUid);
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
        // No TCP beyond the loopback address; no fsync, the data are the test's.
        const QString options =
            QStringLiteral("-k %1 -c listen_addresses='%2' -p %3 -F")
                .arg(FFolder.path(), FLoopback ? QStringLiteral("127.0.0.1") : QString())
                .arg(FPort);
        FStarted = runTool(FBin + QStringLiteral("/pg_ctl"),
                           {QStringLiteral("-D"), dataPath(), QStringLiteral("-l"),
                            FFolder.filePath(QStringLiteral("server.log")), QStringLiteral("-w"),
                            QStringLiteral("-o"), options, QStringLiteral("start")});
        return FStarted;
    }

    bool running() const { return FStarted; }

    // Stops at once, as a crash or a pulled cable would.
    bool stop()
    {
        FStarted = false;
        return runTool(FBin + QStringLiteral("/pg_ctl"),
                       {QStringLiteral("-D"), dataPath(), QStringLiteral("-m"),
                        QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")});
    }

    // The superuser that made the cluster.
    QString user() const { return QStringLiteral("tarvenau"); }
    int port() const { return FPort; }
    // The major version that runs, e.g. "15"; empty before start().
    QString version() const { return FBin.section(QLatin1Char('/'), -2, -2); }

    THistoryConnection connection(const QString &database) const
    {
        THistoryConnection connection;
        connection.kind = THistoryConnection::TKind::Server;
        connection.host = FFolder.path();
        connection.port = FPort;
        connection.database = database;
        connection.user = user();
        return connection;
    }

    // A fresh database; false with a warning when it cannot be made.
    bool createDatabase(const QString &name)
    {
        return run(QStringLiteral("postgres"),
                   {QStringLiteral("CREATE DATABASE \"%1\"").arg(name)});
    }

    // Runs the statements in `database` as the superuser, one after the other;
    // false with a warning at the first that fails. `value`, when given, gets
    // the first column of the last statement's first row.
    bool run(const QString &database, const QStringList &statements, QString *value = nullptr)
    {
        const QString connectionName = QUuid::createUuid().toString();
        bool done = false;
        {
            QSqlDatabase connection =
                QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
            connection.setHostName(FFolder.path());
            connection.setPort(FPort);
            connection.setDatabaseName(database);
            connection.setUserName(user());
            done = connection.open();
            if (!done)
                qWarning("%s", qPrintable(connection.lastError().text()));
            QSqlQuery query(connection);
            for (const QString &statement : statements) {
                done = done && query.exec(statement);
                if (!done) {
                    qWarning("%s: %s", qPrintable(statement), qPrintable(query.lastError().text()));
                    break;
                }
            }
            if (done && value)
                *value = query.next() ? query.value(0).toString() : QString();
        }
        QSqlDatabase::removeDatabase(connectionName);
        return done;
    }

    // A role that may log in with this password only (over the socket and
    // 127.0.0.1); the server reads its new rules soon after, not at once.
    bool addPasswordRole(const QString &role, const QString &password)
    {
        QString quoted = password;
        quoted.replace(u'\'', QStringLiteral("''"));
        if (!run(QStringLiteral("postgres"),
                 {QStringLiteral("CREATE ROLE \"%1\" LOGIN PASSWORD '%2'").arg(role, quoted)}))
            return false;
        // The first rule that fits a connection decides: these go before trust.
        QFile rules(QDir(dataPath()).filePath(QStringLiteral("pg_hba.conf")));
        if (!rules.open(QIODevice::ReadOnly))
            return false;
        const QByteArray before = rules.readAll();
        rules.close();
        const QByteArray own = QStringLiteral("local all \"%1\" scram-sha-256\n"
                                              "host all \"%1\" 127.0.0.1/32 scram-sha-256\n")
                                   .arg(role)
                                   .toUtf8();
        if (!rules.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            rules.write(own + before) != own.size() + before.size())
            return false;
        rules.close();
        return run(QStringLiteral("postgres"), {QStringLiteral("SELECT pg_reload_conf()")});
    }

    QString output() const { return FOutput; }

private:
    QString dataPath() const { return FFolder.filePath(QStringLiteral("data")); }

    bool runTool(const QString &program, const QStringList &arguments, bool unprivileged = true)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.setWorkingDirectory(FFolder.path());
        if (FUnprivileged && unprivileged) {
            process.start(QStringLiteral("setpriv"),
                          QStringList{QStringLiteral("--reuid=%1").arg(FUid),
                                      QStringLiteral("--regid=%1").arg(FGid),
                                      QStringLiteral("--clear-groups"), QStringLiteral("--"),
                                      program} +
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
    // nobody and nogroup unless setAccount() says otherwise.
    uint FUid = 65534;
    uint FGid = 65534;
    int FPort = kPort;
    bool FLoopback = false;
    bool FUnprivileged = false;
    bool FStarted = false;
};
