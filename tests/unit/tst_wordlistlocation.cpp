/*
 * Checks how wordListFolder picks the sample list folder from the path of the executable. Each row
 * builds its own temporary prefix, creates the wanted folders or file in it, and compares the
 * result with one of two candidate paths.
 */
#include "core/WordListLocation.h"

#include <QtTest>

// An installation keeps the program in <prefix>/bin and the sample lists in
// <prefix>/share/tarvenau/Wortlisten; a program folder or a build keeps them in
// "Wortlisten" beside the executable.
class TestWordListLocation : public QObject
{
    Q_OBJECT

private slots:
    void folder_data()
    {
        QTest::addColumn<QString>("besideKind"); // "", "folder" or "file"
        QTest::addColumn<bool>("installedExists");
        QTest::addColumn<QString>("expected"); // "beside" or "installed"
        QTest::newRow("only beside") << "folder" << false << "beside";
        QTest::newRow("beside wins over installed") << "folder" << true << "beside";
        QTest::newRow("only installed") << "" << true << "installed";
        // Existing under the right name is not enough; the entry has to be a folder.
        QTest::newRow("a file named Wortlisten beside") << "file" << true << "installed";
        // The fallback is a path that does not exist, so callers cannot take the result as proof
        // of a folder.
        QTest::newRow("neither: beside all the same") << "" << false << "beside";
    }
    void folder()
    {
        QFETCH(QString, besideKind);
        QFETCH(bool, installedExists);
        QFETCH(QString, expected);

        QTemporaryDir prefix;
        QVERIFY(prefix.isValid());
        const QDir root(prefix.path());
        // Opening a file does not create its parent folders, so bin must exist first.
        QVERIFY(root.mkpath(QStringLiteral("bin")));
        const QString beside = prefix.path() + QStringLiteral("/bin/Wortlisten");
        const QString installed = prefix.path() + QStringLiteral("/share/tarvenau/Wortlisten");
        if (besideKind == QStringLiteral("folder"))
            QVERIFY(QDir().mkpath(beside));
        if (besideKind == QStringLiteral("file")) {
            QFile file(beside);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        if (installedExists)
            QVERIFY(QDir().mkpath(installed));

        // No such file is created; the lookup works from the path alone.
        const QString executable = prefix.path() + QStringLiteral("/bin/tarvenau");
        QCOMPARE(wordListFolder(executable),
                 expected == QStringLiteral("beside") ? beside : installed);
    }
};

QTEST_GUILESS_MAIN(TestWordListLocation)
#include "tst_wordlistlocation.moc"
