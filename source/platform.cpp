#include "platform.h"

#include <cstring>
#include <ctime>

#if defined(_WIN32)
#  include <io.h>
#  include <sys/stat.h>
#  include <sys/types.h>
#  include <windows.h>
#else
#  include <cerrno>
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

bool stream_is_directory(std::FILE* stream) noexcept
{
#if defined(_WIN32)
    struct _stat64 info;
    if (_fstat64(_fileno(stream), &info) != 0)
        return false;
    return (info.st_mode & _S_IFMT) == _S_IFDIR;
#else
    struct stat info;
    if (::fstat(::fileno(stream), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode);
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
