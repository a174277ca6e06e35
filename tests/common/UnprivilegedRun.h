#pragma once

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// Tests of file and folder permissions. Root reads and writes whatever the
// permission bits say, and the tests run as root on the build machines, so there a
// test row that relies on the bits runs again in a child process of the test
// program as user nobody (through setpriv), and the child's result is the row's.
namespace unprivileged {

// The variable that tells the child that it is the unprivileged run.
inline constexpr char kChildVariable[] = "TARVENAU_TEST_UNPRIVILEGED_RUN";

// True when the permission bits bind this process.
inline bool permissionsApply()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("probe"));
    QFile probe(path);
    if (!dir.isValid() || !probe.open(QIODevice::WriteOnly))
        return true; // nothing to learn here; the test itself will fail or skip
    probe.close();
    QFile::setPermissions(path, {});
    const bool readable = QFile(path).open(QIODevice::ReadOnly);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return !readable;
}

// Called first in a test row that relies on the permission bits. True: the row
// runs in this process. False: it ran in the child as user nobody and its result
// has been reported (a failure with the child's output), or it was skipped; the
// caller returns at once.
inline bool runsHere()
{
    if (permissionsApply())
        return true;
    if (qEnvironmentVariableIsSet(kChildVariable)) {
        QTest::qFail("the permission bits do not bind user nobody either", __FILE__, __LINE__);
        return false;
    }
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty()) {
        QTest::qSkip("running with privileges that ignore permissions, and without setpriv "
                     "(util-linux) to run the row as user nobody",
                     __FILE__, __LINE__);
        return false;
    }
    QString row = QString::fromLatin1(QTest::currentTestFunction());
    if (QTest::currentDataTag())
        row += u':' + QString::fromUtf8(QTest::currentDataTag());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // 65534 is nobody and nogroup; the test program must be readable by them.
    child.start(setpriv, {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                          QStringLiteral("--clear-groups"), QStringLiteral("--"),
                          QCoreApplication::applicationFilePath(), row});
    const bool finished = child.waitForFinished(60000);
    const QByteArray output = child.readAll();
    const QByteArray passLine = "::" + QByteArray(QTest::currentTestFunction()) + '(' +
                                QByteArray(QTest::currentDataTag()) + ')';
    bool rowPassed = false;
    for (const QByteArray &line : output.split('\n'))
        rowPassed = rowPassed || (line.startsWith("PASS   : ") && line.endsWith(passLine));
    if (!finished || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0 ||
        !rowPassed) {
        const QByteArray message = "the row failed as user nobody:\n" + output;
        QTest::qFail(message.constData(), __FILE__, __LINE__);
    }
    return false;
}

} // namespace unprivileged
