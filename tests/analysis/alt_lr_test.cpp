// Likelihood-ratio bounds of the accelerated-life fits' mean life,
// reliability at a time, acceleration factor and the normal distribution's
// B lives against profiles written in R (tests/reference/alt, lr.tsv, made
// by make_lr_reference.R there); open ends, one-sided bounds and refusals.
#include "alt_reference_levels.h"
#include "reference_files.h"

#include "dravik3/alt.h"
#include "dravik3/error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

using alt_reference::levels_of;
using dravik3::AltDistribution;
using dravik3::AltFit;
using dravik3::AltOptions;
using dravik3::ErrorCode;
using dravik3::Estimate;
using dravik3::Relationship;
using dravik3::StressLevel;

// lr.tsv by (dataset, model, dist) and quantity.
using Values = std::map<std::string, double>;
const std::map<std::string, Values>& references()
{
    static const std::map<std::string, Values> all = [] {
        std::map<std::string, Values> m;
        for (const auto& row : reference::table("alt/lr.tsv"))
            m[row.at("dataset") + "/" + row.at("model") + "/" + row.at("dist")][row.at("quantity")] =
                reference::number(row.at("value"));
        return m;
    }();
    return all;
}

void expect_digits(double expected, double actual, int digits, const std::string& what)
{
    EXPECT_NEAR(actual, expected, std::fabs(expected) * std::pow(10.0, -digits)) << what;
}

struct Case {
    const char* dataset;
    Relationship relationship;
    const char* model;
    AltDistribution distribution;
    std::vector<double> use;   // kelvin where a temperature
    std::vector<double> first; // the stress of the acceleration factor
    double at;                 // the time of the reliability
};

// The 90 % two-sided bounds of the mean life, the reliability and the
// acceleration factor (and the normal's life and B lives) to 8 digits:
// both sides find the root of the same profile to far better than that.
TEST(AltLikelihoodRatio, AgreesWithProfilesInR)
{
    const std::vector<Case> cases{
        {"imotor", Relationship::arrhenius, "arrhenius", AltDistribution::weibull, {403.15}, {493.15}, 20000},
        {"imotor", Relationship::arrhenius, "arrhenius", AltDistribution::lognormal, {403.15}, {493.15}, 20000},
        {"imotor", Relationship::arrhenius, "arrhenius", AltDistribution::exponential, {403.15}, {493.15}, 20000},
        {"imotor", Relationship::arrhenius, "arrhenius", AltDistribution::normal, {403.15}, {493.15}, 25000},
        {"capacitor", Relationship::temperature_nonthermal, "tnt", AltDistribution::weibull, {423.15, 150},
         {453.15, 350}, 3000},
        {"capacitor", Relationship::temperature_nonthermal, "tnt", AltDistribution::lognormal, {423.15, 150},
         {453.15, 350}, 3000},
        {"ifluid", Relationship::eyring, "eyring", AltDistribution::weibull, {20}, {38}, 1000},
        {"generated", Relationship::arrhenius, "arrhenius", AltDistribution::weibull, {313.15}, {393.15}, 50000},
    };
    for (const Case& c : cases) {
        const std::string key = std::string(c.dataset) + "/" + c.model + "/" + dravik3::name_of(c.distribution);
        SCOPED_TRACE(key);
        const Values& ref = references().at(key);
        AltOptions o;
        o.relationship = c.relationship;
        o.distribution = c.distribution;
        const auto levels = levels_of(c.dataset, true);
        const AltFit fit = dravik3::fit_alt(levels, o);
        auto check = [&](const std::string& name, const Estimate& e) {
            expect_digits(ref.at("lr." + name), e.value, 8, name);
            expect_digits(ref.at("lr." + name + ".lower"), e.bounds.lower, 8, name + ".lower");
            expect_digits(ref.at("lr." + name + ".upper"), e.bounds.upper, 8, name + ".upper");
            EXPECT_FALSE(e.open_lower || e.open_upper) << name;
        };
        check("mean", dravik3::alt_lr_mean_life(levels, fit, c.use));
        check("R", dravik3::alt_lr_reliability(levels, fit, c.use, c.at));
        check("AF", dravik3::alt_lr_acceleration(levels, fit, c.use, c.first));
        if (c.distribution == AltDistribution::normal) {
            check("life", dravik3::alt_lr_life(levels, fit, c.use));
            check("B10", dravik3::alt_lr_b_life(levels, fit, c.use, 10));
            check("B50", dravik3::alt_lr_b_life(levels, fit, c.use, 50));
        }
    }
}

