// The record of flashes at its bound: what appending costs a flash, how long
// the CSV text takes, and how soon the window with 100,000 rows is on the screen.
// Runs on Qt's offscreen platform unless another one is set.

#include "../lists/ProcessStatus.h"
#include "core/FlashRecord.h"
#include "core/FlashRecordText.h"
#include "frmFlashRecord/TFlashRecordForm.h"
#include "widgets/TPrompter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double percentile(std::vector<double> values, double share)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[static_cast<std::size_t>(share * (values.size() - 1))];
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList words = {"Haus", "Bär", "Straßenbahn", "Tür", "Übung", "Lesegeschwindigkeit"};
    const double kbBefore = processStatusKilobytes(QStringLiteral("self"), "VmRSS");

    // Twice the bound, so that the second half replaces entries as a long run does.
    TFlashRecord record;
    std::vector<double> appendUS;
    appendUS.reserve(2 * TFlashRecord::kMaxEntries);
    QElapsedTimer timer;
    for (qsizetype i = 0; i < 2 * TFlashRecord::kMaxEntries; ++i) {
        TFlashShown shown;
        shown.onScreenMS = 250.3;
        timer.start();
        // As the main window records a flash: the word is a string of its own.
        record.append(makeFlashRecordEntry(QString(words.at(i % words.size())).append(u' '), 250,
                                           shown, QDateTime::currentDateTime(), 0, 1'000'000'000));
        appendUS.push_back(timer.nsecsElapsed() / 1000.0);
    }
    const double kbRecord = processStatusKilobytes(QStringLiteral("self"), "VmRSS") - kbBefore;

    std::vector<double> csvMS;
    qsizetype csvBytes = 0;
    for (int run = 0; run < 5; ++run) {
        timer.start();
        csvBytes = flashRecordCsv(record).size();
        csvMS.push_back(timer.nsecsElapsed() / 1e6);
    }

    std::vector<double> openMS;
    std::vector<double> scrollMS;
    TWidgetPrompter prompter;
    for (int run = 0; run < 5; ++run) {
        timer.start();
        TFlashRecordForm form(record, prompter);
        form.show();
        if (!QTest::qWaitForWindowExposed(&form))
            return 1;
        QCoreApplication::processEvents();
        openMS.push_back(timer.nsecsElapsed() / 1e6);
        timer.start();
        form.table()->scrollToTop();
        form.table()->repaint();
        form.table()->scrollToBottom();
        form.table()->repaint();
        scrollMS.push_back(timer.nsecsElapsed() / 1e6);
    }

    std::printf("Record of flashes: %lld entries kept of %lld appended\n",
                static_cast<long long>(record.size()),
                static_cast<long long>(2 * TFlashRecord::kMaxEntries));
    std::printf("append (make entry + append): median %.2f us, p99 %.2f us, max %.1f us\n",
                median(appendUS), percentile(appendUS, 0.99),
                *std::max_element(appendUS.begin(), appendUS.end()));
    std::printf("memory of the full record: %.1f MB (resident, growth)\n", kbRecord / 1024);
    std::printf("CSV text: median %.1f ms for %.1f MB\n", median(csvMS), csvBytes / 1e6);
    std::printf("window open to exposed: median %.1f ms (runs:", median(openMS));
    for (double ms : openMS)
        std::printf(" %.1f", ms);
    std::printf(")\nscroll to top and back to bottom: median %.1f ms\n", median(scrollMS));
    return 0;
}
