// The C interface to the accelerated-life fits against the C++ interface it
// wraps: the same bits for the parameters, the log-likelihood, the tests and
// every result at a stress, and the statuses and reasons of its refusals,
// with the result left as it was.
#include "dravik3/alt.h"
#include "dravik3/dravik3_c.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// As an upper end it marks a suspension, a unit that had not failed by its lower value.
const double inf = std::numeric_limits<double>::infinity();

// Works on the representation, so NaNs with the same bits match and zeros of opposite sign do not.
// That lets fields be compared without first asking whether they hold an ordinary number.
bool same_bits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Two stresses (kelvin, volts) at four levels, given out of order: exact
// failures, suspensions with counts, an interval and a left-censored unit.
struct Units {
    // Row i of lower, upper and counts describes one entry. Equal ends are an exact failure, 520
    // to 600 is the interval, 0 to 200 the left-censored unit, and an infinite upper end a
    // suspension. The 15 rows stand for 20 units once the counts are added up.
    std::vector<double> lower{310, 450, 520, 0, 700, 150, 210, 260, 300, 60, 90, 75, 120, 400, 800};
    std::vector<double> upper{310, 450, 600, 200, inf, 150, 210, 260, inf, 60, 90, 75, inf, 400, inf};
    std::vector<dravik3_int64> counts{1, 1, 1, 1, 3, 1, 2, 1, 2, 1, 1, 1, 2, 1, 2};
    // Stresses are stored row by row, kelvin then volts, so row i has its pair at 2i and 2i + 1
    // and the vector is twice as long as the others. The pair 360, 30 comes last here but sorts
    // second, after 360, 20 and before 380, 30, so grouping in order of appearance would not give
    // the ascending levels.
    std::vector<double> stress{360, 20, 360, 20, 360, 20, 360, 20, 360, 20, 380, 30, 380, 30, 380, 30,
                               380, 30, 400, 30, 400, 30, 400, 30, 400, 30, 360, 30, 360, 30};

    std::vector<dravik3::StressLevel> levels() const
    {
        std::vector<dravik3::StressLevel> out;
        for (std::size_t i = 0; i < lower.size(); ++i) {
            const std::vector<double> s{stress[2 * i], stress[2 * i + 1]};
            // Searches the levels found so far for the same pair. If l reaches out.size() there is
            // none, and a new level is appended at just that index, so out[l] is valid either way.
            // Rows of one level therefore need not stand together.
            std::size_t l = 0;
            while (l < out.size() && out[l].stress != s)
                ++l;
            if (l == out.size())
                out.push_back({s, {}});
            out[l].data.add_interval(lower[i], upper[i], counts[i]);
        }
        // In ascending order of the stresses, as the C interface groups them.
        std::sort(out.begin(), out.end(),
                  [](const dravik3::StressLevel& a, const dravik3::StressLevel& b) { return a.stress < b.stress; });
        return out;
    }
};

// The C flag is an int and the C++ one a bool, so the first is reduced to zero or nonzero before
// they are compared. The bounds are compared even when the flag says there are none, so both sides
// must fill them alike.
void expect_same(const dravik3_estimate& c, const dravik3::Estimate& e)
{
    EXPECT_EQ(std::string(c.name), e.name);
    EXPECT_TRUE(same_bits(c.value, e.value)) << e.name;
    EXPECT_EQ(c.has_bounds != 0, e.has_bounds);
    EXPECT_TRUE(same_bits(c.lower, e.bounds.lower)) << e.name;
    EXPECT_TRUE(same_bits(c.upper, e.bounds.upper)) << e.name;
}