// A one-sided bound at 90 % is the two-sided 80 % interval's end on that
// side, bit for bit (the same limit, the same search); the other end is the
// end of the range, not marked open. The reliability decreases in the
// standardised time its profile holds: its lower bound is that time's
// upper end, and so on.
TEST(AltLikelihoodRatio, OneSidedBoundsAreTheTwoSidedIntervalsEnds)
{
    const auto levels = levels_of("imotor", true);
    AltOptions two;
    two.level = 0.8;
    const AltFit f2 = dravik3::fit_alt(levels, two);
    using Quantity = std::function<Estimate(const AltFit&)>;
    const std::vector<std::pair<const char*, Quantity>> quantities{
        {"mean", [&](const AltFit& f) { return dravik3::alt_lr_mean_life(levels, f, {403.15}); }},
        {"reliability", [&](const AltFit& f) { return dravik3::alt_lr_reliability(levels, f, {403.15}, 20000); }},
        {"acceleration",
         [&](const AltFit& f) { return dravik3::alt_lr_acceleration(levels, f, {403.15}, {493.15}); }},
        {"B10", [&](const AltFit& f) { return dravik3::alt_lr_b_life(levels, f, {403.15}, 10); }},
    };
    for (const auto& [name, of] : quantities) {
        SCOPED_TRACE(name);
        const Estimate both = of(f2);
        const bool reliability = std::string(name) == "reliability";
        for (dravik3::Sides sides : {dravik3::Sides::lower, dravik3::Sides::upper}) {
            AltOptions one;
            one.level = 0.9;
            one.sides = sides;
            const Estimate e = of(dravik3::fit_alt(levels, one));
            EXPECT_FALSE(e.open_lower || e.open_upper);
            if (sides == dravik3::Sides::lower) {
                EXPECT_EQ(e.bounds.lower, both.bounds.lower);
                EXPECT_EQ(e.bounds.upper, reliability ? 1.0 : std::numeric_limits<double>::infinity());
            } else {
                EXPECT_EQ(e.bounds.lower, 0.0);
                EXPECT_EQ(e.bounds.upper, both.bounds.upper);
            }
        }
    }
}

// Far beyond the test stresses the profile of the life does not fall to
// its limit within e^50 times the estimate on the long side: that end is
// open (infinite, marked so), the other closed; the acceleration factor of
// two stresses the relationship cannot tell apart is 1 with no spread.
TEST(AltLikelihoodRatio, OpenEndsAndAFactorOfOne)
{
    const auto levels = levels_of("ifluid", false);
    AltOptions o;
    o.relationship = Relationship::inverse_power;
    const AltFit fit = dravik3::fit_alt(levels, o);
    for (const Estimate& e : {dravik3::alt_lr_life(levels, fit, {1e-6}), dravik3::alt_lr_mean_life(levels, fit, {1e-6}),
                              dravik3::alt_lr_acceleration(levels, fit, {1e-6}, {38})}) {
        SCOPED_TRACE(e.name);
        EXPECT_TRUE(e.open_upper);
        EXPECT_TRUE(std::isinf(e.bounds.upper));
        EXPECT_FALSE(e.open_lower);
        EXPECT_GT(e.bounds.lower, 0);
        EXPECT_LT(e.bounds.lower, e.value);
    }
    const Estimate one = dravik3::alt_lr_acceleration(levels, fit, {30}, {30});
    EXPECT_EQ(one.value, 1.0);
    EXPECT_EQ(one.bounds.lower, 1.0);
    EXPECT_EQ(one.bounds.upper, 1.0);
}

