#pragma once

// A reader's progress report for a period ("Bericht…"), without a window: which
// sessions a period holds, the summary's sentences, the table of sessions, the
// words read wrong most often and the lists used. A layout class paints it.

#include "history/HistoryStore.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class TIniFile;

// Right among the session's marked words, in per cent; nothing while none is marked.
std::optional<double> sessionShareRight(const THistorySession &session);
// The share as the history shows it ("67 %"), "–" without a marked word.
QString sessionShareRightText(const THistorySession &session);
// The threshold in milliseconds ("180,5"), "–" while it cannot be told.
QString sessionThresholdText(const THistorySession &session);

// Both days included.
struct THistoryReportPeriod
{
    QDate from;
    QDate to;
};

// The days of the last `count` sessions with words (sessions oldest first); both
// invalid when there is none.
THistoryReportPeriod lastSessionsPeriod(const std::vector<THistorySession> &sessions,
                                        int count = 10);
// The sessions that started on a day of the period, oldest first.
std::vector<THistorySession> sessionsInPeriod(const std::vector<THistorySession> &sessions,
                                              const THistoryReportPeriod &period);

// The reader's sessions as the history window shows them: oldest first, one that
// never ended counted from its flashes. Stops at a failing read (status() says why).
std::vector<THistorySession> countedReaderSessions(THistoryStore &store, const QString &readerId);
// The flashes of the sessions, in the sessions' order. Stops at a failing read.
std::vector<THistoryFlash> flashesOfSessions(THistoryStore &store,
                                             const std::vector<THistorySession> &sessions);

// What the user gives for a report beside the period.
struct THistoryReportRequest
{
    QString readerName;
    THistoryReportPeriod period;
    QString practice;
    QString therapist;
    QString remarks;
    QDate issued;
    // The program's name and version, for the footer.
    QString program;
};

// One session as the report's table shows it.
struct THistoryReportRow
{
    QString date;
    QString list;
    QString words;
    QString shareRight;
    QString threshold;
    QString startTime;
    QString endTime;
    QString timing;
};

struct THistoryWordCount
{
    QString word;
    int count = 0;
};

struct THistoryListUse
{
    QString listFile;
    int sessions = 0;
};

struct THistoryReport
{
    QString title;
    // "Zeitraum: 09.10.2026 bis 11.12.2026", "Ausgestellt am: …", the practice
    // and the therapist when given.
    QStringList facts;
    // The summary, a paragraph each; for a period without a session the one
    // sentence that says so.
    QStringList summary;
    // The period's sessions, oldest first (for the chart).
    std::vector<THistorySession> sessions;
    std::vector<THistoryReportRow> rows;
    // The words read wrong most often, most often first.
    std::vector<THistoryWordCount> wrongWords;
    std::vector<THistoryListUse> lists;
    QString remarks;
    QString footer;
    bool hasSessions() const { return !sessions.empty(); }
};

// The column titles of the table of sessions, in the order of THistoryReportRow.
QStringList historyReportColumnTitles();

// sessions: the reader's sessions as countedReaderSessions() gives them (those
// outside the period are left out); flashes: theirs (others are left out).
THistoryReport makeHistoryReport(const THistoryReportRequest &request,
                                 const std::vector<THistorySession> &sessions,
                                 const std::vector<THistoryFlash> &flashes);

// How many of the words read wrong most often the report lists.
inline constexpr int kReportWrongWords = 15;

// The names the report dialog remembers, kept in the settings file
// (ReportPractice, ReportTherapist, after the keys before them).
struct THistoryReportNames
{
    QString practice;
    QString therapist;
};
// Nothing when the file has neither key.
std::optional<THistoryReportNames> readHistoryReportNames(const TIniFile &ini,
                                                          const QString &section);
void writeHistoryReportNames(TIniFile &ini, const QString &section,
                             const THistoryReportNames &names);
