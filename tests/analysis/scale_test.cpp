// The units of the times do not change an analysis: every model's fit, its
// bounds, B lives, curve bounds and the Kaplan-Meier estimate of data
// multiplied by c are those of the data as they were, scaled as the model
// table says (times and B lives by c, a rate by 1/c, the log-normal mu by
// ln c, the log-likelihood of each exact failure's density by -ln c), for c
// from 2^-1000 to 2^1000 and for decimal factors that once failed. And data
// spread over the whole double range are fitted by the models that can hold
// them, to the closed forms worked here by hand.
#include "dravik3/error.h"
#include "dravik3/fit.h"
#include "dravik3/growth.h"
#include "dravik3/life_data.h"

#include <Dravik3DLL.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using dravik3::Fit;
using dravik3::FitOptions;
using dravik3::LifeData;
using dravik3::Method;
using dravik3::Model;

// The ball-bearing lives of Lieblein and Zelen (1956), millions of revolutions.
const std::vector<double> bearings = {17.88, 28.92, 33.00, 41.52, 42.12, 45.60, 48.48, 51.84,
                                      51.96, 54.12, 55.56, 67.80, 68.64, 68.64, 68.88, 84.12,
                                      93.12, 98.64, 105.12, 105.84, 127.92, 128.04, 173.40};

enum class Shape { complete, suspended, intervals };

// The lives times c: complete; with four suspended; or with some known only
// within an interval or before a time (likelihood only).
LifeData sample(Shape shape, double c)
{
    LifeData d;
    for (std::size_t i = 0; i < bearings.size(); ++i) {
        const double t = bearings[i] * c;
        const bool suspended = shape != Shape::complete && i % 6 == 3;
        if (suspended)
            d.add_suspension(t);
        else if (shape == Shape::intervals && i % 5 == 1)
            d.add_interval(t * 0.9, t * 1.1);
        else if (shape == Shape::intervals && i == 0)
            d.add_left_censored(t);
        else
            d.add_failure(t);
    }
    return d;
}

// Agreement to a relative tolerance (absolute below 1).
void expect_close(double expected, double actual, double tolerance, const std::string& what)
{
    if (std::isinf(expected) && expected == actual)
        return; // an open bound, in any units
    const double scale = std::max({std::fabs(expected), std::fabs(actual), 1.0});
    EXPECT_LE(std::fabs(expected - actual), tolerance * scale)
        << what << ": expected " << expected << ", got " << actual;
}

double scaled(double v, dravik3::TimeScaling s, double c)
{
    switch (s) {
    case dravik3::TimeScaling::none: return v;
    case dravik3::TimeScaling::times: return v * c;
    case dravik3::TimeScaling::per_time: return v / c;
    case dravik3::TimeScaling::log_shift: return v + std::log(c);
    }
    return v;
}

struct Setting {
    const char* name;
    Shape shape;
    Method method;
    dravik3::BoundType bounds;
};

FitOptions options_of(const Setting& s)
{
    FitOptions o;
    o.method = s.method;
    o.bounds = s.bounds;
    o.with_bounds = s.method == Method::likelihood;
    o.b_percent = {1, 10, 50};
    return o;
}

