/*
 * Turns a reader's sessions and flashes into a German report with facts, summary sentences, table
 * rows, the lists used and the words most often read wrong. countedReaderSessions() and
 * flashesOfSessions() fetch the data from the store; makeHistoryReport() works on what it is given
 * and does not touch the store. The sessions have to come oldest first, because the first and the
 * last of them give the days and the change of the threshold in the summary. Two more functions
 * keep the names of practice and therapist in an INI file.
 */
#include "history/HistoryReport.h"

#include "core/FlashRecordText.h"
#include "core/IniFile.h"
#include "history/HistoryText.h"

#include <QHash>
#include <QLocale>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

// A fixed locale and not the system's, so that 1234 reads 1.234 and 0.3 reads 0,3 on every
// computer.
const QLocale &german()
{
    static const QLocale locale(QLocale::German, QLocale::Germany);
    return locale;
}

QString dayText(const QDate &day)
{
    return german().toString(day, QStringLiteral("dd.MM.yyyy"));
}

QString numberText(qint64 value)
{
    return german().toString(qlonglong(value));
}

// "1 Wort", "40 Wörter".
QString counted(qint64 value, const QString &one, const QString &many)
{
    return numberText(value) + QLatin1Char(' ') + (value == 1 ? one : many);
}

// Rounded to whole milliseconds: 79.6 gives 80 ms.
QString msText(double ms)
{
    return numberText(qRound64(ms)) + QStringLiteral(" ms");
}

QString percentText(double percent)
{
    return german().toString(percent, 'f', 0) + QStringLiteral(" %");
}

// Both end days belong to the period. Only the start counts: a session from 23:50 to 0:10 belongs
// to the day it began.
bool inPeriod(const THistorySession &session, const THistoryReportPeriod &period)
{
    const QDate day = session.start.date();
    return day >= period.from && day <= period.to;
}

// Compares the first and the last session that have a threshold; those between them play no part.
// There are four outcomes: no threshold, a single one, two that read the same, and a rise or fall.
QString thresholdSentence(const std::vector<THistorySession> &sessions)
{
    const THistorySession *first = nullptr;
    const THistorySession *last = nullptr;
    for (const THistorySession &session : sessions) {
        if (!session.thresholdMS)
            continue;
        if (!first)
            first = &session;
        last = &session;
    }
    if (!first)
        return QStringLiteral("Eine Schwelle war in keiner Sitzung bestimmbar (sie braucht sechs "
                              "Umkehrpunkte der angepassten Anzeigedauer).");
    // One pointer for both means that a single session has a threshold. Its day is left out when
    // it is the only session, since the first sentence of the summary names that day already.
    if (first == last) {
        if (sessions.size() == 1)
            return QStringLiteral("Die Schwelle lag bei %1.").arg(msText(*first->thresholdMS));
        return QStringLiteral("Die Schwelle war nur am %1 bestimmbar: %2.")
            .arg(dayText(first->start.date()), msText(*first->thresholdMS));
    }
    const double from = *first->thresholdMS;
    const double to = *last->thresholdMS;
    const QString fromDay = dayText(first->start.date());
    const QString toDay = dayText(last->start.date());
    // Compared as they are printed: 79.9 and 80.2 both read 80 ms, and no rise is reported between
    // two equal figures.
    if (qRound64(from) == qRound64(to))
        return QStringLiteral("Die Schwelle lag am %1 und am %2 bei %3.")
            .arg(fromDay, toDay, msText(to));
    // Taken from the unrounded values and relative to the first: 120 and then 90 gives -25,
    // printed as a fall of 25 %. From 100.4 to 100.6 it is about 0.2, which gets one decimal. The
    // figure is made without its sign, which is put before it below.
    const double change = 100.0 * (to - from) / from;
    // Less than a whole per cent still has its sign and a figure that is not 0.
    const QString figure = std::abs(change) < 0.5 ? german().toString(std::abs(change), 'f', 1)
                                                  : numberText(qRound64(std::abs(change)));
    return QStringLiteral("Die Schwelle %1 von %2 am %3 auf %4 am %5 (%6%7 %).")
        .arg(to < from ? QStringLiteral("sank") : QStringLiteral("stieg"), msText(from), fromDay,
             msText(to), toDay, to < from ? QStringLiteral("−") : QStringLiteral("+"), figure);
}

