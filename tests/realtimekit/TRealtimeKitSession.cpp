/*
 * Brings up a private bus, polkitd and rtkit-daemon in that order, each waited for before the next
 * one starts, because the later ones use the earlier. A temporary rule naming one user is laid
 * over polkit's rules folder for this polkitd alone. The destructor takes the services down in the
 * opposite order. Reading a thread's nice value from /proc stands apart and needs no running
 * session.
 */
#include "TRealtimeKitSession.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <unistd.h>

namespace {

// The order of the list is the order of preference; an empty string means that none of the paths
// can be executed.
QString firstExisting(const QStringList &paths)
{
    for (const QString &path : paths)
        if (QFileInfo(path).isExecutable())
            return path;
    return QString();
}

// Serves as the mount point for the temporary rules, so it must already exist as a folder.
const QString kRulesFolder = QStringLiteral("/etc/polkit-1/rules.d");

} // namespace

std::optional<int> TRealtimeKitSession::niceOf(qint64 process, qint64 thread)
{
    QFile stat(QStringLiteral("/proc/%1/task/%2/stat").arg(process).arg(thread));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The fields after the command's closing parenthesis, from the state on; the
    // nice value is the 19th field of the line.
    const QByteArray line = stat.readAll();
    // The command may itself hold spaces and parentheses, so the split starts after the last one.
    // For "42 (a) b) S 1 ..." the first piece is "S", field 3 of the line, which puts field 19 at
    // index 16.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    bool ok = false;
    // A nice value of 0 is ordinary, so ok, not the number, tells a reading from a line that is
    // too short or not numeric.
    const int nice = fields.size() > 16 ? fields.at(16).toInt(&ok) : 0;
    return ok ? std::optional<int>(nice) : std::nullopt;
}

// rtkit-daemon goes first, while polkitd and the bus still run. The bus and the rules folder are
// members and go after this body.
TRealtimeKitSession::~TRealtimeKitSession()
{
    endProcess(FRealtimeKit);
    endProcess(FPolkit);
}

// Asks the bus every 50 ms, for about ten seconds, whether the name has an owner. A started
// process is not yet a service that can be called; owning the name is the sign used here.
bool TRealtimeKitSession::waitForName(const QString &name, QProcess &owner, QString &error)
{
    const QString connectionName = QStringLiteral("tarvenau-session-") + name;
    bool owned = false;
    {
        // The inner block drops this handle before disconnectFromBus(), since a connection stays
        // open as long as a QDBusConnection still refers to it.
        QDBusConnection bus = QDBusConnection::connectToBus(FBus.address(), connectionName);
        QElapsedTimer timer;
        timer.start();
        // interface() is null when the connection failed, which counts as not owned. The name is
        // looked up before the time is checked, so a service that is already there costs no sleep.
        while (!(owned = bus.interface() && bus.interface()->isServiceRegistered(name)) &&
               owner.state() == QProcess::Running && timer.elapsed() < 10000)
            QThread::msleep(50);
    }
    QDBusConnection::disconnectFromBus(connectionName);
    if (!owned)
        error = QStringLiteral("%1 did not appear on the bus: %2")
                    .arg(name, QString::fromLocal8Bit(owner.readAllStandardError()).trimmed());
    return owned;
}

bool TRealtimeKitSession::start(const QString &user, QString &error)
{
    if (::geteuid() != 0) {
        error = QStringLiteral("needs root to start polkitd and rtkit-daemon");
        return false;
    }
    const QString polkitd = firstExisting({QStringLiteral("/usr/lib/polkit-1/polkitd"),
                                           QStringLiteral("/usr/libexec/polkitd"),
                                           QStringLiteral("/usr/libexec/polkit-1/polkitd")});
    const QString rtkit = firstExisting({QStringLiteral("/usr/libexec/rtkit-daemon"),
                                         QStringLiteral("/usr/lib/rtkit/rtkit-daemon")});
    // Checked before anything is started, so a machine without the packages is left with no
    // process to end.
    if (polkitd.isEmpty() || rtkit.isEmpty() || !QFileInfo(kRulesFolder).isDir()) {
        error =
            QStringLiteral("polkitd or rtkit-daemon is not installed (packages polkitd, rtkit)");
        return false;
    }
    // The bus comes first because both services get its address through their environment.
    if (!FBus.start(error))
        return false;

    // polkitd reads its rules as its own user.
    const auto open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                      QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    // QTemporaryDir creates its folder for the owner alone, here root, so another user could not
    // even enter it.
    QFile::setPermissions(FRules.path(), open);
    QFile rule(FRules.filePath(QStringLiteral("50-tarvenau-test.rules")));
    // For the user "alice" the test reads subject.user == "alice". For anyone else, or another
    // action, the function returns nothing and polkit decides as if this rule were not there.
    const QByteArray text = "polkit.addRule(function(action, subject) {\n"
                            "    if (action.id == \"org.freedesktop.RealtimeKit1.acquire-high-"
                            "priority\" &&\n"
                            "        subject.user == \"" +
                            user.toUtf8() +
                            "\")\n"
                            "        return polkit.Result.YES;\n"
                            "});\n";
    if (!rule.open(QIODevice::WriteOnly) || rule.write(text) != text.size()) {
        error = QStringLiteral("cannot write the polkit rule");
        return false;
    }
    // The rule has to be out of QFile's buffer before polkitd starts and reads the folder.
    rule.close();
    QFile::setPermissions(rule.fileName(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                               QFile::ReadOther);

    const QProcessEnvironment environment =
        FBus.environment(QProcessEnvironment::systemEnvironment());
    // The words after the script become $0, $1 and $2: the temporary folder, the rules folder and
    // polkitd. Private propagation keeps the mount from reaching the rest of the machine, and &&
    // keeps polkitd from running without the rule.
    FPolkit.setProcessEnvironment(environment);
    // unshare and sh replace themselves by polkitd: the process ends with it, and
    // so does the mount namespace with the rule.
    FPolkit.start(QStringLiteral("unshare"),
                  {QStringLiteral("--mount"), QStringLiteral("--propagation"),
                   QStringLiteral("private"), QStringLiteral("--"), QStringLiteral("sh"),
                   QStringLiteral("-c"),
                   QStringLiteral("mount --bind \"$0\" \"$1\" && exec \"$2\" --no-debug"),
                   FRules.path(), kRulesFolder, polkitd});
    // waitForStarted() only shows that unshare runs; the name on the bus shows that polkitd itself
    // got there.
    if (!FPolkit.waitForStarted(5000) ||
        !waitForName(QStringLiteral("org.freedesktop.PolicyKit1"), FPolkit, error))
        return false;

    // With its defaults, as a desktop starts it; it logs to the system log only.
    FRealtimeKit.setProcessEnvironment(environment);
    FRealtimeKit.start(rtkit, {});
    // Success means that the name is owned, so a client may call the service as soon as this
    // returns.
    return FRealtimeKit.waitForStarted(5000) &&
           waitForName(QStringLiteral("org.freedesktop.RealtimeKit1"), FRealtimeKit, error);
}
