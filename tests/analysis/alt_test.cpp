// Accelerated-life fits against R (tests/reference/alt, made by
// make_reference.R there): every relationship with the Weibull, log-normal
// and exponential distributions on published and generated data, the normal
// with its mean exp(a + b/T) against a direct maximisation; the fits of each
// level alone and the tests of the common shape and of the relationship;
// and the refusals.
#include "alt_reference_levels.h"
#include "reference_files.h"

#include "dravik3/alt.h"
#include "dravik3/error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using dravik3::AltDistribution;
using dravik3::AltFit;
using dravik3::AltOptions;
using dravik3::ErrorCode;
using dravik3::Relationship;
using dravik3::StressLevel;

using alt_reference::levels_of;

// alt.tsv by (dataset, model, dist) and quantity.
using Values = std::map<std::string, double>;
const std::map<std::string, Values>& references()
{
    static const std::map<std::string, Values> all = [] {
        std::map<std::string, Values> m;
        for (const auto& row : reference::table("alt/alt.tsv"))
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
    std::vector<double> use;   // kelvin where a temperature
    std::vector<double> first; // the accelerated stress of the acceleration factor
    double at;                 // the time of the reliability
};

const std::vector<Case>& cases()
{
    static const std::vector<Case> all{
        {"imotor", Relationship::arrhenius, "arrhenius", {403.15}, {493.15}, 20000},
        {"generated", Relationship::arrhenius, "arrhenius", {313.15}, {393.15}, 50000},
        {"capacitor", Relationship::temperature_nonthermal, "tnt", {423.15, 150}, {453.15, 350}, 3000},
        {"capacitor", Relationship::peck, "peck", {423.15, 150}, {453.15, 350}, 3000},
        {"capacitor", Relationship::loglinear, "loglinear", {423.15, 150}, {453.15, 350}, 3000},
        {"ifluid", Relationship::inverse_power, "power", {20}, {38}, 1000},
        {"ifluid", Relationship::exponential, "exponential", {20}, {38}, 1000},
        {"ifluid", Relationship::eyring, "eyring", {20}, {38}, 1000},
        {"imotor", Relationship::eyring, "eyring", {403.15}, {493.15}, 20000},
    };
    return all;
}

// Estimates and the log-likelihood to 8 digits (survreg converged to a
// relative change of 1e-12), every bound to 6 (survreg's analytic
// information against our Hessian of the exact gradient).
TEST(AltReference, EveryRelationshipAndDistributionAgreesWithSurvreg)
{
    for (const Case& c : cases()) {
        for (AltDistribution d : {AltDistribution::weibull, AltDistribution::lognormal, AltDistribution::exponential}) {
            const std::string key = std::string(c.dataset) + "/" + c.model + "/" + dravik3::name_of(d);
            SCOPED_TRACE(key);
            const Values& ref = references().at(key);
            AltOptions o;
            o.relationship = c.relationship;
            o.distribution = d;
            const AltFit fit = dravik3::fit_alt(levels_of(c.dataset, true), o);
            expect_digits(ref.at("loglik"), fit.loglik, 8, "loglik");
            for (const dravik3::Estimate& e : fit.parameters) {
                expect_digits(ref.at(e.name), e.value, 8, e.name);
                expect_digits(ref.at(e.name + ".lower"), e.bounds.lower, 6, e.name + ".lower");
                expect_digits(ref.at(e.name + ".upper"), e.bounds.upper, 6, e.name + ".upper");
            }
            EXPECT_EQ(fit.parameters.size(), d == AltDistribution::exponential ? c.use.size() + 1 : c.use.size() + 2);
            auto check = [&](const std::string& name, const dravik3::Estimate& e) {
                expect_digits(ref.at("use." + name), e.value, 8, name);
                expect_digits(ref.at("use." + name + ".lower"), e.bounds.lower, 6, name + ".lower");
                expect_digits(ref.at("use." + name + ".upper"), e.bounds.upper, 6, name + ".upper");
            };
            check("life", dravik3::alt_life(fit, c.use));
            check("mean", dravik3::alt_mean_life(fit, c.use));
            const auto b = dravik3::alt_b_lives(fit, c.use, {10, 50});
            check("B10", b.at(0));
            check("B50", b.at(1));
            check("R", dravik3::alt_reliability(fit, c.use, c.at));
            check("AF", dravik3::alt_acceleration(fit, c.use, c.first));
        }
    }
}

// The normal distribution's mean exp(a + b/T): against a direct
// maximisation in R (nlminb, then Newton's steps), to 6 digits.
TEST(AltReference, NormalWithExponentialMeanAgreesWithDirectMaximisation)
{
    const Values& ref = references().at("imotor/arrhenius/normal");
    AltOptions o;
    o.distribution = AltDistribution::normal;
    const AltFit fit = dravik3::fit_alt(levels_of("imotor", true), o);
    expect_digits(ref.at("loglik"), fit.loglik, 8, "loglik");
    for (const char* name : {"a", "b", "sd"})
        expect_digits(ref.at(name), fit.parameter(name), 6, name);
    const dravik3::Estimate life = dravik3::alt_life(fit, {403.15});
    expect_digits(ref.at("use.life"), life.value, 6, "life");
    expect_digits(ref.at("use.life.lower"), life.bounds.lower, 5, "life.lower");
    expect_digits(ref.at("use.life.upper"), life.bounds.upper, 5, "life.upper");
}

// Likelihood-ratio bounds by profiles against R's profiles (nlminb and
// uniroot at tight tolerances), to 8 digits; and their refusals.
TEST(AltReference, LikelihoodRatioBoundsAgreeWithProfilesInR)
{
    const Values& ref = references().at("imotor/arrhenius/weibull");
    const auto levels = levels_of("imotor", true);
    const AltFit fit = dravik3::fit_alt(levels, AltOptions{});
    auto check = [&](const std::string& name, const dravik3::Estimate& e) {
        expect_digits(ref.at("lr." + name), e.value, 8, name);
        expect_digits(ref.at("lr." + name + ".lower"), e.bounds.lower, 8, name + ".lower");
        expect_digits(ref.at("lr." + name + ".upper"), e.bounds.upper, 8, name + ".upper");
    };
    for (const char* name : {"a", "b", "shape"})
        check(name, dravik3::alt_lr_parameter(levels, fit, name));
    check("life", dravik3::alt_lr_life(levels, fit, {403.15}));
    check("B10", dravik3::alt_lr_b_life(levels, fit, {403.15}, 10));

    // Other levels than the fit's.
    auto other = levels;
    other.pop_back();
    try {
        dravik3::alt_lr_life(other, fit, {403.15});
        ADD_FAILURE() << "other levels taken";
    } catch (const dravik3::InvalidArgument& e) {
        EXPECT_EQ(e.code(), ErrorCode::not_the_fits_data);
    }
    // A one-sided bound leaves the other end open.
    AltOptions lower;
    lower.sides = dravik3::Sides::lower;
    const AltFit lf = dravik3::fit_alt(levels, lower);
    const dravik3::Estimate b = dravik3::alt_lr_b_life(levels, lf, {403.15}, 10);
    EXPECT_GT(b.bounds.lower, ref.at("lr.B10.lower"));
    EXPECT_TRUE(std::isinf(b.bounds.upper));
}

// Each level alone, the common-shape model and the joint fit on the levels
// with two failures or more (imotor's 150 C level has none): the
// log-likelihoods to 8 digits and the tests made from them.
TEST(AltReference, LevelFitsAndTheTestsOfShapeAndRelationship)
{
    struct Test {
        const char* dataset;
        Relationship relationship;
        const char* model;
    };
    for (const Test& t : {Test{"imotor", Relationship::arrhenius, "arrhenius"},
                          Test{"ifluid", Relationship::inverse_power, "power"}}) {
        for (AltDistribution d : {AltDistribution::weibull, AltDistribution::lognormal}) {
            const std::string key = std::string(t.dataset) + "/" + t.model + "/" + dravik3::name_of(d);
            SCOPED_TRACE(key);
            const Values& ref = references().at(key);
            AltOptions o;
            o.relationship = t.relationship;
            o.distribution = d;
            const auto levels = levels_of(t.dataset, true);
            const AltFit f = dravik3::fit_alt(levels, o);
            double own = 0;
            int usable = 0;
            for (std::size_t i = 0; i < f.level_fits.size(); ++i) {
                const dravik3::AltLevelFit& lf = f.level_fits[i];
                const double celsius = std::string(t.dataset) == "imotor" ? lf.stress.at(0) - 273.15 : lf.stress.at(0);
                const std::string name = "level.loglik." + std::to_string(std::lround(celsius));
                const auto it = ref.find(name);
                EXPECT_EQ(lf.usable, it != ref.end()) << name << ": " << lf.problem;
                if (lf.usable && it != ref.end()) {
                    expect_digits(it->second, lf.loglik, 8, name);
                    own += lf.loglik;
                    ++usable;
                }
            }
            expect_digits(ref.at("levels.loglik"), own, 8, "levels");
            expect_digits(ref.at("common.loglik"), f.common_shape_loglik, 8, "common shape");
            ASSERT_TRUE(f.common_shape_test.available) << f.common_shape_test.problem;
            EXPECT_EQ(f.common_shape_test.df, usable - 1);
            expect_digits(2 * (ref.at("levels.loglik") - ref.at("common.loglik")), f.common_shape_test.statistic, 6,
                          "shape statistic");
            ASSERT_TRUE(f.relationship_test.available) << f.relationship_test.problem;
            EXPECT_EQ(f.relationship_test.df, usable - 2);
            expect_digits(2 * (ref.at("common.loglik") - ref.at("subset.loglik")), f.relationship_test.statistic, 6,
                          "relationship statistic");
        }
    }
}

// The refusals, each with its reason as data.
void expect_refused(const std::function<void()>& call, ErrorCode code, const char* words)
{
    try {
        call();
        ADD_FAILURE() << "not refused: expected " << dravik3::name_of(code);
    } catch (const dravik3::Error& e) {
        EXPECT_EQ(e.code(), code) << e.what();
        EXPECT_NE(std::string(e.what()).find(words), std::string::npos) << e.what();
    }
}

StressLevel level(std::vector<double> stress, std::vector<double> failures, double suspended = 0)
{
    StressLevel l;
    l.stress = std::move(stress);
    for (double t : failures)
        l.data.add_failure(t);
    if (suspended > 0)
        l.data.add_suspension(suspended, 3);
    return l;
}

TEST(AltRefusals, BadLevelsStressesAndUseStressesAreRefusedWithTheirReason)
{
    const StressLevel hot = level({400}, {10, 20, 35, 50});
    const StressLevel warm = level({350}, {100, 150, 260}, 300);
    AltOptions arrhenius;
    const auto fit = [](std::vector<StressLevel> levels, AltOptions o) { return dravik3::fit_alt(levels, o); };

    expect_refused([&] { fit({hot}, arrhenius); }, ErrorCode::too_few_stress_levels, "one stress level only");
    expect_refused([&] { fit({hot, level({400}, {12, 30})}, arrhenius); }, ErrorCode::too_few_stress_levels,
                   "one stress level only");
    expect_refused([&] { fit({hot, level({-5}, {12, 30})}, arrhenius); }, ErrorCode::stress_outside_domain,
                   "below absolute zero");
    expect_refused([&] { fit({hot, level({0}, {12, 30})}, arrhenius); }, ErrorCode::stress_outside_domain,
                   "below absolute zero");
    AltOptions power;
    power.relationship = Relationship::inverse_power;
    expect_refused([&] { fit({hot, level({0}, {12, 30})}, power); }, ErrorCode::stress_outside_domain,
                   "takes its logarithm");
    AltOptions eyring;
    eyring.relationship = Relationship::eyring;
    expect_refused([&] { fit({hot, level({-2}, {12, 30})}, eyring); }, ErrorCode::stress_outside_domain,
                   "above 0");
    // The linear stress of the exponential relationship may be 0 or below.
    AltOptions exponential;
    exponential.relationship = Relationship::exponential;
    EXPECT_NO_THROW(fit({level({0}, {100, 150, 260}), level({-1}, {300, 420, 800})}, exponential));

    expect_refused([&] { fit({level({400}, {10}, 50), level({350}, {}, 300)}, arrhenius); },
                   ErrorCode::too_few_failures, "at least 3 failures");
    expect_refused([&] { fit({level({400}, {}, 50), level({350}, {}, 300)}, arrhenius); },
                   ErrorCode::all_suspended, "suspended");
    expect_refused([&] { fit({}, arrhenius); }, ErrorCode::empty_data, "empty");
    expect_refused([&] { fit({hot, level({350, 80}, {12, 30})}, arrhenius); }, ErrorCode::option_out_of_range,
                   "stresses");
    expect_refused([&] { fit({hot, level({350}, {0, 30})}, arrhenius); }, ErrorCode::failure_at_zero, "above 0");

    // Two stresses on one line of the transformed stresses do not determine
    // both coefficients.
    AltOptions peck;
    peck.relationship = Relationship::peck;
    expect_refused([&] {
        fit({level({400, 50}, {10, 20}), level({350, 50}, {100, 150}), level({300, 50}, {400, 900})}, peck);
    }, ErrorCode::too_few_stress_levels, "not on one line");

    const AltFit good = fit({hot, warm}, arrhenius);
    expect_refused([&] { dravik3::alt_life(good, {-300}); }, ErrorCode::outside_domain, "below absolute zero");
    expect_refused([&] { dravik3::alt_life(good, {300, 1}); }, ErrorCode::option_out_of_range, "stresses");
    expect_refused([&] { dravik3::alt_b_lives(good, {300}, {0}); }, ErrorCode::b_percent_out_of_range, "percentage");
    // A percentage whose fraction, or whose B life, is 0 in doubles has no
    // B life to give (its bounds were NaN).
    expect_refused([&] { dravik3::alt_b_lives(good, {300}, {5e-324}); }, ErrorCode::b_percent_out_of_range,
                   "not representable");
    for (const dravik3::Estimate& b : dravik3::alt_b_lives(good, {300}, {1e-300})) {
        EXPECT_GT(b.value, 0);
        EXPECT_FALSE(std::isnan(b.bounds.lower) || std::isnan(b.bounds.upper));
    }
    // A stress asked for is named once ("the stress asked for is 0"), not
    // "the stress of the stress asked for".
    AltOptions power_law;
    power_law.relationship = Relationship::inverse_power;
    const AltFit power_fit = fit({hot, warm}, power_law);
    try {
        dravik3::alt_life(power_fit, {0});
        ADD_FAILURE() << "a power law at stress 0 was taken";
    } catch (const dravik3::InvalidArgument& e) {
        EXPECT_EQ(e.code(), ErrorCode::outside_domain);
        EXPECT_NE(std::string(e.what()).find("the stress asked for is 0"), std::string::npos) << e.what();
        EXPECT_EQ(std::string(e.what()).find("the stress of the stress"), std::string::npos) << e.what();
    }
    // Eyring's stress is a temperature: at or below 0 K it is refused as one.
    AltOptions eyring_fit_options;
    eyring_fit_options.relationship = Relationship::eyring;
    const AltFit eyring_fit = fit({hot, warm}, eyring_fit_options);
    expect_refused([&] { dravik3::alt_life(eyring_fit, {-10}); }, ErrorCode::outside_domain, "below absolute zero");
    expect_refused([&] { dravik3::alt_reliability(good, {300}, std::nan("")); }, ErrorCode::not_a_time, "NaN");
    AltOptions bad_level;
    bad_level.level = 1.5;
    expect_refused([&] { fit({hot, warm}, bad_level); }, ErrorCode::level_out_of_range, "");
    expect_refused([&] { dravik3::relationship_from_name("arrhenious"); }, ErrorCode::unknown_name, "arrhenius");
}

// The table's relationships by name, each fitted on a small data set of its
// own stresses: the names read back and the life falls as the stress rises.
TEST(AltTable, EveryRelationshipByNameFitsAndItsLifeFallsWithStress)
{
    for (const dravik3::RelationshipInfo& r : dravik3::relationships()) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(dravik3::relationship_from_name(r.name), r.relationship);
        const int k = r.stresses == 0 ? 2 : r.stresses;
        std::vector<StressLevel> levels;
        // A full factorial of low and high stresses (and a centre point).
        const double lows[] = {320, 40}, highs[] = {380, 80};
        for (int i = 0; i < (k == 1 ? 3 : 5); ++i) {
            std::vector<double> s;
            for (int j = 0; j < k; ++j) {
                const double frac = k == 1 ? i / 2.0 : (i == 4 ? 0.5 : ((i >> j) & 1));
                s.push_back(lows[j] + frac * (highs[j] - lows[j]));
            }
            // Lives that fall as every stress rises (an Arrhenius-like trend).
            double scale = 1000;
            for (int j = 0; j < k; ++j)
                scale *= std::exp(-3 * (s[static_cast<std::size_t>(j)] - lows[j]) / (highs[j] - lows[j]));
            levels.push_back(level(s, {0.3 * scale, 0.6 * scale, 0.9 * scale, 1.4 * scale}, 2 * scale));
        }
        AltOptions o;
        o.relationship = r.relationship;
        const AltFit f = dravik3::fit_alt(levels, o);
        EXPECT_GT(dravik3::alt_life(f, levels.front().stress).value, dravik3::alt_life(f, levels[1].stress).value);
        EXPECT_GT(f.parameter("shape"), 0);
    }
}