// Every quantity of the fit of the data times c against the fit of the data.
void expect_scaled(const Fit& base, const Fit& fit, double c, std::int64_t exact, double tolerance)
{
    const dravik3::ModelInfo& info = dravik3::info_of(base.model);
    ASSERT_EQ(base.parameters.size(), fit.parameters.size());
    for (std::size_t i = 0; i < base.parameters.size(); ++i) {
        const dravik3::Estimate& b = base.parameters[i];
        const dravik3::Estimate& e = fit.parameters[i];
        const dravik3::TimeScaling s = info.parameter(b.name)->scaling;
        expect_close(scaled(b.value, s, c), e.value, tolerance, b.name);
        ASSERT_EQ(b.has_bounds, e.has_bounds) << b.name;
        if (b.has_bounds) {
            // A rate's bounds swap nothing: both ends divide by the same c.
            expect_close(scaled(b.bounds.lower, s, c), e.bounds.lower, tolerance, b.name + " lower");
            expect_close(scaled(b.bounds.upper, s, c), e.bounds.upper, tolerance, b.name + " upper");
        }
    }
    ASSERT_EQ(base.b_lives.size(), fit.b_lives.size());
    for (std::size_t i = 0; i < base.b_lives.size(); ++i) {
        EXPECT_EQ(base.b_lives[i].name, fit.b_lives[i].name);
        expect_close(base.b_lives[i].value * c, fit.b_lives[i].value, tolerance, base.b_lives[i].name);
        if (base.b_lives[i].has_bounds) {
            expect_close(base.b_lives[i].bounds.lower * c, fit.b_lives[i].bounds.lower, tolerance, "B lower");
            expect_close(base.b_lives[i].bounds.upper * c, fit.b_lives[i].bounds.upper, tolerance, "B upper");
        }
    }
    const double shift = static_cast<double>(exact) * std::log(c);
    expect_close(base.loglik - shift, fit.loglik, tolerance, "loglik");
    expect_close(base.aicc + 2 * shift, fit.aicc, tolerance, "AICc");
    expect_close(base.bic + 2 * shift, fit.bic, tolerance, "BIC");
    expect_close(base.r, fit.r, tolerance, "r");
    EXPECT_EQ(base.has_anderson_darling, fit.has_anderson_darling);
    expect_close(base.anderson_darling, fit.anderson_darling, 1e3 * tolerance, "Anderson-Darling");
    EXPECT_EQ(base.note, fit.note);
}

// Powers of two over the whole range, and the decimal factors at which the
// normal likelihood of censored data once failed.
std::vector<double> factors()
{
    std::vector<double> c;
    for (int k : {-1000, -900, -300, -101, -100, -64, -1, 1, 64, 100, 101, 300, 900, 1000})
        c.push_back(std::ldexp(1.0, k));
    for (double d : {1e18, 1e25, 1e-20, 1e-31, 1e-35, 1e35})
        c.push_back(d);
    return c;
}

