/*
 * Reads a settings file into sections of lines, answers lookups from them and writes the same
 * structure back. The constructor decodes and parses the file; numbers and booleans are read
 * through readString and written through writeString, so quoting is handled in one place. Writing
 * changes memory only, and nothing reaches the disk until save is called. Comments and other lines
 * that are not keys keep their place, but blank lines and spacing around names and values are not
 * kept. The encoding and byte order mark found on reading are used again on saving.
 */
#include "core/IniFile.h"

#include "core/CommandError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

struct TByteOrderMark
{
    QByteArray bytes;
    QStringConverter::Encoding encoding;
};

// Used in both directions: to recognise the encoding on reading and to find the mark on saving. No
// mark begins with another one, so their order does not matter.
const TByteOrderMark kByteOrderMarks[] = {
    {QByteArray("\xEF\xBB\xBF", 3), QStringConverter::Utf8},
    {QByteArray("\xFF\xFE", 2), QStringConverter::Utf16LE},
    {QByteArray("\xFE\xFF", 2), QStringConverter::Utf16BE},
};

QByteArray byteOrderMark(QStringConverter::Encoding encoding)
{
    for (const TByteOrderMark &mark : kByteOrderMarks) {
        if (mark.encoding == encoding)
            return mark.bytes;
    }
    return {};
}

bool isBlankOrControl(QChar c)
{
    // The control category covers tab, CR and LF. Other Unicode spaces, such as the no-break
    // space, are not stripped.
    return c == u' ' || c.category() == QChar::Other_Control;
}

// Lines, names and values lose blanks and control characters at both ends.
QString stripped(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlankOrControl(text[begin]))
        ++begin;
    // For a text of blanks only, begin has already reached end, so this loop stops at once and the
    // result is empty.
    while (end > begin && isBlankOrControl(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin).toString();
}

char16_t foldAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') ? char16_t(u - (u'a' - u'A')) : u;
}

// Names match ignoring the case of A-Z only: "Ä" and "ä" stay different.
bool sameName(const QString &a, const QString &b)
{
    // Folding never changes the length, so names of different length cannot match; the test also
    // keeps b[i] within range.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (foldAsciiLetter(a[i]) != foldAsciiLetter(b[i]))
            return false;
    }
    return true;
}

// Knows the digits up to 15 whatever the base is; the caller has to reject those too large for its
// base. -1 means no digit at all.
int digitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

QString quoted(const QString &path)
{
    return QStringLiteral("„") + QDir::toNativeSeparators(path) + QStringLiteral("“");
}

TCommandError readError(const QString &path, const QString &reason)
{
    return TCommandError(QStringLiteral("Die Einstellungsdatei %1 kann nicht gelesen werden. %2")
                             .arg(quoted(path), reason));
}

TCommandError saveError(const QString &path, const QString &reason)
{
    return TCommandError(
        QStringLiteral("Die Einstellungsdatei %1 kann nicht gespeichert werden. %2")
            .arg(quoted(path), reason));
}

// Qt reports most failures to open a file with the same error code, so the reason
// is found by looking at the file and its folder.
QString openFailureReason(const QString &path, const QString &systemText)
{
    const QFileInfo file(path);
    const QFileInfo folder(file.absolutePath());
    // The order of the tests decides the message: a missing folder is not writable either, so its
    // existence is tested before its permissions. The system's own text is used only when none of
    // the tests explains the failure.
    if (file.isDir())
        return QStringLiteral("Unter diesem Namen gibt es einen Ordner.");
    if (file.exists() && !file.isWritable())
        return QStringLiteral("Die Datei ist schreibgeschützt.");
    if (!folder.isDir())
        return QStringLiteral("Der Ordner %1 existiert nicht.").arg(quoted(folder.filePath()));
    if (!folder.isWritable())
        return QStringLiteral("Im Ordner %1 dürfen keine Dateien angelegt werden.")
            .arg(quoted(folder.filePath()));
    return QStringLiteral("Systemmeldung: %1").arg(systemText);
}

} // namespace

// Reads an optional sign, an optional base prefix and then digits up to the end of the text:
// "-$10" gives -16, "&17" gives 15 and "%101" gives 5. On failure value is left untouched.
bool parseIniInteger(const QString &text, std::int32_t &value)
{
    const qsizetype size = text.size();
    qsizetype i = 0;
    bool negative = false;
    if (i < size && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < size) {
        const QChar c = text[i];
        if (c == u'$' || c == u'x' || c == u'X') {
            base = 16;
            ++i;
        } else if (c == u'&') {
            base = 8;
            ++i;
        } else if (c == u'%') {
            base = 2;
            ++i;
        } else if (c == u'0' && i + 1 < size && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
            // Reached only when an x follows, so a plain "0" or "012" is read as decimal.
            base = 16;
            i += 2;
        }
    }
    // Nothing is left for the digits: the text was empty, or just a sign or prefix.
    if (i == size)
        return false;
    // The negative range reaches one further: "-2147483648" is accepted, "2147483648" is not.
    const std::int64_t limit = negative ? std::int64_t(2147483648) : std::int64_t(2147483647);
    std::int64_t magnitude = 0;
    for (; i < size; ++i) {
        const int digit = digitValue(text[i]);
        if (digit < 0 || digit >= base)
            return false;
        magnitude = magnitude * base + digit;
        // Tested after every digit, so the 64-bit magnitude cannot overflow however long the text
        // is.
        if (magnitude > limit)
            return false;
    }
    value = std::int32_t(negative ? -magnitude : magnitude);
    return true;
}

