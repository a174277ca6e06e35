#include "core/TVersionInfo.h"

#include <QtTest>

namespace {

TVersionResource::TStringTable table(const QString &name, const QString &company)
{
    return TVersionResource::TStringTable{
        name,
        {{"CompanyName", company}, {"OriginalFilename", "original.bin"}, {"LegalTrademarks", ""}}};
}

TVersionResource resource(QList<TVersionResource::TTranslation> translations,
                          QList<TVersionResource::TStringTable> tables)
{
    TVersionResource result;
    result.translations = std::move(translations);
    result.stringTables = std::move(tables);
    return result;
}

} // namespace

class TestVersionInfo : public QObject
{
    Q_OBJECT

private slots:
    void keysIgnoreLetterCase_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("as stored") << "OriginalFilename";
        QTest::newRow("capital N") << "OriginalFileName";
        QTest::newRow("lower case") << "originalfilename";
        QTest::newRow("upper case") << "ORIGINALFILENAME";
    }
    void keysIgnoreLetterCase()
    {
        QFETCH(QString, key);
        TVersionInfo info;
        info.read(resource({{0x0407, 0x04B0}}, {table("040704B0", "Velmora")}));
        QCOMPARE(info.value(key), QStringLiteral("original.bin"));
        QVERIFY(info.contains(key));
    }

    void missingAndEmptyValues()
    {
        TVersionInfo info;
        info.read(resource({{0x0407, 0x04B0}}, {table("040704B0", "Velmora")}));
        QVERIFY(!info.contains("Comments"));
        QCOMPARE(info.value("Comments"), QString());
        QVERIFY(info.contains("LegalTrademarks"));
        QCOMPARE(info.value("LegalTrademarks"), QString());
        QCOMPARE(info.value(QString()), QString());
    }

    void nothingReadYet()
    {
        TVersionInfo info;
        QCOMPARE(info.value("CompanyName"), QString());
    }

    void chosenStringTable_data()
    {
        QTest::addColumn<QList<TVersionResource::TTranslation>>("translations");
        QTest::addColumn<QList<TVersionResource::TStringTable>>("tables");
        QTest::addColumn<QString>("company");
        const QList<TVersionResource::TStringTable> englishFirst{table("040904B0", "English"),
                                                                 table("040704B0", "Deutsch")};
        QTest::newRow("first translation names the second table")
            << QList<TVersionResource::TTranslation>{{0x0407, 0x04B0}, {0x0409, 0x04B0}}
            << englishFirst << "Deutsch";
        QTest::newRow("table name in lower case")
            << QList<TVersionResource::TTranslation>{{0x0407, 0x04B0}}
            << QList<TVersionResource::TStringTable>{table("040904b0", "English"),
                                                     table("040704b0", "Deutsch")}
            << "Deutsch";
        QTest::newRow("only the first translation counts")
            << QList<TVersionResource::TTranslation>{{0x0411, 0x04B0}, {0x0407, 0x04B0}}
            << englishFirst << "English";
        QTest::newRow("no translation block")
            << QList<TVersionResource::TTranslation>{} << englishFirst << "English";
        QTest::newRow("no string table") << QList<TVersionResource::TTranslation>{{0x0407, 0x04B0}}
                                         << QList<TVersionResource::TStringTable>{} << "";
    }
    void chosenStringTable()
    {
        QFETCH(QList<TVersionResource::TTranslation>, translations);
        QFETCH(QList<TVersionResource::TStringTable>, tables);
        QFETCH(QString, company);
        TVersionInfo info;
        info.read(resource(translations, tables));
        QCOMPARE(info.value("CompanyName"), company);
    }

    void readingAgainReplaces()
    {
        TVersionInfo info;
        info.read(resource({}, {table("040704B0", "Velmora")}));
        info.read(resource({}, {{"040704B0", {{"ProductName", "Tarvenau"}}}}));
        QCOMPARE(info.value("CompanyName"), QString());
        QCOMPARE(info.value("ProductName"), QStringLiteral("Tarvenau"));
    }

    void ownVersionInformation_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        const QString version = QStringLiteral(TARVENAU_PROJECT_VERSION);
        QTest::newRow("FileVersion") << "FileVersion" << version + ".0";
        QTest::newRow("FileDescription") << "FileDescription"
                                         << "Tarvenau – Trainer für die Lesegeschwindigkeit";
        QTest::newRow("LegalCopyright") << "LegalCopyright"
                                        << "Copyright © 2021 Velmora";
        QTest::newRow("CompanyName") << "CompanyName"
                                     << "Velmora";
        QTest::newRow("InternalName") << "InternalName"
                                      << "tarvenau";
        QTest::newRow("LegalTrademarks") << "LegalTrademarks"
                                         << "";
        QTest::newRow("OriginalFileName") << "OriginalFileName"
                                          << "tarvenau";
        QTest::newRow("ProductName") << "ProductName"
                                     << "Tarvenau";
        QTest::newRow("ProductVersion") << "ProductVersion" << version;
    }
    void ownVersionInformation()
    {
        QFETCH(QString, key);
        QFETCH(QString, expected);
        TVersionInfo info;
        info.readOwnVersionInfo();
        QVERIFY(info.contains(key));
        QCOMPARE(info.value(key), expected);
    }

    void ownCommentIsGerman()
    {
        TVersionInfo info;
        info.readOwnVersionInfo();
        QVERIFY(info.value("Comments").contains(QStringLiteral("Wörter")));
    }

    void ownTranslationNamesItsTable()
    {
        const TVersionResource own = TVersionResource::own();
        QCOMPARE(own.translations.size(), 1);
        QCOMPARE(own.translations.first().language, 0x0407);
        QCOMPARE(own.translations.first().codePage, 0x04B0);
        QCOMPARE(own.stringTables.size(), 1);
        QCOMPARE(own.stringTables.first().name, QStringLiteral("040704B0"));
    }
};

QTEST_APPLESS_MAIN(TestVersionInfo)
#include "tst_versioninfo.moc"