// A spread that varies with the stress, ln sigma linear in the first
// transformed stress, against a direct maximisation of the same
// log-likelihood in R (varying_shape.tsv, made by make_varying_shape.R:
// BFGS, then Newton's steps to a gradient below 1e-11; the Weibull and
// log-normal, and on imotor the normal with its mean exp(a + b/T)):
// estimates, the log-likelihoods and the use stress's life and B10 to 8
// digits, the test's statistic and p-value to 6, every Fisher bound to 6.
TEST(AltVaryingShape, AgreesWithDirectMaximisationInR)
{
    std::map<std::string, Values> refs;
    for (const auto& row : reference::table("alt/varying_shape.tsv"))
        refs[row.at("dataset") + "/" + row.at("model") + "/" + row.at("dist")][row.at("quantity")] =
            reference::number(row.at("value"));
    struct VaryingCase {
        const char* dataset;
        Relationship relationship;
        const char* model;
        double use;
        std::vector<AltDistribution> distributions;
    };
    const std::vector<AltDistribution> both{AltDistribution::weibull, AltDistribution::lognormal};
    for (const VaryingCase& c : {VaryingCase{"imotor", Relationship::arrhenius, "arrhenius", 403.15,
                                             {AltDistribution::weibull, AltDistribution::lognormal,
                                              AltDistribution::normal}},
                                 VaryingCase{"ifluid", Relationship::inverse_power, "power", 20, both},
                                 VaryingCase{"generated", Relationship::arrhenius, "arrhenius", 313.15, both}}) {
        for (AltDistribution d : c.distributions) {
            const std::string key = std::string(c.dataset) + "/" + c.model + "/" + dravik3::name_of(d);
            SCOPED_TRACE(key);
            const Values& ref = refs.at(key);
            AltOptions o;
            o.relationship = c.relationship;
            o.distribution = d;
            o.varying_shape = true;
            const AltFit fit = dravik3::fit_alt(levels_of(c.dataset, true), o);
            EXPECT_TRUE(fit.varying_shape);
            EXPECT_EQ(fit.estimated, 4);
            expect_digits(ref.at("loglik"), fit.loglik, 8, "loglik");
            expect_digits(ref.at("common.loglik"), fit.common_spread_loglik, 8, "common.loglik");
            ASSERT_TRUE(fit.shape_test.available);
            EXPECT_EQ(fit.shape_test.df, 1);
            expect_digits(ref.at("shape_test.statistic"), fit.shape_test.statistic, 6, "statistic");
            expect_digits(ref.at("shape_test.p"), fit.shape_test.p_value, 6, "p");
            ASSERT_EQ(fit.parameters.size(), 4U);
            for (const dravik3::Estimate& e : fit.parameters) {
                expect_digits(ref.at(e.name), e.value, 8, e.name);
                expect_digits(ref.at(e.name + ".lower"), e.bounds.lower, 6, e.name + ".lower");
                expect_digits(ref.at(e.name + ".upper"), e.bounds.upper, 6, e.name + ".upper");
            }
            auto check = [&](const std::string& name, const dravik3::Estimate& e) {
                expect_digits(ref.at("use." + name), e.value, 8, name);
                expect_digits(ref.at("use." + name + ".lower"), e.bounds.lower, 6, name + ".lower");
                expect_digits(ref.at("use." + name + ".upper"), e.bounds.upper, 6, name + ".upper");
            };
            check("life", dravik3::alt_life(fit, {c.use}));
            check("B10", dravik3::alt_b_lives(fit, {c.use}, {10}).at(0));
            // The spread at the use stress from the reported parameters.
            const std::string spread = dravik3::info_of(d).spread;
            const double x1 = c.relationship == Relationship::arrhenius ? 1 / c.use : std::log(c.use);
            expect_digits(ref.at("use.spread"),
                          std::exp(fit.parameter("ln_" + spread + "0") + fit.parameter("ln_" + spread + "1") * x1), 8,
                          "use.spread");
        }
    }
}

