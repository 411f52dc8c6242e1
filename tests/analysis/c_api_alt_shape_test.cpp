// The C interface's accelerated-life fit with a spread that varies with
// stress against the C++ fit it wraps: the same bits for the parameters,
// the log-likelihood, the shape's test and the results at a stress (which
// use the spread there), and its refusals with the result left as it was;
// the refusal of failures at one stress level only, with its reason.
#include "dravik3/alt.h"
#include "dravik3/dravik3_c.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// An infinite upper end marks a suspension: the unit was still running at its lower value, and its
// failure lies somewhere above it.
const double inf = std::numeric_limits<double>::infinity();

bool same_bits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// One stress (kelvin) at three levels, ascending as the C interface groups
// them: exact failures, suspensions with counts and an interval.
struct Units {
    // The four vectors run in parallel, one row per entry. Equal ends are an exact failure, 520 to
    // 600 is the interval, and an infinite upper end is a suspension. The counts weigh the rows:
    // the suspension at 3000 stands for three units, so the five rows at 350 hold 7 units.
    std::vector<double> lower{900, 1500, 2100, 2600, 3000, 300, 450, 520, 800, 700, 60, 90, 75, 120, 150, 100};
    std::vector<double> upper{900, 1500, 2100, 2600, inf, 300, 450, 600, 800, inf, 60, 90, 75, 120, inf, 100};
    std::vector<dravik3_int64> counts{1, 1, 1, 1, 3, 1, 1, 1, 1, 2, 1, 1, 1, 1, 1, 1};
    std::vector<double> stress{350, 350, 350, 350, 350, 375, 375, 375, 375, 375, 400, 400, 400, 400, 400, 400};

    std::vector<dravik3::StressLevel> levels() const
    {
        std::vector<dravik3::StressLevel> out;
        for (std::size_t i = 0; i < lower.size(); ++i) {
            // A new level opens when the stress differs from that of the last level, so rows of
            // one stress must stand together. With 350, 375, 350 this would make three levels, two
            // of them at 350. The exact comparison of doubles works because equal stresses come
            // from the same literal.
            if (out.empty() || out.back().stress.front() != stress[i])
                out.push_back({{stress[i]}, {}});
            out.back().data.add_interval(lower[i], upper[i], counts[i]);
        }
        return out;
    }
};

// The C name is a character array or pointer, so it is turned into a string to compare the text
// and not the address. The numbers must agree to the bit.
void expect_same(const dravik3_estimate& c, const dravik3::Estimate& e)
{
    EXPECT_EQ(std::string(c.name), e.name);
    EXPECT_TRUE(same_bits(c.value, e.value)) << e.name;
    EXPECT_TRUE(same_bits(c.lower, e.bounds.lower)) << e.name;
    EXPECT_TRUE(same_bits(c.upper, e.bounds.upper)) << e.name;
}

TEST(CApiAltVaryingShape, GivesTheBitsOfTheCppFit)
{
    const Units u;
    for (const char* dist : {"weibull", "lognormal", "normal"}) {
        SCOPED_TRACE(dist);
        // The distribution and the varying shape are the two options set here; the rest stay at
        // their defaults. The C call below spells out arrhenius, 0.9 and two sides, so the bits
        // can agree only while the defaults amount to the same.
        dravik3::AltOptions o;
        o.distribution = dravik3::alt_distribution_from_name(dist);
        o.varying_shape = true;
        const dravik3::AltFit f = dravik3::fit_alt(u.levels(), o);

        dravik3_alt_result r;
        dravik3_lr_test t;
        dravik3_status st;
        // An ASSERT, since everything below reads r and t, which hold nothing defined until the
        // fit succeeds. The 1 is the number of stresses per row.
        ASSERT_EQ(dravik3_fit_alt_varying_shape(u.lower.data(), u.upper.data(), u.counts.data(), u.stress.data(),
                                                u.lower.size(), 1, "arrhenius", dist, nullptr, 0.9, DRAVIK3_SIDES_TWO,
                                                &r, &t, &st),
                  DRAVIK3_OK)
            << st.message;
        // The expected value is 2, so this field is more than a yes-or-no flag and must not be
        // tested against 1.
        EXPECT_EQ(r.has_spread, 2);
        EXPECT_EQ(r.n_coordinates, 4);
        EXPECT_TRUE(same_bits(r.loglik, f.loglik));
        // The sizes must agree before the loop, which indexes both parameter lists with the same
        // k.
        ASSERT_EQ(r.n_parameters, f.parameters.size());
        for (std::size_t k = 0; k < f.parameters.size(); ++k)
            expect_same(r.parameters[k], f.parameters[k]);
        EXPECT_EQ(t.available, 1);
        // One degree of freedom: letting the spread vary with the stress adds one free parameter
        // to the model with a common one.
        EXPECT_EQ(t.df, 1);
        EXPECT_TRUE(same_bits(t.statistic, f.shape_test.statistic));
        EXPECT_TRUE(same_bits(t.p_value, f.shape_test.p_value));
        // 330 K lies below the lowest tested level of 350 and is an extrapolation; 400 K is the
        // highest tested level. The number before &e depends on the quantity: 10 is the percentage
        // of the B life, 500 the time of the reliability, and the mean is given 0.
        for (double kelvin : {330.0, 400.0}) {
            dravik3_estimate e;
            ASSERT_EQ(dravik3_alt_at(&r, "b", &kelvin, nullptr, 10, &e, &st), DRAVIK3_OK) << st.message;
            // The C++ function takes a list of percentages and returns a list of estimates, so
            // front() picks the one for 10.
            expect_same(e, dravik3::alt_b_lives(f, {kelvin}, {10}).front());
            ASSERT_EQ(dravik3_alt_at(&r, "reliability", &kelvin, nullptr, 500, &e, &st), DRAVIK3_OK) << st.message;
            expect_same(e, dravik3::alt_reliability(f, {kelvin}, 500));
            ASSERT_EQ(dravik3_alt_at(&r, "mean", &kelvin, nullptr, 0, &e, &st), DRAVIK3_OK) << st.message;
            expect_same(e, dravik3::alt_mean_life(f, {kelvin}));
        }
    }
}

