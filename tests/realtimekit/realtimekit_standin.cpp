// A stand-in for the RealtimeKit service on a private bus, for the tests of the
// raised priorities. It owns org.freedesktop.RealtimeKit1 on the bus named by
// DBUS_SYSTEM_BUS_ADDRESS, answers MakeThreadHighPriority and the MinNiceLevel
// property as the service does, and writes every message it gets to standard
// output, one line each ("ready" once it can be called):
//   org.freedesktop.DBus.Properties.Get org.freedesktop.RealtimeKit1 MinNiceLevel
//   org.freedesktop.RealtimeKit1.MakeThreadHighPriority 1234 -15
// Options: --min-nice N (the lowest nice value it hands out, -15 by default),
// --refuse (answer every request with AccessDenied, as a policy that says no).

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>

#include <cstdio>
#include <sys/resource.h>

namespace {

const QString kInterface = QStringLiteral("org.freedesktop.RealtimeKit1");

class TStandIn : public QDBusVirtualObject
{
public:
    TStandIn(int minNice, bool refuse) : FMinNice(minNice), FRefuse(refuse) {}

    QString introspect(const QString &) const override { return QString(); }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        QStringList line{message.interface() + QLatin1Char('.') + message.member()};
        for (const QVariant &argument : message.arguments())
            line << argument.toString();
        std::printf("%s\n", qPrintable(line.join(QLatin1Char(' '))));
        std::fflush(stdout);
        connection.send(answer(message));
        return true;
    }

private:
    QDBusMessage answer(const QDBusMessage &message) const
    {
        const QList<QVariant> arguments = message.arguments();
        if (message.member() == QLatin1String("Get") && arguments.size() == 2 &&
            arguments.at(1).toString() == QLatin1String("MinNiceLevel"))
            return message.createReply(QVariant::fromValue(QDBusVariant(FMinNice)));
        if (message.interface() != kInterface ||
            message.member() != QLatin1String("MakeThreadHighPriority") || arguments.size() != 2)
            return message.createErrorReply(
                QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), message.member());
        const auto thread = arguments.at(0).toULongLong();
        const int nice = arguments.at(1).toInt();
        if (FRefuse || nice < FMinNice)
            return message.createErrorReply(
                QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                QStringLiteral("refused"));
        if (::setpriority(PRIO_PROCESS, static_cast<id_t>(thread), nice) != 0)
            return message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.Failed"),
                                            QStringLiteral("setpriority failed"));
        return message.createReply();
    }

    int FMinNice;
    bool FRefuse;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    int minNice = -15;
    const qsizetype minNiceAt = arguments.indexOf(QStringLiteral("--min-nice"));
    if (minNiceAt > 0 && minNiceAt + 1 < arguments.size())
        minNice = arguments.at(minNiceAt + 1).toInt();
    TStandIn standIn(minNice, arguments.contains(QStringLiteral("--refuse")));

    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.registerVirtualObject(QStringLiteral("/org/freedesktop/RealtimeKit1"), &standIn) ||
        !bus.registerService(kInterface)) {
        std::fprintf(stderr, "realtimekit_standin: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return application.exec();
}
