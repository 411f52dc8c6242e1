#include "platform_services.h"

#include <cstdint>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace dravik3::detail {

unsigned usable_processors()
{
#if defined(__linux__) && defined(CPU_COUNT)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        int count = CPU_COUNT(&set);
        if (count > 0)
            return static_cast<unsigned>(count);
    }
#endif
    unsigned count = std::thread::hardware_concurrency();
    return count > 0 ? count : 1;
}

void advise_large_pages(const void* start, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (bytes < (std::size_t{2} << 20))
        return;
    // The whole pages of the range (madvise takes a page-aligned start).
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t skip = (page - reinterpret_cast<std::uintptr_t>(start) % page) % page;
    if (bytes <= skip + page)
        return;
    // The range belongs to the caller's buffer; madvise only reads its address.
    void* first = const_cast<char*>(static_cast<const char*>(start)) + skip;
    ::madvise(first, (bytes - skip) / page * page, MADV_HUGEPAGE); // a refusal changes nothing
#else
    (void)start;
    (void)bytes;
#endif
}

} // namespace dravik3::detail
