// Allocation failures as a host sees them. This executable replaces the
// global allocation functions, which also serves the requests made inside the
// shared library; a request can be made to fail at a chosen position.
#include "support/host_view.h"

#include <Dravik3DLL.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>
#include <vector>

namespace {

// Armed only around the library call under test, so that the test
// framework's own allocations are neither counted nor failed.
std::atomic<bool> armed{false};
std::atomic<int> requests{0};
std::atomic<int> fail_at{0}; // 1-based position of the request to fail; 0: none
std::atomic<long> live{0};   // blocks handed out while armed and not yet released

void* allocate(std::size_t size, bool nothrow)
{
    if (armed.load()) {
        int k = ++requests;
        if (k == fail_at.load()) {
            if (nothrow)
                return nullptr;
            throw std::bad_alloc();
        }
    }
    // Room for a header that records whether the block was counted.
    void* raw = std::malloc(size + 16);
    if (raw == nullptr) {
        if (nothrow)
            return nullptr;
        throw std::bad_alloc();
    }
    bool counted = armed.load();
    if (counted)
        ++live;
    *static_cast<unsigned char*>(raw) = counted ? 1 : 0;
    return static_cast<unsigned char*>(raw) + 16;
}

void release(void* p) noexcept
{
    if (p == nullptr)
        return;
    unsigned char* raw = static_cast<unsigned char*>(p) - 16;
    if (*raw == 1)
        --live;
    std::free(raw);
}

} // namespace

void* operator new(std::size_t size) { return allocate(size, false); }
void* operator new[](std::size_t size) { return allocate(size, false); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size, true); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size, true); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }

using namespace dravik3_test;
using Quorvel::Dravik3MathFuncs;

namespace {

const double sentinel = -777.25;

// A routine under test with its arguments and the outputs that must stay
// unchanged when it fails.
struct Routine {
    const char* name;
    std::function<void(int n)> call; // n: the count to pass
    int n;                           // a count that makes every request
    std::vector<double>* outputs;
};

int count_requests(const Routine& r)
{
    requests = 0;
    fail_at = 0;
    armed = true;
    r.call(r.n);
    armed = false;
    return requests.load();
}

// Runs the routine as a host, with its k-th heap request failing.
Outcome run_failing_request(const Routine& r, int k)
{
    requests = 0;
    fail_at = k;
    Outcome o = run_as_host([&] {
        armed = true;
        try {
            r.call(r.n);
        } catch (...) {
            armed = false;
            throw;
        }
        armed = false;
    });
    fail_at = 0;
    return o;
}

// The report of one failed request, checked exactly; returns its line.
int expect_alloc_report(const Outcome& o)
{
    EXPECT_EQ(o.kind, Outcome::Kind::bad_alloc_thrown);
    EXPECT_EQ(o.what, "bad allocation");
    EXPECT_EQ(o.out, "");
#if defined(_WIN32)
    // The debug channel is the system's debug-string output here; its text
    // is checked by the debugger-output test.
    EXPECT_EQ(o.debug, "");
    return 0;
#else
    return expect_alloc_debug_strings(o.debug);
#endif
}

class AllocationFailure : public testing::Test {
protected:
    std::vector<double> sample = {5, 8, -9, 12, -15, 20, 31};
    std::vector<double> growth = {0, 5, 8, 12, 20, 25};
    std::vector<double> ranks = std::vector<double>(7, 0.5);
    std::vector<double> out = std::vector<double>(8, sentinel);
    std::vector<double> slots = std::vector<double>(4, sentinel);

