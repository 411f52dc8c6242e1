#include "platform_services.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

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

#if defined(__linux__) && defined(MADV_HUGEPAGE)
namespace {

// Whether a fault in a range advised for large pages may wait for the
// kernel to compact memory into one: its "defrag" policy is always,
// madvise or defer+madvise. On a machine whose memory is fragmented (one
// that has run for a while) such a fault took about 3 ms a MB, against
// 0.5 ms a MB for small pages; the advice is then not given. With defer or
// never the kernel finds large pages without waiting.
bool advised_faults_wait()
{
    std::FILE* f = std::fopen("/sys/kernel/mm/transparent_hugepage/defrag", "r");
    if (f == nullptr)
        return false;
    char line[128] = {};
    const bool read = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    if (!read)
        return false;
    const char* chosen = std::strchr(line, '[');
    if (chosen == nullptr)
        return false;
    return std::strncmp(chosen, "[always]", 8) == 0 || std::strncmp(chosen, "[madvise]", 9) == 0 ||
           std::strncmp(chosen, "[defer+madvise]", 15) == 0;
}

} // namespace
#endif

void advise_large_pages(const void* start, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    static const bool faults_wait = advised_faults_wait();
    if (bytes < (std::size_t{2} << 20) || faults_wait)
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

void make_pages_present(const void* start, std::size_t bytes)
{
#if defined(__linux__)
    constexpr int populate_write = 23; // MADV_POPULATE_WRITE, Linux 5.14
    const unsigned lanes = std::min(8U, usable_processors());
    if (bytes < (std::size_t{8} << 20) || lanes < 2)
        return;
    // The whole pages of the range (madvise takes a page-aligned start); the
    // range belongs to the caller's buffer, and madvise only reads its address.
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t skip = (page - reinterpret_cast<std::uintptr_t>(start) % page) % page;
    if (bytes <= skip + page)
        return;
    char* first = const_cast<char*>(static_cast<const char*>(start)) + skip;
    const std::size_t pages = (bytes - skip) / page;
    auto populate = [&](std::size_t k) {
        const std::size_t from = pages * k / lanes, to = pages * (k + 1) / lanes;
        if (to > from) // a refusal (an older kernel) changes nothing
            ::madvise(first + from * page, (to - from) * page, populate_write);
    };
    // A share whose thread cannot be started is done here. The room for
    // the threads is taken first, so that nothing but a start can fail
    // while some run.
    std::vector<std::thread> threads;
    try {
        threads.reserve(lanes - 1);
    } catch (const std::bad_alloc&) {
        return; // advice only
    }
    for (std::size_t k = 1; k < lanes; ++k) {
        try {
            threads.emplace_back(populate, k);
        } catch (const std::system_error&) {
            populate(k);
        }
    }
    populate(0);
    for (std::thread& t : threads)
        t.join();
#else
    (void)start;
    (void)bytes;
#endif
}

} // namespace dravik3::detail
