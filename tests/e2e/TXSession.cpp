/*
 * Starts a private Xvfb, reads its screen and runs a copy of the program on it. The server writes
 * its screen to a file in the session's temporary folder; that file is mapped into memory, so
 * pixel reads see later drawing without any call to the server. Keys, focus and window searches go
 * through xdotool processes, which find the server by the display name stored during start, so the
 * session must be started first. The program gets its environment from the desktop and, if a user
 * is set, has its folder handed to that user before it is launched.
 */
#include "TXSession.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace {

std::uint32_t readField(const uchar *data, int index, bool bigEndian)
{
    const uchar *p = data + 4 * index;
    return bigEndian ? (std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 |
                        std::uint32_t(p[2]) << 8 | p[3])
                     : (std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 |
                        std::uint32_t(p[1]) << 8 | p[0]);
}

// Counts the zero bits below the mask's lowest set bit: 0xFF00 gives 8. The test for a zero mask
// ends the loop, which would otherwise never finish.
int maskShift(std::uint32_t mask)
{
    int shift = 0;
    while (mask && !(mask & 1u)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

} // namespace

bool TFramebuffer::open(const QString &path)
{
    FFile.setFileName(path);
    if (!FFile.open(QIODevice::ReadOnly))
        return false;
    FData = FFile.map(0, FFile.size());
    // 100 bytes are the 25 header fields, so each index read below (19 at most) lies inside the
    // mapping.
    if (!FData || FFile.size() < 100)
        return false;
    // An XWD header: 25 fields of 32 bits; the header size tells the byte order.
    const bool bigEndian = readField(FData, 0, true) < 0x10000;
    // A header size of 100 stored low byte first reads as 0x64000000 in big-endian order, far
    // above the limit, so the little-endian reading is taken.
    const std::uint32_t headerSize = readField(FData, 0, bigEndian);
    FWidth = int(readField(FData, 4, bigEndian));
    FHeight = int(readField(FData, 5, bigEndian));
    const std::uint32_t bitsPerPixel = readField(FData, 11, bigEndian);
    FBytesPerLine = int(readField(FData, 12, bigEndian));
    FRedMask = readField(FData, 14, bigEndian);
    FGreenMask = readField(FData, 15, bigEndian);
    FBlueMask = readField(FData, 16, bigEndian);
    const std::uint32_t colors = readField(FData, 19, bigEndian);
    // The pixels follow the header and a colour table of 12 bytes an entry: a header of 160 bytes
    // and 256 colours put them at 160 + 3072 = 3232.
    FPixelOffset = qint64(headerSize) + qint64(colors) * 12;
    FBytesPerPixel = int(bitsPerPixel / 8);
    // pixel() checks only x and y, so a file too short for all its rows has to be refused here.
    return (bitsPerPixel == 32 || bitsPerPixel == 16) &&
           FPixelOffset + qint64(FBytesPerLine) * FHeight <= FFile.size();
}

std::uint32_t TFramebuffer::pixel(int x, int y) const
{
    // Outside the screen the answer is 0, the same as black; the counting methods below inherit
    // this.
    if (!FData || x < 0 || y < 0 || x >= FWidth || y >= FHeight)
        return 0;
    const uchar *p = FData + FPixelOffset + qint64(y) * FBytesPerLine + qint64(x) * FBytesPerPixel;
    std::uint32_t value = 0;
    for (int byte = FBytesPerPixel - 1; byte >= 0; --byte)
        value = value << 8 | p[byte];
    // Each colour to 8 bits, whatever its width in the pixel (5 or 6 bits at 16 bits).
    const auto channel = [value](std::uint32_t mask) {
        // The channel's largest value. In a 5-bit channel with mask 0xF800 it is 31, so a stored
        // 16 becomes 16 * 255 / 31 = 131 and 31 becomes 255. A zero mask gives 0 here and skips
        // the division.
        const std::uint32_t full = mask >> maskShift(mask);
        return full ? ((value & mask) >> maskShift(mask)) * 255u / full : 0u;
    };
    return channel(FRedMask) << 16 | channel(FGreenMask) << 8 | channel(FBlueMask);
}

int TFramebuffer::countOtherThan(const QRect &rect, std::uint32_t rgb) const
{
    return rect.width() * rect.height() - countOf(rect, rgb);
}

int TFramebuffer::countOf(const QRect &rect, std::uint32_t rgb) const
{
    int count = 0;
    // QRect's bottom() and right() are the last row and column inside it, hence <=.
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            count += pixel(x, y) == rgb ? 1 : 0;
    return count;
}

// A rectangle of 740 × 410 costs 370 × 205 = 75,850 reads instead of 303,400. Keep it within the
// screen: points outside read as black and count as dark.
int TFramebuffer::darkPixels(const QRect &rect) const
{
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); y += 2)
        for (int x = rect.left(); x <= rect.right(); x += 2)
            count += (pixel(x, y) & 0xFFFFFF) < 0x404040 ? 1 : 0;
    return count;
}

