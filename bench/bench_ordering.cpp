// Times the orderings on a large word list, by default the German dictionary of
// the wngerman package (356,010 words):  bench_ordering [word-list file]
// Each ordering starts from the file order, with the run's generator. The first
// one also pays for warming up (memory, collation data); it is measured once more
// at the end.

#include "core/CommandError.h"
#include "core/ProgramRandom.h"
#include "core/WordList.h"
#include "core/WordListFile.h"
#include "core/WordOrdering.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <ctime>
#include <functional>

namespace {

void measure(const char *name, const QByteArray &text,
             const std::function<void(TWordList &)> &order)
{
    TWordList list;
    list.setText(text);
    QElapsedTimer timer;
    const std::clock_t processorStart = std::clock();
    timer.start();
    order(list);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    // Processor time as well: on a busy machine it shows what the ordering itself costs.
    const double processorSeconds = double(std::clock() - processorStart) / CLOCKS_PER_SEC;
    std::printf("%-24s %7.3f s elapsed, %7.3f s processor  (%d words)\n", name, seconds,
                processorSeconds, list.count());
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QString path =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/usr/share/dict/ngerman");
    QByteArray text;
    try {
        text = readWordListFile(path);
    } catch (const TCommandError &error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    }
    std::mt19937 &generator = programRandom();
    std::printf("%s, collation %s\n", qPrintable(path),
                qPrintable(QLocale::system().collation().name()));
    measure("alphabetical ascending", text,
            [&](TWordList &list) { SortAlphabetical(list, true, generator); });
    measure("alphabetical descending", text,
            [&](TWordList &list) { SortAlphabetical(list, false, generator); });
    measure("length ascending", text,
            [&](TWordList &list) { SortByLength(list, true, generator); });
    measure("length descending", text,
            [&](TWordList &list) { SortByLength(list, false, generator); });
    measure("shuffle", text, [&](TWordList &list) { ShuffleWords(list, generator); });
    measure("alphabetical ascending", text,
            [&](TWordList &list) { SortAlphabetical(list, true, generator); });
    return 0;
}
