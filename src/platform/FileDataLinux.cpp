#include "platform/FileData.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

namespace platform {

namespace {

FileTime fromStatx(const statx_timestamp &timestamp)
{
    return FileTime{timestamp.tv_sec, static_cast<std::int32_t>(timestamp.tv_nsec)};
}

} // namespace

std::optional<FileData> findFileData(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    const QByteArray encoded = QFile::encodeName(path);
    struct statx status
    {
    };
    const unsigned int wanted = STATX_SIZE | STATX_ATIME | STATX_MTIME | STATX_CTIME | STATX_BTIME;
    if (::statx(AT_FDCWD, encoded.constData(), 0, wanted, &status) != 0)
        return std::nullopt;

    FileData data;
    data.size = status.stx_size;
    // Not every file system keeps a birth time; those that do not leave the bit clear.
    data.created = fromStatx((status.stx_mask & STATX_BTIME) ? status.stx_btime : status.stx_ctime);
    data.lastWrite = fromStatx(status.stx_mtime);
    data.lastAccess = fromStatx(status.stx_atime);
    return data;
}

} // namespace platform
