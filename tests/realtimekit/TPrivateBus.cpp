/*
 * Runs a dbus-daemon out of a temporary folder and hands its address to test programs. start()
 * writes the configuration, launches the daemon and keeps the address line it prints;
 * environment() then puts that address into a client's environment. Until start() has succeeded
 * there is no address to give, so it has to come first.
 */
#include "TPrivateBus.h"

#include <QFile>

#include <csignal>
#include <sys/prctl.h>

// A process that is not running returns at once, so one that was never started may be passed. Each
// signal gets up to five seconds, so a call can block for about ten.
void endProcess(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

// The daemon ends here, before the members go, so the folder with its socket and configuration
// outlives it.
TPrivateBus::~TPrivateBus()
{
    endProcess(FDaemon);
}

bool TPrivateBus::start(QString &error)
{
    // The socket's folder must be open to the ordinary user the clients run as.
    QFile::setPermissions(FFolder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                              QFile::ReadGroup | QFile::ExeGroup |
                                              QFile::ReadOther | QFile::ExeOther);
    const QString config = FFolder.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    // With unix:dir= the daemon picks the socket's name itself, so the address is known only once
    // it is printed.
    const QByteArray content =
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig>\n"
        "  <type>system</type>\n"
        "  <listen>unix:dir=" +
        FFolder.path().toUtf8() +
        "</listen>\n"
        "  <auth>EXTERNAL</auth>\n"
        "  <policy context=\"default\">\n"
        "    <allow user=\"*\"/>\n"
        "    <allow own=\"*\"/>\n"
        "    <allow send_destination=\"*\"/>\n"
        "    <allow receive_sender=\"*\"/>\n"
        "  </policy>\n"
        "</busconfig>\n";
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
        error = QStringLiteral("cannot write %1").arg(config);
        return false;
    }
    // QFile buffers its writes; closing passes the text on before the daemon opens the file by
    // name.
    file.close();
    // Should the test or benchmark end without cleaning up, the bus ends with it,
    // and the services on it end when they lose the bus.
    FDaemon.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // With --nofork the daemon stays the direct child, so FDaemon's state and signals, and the
    // death signal above, apply to it.
    FDaemon.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                   QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    if (!FDaemon.waitForStarted(5000)) {
        error = QStringLiteral("dbus-daemon did not start (package dbus-daemon)");
        return false;
    }
    // Output may arrive in pieces, so this waits for a whole line. It gives up when five seconds
    // bring nothing new or the output ends, and an empty address below then means failure.
    while (!FDaemon.canReadLine() && FDaemon.waitForReadyRead(5000)) {
    }
    FAddress = QString::fromUtf8(FDaemon.readLine()).trimmed();
    if (FAddress.isEmpty()) {
        error = QStringLiteral("dbus-daemon gave no address: ") +
                QString::fromLocal8Bit(FDaemon.readAllStandardError());
        return false;
    }
    return true;
}

QProcessEnvironment TPrivateBus::environment(QProcessEnvironment base) const
{
    // Replaces a value already in base, which is a copy, so the caller's own environment stays as
    // it was.
    base.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), FAddress);
    return base;
}
