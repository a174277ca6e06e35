// The settings-file reader on arbitrary bytes, and a read-write-read round trip of
// the sixteen keys: what the program reads, writes back at closing and reads again
// at the next start must be the same values.

#include "FuzzCheck.h"

#include "core/CommandError.h"
#include "core/IniFile.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <array>
#include <cstddef>
#include <cstdint>

namespace {

constexpr std::size_t kMaxInputSize = 16 * 1024;

const QString kSection = QStringLiteral("LastSettings");

enum class TKind
{
    Integer,
    String,
    Bool
};
struct TKey
{
    const char *name;
    TKind kind;
};

// The keys in the order in which the program writes them.
constexpr std::array<TKey, 16> kKeys{{
    {"DisplayTimeMS", TKind::Integer},
    {"ExerciseMaxCount", TKind::Integer},
    {"FontName", TKind::String},
    {"FontCharSet", TKind::Integer},
    {"FontColor", TKind::Integer},
    {"FontSize", TKind::Integer},
    {"FontStyle", TKind::Integer},
    {"BckGColor", TKind::Integer},
    {"WindowHeight", TKind::Integer},
    {"WindowWidth", TKind::Integer},
    {"WindowTop", TKind::Integer},
    {"WindowLeft", TKind::Integer},
    {"WindowState", TKind::Integer},
    {"WordList", TKind::String},
    {"SortOrder", TKind::Integer},
    {"SortAsc", TKind::Bool},
}};

// What the program takes from the file: typed values with their defaults.
struct TValues
{
    std::array<std::int32_t, 16> integers{};
    std::array<QString, 16> strings{};
    std::array<bool, 16> bools{};

    bool operator==(const TValues &) const = default;
};

TValues readValues(const TIniFile &ini)
{
    TValues values;
    for (std::size_t i = 0; i < kKeys.size(); ++i) {
        const QString key = QString::fromLatin1(kKeys[i].name);
        switch (kKeys[i].kind) {
        case TKind::Integer:
            values.integers[i] = ini.readInteger(kSection, key, 1234);
            break;
        case TKind::String:
            values.strings[i] = ini.readString(kSection, key, QStringLiteral("default"));
            break;
        case TKind::Bool:
            values.bools[i] = ini.readBool(kSection, key, true);
            break;
        }
    }
    return values;
}

void writeValues(TIniFile &ini, const TValues &values)
{
    for (std::size_t i = 0; i < kKeys.size(); ++i) {
        const QString key = QString::fromLatin1(kKeys[i].name);
        switch (kKeys[i].kind) {
        case TKind::Integer:
            ini.writeInteger(kSection, key, values.integers[i]);
            break;
        case TKind::String:
            ini.writeString(kSection, key, values.strings[i]);
            break;
        case TKind::Bool:
            ini.writeBool(kSection, key, values.bools[i]);
            break;
        }
    }
}

// The text of each key as read, written back as text.
std::array<QString, 16> readTexts(const TIniFile &ini)
{
    std::array<QString, 16> texts;
    for (std::size_t i = 0; i < kKeys.size(); ++i)
        texts[i] = ini.readString(kSection, QString::fromLatin1(kKeys[i].name), QString());
    return texts;
}

// In memory where the system offers it: every run saves the file three times.
QString scratchFolder()
{
    static QTemporaryDir folder(QDir(QStringLiteral("/dev/shm")).exists()
                                    ? QStringLiteral("/dev/shm/tarvenau-fuzz-XXXXXX")
                                    : QDir::tempPath() + QStringLiteral("/tarvenau-fuzz-XXXXXX"));
    FUZZ_CHECK(folder.isValid());
    return folder.path();
}

void writeBytes(const QString &path, const char *data, std::size_t size)
{
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(file.write(data, static_cast<qint64>(size)) == static_cast<qint64>(size));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > kMaxInputSize)
        return 0;
    const QString path = scratchFolder() + QStringLiteral("/tarvenau.ini");
    writeBytes(path, reinterpret_cast<const char *>(data), size);

    try {
        // As the program does it: read at start, write all keys at closing, read
        // again at the next start.
        TIniFile first(path);
        const TValues values = readValues(first);
        const std::array<QString, 16> texts = readTexts(first);
        TIniFile closing(path);
        writeValues(closing, values);
        closing.save();
        const TValues again = readValues(TIniFile(path));
        FUZZ_CHECK(again == values);

        // Every text survives as it was read, also the integers' and booleans'.
        TIniFile rewritten(path);
        for (std::size_t i = 0; i < kKeys.size(); ++i)
            rewritten.writeString(kSection, QString::fromLatin1(kKeys[i].name), texts[i]);
        rewritten.save();
        const TIniFile reread(path);
        for (std::size_t i = 0; i < kKeys.size(); ++i)
            FUZZ_CHECK(reread.readString(kSection, QString::fromLatin1(kKeys[i].name),
                                         QStringLiteral("missing")) == texts[i]);
        // Saving an unchanged file twice gives the same bytes.
        QFile saved(path);
        FUZZ_CHECK(saved.open(QIODevice::ReadOnly));
        const QByteArray bytes = saved.readAll();
        saved.close();
        TIniFile(path).save();
        FUZZ_CHECK(saved.open(QIODevice::ReadOnly));
        FUZZ_CHECK(saved.readAll() == bytes);
    } catch (const TCommandError &) {
        // The scratch file is always readable and writable.
        FUZZ_CHECK(false);
    }
    return 0;
}
