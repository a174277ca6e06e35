/*
 * Runs the compositor sway as an X11 client of an Xvfb server and steers it from outside through
 * swaymsg. start() prepares a runtime folder with a configuration, launches sway and waits for a
 * file in which sway's own shell command leaves the names of its displays and its socket. The
 * window calls and programEnvironment() rest on those names, so they need a start() that
 * succeeded. Windows are known by their container id in sway's tree, written as a decimal string.
 * A failure after the launch goes through end(), which also ends the processes below sway.
 */
#include "TSwaySession.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <unistd.h>

namespace {

// The processes below this one (Xwayland and what sway ran), found through /proc.
QList<qint64> descendantsOf(qint64 root)
{
    // The root is the seed, and /proc is read again until a pass adds nothing, because a child can
    // be listed before its parent. With root 100, its child 200 and that one's child 1000, the
    // name "1000" sorts before "200", so 1000 is found only in the second pass.
    QList<qint64> result{root};
    bool grown = true;
    while (grown) {
        grown = false;
        const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
        for (const QString &entry : entries) {
            bool isNumber = false;
            const qint64 pid = entry.toLongLong(&isNumber);
            if (!isNumber || result.contains(pid))
                continue;
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            // A process may have ended since the folder was listed; it is passed over.
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            // The command may itself hold blanks and parentheses, hence the last one: "42 (a (b))
            // S 7 1" leaves "S 7 1", whose field 1 is the parent, 7.
            const QByteArray line = stat.readAll();
            // The parent is the second field after the command's closing parenthesis.
            const qint64 parent =
                line.mid(line.lastIndexOf(')') + 2).split(' ').value(1).toLongLong();
            if (result.contains(parent)) {
                result.append(pid);
                grown = true;
            }
        }
    }
    // The root is still first, as the others were appended. It goes because end() stops it through
    // its QProcess.
    result.removeFirst();
    return result;
}

// A node of sway's tree with this container id or this visible window title.
QJsonObject findNode(const QJsonObject &node, const std::function<bool(const QJsonObject &)> &match)
{
    // Depth first, a node before its children. An empty object means no match.
    if (match(node))
        return node;
    // sway keeps floating windows in a list apart from the tiled ones. A missing list reads as an
    // empty array.
    for (const char *children : {"nodes", "floating_nodes"})
        for (const QJsonValue &child : node.value(QLatin1String(children)).toArray()) {
            const QJsonObject found = findNode(child.toObject(), match);
            if (!found.isEmpty())
                return found;
        }
    return {};
}

QRect rectOf(const QJsonObject &rect)
{
    // A missing field reads as 0, so an empty object gives a rectangle without any size.
    return QRect(rect.value(QLatin1String("x")).toInt(), rect.value(QLatin1String("y")).toInt(),
                 rect.value(QLatin1String("width")).toInt(),
                 rect.value(QLatin1String("height")).toInt());
}

} // namespace

// The body runs before the members are destroyed, so Xvfb and the runtime folder are still there
// while sway ends.
TSwaySession::~TSwaySession()
{
    end();
}

void TSwaySession::end()
{
    // Makes a second call harmless, such as the destructor's after a failed start().
    if (FSway.state() == QProcess::NotRunning)
        return;
    // Listed before sway is stopped: once a parent has ended, its children get another parent and
    // could no longer be traced back to sway.
    const QList<qint64> children = descendantsOf(FSway.processId());
    FSway.terminate();
    if (!FSway.waitForFinished(5000)) {
        FSway.kill();
        FSway.waitForFinished(5000);
    }
    // Xwayland ends with sway; whatever did not is ended here.
    for (const qint64 pid : children)
        if (::kill(pid_t(pid), 0) == 0)
            ::kill(pid_t(pid), SIGKILL);
}

bool TSwaySession::available(QString &missing)
{
    // The missing programs are named together, as in "sway, Xwayland"; the text is empty when all
    // are found.
    QStringList absent;
    for (const char *program : {"sway", "swaymsg", "Xwayland"})
        if (QStandardPaths::findExecutable(QLatin1String(program)).isEmpty())
            absent << QLatin1String(program);
    missing = absent.join(QStringLiteral(", "));
    return absent.isEmpty();
}

