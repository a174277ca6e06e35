/*
 * Qt Test cases, mostly table-driven, for splitting a byte text into words, replacing and
 * reordering those words, decoding file bytes, and shaping words for display and for messages. A
 * slot ending in _data fills a table, and the slot it is named after runs once per row, fetching
 * the columns by name. List words are compared as raw bytes, so a change of encoding or line break
 * shows up. Test functions that need a list build their own, so they do not depend on each other's
 * order.
 */
#include "core/CommandError.h"
#include "core/WordList.h"
#include "core/WordListFile.h"
#include "core/WordText.h"

#include <QTemporaryDir>
#include <QtTest>

// Qt Test stores column values by meta type, and the order column of reorder_data is a uint32
// vector. The macros have to stand at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(std::vector<QByteArray>)
Q_DECLARE_METATYPE(std::vector<std::uint32_t>)

namespace {

// Reads through count() and word(), so comparing the result checks indexed access and not just the
// joined text.
QList<QByteArray> wordsOf(const TWordList &list)
{
    QList<QByteArray> words;
    for (std::int32_t i = 0; i < list.count(); ++i)
        words << list.word(i);
    return words;
}

// Writes no byte order mark; callers prepend the one that matches littleEndian. For example, "a"
// gives 61 00 in little endian and 00 61 in big endian.
QByteArray utf16(const QString &text, bool littleEndian)
{
    QByteArray bytes;
    for (const QChar c : text) {
        const char high = char(c.unicode() >> 8);
        const char low = char(c.unicode() & 0xFF);
        // The length of 1 is needed because each pointer leads to a single char without
        // terminator, and the high byte of ASCII text is zero.
        bytes += littleEndian ? QByteArray{&low, 1} + QByteArray{&high, 1}
                              : QByteArray{&high, 1} + QByteArray{&low, 1};
    }
    return bytes;
}

} // namespace

