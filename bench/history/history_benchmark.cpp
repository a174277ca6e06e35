// A reader's history of 100,000 flashes in 1,000 sessions: how long filling it
// takes, and how soon it is open the way the history window opens it (a new
// connection, the readers, the reader's sessions), and how long reading all of
// the reader's flashes to save them takes, and how soon the reader's progress
// report over all of their sessions is ready as a PDF ("Bericht…").
//   tarvenau_history_benchmark [--flashes 100000] [--sessions 1000] [--runs 5]
//       [--file PATH]   (default: a temporary file, removed afterwards; a file
//       that exists is opened as it is, without filling it)
//       [--pdf PATH]    (keeps the report of the last run there)

#include "frmHistory/THistoryReportLayout.h"
#include "history/HistoryReport.h"
#include "history/HistoryStore.h"
#include "history/TSqlHistoryStore.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

constexpr double kTargetMS = 300;
constexpr double kReportTargetMS = 2000;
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
    // The report's chart is a graphics item: a GUI application, on no screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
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
    const QCommandLineOption pdfOption(QStringLiteral("pdf"),
                                       QStringLiteral("Keeps the report of the last run there."),
                                       QStringLiteral("path"));
    parser.addOptions({flashesOption, sessionsOption, runsOption, fileOption, pdfOption});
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
    std::vector<double> reportReadMS, reportMakeMS, reportPdfMS, reportMS, reportTenMS;
    QByteArray pdf;
    std::size_t reportRows = 0;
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

    // "Bericht…" over every session: what "Als PDF speichern…" does once the
    // file is chosen (the sessions as the dialog got them, then their words,
    // the content and the PDF). Timed in runs of its own, after the window's:
    // the report's memory would otherwise weigh on the next run's figures.
    for (int run = 0; run < runs; ++run) {
        const auto store = openHistoryStore(connection, QStringLiteral("report-%1").arg(run));
        const std::vector<THistorySession> sessions = countedReaderSessions(*store, readerId);
        THistoryReportRequest request;
        request.readerName = kReaderName;
        request.period = {sessions.front().start.date(), sessions.back().start.date()};
        request.issued = QDate::currentDate();
        request.program = QStringLiteral("Tarvenau");
        QElapsedTimer report;
        report.start();
        timer.start();
        const std::vector<THistoryFlash> flashes = flashesOfSessions(*store, sessions);
        reportReadMS.push_back(timer.nsecsElapsed() / 1e6);
        timer.start();
        const THistoryReport made = makeHistoryReport(request, sessions, flashes);
        reportMakeMS.push_back(timer.nsecsElapsed() / 1e6);
        timer.start();
        pdf = historyReportPdf(made);
        reportPdfMS.push_back(timer.nsecsElapsed() / 1e6);
        reportMS.push_back(report.nsecsElapsed() / 1e6);
        reportRows = made.rows.size();
        // The dialog's default: the last ten sessions.
        timer.start();
        const THistoryReportPeriod ten = lastSessionsPeriod(sessions);
        request.period = ten;
        const std::vector<THistorySession> chosen = sessionsInPeriod(sessions, ten);
        historyReportPdf(makeHistoryReport(request, chosen, flashesOfSessions(*store, chosen)));
        reportTenMS.push_back(timer.nsecsElapsed() / 1e6);
        if (pdf.isEmpty() || store->status().state != THistoryStatus::TState::Ready) {
            std::fprintf(stderr, "the report failed: %s\n", qPrintable(store->status().message));
            return 1;
        }
    }
    if (parser.isSet(pdfOption)) {
        QFile file(parser.value(pdfOption));
        if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size()) {
            std::fprintf(stderr, "%s cannot be written\n", qPrintable(file.fileName()));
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
    std::printf("the progress report over all %zu sessions as a PDF (\"Bericht…\", %.1f MB):\n",
                reportRows, pdf.size() / 1e6);
    std::printf("  the sessions' words                   %7.1f ms\n", median(reportReadMS));
    std::printf("  summary, tables, words read wrong     %7.1f ms\n", median(reportMakeMS));
    std::printf("  layout, chart and PDF                 %7.1f ms\n", median(reportPdfMS));
    const double reportTotal = median(reportMS);
    std::printf("  ready as a PDF                        %7.1f ms (target %.0f ms: %s)\n",
                reportTotal, kReportTargetMS, reportTotal <= kReportTargetMS ? "met" : "missed");
    std::printf("  the last ten sessions (the default)   %7.1f ms\n", median(reportTenMS));
    return 0;
}
