// The C interface to optimal replacement against the C++ calls it wraps:
// the same bits, the same refusals with their reasons.
#include "dravik3/dravik3_c.h"
#include "dravik3/error.h"
#include "dravik3/replacement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Compares the stored bytes, which is stricter than ==: 0.0 and -0.0 differ here. Two NaNs with
// the same bits match, though == would call them unequal.
bool same_bits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Computes one age replacement through both interfaces and compares the summary values, the cost
// curve and the costs at chosen ages. Any rounding or reordering in the C layer would show as a
// difference in bits.
TEST(CReplacement, AgeReplacementGivesTheLibrarysBits)
{
    const double parameters[] = {300, 3, 2000, 1.2};
    const dravik3::Fit life =
        dravik3::life_model(dravik3::Model::weibull_competing, std::vector<double>(parameters, parameters + 4));
    const dravik3::AgeReplacement r = dravik3::optimal_replacement(life, {2, 15});
    dravik3_age_replacement c{};
    // The C call receives bare pointers without a length, so both buffers must have the full
    // number of curve points.
    std::vector<double> age(DRAVIK3_COST_CURVE_POINTS), cost(DRAVIK3_COST_CURVE_POINTS);
    dravik3_status status{};
    // An assertion, not an expectation: after a failed call the comparisons below would say
    // nothing. The status message is printed if it fails.
    ASSERT_EQ(dravik3_optimal_replacement("weibull_competing", parameters, 4, 2, 15, &c, age.data(), cost.data(),
                                          &status),
              DRAVIK3_OK)
        << status.message;
    const std::pair<double, double> pairs[] = {{c.interval, r.interval},       {c.cost_rate, r.cost_rate},
                                               {c.run_to_failure, r.run_to_failure}, {c.mean_life, r.mean_life},
                                               {c.reliability, r.reliability}, {c.mean_cycle, r.mean_cycle},
                                               {c.saving, r.saving}};
    for (const auto& [from_c, from_cpp] : pairs)
        EXPECT_TRUE(same_bits(from_c, from_cpp));
    // Must hold before the loop, which uses the C++ curve's size to index the buffers sized by the
    // C constant.
    ASSERT_EQ(r.curve.size(), static_cast<std::size_t>(DRAVIK3_COST_CURVE_POINTS));
    for (std::size_t i = 0; i < r.curve.size(); ++i) {
        EXPECT_TRUE(same_bits(age[i], r.curve[i].age));
        EXPECT_TRUE(same_bits(cost[i], r.curve[i].cost));
    }
    // The cost at given ages.
    const double ages[] = {50, 112.9, 400};
    double at[3] = {};
    ASSERT_EQ(dravik3_replacement_cost("weibull_competing", parameters, 4, 2, 15, ages, 3, at, &status), DRAVIK3_OK);
    // The ages are written out again and must stay equal to the array passed to the C call, in the
    // same order.
    const auto expected = dravik3::replacement_cost(life, {2, 15}, {50, 112.9, 400});
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(same_bits(at[i], expected[static_cast<std::size_t>(i)].cost));
}

// Also covers the call with null for the two pointers after the result: it still has to return OK
// and fill the result.
TEST(CReplacement, OverhaulGivesTheLibrarysBits)
{
    const dravik3::OverhaulInterval r = dravik3::optimal_overhaul(1.4, 0.02, 12000, 1500);
    dravik3_overhaul_interval c{};
    dravik3_status status{};
    ASSERT_EQ(dravik3_optimal_overhaul(1.4, 0.02, 12000, 1500, &c, nullptr, nullptr, &status), DRAVIK3_OK);
    EXPECT_TRUE(same_bits(c.interval, r.interval));
    EXPECT_TRUE(same_bits(c.cost_rate, r.cost_rate));
    EXPECT_TRUE(same_bits(c.expected_repairs, r.expected_repairs));
}

// Checks the parameter names, then one refusal after another. Each call has a single thing wrong,
// so that the expected reason can have no other cause.
TEST(CReplacement, TheParametersNamesAndTheRefusals)
{
    char names[4][DRAVIK3_NAME_SIZE] = {};
    size_t n = 0;
    dravik3_status status{};
    ASSERT_EQ(dravik3_life_parameters("lognormal", names, 4, &n, &status), DRAVIK3_OK);
    // The names are read only once the count is known to be 2.
    ASSERT_EQ(n, 2u);
    EXPECT_STREQ(names[0], "mu");
    EXPECT_STREQ(names[1], "sigma");
    // Five names do not fit the four rows offered. The call is refused but n still reports 5, so a
    // caller can learn the size it needs.
    EXPECT_EQ(dravik3_life_parameters("weibull_mixture", names, 4, &n, &status), DRAVIK3_INVALID_ARGUMENT);
    EXPECT_EQ(status.reason, DRAVIK3_REASON_WRONG_COUNT);
    EXPECT_EQ(n, 5u);

    // A Weibull shape of 0.9 is below 1, so the failure rate falls with age; a used unit is better
    // than a new one, and no finite age minimises the cost.
    const double weibull[] = {1000, 0.9};
    dravik3_age_replacement c{};
    // A marker value: finding 7 afterwards shows that the refused call did not write to the
    // result.
    c.interval = 7;
    EXPECT_EQ(dravik3_optimal_replacement("weibull", weibull, 2, 1, 10, &c, nullptr, nullptr, &status),
              DRAVIK3_NOT_ESTIMABLE);
    EXPECT_EQ(status.reason, DRAVIK3_REASON_NO_FINITE_OPTIMUM);
    EXPECT_STREQ(dravik3_reason_name(status.reason), "no_finite_optimum");
    EXPECT_EQ(c.interval, 7);
    EXPECT_EQ(dravik3_optimal_replacement("weibull", weibull, 1, 1, 10, &c, nullptr, nullptr, &status),
              DRAVIK3_INVALID_ARGUMENT);
    EXPECT_EQ(status.reason, DRAVIK3_REASON_OPTION_OUT_OF_RANGE);
    // The name is misspelt on purpose, one letter short of a known model.
    EXPECT_EQ(dravik3_optimal_replacement("weibul", weibull, 2, 1, 10, &c, nullptr, nullptr, &status),
              DRAVIK3_INVALID_ARGUMENT);
    EXPECT_EQ(status.reason, DRAVIK3_REASON_UNKNOWN_NAME);
    EXPECT_EQ(dravik3_optimal_replacement("weibull", nullptr, 2, 1, 10, &c, nullptr, nullptr, &status),
              DRAVIK3_INVALID_ARGUMENT);
    EXPECT_EQ(status.reason, DRAVIK3_REASON_NULL_POINTER);
    dravik3_overhaul_interval o{};
    // The first argument is below 1 here, against 1.4 in the overhaul test above, and the refusal
    // carries the same reason as for the falling Weibull failure rate.
    EXPECT_EQ(dravik3_optimal_overhaul(0.9, 1, 1, 1, &o, nullptr, nullptr, &status), DRAVIK3_NOT_ESTIMABLE);
    EXPECT_EQ(status.reason, DRAVIK3_REASON_NO_FINITE_OPTIMUM);
}

} // namespace