bool TSwaySession::start(int width, int height, QString &error, int outputs)
{
    if (!available(error)) {
        // At this point error holds the names that available() put there.
        error = QStringLiteral("not installed: ") + error +
                QStringLiteral(" (packages sway, xwayland)");
        return false;
    }
    // The outputs lie side by side, so two of 800x600 need a screen of 1600x600.
    if (!FRuntime.isValid() || !FScreen.start(width * outputs, height)) {
        error = QStringLiteral("Xvfb did not start");
        return false;
    }
    // sway will not run as root.
    FUser = ::geteuid() == 0 ? QStringLiteral("nobody") : QString();
    // The caller's own ids stand unless sway runs as another user; the chown below then changes
    // nothing.
    uint uid = ::geteuid();
    uint gid = ::getegid();
    if (!FUser.isEmpty() && !accountIds(FUser, uid, gid)) {
        error = QStringLiteral("there is no user %1").arg(FUser);
        return false;
    }
    // The runtime folder holds sway's sockets; it belongs to the user alone.
    const QString runtime = FRuntime.path();
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString configPath = FRuntime.filePath(QStringLiteral("config"));
    QFile config(configPath);
    // sway writes its environment (Xwayland's display, its sockets) to a file once
    // it runs; renamed into place, so the file is never read half written.
    const QByteArray environmentFile = QFile::encodeName(FRuntime.filePath(QStringLiteral("env")));
    const QByteArray resolution = QByteArray::number(width) + 'x' + QByteArray::number(height);
    QByteArray outputLines = "output * resolution " + resolution + " position 0 0\n";
    // A single output is covered by the general line above. Two outputs of width 800 get X11-1 at
    // 0 and X11-2 at 800; wlroots counts these names from 1.
    for (int output = 1; outputs > 1 && output <= outputs; ++output)
        outputLines += "output X11-" + QByteArray::number(output) + " resolution " + resolution +
                       " position " + QByteArray::number((output - 1) * width) + " 0\n";
    // QFile buffers what is written, so a full disk may show only in flush(). It is checked here,
    // before sway reads the file.
    if (!config.open(QIODevice::WriteOnly) ||
        config.write("xwayland enable\n" + outputLines +
                     "default_border none\n"
                     "default_floating_border none\n"
                     "focus_follows_mouse no\n"
                     // sway's own pointer never covers the word.
                     "seat * hide_cursor 500\n"
                     "exec env >" +
                     environmentFile + ".tmp && mv " + environmentFile + ".tmp " + environmentFile +
                     "\n") < 0 ||
        !config.flush()) {
        error = QStringLiteral("cannot write %1").arg(configPath);
        return false;
    }
    config.close();
    // The folder is open to its owner alone: without the handover, sway running as another user
    // could neither read its configuration nor leave the environment file here.
    if (::chown(QFile::encodeName(runtime).constData(), uid, gid) != 0 ||
        ::chown(QFile::encodeName(configPath).constData(), uid, gid) != 0) {
        error = QStringLiteral("cannot hand %1 over to %2").arg(runtime, FUser);
        return false;
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Values inherited from a desktop around the tests could lead sway and what it starts to that
    // desktop's sockets.
    for (const char *name : {"WAYLAND_DISPLAY", "SWAYSOCK", "I3SOCK", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(name));
    environment.insert(QStringLiteral("DISPLAY"), FScreen.display());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("HOME"), runtime);
    // With the x11 backend each output of sway is a window on Xvfb; pixman draws in software, so
    // no graphics card is needed.
    environment.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("x11"));
    environment.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    if (outputs > 1)
        environment.insert(QStringLiteral("WLR_X11_OUTPUTS"), QString::number(outputs));
    FSway.setProcessEnvironment(environment);
    // Both channels in one stream, so that log() has everything sway printed for the error text.
    FSway.setProcessChannelMode(QProcess::MergedChannels);
    FSway.setWorkingDirectory(runtime);
    if (!FUser.isEmpty())
        runProcessAs(FSway, FUser);
    FSway.start(QStringLiteral("sway"), {QStringLiteral("-c"), configPath});
    // The sockets and displays are known only after waitForEnvironment(); swaymsg() cannot be used
    // earlier.
    if (!FSway.waitForStarted(10000) || !waitForEnvironment(20000, error)) {
        error += QStringLiteral("\nsway: ") + log();
        end();
        return false;
    }
    if (outputs > 1 && !placeOutputs(width, outputs, error)) {
        end();
        return false;
    }
    // The pointer over sway's window, in its corner (the last output's): keys
    // reach sway, and the pointer drawn by Xvfb stays away from the word.
    const int right = width * outputs;
    // Moved twice, so that at least one move changes the position wherever the pointer was. With
    // two outputs of 800x600 it goes to 1598,598 and then to 1599,599, the last pixel.
    FScreen.xdotool(
        {QStringLiteral("mousemove"), QString::number(right - 2), QString::number(height - 2)});
    FScreen.xdotool(
        {QStringLiteral("mousemove"), QString::number(right - 1), QString::number(height - 1)});
    // New windows open on the last output, where the pointer is.
    if (outputs > 1)
        swaymsg({QStringLiteral("focus"), QStringLiteral("output"),
                 QStringLiteral("X11-%1").arg(outputs)});
    // Proves that sway answers and that its first output has the size asked for. An empty or
    // unreadable answer gives a rectangle of size 0 and fails the comparison as well.
    bool ok = false;
    const QJsonArray made =
        QJsonDocument::fromJson(
            swaymsg({QStringLiteral("-t"), QStringLiteral("get_outputs")}, &ok).toUtf8())
            .array();
    const QRect output = rectOf(made.first().toObject().value(QLatin1String("rect")).toObject());
    if (!ok || output != QRect(0, 0, width, height)) {
        error = QStringLiteral("sway's output is not %1x%2 at 0,0: %3")
                    .arg(width)
                    .arg(height)
                    .arg(QString::fromUtf8(QJsonDocument(made).toJson(QJsonDocument::Compact)));
        end();
        return false;
    }
    return true;
}

