/*
 * Keeps history entries as lines of JSON in a file until the database has them. historyEntryLine()
 * turns an entry into a line and historyEntryFromLine() turns it back. A THistoryPendingFile
 * claims its file by a lock in the constructor; read() then gathers what that file and files
 * nobody holds still contain, append() adds lines, and replace() rewrites or empties the file.
 * Lines that are no entry, and entries given to setApart(), go to a second file with a reason.
 * Without a claimed file read() returns nothing, and append() and replace() return false.
 */
#include "history/HistoryPendingFile.h"
#include "history/HistoryFiles.h"
#include "history/HistoryNumbers.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QSaveFile>

namespace {

constexpr auto kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;

// Milliseconds since 1970 as text. An invalid time, such as the end of a session that has not
// ended, becomes null.
QJsonValue timeJson(const QDateTime &time)
{
    return time.isValid() ? QJsonValue(QString::number(time.toMSecsSinceEpoch())) : QJsonValue();
}

QDateTime timeFromJson(const QJsonValue &value)
{
    bool ok = false;
    // Null and a missing key give an empty string here, which does not parse, so they come back as
    // an invalid time; "0" stays a valid one.
    const qint64 ms = value.toString().toLongLong(&ok);
    return ok ? QDateTime::fromMSecsSinceEpoch(ms) : QDateTime();
}

// Null and not 0 for no value, so that 0 frames stay distinct from an unknown count.
QJsonValue optionalJson(const std::optional<int> &value)
{
    return value ? QJsonValue(*value) : QJsonValue();
}

std::optional<int> optionalFromJson(const QJsonValue &value)
{
    return value.isDouble() ? std::optional<int>(value.toInt()) : std::nullopt;
}

// Large counts go as text, so that no number is rounded on the way.
QJsonValue countJson(std::int64_t value)
{
    return QString::number(value);
}

std::int64_t countFromJson(const QJsonValue &value)
{
    return value.toString().toLongLong();
}

// The keys have to match those in workingStateFromJson(): one changed on this side only reads as a
// default there, without an error.
QJsonObject workingStateJson(const THistoryWorkingState &state)
{
    const TPresentationSettings &presentation = state.presentation;
    QJsonObject object;
    object[u"taken"] = timeJson(state.takenAt);
    object[u"list"] = state.listPath;
    object[u"sortOrder"] = state.sortOrder;
    object[u"sortAscending"] = state.sortAscending;
    object[u"place"] = state.place;
    object[u"displayMS"] = state.displayTimeMS;
    object[u"locked"] = state.frameLocked;
    object[u"adapt"] = state.adaptDisplayTime;
    object[u"advance"] = state.advanceAfterMark;
    object[u"perExercise"] = state.wordsPerExercise;
    object[u"fixationMark"] = presentation.fixationMark;
    object[u"fixationMarkMS"] = presentation.fixationMarkMS;
    object[u"varyFixationMark"] = presentation.varyFixationMark;
    object[u"mask"] = presentation.mask;
    object[u"maskMS"] = presentation.maskMS;
    object[u"syllableColors"] = presentation.syllableColors;
    object[u"firstSyllableColor"] = countJson(presentation.firstSyllableColor);
    object[u"secondSyllableColor"] = countJson(presentation.secondSyllableColor);
    object[u"shrinkLongWords"] = presentation.shrinkLongWords;
    return object;
}

THistoryWorkingState workingStateFromJson(const QJsonObject &object)
{
    THistoryWorkingState state;
    TPresentationSettings &presentation = state.presentation;
    state.takenAt = timeFromJson(object[u"taken"]);
    state.listPath = object[u"list"].toString();
    state.sortOrder = object[u"sortOrder"].toInt();
    state.sortAscending = object[u"sortAscending"].toBool(true);
    state.place = object[u"place"].toInt();
    // The state starts with its own defaults, and the argument of toInt() hands the default back
    // when the key is missing or holds no number.
    state.displayTimeMS = object[u"displayMS"].toInt(state.displayTimeMS);
    state.frameLocked = object[u"locked"].toBool();
    state.adaptDisplayTime = object[u"adapt"].toBool();
    state.advanceAfterMark = object[u"advance"].toBool();
    state.wordsPerExercise = object[u"perExercise"].toInt(state.wordsPerExercise);
    presentation.fixationMark = object[u"fixationMark"].toBool();
    presentation.fixationMarkMS = object[u"fixationMarkMS"].toInt(presentation.fixationMarkMS);
    presentation.varyFixationMark = object[u"varyFixationMark"].toBool();
    presentation.mask = object[u"mask"].toBool();
    presentation.maskMS = object[u"maskMS"].toInt(presentation.maskMS);
    presentation.syllableColors = object[u"syllableColors"].toBool();
    // Read as 64 bits before narrowing: 4278190080 comes back whole, while it is too large for
    // toInt().
    presentation.firstSyllableColor = std::uint32_t(countFromJson(object[u"firstSyllableColor"]));
    presentation.secondSyllableColor = std::uint32_t(countFromJson(object[u"secondSyllableColor"]));
    presentation.shrinkLongWords = object[u"shrinkLongWords"].toBool(true);
    return state;
}

QJsonObject sessionJson(const THistorySession &session)
{
    QJsonObject object;
    object[u"id"] = session.id;
    object[u"reader"] = session.readerId;
    object[u"start"] = timeJson(session.start);
    object[u"end"] = timeJson(session.end);
    object[u"list"] = session.listFile;
    object[u"startMS"] = session.displayTimeAtStartMS;
    object[u"endMS"] = session.displayTimeAtEndMS;
    object[u"locked"] = session.frameLocked;
    object[u"adapt"] = session.adaptDisplayTime;
    object[u"shown"] = countJson(session.shown);
    object[u"right"] = countJson(session.right);
    object[u"wrong"] = countJson(session.wrong);
    object[u"cutShort"] = countJson(session.cutShort);
    object[u"threshold"] = session.thresholdMS ? QJsonValue(*session.thresholdMS) : QJsonValue();
    if (session.workingState)
        object[u"state"] = workingStateJson(*session.workingState);
    return object;
}

THistorySession sessionFromJson(const QJsonObject &object)
{
    THistorySession session;
    session.id = object[u"id"].toString();
    session.readerId = object[u"reader"].toString();
    session.start = timeFromJson(object[u"start"]);
    session.end = timeFromJson(object[u"end"]);
    session.listFile = object[u"list"].toString();
    session.displayTimeAtStartMS = object[u"startMS"].toInt();
    session.displayTimeAtEndMS = object[u"endMS"].toInt();
    session.frameLocked = object[u"locked"].toBool();
    session.adaptDisplayTime = object[u"adapt"].toBool();
    session.shown = countFromJson(object[u"shown"]);
    session.right = countFromJson(object[u"right"]);
    session.wrong = countFromJson(object[u"wrong"]);
    session.cutShort = countFromJson(object[u"cutShort"]);
    // Null or a missing key leaves the session without a threshold, which is not the same as a
    // threshold of 0.
    if (object[u"threshold"].isDouble())
        session.thresholdMS = object[u"threshold"].toDouble();
    if (object[u"state"].isObject())
        session.workingState = workingStateFromJson(object[u"state"].toObject());
    return session;
}

// The three values that name a flash and its mark. A Mark line holds only these and its kind; for
// a Flash line addFlashDetails() puts the rest beside them.
QJsonObject flashJson(const THistoryFlash &flash)
{
    QJsonObject object;
    object[u"session"] = flash.sessionId;
    object[u"flash"] = QString::number(flash.exerciseFlash);
    object[u"mark"] = int(flash.mark);
    return object;
}

void addFlashDetails(QJsonObject &object, const THistoryFlash &flash)
{
    object[u"at"] = timeJson(flash.shownAt);
    object[u"word"] = flash.word;
    object[u"list"] = flash.listFile;
    object[u"requestedMS"] = flash.requestedMS;
    object[u"onScreenMS"] = flash.onScreenMS;
    object[u"confirmedBy"] = int(flash.confirmedBy);
    object[u"framesPlanned"] = optionalJson(flash.framesPlanned);
    object[u"framesShown"] = optionalJson(flash.framesShown);
    object[u"locked"] = flash.frameLocked;
    object[u"raised"] = flash.prioritiesRaised;
    object[u"cutShort"] = flash.cutShort;
    object[u"didNotFit"] = flash.didNotFit;
}

// Reads Flash and Mark lines alike. A Mark line lacks the details, which come out empty, 0 or
// false, so whoever uses the entry has to go by its kind and take only the session, the flash
// number and the mark from it.
THistoryFlash flashFromJson(const QJsonObject &object)
{
    THistoryFlash flash;
    flash.sessionId = object[u"session"].toString();
    flash.exerciseFlash = object[u"flash"].toString().toULongLong();
    flash.mark = readingMarkFromNumber(object[u"mark"].toInt());
    flash.shownAt = timeFromJson(object[u"at"]);
    flash.word = object[u"word"].toString();
    flash.listFile = object[u"list"].toString();
    flash.requestedMS = object[u"requestedMS"].toInt();
    flash.onScreenMS = object[u"onScreenMS"].toDouble();
    flash.confirmedBy = flashConfirmationFromNumber(object[u"confirmedBy"].toInt());
    flash.framesPlanned = optionalFromJson(object[u"framesPlanned"]);
    flash.framesShown = optionalFromJson(object[u"framesShown"]);
    flash.frameLocked = object[u"locked"].toBool();
    flash.prioritiesRaised = object[u"raised"].toBool();
    flash.cutShort = object[u"cutShort"].toBool();
    flash.didNotFit = object[u"didNotFit"].toBool();
    return flash;
}

} // namespace

