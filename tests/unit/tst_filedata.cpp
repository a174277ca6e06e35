/*
 * Checks platform::findFileData against real files in a temporary folder. The tests write or name
 * a path, ask for its data and look at the result: a value for a file or a folder, an empty
 * optional where nothing is found. They share one folder, so the tests that create a file each use
 * a name of their own and none relies on another having run.
 */
#include "platform/FileData.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestFileData : public QObject
{
    Q_OBJECT

private:
    // Removed with its contents when the test object goes, so no test has to delete its file.
    QTemporaryDir FFolder;

private slots:
    void sizeAndTimesOfAFile()
    {
        const QString path = FFolder.filePath(QStringLiteral("tarvenau"));
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(QByteArray(1536, 'x')), qint64(1536));
        file.close();
        const QDateTime written(QDate(2021, 4, 8), QTime(10, 20, 31, 250), Qt::UTC);
        const QDateTime accessed(QDate(2021, 4, 9), QTime(6, 0, 0, 125), Qt::UTC);
        // ReadWrite keeps the 1536 bytes, where WriteOnly alone would truncate them. setFileTime
        // needs an open file, and the times are set after the content is written and closed,
        // because a later write would move the modification time again.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(written, QFileDevice::FileModificationTime));
        QVERIFY(file.setFileTime(accessed, QFileDevice::FileAccessTime));
        file.close();
        const qint64 after = QDateTime::currentSecsSinceEpoch();

        const std::optional<platform::FileData> data = platform::findFileData(path);
        QVERIFY(data);
        QCOMPARE(data->size, quint64(1536));
        QCOMPARE(data->lastWrite.seconds, written.toSecsSinceEpoch());
        // The 250 ms set above are 250 × 1,000,000 ns: the fraction of the second has to come
        // through, not just the whole seconds.
        QCOMPARE(data->lastWrite.nanoseconds, 250'000'000);
        QCOMPARE(data->lastAccess.seconds, accessed.toSecsSinceEpoch());
        QCOMPARE(data->lastAccess.nanoseconds, 125'000'000);
        // Birth time or, where the file system keeps none, the last status change:
        // either happened while this test ran.
        QVERIFY2(data->created.seconds >= before - 1 && data->created.seconds <= after + 1,
                 qPrintable(QString::number(data->created.seconds)));
        QVERIFY(data->created.nanoseconds >= 0 && data->created.nanoseconds < 1'000'000'000);
    }

    void emptyFile()
    {
        const QString path = FFolder.filePath(QStringLiteral("empty"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const std::optional<platform::FileData> data = platform::findFileData(path);
        QVERIFY(data);
        QCOMPARE(data->size, quint64(0));
    }

    void folderIsFound() { QVERIFY(platform::findFileData(FFolder.path())); }

    void notFound_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("missing file") << FFolder.filePath(QStringLiteral("missing"));
        QTest::newRow("missing folder") << FFolder.filePath(QStringLiteral("missing/tarvenau"));
        QTest::newRow("empty path") << QString();
    }
    void notFound()
    {
        QFETCH(QString, path);
        QVERIFY(!platform::findFileData(path));
    }

    void pathWithUmlauts()
    {
        const QString path = FFolder.filePath(QStringLiteral("Übungsdatei ä.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Wort\n");
        file.close();
        const std::optional<platform::FileData> data = platform::findFileData(path);
        QVERIFY(data);
        // Four letters and the line feed; opened without QIODevice::Text, the file gets the line
        // feed as a single byte on every platform.
        QCOMPARE(data->size, quint64(5));
    }
};

QTEST_APPLESS_MAIN(TestFileData)
#include "tst_filedata.moc"