// Needs at least one session for front() and back(); makeHistoryReport() returns earlier when
// there is none.
QStringList summary(const QString &reader, const std::vector<THistorySession> &sessions)
{
    qint64 shown = 0, right = 0, wrong = 0, cutShort = 0;
    int unended = 0;
    for (const THistorySession &session : sessions) {
        shown += session.shown;
        right += session.right;
        wrong += session.wrong;
        cutShort += session.cutShort;
        // The last sentence says that such a session's values are counted from its words, which
        // holds when the sessions come from countedReaderSessions().
        if (!session.end.isValid())
            ++unended;
    }
    QStringList sentences;
    const QString words = shown == 0
                              ? QStringLiteral("noch kein Wort")
                              : counted(shown, QStringLiteral("Wort"), QStringLiteral("Wörter"));
    const QDate first = sessions.front().start.date();
    const QDate last = sessions.back().start.date();
    // One arg() call puts in all the texts together, so a reader's name that contains %2 is not
    // itself replaced.
    if (sessions.size() == 1)
        sentences << QStringLiteral("In einer Sitzung am %1 las %2 %3.")
                         .arg(dayText(first), reader, words);
    else
        sentences << QStringLiteral("In %1 Sitzungen vom %2 bis zum %3 las %4 %5.")
                         .arg(numberText(qint64(sessions.size())), dayText(first), dayText(last),
                              reader, words);
    // Keeps the division below from a zero. Words without a mark do not enter the share: of 40
    // shown, 30 right and 8 wrong give 30 of 38, printed as 79 %.
    if (right + wrong == 0)
        sentences << QStringLiteral("Bewertet wurde kein Wort.");
    else
        sentences << QStringLiteral("Von %1 richtig gelesen: ein Anteil richtig von %2.")
                         .arg(right + wrong == 1
                                  ? QStringLiteral("einem bewerteten Wort wurde %1").arg(right)
                                  : QStringLiteral("%1 bewerteten Wörtern wurden %2")
                                        .arg(numberText(right + wrong), numberText(right)),
                              percentText(100.0 * double(right) / double(right + wrong)));
    sentences << thresholdSentence(sessions);
    if (cutShort > 0)
        sentences << QStringLiteral("%1 vor Ablauf der Anzeigedauer vom Bildschirm genommen "
                                    "(abgebrochen); %2 Bewertung änderte die Anzeigedauer nicht.")
                         .arg(cutShort == 1
                                  ? QStringLiteral("1 Wort wurde")
                                  : numberText(cutShort) + QStringLiteral(" Wörter wurden"),
                              cutShort == 1 ? QStringLiteral("seine") : QStringLiteral("ihre"));
    if (unended > 0)
        sentences << QStringLiteral(
                         "%1 nicht regulär beendet (sie lief noch, oder das Programm "
                         "wurde abgebrochen); ihre Werte sind aus ihren Wörtern gezählt.")
                         .arg(unended == 1
                                  ? QStringLiteral("Eine Sitzung ist")
                                  : numberText(unended) + QStringLiteral(" Sitzungen sind"));
    return sentences;
}

THistoryReportRow rowOf(const THistorySession &session)
{
    THistoryReportRow row;
    row.date = german().toString(session.start, QStringLiteral("dd.MM.yyyy HH:mm"));
    row.list = session.listFile.isEmpty() ? QStringLiteral("–") : session.listFile;
    row.words = numberText(session.shown);
    row.shareRight = sessionShareRightText(session);
    row.threshold = sessionThresholdText(session);
    row.startTime = numberText(session.displayTimeAtStartMS);
    // An end of 0 or less is no display time, so a dash stands in the table and not a number.
    row.endTime = session.displayTimeAtEndMS > 0 ? numberText(session.displayTimeAtEndMS)
                                                 : QStringLiteral("–");
    row.timing = flashTimingName(session.frameLocked);
    return row;
}

} // namespace

// The share among the marked words, in per cent. Nothing when none was marked, so that 0 always
// means that the marked words were all wrong.
std::optional<double> sessionShareRight(const THistorySession &session)
{
    if (session.right + session.wrong <= 0)
        return std::nullopt;
    return 100.0 * double(session.right) / double(session.right + session.wrong);
}

