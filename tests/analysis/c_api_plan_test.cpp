// The C interface to the demonstration test plans against the C++ calls it
// wraps: the same bits, the same refusals with their reasons.
#include "dravik3/dravik3_c.h"
#include "dravik3/error.h"
#include "dravik3/test_plan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool same_bits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(CPlan, EachFormGivesTheLibrarysBits)
{
    struct Case {
        const char* kind;
        dravik3_plan_input c;
    };
    const double x = NAN;
    const Case cases[] = {
        {"zero-failure", {0.9, 0.9, x, x, x, x, x, x, 0}},
        {"zero-failure", {x, 0.95, 59, x, x, x, x, x, 0}},
        {"weibayes", {0.9, 0.9, x, 2, 1200, 1000, 3, x, 0}},
        {"weibayes", {0.95, 0.9, 10, x, x, 500, 2.5, x, 0}},
        {"binomial", {0.9, 0.9, x, 1, x, x, x, x, 0}},
        {"binomial", {0.95, 0.9, 45, x, x, x, x, x, 0}},
        {"exponential", {x, 0.9, x, 3, 4000, x, x, x, 1}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.kind);
        dravik3::PlanInput in;
        auto given = [](double v) { return std::isnan(v) ? std::nullopt : std::optional<double>(v); };
        in.reliability = given(k.c.reliability);
        in.confidence = given(k.c.confidence);
        in.units = given(k.c.units);
        in.failures = given(k.c.failures);
        in.time = given(k.c.time);
        in.required_time = given(k.c.required_time);
        in.shape = given(k.c.shape);
        in.mtbf = given(k.c.mtbf);
        in.failure_truncated = k.c.failure_truncated != 0;
        const dravik3::TestPlan p = dravik3::solve_plan(dravik3::plan_kind_from_name(k.kind), in);
        dravik3_test_plan r{};
        dravik3_status status{};
        ASSERT_EQ(dravik3_solve_plan(k.kind, &k.c, &r, &status), DRAVIK3_OK) << status.message;
        EXPECT_STREQ(r.solved, dravik3::name_of(p.solved));
        const std::pair<double, double> pairs[] = {
            {r.reliability, p.reliability}, {r.confidence, p.confidence}, {r.units, p.units},
            {r.failures, p.failures},       {r.time, p.time},             {r.required_time, p.required_time},
            {r.shape, p.shape},             {r.mtbf, p.mtbf},             {r.exact, p.exact},
            {r.achieved_confidence, p.achieved_confidence}};
        for (const auto& [c, cpp] : pairs)
            EXPECT_TRUE(same_bits(c, cpp)) << c << " against " << cpp;
        EXPECT_EQ(r.failure_truncated, p.failure_truncated ? 1 : 0);
    }
}

TEST(CPlan, DefaultLeavesEveryQuantityOut)
{
    dravik3_plan_input in;
    std::memset(&in, 0x5a, sizeof in);
    dravik3_plan_input_default(&in);
    for (double v : {in.reliability, in.confidence, in.units, in.failures, in.time, in.required_time, in.shape, in.mtbf})
        EXPECT_TRUE(std::isnan(v));
    EXPECT_EQ(in.failure_truncated, 0);
    in.reliability = 0.9;
    in.confidence = 0.9;
    dravik3_test_plan r{};
    dravik3_status status{};
    ASSERT_EQ(dravik3_solve_plan("zero-failure", &in, &r, &status), DRAVIK3_OK);
    EXPECT_EQ(r.units, 22);
}

TEST(CPlan, RefusalsCarryTheirReasonAndLeaveTheResult)
{
    dravik3_plan_input in;
    dravik3_plan_input_default(&in);
    in.reliability = 1;
    in.confidence = 0.9;
    dravik3_test_plan r{};
    r.units = 7;
    dravik3_status status{};
    EXPECT_EQ(dravik3_solve_plan("zero-failure", &in, &r, &status), DRAVIK3_INVALID_ARGUMENT);
    EXPECT_EQ(status.reason, DRAVIK3_REASON_RELIABILITY_OUT_OF_RANGE);
    EXPECT_STREQ(dravik3_reason_name(status.reason), "reliability_out_of_range");
    EXPECT_EQ(r.units, 7);

    in.reliability = 0.9;
    in.confidence = NAN;
    EXPECT_EQ(dravik3_solve_plan("zero-failure", &in, &r, &status), DRAVIK3_INVALID_ARGUMENT);
    EXPECT_EQ(status.reason, DRAVIK3_REASON_PLAN_UNKNOWNS);
    EXPECT_EQ(dravik3_solve_plan("success", &in, &r, &status), DRAVIK3_INVALID_ARGUMENT);
    EXPECT_EQ(status.reason, DRAVIK3_REASON_UNKNOWN_NAME);
    EXPECT_EQ(dravik3_solve_plan(nullptr, &in, &r, &status), DRAVIK3_INVALID_ARGUMENT);
    EXPECT_EQ(status.reason, DRAVIK3_REASON_NULL_POINTER);

    dravik3_plan_input_default(&in);
    in.confidence = 0.9;
    in.units = 10;
    in.failures = 10;
    EXPECT_EQ(dravik3_solve_plan("binomial", &in, &r, &status), DRAVIK3_INVALID_DATA);
    EXPECT_EQ(status.reason, DRAVIK3_REASON_FAILURES_EXCEED_UNITS);
    in.failures = NAN;
    in.reliability = 0.9;
    EXPECT_EQ(dravik3_solve_plan("binomial", &in, &r, &status), DRAVIK3_INVALID_ARGUMENT);
    EXPECT_EQ(status.reason, DRAVIK3_REASON_PLAN_UNREACHABLE);
}

TEST(CPlan, WeibayesBoundGivesTheLibrarysBits)
{
    const std::vector<double> times{800, 950, 1200, 1200, 1200, 1200};
    const dravik3::WeibayesBound b = dravik3::weibayes_bound(times, 2, 3, 0.95, 700.0);
    double eta = 0, reliability = 0;
    dravik3_status status{};
    ASSERT_EQ(dravik3_weibayes_bound(times.data(), times.size(), 2, 3, 0.95, 700, &eta, &reliability, &status),
              DRAVIK3_OK);
    EXPECT_TRUE(same_bits(eta, b.eta_lower));
    EXPECT_TRUE(same_bits(reliability, b.reliability));
    ASSERT_EQ(dravik3_weibayes_bound(times.data(), times.size(), 2, 3, 0.95, NAN, &eta, &reliability, &status),
              DRAVIK3_OK);
    EXPECT_TRUE(std::isnan(reliability));
    EXPECT_EQ(dravik3_weibayes_bound(nullptr, 3, 0, 3, 0.95, NAN, &eta, nullptr, &status), DRAVIK3_INVALID_ARGUMENT);
    EXPECT_EQ(status.reason, DRAVIK3_REASON_NULL_POINTER);
    EXPECT_EQ(dravik3_weibayes_bound(times.data(), 0, 0, 3, 0.95, NAN, &eta, nullptr, &status), DRAVIK3_INVALID_DATA);
    EXPECT_EQ(status.reason, DRAVIK3_REASON_EMPTY_DATA);
}

} // namespace