TEST(CApiAlt, EveryDistributionGivesTheBitsOfTheCppFit)
{
    const Units u;
    for (const char* dist : {"weibull", "lognormal", "exponential", "normal"}) {
        SCOPED_TRACE(dist);
        dravik3::AltOptions o;
        // Relationship, distribution, level and side must be kept in step with "tnt", dist, 0.95
        // and DRAVIK3_SIDES_LOWER in the C call below. A difference in any of them would make the
        // two fits answer different questions.
        o.relationship = dravik3::Relationship::temperature_nonthermal;
        o.distribution = dravik3::alt_distribution_from_name(dist);
        o.level = 0.95;
        o.sides = dravik3::Sides::lower;
        const dravik3::AltFit f = dravik3::fit_alt(u.levels(), o);

        dravik3_alt_result r;
        dravik3_status st;
        // The length passed is the number of rows, 15, and not the 30 stress values; the 2 after
        // it tells the function how many stresses belong to each row. The assertion ends the test
        // on failure because r is read from here on.
        ASSERT_EQ(dravik3_fit_alt(u.lower.data(), u.upper.data(), u.counts.data(), u.stress.data(), u.lower.size(), 2,
                                  "tnt", dist, nullptr, 0.95, DRAVIK3_SIDES_LOWER, &r, &st),
                  DRAVIK3_OK)
            << st.message;
        EXPECT_TRUE(same_bits(r.loglik, f.loglik));
        EXPECT_TRUE(same_bits(r.aicc, f.aicc));
        EXPECT_TRUE(same_bits(r.bic, f.bic));
        // The four levels are the distinct pairs 360/20, 360/30, 380/30 and 400/30. Two of them
        // share a temperature, so levels must be told apart by the whole pair.
        EXPECT_EQ(r.n_levels, 4U);
        EXPECT_EQ(r.units, f.units);
        // Checked before the loop because the number of parameters depends on the distribution,
        // and k indexes both lists.
        ASSERT_EQ(r.n_parameters, f.parameters.size());
        for (std::size_t k = 0; k < f.parameters.size(); ++k)
            expect_same(r.parameters[k], f.parameters[k]);
        EXPECT_EQ(r.common_shape_test.available != 0, f.common_shape_test.available);
        EXPECT_TRUE(same_bits(r.common_shape_test.statistic, f.common_shape_test.statistic));
        EXPECT_TRUE(same_bits(r.relationship_test.p_value, f.relationship_test.p_value));

        // The use stress lies below the tested levels in both kelvin and volts; the hot one is the
        // highest level tested. Each array holds as many values as the fit has stresses, here two.
        const double use[] = {330, 10};
        const double hot[] = {400, 30};
        dravik3_estimate e;
        ASSERT_EQ(dravik3_alt_at(&r, "life", use, nullptr, 0, &e, &st), DRAVIK3_OK) << st.message;
        expect_same(e, dravik3::alt_life(f, {330, 10}));
        ASSERT_EQ(dravik3_alt_at(&r, "mean", use, nullptr, 0, &e, &st), DRAVIK3_OK) << st.message;
        expect_same(e, dravik3::alt_mean_life(f, {330, 10}));
        ASSERT_EQ(dravik3_alt_at(&r, "b", use, nullptr, 10, &e, &st), DRAVIK3_OK) << st.message;
        expect_same(e, dravik3::alt_b_lives(f, {330, 10}, {10}).front());
        ASSERT_EQ(dravik3_alt_at(&r, "reliability", use, nullptr, 500, &e, &st), DRAVIK3_OK) << st.message;
        expect_same(e, dravik3::alt_reliability(f, {330, 10}, 500));
        // The order of the stresses differs between the interfaces: the C function takes the hot
        // stress first and the use stress as its base, the C++ function takes use first and then
        // hot. Swapping one pair would give the reciprocal of the factor.
        ASSERT_EQ(dravik3_alt_at(&r, "acceleration", hot, use, 0, &e, &st), DRAVIK3_OK) << st.message;
        expect_same(e, dravik3::alt_acceleration(f, {330, 10}, {400, 30}));
    }
}