QString sessionShareRightText(const THistorySession &session)
{
    const std::optional<double> share = sessionShareRight(session);
    if (!share)
        return QStringLiteral("–");
    return QLocale(QLocale::German, QLocale::Germany).toString(*share, 'f', 0) +
           QStringLiteral(" %");
}

QString sessionThresholdText(const THistorySession &session)
{
    return session.thresholdMS
               ? QLocale(QLocale::German, QLocale::Germany).toString(*session.thresholdMS, 'f', 1)
               : QStringLiteral("–");
}

THistoryReportPeriod lastSessionsPeriod(const std::vector<THistorySession> &sessions, int count)
{
    // A session without a word (one just begun) is not one of them.
    std::vector<const THistorySession *> read;
    for (const THistorySession &session : sessions)
        if (session.shown > 0)
            read.push_back(&session);
    // Without a single word read the period has no days of its own, and the default one is
    // returned.
    if (read.empty())
        return {};
    // With count 2 and sessions of 5, 0, 8 and 3 words, read holds three and first is 1: the
    // period runs from the day of the 8 words to the day of the 3.
    const std::size_t first = read.size() > std::size_t(count) ? read.size() - count : 0;
    // Only days are returned, so sessionsInPeriod() can find more than count sessions with them,
    // for instance an earlier one on the first day.
    return {read[first]->start.date(), read.back()->start.date()};
}

std::vector<THistorySession> sessionsInPeriod(const std::vector<THistorySession> &sessions,
                                              const THistoryReportPeriod &period)
{
    std::vector<THistorySession> chosen;
    for (const THistorySession &session : sessions)
        if (inPeriod(session, period))
            chosen.push_back(session);
    return chosen;
}

std::vector<THistorySession> countedReaderSessions(THistoryStore &store, const QString &readerId)
{
    std::vector<THistorySession> sessions = store.sessions(readerId);
    // A failed read shows in the store's status and not in the list, so the status is asked after
    // each read.
    if (store.status().state != THistoryStatus::TState::Ready)
        return sessions;
    // A session that never ended (the program was killed, or it runs now) has no
    // counts of its own yet.
    for (THistorySession &session : sessions) {
        if (!session.end.isValid()) {
            // The counts go into the copy returned here; the store is only read.
            session = sessionCountedFromFlashes(session, store.flashes(session.id));
            // The sessions after this one stay without counts then; the caller can tell by the
            // store's status.
            if (store.status().state != THistoryStatus::TState::Ready)
                break;
        }
    }
    return sessions;
}

std::vector<THistoryFlash> flashesOfSessions(THistoryStore &store,
                                             const std::vector<THistorySession> &sessions)
{
    std::vector<THistoryFlash> flashes;
    for (const THistorySession &session : sessions) {
        std::vector<THistoryFlash> own = store.flashes(session.id);
        // Asked before the flashes are added, so that the result of a failed read is left out.
        // Those of the sessions before it are still returned, and only the status tells that some
        // are missing.
        if (store.status().state != THistoryStatus::TState::Ready)
            break;
        flashes.insert(flashes.end(), std::make_move_iterator(own.begin()),
                       std::make_move_iterator(own.end()));
    }
    return flashes;
}

QStringList historyReportColumnTitles()
{
    return {QStringLiteral("Datum"),
            QStringLiteral("Liste"),
            QStringLiteral("Wörter"),
            QStringLiteral("Anteil richtig"),
            QStringLiteral("Schwelle (ms)"),
            QStringLiteral("Dauer zu Beginn (ms)"),
            QStringLiteral("Dauer am Ende (ms)"),
            QStringLiteral("Zeitmessung")};
}

