#pragma once

#include <QList>
#include <QString>
#include <QStringConverter>

#include <cstdint>

// The settings file, kept line by line in memory so that sections, keys and
// comments the program does not know survive a save.
//
// Reading: UTF-8 unless the file starts with a byte-order mark (UTF-8, UTF-16 LE
// or BE); lines may end with CR LF, LF or CR. Each line is stripped of blanks and
// control characters at both ends; empty lines are dropped. ";" starts a comment,
// "[name]" opens a section, and inside a section "name=value" is a key (both parts
// stripped). Section and key names match ignoring the case of A-Z only; the first
// matching section, and in it the first matching key, counts. A value enclosed in
// a pair of equal quotes (" or ') is read without them.
//
// Writing changes the first matching key in place or appends it at the end of its
// section; a missing section is appended at the end of the file. A value that
// contains CR or LF is stored empty: written as it is, it would add lines, and so
// possibly keys and sections, to the file. Values are written as they are, except
// one that reading would change (blanks or control characters at an end, or a
// pair of enclosing quotes): it is written in double quotes and so reads back as
// it was.
//
// save() writes the whole file at once through a temporary file that replaces the
// old one (directly into the file where its folder allows no new files but the
// file itself may be written), in the encoding it was read in (with its mark, if
// it had one; a new file is UTF-8 without mark). Lines end with CR LF, the last
// one too; sections are separated by one empty line, and lines before the first
// section stay first.
class TIniFile
{
public:
    // Reads the whole file now; a missing file reads as empty. A file that exists
    // but cannot be read throws TCommandError.
    explicit TIniFile(const QString &path);

    QString path() const { return FPath; }

    QString readString(const QString &section, const QString &key,
                       const QString &defaultValue) const;
    // Empty, invalid or out-of-range values give the default.
    std::int32_t readInteger(const QString &section, const QString &key,
                             std::int32_t defaultValue) const;
    // True when the value starts with "1"; an empty value gives the default.
    bool readBool(const QString &section, const QString &key, bool defaultValue) const;

    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, std::int32_t value);
    void writeBool(const QString &section, const QString &key, bool value);

    // Throws TCommandError naming the path and the reason when the file cannot be
    // written; the old file then stays as it was (a direct write that fails part of
    // the way, as on a full disk, may leave it shortened).
    void save() const;

private:
    struct TLine
    {
        bool isKey = false;
        QString text; // the whole line, or the key's name
        QString value;
    };
    struct TSection
    {
        QString name;
        QList<TLine> lines;
    };

    void parse(const QString &text);
    QString text() const;
    const TLine *findKey(const QString &section, const QString &key) const;

    QString FPath;
    QStringConverter::Encoding FEncoding = QStringConverter::Utf8;
    bool FHasByteOrderMark = false;
    QList<QString> FLinesBeforeSections;
    QList<TSection> FSections;
};

// The integer rules of the settings file: an optional sign, then an optional base
// prefix ("$", "x", "X", "0x", "0X" hexadecimal, "&" octal, "%" binary), then at
// least one digit, within the signed 32-bit range. Leaves value alone when false.
bool parseIniInteger(const QString &text, std::int32_t &value);
