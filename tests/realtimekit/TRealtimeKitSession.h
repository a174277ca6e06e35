#pragma once

#include "TPrivateBus.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <optional>

// The system's RealtimeKit service as a desktop has it, for one test or benchmark
// run on a machine without a desktop: a private bus, polkitd with a rule that
// lets one user have raised priorities, and rtkit-daemon with its defaults. The
// rule lies in a temporary folder that only this polkitd sees (its own mount
// namespace lays it over /etc/polkit-1/rules.d), so the machine's configuration
// never changes; everything ends with the object. Needs root.
class TRealtimeKitSession
{
public:
    TRealtimeKitSession() = default;
    ~TRealtimeKitSession();
    TRealtimeKitSession(const TRealtimeKitSession &) = delete;
    TRealtimeKitSession &operator=(const TRealtimeKitSession &) = delete;

    // False with the reason when the service cannot run here.
    bool start(const QString &user, QString &error);
    const TPrivateBus &bus() const { return FBus; }

    // A thread's nice value as /proc shows it, or nothing when it cannot be read.
    static std::optional<int> niceOf(qint64 process, qint64 thread);

private:
    bool waitForName(const QString &name, QProcess &owner, QString &error);

    TPrivateBus FBus;
    QTemporaryDir FRules;
    QProcess FPolkit;
    QProcess FRealtimeKit;
};