QByteArray historyEntryLine(const THistoryEntry &entry)
{
    QJsonObject object;
    switch (entry.kind) {
    case THistoryEntry::TKind::Session:
        object = sessionJson(entry.session);
        object[u"kind"] = QStringLiteral("session");
        break;
    case THistoryEntry::TKind::Flash:
        object = flashJson(entry.flash);
        addFlashDetails(object, entry.flash);
        object[u"kind"] = QStringLiteral("flash");
        break;
    case THistoryEntry::TKind::Mark:
        object = flashJson(entry.flash);
        object[u"kind"] = QStringLiteral("mark");
        break;
    }
    // Compact JSON has no line breaks of its own and escapes those inside a string, so an entry is
    // exactly one line and fileLines() can split at line feeds.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<THistoryEntry> historyEntryFromLine(const QByteArray &line)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QString kind = object[u"kind"].toString();
    THistoryEntry entry;
    if (kind == QLatin1String("session")) {
        entry.kind = THistoryEntry::TKind::Session;
        entry.session = sessionFromJson(object);
    } else if (kind == QLatin1String("flash") || kind == QLatin1String("mark")) {
        entry.kind = kind == QLatin1String("flash") ? THistoryEntry::TKind::Flash
                                                    : THistoryEntry::TKind::Mark;
        entry.flash = flashFromJson(object);
    } else {
        // A kind this program does not know counts as no entry, so read() treats the line like a
        // broken one instead of taking it for something else.
        return std::nullopt;
    }
    return entry;
}