TEST(CApiAltVaryingShape, RefusalsCarryTheirReasonAndLeaveTheResults)
{
    const Units u;
    dravik3_alt_result r;
    dravik3_lr_test t;
    // A fixed byte pattern stands in for the caller's earlier contents. The copies taken next are
    // compared at the end, so a write by either refused call shows up.
    std::memset(&r, 0x5a, sizeof r);
    std::memset(&t, 0x5a, sizeof t);
    const dravik3_alt_result before = r;
    const dravik3_lr_test t_before = t;
    dravik3_status st;
    // The exponential distribution has no free shape, so there is nothing that could vary with
    // stress, and the request is refused as an argument and not as bad data.
    EXPECT_EQ(dravik3_fit_alt_varying_shape(u.lower.data(), u.upper.data(), u.counts.data(), u.stress.data(),
                                            u.lower.size(), 1, "arrhenius", "exponential", nullptr, 0.9,
                                            DRAVIK3_SIDES_TWO, &r, &t, &st),
              DRAVIK3_INVALID_ARGUMENT);
    EXPECT_EQ(st.reason, DRAVIK3_REASON_NOT_FOR_VARYING_SHAPE) << st.message;
    // The arguments would do for a fit except for the missing place for the shape's test. That
    // pointer is required, and r must stay unwritten although it was supplied.
    EXPECT_EQ(dravik3_fit_alt_varying_shape(u.lower.data(), u.upper.data(), u.counts.data(), u.stress.data(),
                                            u.lower.size(), 1, "arrhenius", "weibull", nullptr, 0.9,
                                            DRAVIK3_SIDES_TWO, &r, nullptr, &st),
              DRAVIK3_INVALID_ARGUMENT);
    EXPECT_EQ(st.reason, DRAVIK3_REASON_NULL_POINTER) << st.message;
    EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0);
    EXPECT_EQ(std::memcmp(&t, &t_before, sizeof t), 0);
}

TEST(CApiAlt, FailuresAtOneLevelOnlyAreRefusedWithTheirReason)
{
    // Three exact failures at 400 and one suspension each at 350 and 320. There are three stress
    // levels, but with failures at one of them the data cannot show how life changes with stress.
    // The null counts do not draw a null-pointer refusal: the one expected is about the data.
    const std::vector<double> lower{10, 20, 35, 900, 900}, upper{10, 20, 35, inf, inf}, stress{400, 400, 400, 350, 320};
    dravik3_alt_result r;
    std::memset(&r, 0x5a, sizeof r);
    const dravik3_alt_result before = r;
    dravik3_status st;
    EXPECT_EQ(dravik3_fit_alt(lower.data(), upper.data(), nullptr, stress.data(), lower.size(), 1, "arrhenius",
                              "weibull", nullptr, 0.9, DRAVIK3_SIDES_TWO, &r, &st),
              DRAVIK3_INVALID_DATA);
    EXPECT_EQ(st.reason, DRAVIK3_REASON_FAILURES_AT_TOO_FEW_LEVELS) << st.message;
    // The level's number follows ascending stress and not the order of the rows: 320 is level 1,
    // 350 is level 2 and 400 is level 3, although the rows at 400 come first.
    EXPECT_NE(std::string(st.message).find("the failures all lie at stress level 3 (400)"), std::string::npos)
        << st.message;
    EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0);
}

} // namespace
