#include "platform/RealtimeKit.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <sys/resource.h>

namespace platform::realtimekit {

namespace {

const QString kService = QStringLiteral("org.freedesktop.RealtimeKit1");
const QString kPath = QStringLiteral("/org/freedesktop/RealtimeKit1");
const QString kInterface = QStringLiteral("org.freedesktop.RealtimeKit1");
const QString kConnectionName = QStringLiteral("tarvenau-realtimekit");

// The request comes before the word is drawn, so it delays the word's appearance
// and never its display time. The service answers within a millisecond or two;
// one that takes longer than this is treated as missing.
constexpr int kTimeoutMs = 250;

// Errors that mean nobody will answer; any other error is a refusal of this one
// request (the service's limits, the policy), and the next flash asks again.
bool meansMissing(const QDBusMessage &reply)
{
    static const QStringList missing{
        QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"),
        QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner"),
        QStringLiteral("org.freedesktop.DBus.Error.NoReply"),
        QStringLiteral("org.freedesktop.DBus.Error.Timeout"),
        QStringLiteral("org.freedesktop.DBus.Error.TimedOut"),
        QStringLiteral("org.freedesktop.DBus.Error.Disconnected"),
        QStringLiteral("org.freedesktop.DBus.Error.NoServer"),
        QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
        QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"),
    };
    return missing.contains(reply.errorName());
}

class TService
{
public:
    bool raise(std::int64_t threadId, int nice)
    {
        QMutexLocker lock(&FMutex);
        if (!FMissing && !FMinNice)
            lookUp();
        if (FMissing)
            return false;
        const int asked = std::max(nice, *FMinNice);
        QDBusMessage request = QDBusMessage::createMethodCall(
            kService, kPath, kInterface, QStringLiteral("MakeThreadHighPriority"));
        request << QVariant::fromValue(static_cast<quint64>(threadId))
                << QVariant::fromValue(static_cast<qint32>(asked));
        const QDBusMessage reply = bus().call(request, QDBus::Block, kTimeoutMs);
        if (reply.type() != QDBusMessage::ReplyMessage) {
            FMissing = meansMissing(reply);
            return false;
        }
        // The thread's own value says whether the raise is in effect.
        errno = 0;
        const int now = ::getpriority(PRIO_PROCESS, static_cast<id_t>(threadId));
        return errno == 0 && now <= asked;
    }

private:
    static QDBusConnection bus()
    {
        return QDBusConnection::connectToBus(QDBusConnection::SystemBus, kConnectionName);
    }

    // Once per run: is there a service, and how far down does it raise?
    void lookUp()
    {
        const QDBusConnection connection = bus();
        if (!connection.isConnected()) {
            FMissing = true;
            return;
        }
        QDBusMessage get = QDBusMessage::createMethodCall(
            kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("Get"));
        get << kInterface << QStringLiteral("MinNiceLevel");
        const QDBusMessage reply = connection.call(get, QDBus::Block, kTimeoutMs);
        bool ok = false;
        const int minNice =
            reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                ? reply.arguments().constFirst().value<QDBusVariant>().variant().toInt(&ok)
                : 0;
        if (!ok) {
            FMissing = true;
            return;
        }
        FMinNice = minNice;
    }

    QMutex FMutex;
    bool FMissing = false;
    std::optional<int> FMinNice;
};

TService &service()
{
    static TService instance;
    return instance;
}

} // namespace

bool raiseThread(std::int64_t threadId, int nice)
{
    return service().raise(threadId, nice);
}

} // namespace platform::realtimekit