// Verlauf-ausstehend-12ab.jsonl gives Verlauf-abgelehnt-12ab.jsonl in the same folder. A name
// without that word gets it added, test.jsonl giving test-abgelehnt.jsonl, so the result never
// equals the waiting file.
QString historyRefusedPath(const QString &pendingPath)
{
    const QFileInfo info(pendingPath);
    QString base = info.completeBaseName();
    if (base.contains(QLatin1String("ausstehend")))
        base.replace(QLatin1String("ausstehend"), QLatin1String("abgelehnt"));
    else
        base += QStringLiteral("-abgelehnt");
    return info.dir().filePath(base + QStringLiteral(".jsonl"));
}

// The claim on one file of waiting entries: a lock file beside it, held while
// the object lives, that the system gives up with the program that held it.
class THistoryPendingFile::TLock
{
public:
    explicit TLock(const QString &path) : FLockFile(path + QStringLiteral(".lock"))
    {
        // Held for as long as the program runs: only a program that is gone
        // gives it up, never its age.
        FLockFile.setStaleLockTime(0);
    }
    // Does not wait: when another program holds the file, the caller goes on to the next number.
    bool tryLock() { return FLockFile.tryLock(0); }

private:
    QLockFile FLockFile;
};

namespace {

// The files a second, third, ... program keeps beside the first one's.
constexpr int kMostPrograms = 9;

// Number 1 is the path itself; with 2, Verlauf.jsonl becomes Verlauf-2.jsonl. The constructor,
// holdEntries() and read() build their names here, so that they look at the same files.
QString numberedPath(const QString &path, int number)
{
    if (number <= 1)
        return path;
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    return info.dir().filePath(info.completeBaseName() + QStringLiteral("-%1").arg(number) +
                               (suffix.isEmpty() ? QString() : u'.' + suffix));
}

// The lines of a file, each with its line feed removed.
std::vector<QByteArray> fileLines(const QString &path)
{
    std::vector<QByteArray> lines;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        if (line.endsWith('\n'))
            line.chop(1);
        // Blank lines are passed over, so that they count neither as entries nor as broken lines.
        if (!line.trimmed().isEmpty())
            lines.push_back(std::move(line));
    }
    return lines;
}

