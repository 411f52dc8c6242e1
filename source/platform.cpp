#include "platform.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#if defined(_WIN32)
#  include <io.h>
#  include <sys/stat.h>
#  include <sys/types.h>
#  include <windows.h>
#else
#  include <cerrno>
#  include <fcntl.h>
#  include <sys/stat.h>
#  include <sys/uio.h>
#  include <unistd.h>
#endif

namespace Quorvel {
namespace detail {

void debug_output(const char* text) noexcept
{
#if defined(_WIN32)
    OutputDebugStringA(text);
#else
    // One writev per string, so that reports from several threads never
    // interleave inside a string. A partial write (rare, for long texts on a
    // pipe) is finished with further writes.
    char newline = '\n';
    iovec parts[2] = {{const_cast<char*>(text), std::strlen(text)}, {&newline, 1}};
    int first = 0;
    while (first < 2) {
        ssize_t written = ::writev(STDERR_FILENO, parts + first, 2 - first);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        std::size_t left = static_cast<std::size_t>(written);
        while (first < 2 && left >= parts[first].iov_len) {
            left -= parts[first].iov_len;
            ++first;
        }
        if (first < 2) {
            parts[first].iov_base = static_cast<char*>(parts[first].iov_base) + left;
            parts[first].iov_len -= left;
        }
    }
#endif
}

std::int64_t calendar_seconds() noexcept
{
    return static_cast<std::int64_t>(std::time(nullptr));
}

bool opens_for_reading(const char* path) noexcept
{
#if defined(_WIN32)
    // The C run time's stream open asks for read access and shares the file
    // for reading and writing; it refuses a directory, checked again here.
    std::FILE* stream = std::fopen(path, "r");
    if (stream == nullptr)
        return false;
    struct _stat64 info;
    bool directory = _fstat64(_fileno(stream), &info) == 0 && (info.st_mode & _S_IFMT) == _S_IFDIR;
    std::fclose(stream);
    return !directory;
#else
    // The descriptor open of a stream open for reading, without waiting: a
    // blocking open of a FIFO waits for a writer. A directory opens here and
    // is turned away by its type.
    int fd;
    do
        fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    struct stat info;
    bool directory = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
    ::close(fd);
    return !directory;
#endif
}

bool cpu_has_avx2() noexcept
{
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
    // The compiler run-time's CPUID probe, which counts AVX2 only when the
    // system has enabled the YMM state (XGETBV).
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
#else
    return false;
#endif
}

} // namespace detail
} // namespace Quorvel