TEST(ScaleInvariance, EveryModelFitsAlikeInAnyUnits)
{
    const Setting settings[] = {
        {"rank regression, complete", Shape::complete, Method::rank_regression, dravik3::BoundType::fisher},
        {"rank regression, suspended", Shape::suspended, Method::rank_regression, dravik3::BoundType::fisher},
        {"likelihood, Fisher, suspended", Shape::suspended, Method::likelihood, dravik3::BoundType::fisher},
        {"likelihood, Fisher, intervals", Shape::intervals, Method::likelihood, dravik3::BoundType::fisher},
        {"likelihood, LR, suspended", Shape::suspended, Method::likelihood,
         dravik3::BoundType::likelihood_ratio},
    };
    const std::vector<double> curve = {20, 50, 100, 150};
    for (const Setting& s : settings) {
        for (const dravik3::ModelInfo& m : dravik3::models()) {
            // The three-parameter Weibull likelihood is flat in the location
            // to 1e-13 of its log-likelihood over 1e-7 of the location: its
            // estimate is resolved to that, in any units.
            const bool flat = m.model == Model::weibull3 && s.method == Method::likelihood;
            const bool lr = s.bounds == dravik3::BoundType::likelihood_ratio;
            const double tolerance = flat ? 1e-5 : lr ? 1e-8 : 1e-9;
            const FitOptions o = options_of(s);
            if (s.method == Method::rank_regression && !m.rank_regression)
                continue;
            // The mixture barely supported by this sample (some of its
            // likelihood-ratio bounds are open) has profiles of several local
            // maxima: their ends follow the search's path, which rounding in
            // other units or another C library changes by some 1e-2. Its
            // Fisher bounds are checked here.
            if (m.model == Model::weibull_mixture && lr)
                continue;
            const LifeData base_data = sample(s.shape, 1);
            Fit base;
            try {
                base = dravik3::fit(base_data, m.model, o);
            } catch (const dravik3::NotEstimable& e) {
                // A model these data do not support is refused in any units.
                for (double c : factors())
                    EXPECT_THROW(dravik3::fit(sample(s.shape, c), m.model, o), dravik3::NotEstimable)
                        << m.name << " " << e.what();
                continue;
            }
            const auto base_curve = dravik3::unreliability_bounds(base_data, base, o, curve);
            for (double c : factors()) {
                SCOPED_TRACE(std::string(s.name) + ", " + m.name + ", c = " + std::to_string(std::log2(c)) + " (log2)");
                const LifeData data = sample(s.shape, c);
                Fit fit;
                try {
                    fit = dravik3::fit(data, m.model, o);
                } catch (const dravik3::Error& e) {
                    ADD_FAILURE() << e.what();
                    continue;
                }
                expect_scaled(base, fit, c, data.exact_failures(), tolerance);
                std::vector<double> at;
                for (double t : curve)
                    at.push_back(t * c);
                const auto points = dravik3::unreliability_bounds(data, fit, o, at);
                ASSERT_EQ(points.size(), base_curve.size());
                for (std::size_t i = 0; i < points.size(); ++i) {
                    expect_close(base_curve[i].unreliability, points[i].unreliability, tolerance, "F");
                    expect_close(base_curve[i].bounds.lower, points[i].bounds.lower, 10 * tolerance, "F lower");
                    expect_close(base_curve[i].bounds.upper, points[i].bounds.upper, 10 * tolerance, "F upper");
                }
                // Fisher bounds on the curve from the fit alone, the same.
                if (s.method == Method::likelihood && s.bounds == dravik3::BoundType::fisher) {
                    const auto alone = dravik3::unreliability_bounds(fit, o, at);
                    for (std::size_t i = 0; i < points.size(); ++i) {
                        EXPECT_EQ(alone[i].bounds.lower, points[i].bounds.lower);
                        EXPECT_EQ(alone[i].bounds.upper, points[i].bounds.upper);
                    }
                }
            }
        }
    }
}

TEST(ScaleInvariance, KaplanMeierStepsMoveWithTheTimes)
{
    const LifeData base_data = sample(Shape::suspended, 1);
    const auto base = dravik3::kaplan_meier(base_data, 0.9);
    for (int k : {-1000, -60, 60, 1000}) {
        SCOPED_TRACE(k);
        const auto steps = dravik3::kaplan_meier(sample(Shape::suspended, std::ldexp(1.0, k)), 0.9);
        ASSERT_EQ(steps.size(), base.size());
        for (std::size_t i = 0; i < steps.size(); ++i) {
            // Only the order of the times counts: the same bits.
            EXPECT_EQ(steps[i].time, std::ldexp(base[i].time, k));
            EXPECT_EQ(steps[i].reliability, base[i].reliability);
            EXPECT_EQ(steps[i].bounds.lower, base[i].bounds.lower);
            EXPECT_EQ(steps[i].bounds.upper, base[i].bounds.upper);
        }
    }
}

// Five failures spread from 1e-300 to 1e300.
LifeData spread()
{
    LifeData d;
    for (double t : {1e-300, 1e-100, 1.0, 1e100, 1e300})
        d.add_failure(t);
    return d;
}

