#include "../common/FileSizeLimit.h"
#include "core/FileSave.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Saving a file whole or not at all: a disk that fills up in the middle leaves
// the old file as it was and says so.
class TestFileSave : public QObject
{
    Q_OBJECT

    static QByteArray readAll(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void savesWholeOrKeepsTheOldFile_data()
    {
        QTest::addColumn<bool>("diskFull");
        QTest::addColumn<int>("directWrite");
        QTest::newRow("saved") << false << int(TDirectWrite::Never);
        QTest::newRow("disk full") << true << int(TDirectWrite::Never);
        QTest::newRow("disk full, direct write allowed")
            << true << int(TDirectWrite::WhenFolderIsReadOnly);
    }

    void savesWholeOrKeepsTheOldFile()
    {
        QFETCH(bool, diskFull);
        QFETCH(int, directWrite);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("tarvenau.ini"));
        const QByteArray old = "[LastSettings]\r\nSpeed=250\r\n";
        QVERIFY(!saveFileAtomically(path, old));
        // Larger than any buffer, so that the failure comes in the middle.
        const QByteArray bytes = QByteArray("[LastSettings]\r\nSpeed=300\r\n").repeated(4000);
        std::optional<QString> reason;
        {
            std::optional<TFileSizeLimit> full;
            if (diskFull)
                full.emplace(old.size());
            reason = saveFileAtomically(path, bytes, TDirectWrite(directWrite));
        }
        QCOMPARE(reason.has_value(), diskFull);
        QCOMPARE(readAll(path), diskFull ? old : bytes);
        if (reason)
            QVERIFY2(reason->contains(QStringLiteral("Datenträger voll")), qPrintable(*reason));
    }
};

QTEST_GUILESS_MAIN(TestFileSave)
#include "tst_filesave.moc"
