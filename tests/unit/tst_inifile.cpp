/*
 * Checks how TIniFile reads, changes and saves a settings file, down to the exact bytes on disk,
 * and how parseIniInteger turns text into a number. A typical test puts raw bytes into a temporary
 * folder, loads them through TIniFile, reads or writes values, calls save() and compares the file
 * with the expected bytes. Write calls are followed by save() before the disk is looked at,
 * because the tests treat the object and the file as separate states. Qt Test runs init() and
 * cleanup() around each data row, so rows share no files. The failure tests take permissions away,
 * and cleanup() has to give them back before the folder can go.
 */
#include "core/CommandError.h"
#include "core/IniFile.h"

#include <QtTest>

#include "../common/UnprivilegedRun.h"

#include <limits>
#include <memory>

namespace {

// The byte fixtures spell this section name out in full, so a change here must be made in them as
// well.
const QString kSection = QStringLiteral("LastSettings");

// Returns a marker text when the file cannot be opened, so that a missing file does not compare
// equal to an empty one; the "empty file" layout row expects zero bytes.
QByteArray contents(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return file.readAll();
}

// Opens without text mode, so line ends reach the disk exactly as given, and replaces what the
// file held before. A short write counts as failure. The file is closed when the function returns,
// so the caller can open it again at once.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// QStringEncoder writes no byte order mark unless asked to, so the result is bare text and a
// caller that wants a mark puts it in front itself.
QByteArray encoded(const QString &text, QStringConverter::Encoding encoding)
{
    QStringEncoder encoder(encoding);
    return encoder.encode(text);
}

} // namespace

// Qt Test calls the private slots as tests and takes the rows for a slot from the slot of the same
// name with _data added. The helpers above the slots are private but no slots, so they are not run
// as tests.
class TestIniFile : public QObject
{
    Q_OBJECT

private:
    // Holds the folder of the current row and is null between cleanup() and the next init(). The
    // _data slots run before init(), so they must not call iniPath(), which dereferences this
    // pointer.
    std::unique_ptr<QTemporaryDir> FDir;

    QString iniPath() const { return FDir->filePath(QStringLiteral("tarvenau.ini")); }

    // Writes the bytes first and then loads them, so the object reflects the fixture. It stops the
    // whole run with qFatal because QVERIFY contains a plain return and cannot be used in a
    // function that returns a value.
    TIniFile fileWith(const QByteArray &bytes)
    {
        if (!writeBytes(iniPath(), bytes))
            qFatal("cannot write the fixture");
        return TIniFile(iniPath());
    }

    // An empty result means that save() did not throw. Only TCommandError is caught; another
    // exception type goes on to Qt Test and fails the test there.
    QString saveErrorMessage(const TIniFile &ini)
    {
        try {
            ini.save();
        } catch (const TCommandError &error) {
            return error.message();
        }
        return QString();
    }

private slots:
    void init()
    {
        // A new folder for each row means that tarvenau.ini does not exist until the test or
        // save() writes it.
        FDir = std::make_unique<QTemporaryDir>();
        QVERIFY(FDir->isValid());
    }

