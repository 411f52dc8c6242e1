// Memory running out while rank-regression fits of a large data set are
// started side by side. This executable replaces the global allocation
// functions, which also serve the analysis library's requests, and fails
// one request of the calling thread at a chosen position: among them those
// that start the other threads.
#include "dravik3/error.h"
#include "dravik3/fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

// Counted and failed on the calling thread only, and only while armed, so
// that the fits' own threads and the test framework run undisturbed.
thread_local bool armed = false;
thread_local int requests = 0;
thread_local int fail_at = 0;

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

} // namespace

void* operator new(std::size_t size) { return allocate(size, false); }
void* operator new[](std::size_t size) { return allocate(size, false); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size, true); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size, true); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

// Each failing request in turn: the ranking comes back, or the failure
// comes back as std::bad_alloc or a dravik3::Error; the process goes on.
// (Where a DLL has allocation functions of its own, as on Windows, only the
// test's own requests fail.)
TEST(SideBySideMemory, EachFailingRequestIsReported)
{
    // 70 000 units, enough to be fitted side by side: Weibull lives at
    // evenly spaced probabilities, ten units each.
    dravik3::LifeData data;
    constexpr int times = 7000;
    for (int i = 0; i < times; ++i)
        data.add_failure(100 * std::pow(-std::log1p(-(i + 0.5) / times), 1 / 1.5), 10);
    const std::vector<dravik3::Model> models = {dravik3::Model::weibull2, dravik3::Model::normal,
                                                dravik3::Model::lognormal};
    for (int k = 1; k < 100000; ++k) {
        SCOPED_TRACE("request " + std::to_string(k) + " fails");
        requests = 0;
        fail_at = k;
        bool returned = false;
        std::size_t size = 0;
        armed = true;
        try {
            std::vector<dravik3::Ranked> ranked = dravik3::fit_and_rank(data, models, {}, dravik3::Criterion::r);
            armed = false;
            size = ranked.size();
            returned = true;
        } catch (const std::bad_alloc&) {
        } catch (const dravik3::Error&) {
        }
        armed = false;
        if (returned) {
            EXPECT_EQ(size, models.size());
        }
        if (requests < k)
            break; // no request failed: every one has been tried
    }
}

} // namespace
