#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A D-Bus daemon of a test's own, used as the system bus by the programs the test
// points at it (DBUS_SYSTEM_BUS_ADDRESS). Any user may connect, own any name and
// call anything, so a test can run its clients as an ordinary user.
class TPrivateBus
{
public:
    TPrivateBus() = default;
    ~TPrivateBus();
    TPrivateBus(const TPrivateBus &) = delete;
    TPrivateBus &operator=(const TPrivateBus &) = delete;

    // False with a reason when dbus-daemon is missing or does not start.
    bool start(QString &error);
    QString address() const { return FAddress; }
    // An address where no bus answers, for runs that must find none.
    static QString missingAddress() { return QStringLiteral("unix:path=/nonexistent/bus"); }
    // The environment with this bus as the system bus.
    QProcessEnvironment environment(QProcessEnvironment base) const;

private:
    QTemporaryDir FFolder;
    QProcess FDaemon;
    QString FAddress;
};

// Ends a process the test started: SIGTERM, then SIGKILL.
void endProcess(QProcess &process);
