// Allocation failures as a host sees them. This executable replaces the
// global allocation functions, which also serves the requests made inside the
// shared library; a request can be made to fail at a chosen position.
#include "support/replaced_allocation.h"
#include "support/host_view.h"

#include <Dravik3DLL.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <new>
#include <string>
#include <vector>

namespace {

// Armed only around the library call under test, so that the test
// framework's own allocations are neither counted nor failed.
std::atomic<bool> armed{false};
std::atomic<int> requests{0};
std::atomic<int> fail_at{0};   // 1-based position of the request to fail; 0: none
std::atomic<bool> fail_after{false}; // fail every request after that one too
std::atomic<long> live{0};   // blocks handed out while armed and not yet released

} // namespace

namespace dravik3_test {

void* allocate(std::size_t size, bool nothrow)
{
    if (armed.load()) {
        int k = ++requests;
        int first = fail_at.load();
        if (first != 0 && (k == first || (k > first && fail_after.load()))) {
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

} // namespace dravik3_test


using namespace dravik3_test;
using Quorvel::Dravik3MathFuncs;

namespace {

// What this platform lets the tests see.
#if defined(_WIN32)
// A DLL's requests go to its own run time's allocation functions, not to
// this executable's replacements; the debug channel is the system's
// debug-string output, checked by the debugger-output test.
constexpr bool injection_reaches_library = false;
constexpr bool debug_channel_is_stderr = false;
#else
constexpr bool injection_reaches_library = true;
constexpr bool debug_channel_is_stderr = true;
#endif

const double sentinel = -777.25;

// The allocation contract, as a host observes it: per routine, the work
// arrays it requests, in the order requested, each named by the check that
// reports it. Every group of arrays is requested in full before its checks
// run, and its checks run in the order requested. A name shared by two
// routines is one check (the median-rank and fit routines' own, which
// fitDistribution goes through).
struct Routine {
    const char* name;
    std::function<void(int n)> call; // n: the count to pass
    int n;                           // a count that makes every request
    std::vector<double>* outputs;    // slots that must keep their contents
    std::vector<std::string> checks;
};

const std::vector<std::string> rank_checks = {"ranks: reverse", "ranks: adjusted"};
const std::vector<std::string> fit_checks = {"fit: failures", "fit: rank values"};
const std::vector<std::string> growth_checks = {"growth: T", "growth: X", "growth: Q",
                                                "growth: M", "growth: Y", "growth: P"};

std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

int count_requests(const Routine& r)
{
    requests = 0;
    fail_at = 0;
    armed = true;
    r.call(r.n);
    armed = false;
    return requests.load();
}

// Runs the routine as a host, with its k-th heap request failing (and, with
// every_later, each request after it as well).
Outcome run_failing_request(const Routine& r, int k, bool every_later = false)
{
    requests = 0;
    fail_at = k;
    fail_after = every_later;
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
    fail_after = false;
    return o;
}

// The report of one failed request, checked exactly; returns its line (0
// where the debug channel cannot be read back here).
int expect_alloc_report(const Outcome& o)
{
    EXPECT_EQ(o.kind, Outcome::Kind::bad_alloc_thrown);
    EXPECT_EQ(o.what, "bad allocation");
    EXPECT_EQ(o.out, "");
    if (!debug_channel_is_stderr) {
        EXPECT_EQ(o.debug, "");
        return 0;
    }
    return expect_alloc_debug_strings(o.debug);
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
        const auto median_then_fit = joined({{"fitDistribution: median ranks"}, rank_checks, fit_checks});
        return {
            {"calcBarnerdsRanks", [=](int n) { Dravik3MathFuncs::calcBarnerdsRanks(s, n, o); }, 7, &out, rank_checks},
            {"NormalRRFit", [=](int n) { Dravik3MathFuncs::NormalRRFit(1, s, n, rk, sl, sl + 1, sl + 2); }, 7, &slots,
             fit_checks},
            {"WeibullRRFit", [=](int n) { Dravik3MathFuncs::WeibullRRFit(2, s, n, rk, sl, sl + 1, sl + 2); }, 7,
             &slots, fit_checks},
            {"LogNormalRRFit", [=](int n) { Dravik3MathFuncs::LogNormalRRFit(1, s, n, rk, sl, sl + 1, sl + 2); }, 7,
             &slots, fit_checks},
            {"fitDistribution normal",
             [=](int n) { Dravik3MathFuncs::fitDistribution(s, n, 1, sl, sl + 1, sl + 2, 1, sl + 3); }, 7, &slots,
             median_then_fit},
            {"fitDistribution Weibull",
             [=](int n) { Dravik3MathFuncs::fitDistribution(s, n, 2, sl, sl + 1, sl + 2, 2, sl + 3); }, 7, &slots,
             median_then_fit},
            {"fitDistribution log-normal",
             [=](int n) { Dravik3MathFuncs::fitDistribution(s, n, 3, sl, sl + 1, sl + 2, 1, sl + 3); }, 7, &slots,
             median_then_fit},
            // An unknown distribution code: the ranks are made, no fit.
            {"fitDistribution code 4",
             [=](int n) { Dravik3MathFuncs::fitDistribution(s, n, 4, sl, sl + 1, sl + 2, 1, sl + 3); }, 7, &slots,
             joined({{"fitDistribution: median ranks"}, rank_checks})},
            {"RGrowthFit",
             [this, sl](int n) { Dravik3MathFuncs::RGrowthFit(growth.data(), n, sl, sl + 1, sl + 2, sl + 3); }, 5,
             &slots, growth_checks},
        };
    }
};

TEST_F(AllocationFailure, EveryRequestOfEveryRoutine)
{
    if (!injection_reaches_library)
        GTEST_SKIP() << "the library's requests do not reach this executable's allocation functions";
    // The line each named check reports, and the check found at each line.
    std::map<std::string, int> line_of;
    std::map<int, std::string> check_at;
    for (const Routine& r : routines()) {
        SCOPED_TRACE(r.name);
        int total = count_requests(r);
        ASSERT_EQ(total, static_cast<int>(r.checks.size())) << "requests";
        EXPECT_EQ(live.load(), 0) << "work arrays left behind by a normal return";
        for (int k = 1; k <= total; ++k) {
            const std::string& check = r.checks[static_cast<size_t>(k - 1)];
            SCOPED_TRACE("failing request " + std::to_string(k) + " (" + check + ")");
            std::fill(r.outputs->begin(), r.outputs->end(), sentinel);
            Outcome o = run_failing_request(r, k);
            int line = expect_alloc_report(o);
            EXPECT_EQ(live.load(), 0) << "work arrays leaked";
            for (double v : *r.outputs)
                EXPECT_BITS_EQ(v, sentinel) << " an output slot was written";
            if (!debug_channel_is_stderr)
                continue;
            auto known = line_of.emplace(check, line);
            EXPECT_EQ(known.first->second, line) << check << " reported at two lines";
            auto seen = check_at.emplace(line, check);
            EXPECT_EQ(seen.first->second, check) << "line " << line << " reports two checks";
        }
    }
}

// With a request and every later one failing, the report names the first
// failing array in the order of the checks, which is the order requested.
TEST_F(AllocationFailure, ChecksRunInTheOrderRequested)
{
    if (!injection_reaches_library || !debug_channel_is_stderr)
        GTEST_SKIP() << "needs the library's requests and its debug channel";
    for (const Routine& r : routines()) {
        SCOPED_TRACE(r.name);
        for (int k = 1; k <= static_cast<int>(r.checks.size()); ++k) {
            SCOPED_TRACE("failing request " + std::to_string(k) + " and every later one");
            int alone = expect_alloc_report(run_failing_request(r, k));
            int with_later = expect_alloc_report(run_failing_request(r, k, true));
            EXPECT_EQ(with_later, alone) << r.checks[static_cast<size_t>(k - 1)] << " is not checked first";
            EXPECT_EQ(live.load(), 0) << "work arrays leaked";
        }
    }
}

// The checks of one group stand one below the other in the order they run.
TEST_F(AllocationFailure, ChecksOfAGroupStandInTheOrderRequested)
{
    if (!injection_reaches_library || !debug_channel_is_stderr)
        GTEST_SKIP() << "needs the library's requests and its debug channel";
    for (const Routine& r : routines()) {
        SCOPED_TRACE(r.name);
        std::vector<int> lines;
        for (int k = 1; k <= static_cast<int>(r.checks.size()); ++k)
            lines.push_back(expect_alloc_report(run_failing_request(r, k)));
        for (size_t j = 1; j < lines.size(); ++j) {
            const std::string &before = r.checks[j - 1], &after = r.checks[j];
            bool same_group = before.substr(0, before.find(':')) == after.substr(0, after.find(':'));
            if (same_group) {
                EXPECT_GT(lines[j], lines[j - 1]) << after << " stands above " << before;
            }
        }
    }
}

TEST_F(AllocationFailure, NegativeCountsRaiseTheSameReport)
{
    for (const Routine& r : routines()) {
        SCOPED_TRACE(r.name);
        for (int n : {-1, -5, std::numeric_limits<int>::min()}) {
            std::fill(r.outputs->begin(), r.outputs->end(), sentinel);
            Outcome o = run_as_host([&] { r.call(n); });
            int line = expect_alloc_report(o);
            for (double v : *r.outputs)
                EXPECT_BITS_EQ(v, sentinel);
            if (injection_reaches_library && debug_channel_is_stderr) {
                // A negative count is an unsatisfiable request of the first
                // array: the report of that array's check.
                int first = expect_alloc_report(run_failing_request(r, 1));
                EXPECT_EQ(line, first) << "n = " << n;
            }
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
