// Memory running out while the tool reads a large file in parts on threads
// and merges them. This executable replaces the global allocation
// functions and fails one request of the calling thread at a chosen
// position: among them those that start the other threads.
#include "support/replaced_allocation.h"
#include "life_data.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>

namespace {

// Counted and failed on the calling thread only, and only while armed.
thread_local bool armed = false;
thread_local int requests = 0;
thread_local int fail_at = 0;

} // namespace

namespace dravik3_test {

void* allocate(std::size_t size, bool nothrow)
{
    if (armed && ++requests == fail_at) {
        if (nothrow)
            return nullptr;
        throw std::bad_alloc();
    }
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr && !nothrow)
        throw std::bad_alloc();
    return p;
}

void release(void* p) noexcept
{
    std::free(p);
}

} // namespace dravik3_test


namespace {

// Each failing request in turn: the data come back whole, or the failure
// comes back as std::bad_alloc; the process goes on.
TEST(ReadingMemory, EachFailingRequestIsReported)
{
    // Over 4 MB of unquoted rows, which are read in parts where the machine
    // has two cores or more.
    std::string text = "time,state\n";
    constexpr std::int64_t rows = 500000;
    for (std::int64_t i = 0; i < rows; ++i)
        text += std::to_string((i * 7919) % 100003) + (i % 5 == 0 ? ".5,S\n" : ".25,F\n");
    for (int k = 1; k < 100000; ++k) {
        SCOPED_TRACE("request " + std::to_string(k) + " fails");
        requests = 0;
        fail_at = k;
        bool returned = false;
        std::int64_t units = 0;
        armed = true;
        try {
            dravik3_tool::LifeData data = dravik3_tool::parse_life_data(text);
            armed = false;
            units = data.failures + data.suspensions;
            returned = true;
        } catch (const std::bad_alloc&) {
        }
        armed = false;
        if (returned) {
            EXPECT_EQ(units, rows);
        }
        if (requests < k)
            break; // no request failed: every one has been tried
    }
}

} // namespace
