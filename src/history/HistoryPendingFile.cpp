#include "history/HistoryPendingFile.h"
#include "history/HistoryFiles.h"
#include "history/HistoryNumbers.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {

constexpr auto kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;

QJsonValue timeJson(const QDateTime &time)
{
    return time.isValid() ? QJsonValue(QString::number(time.toMSecsSinceEpoch())) : QJsonValue();
}

QDateTime timeFromJson(const QJsonValue &value)
{
    bool ok = false;
    const qint64 ms = value.toString().toLongLong(&ok);
    return ok ? QDateTime::fromMSecsSinceEpoch(ms) : QDateTime();
}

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
    if (object[u"threshold"].isDouble())
        session.thresholdMS = object[u"threshold"].toDouble();
    return session;
}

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
        return std::nullopt;
    }
    return entry;
}

THistoryPendingFile::THistoryPendingFile(QString path) : FPath(std::move(path)) {}

std::deque<THistoryEntry> THistoryPendingFile::read() const
{
    std::deque<THistoryEntry> entries;
    QFile file(FPath);
    if (FPath.isEmpty() || !file.open(QIODevice::ReadOnly))
        return entries;
    while (!file.atEnd()) {
        if (auto entry = historyEntryFromLine(file.readLine()))
            entries.push_back(std::move(*entry));
    }
    return entries;
}

bool THistoryPendingFile::openForAppending()
{
    if (FFile.isOpen())
        return true;
    if (FPath.isEmpty() || !historyfiles::makePrivateFolder(QFileInfo(FPath).path()))
        return false;
    FFile.setFileName(FPath);
    return FFile.open(QIODevice::WriteOnly | QIODevice::Append, kOwnerOnly);
}

bool THistoryPendingFile::append(const THistoryEntry &entry)
{
    if (!openForAppending())
        return false;
    const QByteArray line = historyEntryLine(entry);
    // Unbuffered to the system: a line is in the file or, after a kill in the
    // middle of it, a half line that read() passes over.
    return FFile.write(line) == line.size() && FFile.flush();
}

bool THistoryPendingFile::replace(const std::deque<THistoryEntry> &entries)
{
    if (FPath.isEmpty())
        return false;
    if (entries.empty() && FFile.isOpen())
        return FFile.resize(0);
    FFile.close();
    if (entries.empty() && !QFileInfo::exists(FPath))
        return true;
    QSaveFile file(FPath);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(kOwnerOnly))
        return false;
    for (const THistoryEntry &entry : entries)
        file.write(historyEntryLine(entry));
    return file.commit();
}