TXSession::~TXSession()
{
    if (FServer.state() != QProcess::NotRunning) {
        FServer.terminate();
        // The server gets five seconds to end by itself before it is killed. The second wait lets
        // it be gone before the members, its folder among them, are destroyed.
        if (!FServer.waitForFinished(5000))
            FServer.kill();
        FServer.waitForFinished(5000);
    }
}

bool TXSession::start(int width, int height, const QStringList &extraArguments)
{
    if (!FFolder.isValid())
        return false;
    // The server picks a free display itself and writes its number to standard output.
    FServer.setProgram(QStringLiteral("Xvfb"));
    FServer.setArguments(
        QStringList{QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                    QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(width).arg(height),
                    QStringLiteral("-fbdir"), FFolder.path(), QStringLiteral("-nolisten"),
                    QStringLiteral("tcp"), QStringLiteral("-noreset")} +
        extraArguments);
    FServer.setProcessChannelMode(QProcess::SeparateChannels);
    FServer.start();
    if (!FServer.waitForStarted(10000))
        return false;
    QElapsedTimer timer;
    timer.start();
    QByteArray number;
    // The number may arrive in pieces, so only the newline shows that it is complete. A second
    // without output is no failure unless the server has ended.
    while (!number.contains('\n') && timer.elapsed() < 20000) {
        if (!FServer.waitForReadyRead(1000) && FServer.state() == QProcess::NotRunning)
            return false;
        number += FServer.readAllStandardOutput();
    }
    number = number.trimmed();
    if (number.isEmpty())
        return false;
    // Has to be set before the first xdotool call, which takes DISPLAY from it.
    FDisplay = QStringLiteral(":") + QString::fromLatin1(number);
    // The server draws the pointer into the frame buffer: keep it in a corner.
    xdotool({QStringLiteral("mousemove"), QString::number(width - 1), QString::number(height - 1)});
    return FFramebuffer.open(FFolder.filePath(QStringLiteral("Xvfb_screen0")));
}

QProcessEnvironment TXSession::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), FDisplay);
    // With these two inherited, a Qt program could choose another platform or the Wayland desktop
    // of whoever runs the test, instead of this X server.
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), FFolder.path());
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    return environment;
}

QString TXSession::xdotool(const QStringList &arguments, int timeoutMs, bool *ok) const
{
    QProcess process;
    process.setProcessEnvironment(environment());
    process.start(QStringLiteral("xdotool"), arguments);
    const bool finished = process.waitForFinished(timeoutMs);
    if (!finished)
        process.kill();
    // A timeout, a crash and a non-zero exit code all count as failure; whatever was printed until
    // then is still returned.
    if (ok)
        *ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QString TXSession::waitForWindow(const QString &title, int timeoutMs) const
{
    QElapsedTimer timer;
    timer.start();
    // xdotool takes the name as a regular expression. Unescaped, the bar in "Tarvenau | Velmora"
    // would mean "either side", and without the anchors longer titles would match too.
    const QString pattern = QLatin1Char('^') + QRegularExpression::escape(title) + QLatin1Char('$');
    while (timer.elapsed() < timeoutMs) {
        bool ok = false;
        const QString ids = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                     QStringLiteral("--name"), pattern},
                                    5000, &ok);
        // Several matches come one to a line; the first is taken.
        if (ok && !ids.isEmpty())
            return ids.split(QLatin1Char('\n')).constFirst();
        QThread::msleep(100);
    }
    return QString();
}

void TXSession::focus(const QString &windowId) const
{
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), windowId});
}