// The fits of each level alone and their tests are those of the common
// spread, bit for bit, and so is the log-likelihood the shape's test
// compares with; the results at a stress use the spread there.
TEST(AltVaryingShape, LevelFitsAndTestsAreTheCommonSpreadsAndTheSpreadFollowsTheStress)
{
    const auto levels = levels_of("generated", true);
    AltOptions common;
    AltOptions varying;
    varying.varying_shape = true;
    const AltFit a = dravik3::fit_alt(levels, common);
    const AltFit b = dravik3::fit_alt(levels, varying);
    EXPECT_EQ(b.common_spread_loglik, a.loglik);
    EXPECT_EQ(b.common_shape_test.statistic, a.common_shape_test.statistic);
    EXPECT_EQ(b.relationship_test.statistic, a.relationship_test.statistic);
    ASSERT_EQ(b.level_fits.size(), a.level_fits.size());
    for (std::size_t l = 0; l < a.level_fits.size(); ++l)
        EXPECT_EQ(b.level_fits[l].loglik, a.level_fits[l].loglik);
    EXPECT_FALSE(a.varying_shape);
    EXPECT_FALSE(a.shape_test.available);
    EXPECT_GT(b.loglik, a.loglik);
    // ln shape rises with 1/T here: the B10 / life ratio is the Weibull's
    // (ln 1/0.9)^(1/shape) at each stress, with the shape of that stress.
    for (double kelvin : {313.15, 393.15}) {
        const double shape = std::exp(b.parameter("ln_shape0") + b.parameter("ln_shape1") / kelvin);
        const double ratio = dravik3::alt_b_lives(b, {kelvin}, {10}).at(0).value / dravik3::alt_life(b, {kelvin}).value;
        EXPECT_NEAR(ratio, std::pow(-std::log(0.9), 1 / shape), 1e-12 * ratio) << kelvin;
    }
}