// Whether the file's last line lacks its line feed.
bool endsInHalfLine(const QString &path)
{
    // Only the last byte is read, however long the file is. An empty or missing file has no half
    // line.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.size() > 0 && file.seek(file.size() - 1) &&
           file.read(1) != "\n";
}

} // namespace

THistoryPendingFile::THistoryPendingFile(QString path)
{
    if (path.isEmpty())
        return;
    // The folder comes first: the lock file lies in it and could not be made without it.
    historyfiles::makePrivateFolder(QFileInfo(path).path());
    for (int number = 1; number <= kMostPrograms; ++number) {
        // The lowest free number wins: while one program holds Verlauf.jsonl, the next gets
        // Verlauf-2.jsonl. FFirstPath keeps the shared name, from which read() finds the other
        // files and refusedPath() the one file of refused entries they all use.
        auto lock = std::make_unique<TLock>(numberedPath(path, number));
        if (lock->tryLock()) {
            FFirstPath = path;
            FPath = numberedPath(path, number);
            FLock = std::move(lock);
            return;
        }
    }
    // Nine programs at once: the entries wait in memory only.
}

// Defined here because TLock is complete only in this file; destroying FLock gives up the claim.
THistoryPendingFile::~THistoryPendingFile() = default;

bool THistoryPendingFile::holdEntries(const QString &path, const QString &earlierPath)
{
    // A missing file has size 0, and so has one emptied by replace(), so the size is enough. No
    // line is read: a file with nothing but a half line counts as well.
    if (!earlierPath.isEmpty() && QFileInfo(earlierPath).size() > 0)
        return true;
    for (int number = 1; number <= kMostPrograms; ++number)
        if (QFileInfo(numberedPath(path, number)).size() > 0)
            return true;
    return false;
}

QString THistoryPendingFile::refusedPath() const
{
    return FFirstPath.isEmpty() ? QString() : historyRefusedPath(FFirstPath);
}

// The order of the result is this file's entries, then those of the numbered files from 1 upwards,
// then those of earlierPath.
std::deque<THistoryEntry> THistoryPendingFile::read(const QString &earlierPath)
{
    std::deque<THistoryEntry> entries;
    if (FPath.isEmpty())
        return entries;
    std::vector<QByteArray> broken;
    const auto take = [&](const std::vector<QByteArray> &lines) {
        for (const QByteArray &line : lines) {
            if (auto entry = historyEntryFromLine(line))
                entries.push_back(std::move(*entry));
            else
                broken.push_back(line);
        }
    };
    take(fileLines(FPath));
    // The own entries are the front of the deque; their number is needed if the rewriting below
    // fails.
    const std::size_t own = entries.size();
    // Files of earlier programs beside this one that none holds now.
    std::vector<QString> taken;
    for (int number = 1; number <= kMostPrograms; ++number) {
        const QString other = numberedPath(FFirstPath, number);
        if (other == FPath || !QFileInfo::exists(other))
            continue;
        TLock lock(other);
        // A refused lock means that a running program still adds lines there, so its file is left
        // alone.
        if (!lock.tryLock())
            continue;
        take(fileLines(other));
        taken.push_back(other);
    }
    if (!earlierPath.isEmpty() && earlierPath != FPath && QFileInfo::exists(earlierPath)) {
        take(fileLines(earlierPath));
        taken.push_back(earlierPath);
    }
    // This comes before replace(), which writes only the entries that could be read and so drops
    // the broken lines from this file.
    if (!broken.empty())
        setApartLines(broken, QStringLiteral("Keine vollständige Zeile (das Programm wurde beim "
                                             "Schreiben beendet)."));
    // The entries taken over are in this file before their own files go.
    if (!taken.empty() || !broken.empty()) {
        // The other files are still there when this fails, so their entries are left out and a
        // later read() can find them again: with 3 own entries and 2 taken over, the first 3 are
        // returned.
        if (!replace(entries))
            return std::deque<THistoryEntry>(entries.begin(), entries.begin() + qsizetype(own));
        for (const QString &other : taken)
            QFile::remove(other);
    }
    return entries;
}
// The file is opened by the first append() and stays open until a write fails or replace()
// rewrites it.
bool THistoryPendingFile::openForAppending()
{
    if (FFile.isOpen())
        return true;
    if (FPath.isEmpty() || !historyfiles::makePrivateFolder(QFileInfo(FPath).path()))
        return false;
    FFile.setFileName(FPath);
    // Unbuffered: a line that could not be written whole is not written again
    // later out of a buffer, behind the next one.
    if (!FFile.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered, kOwnerOnly))
        return false;
    // Whoever wrote last may have stopped in the middle of a line, so the first append() after an
    // opening looks at the end of the file.
    FCheckEnd = true;
    return true;
}

