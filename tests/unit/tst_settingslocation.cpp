/*
 * Checks where the settings file goes: beside the executable under the executable's own name, or
 * in the user's configuration folder. The first table covers the derived name alone, without
 * touching the disk. The second builds a real temporary folder in a given state, asks for the path
 * and then makes sure that asking created no folder. initTestCase() has to come first, because it
 * decides what the configuration folder is.
 */
#include "core/SettingsLocation.h"

#include <QtTest>

#include "../common/UnprivilegedRun.h"

class TestSettingsLocation : public QObject
{
    Q_OBJECT

private:
    // Worked out on each call, since the location depends on the test mode and the names set in
    // initTestCase().
    QString configPath() const
    {
        return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
               QStringLiteral("/tarvenau.ini");
    }

private slots:
    void initTestCase()
    {
        // Test mode moves the standard locations away from the user's real settings.
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
        QCoreApplication::setApplicationName(QStringLiteral("Tarvenau"));
    }

    void besideExecutable_data()
    {
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no extension") << "/a/b/tarvenau" << QStringLiteral("/a/b/tarvenau.ini");
        QTest::newRow("exe") << "/a/b/trainer.exe" << QStringLiteral("/a/b/trainer.ini");
        QTest::newRow("dot in folder only") << "/a.b/c" << QStringLiteral("/a.b/c.ini");
        QTest::newRow("dots in folder, none in name")
            << "/opt/a.b/tarvenau" << QStringLiteral("/opt/a.b/tarvenau.ini");
        // Only the last extension is replaced, and a dot counts only in the file name, not in a
        // folder.
        QTest::newRow("last dot counts") << "/a/b/x.y.z" << QStringLiteral("/a/b/x.y.ini");
        QTest::newRow("trailing dot") << "/a/b/trainer." << QStringLiteral("/a/b/trainer.ini");
        QTest::newRow("umlaut and blank") << QString::fromUtf8("/home/jörg/Mein Trainer")
                                          << QString::fromUtf8("/home/jörg/Mein Trainer.ini");
    }
    void besideExecutable()
    {
        QFETCH(QString, executable);
        QFETCH(QString, expected);
        QCOMPARE(settingsPathBesideExecutable(executable), expected);
    }

    void resolve_data()
    {
        QTest::addColumn<QString>("folderState");
        QTest::addColumn<bool>("fileExists");
        QTest::addColumn<bool>("beside");
        QTest::newRow("writable folder") << "writable" << false << true;
        QTest::newRow("writable folder, file there") << "writable" << true << true;
        QTest::newRow("missing folder") << "missing" << false << false;
        QTest::newRow("read-only folder") << "read-only" << false << false;
        // A file already there is used even though the folder takes no new ones; without it the
        // same folder leads to the configuration path.
        QTest::newRow("read-only folder, file there") << "read-only" << true << true;
    }
    void resolve()
    {
        QFETCH(QString, folderState);
        QFETCH(bool, fileExists);
        QFETCH(bool, beside);
        // Permission bits do not hold back root, for whom the folder would stay writable and the
        // expected path would be wrong.
        if (folderState == "read-only" && !unprivileged::runsHere())
            return;
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString folder = dir.filePath(QStringLiteral("bin"));
        const QString executable = folder + QStringLiteral("/tarvenau");
        if (folderState != "missing")
            QVERIFY(QDir().mkdir(folder));
        // The file has to be made before the folder becomes read-only.
        if (fileExists) {
            QFile file(folder + QStringLiteral("/tarvenau.ini"));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        if (folderState == "read-only")
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));

        // Noted before the call, as the folder may exist from earlier.
        const QString configFolder = QFileInfo(configPath()).path();
        const bool configFolderExisted = QFileInfo::exists(configFolder);
        const QString resolved = resolveSettingsPath(executable);
        // Comes before the comparisons, because a failed one returns at once and the temporary
        // folder could then not be emptied. For the missing folder this does nothing.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(resolved, beside ? folder + QStringLiteral("/tarvenau.ini") : configPath());
        // Only saving creates folders.
        QCOMPARE(QFileInfo::exists(configFolder), configFolderExisted);
        QCOMPARE(QFileInfo::exists(folder), folderState != "missing");
    }
};

QTEST_GUILESS_MAIN(TestSettingsLocation)
#include "tst_settingslocation.moc"