TIniFile::TIniFile(const QString &path) : FPath(path)
{
    // A missing file is no error: there are no sections then, so reads return their defaults, and
    // save creates the file. A file that exists but cannot be read throws, so that it is not taken
    // for an empty one.
    const QFileInfo info(path);
    if (!info.exists())
        return;
    if (info.isDir())
        throw readError(path, QStringLiteral("Unter diesem Namen gibt es einen Ordner."));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw readError(path, info.isReadable()
                                  ? QStringLiteral("Systemmeldung: %1").arg(file.errorString())
                                  : QStringLiteral("Es fehlt die Berechtigung zum Lesen."));
    }
    QByteArray bytes = file.readAll();
    // readAll returns what it got even when it fails midway. Without this test, a part of the
    // settings would pass for the whole and a later save would drop the rest.
    if (file.error() != QFileDevice::NoError)
        throw readError(path, QStringLiteral("Systemmeldung: %1").arg(file.errorString()));

    // If no mark matches, FEncoding keeps its initial value and all bytes are text.
    for (const TByteOrderMark &mark : kByteOrderMarks) {
        if (bytes.startsWith(mark.bytes)) {
            FEncoding = mark.encoding;
            FHasByteOrderMark = true;
            bytes.remove(0, mark.bytes.size());
            break;
        }
    }
    // The mark has been taken off already; anything that looks like one now is text.
    QStringDecoder decoder(FEncoding, QStringConverter::Flag::ConvertInitialBom);
    parse(decoder.decode(bytes));
}

void TIniFile::parse(const QString &text)
{
    TSection *section = nullptr;
    qsizetype lineStart = 0;
    while (lineStart < text.size()) {
        qsizetype lineEnd = lineStart;
        while (lineEnd < text.size() && text[lineEnd] != u'\r' && text[lineEnd] != u'\n')
            ++lineEnd;
        const QString line = stripped(QStringView(text).sliced(lineStart, lineEnd - lineStart));
        lineStart = lineEnd + 1;
        // CR, LF and CR LF each end a line; the pair is stepped over together.
        if (lineEnd + 1 < text.size() && text[lineEnd] == u'\r' && text[lineEnd + 1] == u'\n')
            ++lineStart;

        if (line.isEmpty())
            continue;
        if (line.size() >= 2 && line.startsWith(u'[') && line.endsWith(u']')) {
            // The name is taken as it stands between the brackets, so "[ A ]" and "[A]" differ. A
            // repeated header makes a second section, which is written back but not searched.
            FSections.append({line.sliced(1, line.size() - 2), {}});
            // Taken anew after each append, since appending can move the sections.
            section = &FSections.last();
        } else if (section == nullptr) {
            // Kept for writing back only; a key before the first header is never found.
            FLinesBeforeSections.append(line);
        } else if (line.startsWith(u';') || !line.contains(u'=')) {
            // A line beginning with ';' is a comment even if it contains '='.
            section->lines.append({false, line, {}});
        } else {
            // Only the first '=' separates, so "A=b=c" has the name "A" and the value "b=c".
            const qsizetype equals = line.indexOf(u'=');
            section->lines.append({true, stripped(QStringView(line).first(equals)),
                                   stripped(QStringView(line).sliced(equals + 1))});
        }
    }
}

// The first matching key wins when a name occurs twice. The pointer leads into FSections, so it
// must not be kept across a write.
const TIniFile::TLine *TIniFile::findKey(const QString &section, const QString &key) const
{
    for (const TSection &candidate : FSections) {
        if (!sameName(candidate.name, section))
            continue;
        for (const TLine &line : candidate.lines) {
            if (line.isKey && sameName(line.text, key))
                return &line;
        }
        return nullptr; // only the first matching section counts
    }
    return nullptr;
}

QString TIniFile::readString(const QString &section, const QString &key,
                             const QString &defaultValue) const
{
    const TLine *line = findKey(section, key);
    // The default stands in for a missing key only; a key with an empty value gives an empty
    // string.
    if (line == nullptr)
        return defaultValue;
    const QString &value = line->value;
    // The length test keeps a single quote character from counting as both ends of a pair. Just
    // one pair is removed: ""a"" gives "a" with its quotes.
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
        return value.sliced(1, value.size() - 2);
    return value;
}