bool THistoryPendingFile::append(const THistoryEntry &entry)
{
    if (!openForAppending())
        return false;
    QByteArray line = historyEntryLine(entry);
    if (FCheckEnd) {
        // A half line at the end (a program killed while writing it, a disk
        // that filled up in the middle of one) stays a line of its own.
        if (endsInHalfLine(FPath))
            line.prepend('\n');
    }
    // Straight to the system: a line is in the file or, after a kill in the
    // middle of it, a half line that read() sets apart.
    if (FFile.write(line) == line.size()) {
        // The file now ends in a whole line, so the next append() need not look.
        FCheckEnd = false;
        return true;
    }
    // Closing makes the next append() open the file anew and check its end: if 20 of 80 bytes were
    // written, they stay a line of their own and do not spoil the next entry.
    FFile.close();
    return false;
}

bool THistoryPendingFile::setApart(const std::vector<THistoryEntry> &entries, const QString &reason)
{
    std::vector<QByteArray> lines;
    lines.reserve(entries.size());
    // The line feed is taken off, as setApartLines() takes bare lines like those from fileLines().
    for (const THistoryEntry &entry : entries)
        lines.push_back(historyEntryLine(entry).trimmed());
    return setApartLines(lines, reason);
}

bool THistoryPendingFile::setApartLines(const std::vector<QByteArray> &lines, const QString &reason)
{
    // Nothing to set apart is a success, and no file is made for it.
    if (lines.empty())
        return true;
    const QString path = refusedPath();
    if (path.isEmpty() || !historyfiles::makePrivateFolder(QFileInfo(path).path()))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered, kOwnerOnly))
        return false;
    const QString now = QDateTime::currentDateTime().toString(Qt::ISODate);
    QByteArray text;
    for (const QByteArray &line : lines) {
        QJsonObject object;
        object[u"reason"] = reason;
        object[u"at"] = now;
        // A line that parses is kept as an object, one of an unknown kind too; a half line would
        // not parse and is kept as text.
        const QJsonDocument entry = QJsonDocument::fromJson(line);
        if (entry.isObject())
            object[u"entry"] = entry.object();
        else
            object[u"line"] = QString::fromUtf8(line);
        text += QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
    }
    // A half line of an earlier failure stays apart from these.
    if (endsInHalfLine(path))
        text.prepend('\n');
    // The lines go out in one write. If only a part gets written, the result is false, and the
    // next call keeps the remains apart from its own lines.
    return file.write(text) == text.size();
}

bool THistoryPendingFile::replace(const std::deque<THistoryEntry> &entries)
{
    if (FPath.isEmpty())
        return false;
    // The short way once the database has them all: the open file is cut to nothing and stays
    // open. As it was opened for appending, the next line starts at its new end.
    if (entries.empty() && FFile.isOpen())
        return FFile.resize(0);
    // commit() puts a new file in the place of the old one; a handle left open would not write
    // into it.
    FFile.close();
    // A missing file holds no entries already, so none is made.
    if (entries.empty() && !QFileInfo::exists(FPath))
        return true;
    QByteArray text;
    for (const THistoryEntry &entry : entries)
        text += historyEntryLine(entry);
    // Unbuffered: a write the disk refuses fails here, not unnoticed in commit().
    QSaveFile file(FPath);
    // The rights are set before the text is written, so that no entry lies in a file others can
    // read.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
        !file.setPermissions(kOwnerOnly))
        return false;
    if (file.write(text) != text.size()) {
        file.cancelWriting();
        return false;
    }
    // Until here the text is in a temporary file, which commit() puts in the place of the old one.
    // A failure before that leaves the old entries as they were.
    return file.commit();
}
