/*
 * Prepares, starts, steers and ends one run of the program on the benchmark's desktop. Starting
 * writes the word list and the settings first, then launches the program, finds its window and
 * leaves the window's name and geometry in fields that the later steps use, so nothing else makes
 * sense before a successful start. Calibration goes through the whole path once with a single long
 * flash and hands the probe the area to search.
 */
#include "TProgramRun.h"

#include "TFlashProbe.h"
#include "TKeySender.h"

#include "TRealtimeKitSession.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>

namespace {

// Enough words for every flash of a run; the question after the planned number
// of words per exercise must never come, so that number is set far above it.
constexpr int kWordCount = 500;
constexpr int kExerciseMaxCount = 1000000;

// True only when the whole content reached the file. The flush empties Qt's buffer here, so that a
// write failing late, on a full disk for instance, still gives false.
bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.flush();
}

} // namespace

TProgramRun::TProgramRun(const TDesktop &desktop, const QString &executable)
    : FDesktop(desktop), FApplication(executable)
{
}

TProgramRun::~TProgramRun() = default;

bool TProgramRun::writeSettings(int displayTimeMs, QString &error)
{
    const QString listPath = FApplication.folder() + QStringLiteral("/Wortlisten/bench.txt");
    // The result is not needed: without the folder, opening the list below fails and is reported
    // there.
    QDir(FApplication.folder()).mkpath(QStringLiteral("Wortlisten"));
    QByteArray list;
    for (int i = 0; i < kWordCount; ++i)
        list += word().toUtf8() + "\r\n";
    // Black (FontColor 0) bold (FontStyle 1) Liberation Sans of 72 points on white.
    const QByteArray settings = "[LastSettings]\r\n"
                                "DisplayTimeMS=" +
                                QByteArray::number(displayTimeMs) +
                                "\r\n"
                                "ExerciseMaxCount=" +
                                QByteArray::number(kExerciseMaxCount) +
                                "\r\n"
                                "FontName=Liberation Sans\r\n"
                                "FontSize=72\r\n"
                                "FontStyle=1\r\n"
                                "FontColor=0\r\n"
                                "BckGColor=16777215\r\n"
                                "WordList=" +
                                listPath.toUtf8() + "\r\n" + FExtraSettings;
    if (!writeFile(listPath, list) || !writeFile(FApplication.settingsPath(), settings)) {
        error = QStringLiteral("cannot write the word list or the settings file in %1")
                    .arg(FApplication.folder());
        return false;
    }
    return true;
}

void TProgramRun::runAs(const QString &user, const QString &systemBus)
{
    // Both values must be in place before the launch, because a process gets its user and
    // environment when it is created.
    FApplication.runAs(user);
    FApplication.setEnvironmentVariable(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), systemBus);
}

int TProgramRun::showingThreadNice() const
{
    // On Linux the main thread's id equals the process id, hence the same number twice.
    const qint64 pid = FApplication.processId();
    return TRealtimeKitSession::niceOf(pid, pid).value_or(0);
}

bool TProgramRun::start(int displayTimeMs, QString &error)
{
    if (!writeSettings(displayTimeMs, error))
        return false;
    if (!FApplication.start(FDesktop)) {
        error = QStringLiteral("the program did not start");
        return false;
    }
    FWindow = FDesktop.waitForWindow(QStringLiteral("Tarvenau | Velmora"));
    if (FWindow.isEmpty()) {
        error = QStringLiteral("no main window: ") + QString::fromLocal8Bit(FApplication.output());
        return false;
    }
    // FGeometry starts null with width 0, so the window is read at least once. The loop ends at a
    // width of 752 or after 100 reads, about 5 s, and keeps the last geometry read.
    for (int i = 0; i < 100 && FGeometry.width() < 752; ++i) {
        FGeometry = FDesktop.windowGeometry(FWindow);
        QThread::msleep(50);
    }
    FDesktop.focus(FWindow);
    // Becoming active blanks the surface; let that pass before the first flash.
    QThread::msleep(500);
    return true;
}

QRect TProgramRun::surface() const
{
    // Below the menu bar, above the buttons and the status line.
    return QRect(FGeometry.x() + 2, FGeometry.y() + 24, FGeometry.width() - 4,
                 FGeometry.height() - 24 - 90);
}

bool TProgramRun::close()
{
    FDesktop.focus(FWindow);
    FDesktop.screen().xdotool({QStringLiteral("key"), QStringLiteral("alt+F4")});
    // The exit status and code are looked at only once the program has ended within 15 s; a crash
    // or a code other than 0 gives false.
    return FApplication.waitForExit(15000) && FApplication.exitStatus() == QProcess::NormalExit &&
           FApplication.exitCode() == 0;
}

bool TProgramRun::openReaderView(const QRect &screen, QString &error)
{
    FDesktop.screen().xdotool({QStringLiteral("key"), QStringLiteral("F11")});
    QElapsedTimer timer;
    timer.start();
    // Every pixel must be white: a screen of 1280 by 1024 needs all 1310720, so any remnant of
    // another window keeps the loop waiting, for 10 s at most.
    const int pixels = screen.width() * screen.height();
    while (FDesktop.screen().framebuffer().countOf(screen, 0xFFFFFF) < pixels) {
        if (timer.elapsed() > 10000) {
            error = QStringLiteral("the reader's view did not cover its screen");
            return false;
        }
        QThread::msleep(50);
    }
    // Its refresh is measured once it is shown.
    QThread::msleep(1200);
    return true;
}

bool calibrateOnLongFlash(const TDesktop &desktop, const QString &program, TKeySender &keys,
                          std::uint8_t key, TFlashProbe &probe, QString &error,
                          const QRect &readerScreen)
{
    TProgramRun run(desktop, program);
    if (!run.start(3000, error))
        return false;
    const bool inView = !readerScreen.isEmpty();
    if (inView && !run.openReaderView(readerScreen, error))
        return false;
    keys.sendAltKey(key);
    // One second into a flash of 3000 ms the word is on the screen, with about two seconds left to
    // find its pixels.
    QThread::msleep(1000);
    // The origin is the corner of whatever shows the word, the screen or the window;
    // TBenchmark::measure later sets the origin to the window of each new run.
    if (!probe.calibrate(inView ? readerScreen : run.surface(),
                         inView ? readerScreen.topLeft() : run.geometry().topLeft(), error)) {
        error = QStringLiteral("calibration: ") + error;
        return false;
    }
    if (!probe.waitUntilBlank(5000)) {
        error = QStringLiteral("calibration: the word did not go");
        return false;
    }
    run.close();
    return true;
}
