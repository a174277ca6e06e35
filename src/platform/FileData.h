#pragma once

// What the file system records about one file: its size and its times. Kept apart
// from Platform.h because only the version window needs it.

#include <QString>

#include <cstdint>
#include <optional>

namespace platform {

// A point in time in UTC: seconds since 1 January 1970 and the nanoseconds within
// that second (0 to 999,999,999, also before 1970).
struct FileTime
{
    std::int64_t seconds = 0;
    std::int32_t nanoseconds = 0;
};

struct FileData
{
    std::uint64_t size = 0;
    // The birth time where the file system records one, otherwise the last change
    // of the file's status (the closest the system has to a creation time).
    FileTime created;
    FileTime lastWrite;
    FileTime lastAccess;
};

// The data of the file or folder at the path (a symbolic link counts by its
// target), or nothing when there is no such entry or it cannot be examined.
std::optional<FileData> findFileData(const QString &path);

} // namespace platform