TEST(CApiAlt, RefusalsCarryTheirStatusAndReasonAndLeaveTheResult)
{
    const Units u;
    dravik3_alt_result r;
    // Fills the result with a known pattern, so that one comparison after the refusals can tell
    // whether any of them wrote to it.
    std::memset(&r, 0x5a, sizeof r);
    const dravik3_alt_result before = r;
    dravik3_status st;
    // One stress level only.
    const std::vector<double> one(u.stress.size(), 360);
    // Every value in the stress vector is 360, so each row has the pair 360, 360 and all fall into
    // one level. A life-stress relationship cannot be fitted from a single level, which counts as
    // a fault of the data and not of the arguments.
    EXPECT_EQ(dravik3_fit_alt(u.lower.data(), u.upper.data(), u.counts.data(), one.data(), u.lower.size(), 2, "tnt",
                              "weibull", nullptr, 0.9, DRAVIK3_SIDES_TWO, &r, &st),
              DRAVIK3_INVALID_DATA);
    EXPECT_EQ(st.reason, DRAVIK3_REASON_TOO_FEW_STRESS_LEVELS) << st.message;
    // A temperature at 0 K.
    std::vector<double> cold = u.stress;
    // Index 0 is the temperature of the first row alone. One row outside the domain is enough to
    // refuse the whole fit.
    cold[0] = 0;
    EXPECT_EQ(dravik3_fit_alt(u.lower.data(), u.upper.data(), u.counts.data(), cold.data(), u.lower.size(), 2, "tnt",
                              "weibull", nullptr, 0.9, DRAVIK3_SIDES_TWO, &r, &st),
              DRAVIK3_INVALID_DATA);
    EXPECT_EQ(st.reason, DRAVIK3_REASON_STRESS_OUTSIDE_DOMAIN) << st.message;
    // The misspelt relationship name is refused as unknown and not matched to the nearest known
    // one.
    EXPECT_EQ(dravik3_fit_alt(u.lower.data(), u.upper.data(), u.counts.data(), u.stress.data(), u.lower.size(), 2,
                              "arrhenious", "weibull", nullptr, 0.9, DRAVIK3_SIDES_TWO, &r, &st),
              DRAVIK3_INVALID_ARGUMENT);
    EXPECT_EQ(st.reason, DRAVIK3_REASON_UNKNOWN_NAME);
    // The stresses are required, and a null pointer for them is an invalid argument rather than
    // invalid data.
    EXPECT_EQ(dravik3_fit_alt(u.lower.data(), u.upper.data(), u.counts.data(), nullptr, u.lower.size(), 2, "tnt",
                              "weibull", nullptr, 0.9, DRAVIK3_SIDES_TWO, &r, &st),
              DRAVIK3_INVALID_ARGUMENT);
    EXPECT_EQ(st.reason, DRAVIK3_REASON_NULL_POINTER);
    // With four stresses per row the function would need 15 times 4, that is 60 values, and the
    // vector holds 30. The refusal therefore has to come before the stresses are read.
    EXPECT_EQ(dravik3_fit_alt(u.lower.data(), u.upper.data(), u.counts.data(), u.stress.data(), u.lower.size(), 4,
                              "tnt", "weibull", nullptr, 0.9, DRAVIK3_SIDES_TWO, &r, &st),
              DRAVIK3_INVALID_ARGUMENT);
    // One comparison covers all five refusals above. It has to stand before the next call, which
    // succeeds and overwrites r.
    EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0);

    // The refusals of dravik3_alt_at need a real fit to start from, so that what is refused is the
    // stress, the name or the base and not the fit.
    ASSERT_EQ(dravik3_fit_alt(u.lower.data(), u.upper.data(), u.counts.data(), u.stress.data(), u.lower.size(), 2,
                              "tnt", "weibull", nullptr, 0.9, DRAVIK3_SIDES_TWO, &r, &st),
              DRAVIK3_OK);
    dravik3_estimate e{};
    // A negative absolute temperature. Here the stress is an argument of the query, so the status
    // is an invalid argument, whereas the 0 K among the observations above gave invalid data.
    const double use[] = {-5, 10};
    EXPECT_EQ(dravik3_alt_at(&r, "life", use, nullptr, 0, &e, &st), DRAVIK3_INVALID_ARGUMENT);
    EXPECT_EQ(st.reason, DRAVIK3_REASON_OUTSIDE_DOMAIN) << st.message;
    const double fine[] = {330, 10};
    // The stress is valid here, which leaves the quantity's name as the thing to refuse.
    EXPECT_EQ(dravik3_alt_at(&r, "median", fine, nullptr, 0, &e, &st), DRAVIK3_INVALID_ARGUMENT);
    EXPECT_EQ(st.reason, DRAVIK3_REASON_UNKNOWN_NAME);
    // The fourth argument may be null for the other quantities, but an acceleration compares two
    // stresses and needs the second one.
    EXPECT_EQ(dravik3_alt_at(&r, "acceleration", fine, nullptr, 0, &e, &st), DRAVIK3_INVALID_ARGUMENT);
    EXPECT_EQ(st.reason, DRAVIK3_REASON_NULL_POINTER);
}

