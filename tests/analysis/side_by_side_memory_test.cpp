// Memory running out while rank-regression fits of a large data set are
// made side by side. This executable replaces the global allocation
// functions, which also serve the analysis library's requests: one request
// of the calling thread can be made to fail at a chosen position (among them
// those that start the other threads), and large blocks can be held to a
// budget, as an address-space limit does.
#include "../support/replaced_allocation.h"
#include "../support/bits.h"
#include "dravik3/error.h"
#include "dravik3/fit.h"

#include <gtest/gtest.h>

#include <atomic>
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

// Blocks of 64 kB and more, on every thread, while a budget is set (0: none).
constexpr std::size_t large = std::size_t{1} << 16;
std::atomic<std::size_t> budget{0};
std::atomic<std::size_t> large_live{0};

// Each block carries its size in front.
constexpr std::size_t header = 16;

} // namespace

namespace dravik3_test {

void* allocate(std::size_t size, bool nothrow)
{
    bool refuse = armed && ++requests == fail_at;
    bool counted = size >= large && budget.load() != 0;
    if (counted && !refuse) {
        std::size_t now = large_live.fetch_add(size) + size;
        if (now > budget.load()) {
            large_live.fetch_sub(size);
            refuse = true;
        }
    }
    void* raw = refuse ? nullptr : std::malloc(size + header);
    if (raw == nullptr) {
        if (counted && !refuse)
            large_live.fetch_sub(size);
        if (nothrow)
            return nullptr;
        throw std::bad_alloc();
    }
    // The size, with its top bit set when the block counts against the budget.
    *static_cast<std::size_t*>(raw) = counted ? size | ~(~std::size_t{0} >> 1) : size;
    return static_cast<unsigned char*>(raw) + header;
}

void release(void* p) noexcept
{
    if (p == nullptr)
        return;
    unsigned char* raw = static_cast<unsigned char*>(p) - header;
    std::size_t word = *reinterpret_cast<std::size_t*>(raw);
    const std::size_t top = ~(~std::size_t{0} >> 1);
    if ((word & top) != 0)
        large_live.fetch_sub(word & ~top);
    std::free(raw);
}

} // namespace dravik3_test


namespace {

using dravik3_test::bits;

// 70 000 units, enough to be fitted side by side: Weibull lives at evenly
// spaced probabilities, ten units each.
dravik3::LifeData large_data()
{
    dravik3::LifeData data;
    constexpr int times = 7000;
    for (int i = 0; i < times; ++i)
        data.add_failure(100 * std::pow(-std::log1p(-(i + 0.5) / times), 1 / 1.5), 10);
    return data;
}

// Each failing request in turn: the ranking comes back, or the failure
// comes back as std::bad_alloc or a dravik3::Error; the process goes on.
// (Where a DLL has allocation functions of its own, as on Windows, only the
// test's own requests fail.)
TEST(SideBySideMemory, EachFailingRequestIsReported)
{
    dravik3::LifeData data = large_data();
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

// With memory enough for the fits one after another but not side by side,
// the ranking is still that of the fits made alone, bit for bit: a fit that
// ran out of memory beside the others is made again alone.
TEST(SideBySideMemory, FitsShortOfMemoryBesideOthersAreMadeAlone)
{
    const dravik3::LifeData data = large_data();
    const std::vector<dravik3::Model> models = {dravik3::Model::weibull2, dravik3::Model::weibull3,
                                                dravik3::Model::exponential, dravik3::Model::normal,
                                                dravik3::Model::lognormal};
    // The data set, its rank-regression sample (8 bytes a unit) and room for
    // nine arrays of 8 bytes a unit: one fit holds five at most (Dravik3DLL's
    // fit requests its five work arrays together), two fits side by side
    // need more. (Where a DLL has allocation functions of its own, as on
    // Windows, the budget does not reach the library.)
    const std::size_t units = static_cast<std::size_t>(data.units());
    budget = data.observations().capacity() * sizeof(dravik3::Observation) + 8 * units + 9 * 8 * units;
    std::vector<dravik3::Fit> alone;
    for (dravik3::Model m : models)
        alone.push_back(dravik3::fit(data, m));
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<dravik3::Ranked> ranked = dravik3::fit_and_rank(data, models, {}, dravik3::Criterion::r);
        ASSERT_EQ(ranked.size(), models.size());
        for (const dravik3::Ranked& r : ranked) {
            SCOPED_TRACE(dravik3::name_of(r.model));
            ASSERT_TRUE(r.usable) << r.problem;
            std::size_t i = 0;
            while (models[i] != r.model)
                ++i;
            ASSERT_EQ(r.fit.parameters.size(), alone[i].parameters.size());
            for (std::size_t j = 0; j < r.fit.parameters.size(); ++j)
                EXPECT_EQ(bits(r.fit.parameters[j].value), bits(alone[i].parameters[j].value));
            EXPECT_EQ(bits(r.fit.r), bits(alone[i].r));
            EXPECT_EQ(bits(r.fit.loglik), bits(alone[i].loglik));
        }
    }
    budget = 0;
}

} // namespace