std::int32_t TIniFile::readInteger(const QString &section, const QString &key,
                                   std::int32_t defaultValue) const
{
    std::int32_t value = defaultValue;
    // A missing key yields an empty text, which parseIniInteger rejects, so missing, malformed and
    // out-of-range values all end in the default.
    return parseIniInteger(readString(section, key, QString()), value) ? value : defaultValue;
}

bool TIniFile::readBool(const QString &section, const QString &key, bool defaultValue) const
{
    const QString value = readString(section, key, QString());
    // Only the first character counts: "1" is true, while "0" and also "true" are false. Unlike in
    // readString, an empty value gives the default too.
    return value.isEmpty() ? defaultValue : value.front() == u'1';
}

namespace {

// Reading strips a value and takes one pair of enclosing quotes off it, so a value
// with blanks or control characters at an end, or in quotes of its own, would come
// back changed; in double quotes it comes back as it was. Others stay unquoted.
QString storedValue(const QString &value)
{
    // Values take one line each, and a line break would turn the rest into lines of their own on
    // the next reading. Such a value is stored as empty.
    if (value.contains(u'\r') || value.contains(u'\n'))
        return QString();
    const bool enclosedInQuotes = value.size() >= 2 &&
                                  (value.front() == u'"' || value.front() == u'\'') &&
                                  value.back() == value.front();
    // 'x' in single quotes is stored as "'x'"; reading removes the outer pair and returns 'x' with
    // its own quotes.
    if (enclosedInQuotes || stripped(value) != value)
        return u'"' + value + u'"';
    return value;
}

} // namespace

void TIniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    const QString stored = storedValue(value);

    TSection *target = nullptr;
    // Follows the same first-match rule as findKey, so that the line changed here is the one a
    // later read finds.
    for (TSection &candidate : FSections) {
        if (sameName(candidate.name, section)) {
            target = &candidate;
            break;
        }
    }
    if (target == nullptr) {
        FSections.append({section, {}});
        target = &FSections.last();
    }
    for (TLine &line : target->lines) {
        if (line.isKey && sameName(line.text, key)) {
            // Only the value changes; the line keeps its place and the spelling of its name.
            line.value = stored;
            return;
        }
    }
    target->lines.append({true, key, stored});
}

void TIniFile::writeInteger(const QString &section, const QString &key, std::int32_t value)
{
    // The number is written in decimal, even where the file had it in another base.
    writeString(section, key, QString::number(value));
}

void TIniFile::writeBool(const QString &section, const QString &key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QString TIniFile::text() const
{
    const QString lineEnd = QStringLiteral("\r\n");
    QString result;
    for (const QString &line : FLinesBeforeSections)
        result += line + lineEnd;
    for (const TSection &section : FSections) {
        // Sections are set apart by a blank line, but the file does not begin with one. Parsing
        // drops blank lines, so they do not pile up over repeated saves.
        if (!result.isEmpty())
            result += lineEnd;
        result += u'[' + section.name + u']' + lineEnd;
        for (const TLine &line : section.lines)
            result += (line.isKey ? line.text + u'=' + line.value : line.text) + lineEnd;
    }
    return result;
}

void TIniFile::save() const
{
    const QString folder = QFileInfo(FPath).absolutePath();
    // Creates missing parent folders as well, since the temporary file needs the folder to exist.
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        throw saveError(
            FPath, QStringLiteral("Der Ordner %1 lässt sich nicht anlegen.").arg(quoted(folder)));

    const QString content = text();
    QStringEncoder encoder(FEncoding);
    QByteArray bytes = encoder.encode(content);
    // A text that begins with the mark's character (a line read after a control
    // character that stripping removed) gets the mark in front: without it, the next
    // reading would take that character for the mark and read the line differently.
    if (FHasByteOrderMark || content.startsWith(QChar(0xFEFF)))
        bytes.prepend(byteOrderMark(FEncoding));

    // QSaveFile writes a temporary file and renames it over the old one on commit,
    // so a crash or a full disk never leaves half a settings file. A folder that
    // users may not write but whose settings file they may (a shared installation)
    // has no room for the temporary file: the file is then written directly.
    QSaveFile file(FPath);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        throw saveError(FPath, openFailureReason(FPath, file.errorString()));
    // After a short write, commit is skipped, so a temporary file does not replace the old one.
    // commit is tested as well, because writes are buffered and an error may show only there.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        throw saveError(FPath, QStringLiteral("Die Daten ließen sich nicht vollständig schreiben "
                                              "(ist der Datenträger voll?). Systemmeldung: %1")
                                   .arg(file.errorString()));
    }
}
