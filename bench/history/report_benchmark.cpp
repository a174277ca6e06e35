// The reader's progress report ("Bericht…") over a history of 100,000 flashes
// in 1,000 sessions: how soon it is ready as a PDF, what "Als PDF speichern…"
// does once the file is chosen (the sessions as the dialog got them, then their
// words, the content and the PDF), and the report of the dialog's default, the
// last ten sessions. A program of its own, so that the GUI it needs for the
// chart leaves the history benchmark's process as the window's reading has it.
//   tarvenau_report_benchmark [--flashes 100000] [--sessions 1000] [--runs 5]
//       [--file PATH]   (default: a temporary file, removed afterwards; a file
//       that exists is opened as it is, without filling it)
//       [--pdf PATH]    (keeps the report of the last run there)

#include "HistoryBenchData.h"

#include "frmHistory/THistoryReportLayout.h"
#include "history/HistoryReport.h"
#include "history/HistoryStore.h"
#include "history/TSqlHistoryStore.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <vector>

using historybench::median;

namespace {

constexpr double kReportTargetMS = 2000;

} // namespace

int main(int argc, char *argv[])
{
    // The report's chart is a graphics item: a GUI application, on no screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const historybench::THistoryBenchOptions options;
    options.addTo(parser);
    const QCommandLineOption pdfOption(QStringLiteral("pdf"),
                                       QStringLiteral("Keeps the report of the last run there."),
                                       QStringLiteral("path"));
    parser.addOption(pdfOption);
    parser.process(application);
    historybench::TBenchHistory history;
    if (!history.prepare(parser, options))
        return 1;
    const QString readerId = history.readerId();

    std::vector<double> readMS, makeMS, pdfMS, reportMS, tenMS;
    QByteArray pdf;
    std::size_t rows = 0;
    THistoryConnection connection;
    connection.localPath = history.path();
    QElapsedTimer timer;
    for (int run = 0; run < history.runs(); ++run) {
        const auto store = openHistoryStore(connection, QStringLiteral("report-%1").arg(run));
        const std::vector<THistorySession> sessions = countedReaderSessions(*store, readerId);
        if (sessions.empty()) {
            std::fprintf(stderr, "no sessions: %s\n", qPrintable(store->status().message));
            return 1;
        }
        THistoryReportRequest request;
        request.readerName = historybench::kReaderName;
        request.period = {sessions.front().start.date(), sessions.back().start.date()};
        request.issued = QDate::currentDate();
        request.program = QStringLiteral("Tarvenau");
        QElapsedTimer report;
        report.start();
        timer.start();
        const std::vector<THistoryFlash> flashes = flashesOfSessions(*store, sessions);
        readMS.push_back(timer.nsecsElapsed() / 1e6);
        timer.start();
        const THistoryReport made = makeHistoryReport(request, sessions, flashes);
        makeMS.push_back(timer.nsecsElapsed() / 1e6);
        timer.start();
        pdf = historyReportPdf(made);
        pdfMS.push_back(timer.nsecsElapsed() / 1e6);
        reportMS.push_back(report.nsecsElapsed() / 1e6);
        rows = made.rows.size();
        // The dialog's default: the last ten sessions.
        timer.start();
        const THistoryReportPeriod ten = lastSessionsPeriod(sessions);
        request.period = ten;
        const std::vector<THistorySession> chosen = sessionsInPeriod(sessions, ten);
        historyReportPdf(makeHistoryReport(request, chosen, flashesOfSessions(*store, chosen)));
        tenMS.push_back(timer.nsecsElapsed() / 1e6);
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
    if (history.fillSeconds() > 0)
        std::printf("History of one reader (SQLite) filled in %.1f s\n", history.fillSeconds());
    std::printf("the progress report over all %zu sessions as a PDF (\"Bericht…\", %.1f MB), "
                "median of %d runs:\n",
                rows, pdf.size() / 1e6, history.runs());
    std::printf("  the sessions' words                   %7.1f ms\n", median(readMS));
    std::printf("  summary, tables, words read wrong     %7.1f ms\n", median(makeMS));
    std::printf("  layout, chart and PDF                 %7.1f ms\n", median(pdfMS));
    const double total = median(reportMS);
    std::printf("  ready as a PDF                        %7.1f ms (target %.0f ms: %s)\n", total,
                kReportTargetMS, total <= kReportTargetMS ? "met" : "missed");
    std::printf("  the last ten sessions (the default)   %7.1f ms\n", median(tenMS));
    return 0;
}
