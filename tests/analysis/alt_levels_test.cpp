// The stress levels' order (group_by_stress) and what a life-stress plot
// places (alt_plotting.h): the order every interface reports levels in,
// the refusal of a stress with no place in it, the stress axis of each
// transform and the places of censored units on the life axis.
#include "dravik3/alt_levels.h"
#include "dravik3/alt_plotting.h"
#include "dravik3/error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using dravik3::StressTransform;

const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

TEST(StressGroups, AscendingByTheFirstStressThenTheNextWhateverTheInputOrder)
{
    struct Case {
        const char* name;
        std::size_t k;
        std::vector<double> stress;
        std::vector<std::vector<double>> levels;
        std::vector<std::size_t> level_of;
    };
    const std::vector<Case> cases{
        {"one stress, descending", 1, {400, 380, 400, 360, 380}, {{360}, {380}, {400}}, {2, 1, 2, 0, 1}},
        // Ties in the first stress broken by the second, not by the input's order.
        {"two stresses", 2, {380, 30, 360, 30, 360, 20, 380, 20, 360, 30}, {{360, 20}, {360, 30}, {380, 20}, {380, 30}},
         {3, 1, 0, 2, 1}},
        {"three stresses", 3, {1, 2, 1, 1, 1, 2, 1, 2, 0}, {{1, 1, 2}, {1, 2, 0}, {1, 2, 1}}, {2, 0, 1}},
        // Negative stresses (degrees Celsius, a linear stress) and the infinities order too.
        {"signs and infinities", 1, {inf, -40, 5, -inf, -40}, {{-inf}, {-40}, {5}, {inf}}, {3, 1, 2, 0, 1}},
    };
    for (const Case& c : cases) {
        const dravik3::StressGroups g = dravik3::group_by_stress(c.stress.data(), c.stress.size() / c.k, c.k);
        EXPECT_EQ(g.stresses, c.levels) << c.name;
        EXPECT_EQ(g.level_of, c.level_of) << c.name;
        // The tool's reader orders its levels by StressLevelOrder: the same order.
        EXPECT_TRUE(std::is_sorted(g.stresses.begin(), g.stresses.end(), dravik3::StressLevelOrder{})) << c.name;
        EXPECT_TRUE(std::adjacent_find(g.stresses.begin(), g.stresses.end(),
                                       [](const auto& a, const auto& b) {
                                           return !dravik3::StressLevelOrder{}(a, b);
                                       }) == g.stresses.end())
            << c.name;
    }
    EXPECT_FALSE(dravik3::StressLevelOrder{}({-0.0, 1}, {0.0, 1}));
    EXPECT_FALSE(dravik3::StressLevelOrder{}({0.0, 1}, {-0.0, 1}));
}

TEST(StressGroups, ZeroAndMinusZeroAreOneLevelWithItsFirstObservationsValue)
{
    const std::vector<double> stress{-0.0, 2, 0.0};
    const dravik3::StressGroups g = dravik3::group_by_stress(stress.data(), 3, 1);
    ASSERT_EQ(g.stresses.size(), 2U);
    EXPECT_TRUE(std::signbit(g.stresses[0][0]));
    EXPECT_EQ(g.level_of, (std::vector<std::size_t>{0, 1, 0}));
}

TEST(StressGroups, NoObservationsNoLevels)
{
    const dravik3::StressGroups g = dravik3::group_by_stress(nullptr, 0, 2);
    EXPECT_TRUE(g.stresses.empty());
    EXPECT_TRUE(g.level_of.empty());
}

// A NaN compares neither below nor above anything: grouped by the order it
// would join an arbitrary level (the C interface did so, and fitted the
// unit at another level's stress). It is refused, naming the observation.
TEST(StressGroups, ANaNStressIsRefusedNamingItsObservation)
{
    const std::vector<double> stress{360, 20, 380, nan, 400, 30};
    try {
        (void)dravik3::group_by_stress(stress.data(), 3, 2);
        FAIL() << "a NaN stress was grouped";
    } catch (const dravik3::InvalidData& e) {
        EXPECT_EQ(e.code(), dravik3::ErrorCode::stress_outside_domain);
        EXPECT_EQ(std::string(e.what()), "stress 2 of observation 2 is NaN: a stress level is a number");
        EXPECT_EQ(e.reason().number("observation"), 1);
        EXPECT_EQ(e.reason().number("stress"), 1);
    }
}

TEST(StressGroups, StressesPerObservationOutsideOneToThreeAreRefused)
{
    const std::vector<double> stress{1, 2, 3, 4};
    for (std::size_t k : {std::size_t{0}, std::size_t{4}}) {
        try {
            (void)dravik3::group_by_stress(stress.data(), 1, k);
            FAIL() << k;
        } catch (const dravik3::InvalidArgument& e) {
            EXPECT_EQ(e.code(), dravik3::ErrorCode::option_out_of_range) << k;
        }
    }
}

TEST(StressAxis, EachTransformsPositionIncreasesWithTheStressAndInvertsExactly)
{
    struct Case {
        StressTransform t;
        double stress, position;
    };
    // Values exact in doubles: the reciprocal's of powers of two, ln 1 = 0.
    const std::vector<Case> cases{
        {StressTransform::linear, -40, -40}, {StressTransform::linear, 0, 0},
        {StressTransform::log, 1, 0},        {StressTransform::reciprocal, 4, -0.25},
        {StressTransform::reciprocal, 0.5, -2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dravik3::stress_axis_position(c.t, c.stress), c.position) << c.stress;
        EXPECT_EQ(dravik3::stress_at_axis_position(c.t, c.position), c.stress) << c.stress;
    }
    for (StressTransform t : {StressTransform::linear, StressTransform::log, StressTransform::reciprocal})
        EXPECT_LT(dravik3::stress_axis_position(t, 300), dravik3::stress_axis_position(t, 310));
    EXPECT_DOUBLE_EQ(dravik3::stress_at_axis_position(StressTransform::log, dravik3::stress_axis_position(
                                                                                StressTransform::log, 150)),
                     150);
}

TEST(StressAxis, OutsideATransformsDomainIsNaN)
{
    for (double s : {0.0, -1.0, nan}) {
        EXPECT_TRUE(std::isnan(dravik3::stress_axis_position(StressTransform::log, s))) << s;
        EXPECT_TRUE(std::isnan(dravik3::stress_axis_position(StressTransform::reciprocal, s))) << s;
    }
    // No positive stress lies at a reciprocal position of 0 or above (a
    // negative stress there once was put at the right of every level).
    for (double p : {0.0, 0.1})
        EXPECT_TRUE(std::isnan(dravik3::stress_at_axis_position(StressTransform::reciprocal, p))) << p;
}

TEST(LifePoints, CensoredUnitsAtTheirPlacesOnTheLifeAxis)
{
    dravik3::LifeData d;
    d.add_failure(10, 2);
    d.add_suspension(20);
    d.add_left_censored(8); // half its upper end
    d.add_interval(4, 9);   // the geometric midpoint, 6
    d.add_suspension(0);    // no place on a log axis
    d.add_interval(16, 16); // an exact failure
    const std::vector<dravik3::LifePoint> p = dravik3::life_points(d);
    ASSERT_EQ(p.size(), 5U);
    const std::vector<double> times{10, 20, 4, 6, 16};
    const std::vector<bool> failed{true, false, true, true, true};
    for (std::size_t i = 0; i < p.size(); ++i) {
        EXPECT_EQ(p[i].time, times[i]) << i;
        EXPECT_EQ(p[i].failed, failed[i]) << i;
    }
    EXPECT_EQ(p[0].count, 2);
}

} // namespace