class TestWordList : public QObject
{
    Q_OBJECT

private slots:
    void split_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QList<QByteArray>>("words");
        using L = QList<QByteArray>;
        QTest::newRow("CR LF, final break") << QByteArray("Haus\r\nMaus\r\n") << L{"Haus", "Maus"};
        QTest::newRow("no final break") << QByteArray("Haus\r\nMaus") << L{"Haus", "Maus"};
        // A final break ends the word before it and opens no new one, so the second break here
        // adds exactly one empty word.
        QTest::newRow("two final breaks")
            << QByteArray("Haus\r\nMaus\r\n\r\n") << L{"Haus", "Maus", ""};
        QTest::newRow("LF") << QByteArray("Haus\nMaus\n") << L{"Haus", "Maus"};
        QTest::newRow("CR") << QByteArray("Haus\rMaus\r") << L{"Haus", "Maus"};
        QTest::newRow("LF CR") << QByteArray("Haus\n\rMaus\n\r") << L{"Haus", "Maus"};
        QTest::newRow("CR CR is two") << QByteArray("Haus\r\rMaus") << L{"Haus", "", "Maus"};
        QTest::newRow("LF LF is two") << QByteArray("Haus\n\nMaus") << L{"Haus", "", "Maus"};
        QTest::newRow("CR LF CR LF") << QByteArray("Haus\r\n\r\nMaus") << L{"Haus", "", "Maus"};
        // Three break bytes make two breaks, whether read as LF CR then LF or as LF then CR LF.
        // Either way one empty word stands between a and b.
        QTest::newRow("LF CR LF") << QByteArray("a\n\r\nb") << L{"a", "", "b"};
        QTest::newRow("empty text") << QByteArray() << L{};
        // Unlike the empty text, which has no words, a lone break ends one empty word.
        QTest::newRow("only CR LF") << QByteArray("\r\n") << L{""};
        QTest::newRow("blanks kept") << QByteArray("  Haus \t\r\n Maus") << L{"  Haus \t", " Maus"};
        // The explicit lengths carry the NUL into the arrays; without them each literal would end
        // at its first zero byte.
        QTest::newRow("NUL bytes kept")
            << QByteArray("a\0b\nc", 5) << L{QByteArray("a\0b", 3), "c"};
    }
    void split()
    {
        QFETCH(QByteArray, text);
        QFETCH(QList<QByteArray>, words);
        TWordList list;
        list.setText(text);
        QCOMPARE(list.count(), words.size());
        QCOMPARE(wordsOf(list), words);
        // An unedited list gives its text back byte for byte, with mixed breaks and a missing
        // final break intact.
        QCOMPARE(list.text(), text);
        // The free function has to split by the same rules as the list.
        const std::vector<QByteArray> split = splitWords(text);
        QCOMPARE(QList<QByteArray>(split.begin(), split.end()), words);
    }

    void replaceKeepsLineBreaks()
    {
        TWordList list;
        // The breaks are LF CR, CR and CR, so the words are Haus, Maus, an empty one and Ei, which
        // has index 3.
        list.setText("Haus\n\rMaus\r\rEi");
        list.replaceWord(0, "Apfel");
        list.replaceWord(3, "Bär");
        // A second replacement of the same word supersedes the first.
        list.replaceWord(0, "Birne");
        QCOMPARE(list.text(), QByteArray("Birne\n\rMaus\r\rBär"));
        QCOMPARE(list.count(), 4);
        QCOMPARE(list.word(0), QByteArray("Birne"));
        // A new text must drop earlier replacements, or word 0 would still read Birne.
        list.setText("neu");
        QCOMPARE(list.text(), QByteArray("neu"));
        QCOMPARE(list.word(0), QByteArray("neu"));
        list.clear();
        QCOMPARE(list.count(), 0);
        QCOMPARE(list.text(), QByteArray());
    }

    void decode_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("text");
        const QString sample = QStringLiteral("Bär\r\nÖl\r\n");
        QTest::newRow("UTF-8 without mark") << sample.toUtf8() << sample.toUtf8();
        QTest::newRow("UTF-8 with mark")
            << QByteArray("\xEF\xBB\xBF") + sample.toUtf8() << sample.toUtf8();
        QTest::newRow("only UTF-8 mark") << QByteArray("\xEF\xBB\xBF") << QByteArray();
        QTest::newRow("UTF-16 LE")
            << QByteArray("\xFF\xFE") + utf16(sample, true) << sample.toUtf8();
        QTest::newRow("UTF-16 BE")
            << QByteArray("\xFE\xFF") + utf16(sample, false) << sample.toUtf8();
        // The trailing x is half a code unit and is dropped.
        QTest::newRow("UTF-16 odd byte ignored")
            << QByteArray("\xFF\xFE") + utf16(QStringLiteral("ab"), true) + "x" << QByteArray("ab");
        // Units D83D DE00 form U+1F600, four bytes in UTF-8. The length 6 keeps the zero byte
        // inside the literal.
        QTest::newRow("UTF-16 surrogate pair")
            << QByteArray("\xFF\xFE\x3D\xD8\x00\xDE", 6) << QByteArray("\xF0\x9F\x98\x80");
        // D83D has no low surrogate after it, so it becomes U+FFFD, and the following a survives.
        // The expected literal is split because \xBD would otherwise take the a as another hex
        // digit.
        QTest::newRow("UTF-16 broken surrogate") << QByteArray("\xFF\xFE\x3D\xD8\x61\x00", 6)
                                                 << QByteArray("\xEF\xBF\xBD"
                                                               "a");
        // Without a mark, bytes that are not valid UTF-8 pass through unchanged; displayText
        // covers how such words are shown.
        QTest::newRow("single-byte code page kept")
            << QByteArray("B\xE4r\r\n") << QByteArray("B\xE4r\r\n");
        QTest::newRow("empty") << QByteArray() << QByteArray();
    }
    void decode()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, text);
        QCOMPARE(decodeWordListBytes(bytes), text);
    }

    void readFile()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("Wörter – ünïcødé 😀.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("\xEF\xBB\xBFHaus\r\nMaus\r\n");
        // Closing flushes the buffered bytes before the file is read back.
        file.close();
        QCOMPARE(readWordListFile(path), QByteArray("Haus\r\nMaus\r\n"));

        const QString missing = folder.filePath(QStringLiteral("fehlt.txt"));
        // Written out as try and catch because the message is checked too, not just the exception
        // type.
        try {
            readWordListFile(missing);
            QFAIL("no error for a missing file");
        } catch (const TCommandError &error) {
            QCOMPARE(error.message(), QStringLiteral("Unable to open file \"%1\"").arg(missing));
        }
        // A folder exists but cannot be read as a list, so it must raise the same error type.
        QVERIFY_THROWS_EXCEPTION(TCommandError, readWordListFile(folder.path()));
    }

    void displayText_data()
    {
        QTest::addColumn<QByteArray>("word");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("length");
        QTest::newRow("UTF-8") << QByteArray("Bär") << QStringLiteral("Bär") << 3;
        QTest::newRow("Windows-1252 umlaut") << QByteArray("B\xE4r") << QStringLiteral("Bär") << 3;
        // These bytes are not valid UTF-8, so they are read as Windows-1252, one character per
        // byte.
        QTest::newRow("Windows-1252 euro and quotes")
            << QByteArray("\x80 \x84x\x93") << QStringLiteral("€ „x“") << 5;
        // Length counts code points: this word has five bytes and three UTF-16 units, but two
        // characters.
        QTest::newRow("surrogate pair counts one")
            << QByteArray("a\xF0\x9F\x98\x80") << QStringLiteral("a😀") << 2;
        QTest::newRow("empty") << QByteArray() << QString() << 0;
    }
    void displayText()
    {
        QFETCH(QByteArray, word);
        QFETCH(QString, shown);
        QFETCH(int, length);
        QCOMPARE(wordDisplayText(word), shown);
        QCOMPARE(wordLength(word), length);
    }

    void wordForMessage_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("quoted");
        // 99 x and one y make exactly 100 code units; the distinct last letter shows that the
        // hundredth is kept.
        const QString hundred = QString(99, QLatin1Char('x')) + QLatin1Char('y');
        const QString pair = QString::fromUtf8("\xF0\x9F\x98\x80");
        QTest::newRow("ordinary word") << QStringLiteral("Bär") << QStringLiteral("Bär");
        QTest::newRow("exactly the length") << hundred << hundred;
        QTest::newRow("one more") << hundred + QLatin1Char('z') << hundred + QChar(0x2026);
        QTest::newRow("one long line") << QString(2'000'000, QLatin1Char('a'))
                                       << QString(100, QLatin1Char('a')) + QChar(0x2026);
        // A character of two code units across the cut is left out whole.
        QTest::newRow("pair across the cut")
            << QString(99, QLatin1Char('x')) + pair + QLatin1Char('z')
            << QString(99, QLatin1Char('x')) + QChar(0x2026);
        // 98 units plus the pair reach exactly 100, so the pair stays whole and only z is cut.
        QTest::newRow("pair before the cut")
            << QString(98, QLatin1Char('x')) + pair + QLatin1Char('z')
            << QString(98, QLatin1Char('x')) + pair + QChar(0x2026);
    }
    void wordForMessage()
    {
        QFETCH(QString, word);
        QFETCH(QString, quoted);
        // The leading :: is needed because the slot of the same name hides the free function.
        QCOMPARE(::wordForMessage(word), quoted);
    }

    void largeList()
    {
        // Many words index directly; no word is lost or merged.
        QByteArray text;
        // Even numbers end in LF and odd ones in CR LF, so words start at uneven distances.
        for (int i = 0; i < 200000; ++i)
            text += "Wort" + QByteArray::number(i) + (i % 2 ? "\r\n" : "\n");
        TWordList list;
        list.setText(text);
        QCOMPARE(list.count(), 200000);
        QCOMPARE(list.word(0), QByteArray("Wort0"));
        QCOMPARE(list.word(199999), QByteArray("Wort199999"));
        QCOMPARE(list.word(123456), QByteArray("Wort123456"));
    }

    // Entry k of order is the old index of the word that moves to place k. The result ends every
    // word with CR LF, the last one included, whatever breaks the text had.
    void reorder_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<std::vector<std::uint32_t>>("order");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("no words") << QByteArray() << std::vector<std::uint32_t>{} << QByteArray();
        QTest::newRow("one word, no break")
            << QByteArray("a") << std::vector<std::uint32_t>{0} << QByteArray("a\r\n");
        QTest::newRow("kept order, breaks rewritten")
            << QByteArray("a\nb\rc") << std::vector<std::uint32_t>{0, 1, 2}
            << QByteArray("a\r\nb\r\nc\r\n");
        // This row fixes the direction of the mapping: {1, 2, 3, 0} gives b c d a, while the
        // inverse reading would give d a b c.
        QTest::newRow("one cycle")
            << QByteArray("a\nb\nc\nd\n") << std::vector<std::uint32_t>{1, 2, 3, 0}
            << QByteArray("b\r\nc\r\nd\r\na\r\n");
        QTest::newRow("two cycles and a fixed word")
            << QByteArray("a\nb\nc\nd\ne\n") << std::vector<std::uint32_t>{1, 0, 2, 4, 3}
            << QByteArray("b\r\na\r\nc\r\ne\r\nd\r\n");
        // Empty words between lone CR and LF stay words of their own.
        QTest::newRow("empty words")
            << QByteArray("x\r\ry\n\n") << std::vector<std::uint32_t>{3, 2, 1, 0}
            << QByteArray("\r\ny\r\n\r\nx\r\n");
    }

    // The words in their new order, and the text as a list set to it would give it.
    void reorder()
    {
        QFETCH(QByteArray, text);
        QFETCH(std::vector<std::uint32_t>, order);
        QFETCH(QByteArray, expected);
        TWordList list;
        list.setText(text);
        // Taken before reordering, since the order refers to the old indices.
        const QList<QByteArray> before = wordsOf(list);
        list.reorder(order);
        QCOMPARE(list.text(), expected);
        QCOMPARE(list.count(), qsizetype(order.size()));
        for (std::size_t k = 0; k < order.size(); ++k) {
            QCOMPARE(list.word(std::int32_t(k)), before[qsizetype(order[k])]);
            QCOMPARE(list.wordView(std::int32_t(k)), before[qsizetype(order[k])]);
        }
        // A fresh list split from the expected text must hold the same words as the reordered one.
        TWordList set;
        set.setText(expected);
        QCOMPARE(wordsOf(list), wordsOf(set));
    }

    // A replaced word moves with its place in the order; replacing after a new
    // order changes the word where it now stands.
    void reorderWithReplacedWords()
    {
        TWordList list;
        list.setText("a\nb\nc");
        list.replaceWord(0, "A");
        // A, b, c becomes c, A, b, so the replaced word moves from index 0 to 1.
        list.reorder({2, 0, 1});
        QCOMPARE(list.text(), QByteArray("c\r\nA\r\nb\r\n"));
        list.replaceWord(2, "B");
        QCOMPARE(list.text(), QByteArray("c\r\nA\r\nB\r\n"));
        QCOMPARE(list.wordView(1), QByteArrayView("A"));
        // Setting a text starts over with its own line breaks.
        list.setText("x\ny");
        QCOMPARE(list.text(), QByteArray("x\ny"));
    }
};

// Runs without an application object. The moc include supplies the generated code for the Q_OBJECT
// class defined in this .cpp file.
QTEST_APPLESS_MAIN(TestWordList)
#include "tst_wordlist.moc"
