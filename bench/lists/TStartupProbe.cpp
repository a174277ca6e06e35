/*
 * Times how long a program takes to bring its window up on an X display of its own.
 * measureStartups starts the session and copies the program into a temporary folder; each run then
 * rewrites the settings file, opens a new X connection, subscribes to the root window's events and
 * only then starts the process. waitForShownWindow reads those events until a mapped window proves
 * viewable. The peak memory is read while the process still lives, then the process is killed. One
 * failed run drops the whole result.
 */
#include "TStartupProbe.h"

#include "ProcessStatus.h"

#include "TXSession.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

struct TConnectionClose
{
    void operator()(xcb_connection_t *connection) const { xcb_disconnect(connection); }
};
using TConnection = std::unique_ptr<xcb_connection_t, TConnectionClose>;

// Waits for a top-level window (not override-redirect) to be mapped and viewable;
// false after the timeout.
bool waitForShownWindow(xcb_connection_t *connection, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    const int descriptor = xcb_get_file_descriptor(connection);
    while (timer.elapsed() < timeoutMs) {
        // Empties xcb's own queue before sleeping: events already read off the socket, for
        // instance while waiting for a reply below, would not wake poll().
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
            // The top bit of response_type only marks events sent by another client, so it is
            // masked off before the comparison.
            const bool mapped =
                (event->response_type & 0x7F) == XCB_MAP_NOTIFY &&
                !reinterpret_cast<xcb_map_notify_event_t *>(event)->override_redirect;
            const xcb_window_t window = reinterpret_cast<xcb_map_notify_event_t *>(event)->window;
            std::free(event);
            if (!mapped)
                continue;
            // The notification tells of the past. Asking the server again gives the window's
            // present state, and the reply is null if the window is already gone.
            xcb_get_window_attributes_reply_t *attributes = xcb_get_window_attributes_reply(
                connection, xcb_get_window_attributes(connection, window), nullptr);
            const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(attributes);
            if (viewable)
                return true;
        }
        if (xcb_connection_has_error(connection))
            return false;
        // Sleeps 5 ms at most, so that the timeout is checked even when no event comes.
        pollfd entry{descriptor, POLLIN, 0};
        poll(&entry, 1, 5);
    }
    return false;
}

} // namespace

std::optional<TStartupResult> measureStartups(const QString &program, const QString &list, int runs)
{
    TXSession session;
    if (!session.start())
        return std::nullopt;
    // The program in a folder of its own, its settings file beside it.
    QTemporaryDir folder;
    const QString executable = folder.filePath(QFileInfo(program).fileName());
    if (!QFile::copy(program, executable))
        return std::nullopt;
    const QString settingsPath = executable + QStringLiteral(".ini");

    TStartupResult result;
    std::vector<double> seconds;
    // Makes runs + 1 starts: with runs 5, six starts of which five count. runs has to be at least
    // 1, since the median needs a value.
    for (int run = 0; run <= runs; ++run) {
        // Written anew before each start, so that nothing the program saved in one run changes the
        // next.
        QFile settings(settingsPath);
        if (!settings.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return std::nullopt;
        settings.write("[LastSettings]\r\nWordList=" + list.toUtf8() +
                       "\r\nSortOrder=1\r\nSortAsc=1\r\n");
        settings.close();

        TConnection connection(xcb_connect(qPrintable(session.display()), nullptr));
        if (xcb_connection_has_error(connection.get()))
            return std::nullopt;
        const xcb_window_t root =
            xcb_setup_roots_iterator(xcb_get_setup(connection.get())).data->root;
        // Reports the mapping of the root's direct children, which are the top-level windows. It
        // must be in place before the process starts, or an early window could be missed; the
        // checked request waits for the server's answer.
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_request_check(connection.get(), xcb_change_window_attributes_checked(
                                                connection.get(), root, XCB_CW_EVENT_MASK, &mask));

        QProcess process;
        process.setProcessEnvironment(session.environment());
        process.setWorkingDirectory(QStringLiteral("/"));
        QElapsedTimer timer;
        timer.start();
        process.start(executable, {});
        const bool shown =
            process.waitForStarted(10000) && waitForShownWindow(connection.get(), 30000);
        const double elapsed = double(timer.nsecsElapsed()) / 1e9;
        if (shown)
            result.peakKilobytes =
                std::max(result.peakKilobytes,
                         processStatusKilobytes(QString::number(process.processId()), "VmHWM"));
        // Ended and waited for before the next pass, so that two instances do not compete for the
        // machine.
        process.kill();
        process.waitForFinished(10000);
        if (!shown)
            return std::nullopt;
        // The first run pays for the caches; it is shown but not in the median.
        result.runsText += (run == 0 ? QStringLiteral("first %1 ms, then") : QStringLiteral(" %1"))
                               .arg(elapsed * 1000, 0, 'f', 0);
        if (run > 0)
            seconds.push_back(elapsed);
    }
    // With runs 2 the text could read "first 900 ms, then 410 395 ms".
    result.runsText += QStringLiteral(" ms");
    std::sort(seconds.begin(), seconds.end());
    // Five sorted times give the one at index 2; four give the mean of those at indexes 1 and 2.
    const std::size_t middle = seconds.size() / 2;
    result.medianSeconds =
        seconds.size() % 2 ? seconds[middle] : (seconds[middle - 1] + seconds[middle]) / 2;
    return result;
}