// The configuration places the outputs only in sway's own layout; their windows on Xvfb have to be
// moved to match. With three outputs of width 800, the second window goes to x 800 and the third
// to 1600, while the first stays.
bool TSwaySession::placeOutputs(int width, int outputs, QString &error)
{
    // The outputs' windows are the top-level windows of Xvfb, made in the
    // outputs' order (rising ids).
    QList<quint32> windows;
    QElapsedTimer timer;
    timer.start();
    while (windows.size() < outputs && timer.elapsed() < 10000) {
        // Each round lists all windows anew; ids kept from the round before would be counted
        // twice.
        windows.clear();
        QProcess info;
        info.setProcessEnvironment(FScreen.environment());
        info.start(QStringLiteral("xwininfo"),
                   {QStringLiteral("-root"), QStringLiteral("-children")});
        info.waitForFinished(10000);
        for (const QByteArray &line : info.readAllStandardOutput().split('\n')) {
            const QByteArray trimmed = line.trimmed();
            // Only the lines of child windows begin with an id; the heading lines are skipped.
            if (!trimmed.startsWith("0x"))
                continue;
            bool ok = false;
            // Base 16 accepts the "0x" prefix: "0x40000a" becomes 4194314, and xdotool gets it in
            // decimal.
            const quint32 id = trimmed.left(trimmed.indexOf(' ')).toUInt(&ok, 16);
            if (ok)
                windows << id;
        }
        if (windows.size() < outputs)
            QThread::msleep(100);
    }
    if (windows.size() < outputs) {
        error =
            QStringLiteral("sway made %1 output windows, not %2").arg(windows.size()).arg(outputs);
        return false;
    }
    // xwininfo lists windows in stacking order, which need not be the order they were made in.
    std::sort(windows.begin(), windows.end());
    for (int output = 1; output < outputs; ++output)
        FScreen.xdotool({QStringLiteral("windowmove"), QString::number(windows[output]),
                         QString::number(output * width), QStringLiteral("0")});
    return true;
}

// The file appears by a rename, so once it exists it is complete. On success all three names are
// set.
bool TSwaySession::waitForEnvironment(int timeoutMs, QString &error)
{
    QElapsedTimer timer;
    timer.start();
    QFile file(FRuntime.filePath(QStringLiteral("env")));
    while (!file.exists()) {
        // Checked in each round, so a sway that ended at once is reported without waiting for the
        // timeout.
        if (FSway.state() == QProcess::NotRunning) {
            error = QStringLiteral("sway ended at its start");
            return false;
        }
        if (timer.elapsed() > timeoutMs) {
            error = QStringLiteral("sway did not run the command of its configuration");
            return false;
        }
        // More than a pause: no event loop runs here, so this call is what takes in sway's output
        // and notices its end for state().
        FSway.waitForReadyRead(50);
    }
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read %1").arg(file.fileName());
        return false;
    }
    for (const QByteArray &line : file.readAll().split('\n')) {
        // Cut at the first '=', so a value may contain others. The Wayland name is made a full
        // path, because the program is not given sway's runtime folder, where a bare "wayland-1"
        // would be looked up.
        const QString value = QString::fromLocal8Bit(line.mid(line.indexOf('=') + 1));
        if (line.startsWith("DISPLAY="))
            FXwaylandDisplay = value;
        else if (line.startsWith("WAYLAND_DISPLAY="))
            FWaylandDisplay = QDir(FRuntime.path()).absoluteFilePath(value);
        else if (line.startsWith("SWAYSOCK="))
            FSwaySocket = value;
    }
    if (FXwaylandDisplay.isEmpty() || FWaylandDisplay.isEmpty() || FSwaySocket.isEmpty()) {
        error = QStringLiteral("sway named no Xwayland display, Wayland socket or IPC socket");
        return false;
    }
    return true;
}