THistoryReport makeHistoryReport(const THistoryReportRequest &request,
                                 const std::vector<THistorySession> &sessions,
                                 const std::vector<THistoryFlash> &flashes)
{
    THistoryReport report;
    report.title = QStringLiteral("Bericht zum Lesetraining: %1").arg(request.readerName);
    const QString period = request.period.from == request.period.to
                               ? dayText(request.period.from)
                               : QStringLiteral("%1 bis %2")
                                     .arg(dayText(request.period.from), dayText(request.period.to));
    report.facts << QStringLiteral("Zeitraum: %1").arg(period)
                 << QStringLiteral("Ausgestellt am: %1").arg(dayText(request.issued));
    // A name that is empty or only spaces gets no line, so that no label stands there without a
    // value.
    if (!request.practice.trimmed().isEmpty())
        report.facts << QStringLiteral("Praxis: %1").arg(request.practice.trimmed());
    if (!request.therapist.trimmed().isEmpty())
        report.facts << QStringLiteral("Therapeutin: %1").arg(request.therapist.trimmed());
    report.remarks = request.remarks.trimmed();
    report.footer = request.program;
    // The caller may pass all sessions of the reader: what follows uses only those of the period.
    report.sessions = sessionsInPeriod(sessions, request.period);
    // Title, facts, remarks and footer are set by now, so a period without sessions still gives a
    // report, with one sentence and no rows.
    if (report.sessions.empty()) {
        report.summary << (request.period.from == request.period.to
                               ? QStringLiteral("Von %1 gab es am %2 keine Sitzung.")
                                     .arg(request.readerName, dayText(request.period.from))
                               : QStringLiteral("Von %1 gab es vom %2 bis zum %3 keine Sitzung.")
                                     .arg(request.readerName, dayText(request.period.from),
                                          dayText(request.period.to)));
        return report;
    }
    report.summary = summary(request.readerName, report.sessions);

    QSet<QString> ids;
    // Leads from a list file to its place in report.lists, which keeps the order of first use. An
    // index stays right when push_back() moves the vector's elements; a pointer would not.
    QHash<QString, int> listIndex;
    for (const THistorySession &session : report.sessions) {
        ids.insert(session.id);
        report.rows.push_back(rowOf(session));
        const auto found = listIndex.constFind(session.listFile);
        if (found == listIndex.constEnd()) {
            listIndex.insert(session.listFile, int(report.lists.size()));
            report.lists.push_back({session.listFile, 1});
        } else {
            ++report.lists[std::size_t(*found)].sessions;
        }
    }

    QHash<QString, int> wrong;
    // Flashes of sessions outside the period are passed over by their id. Words count as they are
    // spelled: Weg and weg are two.
    for (const THistoryFlash &flash : flashes)
        if (flash.mark == TReadingMark::Wrong && ids.contains(flash.sessionId))
            ++wrong[flash.word];
    for (auto word = wrong.constBegin(); word != wrong.constEnd(); ++word)
        report.wrongWords.push_back({word.key(), word.value()});
    // The hash yields its words in no fixed order, so the comparison must leave no ties: higher
    // count first, then the alphabet without regard to case, then the exact spelling. Haus 3, Rad
    // 5 and Baum 3 come out as Rad, Baum, Haus.
    std::sort(report.wrongWords.begin(), report.wrongWords.end(),
              [](const THistoryWordCount &a, const THistoryWordCount &b) {
                  if (a.count != b.count)
                      return a.count > b.count;
                  const int folded = a.word.compare(b.word, Qt::CaseInsensitive);
                  return folded != 0 ? folded < 0 : a.word < b.word;
              });
    // Cut after the sorting, so that the most frequent words stay; among equal counts at the edge
    // the alphabet decides.
    if (report.wrongWords.size() > std::size_t(kReportWrongWords))
        report.wrongWords.resize(std::size_t(kReportWrongWords));
    return report;
}

std::optional<THistoryReportNames> readHistoryReportNames(const TIniFile &ini,
                                                          const QString &section)
{
    // A value no user types: a key the file does not have.
    const QString missing = QStringLiteral("\x01");
    // The default tells a missing key from one stored empty. Nothing is returned only when both
    // keys are missing; if just one is, its name comes back empty.
    const QString practice = ini.readString(section, QStringLiteral("ReportPractice"), missing);
    const QString therapist = ini.readString(section, QStringLiteral("ReportTherapist"), missing);
    if (practice == missing && therapist == missing)
        return std::nullopt;
    return THistoryReportNames{practice == missing ? QString() : practice,
                               therapist == missing ? QString() : therapist};
}

void writeHistoryReportNames(TIniFile &ini, const QString &section,
                             const THistoryReportNames &names)
{
    // Both names are written, empty ones too, because the reading treats an empty value
    // differently from a missing key.
    ini.writeString(section, QStringLiteral("ReportPractice"), names.practice);
    ini.writeString(section, QStringLiteral("ReportTherapist"), names.therapist);
}
