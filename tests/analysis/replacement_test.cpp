// Optimal replacement through the analysis library: the age-replacement
// interval of life models across the table against numerical minimisation in
// R (tests/reference/replacement/make_reference.R), the refusal of a hazard
// that does not rise, the overhaul interval against its closed form, and the
// refusals of bad input.
#include "dravik3/error.h"
#include "dravik3/replacement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using dravik3::ErrorCode;
using dravik3::Model;

struct ReplacementCase {
    const char* model;
    std::vector<double> parameters;
    double planned, unplanned;
    double optimize_interval, interval, cost_rate, run_to_failure, reliability, mean_cycle;
};

struct OverhaulCase {
    double shape, lambda, cost_overhaul, cost_repair;
    double interval, cost_rate, optimize_interval;
};

#include "../reference/replacement/reference_values.inc"

::testing::AssertionResult near_relative(double actual, double expected, double tolerance)
{
    if (std::fabs(actual - expected) <= tolerance * std::fabs(expected))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " differs from " << expected << " by more than " << tolerance
                                         << " relative";
}

TEST(Replacement, OptimalAgeAgreesWithRAcrossTheModels)
{
    for (const ReplacementCase& c : replacement_cases) {
        SCOPED_TRACE(c.model);
        const dravik3::Fit life = dravik3::life_model(dravik3::model_from_name(c.model), c.parameters);
        const dravik3::AgeReplacement r = dravik3::optimal_replacement(life, {c.planned, c.unplanned});
        // T* against the root of R's first-order condition to 9 digits;
        // against optimize to the 1e-7 its search on a flat minimum reaches.
        EXPECT_TRUE(near_relative(r.interval, c.interval, 1e-9));
        EXPECT_TRUE(near_relative(r.interval, c.optimize_interval, 1e-7));
        EXPECT_TRUE(near_relative(r.cost_rate, c.cost_rate, 1e-10));
        EXPECT_TRUE(near_relative(r.run_to_failure, c.run_to_failure, 1e-9));
        EXPECT_TRUE(near_relative(r.reliability, c.reliability, 1e-9));
        EXPECT_TRUE(near_relative(r.mean_cycle, c.mean_cycle, 1e-10));
        EXPECT_NEAR(r.saving, 1 - c.cost_rate / c.run_to_failure, 1e-9);
        // The curve for the plot: its least point is no lower than C(T*),
        // and it is C itself.
        ASSERT_FALSE(r.curve.empty());
        for (const dravik3::CostPoint& p : r.curve)
            EXPECT_GE(p.cost, r.cost_rate * (1 - 1e-12)) << p.age;
        const dravik3::CostPoint mid = r.curve[r.curve.size() / 2];
        const auto direct = dravik3::replacement_cost(life, {c.planned, c.unplanned}, {mid.age});
        EXPECT_TRUE(near_relative(mid.cost, direct[0].cost, 1e-12));
    }
}

// Only the ratio of the costs moves the optimum; the cost per unit time is
// in the costs' units.
TEST(Replacement, OnlyTheRatioOfTheCostsMovesTheInterval)
{
    const dravik3::Fit life = dravik3::life_model(Model::weibull2, {1000, 2.5});
    const dravik3::AgeReplacement a = dravik3::optimal_replacement(life, {1, 10});
    const dravik3::AgeReplacement b = dravik3::optimal_replacement(life, {250, 2500});
    EXPECT_TRUE(near_relative(b.interval, a.interval, 1e-13));
    EXPECT_TRUE(near_relative(b.cost_rate, 250 * a.cost_rate, 1e-13));
}

// A life of any scale has the same optimum in its units: the times near the
// top and the bottom of the double range as near 1.
TEST(Replacement, LivesOfExtremeScale)
{
    const dravik3::AgeReplacement unit =
        dravik3::optimal_replacement(dravik3::life_model(Model::weibull2, {1, 3}), {1, 10});
    for (int exponent : {1000, 1023, -1000, -1020}) {
        SCOPED_TRACE(exponent);
        const double scale = std::ldexp(1.0, exponent);
        const dravik3::AgeReplacement r =
            dravik3::optimal_replacement(dravik3::life_model(Model::weibull2, {scale, 3}), {1, 10});
        EXPECT_TRUE(near_relative(r.interval, unit.interval * scale, 1e-12));
        EXPECT_TRUE(near_relative(r.cost_rate, unit.cost_rate / scale, 1e-12));
        EXPECT_TRUE(near_relative(r.run_to_failure, unit.run_to_failure / scale, 1e-12));
        EXPECT_TRUE(near_relative(r.saving, unit.saving, 1e-12));
        EXPECT_TRUE(near_relative(r.curve.back().age, unit.curve.back().age * scale, 1e-12));
    }
    // Where the cost per unit time itself overflows: refused, not inf.
    try {
        (void)dravik3::optimal_replacement(dravik3::life_model(Model::weibull2, {0x1p-1060, 3}), {1, 10});
        ADD_FAILURE() << "accepted";
    } catch (const dravik3::NotEstimable& e) {
        EXPECT_EQ(e.code(), ErrorCode::not_finite) << e.what();
    }
}

// A failure far dearer than a planned replacement: the optimum far below
// the model's 1e-6 quantile, where the first-order condition of the Weibull
// is (beta - 1)(T/eta)^beta = Cp / (Cu - Cp) to the first order.
TEST(Replacement, AFailureFarDearerThanAReplacement)
{
    const dravik3::Fit life = dravik3::life_model(Model::weibull2, {1000, 2.5});
    for (double ratio : {1e12, 1e300}) {
        const dravik3::AgeReplacement r = dravik3::optimal_replacement(life, {1, ratio});
        const double small = 1000 * std::pow(1 / ((ratio - 1) * 1.5), 1 / 2.5);
        EXPECT_TRUE(near_relative(r.interval, small, 1e-6)) << ratio;
    }
}