QString TSwaySession::log() const
{
    // readAll() empties the process's buffer, so the text is gathered in FLog and each call
    // returns the whole output so far.
    FLog += const_cast<QProcess &>(FSway).readAll();
    return QString::fromLocal8Bit(FLog);
}

// Runs one command and blocks for up to 15 seconds. After a failure the returned text may be empty
// or partial; a caller who must know passes ok, which may be null.
QString TSwaySession::swaymsg(const QStringList &arguments, bool *ok) const
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("SWAYSOCK"), FSwaySocket);
    process.setProcessEnvironment(environment);
    if (!FUser.isEmpty())
        runProcessAs(process, FUser);
    process.start(QStringLiteral("swaymsg"), arguments);
    const bool finished = process.waitForFinished(15000);
    if (!finished)
        process.kill();
    if (ok)
        *ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return QString::fromUtf8(process.readAllStandardOutput());
}

QProcessEnvironment TSwaySession::programEnvironment() const
{
    // DISPLAY has to be replaced: with Xvfb's own, the program would be a client of Xvfb and
    // bypass sway.
    QProcessEnvironment environment = FScreen.environment();
    environment.insert(QStringLiteral("DISPLAY"), FXwaylandDisplay);
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), FWaylandDisplay);
    return environment;
}

QString TSwaySession::waitForWindow(const QString &title, int timeoutMs) const
{
    QElapsedTimer timer;
    timer.start();
    // A failed swaymsg gives an empty tree and simply leads to another round. The time is checked
    // only between rounds, so a slow answer can overrun timeoutMs, and with 0 sway is not asked at
    // all.
    while (timer.elapsed() < timeoutMs) {
        const QJsonObject tree =
            QJsonDocument::fromJson(
                swaymsg({QStringLiteral("-t"), QStringLiteral("get_tree")}).toUtf8())
                .object();
        const QJsonObject node = findNode(tree, [&title](const QJsonObject &candidate) {
            // Nodes without a "visible" field read as not visible, so a container that merely has
            // this name does not match.
            return candidate.value(QLatin1String("name")).toString() == title &&
                   candidate.value(QLatin1String("visible")).toBool();
        });
        if (!node.isEmpty())
            return QString::number(node.value(QLatin1String("id")).toInteger());
        QThread::msleep(100);
    }
    return QString();
}

QRect TSwaySession::windowGeometry(const QString &window) const
{
    const QJsonObject tree =
        QJsonDocument::fromJson(
            swaymsg({QStringLiteral("-t"), QStringLiteral("get_tree")}).toUtf8())
            .object();
    // The id is written in the same decimal form as in waitForWindow(), so the strings can be
    // compared. A window closed since then gives a null rectangle.
    const QJsonObject node = findNode(tree, [&window](const QJsonObject &candidate) {
        return QString::number(candidate.value(QLatin1String("id")).toInteger()) == window;
    });
    if (node.isEmpty())
        return QRect();
    // The window's content within its container; the output lies at 0,0 of Xvfb's screen.
    const QRect container = rectOf(node.value(QLatin1String("rect")).toObject());
    // Relative to the container: content at 0,0 in a container at 800,0 lies at 800,0 on the
    // screen. This holds for further outputs because placeOutputs() moves their windows to the
    // positions of sway's layout.
    const QRect content = rectOf(node.value(QLatin1String("window_rect")).toObject());
    return content.translated(container.topLeft());
}

void TSwaySession::focus(const QString &window) const
{
    // The answer is not looked at, so a caller does not learn of an id that matches no window.
    swaymsg({QStringLiteral("[con_id=%1]").arg(window), QStringLiteral("focus")});
}