TEST(AltVaryingShape, RefusedWhereItCannotBeFitted)
{
    const auto levels = levels_of("imotor", true);
    AltOptions exponential;
    exponential.distribution = AltDistribution::exponential;
    exponential.varying_shape = true;
    expect_refused([&] { dravik3::fit_alt(levels, exponential); }, ErrorCode::not_for_varying_shape,
                   "the exponential has none");
    AltOptions three;
    three.relationship = Relationship::loglinear;
    three.varying_shape = true;
    std::vector<StressLevel> cube;
    for (int i = 0; i < 8; ++i)
        cube.push_back(level({300.0 + 20 * (i & 1), 1.0 + ((i >> 1) & 1), 5.0 + ((i >> 2) & 1)}, {100, 200, 300}));
    expect_refused([&] { dravik3::fit_alt(cube, three); }, ErrorCode::not_for_varying_shape, "not 3");
    AltOptions varying;
    varying.varying_shape = true;
    const AltFit fit = dravik3::fit_alt(levels, varying);
    expect_refused([&] { dravik3::alt_lr_parameter(levels, fit, "a"); }, ErrorCode::not_for_varying_shape,
                   "Fisher bounds are");
    expect_refused([&] { dravik3::alt_lr_b_life(levels, fit, {403.15}, 10); }, ErrorCode::not_for_varying_shape,
                   "Fisher bounds are");
}