    std::vector<Routine> routines()
    {
        double* s = sample.data();
        double* rk = ranks.data();
        double* o = out.data();
        double* sl = slots.data();
        return {
            {"calcBarnerdsRanks", [=](int n) { Dravik3MathFuncs::calcBarnerdsRanks(s, n, o); }, 7, &out},
            {"NormalRRFit", [=](int n) { Dravik3MathFuncs::NormalRRFit(1, s, n, rk, sl, sl + 1, sl + 2); }, 7, &slots},
            {"WeibullRRFit", [=](int n) { Dravik3MathFuncs::WeibullRRFit(2, s, n, rk, sl, sl + 1, sl + 2); }, 7,
             &slots},
            {"LogNormalRRFit", [=](int n) { Dravik3MathFuncs::LogNormalRRFit(1, s, n, rk, sl, sl + 1, sl + 2); }, 7,
             &slots},
            {"fitDistribution normal",
             [=](int n) { Dravik3MathFuncs::fitDistribution(s, n, 1, sl, sl + 1, sl + 2, 1, sl + 3); }, 7, &slots},
            {"fitDistribution Weibull",
             [=](int n) { Dravik3MathFuncs::fitDistribution(s, n, 2, sl, sl + 1, sl + 2, 2, sl + 3); }, 7, &slots},
            {"fitDistribution log-normal",
             [=](int n) { Dravik3MathFuncs::fitDistribution(s, n, 3, sl, sl + 1, sl + 2, 1, sl + 3); }, 7, &slots},
            {"RGrowthFit",
             [this, sl](int n) { Dravik3MathFuncs::RGrowthFit(growth.data(), n, sl, sl + 1, sl + 2, sl + 3); }, 5,
             &slots},
        };
    }
};

TEST_F(AllocationFailure, EveryRequestOfEveryRoutine)
{
#if defined(_WIN32)
    GTEST_SKIP() << "a DLL's requests do not reach the executable's replacement allocation functions";
#endif
    const std::vector<int> expected_requests = {2, 2, 2, 2, 5, 5, 5, 6};
    auto all = routines();
    for (size_t i = 0; i < all.size(); ++i) {
        const Routine& r = all[i];
        SCOPED_TRACE(r.name);
        int total = count_requests(r);
        EXPECT_EQ(total, expected_requests[i]);
        EXPECT_EQ(live.load(), 0) << "work arrays left behind by a normal return";
        std::vector<int> lines;
        for (int k = 1; k <= total; ++k) {
            SCOPED_TRACE("failing request " + std::to_string(k));
            std::fill(r.outputs->begin(), r.outputs->end(), sentinel);
            Outcome o = run_failing_request(r, k);
            lines.push_back(expect_alloc_report(o));
            EXPECT_EQ(live.load(), 0) << "work arrays leaked";
            for (double v : *r.outputs)
                EXPECT_BITS_EQ(v, sentinel) << " an output slot was written";
        }
#if !defined(_WIN32)
        // Two requests made back to back are checked at two lines of their own.
        for (size_t j = 1; j < lines.size(); ++j)
            EXPECT_NE(lines[j], lines[j - 1]);
#endif
    }
}

TEST_F(AllocationFailure, GrowthChecksItsArraysInTheOrderRequested)
{
#if defined(_WIN32)
    GTEST_SKIP() << "a DLL's requests do not reach the executable's replacement allocation functions";
#endif
    auto r = routines().back();
    std::vector<int> lines;
    for (int k = 1; k <= 6; ++k) {
        Outcome o = run_failing_request(r, k);
        lines.push_back(expect_alloc_report(o));
    }
#if !defined(_WIN32)
    for (size_t j = 1; j < lines.size(); ++j)
        EXPECT_GT(lines[j], lines[j - 1]);
#endif
}

TEST_F(AllocationFailure, NegativeCountsRaiseTheSameReport)
{
    for (const Routine& r : routines()) {
        SCOPED_TRACE(r.name);
        for (int n : {-1, -5, std::numeric_limits<int>::min()}) {
            std::fill(r.outputs->begin(), r.outputs->end(), sentinel);
            Outcome o = run_as_host([&] { r.call(n); });
            expect_alloc_report(o);
            for (double v : *r.outputs)
                EXPECT_BITS_EQ(v, sentinel);
        }
    }
}

TEST(AllocationFailureType, CaughtAsBadAllocAndAsStdException)
{
    bool as_bad_alloc = false, as_exception = false;
    testing::internal::CaptureStderr();
    try {
        Dravik3MathFuncs::calcBarnerdsRanks(nullptr, -1, nullptr);
    } catch (const std::bad_alloc& e) {
        as_bad_alloc = std::string(e.what()) == "bad allocation";
    }
    try {
        Dravik3MathFuncs::RGrowthFit(nullptr, -3, nullptr, nullptr, nullptr, nullptr);
    } catch (const std::exception& e) {
        as_exception = std::string(e.what()) == "bad allocation";
    }
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(as_bad_alloc);
    EXPECT_TRUE(as_exception);
}

} // namespace
