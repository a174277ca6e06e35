/*
 * Supplies the benchmarks with a history database to read: an existing file is searched for the
 * reader by name, a missing one is filled with generated sessions and flashes. The options must be
 * added to the parser before it processes the command line, and prepare() must succeed before the
 * path and reader id are used. The reader's name links both ways in, since filling writes it and a
 * later run finds the id by it.
 */
#include "HistoryBenchData.h"

#include "history/HistoryStore.h"
#include "history/TSqlHistoryStore.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>
#include <cstdio>

namespace historybench {

const QString kReaderName = QStringLiteral("Viel Verlauf");

double median(std::vector<double> values)
{
    // Sorts its own copy, so the caller's measurements keep their order. An even count gives the
    // upper of the two middle values: 1, 2, 3, 4 gives 3.
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

namespace {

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
        // The main reader keeps the id already handed to the caller, which the sessions below
        // refer to; the other two get ids of their own and no sessions.
        other.id = name == reader.name ? reader.id : newId();
        other.name = name;
        if (!store.addReader(other))
            return false;
    }
    // One session a day, the last one starting a day ago: 1000 sessions start from 1000 days ago
    // up to yesterday.
    const QDateTime first = QDateTime::currentDateTime().addDays(-sessionCount);
    // Integer division drops the remainder: 1050 flashes in 100 sessions give 10 each, 1000 in
    // all. The session count must not be 0; prepare() passes at least 1.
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
        // Each session and its flashes form one batch, committed after the last flash.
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
            // Flashes 0, 3, 6 and so on are marked wrong, so every run fills in the same pattern
            // of marks.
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

THistoryBenchOptions::THistoryBenchOptions()
    : flashes(QStringLiteral("flashes"), QStringLiteral("Flashes."), QStringLiteral("n"),
              QStringLiteral("100000")),
      sessions(QStringLiteral("sessions"), QStringLiteral("Sessions."), QStringLiteral("n"),
               QStringLiteral("1000")),
      runs(QStringLiteral("runs"), QStringLiteral("Runs."), QStringLiteral("n"),
           QStringLiteral("5")),
      file(QStringLiteral("file"), QStringLiteral("The database file (filled when missing)."),
           QStringLiteral("path"))
{
}

void THistoryBenchOptions::addTo(QCommandLineParser &parser) const
{
    parser.addOptions({flashes, sessions, runs, file});
}

bool TBenchHistory::prepare(const QCommandLineParser &parser, const THistoryBenchOptions &options)
{
    // Text that is not a number converts to 0 and so becomes one run, which leaves the medians at
    // least one value.
    FRuns = std::max(1, parser.value(options.runs).toInt());
    if (parser.isSet(options.file)) {
        FPath = parser.value(options.file);
    } else {
        // Held as a member because the folder is deleted with its QTemporaryDir, and the database
        // must outlast this call.
        FFolder = std::make_unique<QTemporaryDir>();
        FPath = FFolder->filePath(QStringLiteral("Verlauf.sqlite"));
    }
    if (QFileInfo::exists(FPath)) {
        // A file of an earlier run: its reader with many flashes.
        THistoryConnection connection;
        connection.localPath = FPath;
        for (const THistoryReader &reader :
             openHistoryStore(connection, QStringLiteral("find"))->readers()) {
            if (reader.name == kReaderName)
                FReaderId = reader.id;
        }
        // Without the reader's id there is nothing to measure, so a file lacking that name is
        // refused and not filled.
        if (FReaderId.isEmpty()) {
            std::fprintf(stderr, "%s holds no reader \"%s\"\n", qPrintable(FPath),
                         qPrintable(kReaderName));
            return false;
        }
        return true;
    }
    QElapsedTimer timer;
    timer.start();
    if (!fill(FPath, std::max(1, parser.value(options.sessions).toInt()),
              parser.value(options.flashes).toInt(), &FReaderId)) {
        std::fprintf(stderr, "filling the history failed\n");
        return false;
    }
    // Nanoseconds to seconds. The time includes opening and closing the store, as both happen
    // inside fill().
    FFillS = timer.nsecsElapsed() / 1e9;
    return true;
}

} // namespace historybench