    void cleanup()
    {
        // Give back what the failure tests took away, so the folder can be removed.
        const QFileDevice::Permissions all = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        // The folder comes first: its entries can be changed and removed only once the owner may
        // write to it and enter it again.
        QFile::setPermissions(FDir->path(), all);
        // Hidden entries and subfolders are included, so that whatever a test or save() left
        // behind becomes removable too.
        QDirIterator it(FDir->path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            QFile::setPermissions(it.next(), all);
        // Destroying the QTemporaryDir deletes the folder with its contents, so this must stay
        // after the permission changes.
        FDir.reset();
    }

    // The accepted form is an optional sign, then an optional prefix for the base, then at least
    // one digit of that base. Rows with valid set to false carry 0 as a filler, which
    // parseInteger() does not compare.
    void parseInteger_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<qint32>("expected");
        QTest::newRow("decimal") << "10" << true << 10;
        QTest::newRow("leading zeros") << "007" << true << 7;
        QTest::newRow("plus sign") << "+5" << true << 5;
        QTest::newRow("minus zero") << "-0" << true << 0;
        QTest::newRow("largest") << "2147483647" << true << std::numeric_limits<qint32>::max();
        QTest::newRow("smallest") << "-2147483648" << true << std::numeric_limits<qint32>::min();
        // This is 15 above the smallest value, -2147483648 + 15, so it fits a signed 32-bit
        // integer. freshFile() stores the same number under BckGColor.
        QTest::newRow("system colour") << "-2147483633" << true << -2147483633;
        QTest::newRow("hex 0x") << "0x20" << true << 32;
        QTest::newRow("hex 0X mixed case") << "0X1f" << true << 31;
        QTest::newRow("hex $") << "$20" << true << 32;
        QTest::newRow("hex x") << "x1F" << true << 31;
        QTest::newRow("hex X") << "X1f" << true << 31;
        // The sign stands before the prefix: $10 is 16, and the minus makes it -16. The reverse
        // order, $-10, is refused further down.
        QTest::newRow("negative hex") << "-$10" << true << -16;
        QTest::newRow("positive 0x") << "+0x10" << true << 16;
        // Base 8: 4 * 8 + 0 = 32.
        QTest::newRow("octal") << "&40" << true << 32;
        // Base 2: a one followed by five zeros is 2 to the power of 5, which is 32.
        QTest::newRow("binary") << "%100000" << true << 32;
        QTest::newRow("largest hex") << "$7FFFFFFF" << true << std::numeric_limits<qint32>::max();
        // The digits alone give 2147483648, one more than the largest value, so the range can be
        // judged only together with the sign. Without the minus the same digits are refused, in
        // the row "hex beyond range".
        QTest::newRow("smallest hex") << "-$80000000" << true << std::numeric_limits<qint32>::min();
        QTest::newRow("empty") << "" << false << 0;
        QTest::newRow("word") << "abc" << false << 0;
        QTest::newRow("trailing letters") << "12abc" << false << 0;
        QTest::newRow("inner blank") << "1 2" << false << 0;
        QTest::newRow("sign only") << "-" << false << 0;
        QTest::newRow("two signs") << "+-5" << false << 0;
        QTest::newRow("prefix only $") << "$" << false << 0;
        QTest::newRow("prefix only 0x") << "0x" << false << 0;
        QTest::newRow("prefix before sign") << "$-10" << false << 0;
        QTest::newRow("hex digit in decimal") << "1A" << false << 0;
        QTest::newRow("8 in octal") << "&8" << false << 0;
        QTest::newRow("2 in binary") << "%102" << false << 0;
        QTest::newRow("one too large") << "2147483648" << false << 0;
        QTest::newRow("one too small") << "-2147483649" << false << 0;
        // Must not wrap round to -2147483648, as it would if the 32 bits were simply taken over.
        QTest::newRow("hex beyond range") << "$80000000" << false << 0;
        // Twenty digits are too many even for 64 bits, so this row catches a parser that gathers
        // the digits in a wider integer and checks the range only at the end.
        QTest::newRow("far too large") << "99999999999999999999" << false << 0;
        // These are the Arabic-Indic digits three and four. Unicode counts them as decimal digits,
        // but only ASCII digits are accepted here.
        QTest::newRow("non-ASCII digits") << QString::fromUtf8("\u0663\u0664") << false << 0;
    }
    void parseInteger()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(qint32, expected);
        // No row expects 4711, so the second comparison notices if a failed parse writes to the
        // output, even if it writes 0.
        const std::int32_t untouched = 4711;
        std::int32_t value = untouched;
        QCOMPARE(parseIniInteger(text, value), valid);
        QCOMPARE(value, valid ? expected : untouched);
    }

    // Rows name the line of key DisplayTimeMS in [LastSettings]; an empty line
    // means the key is missing.
    void readInteger_data()
    {
        // The test passes 250 as the default, so a row that expects 250 shows the fallback and one
        // with another number shows the stored value.
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<qint32>("expected");
        // A number is returned as it stands in the file. Limits that a dialog sets are not applied
        // by readInteger().
        QTest::newRow("below dialog range") << QByteArray("DisplayTimeMS=10") << 10;
        QTest::newRow("word") << QByteArray("DisplayTimeMS=abc") << 250;
        QTest::newRow("hexadecimal") << QByteArray("DisplayTimeMS=0x20") << 32;
        QTest::newRow("empty") << QByteArray("DisplayTimeMS=") << 250;
        QTest::newRow("missing") << QByteArray() << 250;
        QTest::newRow("blanks around") << QByteArray("DisplayTimeMS = \t 300 ") << 300;
        // The enclosing quotes are removed before the text is parsed, so 300 and not the default
        // comes back.
        QTest::newRow("quoted") << QByteArray("DisplayTimeMS=\"300\"") << 300;
        QTest::newRow("out of range") << QByteArray("DisplayTimeMS=2147483648") << 250;
    }
    void readInteger()
    {
        QFETCH(QByteArray, line);
        QFETCH(qint32, expected);
        const TIniFile ini = fileWith("[LastSettings]\r\n" + line + "\r\n");
        QCOMPARE(ini.readInteger(kSection, QStringLiteral("DisplayTimeMS"), 250), expected);
    }

    // The default applies only if the key is missing or its value is empty. Text that is there but
    // does not mean true gives false, whatever the default is.
    void readBool_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("defaultValue");
        QTest::addColumn<bool>("expected");
        // The default is true here, so the expected false proves that the unknown word was not
        // treated as a missing value.
        QTest::newRow("word true") << QByteArray("SortAsc=true") << true << false;
        QTest::newRow("1") << QByteArray("SortAsc=1") << false << true;
        // Together with the row "2" this rules out a plain test for non-zero: 10 counts as true, 2
        // as false.
        QTest::newRow("10") << QByteArray("SortAsc=10") << false << true;
        QTest::newRow("0") << QByteArray("SortAsc=0") << true << false;
        QTest::newRow("2") << QByteArray("SortAsc=2") << true << false;
        QTest::newRow("empty, default true") << QByteArray("SortAsc=") << true << true;
        QTest::newRow("empty, default false") << QByteArray("SortAsc=") << false << false;
        // Blanks are stripped first, which leaves an empty value and so the default.
        QTest::newRow("blanks only") << QByteArray("SortAsc=   ") << true << true;
        QTest::newRow("missing") << QByteArray() << true << true;
        QTest::newRow("quoted 1") << QByteArray("SortAsc='1'") << false << true;
    }
    void readBool()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, defaultValue);
        QFETCH(bool, expected);
        const TIniFile ini = fileWith("[LastSettings]\r\n" + line + "\r\n");
        QCOMPARE(ini.readBool(kSection, QStringLiteral("SortAsc"), defaultValue), expected);
    }

    // In contrast to readInteger() and readBool(), an empty value is a real value here and does
    // not bring back the default.
    void readString_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("expected");
        QTest::newRow("path") << QByteArray("WordList=/home/anna/liste.txt")
                              << "/home/anna/liste.txt";
        QTest::newRow("umlauts") << QByteArray("WordList=/home/jörg/Wörter.txt")
                                 << QString::fromUtf8("/home/jörg/Wörter.txt");
        QTest::newRow("empty is not the default") << QByteArray("WordList=") << "";
        QTest::newRow("missing gives the default") << QByteArray() << "<default>";
        // Blanks go from around the key and from both ends of the value; the one between a and b
        // stays.
        QTest::newRow("blanks around") << QByteArray("  WordList \t=  a b  ") << "a b";
        QTest::newRow("second = belongs to value") << QByteArray("WordList=a=b") << "a=b";
        QTest::newRow("double quotes") << QByteArray("WordList=\"abc\"") << "abc";
        QTest::newRow("single quotes") << QByteArray("WordList='abc'") << "abc";
        // Stripping comes before unquoting and is not repeated after it, so blanks inside the
        // quotes survive. write_data() relies on this for values with blanks at their ends.
        QTest::newRow("blanks inside quotes") << QByteArray("WordList=\" a \"") << " a ";
        QTest::newRow("two quotes") << QByteArray("WordList=\"\"") << "";
        // Quotes are removed only as a matching pair, so both characters stay part of the value.
        QTest::newRow("different quotes") << QByteArray("WordList=\"abc'") << "\"abc'";
        // A single character is first and last at once. It must not count as a pair, so a value
        // needs at least two characters before quotes are removed.
        QTest::newRow("one quote") << QByteArray("WordList=\"") << "\"";
        QTest::newRow("opening quote only") << QByteArray("WordList=\"abc") << "\"abc";
    }
    void readString()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, expected);
        const TIniFile ini = fileWith("[LastSettings]\r\n" + line + "\r\n");
        QCOMPARE(ini.readString(kSection, QStringLiteral("WordList"), QStringLiteral("<default>")),
                 expected);
    }

    // Which line a lookup finds: names, duplicates, line ends.
    void lookup_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        // The typed parameters turn the plain literals into QByteArray and QString, which the
        // columns need, without a conversion in each row.
        const auto row = [](const char *tag, const QByteArray &content, const QString &section,
                            const QString &key, const QString &expected) {
            QTest::newRow(tag) << content << section << key << expected;
        };
        row("key in other case", "[LastSettings]\r\ndisplaytimems=10\r\n", "LastSettings",
            "DisplayTimeMS", "10");
        row("section in other case", "[LASTSETTINGS]\r\nk=1\r\n", "LastSettings", "k", "1");
        // Upper and lower case are treated as equal for ASCII letters only. Ä and ä are different
        // characters to the lookup, so the result is "-", the default that lookup() passes for a
        // key that is not found.
        row("umlaut key in other case", "[A]\r\nÄpfel=1\r\n", "A", QString::fromUtf8("äpfel"), "-");
        row("umlaut key exact", "[A]\r\nÄpfel=1\r\n", "A", QString::fromUtf8("Äpfel"), "1");
        row("umlaut section in other case", "[Übung]\r\nk=1\r\n", QString::fromUtf8("übung"), "k",
            "-");
        row("first key wins", "[A]\r\nk=1\r\nK=2\r\n", "A", "k", "1");
        // [A] and [a] name the same section, so asking for "a" stops at the first one and gives 1.
        row("first section wins", "[A]\r\nk=1\r\n[a]\r\nk=2\r\n", "a", "k", "1");
        // The search ends with the first matching section, even if the key is missing there and a
        // later section of the same name has it.
        row("later duplicate section not searched", "[A]\r\nx=1\r\n[A]\r\nk=2\r\n", "A", "k", "-");
        row("key before any section", "k=1\r\n[A]\r\n", "A", "k", "-");
        row("key of other section", "[A]\r\n[B]\r\nk=1\r\n", "A", "k", "-");
        row("comment", "[A]\r\n;k=1\r\n", "A", "k", "-");
        row("line without =", "[A]\r\nk\r\n", "A", "k", "-");
        // The literal is split before the 1 because a hex escape takes in every hex digit that
        // follows: \x7F1 would be read as one escape. The row shows that control characters and
        // 0x7F are stripped like blanks.
        row("control characters around",
            "\t[A]\x01\r\n\x02 k\x1F=\x7F"
            "1\x7F\r\n",
            "A", "k", "1");
        row("LF only", "[A]\nx=0\nk=1\n", "A", "k", "1");
        row("CR only", "[A]\rx=0\rk=1\r", "A", "k", "1");
        // Mixes CR LF, a lone CR and LF, with empty lines in between and no line end after the
        // last line, which must still be read.
        row("mixed line ends", "[A]\r\n\rx=0\n\nk=1", "A", "k", "1");
    }
    void lookup()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QCOMPARE(fileWith(content).readString(section, key, QStringLiteral("-")), expected);
    }

    // A missing file is no error: the constructor does not throw, each read returns its default,
    // and reading alone does not create the file.
    void missingFile()
    {
        const TIniFile ini(iniPath());
        QCOMPARE(ini.path(), iniPath());
        QCOMPARE(ini.readInteger(kSection, QStringLiteral("DisplayTimeMS"), 250), 250);
        QCOMPARE(ini.readBool(kSection, QStringLiteral("SortAsc"), true), true);
        QCOMPARE(ini.readString(kSection, QStringLiteral("WordList"), QString()), QString());
        QVERIFY(!QFileInfo::exists(iniPath()));
    }

    // The file the program writes on its first run: CR LF after every line, the
    // last one too, and no empty line at the end.
    void freshFile()
    {
        TIniFile ini(iniPath());
        // New keys are appended in the order of the calls, so the order of these lines decides the
        // order of the expected bytes below.
        ini.writeInteger(kSection, QStringLiteral("DisplayTimeMS"), 250);
        ini.writeInteger(kSection, QStringLiteral("ExerciseMaxCount"), 40);
        ini.writeString(kSection, QStringLiteral("FontName"), QStringLiteral("Arial"));
        ini.writeInteger(kSection, QStringLiteral("FontCharSet"), 0);
        ini.writeInteger(kSection, QStringLiteral("FontColor"), 0);
        ini.writeInteger(kSection, QStringLiteral("FontSize"), 90);
        ini.writeInteger(kSection, QStringLiteral("FontStyle"), 0);
        ini.writeInteger(kSection, QStringLiteral("BckGColor"), -2147483633);
        ini.writeInteger(kSection, QStringLiteral("WindowHeight"), 519);
        ini.writeInteger(kSection, QStringLiteral("WindowWidth"), 752);
        ini.writeInteger(kSection, QStringLiteral("WindowTop"), 280);
        ini.writeInteger(kSection, QStringLiteral("WindowLeft"), 584);
        ini.writeInteger(kSection, QStringLiteral("WindowState"), 0);
        ini.writeString(kSection, QStringLiteral("WordList"), QString());
        ini.writeInteger(kSection, QStringLiteral("SortOrder"), 0);
        ini.writeBool(kSection, QStringLiteral("SortAsc"), true);
        ini.save();

        QCOMPARE(contents(iniPath()), QByteArray("[LastSettings]\r\n"
                                                 "DisplayTimeMS=250\r\n"
                                                 "ExerciseMaxCount=40\r\n"
                                                 "FontName=Arial\r\n"
                                                 "FontCharSet=0\r\n"
                                                 "FontColor=0\r\n"
                                                 "FontSize=90\r\n"
                                                 "FontStyle=0\r\n"
                                                 "BckGColor=-2147483633\r\n"
                                                 "WindowHeight=519\r\n"
                                                 "WindowWidth=752\r\n"
                                                 "WindowTop=280\r\n"
                                                 "WindowLeft=584\r\n"
                                                 "WindowState=0\r\n"
                                                 "WordList=\r\n"
                                                 "SortOrder=0\r\n"
                                                 "SortAsc=1\r\n"));

        // Loads the file a second time with defaults that differ from the stored values, so a
        // default returned by mistake would show.
        const TIniFile reread(iniPath());
        QCOMPARE(reread.readInteger(kSection, QStringLiteral("BckGColor"), 0), -2147483633);
        QCOMPARE(reread.readString(kSection, QStringLiteral("WordList"), QStringLiteral("x")),
                 QString());
        QCOMPARE(reread.readBool(kSection, QStringLiteral("SortAsc"), false), true);
    }

    // Writing to a section that does not exist yet adds it at the end, with one empty line between
    // [A] and [B] and none after the last key.
    void writtenValues()
    {
        TIniFile ini(iniPath());
        ini.writeInteger(QStringLiteral("A"), QStringLiteral("negative"), -42);
        // The smallest value has no positive counterpart in 32 bits, so a conversion that negates
        // first would overflow.
        ini.writeInteger(QStringLiteral("A"), QStringLiteral("smallest"),
                         std::numeric_limits<std::int32_t>::min());
        ini.writeBool(QStringLiteral("A"), QStringLiteral("no"), false);
        ini.writeString(QStringLiteral("B"), QStringLiteral("path"),
                        QString::fromUtf8("/home/jörg/Straße.txt"));
        ini.save();
        QCOMPARE(contents(iniPath()),
                 QByteArray("[A]\r\nnegative=-42\r\nsmallest=-2147483648\r\n"
                            "no=0\r\n\r\n[B]\r\npath=/home/jörg/Straße.txt\r\n"));
    }

    // Load and save without a write: how the file's layout comes back.
    void layout_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("empty file") << QByteArray() << QByteArray();
        QTest::newRow("LF becomes CR LF")
            << QByteArray("[A]\nk=1\n") << QByteArray("[A]\r\nk=1\r\n");
        // Empty lines are dropped wherever they stand, and one is put before each section except
        // at the start of the file. The two at the top and the ones around k=1 vanish, and a
        // single one returns before [B].
        QTest::newRow("empty lines collapse")
            << QByteArray("\r\n\r\n[A]\r\n\r\n\r\nk=1\r\n\r\n\r\n[B]\r\nk=2\r\n\r\n\r\n")
            << QByteArray("[A]\r\nk=1\r\n\r\n[B]\r\nk=2\r\n");
        // The last line, k=2, has no line end in the input and gets CR LF on saving.
        QTest::newRow("missing empty line added") << QByteArray("[A]\r\nk=1\r\n[B]\r\nk=2")
                                                  << QByteArray("[A]\r\nk=1\r\n\r\n[B]\r\nk=2\r\n");
        QTest::newRow("empty section")
            << QByteArray("[A]\r\n[B]\r\nk=1\r\n") << QByteArray("[A]\r\n\r\n[B]\r\nk=1\r\n");
        // Lines before the first section are kept in order, k=1 among them, although a lookup does
        // not find that key. They count as content, so [A] gets its empty line.
        QTest::newRow("lines before the first section")
            << QByteArray("; Tarvenau\r\nloose line\r\nk=1\r\n[A]\r\nk=2\r\n")
            << QByteArray("; Tarvenau\r\nloose line\r\nk=1\r\n\r\n[A]\r\nk=2\r\n");
        // Only a real key line is rewritten without the blanks around key and value. The comment
        // contains = as well but comes back unchanged.
        QTest::newRow("comments and other lines stay")
            << QByteArray("[A]\r\n; note = x\r\nno equals sign\r\n  k  =  v  \r\n")
            << QByteArray("[A]\r\n; note = x\r\nno equals sign\r\nk=v\r\n");
        // Unquoting belongs to reading a value, not to loading the file, so saving without a write
        // leaves the quotes alone.
        QTest::newRow("quotes stay in the file")
            << QByteArray("[A]\r\nk=\"v\"\r\n") << QByteArray("[A]\r\nk=\"v\"\r\n");
        QTest::newRow("duplicates stay") << QByteArray("[A]\r\nk=1\r\nk=2\r\n[A]\r\nk=3\r\n")
                                         << QByteArray("[A]\r\nk=1\r\nk=2\r\n\r\n[A]\r\nk=3\r\n");
    }
    void layout()
    {
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, expected);
        fileWith(content).save();
        QCOMPARE(contents(iniPath()), expected);
    }

    // The column readBack is what readString() must return both straight after the write and after
    // a reload; expected holds the bytes of the saved file.
    void write_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("readBack");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray settings("[LastSettings]\r\nDisplayTimeMS=100\r\nFontName=Arial\r\n");
        const auto row = [](const char *tag, const QByteArray &content, const QString &section,
                            const QString &key, const QString &value, const QString &readBack,
                            const QByteArray &expected) {
            QTest::newRow(tag) << content << section << key << value << readBack << expected;
        };
        row("replace in place", settings, "LastSettings", "DisplayTimeMS", "250", "250",
            "[LastSettings]\r\nDisplayTimeMS=250\r\nFontName=Arial\r\n");
        row("replace keeps the file's spelling", "[lastsettings]\r\ndisplaytimems=100\r\n",
            "LastSettings", "DisplayTimeMS", "250", "250",
            "[lastsettings]\r\ndisplaytimems=250\r\n");
        row("replace first duplicate only", "[A]\r\nk=1\r\nk=2\r\n", "A", "k", "9", "9",
            "[A]\r\nk=9\r\nk=2\r\n");
        // The new key goes after the last line of its section, here a comment, and before the
        // empty line that separates [B].
        row("append at end of section before a later one",
            "[A]\r\nx=1\r\n; last line of A\r\n\r\n[B]\r\ny=2\r\n", "A", "k", "5", "5",
            "[A]\r\nx=1\r\n; last line of A\r\nk=5\r\n\r\n[B]\r\ny=2\r\n");
        row("into the first of duplicate sections", "[A]\r\n\r\n[A]\r\nk=1\r\n", "A", "k", "5", "5",
            "[A]\r\nk=5\r\n\r\n[A]\r\nk=1\r\n");
        // The missing section is added after the existing ones. The empty line before [A] comes
        // from saving, as in the layout rows.
        row("missing section at the end", "; head\r\n[A]\r\nx=1\r\n", "LastSettings", "SortAsc",
            "1", "1", "; head\r\n\r\n[A]\r\nx=1\r\n\r\n[LastSettings]\r\nSortAsc=1\r\n");
        row("commented key is not replaced", "[A]\r\n;k=1\r\n", "A", "k", "2", "2",
            "[A]\r\n;k=1\r\nk=2\r\n");
        // A line break would smuggle a section and a key into the file.
        row("CR LF in value stores empty", settings, "LastSettings", "FontName",
            "Arial\r\n[Evil]\r\nk=1", "", "[LastSettings]\r\nDisplayTimeMS=100\r\nFontName=\r\n");
        // The whole value is dropped, not cut at the line break, so "Arial" does not survive
        // either.
        row("LF in value stores empty", settings, "LastSettings", "FontName",
            "Arial\nDisplayTimeMS=1", "", "[LastSettings]\r\nDisplayTimeMS=100\r\nFontName=\r\n");
        // A lone CR also ends a line when the file is read, so it is refused like LF. The key is
        // still added, with an empty value.
        row("CR in new key stores empty", settings, "LastSettings", "WordList", "a\rb", "",
            "[LastSettings]\r\nDisplayTimeMS=100\r\nFontName=Arial\r\nWordList=\r\n");
        // Values that reading would strip or unquote go in double quotes; others do not.
        row("blanks inside stay unquoted", settings, "LastSettings", "FontName", "Courier New",
            "Courier New", "[LastSettings]\r\nDisplayTimeMS=100\r\nFontName=Courier New\r\n");
        row("blanks at the ends quoted", settings, "LastSettings", "FontName", "  Courier New ",
            "  Courier New ",
            "[LastSettings]\r\nDisplayTimeMS=100\r\nFontName=\"  Courier New \"\r\n");
        // A tab is stripped on reading just like a blank, so it needs the quotes too.
        row("tab at the end quoted", settings, "LastSettings", "WordList", "/tmp/liste.txt\t",
            "/tmp/liste.txt\t",
            "[LastSettings]\r\nDisplayTimeMS=100\r\nFontName=Arial\r\n"
            "WordList=\"/tmp/liste.txt\t\"\r\n");
        // Without the outer pair, reading would take the single quotes off and return Arial. With
        // it only the double quotes go, and 'Arial' comes back whole.
        row("enclosing quotes kept", settings, "LastSettings", "FontName", "'Arial'", "'Arial'",
            "[LastSettings]\r\nDisplayTimeMS=100\r\nFontName=\"'Arial'\"\r\n");
        // One quote at the start is no pair, so reading leaves it alone and no extra quotes are
        // needed.
        row("one quote stays unquoted", settings, "LastSettings", "FontName", "\"Arial", "\"Arial",
            "[LastSettings]\r\nDisplayTimeMS=100\r\nFontName=\"Arial\r\n");
    }
    void write()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, readBack);
        QFETCH(QByteArray, expected);
        TIniFile ini = fileWith(content);
        ini.writeString(section, key, value);
        // Checked before save(), so the object in memory must already give the value that a reload
        // gives later. For a value with a line break that is the empty string.
        QCOMPARE(ini.readString(section, key, QStringLiteral("-")), readBack);
        ini.save();
        QCOMPARE(contents(iniPath()), expected);
        QCOMPARE(TIniFile(iniPath()).readString(section, key, QStringLiteral("-")), readBack);
    }

    // Comments, unknown keys and foreign sections must outlive a write. SortAsc changes in its
    // place, while DisplayTimeMS, although written first, is new and lands at the end of its
    // section, before [Other].
    void unknownContentSurvives()
    {
        TIniFile ini = fileWith("; Einstellungen von Tarvenau\r\n"
                                "[LastSettings]\r\n"
                                "; von Hand\r\n"
                                "Theme=dunkel\r\n"
                                "SortAsc=0\r\n"
                                "[Other]\r\n"
                                "Key=Value\r\n");
        ini.writeInteger(kSection, QStringLiteral("DisplayTimeMS"), 250);
        ini.writeBool(kSection, QStringLiteral("SortAsc"), true);
        ini.save();
        QCOMPARE(contents(iniPath()), QByteArray("; Einstellungen von Tarvenau\r\n"
                                                 "\r\n"
                                                 "[LastSettings]\r\n"
                                                 "; von Hand\r\n"
                                                 "Theme=dunkel\r\n"
                                                 "SortAsc=1\r\n"
                                                 "DisplayTimeMS=250\r\n"
                                                 "\r\n"
                                                 "[Other]\r\n"
                                                 "Key=Value\r\n"));
    }

    void encoding_data()
    {
        QTest::addColumn<QByteArray>("mark");
        // The encoding travels through the table as an int and is cast back to the enum in
        // encoding().
        QTest::addColumn<int>("encoding");
        QTest::newRow("UTF-8 without mark") << QByteArray() << int(QStringConverter::Utf8);
        QTest::newRow("UTF-8 with mark")
            << QByteArray("\xEF\xBB\xBF") << int(QStringConverter::Utf8);
        QTest::newRow("UTF-16 LE") << QByteArray("\xFF\xFE") << int(QStringConverter::Utf16LE);
        QTest::newRow("UTF-16 BE") << QByteArray("\xFE\xFF") << int(QStringConverter::Utf16BE);
    }
    void encoding()
    {
        QFETCH(QByteArray, mark);
        QFETCH(int, encoding);
        const auto converter = QStringConverter::Encoding(encoding);
        const QString before = QString::fromUtf8("[LastSettings]\r\n; Übungen für Jörg\r\n"
                                                 "WordList=/home/jörg/Wörter.txt\r\n");
        const QString after = QString::fromUtf8("[LastSettings]\r\n; Übungen für Jörg\r\n"
                                                "WordList=/home/jörg/Straße.txt\r\nSortAsc=1\r\n");
        // The mark is put in front by hand because encoded() adds none, so the file has exactly
        // the mark that the row names.
        TIniFile ini = fileWith(mark + encoded(before, converter));
        QCOMPARE(ini.readString(kSection, QStringLiteral("WordList"), QString()),
                 QString::fromUtf8("/home/jörg/Wörter.txt"));
        ini.writeString(kSection, QStringLiteral("WordList"),
                        QString::fromUtf8("/home/jörg/Straße.txt"));
        ini.writeBool(kSection, QStringLiteral("SortAsc"), true);
        ini.save();
        const QByteArray written = contents(iniPath());
        // The file must keep both its encoding and its mark, or the lack of one. The comment with
        // umlauts shows that untouched lines are encoded the same way as the written ones.
        QCOMPARE(written, mark + encoded(after, converter));
        QVERIFY(mark.isEmpty() || written.startsWith(mark));
        QCOMPARE(TIniFile(iniPath()).readString(kSection, QStringLiteral("WordList"), QString()),
                 QString::fromUtf8("/home/jörg/Straße.txt"));
    }

    // A control character before a mark in a file without one: stripping leaves the
    // mark's character at the start of the first line, which is no section then.
    void markCharacterAfterControlCharacter()
    {
        TIniFile ini = fileWith("\x01\xEF\xBB\xBF[LastSettings]\r\nSortAsc=0\r\n");
        // The file says 0, but its first line is not recognised as a section, so the key is not
        // found and the default true comes back.
        QCOMPARE(ini.readBool(kSection, QStringLiteral("SortAsc"), true), true);
        ini.writeBool(kSection, QStringLiteral("SortAsc"), true);
        ini.save();
        // The first line now starts with the mark's character as text. A real mark is written
        // before it, because on the next load the character would otherwise be taken for the mark
        // and the old section with SortAsc=0 would come to life.
        QCOMPARE(contents(iniPath()), QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF[LastSettings]\r\n"
                                                 "SortAsc=0\r\n\r\n[LastSettings]\r\n"
                                                 "SortAsc=1\r\n"));
        // On reload the first mark is used up and the second still hides the old section, so the
        // value comes from the appended one. If the old section were found, this would be false.
        QCOMPARE(TIniFile(iniPath()).readBool(kSection, QStringLiteral("SortAsc"), true), true);
    }

    void saveCreatesMissingFolder()
    {
        // Neither of the two folder levels exists, so save() has to create both before it can
        // write the file.
        const QString path = FDir->filePath(QStringLiteral("neu/tiefer/tarvenau.ini"));
        TIniFile ini(path);
        ini.writeBool(kSection, QStringLiteral("SortAsc"), false);
        ini.save();
        QCOMPARE(contents(path), QByteArray("[LastSettings]\r\nSortAsc=0\r\n"));
    }

    // The reason is a piece of the German error text that fits the obstacle, so a change of
    // wording in the messages must be matched here.
    void saveFailure_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("reason");
        QTest::newRow("folder at the path") << "folder" << QStringLiteral("Ordner");
        QTest::newRow("file in place of the folder")
            << "parent is a file" << QStringLiteral("anlegen");
        QTest::newRow("read-only file") << "read-only file" << QStringLiteral("schreibgeschützt");
        QTest::newRow("read-only file in a read-only folder")
            << "read-only file and folder" << QStringLiteral("schreibgeschützt");
        QTest::newRow("read-only folder without the file")
            << "read-only folder, no file" << QStringLiteral("keine Dateien angelegt");
    }
    void saveFailure()
    {
        QFETCH(QString, setup);
        QFETCH(QString, reason);
        const QByteArray old("[LastSettings]\r\nSortAsc=0\r\n");
        QString path = iniPath();
        // The path goes one level below tarvenau.ini, which is written as a plain file further
        // down, so the folder that save() needs cannot be created.
        if (setup == "parent is a file")
            path = iniPath() + QStringLiteral("/tarvenau.ini");
        const bool needsPermissions = setup.startsWith(QStringLiteral("read-only"));
        // Permission bits do not hold back a superuser, so these rows check something only where
        // runsHere() says yes. Elsewhere the row ends here and counts as passed.
        if (needsPermissions && !unprivileged::runsHere())
            return;
        // True for "parent is a file" as well: there the file at iniPath() is the obstacle itself,
        // and it must also keep its bytes.
        const bool fileThere = setup != "folder" && setup != "read-only folder, no file";
        if (fileThere)
            QVERIFY(writeBytes(iniPath(), old));

        TIniFile ini(path);
        ini.writeBool(kSection, QStringLiteral("SortAsc"), true);
        // The obstacle comes after reading, as when it changes while the program runs.
        if (setup == "folder")
            QVERIFY(QDir(FDir->path()).mkdir(QStringLiteral("tarvenau.ini")));
        if (setup == "read-only file" || setup == "read-only file and folder")
            QVERIFY(QFile::setPermissions(iniPath(), QFile::ReadOwner));
        // The folder can still be listed and entered, but no entry can be added, renamed or
        // removed in it.
        if (setup == "read-only file and folder" || setup == "read-only folder, no file")
            QVERIFY(QFile::setPermissions(FDir->path(), QFile::ReadOwner | QFile::ExeOwner));

        const QString message = saveErrorMessage(ini);
        QVERIFY2(!message.isEmpty(), "save() did not throw");
        QVERIFY2(message.contains(QStringLiteral("kann nicht gespeichert werden")),
                 qPrintable(message));
        QVERIFY2(message.contains(QDir::toNativeSeparators(path)), qPrintable(message));
        QVERIFY2(message.contains(reason), qPrintable(message));
        // A failed save must leave the old settings byte for byte as they were.
        if (fileThere)
            QCOMPARE(contents(iniPath()), old);
        // Looks for leftovers of the failed save: only what the test itself put there may be
        // listed. With neither a file nor a folder set up, the list must be empty.
        const QStringList left =
            QDir(FDir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        QCOMPARE(left, fileThere || setup == "folder" ? QStringList{QStringLiteral("tarvenau.ini")}
                                                      : QStringList());
    }

    // A shared installation: users may not add files to the program's folder, but
    // its settings file is theirs to write.
    void saveIntoReadOnlyFolder()
    {
        if (!unprivileged::runsHere())
            return;
        QVERIFY(writeBytes(iniPath(), "; kept\r\n[LastSettings]\r\nSortAsc=0\r\n"));
        TIniFile ini(iniPath());
        ini.writeBool(kSection, QStringLiteral("SortAsc"), true);
        ini.writeInteger(kSection, QStringLiteral("DisplayTimeMS"), 35);
        // Done after loading and writing values, so only save() meets the read-only folder.
        QVERIFY(QFile::setPermissions(FDir->path(), QFile::ReadOwner | QFile::ExeOwner));
        // No new file can be created beside the old one here, so save() has to write into the
        // existing file instead of replacing it.
        QCOMPARE(saveErrorMessage(ini), QString());
        QCOMPARE(contents(iniPath()),
                 QByteArray("; kept\r\n\r\n[LastSettings]\r\nSortAsc=1\r\nDisplayTimeMS=35\r\n"));
        const QStringList left =
            QDir(FDir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        QCOMPARE(left, QStringList{QStringLiteral("tarvenau.ini")});
    }

    // A file that exists but cannot be read is an error, unlike a missing one, which gives
    // defaults. Otherwise a later save could replace settings that were never loaded.
    void unreadableFile_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("reason");
        QTest::newRow("folder at the path") << "folder" << QStringLiteral("Ordner");
        QTest::newRow("no read permission")
            << "no read permission" << QStringLiteral("Berechtigung");
    }
    void unreadableFile()
    {
        QFETCH(QString, setup);
        QFETCH(QString, reason);
        if (setup == "folder") {
            QVERIFY(QDir(FDir->path()).mkdir(QStringLiteral("tarvenau.ini")));
        } else {
            if (!unprivileged::runsHere())
                return;
            QVERIFY(writeBytes(iniPath(), "[LastSettings]\r\n"));
            // An empty set takes every permission away, even reading by the owner; cleanup()
            // restores them.
            QVERIFY(QFile::setPermissions(iniPath(), {}));
        }
        QString message;
        try {
            // The constructor does the reading, so it is the call that must throw; no read method
            // is needed to bring the error out.
            TIniFile ini(iniPath());
        } catch (const TCommandError &error) {
            message = error.message();
        }
        QVERIFY2(!message.isEmpty(), "the constructor did not throw");
        QVERIFY2(message.contains(QStringLiteral("kann nicht gelesen werden")),
                 qPrintable(message));
        QVERIFY2(message.contains(iniPath()), qPrintable(message));
        QVERIFY2(message.contains(reason), qPrintable(message));
    }
};

// Supplies main() with a QCoreApplication, so the tests need no display. The .moc file is included
// below because a class with Q_OBJECT that is defined in a .cpp file needs its generated code in
// the same translation unit.
QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
