/*
 * Tests the lookup of version values by key, first on resources put together in memory and passed
 * to read(), then on the one built into the program. For the former, the company name in each
 * string table shows which table was chosen. The program's own values are compared with the
 * project version and with the template file the build reads, both known to the test through
 * macros. Each test uses a fresh TVersionInfo, so none depends on another.
 */
#include "core/TVersionInfo.h"

#include <QFile>
#include <QRegularExpression>
#include <QtTest>

namespace {

// Only the table name and the company vary. LegalTrademarks is present with an empty value, so
// that missingAndEmptyValues() can tell such an entry from an absent one.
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
        // The translation leads to the table whose name is its two numbers as four hexadecimal
        // digits each: 0x0407 and 0x04B0 give 040704B0.
        info.read(resource({{0x0407, 0x04B0}}, {table("040704B0", "Velmora")}));
        QCOMPARE(info.value(key), QStringLiteral("original.bin"));
        QVERIFY(info.contains(key));
    }

    void missingAndEmptyValues()
    {
        TVersionInfo info;
        info.read(resource({{0x0407, 0x04B0}}, {table("040704B0", "Velmora")}));
        // For an absent key and for an empty value alike, value() gives an empty string;
        // contains() is what tells them apart.
        QVERIFY(!info.contains("Comments"));
        QCOMPARE(info.value("Comments"), QString());
        QVERIFY(info.contains("LegalTrademarks"));
        QCOMPARE(info.value("LegalTrademarks"), QString());
        QCOMPARE(info.value(QString()), QString());
    }

    void nothingReadYet()
    {
        // Without a call of read() a lookup has to give an empty string rather than fail.
        TVersionInfo info;
        QCOMPARE(info.value("CompanyName"), QString());
    }

    void chosenStringTable_data()
    {
        QTest::addColumn<QList<TVersionResource::TTranslation>>("translations");
        QTest::addColumn<QList<TVersionResource::TStringTable>>("tables");
        QTest::addColumn<QString>("company");
        // The English table stands first, so getting Deutsch proves that the translation decided,
        // and getting English shows the fallback to the first table.
        const QList<TVersionResource::TStringTable> englishFirst{table("040904B0", "English"),
                                                                 table("040704B0", "Deutsch")};
        QTest::newRow("first translation names the second table")
            << QList<TVersionResource::TTranslation>{{0x0407, 0x04B0}, {0x0409, 0x04B0}}
            << englishFirst << "Deutsch";
        // The B in 04B0 is a hexadecimal digit, so the name built from the translation may differ
        // in case from the stored one.
        QTest::newRow("table name in lower case")
            << QList<TVersionResource::TTranslation>{{0x0407, 0x04B0}}
            << QList<TVersionResource::TStringTable>{table("040904b0", "English"),
                                                     table("040704b0", "Deutsch")}
            << "Deutsch";
        // No table is named 041104B0. The second translation would match the Deutsch table but is
        // not tried, and the first table is used.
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
        // CompanyName is absent from this second resource, so its earlier value has to vanish: a
        // new reading replaces the entries and does not merge them.
        info.read(resource({}, {{"040704B0", {{"ProductName", "Tarvenau"}}}}));
        QCOMPARE(info.value("CompanyName"), QString());
        QCOMPARE(info.value("ProductName"), QStringLiteral("Tarvenau"));
    }

    // The values the build writes into the template.
    void ownVersionInformation_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        const QString version = QStringLiteral(TARVENAU_PROJECT_VERSION);
        // FileVersion carries one more component than the project version, ProductVersion is the
        // project version unchanged.
        QTest::newRow("FileVersion") << "FileVersion" << version + ".0";
        QTest::newRow("FileDescription") << "FileDescription"
                                         << "Tarvenau – Trainer für die Lesegeschwindigkeit";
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

    // Every entry of the template the build reads is in the program, and the ones
    // the build does not fill in are there as the template has them.
    void ownVersionInformationFollowsTheTemplate()
    {
        QFile file(QStringLiteral(TARVENAU_VERSION_TEMPLATE));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        const QString text = QString::fromUtf8(file.readAll());
        // Captures key and value of an entry such as {"ProductName", "Tarvenau"}, with its closing
        // comma. An entry written in another form, or without the comma, is not found and makes
        // the count at the end differ.
        static const QRegularExpression entry(QStringLiteral("\\{\"(\\w+)\", \"([^\"]*)\"\\},"));
        TVersionInfo info;
        info.readOwnVersionInfo();
        int entries = 0;
        for (const QRegularExpressionMatch &match : entry.globalMatch(text)) {
            ++entries;
            const QString key = match.captured(1);
            QVERIFY2(info.contains(key), qPrintable(key));
            // A value with an @ holds a placeholder that the build replaces, so for such an entry
            // only the presence of the key is checked.
            if (!match.captured(2).contains(QLatin1Char('@')))
                QCOMPARE(info.value(key), match.captured(2));
        }
        // The loop finds template entries that the program lacks; the equal count also rules out
        // entries in the program that the template does not have.
        QCOMPARE(entries, TVersionResource::own().stringTables.first().strings.size());
    }

    void ownCommentIsGerman()
    {
        TVersionInfo info;
        info.readOwnVersionInfo();
        // The ö makes this a check of the encoding too, since a wrongly decoded text would not
        // contain the word.
        QVERIFY(info.value("Comments").contains(QStringLiteral("Wörter")));
    }

    void ownTranslationNamesItsTable()
    {
        const TVersionResource own = TVersionResource::own();
        // The sizes are checked before first() is called, because an empty list has no first
        // element and QCOMPARE leaves the function when it fails.
        QCOMPARE(own.translations.size(), 1);
        QCOMPARE(own.translations.first().language, 0x0407);
        QCOMPARE(own.translations.first().codePage, 0x04B0);
        QCOMPARE(own.stringTables.size(), 1);
        QCOMPARE(own.stringTables.first().name, QStringLiteral("040704B0"));
    }
};

QTEST_APPLESS_MAIN(TestVersionInfo)
#include "tst_versioninfo.moc"
