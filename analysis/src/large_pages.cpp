/*
 * Asks Linux to back a large memory range with huge pages, as advice only; elsewhere the call does
 * nothing.
 */
#include "large_pages.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace dravik3::detail {

void advise_large_pages(const void* start, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (bytes < (std::size_t{2} << 20))
        return;
    // The whole pages of the range.
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto at = reinterpret_cast<std::uintptr_t>(start);
    // The start rounds up and the end down, keeping the advice inside the range: with 4096-byte
    // pages, 5000 becomes 8192.
    const std::uintptr_t first = (at + page - 1) / page * page;
    const std::uintptr_t last = (at + bytes) / page * page;
    if (last > first)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE); // a refusal changes nothing
#else
    (void)start;
    (void)bytes;
#endif
}

} // namespace dravik3::detail
