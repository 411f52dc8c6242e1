// The C interface to Turnbull's estimate and the Nelson-Aalen cumulative
// hazard against the C++ interface it wraps: the same bits, the statuses and
// reasons of its refusals, and outputs left as they were on a refusal.
#include "dravik3/dravik3_c.h"
#include "dravik3/nonparametric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

const double inf = std::numeric_limits<double>::infinity();

bool same_bits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Units inspected once (left-censored when found failed, else suspended),
// some failed exactly and some between two inspections.
struct Intervals {
    std::vector<double> lower{0, 0, 0, 10, 20, 30, 12, 5, 25};
    std::vector<double> upper{10, 20, 40, inf, inf, inf, 12, 15, 35};
    std::vector<dravik3_int64> counts{3, 5, 9, 20, 12, 6, 1, 4, 2};

    dravik3::LifeData data() const
    {
        dravik3::LifeData d;
        for (std::size_t i = 0; i < lower.size(); ++i)
            d.add_interval(lower[i], upper[i], counts[i]);
        return d;
    }
};

TEST(CNonparametric, TurnbullGivesTheCppBits)
{
    const Intervals in;
    const std::size_t n = in.lower.size();
    std::vector<double> lo(n), hi(n), mass(n), survival(n);
    std::size_t k = 0;
    dravik3_int64 iterations = 0;
    double loglik = 0;
    dravik3_status status;
    ASSERT_EQ(dravik3_turnbull(in.lower.data(), in.upper.data(), in.counts.data(), n, DRAVIK3_TURNBULL_TOLERANCE,
                               DRAVIK3_TURNBULL_MAX_ITERATIONS, lo.data(), hi.data(), mass.data(), survival.data(),
                               &k, &iterations, &loglik, &status),
              DRAVIK3_OK)
        << status.message;
    EXPECT_EQ(status.reason, DRAVIK3_REASON_NONE);
    const dravik3::TurnbullEstimate e = dravik3::turnbull(in.data());
    ASSERT_EQ(k, e.intervals.size());
    for (std::size_t j = 0; j < k; ++j) {
        EXPECT_TRUE(same_bits(lo[j], e.intervals[j].lower)) << j;
        EXPECT_TRUE(same_bits(hi[j], e.intervals[j].upper)) << j;
        EXPECT_TRUE(same_bits(mass[j], e.intervals[j].mass)) << j;
        EXPECT_TRUE(same_bits(survival[j], e.intervals[j].survival)) << j;
    }
    EXPECT_EQ(iterations, e.iterations);
    EXPECT_TRUE(same_bits(loglik, e.log_likelihood));
    // iterations and log_likelihood may be null; counts may be.
    EXPECT_EQ(dravik3_turnbull(in.lower.data(), in.upper.data(), nullptr, n, 1e-12, 100000, lo.data(), hi.data(),
                               mass.data(), survival.data(), &k, nullptr, nullptr, nullptr),
              DRAVIK3_OK);
}

TEST(CNonparametric, NelsonAalenGivesTheCppBits)
{
    const std::vector<double> times{5, 8, 8, 12, 12, 12, 20, 31, 31, 40};
    const std::vector<unsigned char> failed{1, 1, 0, 1, 1, 0, 0, 1, 1, 0};
    const std::vector<dravik3_int64> counts{1, 2, 1, 1, 3, 2, 4, 1, 1, 2};
    const std::size_t n = times.size();
    std::vector<double> t(n), h(n), se(n), lo(n), hi(n), r(n);
    std::vector<dravik3_int64> at_risk(n), fail(n);
    std::size_t k = 0;
    dravik3_status status;
    ASSERT_EQ(dravik3_nelson_aalen(times.data(), failed.data(), counts.data(), n, 0.95, t.data(), at_risk.data(),
                                   fail.data(), h.data(), se.data(), lo.data(), hi.data(), r.data(), &k, &status),
              DRAVIK3_OK)
        << status.message;
    dravik3::LifeData data;
    for (std::size_t i = 0; i < n; ++i) {
        if (failed[i])
            data.add_failure(times[i], counts[i]);
        else
            data.add_suspension(times[i], counts[i]);
    }
    const auto steps = dravik3::nelson_aalen(data, 0.95);
    ASSERT_EQ(k, steps.size());
    ASSERT_EQ(k, 4u);
    for (std::size_t j = 0; j < k; ++j) {
        EXPECT_TRUE(same_bits(t[j], steps[j].time)) << j;
        EXPECT_EQ(at_risk[j], steps[j].at_risk) << j;
        EXPECT_EQ(fail[j], steps[j].failed) << j;
        EXPECT_TRUE(same_bits(h[j], steps[j].cumulative_hazard)) << j;
        EXPECT_TRUE(same_bits(se[j], steps[j].se)) << j;
        EXPECT_TRUE(same_bits(lo[j], steps[j].bounds.lower)) << j;
        EXPECT_TRUE(same_bits(hi[j], steps[j].bounds.upper)) << j;
        EXPECT_TRUE(same_bits(r[j], steps[j].reliability)) << j;
    }
}

