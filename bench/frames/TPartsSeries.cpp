/*
 * Prints the series with mark, word and mask to standard output as text tables, one row per
 * series. The figures come from the series' own methods, which work them out of its flashes on
 * each call. A heading is printed when desktop, load or timing differs from the row before, so the
 * caller passes the series of one group next to each other.
 */
#include "TPartsSeries.h"

#include <QTextStream>

void printPartsTables(const std::vector<TPartsSeries> &all, int markMs, int maskMs)
{
    QTextStream out(stdout);
    out << "\nWith the fixation mark (" << markMs << " ms) and the mask (" << maskMs
        << " ms): refreshes of each part\n";
    QString title;
    for (const TPartsSeries &series : all) {
        const QString seriesTitle = series.desktop + QStringLiteral(", ") + series.load +
                                    QStringLiteral(", ") + series.timing;
        // The title starts empty while a series title holds at least its separators, so the first
        // series gets a heading too.
        if (seriesTitle != title) {
            title = seriesTitle;
            out << "\n"
                << title << "\n"
                << QStringLiteral("%1 %2 %3 %4  %5 %6 %7 %8 %9\n")
                       .arg(QStringLiteral("requested"), 9)
                       .arg(QStringLiteral("mark/word/mask"), 14)
                       .arg(QStringLiteral("count"), 5)
                       .arg(QStringLiteral("exact"), 5)
                       .arg(QStringLiteral("mark"), -14)
                       .arg(QStringLiteral("word"), -14)
                       .arg(QStringLiteral("mask"), -14)
                       .arg(QStringLiteral("agree"), 5)
                       .arg(QStringLiteral("target"), 6);
        }
        const int counted = series.counted();
        const int agreeing = series.agreeing();
        // Met needs at least one counted flash, each of them exact, and the program's agreement
        // unless that is unknown (-1). With 30 counted, 30 exact and 29 agreeing the row reads
        // MISSED.
        const bool met =
            counted > 0 && series.exact() == counted && (agreeing < 0 || agreeing == counted);
        // The widths repeat those of the heading, so change both together. A negative width pads
        // on the right.
        out << QStringLiteral("%1 %2 %3 %4  %5 %6 %7 %8 %9\n")
                   .arg(QStringLiteral("%1 ms").arg(series.requestedMs), 9)
                   .arg(QStringLiteral("%1/%2/%3")
                            .arg(series.expected[0])
                            .arg(series.expected[1])
                            .arg(series.expected[2]),
                        14)
                   .arg(counted, 5)
                   .arg(series.exact(), 5)
                   .arg(series.distribution(0), -14)
                   .arg(series.distribution(1), -14)
                   .arg(series.distribution(2), -14)
                   .arg(agreeing < 0 ? QStringLiteral("-") : QString::number(agreeing), 5)
                   .arg(met ? QStringLiteral("met") : QStringLiteral("MISSED"), 6);
    }
    out << "\nmark/word/mask: the refreshes each part should last (the nearest whole number); "
           "count: flashes seen from start to end with the monitor on time; exact: those with "
           "every part its refreshes; mark, word, mask: how many flashes lasted how many "
           "refreshes (\"?\": parts not told apart); agree: flashes whose word the program "
           "counted as the monitor did (\"-\": the counter timing on a plain X server counts "
           "milliseconds).\n";
}
