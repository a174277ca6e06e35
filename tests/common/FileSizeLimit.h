#pragma once

// A disk that takes no byte more: while the object lives, no file of this
// process can grow beyond the size given (a write fails as on a full disk).

#include <QtGlobal>

#include <csignal>
#include <sys/resource.h>

class TFileSizeLimit
{
public:
    explicit TFileSizeLimit(qint64 bytes)
    {
        getrlimit(RLIMIT_FSIZE, &FBefore);
        // A write past the limit fails instead of ending the process.
        FSignal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = FBefore;
        limit.rlim_cur = rlim_t(bytes);
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~TFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &FBefore);
        std::signal(SIGXFSZ, FSignal);
    }
    TFileSizeLimit(const TFileSizeLimit &) = delete;
    TFileSizeLimit &operator=(const TFileSizeLimit &) = delete;

private:
    rlimit FBefore{};
    void (*FSignal)(int) = nullptr;
};