// A profile that levels off above its limit: the normal distribution on
// the insulating fluid. As a and n grow together without end the 26 kV
// level keeps a mean of its own while the other levels' means go to 0; the
// log-likelihood tends to -287.278 (that limiting model maximised in R:
// means 1303 min and 0, sd 267), 0.467 below its maximum -286.811, above
// the 90 % limit 1.353 below it; far out it is beyond the range of doubles,
// and Newton's method stops short on the flat direction. The upper ends are
// open, the lower ones and the spread's closed. (It was refused: "the
// profile likelihood cannot be evaluated".)
TEST(AltLikelihoodRatio, AProfileThatLevelsOffIsOpen)
{
    const auto levels = levels_of("ifluid", false);
    AltOptions o;
    o.relationship = Relationship::inverse_power;
    o.distribution = AltDistribution::normal;
    const AltFit fit = dravik3::fit_alt(levels, o);
    for (const char* name : {"a", "n"}) {
        SCOPED_TRACE(name);
        const Estimate e = dravik3::alt_lr_parameter(levels, fit, name);
        EXPECT_TRUE(e.open_upper);
        EXPECT_TRUE(std::isinf(e.bounds.upper));
        EXPECT_FALSE(e.open_lower);
        EXPECT_LT(e.bounds.lower, e.value);
        EXPECT_GT(e.bounds.lower, fit.parameters[name == std::string("a") ? 0 : 1].bounds.lower);
    }
    const Estimate sd = dravik3::alt_lr_parameter(levels, fit, "sd");
    EXPECT_FALSE(sd.open_lower || sd.open_upper);
    EXPECT_LT(sd.bounds.lower, sd.value);
    EXPECT_GT(sd.bounds.upper, sd.value);
}

// Bad input: the levels of another data set, a stress the relationship
// cannot take, a time that is not a number; and the reliability where it
// is certain (before time 0 of a distribution of ln t).
TEST(AltLikelihoodRatio, RefusalsAndCertainReliabilities)
{
    const auto levels = levels_of("imotor", true);
    const AltFit fit = dravik3::fit_alt(levels, AltOptions{});
    auto other = levels;
    other.pop_back();
    using Call = std::function<void(const std::vector<StressLevel>&, const std::vector<double>&)>;
    const std::vector<Call> calls{
        [&](const auto& l, const auto& s) { dravik3::alt_lr_mean_life(l, fit, s); },
        [&](const auto& l, const auto& s) { dravik3::alt_lr_reliability(l, fit, s, 20000); },
        [&](const auto& l, const auto& s) { dravik3::alt_lr_acceleration(l, fit, s, {493.15}); },
        [&](const auto& l, const auto& s) { dravik3::alt_lr_acceleration(l, fit, {493.15}, s); },
    };
    for (std::size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(i);
        try {
            calls[i](other, {403.15});
            ADD_FAILURE() << "other levels taken";
        } catch (const dravik3::InvalidArgument& e) {
            EXPECT_EQ(e.code(), ErrorCode::not_the_fits_data);
        }
        try {
            calls[i](levels, {-10});
            ADD_FAILURE() << "a temperature below absolute zero taken";
        } catch (const dravik3::InvalidArgument& e) {
            EXPECT_EQ(e.code(), ErrorCode::outside_domain) << e.what();
        }
    }
    EXPECT_THROW(dravik3::alt_lr_reliability(levels, fit, {403.15}, std::nan("")), dravik3::InvalidArgument);
    const Estimate r = dravik3::alt_lr_reliability(levels, fit, {403.15}, 0);
    EXPECT_EQ(r.value, 1.0);
    EXPECT_EQ(r.bounds.lower, 1.0);
    EXPECT_EQ(r.bounds.upper, 1.0);
}

} // namespace
