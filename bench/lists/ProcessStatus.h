#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// A field of a process's /proc/<pid>/status in kB ("VmRSS", "VmHWM"); 0 when it
// cannot be read. The process is "self" or a process id.
inline double processStatusKilobytes(const QString &process, const char *field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(process));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toDouble();
    return 0;
}