// Each refusal: its status, its reason, a message, and the outputs as they
// were.
TEST(CNonparametric, RefusalsLeaveTheOutputsAsTheyWere)
{
    const Intervals in;
    const std::size_t n = in.lower.size();
    const double sentinel = -123.0;
    struct Case {
        const char* what;
        double tolerance;
        dravik3_int64 max_iterations;
        bool null_count;
        bool reversed;
        int code;
        int reason;
        const char* message;
    };
    const Case cases[] = {
        {"tolerance 0", 0.0, 100, false, false, DRAVIK3_INVALID_ARGUMENT, DRAVIK3_REASON_OPTION_OUT_OF_RANGE,
         "tolerance"},
        {"no iterations", 1e-12, 0, false, false, DRAVIK3_INVALID_ARGUMENT, DRAVIK3_REASON_OPTION_OUT_OF_RANGE,
         "at least 1 iteration"},
        {"too few iterations", 1e-12, 2, false, false, DRAVIK3_NOT_ESTIMABLE, DRAVIK3_REASON_NO_MAXIMUM,
         "did not converge"},
        {"null n_intervals", 1e-12, 100, true, false, DRAVIK3_INVALID_ARGUMENT, DRAVIK3_REASON_NULL_POINTER,
         "n_intervals is a null pointer"},
        {"upper below lower", 1e-12, 100, false, true, DRAVIK3_INVALID_DATA, DRAVIK3_REASON_INVALID_OBSERVATION,
         "observation 4"},
    };
    for (const Case& c : cases) {
        std::vector<double> lower = in.lower;
        std::vector<double> upper = in.upper;
        if (c.reversed)
            upper[4] = 1.0;
        std::vector<double> lo(n, sentinel), hi(n, sentinel), mass(n, sentinel), survival(n, sentinel);
        std::size_t k = 77;
        dravik3_int64 iterations = 77;
        dravik3_status status;
        EXPECT_EQ(dravik3_turnbull(lower.data(), upper.data(), in.counts.data(), n, c.tolerance, c.max_iterations,
                                   lo.data(), hi.data(), mass.data(), survival.data(), c.null_count ? nullptr : &k,
                                   &iterations, nullptr, &status),
                  c.code)
            << c.what;
        EXPECT_EQ(status.code, c.code) << c.what;
        EXPECT_EQ(status.reason, c.reason) << c.what << ": " << status.message;
        EXPECT_NE(std::string(status.message).find(c.message), std::string::npos) << c.what << ": " << status.message;
        for (std::size_t j = 0; j < n; ++j)
            EXPECT_TRUE(lo[j] == sentinel && hi[j] == sentinel && mass[j] == sentinel && survival[j] == sentinel)
                << c.what;
        EXPECT_EQ(k, 77u) << c.what;
        EXPECT_EQ(iterations, 77) << c.what;
    }

    // The Nelson-Aalen estimate refuses censored intervals and a level
    // outside (0, 1).
    std::vector<double> out(n, sentinel);
    std::vector<dravik3_int64> counts(n, 77);
    std::size_t k = 77;
    dravik3_status status;
    const std::vector<double> times{3, 4, 5};
    EXPECT_EQ(dravik3_nelson_aalen(times.data(), nullptr, nullptr, 3, 1.0, out.data(), counts.data(), counts.data(),
                                   out.data(), out.data(), out.data(), out.data(), out.data(), &k, &status),
              DRAVIK3_INVALID_ARGUMENT);
    EXPECT_EQ(status.reason, DRAVIK3_REASON_LEVEL_OUT_OF_RANGE);
    EXPECT_EQ(dravik3_nelson_aalen(times.data(), nullptr, nullptr, 3, 0.9, out.data(), nullptr, counts.data(),
                                   out.data(), out.data(), out.data(), out.data(), out.data(), &k, &status),
              DRAVIK3_INVALID_ARGUMENT);
    EXPECT_EQ(status.reason, DRAVIK3_REASON_NULL_POINTER);
    EXPECT_EQ(dravik3_nelson_aalen(nullptr, nullptr, nullptr, 0, 0.9, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, &k, &status),
              DRAVIK3_INVALID_DATA);
    EXPECT_EQ(status.reason, DRAVIK3_REASON_EMPTY_DATA);
    for (double v : out)
        EXPECT_EQ(v, sentinel);
    for (dravik3_int64 v : counts)
        EXPECT_EQ(v, 77);
    EXPECT_EQ(k, 77u);
}

} // namespace