QRect TXSession::windowGeometry(const QString &windowId) const
{
    const QString shell =
        xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), windowId});
    // Starts with width and height 0, which is what remains if xdotool reports nothing. Moving an
    // edge keeps the size and setting the size keeps the top left corner, so the order of the
    // lines doesn't matter.
    QRect result;
    for (const QString &line : shell.split(QLatin1Char('\n'))) {
        const QString key = line.section(QLatin1Char('='), 0, 0);
        const int value = line.section(QLatin1Char('='), 1).toInt();
        if (key == QLatin1String("X"))
            result.moveLeft(value);
        else if (key == QLatin1String("Y"))
            result.moveTop(value);
        else if (key == QLatin1String("WIDTH"))
            result.setWidth(value);
        else if (key == QLatin1String("HEIGHT"))
            result.setHeight(value);
    }
    return result;
}

TApplicationUnderTest::TApplicationUnderTest(const QString &executable)
{
    FExecutable = FFolder.filePath(QFileInfo(executable).fileName());
    QFile::copy(executable, FExecutable);
}

TApplicationUnderTest::~TApplicationUnderTest()
{
    if (FProcess.state() != QProcess::NotRunning) {
        FProcess.kill();
        FProcess.waitForFinished(5000);
    }
}

QString TApplicationUnderTest::settingsPath() const
{
    return FExecutable + QStringLiteral(".ini");
}

bool TApplicationUnderTest::writeSettings(const QByteArray &content) const
{
    QFile file(settingsPath());
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

void TApplicationUnderTest::setEnvironmentVariable(const QString &name, const QString &value)
{
    FExtraEnvironment.insert(name, value);
}

// Needs the right to change owners, normally root's. lchown changes a symbolic link itself and not
// the file it points to.
bool TApplicationUnderTest::handOverTo(uint uid, uint gid) const
{
    bool ok = ::chown(QFile::encodeName(FFolder.path()).constData(), uid, gid) == 0;
    QDirIterator entries(FFolder.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                         QDirIterator::Subdirectories);
    while (entries.hasNext())
        ok = ::lchown(QFile::encodeName(entries.next()).constData(), uid, gid) == 0 && ok;
    return ok;
}

bool TApplicationUnderTest::start(const TDesktop &desktop)
{
    // An empty user leaves one set earlier with runAs() in force.
    if (!desktop.programUser().isEmpty())
        runAs(desktop.programUser());
    return start(desktop.programEnvironment());
}

bool TApplicationUnderTest::start(QProcessEnvironment environment)
{
    for (const QString &name : FExtraEnvironment.keys())
        environment.insert(name, FExtraEnvironment.value(name));
    // Clears the change of user left by an earlier start.
    FProcess.setChildProcessModifier({});
    if (!FUser.isEmpty()) {
        uint uid = 0;
        uint gid = 0;
        if (!accountIds(FUser, uid, gid))
            return false;
        const QString runtime = FFolder.filePath(QStringLiteral(".runtime"));
        // Created before the hand-over, so that it becomes the user's as well; only its owner may
        // enter it.
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (!handOverTo(uid, gid) || !runProcessAs(FProcess, FUser))
            return false;
        // Set after the extra variables, so these four win over any of the same name.
        environment.insert(QStringLiteral("HOME"), FFolder.path());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        environment.insert(QStringLiteral("USER"), FUser);
        environment.insert(QStringLiteral("LOGNAME"), FUser);
    }
    FProcess.setProcessEnvironment(environment);
    FProcess.setWorkingDirectory(QStringLiteral("/"));
    FProcess.start(FExecutable, {});
    return FProcess.waitForStarted(10000);
}

bool TApplicationUnderTest::waitForExit(int timeoutMs)
{
    // Also false if the process had already ended before the call.
    return FProcess.waitForFinished(timeoutMs);
}

bool accountIds(const QString &user, uint &uid, uint &gid)
{
    // Looked up in the test's own process; on failure uid and gid keep their values.
    const passwd *account = ::getpwnam(user.toLocal8Bit().constData());
    if (!account)
        return false;
    uid = account->pw_uid;
    gid = account->pw_gid;
    return true;
}

bool runProcessAs(QProcess &process, const QString &user)
{
    uint uid = 0;
    uint gid = 0;
    if (!accountIds(user, uid, gid))
        return false;
    // Between fork and exec: only calls that are safe there.
    process.setChildProcessModifier([uid, gid] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
            ::_exit(127);
    });
    return true;
}