TEST(SpreadOverTheRange, ModelsOfLogTimeAndTheMeansFitToTheirClosedForms)
{
    const LifeData d = spread();
    FitOptions mle;
    mle.method = Method::likelihood;
    // The log-normal fits mu and sigma of ln t, but its mean and deviation of
    // t pass the largest double (sigma is near 460): refused as such.
    try {
        dravik3::fit(d, Model::lognormal, mle);
        ADD_FAILURE() << "a log-normal mean beyond the range of a double was given";
    } catch (const dravik3::NotEstimable& e) {
        EXPECT_EQ(e.code(), dravik3::ErrorCode::not_finite) << e.what();
    }
    // Exponential likelihood: the mean is the total time over the failures.
    // It is reported as exp(ln mean), whose rounding grows with |ln mean|,
    // here 690: 1e-13 rather than 1e-16.
    const Fit exponential = dravik3::fit(d, Model::exponential, mle);
    EXPECT_NEAR(exponential.parameter("mean") / 2e299, 1, 1e-12);
    // Normal likelihood: mean 2e299, deviation sqrt((8^2 + 4 * 2^2) / 5) e299 = 4e299.
    const Fit normal = dravik3::fit(d, Model::normal, mle);
    EXPECT_NEAR(normal.parameter("mean") / 2e299, 1, 1e-15);
    EXPECT_NEAR(normal.parameter("sd") / 4e299, 1, 1e-15);
    // Weibull rank regression works on ln t as it is: Dravik3DLL's own fit
    // of the sample, bit for bit.
    double sample[5] = {1e-300, 1e-100, 1.0, 1e100, 1e300};
    double scale = 0, shape = 0, r = 0, unused = 0;
    Quorvel::Dravik3MathFuncs::fitDistribution(sample, 5, 2, &scale, &shape, &r, 2, &unused);
    // (Its B1 and B10 lie below the smallest double: B50 is asked for.)
    FitOptions b50;
    b50.b_percent = {50};
    const Fit weibull = dravik3::fit(d, Model::weibull2, b50);
    EXPECT_EQ(weibull.parameter("scale"), scale);
    EXPECT_EQ(weibull.parameter("shape"), shape);
    EXPECT_EQ(weibull.r, r);
    // A B life below the smallest double is refused as such, not given as 0.
    try {
        dravik3::fit(d, Model::weibull2);
        ADD_FAILURE() << "a B1 of 0 was given";
    } catch (const dravik3::NotEstimable& e) {
        EXPECT_EQ(e.code(), dravik3::ErrorCode::not_finite);
        EXPECT_NE(std::string(e.what()).find("B1"), std::string::npos) << e.what();
    }
    // The other fits either fit or say why, never that a failure lay at 0.
    for (const dravik3::ModelInfo& m : dravik3::models())
        for (Method method : {Method::rank_regression, Method::likelihood}) {
            FitOptions o;
            o.method = method;
            try {
                const Fit f = dravik3::fit(d, m.model, o);
                for (const dravik3::Estimate& e : f.parameters)
                    EXPECT_TRUE(std::isfinite(e.value)) << m.name << " " << e.name;
            } catch (const dravik3::Error& e) {
                EXPECT_NE(e.code(), dravik3::ErrorCode::failure_at_zero) << m.name << ": " << e.what();
            }
        }
}

// Growth on times spanning the range: beta = n / sum (ln T - ln t_i).
TEST(SpreadOverTheRange, GrowthFitsThePowerLaw)
{
    const std::vector<double> t = {1e-300, 1e-100, 1.0, 1e100, 1e300};
    const double end = 1.5e300;
    dravik3::GrowthOptions o;
    o.end = end;
    double sum = 0;
    for (double x : t)
        sum += std::log(end) - std::log(x);
    const dravik3::CrowAmsaaFit f = dravik3::crow_amsaa_fit(t, o);
    EXPECT_NEAR(f.beta / (5 / sum), 1, 1e-14);
    EXPECT_TRUE(std::isfinite(f.lambda) && f.lambda > 0);
    EXPECT_TRUE(std::isfinite(f.cramer_von_mises.statistic));
    // Failure-terminated: the sum runs over all but the last failure.
    const dravik3::CrowAmsaaFit g = dravik3::crow_amsaa_fit(t, {});
    double terms = 0;
    for (std::size_t i = 0; i + 1 < t.size(); ++i)
        terms += std::log(t.back()) - std::log(t[i]);
    EXPECT_NEAR(g.beta / (5 / terms), 1, 1e-14);
}

} // namespace