// A hazard that does not rise has no finite optimum, and a failure that
// costs no more than a planned replacement makes none worth it: said so,
// never a number.
TEST(Replacement, NoFiniteOptimumIsSaidSo)
{
    const struct {
        const char* what;
        Model model;
        std::vector<double> parameters;
        dravik3::ReplacementCosts costs;
        const char* words;
    } cases[] = {
        {"Weibull shape 1", Model::weibull2, {1000, 1.0}, {1, 10}, "falls as the replacement age grows"},
        {"Weibull shape 0.7", Model::weibull2, {1000, 0.7}, {1, 10}, "the hazard does not rise enough"},
        {"exponential", Model::exponential, {0.001}, {1, 50}, "run to failure"},
        {"a defective population", Model::weibull_defective, {0.2, 100, 3}, {1, 10}, "no finite age is best"},
        {"a failure no dearer", Model::weibull2, {1000, 3}, {5, 5}, "replacing before failure never pays"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const dravik3::Fit life = dravik3::life_model(c.model, c.parameters);
        try {
            (void)dravik3::optimal_replacement(life, c.costs);
            ADD_FAILURE() << "an optimum was given";
        } catch (const dravik3::NotEstimable& e) {
            EXPECT_EQ(e.code(), ErrorCode::no_finite_optimum);
            EXPECT_NE(std::string(e.what()).find(c.words), std::string::npos) << e.what();
        }
    }
}

TEST(Overhaul, AgreesWithTheClosedFormAndR)
{
    for (const OverhaulCase& c : overhaul_cases) {
        const dravik3::OverhaulInterval o =
            dravik3::optimal_overhaul(c.shape, c.lambda, c.cost_overhaul, c.cost_repair);
        EXPECT_TRUE(near_relative(o.interval, c.interval, 1e-14));
        EXPECT_TRUE(near_relative(o.interval, c.optimize_interval, 1e-7));
        EXPECT_TRUE(near_relative(o.cost_rate, c.cost_rate, 1e-14));
        EXPECT_TRUE(near_relative(o.expected_repairs, c.lambda * std::pow(c.interval, c.shape), 1e-13));
        for (const dravik3::CostPoint& p : o.curve)
            EXPECT_GE(p.cost, o.cost_rate * (1 - 1e-14));
    }
}

template <class Call>
void expect_refused(const char* what, Call call, ErrorCode code, const char* words)
{
    SCOPED_TRACE(what);
    try {
        call();
        ADD_FAILURE() << "accepted";
    } catch (const dravik3::Error& e) {
        EXPECT_EQ(e.code(), code) << e.what();
        EXPECT_NE(std::string(e.what()).find(words), std::string::npos) << e.what();
    }
}

TEST(Replacement, BadInputIsRefusedWithItsReason)
{
    const dravik3::Fit life = dravik3::life_model(Model::weibull2, {1000, 2.5});
    expect_refused("a shape of 1 overhauls", [] { dravik3::optimal_overhaul(1, 0.01, 10, 1); },
                   ErrorCode::no_finite_optimum, "do not come faster with age");
    expect_refused("a negative repair cost", [] { dravik3::optimal_overhaul(2, 0.01, 10, -1); },
                   ErrorCode::option_out_of_range, "repair cost must be a finite number above 0");
    expect_refused("a zero planned cost", [&] { dravik3::optimal_replacement(life, {0, 10}); },
                   ErrorCode::option_out_of_range, "planned cost");
    expect_refused("an infinite unplanned cost", [&] { dravik3::optimal_replacement(life, {1, INFINITY}); },
                   ErrorCode::option_out_of_range, "(got inf)");
    expect_refused("a negative age", [&] { dravik3::replacement_cost(life, {1, 10}, {100, -5}); },
                   ErrorCode::outside_domain, "age 2 is -5");
    expect_refused("too few parameters", [] { dravik3::life_model(Model::weibull2, {1000}); },
                   ErrorCode::option_out_of_range, "takes 2 parameters (scale, shape), not 1");
    expect_refused("a negative scale", [] { dravik3::life_model(Model::weibull2, {-1000, 2}); },
                   ErrorCode::parameter_out_of_range, "scale scale must be a finite number above 0 (got -1000)");
    expect_refused("a NaN mean", [] { dravik3::life_model(Model::normal, {NAN, 2}); },
                   ErrorCode::parameter_out_of_range, "must be a finite number (got nan)");
    expect_refused("a proportion above 1", [] { dravik3::life_model(Model::weibull_defective, {1.5, 100, 2}); },
                   ErrorCode::parameter_out_of_range, "");
}

TEST(Replacement, TheParametersAreTheModelsOwn)
{
    EXPECT_EQ(dravik3::life_parameters(Model::weibull2), (std::vector<std::string>{"scale", "shape"}));
    EXPECT_EQ(dravik3::life_parameters(Model::lognormal), (std::vector<std::string>{"mu", "sigma"}));
    EXPECT_EQ(dravik3::life_parameters(Model::exponential), (std::vector<std::string>{"rate"}));
    EXPECT_EQ(dravik3::life_parameters(Model::gamma), (std::vector<std::string>{"shape", "scale"}));
    // The exponential given by its rate is the model of mean 1 / rate.
    const dravik3::Fit e = dravik3::life_model(Model::exponential, {0.004});
    EXPECT_EQ(e.cdf(250), -std::expm1(-1.0));
}

} // namespace
