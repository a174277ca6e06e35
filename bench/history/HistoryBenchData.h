#pragma once

// The history both benchmarks read: one reader ("Viel Verlauf") with many
// flashes in many sessions, and two more readers beside them, in a local
// database; and the options they share to say how large and where.

#include <QCommandLineOption>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <vector>

class QCommandLineParser;

namespace historybench {

extern const QString kReaderName;

double median(std::vector<double> values);

// --flashes, --sessions, --runs and --file.
struct THistoryBenchOptions
{
    QCommandLineOption flashes;
    QCommandLineOption sessions;
    QCommandLineOption runs;
    QCommandLineOption file;

    THistoryBenchOptions();
    void addTo(QCommandLineParser &parser) const;
};

// The history the options name: the file given, filled when it does not exist
// yet, or a temporary one filled now (removed with the object).
class TBenchHistory
{
public:
    // False (and a message on standard error) when it cannot be had.
    bool prepare(const QCommandLineParser &parser, const THistoryBenchOptions &options);

    QString path() const { return FPath; }
    QString readerId() const { return FReaderId; }
    // Seconds filling took; 0 for a file of an earlier run.
    double fillSeconds() const { return FFillS; }
    int runs() const { return FRuns; }

private:
    std::unique_ptr<QTemporaryDir> FFolder;
    QString FPath;
    QString FReaderId;
    double FFillS = 0;
    int FRuns = 1;
};

} // namespace historybench
