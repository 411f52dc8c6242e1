// The C interface to the mean cumulative function against the C++ interface
// it wraps: the same bits, and the statuses and reasons of its refusals.
#include "dravik3/dravik3_c.h"
#include "dravik3/recurrence.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace {

const double nan = std::numeric_limits<double>::quiet_NaN();

bool same_bits(double a, double b)
{
    std::uint64_t x = 0, y = 0;
    std::memcpy(&x, &a, sizeof a);
    std::memcpy(&y, &b, sizeof b);
    return x == y;
}

struct Rows {
    std::vector<const char*> system{"A", "A", "B", "C", "B", "C", "D"};
    std::vector<double> age{20, 50, 15, 30, 50, 90, nan};
    std::vector<double> end{100, nan, 60, 90, 60, 90, 40};
    std::vector<double> start{0, 0, 0, 10, nan, 10, 0};
    std::vector<double> cost{120, 80, 200, 150, 60, 75, nan};

    dravik3::RecurrenceRows cpp() const
    {
        return {std::vector<std::string>(system.begin(), system.end()), age, end, start, cost};
    }
};

TEST(CMcf, GivesTheCppBits)
{
    const Rows in;
    for (int variance : {DRAVIK3_MCF_NAIVE, DRAVIK3_MCF_ROBUST}) {
        std::vector<dravik3_mcf_step> steps(in.age.size());
        std::size_t n = 0, systems = 0;
        dravik3_status status;
        ASSERT_EQ(dravik3_mcf(in.system.data(), in.age.data(), in.end.data(), in.start.data(), in.cost.data(),
                              in.age.size(), 0.8, variance, steps.data(), &n, &systems, &status),
                  DRAVIK3_OK)
            << status.message;
        dravik3::McfOptions options;
        options.level = 0.8;
        options.variance = variance == DRAVIK3_MCF_NAIVE ? dravik3::McfVariance::naive : dravik3::McfVariance::robust;
        const auto e = dravik3::mcf(dravik3::recurrence_systems(in.cpp()), options);
        ASSERT_EQ(n, e.steps.size());
        EXPECT_EQ(systems, 4u);
        for (std::size_t k = 0; k < n; ++k) {
            const auto& c = steps[k];
            const auto& s = e.steps[k];
            EXPECT_EQ(c.events, s.events);
            EXPECT_EQ(c.at_risk, s.at_risk);
            const double pairs[][2] = {{c.age, s.age},
                                       {c.mcf, s.mcf},
                                       {c.naive_variance, s.naive_variance},
                                       {c.robust_variance, s.robust_variance},
                                       {c.se, s.se},
                                       {c.lower, s.bounds.lower},
                                       {c.upper, s.bounds.upper},
                                       {c.rate, s.rate},
                                       {c.cost, s.cost},
                                       {c.cost_mcf, s.cost_mcf},
                                       {c.cost_naive_variance, s.cost_naive_variance},
                                       {c.cost_robust_variance, s.cost_robust_variance},
                                       {c.cost_se, s.cost_se},
                                       {c.cost_lower, s.cost_bounds.lower},
                                       {c.cost_upper, s.cost_bounds.upper}};
            for (const auto& p : pairs)
                EXPECT_TRUE(same_bits(p[0], p[1])) << k << ": " << p[0] << " " << p[1];
        }
    }
}

TEST(CMcf, RefusalsCarryTheirReasons)
{
    Rows in;
    in.age[1] = 120; // after A's end
    std::vector<dravik3_mcf_step> steps(in.age.size());
    std::size_t n = 99;
    dravik3_status status;
    EXPECT_EQ(dravik3_mcf(in.system.data(), in.age.data(), in.end.data(), nullptr, nullptr, in.age.size(), 0.9,
                          DRAVIK3_MCF_ROBUST, steps.data(), &n, nullptr, &status),
              DRAVIK3_INVALID_DATA);
    EXPECT_EQ(status.reason, DRAVIK3_REASON_EVENT_OUTSIDE_WINDOW);
    EXPECT_EQ(n, 99u); // left as it was
    const Rows good;
    EXPECT_EQ(dravik3_mcf(good.system.data(), good.age.data(), good.end.data(), nullptr, nullptr, good.age.size(), 1.0,
                          DRAVIK3_MCF_ROBUST, steps.data(), &n, nullptr, &status),
              DRAVIK3_INVALID_ARGUMENT);
    EXPECT_EQ(status.reason, DRAVIK3_REASON_LEVEL_OUT_OF_RANGE);
    EXPECT_EQ(dravik3_mcf(good.system.data(), good.age.data(), good.end.data(), nullptr, nullptr, good.age.size(), 0.9,
                          5, steps.data(), &n, nullptr, &status),
              DRAVIK3_INVALID_ARGUMENT);
    EXPECT_EQ(status.reason, DRAVIK3_REASON_NOT_AN_ENUMERATOR);
    std::vector<double> no_end = good.end;
    no_end[2] = nan;
    no_end[4] = nan;
    EXPECT_EQ(dravik3_mcf(good.system.data(), good.age.data(), no_end.data(), nullptr, nullptr, good.age.size(), 0.9,
                          DRAVIK3_MCF_ROBUST, steps.data(), &n, nullptr, &status),
              DRAVIK3_INVALID_DATA);
    EXPECT_EQ(status.reason, DRAVIK3_REASON_MISSING_END);
    EXPECT_EQ(dravik3_mcf(good.system.data(), good.age.data(), nullptr, nullptr, nullptr, good.age.size(), 0.9,
                          DRAVIK3_MCF_ROBUST, steps.data(), &n, nullptr, &status),
              DRAVIK3_INVALID_ARGUMENT);
    EXPECT_EQ(status.reason, DRAVIK3_REASON_NULL_POINTER);
}

} // namespace