// Failures at one stress level only, the other levels all suspended: the
// relationship is not determined whichever side the suspended levels lie
// (one side: the likelihood grows without end; both sides: the slope would
// be set by suspensions alone). Refused naming the level.
TEST(AltRefusals, FailuresAtTooFewLevelsAreRefusedNamingTheLevel)
{
    struct Refusal {
        const char* what;
        std::vector<StressLevel> levels;
        Relationship relationship;
        double level; // the level named (1-based), NaN when none is
        const char* words;
    };
    const double none = std::nan("");
    const std::vector<Refusal> cases{
        {"suspensions at cooler levels", {level({350}, {}, 900), level({400}, {10, 20, 35}, 50), level({320}, {}, 900)},
         Relationship::arrhenius, 2, "the failures all lie at stress level 2 (400)"},
        {"suspensions on both sides", {level({350}, {}, 900), level({400}, {10, 20, 35}, 50), level({450}, {}, 5)},
         Relationship::arrhenius, 2, "2 or more different stress levels"},
        {"two stresses, failures at two levels",
         {level({400, 50}, {10, 20}), level({350, 50}, {100, 150}), level({350, 80}, {}, 300), level({400, 80}, {}, 80)},
         Relationship::peck, none, "span 2 dimensions of the 3"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        AltOptions o;
        o.relationship = c.relationship;
        try {
            dravik3::fit_alt(c.levels, o);
            ADD_FAILURE() << "not refused";
        } catch (const dravik3::InvalidData& e) {
            EXPECT_EQ(e.code(), ErrorCode::failures_at_too_few_levels) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.words), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("all suspended"), std::string::npos) << e.what();
            if (std::isnan(c.level))
                EXPECT_TRUE(std::isnan(e.reason().number("level")));
            else
                EXPECT_EQ(e.reason().number("level"), c.level);
        }
    }
    // Failures at two levels of one stress determine the relationship.
    EXPECT_NO_THROW(dravik3::fit_alt({level({350}, {}, 900), level({400}, {10, 20, 35}, 50), level({380}, {300}, 400)},
                                     AltOptions{}));
}

} // namespace