// Likelihood-ratio bounds and the levels' own fits through the C interface:
// the bits of the C++ functions, open ends included.
TEST(CApiAlt, LikelihoodRatioBoundsAndLevelFitsGiveTheBitsOfTheCppOnes)
{
    const Units u;
    // The levels are kept because likelihood-ratio bounds go back to the likelihood of the
    // observations. The C++ functions below take them along with the fit, just as the C ones take
    // the arrays again along with r.
    const auto levels = u.levels();
    for (const char* dist : {"weibull", "lognormal", "exponential", "normal"}) {
        SCOPED_TRACE(dist);
        dravik3::AltOptions o;
        o.relationship = dravik3::Relationship::temperature_nonthermal;
        o.distribution = dravik3::alt_distribution_from_name(dist);
        const dravik3::AltFit f = dravik3::fit_alt(levels, o);
        dravik3_alt_result r;
        dravik3_status st;
        ASSERT_EQ(dravik3_fit_alt(u.lower.data(), u.upper.data(), u.counts.data(), u.stress.data(), u.lower.size(), 2,
                                  "tnt", dist, nullptr, 0.9, DRAVIK3_SIDES_TWO, &r, &st),
                  DRAVIK3_OK)
            << st.message;
        // Element 0 belongs to the lower end and element 1 to the upper. The C ints are reduced to
        // zero or nonzero to compare with the C++ bools.
        auto expect_open = [](const int* open, const dravik3::Estimate& e) {
            EXPECT_EQ(open[0] != 0, e.open_lower) << e.name;
            EXPECT_EQ(open[1] != 0, e.open_upper) << e.name;
        };
        dravik3_estimate e;
        // The start value of -1 is nonzero and would read as open, so a first call that left the
        // flags alone fails wherever the C++ end is closed.
        int open[2] = {-1, -1};
        // The names come from the C++ fit, so each distribution is asked for its own parameters
        // without a list of names here.
        for (const dravik3::Estimate& p : f.parameters) {
            ASSERT_EQ(dravik3_alt_lr_parameter(u.lower.data(), u.upper.data(), u.counts.data(), u.stress.data(),
                                               u.lower.size(), &r, p.name.c_str(), &e, open, &st),
                      DRAVIK3_OK)
                << st.message;
            const dravik3::Estimate want = dravik3::alt_lr_parameter(levels, f, p.name);
            expect_same(e, want);
            expect_open(open, want);
        }
        const std::vector<double> use{330, 10}, hot{400, 30};
        // x is the extra number of the quantity: the percentage for the B life, the time for the
        // reliability, and 0 for those that take none. The expected estimates are worked out by
        // the C++ functions when the table is built.
        struct Quantity {
            const char* name;
            double x;
            dravik3::Estimate want;
        };
        const std::vector<Quantity> quantities{
            {"life", 0, dravik3::alt_lr_life(levels, f, use)},
            {"mean", 0, dravik3::alt_lr_mean_life(levels, f, use)},
            {"b", 10, dravik3::alt_lr_b_life(levels, f, use, 10)},
            {"reliability", 500, dravik3::alt_lr_reliability(levels, f, use, 500)},
            {"acceleration", 0, dravik3::alt_lr_acceleration(levels, f, use, hot)},
        };
        for (const Quantity& q : quantities) {
            // For the acceleration the hot stress goes first and the use stress becomes the base;
            // every other quantity is asked at the use stress with a null base. The C++ call in
            // the table has the two in the opposite order.
            const bool af = std::string(q.name) == "acceleration";
            ASSERT_EQ(dravik3_alt_lr_at(u.lower.data(), u.upper.data(), u.counts.data(), u.stress.data(),
                                        u.lower.size(), &r, q.name, af ? hot.data() : use.data(),
                                        af ? use.data() : nullptr, q.x, &e, open, &st),
                      DRAVIK3_OK)
                << q.name << ": " << st.message;
            expect_same(e, q.want);
            expect_open(open, q.want);
        }

        // The caller provides the room, sized from the fit's own number of levels, and passes that
        // size along so that the function can check it.
        std::vector<dravik3_alt_level> lv(r.n_levels);
        ASSERT_EQ(dravik3_alt_levels(u.lower.data(), u.upper.data(), u.counts.data(), u.stress.data(), u.lower.size(),
                                     &r, lv.data(), lv.size(), &st),
                  DRAVIK3_OK)
            << st.message;
        // Guards the loop, which uses l for both lists. Both are in ascending order of stress, so
        // the same index means the same level, which the comparison of the two stresses confirms.
        ASSERT_EQ(f.level_fits.size(), lv.size());
        for (std::size_t l = 0; l < lv.size(); ++l) {
            const dravik3::AltLevelFit& want = f.level_fits[l];
            EXPECT_TRUE(same_bits(lv[l].stress[0], want.stress[0]) && same_bits(lv[l].stress[1], want.stress[1]));
            EXPECT_EQ(lv[l].units, want.units);
            EXPECT_EQ(lv[l].failures, want.failures);
            EXPECT_EQ(lv[l].usable != 0, want.usable);
            // The numbers are compared whether or not the level is usable, so a level without a
            // fit of its own must be filled in the same way by both interfaces, and so must the
            // text of its problem.
            EXPECT_TRUE(same_bits(lv[l].life, want.life));
            EXPECT_TRUE(same_bits(lv[l].spread, want.spread));
            EXPECT_TRUE(same_bits(lv[l].loglik, want.loglik));
            EXPECT_EQ(std::string(lv[l].problem), want.problem);
        }
    }
}

