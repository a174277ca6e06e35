// A reader's history of 100,000 flashes in 1,000 sessions: how long filling it
// takes, and how soon it is open the way the history window opens it (a new
// connection, the readers, the reader's sessions), and how long reading all of
// the reader's flashes to save them takes.
//   tarvenau_history_benchmark [--flashes 100000] [--sessions 1000] [--runs 5]
//       [--file PATH]   (default: a temporary file, removed afterwards; a file
//       that exists is opened as it is, without filling it)

#include "history/HistoryStore.h"
#include "history/TSqlHistoryStore.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

constexpr double kTargetMS = 300;
const QString kReaderName = QStringLiteral("Viel Verlauf");

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// One reader with every session, and two more readers beside them.
bool fill(const QString &path, int sessionCount, int flashCount, QString *readerId)
{
    THistoryConnection connection;
    connection.localPath = path;
    TSqlHistoryStore store(connection, QStringLiteral("fill"));
    const QStringList words = {QStringLiteral("Haus"), QStringLiteral("Bär"),
                               QStringLiteral("Straßenbahn"), QStringLiteral("Tür"),
                               QStringLiteral("Lesegeschwindigkeit")};
    THistoryReader reader;
    reader.id = newId();
    reader.name = kReaderName;
    *readerId = reader.id;
    for (const QString &name : {reader.name, QStringLiteral("Anna"), QStringLiteral("Ben")}) {
        THistoryReader other = reader;
        other.id = name == reader.name ? reader.id : newId();
        other.name = name;
        if (!store.addReader(other))
            return false;
    }
    const QDateTime first = QDateTime::currentDateTime().addDays(-sessionCount);
    const int perSession = flashCount / sessionCount;
    for (int s = 0; s < sessionCount; ++s) {
        THistorySession session;
        session.id = newId();
        session.readerId = reader.id;
        session.start = first.addDays(s);
        session.end = session.start.addSecs(900);
        session.listFile = QStringLiteral("Tiere.txt");
        session.displayTimeAtStartMS = 250;
        session.displayTimeAtEndMS = 120;
        session.adaptDisplayTime = true;
        session.shown = perSession;
        session.right = perSession * 7 / 10;
        session.wrong = perSession - session.right;
        session.thresholdMS = 118.5;
        if (!store.beginBatch() || !store.writeSession(session))
            return false;
        for (int f = 0; f < perSession; ++f) {
            THistoryFlash flash;
            flash.sessionId = session.id;
            flash.exerciseFlash = std::uint64_t(f + 1);
            flash.shownAt = session.start.addMSecs(2000 * f);
            flash.word = words.at(f % words.size());
            flash.listFile = session.listFile;
            flash.requestedMS = 250 - f;
            flash.onScreenMS = 249.9 - f;
            flash.confirmedBy = TFlashConfirmation::DisplayServer;
            flash.framesPlanned = 15;
            flash.framesShown = 15;
            flash.frameLocked = true;
            flash.prioritiesRaised = true;
            flash.mark = f % 3 == 0 ? TReadingMark::Wrong : TReadingMark::Right;
            if (!store.writeFlash(flash))
                return false;
        }
        if (!store.commitBatch())
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption flashesOption(QStringLiteral("flashes"), QStringLiteral("Flashes."),
                                           QStringLiteral("n"), QStringLiteral("100000"));
    const QCommandLineOption sessionsOption(QStringLiteral("sessions"), QStringLiteral("Sessions."),
                                            QStringLiteral("n"), QStringLiteral("1000"));
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Runs."),
                                        QStringLiteral("n"), QStringLiteral("5"));
    const QCommandLineOption fileOption(QStringLiteral("file"),
                                        QStringLiteral("The database file (filled when missing)."),
                                        QStringLiteral("path"));
    parser.addOptions({flashesOption, sessionsOption, runsOption, fileOption});
    parser.process(application);
    const int flashCount = parser.value(flashesOption).toInt();
    const int sessionCount = std::max(1, parser.value(sessionsOption).toInt());
    const int runs = std::max(1, parser.value(runsOption).toInt());

    QTemporaryDir folder;
    const QString path = parser.isSet(fileOption)
                             ? parser.value(fileOption)
                             : folder.filePath(QStringLiteral("Verlauf.sqlite"));
    QElapsedTimer timer;
    timer.start();
    QString readerId;
    double fillS = 0;
    if (QFileInfo::exists(path)) {
        // A file of an earlier run: its reader with many flashes.
        THistoryConnection connection;
        connection.localPath = path;
        for (const THistoryReader &reader :
             openHistoryStore(connection, QStringLiteral("find"))->readers()) {
            if (reader.name == kReaderName)
                readerId = reader.id;
        }
        if (readerId.isEmpty()) {
            std::fprintf(stderr, "%s holds no reader \"%s\"\n", qPrintable(path),
                         qPrintable(kReaderName));
            return 1;
        }
    } else {
        if (!fill(path, sessionCount, flashCount, &readerId)) {
            std::fprintf(stderr, "filling the history failed\n");
            return 1;
        }
        fillS = timer.nsecsElapsed() / 1e9;
    }

    std::vector<double> openMS, readersMS, sessionsMS, flashesMS, windowMS, cpuMS;
    std::size_t sessionsRead = 0, flashesRead = 0;
    THistoryConnection connection;
    connection.localPath = path;
    for (int run = 0; run < runs; ++run) {
        timer.start();
        const auto store = openHistoryStore(connection, QStringLiteral("window-%1").arg(run));
        openMS.push_back(timer.nsecsElapsed() / 1e6);
        // What the history window asks of the store the program holds open.
        QElapsedTimer window;
        window.start();
        const std::clock_t cpuStart = std::clock();
        timer.start();
        const auto readers = store->readers();
        readersMS.push_back(timer.nsecsElapsed() / 1e6);
        timer.start();
        sessionsRead = store->sessions(readerId).size();
        sessionsMS.push_back(timer.nsecsElapsed() / 1e6);
        windowMS.push_back(window.nsecsElapsed() / 1e6);
        // The processor time apart: on a busy machine the wall time also counts
        // the waits for a core.
        cpuMS.push_back(1000.0 * double(std::clock() - cpuStart) / CLOCKS_PER_SEC);
        // All of the reader's flashes are read only to save them ("Daten speichern…").
        timer.start();
        flashesRead = store->readerFlashes(readerId).size();
        flashesMS.push_back(timer.nsecsElapsed() / 1e6);
        if (store->status().state != THistoryStatus::TState::Ready || readers.empty()) {
            std::fprintf(stderr, "%s\n", qPrintable(store->status().message));
            return 1;
        }
    }
    std::printf("History of one reader (SQLite): %zu sessions, %zu flashes, file %.1f MB, "
                "filled in %.1f s\n",
                sessionsRead, flashesRead, QFileInfo(path).size() / 1e6, fillS);
    std::printf("opening as the history window does, median of %d runs:\n", runs);
    std::printf("  connecting (open, file check, schema) %7.1f ms\n", median(openMS));
    std::printf("  readers()                             %7.1f ms\n", median(readersMS));
    std::printf("  sessions(reader)                      %7.1f ms\n", median(sessionsMS));
    const double window = median(windowMS);
    std::printf("  the window's two calls                %7.1f ms (target %.0f ms: %s), "
                "processor time %.1f ms\n",
                window, kTargetMS, window <= kTargetMS ? "met" : "missed", median(cpuMS));
    std::printf("saving all of the reader's flashes (\"Daten speichern\"):\n");
    std::printf("  readerFlashes(reader)                 %7.1f ms\n", median(flashesMS));
    return 0;
}