// Other observations than the fit's, too little room for the levels, an
// unknown quantity: refused with their reasons, the outputs untouched.
TEST(CApiAlt, LikelihoodRatioAndLevelRefusalsLeaveTheOutputs)
{
    const Units u;
    dravik3_alt_result r;
    dravik3_status st;
    ASSERT_EQ(dravik3_fit_alt(u.lower.data(), u.upper.data(), u.counts.data(), u.stress.data(), u.lower.size(), 2,
                              "tnt", "weibull", nullptr, 0.9, DRAVIK3_SIDES_TWO, &r, &st),
              DRAVIK3_OK);
    // The first failure at 320 instead of 310.
    std::vector<double> other = u.lower, other_upper = u.upper;
    // Both ends move together, so the row stays an exact failure. The number of rows, the counts
    // and the stresses are unchanged, and the observed value alone tells these data from those of
    // the fit.
    other[0] = other_upper[0] = 320;
    const double use[] = {330, 10};
    dravik3_estimate e;
    std::memset(&e, 0x5a, sizeof e);
    const dravik3_estimate before = e;
    // 7 is neither 0 nor 1, so a flag written by a refused call could not be mistaken for the
    // start value.
    int open[2] = {7, 7};
    EXPECT_EQ(dravik3_alt_lr_at(other.data(), other_upper.data(), u.counts.data(), u.stress.data(), u.lower.size(), &r,
                                "life", use, nullptr, 0, &e, open, &st),
              DRAVIK3_INVALID_ARGUMENT);
    EXPECT_EQ(st.reason, DRAVIK3_REASON_NOT_THE_FITS_DATA) << st.message;
    EXPECT_EQ(dravik3_alt_lr_parameter(other.data(), other_upper.data(), u.counts.data(), u.stress.data(), u.lower.size(),
                                       &r, "B", &e, open, &st),
              DRAVIK3_INVALID_ARGUMENT);
    EXPECT_EQ(st.reason, DRAVIK3_REASON_NOT_THE_FITS_DATA) << st.message;
    // The observations are the fit's own again, so the refusal is for the parameter's name.
    EXPECT_EQ(dravik3_alt_lr_parameter(u.lower.data(), u.upper.data(), u.counts.data(), u.stress.data(),
                                       u.lower.size(), &r, "beta", &e, open, &st),
              DRAVIK3_INVALID_ARGUMENT);
    EXPECT_EQ(st.reason, DRAVIK3_REASON_UNKNOWN_NAME) << st.message;
    EXPECT_EQ(dravik3_alt_lr_at(u.lower.data(), u.upper.data(), u.counts.data(), u.stress.data(), u.lower.size(), &r,
                                "median", use, nullptr, 0, &e, open, &st),
              DRAVIK3_INVALID_ARGUMENT);
    EXPECT_EQ(st.reason, DRAVIK3_REASON_UNKNOWN_NAME);
    // Covers the four refused calls above, which all were given the same estimate and the same
    // flags.
    EXPECT_EQ(std::memcmp(&e, &before, sizeof e), 0);
    EXPECT_EQ(open[0], 7);
    EXPECT_EQ(open[1], 7);

    std::vector<dravik3_alt_level> lv(r.n_levels);
    // Filling by bytes is allowed because the level is a plain C struct. The copy taken next is
    // what the two refusals below are compared with.
    std::memset(lv.data(), 0x5a, lv.size() * sizeof lv[0]);
    const std::vector<dravik3_alt_level> untouched = lv;
    // Offers room for three levels where the fit has four. The call is refused as a whole; the
    // comparison at the end shows that not even the first three are filled in.
    EXPECT_EQ(dravik3_alt_levels(u.lower.data(), u.upper.data(), u.counts.data(), u.stress.data(), u.lower.size(), &r,
                                 lv.data(), lv.size() - 1, &st),
              DRAVIK3_INVALID_ARGUMENT);
    EXPECT_EQ(st.reason, DRAVIK3_REASON_WRONG_COUNT) << st.message;
    // The room is sufficient now, so what remains to refuse is that the observations are not those
    // of the fit.
    EXPECT_EQ(dravik3_alt_levels(other.data(), other_upper.data(), u.counts.data(), u.stress.data(), u.lower.size(), &r,
                                 lv.data(), lv.size(), &st),
              DRAVIK3_INVALID_ARGUMENT);
    EXPECT_EQ(st.reason, DRAVIK3_REASON_NOT_THE_FITS_DATA) << st.message;
    EXPECT_EQ(std::memcmp(lv.data(), untouched.data(), lv.size() * sizeof lv[0]), 0);
}

} // namespace
