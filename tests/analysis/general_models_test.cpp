// The models outside the location-scale family (gamma, the Weibull mixture,
// two Weibull modes in series, the defective subpopulations): the published
// cases they must fit or refuse with the true reason, the consistency of
// their distribution, B lives and bounds, and the refusals every fit makes.
#include "dravik3/contour.h"
#include "dravik3/fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

using dravik3::BoundType;
using dravik3::ErrorCode;
using dravik3::Fit;
using dravik3::FitOptions;
using dravik3::LifeData;
using dravik3::Method;
using dravik3::Model;

FitOptions mle(BoundType b = BoundType::fisher)
{
    FitOptions o;
    o.method = Method::likelihood;
    o.bounds = b;
    return o;
}

// Meeker (1987), "Limited failure population life tests: application to
// integrated circuit reliability", Technometrics 29, 51-65: 4156 circuits,
// 28 failures (hours), 4128 running at the end of the test at 1370 hours.
LifeData integrated_circuits()
{
    LifeData d;
    for (double t : {0.1, 0.1, 0.15, 0.6, 0.8, 0.8, 1.2, 2.5, 3.0, 4.0, 4.0, 6.0, 10.0, 10.0, 12.5, 20.0, 20.0, 43.0,
                     43.0, 48.0, 48.0, 54.0, 74.0, 84.0, 94.0, 168.0, 263.0, 593.0})
        d.add_failure(t);
    d.add_suspension(1370, 4128);
    return d;
}

// The failures on which peers' mixture fits are reported to fail: 1 at 2, 9
// at 8, 5 at 9, 10 at 20, and 75 suspensions at 20.
LifeData tied_failures()
{
    LifeData d;
    d.add_failure(2);
    d.add_failure(8, 9);
    d.add_failure(9, 5);
    d.add_failure(20, 10);
    d.add_suspension(20, 75);
    return d;
}

// Lieblein and Zelen (1956): 23 ball-bearing lives, millions of revolutions.
LifeData bearings()
{
    LifeData d;
    for (double t : {17.88, 28.92, 33.00, 41.52, 42.12, 45.60, 48.48, 51.84, 51.96, 54.12, 55.56, 67.80,
                     68.64, 68.64, 68.88, 84.12, 93.12, 98.64, 105.12, 105.84, 127.92, 128.04, 173.40})
        d.add_failure(t);
    return d;
}

// Two well-separated Weibull populations, each at its quantiles
// (i - 0.5) / n: 30 of scale 100 and shape 3, 60 of scale 1500 and shape 1.5,
// the units beyond 2500 suspended there.
LifeData two_populations()
{
    LifeData d;
    auto add = [&d](int n, double scale, double shape) {
        for (int i = 1; i <= n; ++i) {
            const double t = scale * std::pow(-std::log1p(-(i - 0.5) / n), 1 / shape);
            if (t < 2500)
                d.add_failure(t);
            else
                d.add_suspension(2500);
        }
    };
    add(30, 100, 3);
    add(60, 1500, 1.5);
    return d;
}

ErrorCode refusal(const LifeData& d, Model m, const FitOptions& o, std::string& message)
{
    try {
        dravik3::fit(d, m, o);
    } catch (const dravik3::Error& e) {
        message = e.what();
        return e.code();
    }
    message = "";
    return ErrorCode::unspecified;
}

TEST(DefectiveSubpopulation, TheIntegratedCircuitTestGivesAProportionBelowOnePercent)
{
    for (Model m : {Model::weibull_defective, Model::lognormal_defective}) {
        for (BoundType b : {BoundType::fisher, BoundType::likelihood_ratio}) {
            SCOPED_TRACE(std::string(dravik3::name_of(m)) + " " + dravik3::name_of(b));
            const Fit f = dravik3::fit(integrated_circuits(), m, mle(b));
            const dravik3::Estimate& p = f.parameters[0];
            ASSERT_EQ(p.name, "proportion");
            EXPECT_GT(p.value, 0.005);
            EXPECT_LT(p.value, 0.01);
            ASSERT_TRUE(p.has_bounds);
            EXPECT_LT(p.bounds.lower, p.value);
            EXPECT_GT(p.bounds.upper, p.value);
            EXPECT_LT(p.bounds.upper, 0.02);
            for (const dravik3::Estimate& e : f.parameters) {
                EXPECT_TRUE(std::isfinite(e.value)) << e.name;
                EXPECT_TRUE(e.has_bounds) << e.name;
                EXPECT_TRUE(std::isfinite(e.bounds.lower) && std::isfinite(e.bounds.upper)) << e.name;
            }
            // Lives beyond the proportion that can fail are never reached.
            for (const dravik3::Estimate& e : f.b_lives) {
                EXPECT_TRUE(std::isinf(e.value)) << e.name;
                EXPECT_FALSE(e.has_bounds) << e.name;
            }
            EXPECT_NE(f.note.find("never reached"), std::string::npos) << f.note;
            EXPECT_THROW(f.quantile(0.5), dravik3::NotEstimable);
            // F rises to the proportion, never beyond.
            EXPECT_NEAR(f.cdf(1e12), p.value, 1e-9 * p.value);
            EXPECT_NEAR(f.cdf(std::numeric_limits<double>::infinity()), p.value, 1e-15 * p.value);
        }
    }
}

TEST(Mixture, TiedFailuresFitALocalMaximumAndSayTheLikelihoodHasNoGlobalOne)
{
    const Fit f = dravik3::fit(tied_failures(), Model::weibull_mixture, mle());
    EXPECT_NE(f.note.find("grows without bound"), std::string::npos) << f.note;
    // The local maximum is a proper one: a proportion inside (0, 1) and every
    // bound finite.
    EXPECT_GT(f.parameter("proportion"), 0.01);
    EXPECT_LT(f.parameter("proportion"), 0.99);
    for (const dravik3::Estimate& e : f.parameters)
        EXPECT_TRUE(e.has_bounds && std::isfinite(e.bounds.lower) && std::isfinite(e.bounds.upper)) << e.name;
    // Population 1 is the earlier one.
    EXPECT_LT(f.parameter("scale1"), f.parameter("scale2"));
}

TEST(Refusals, ModelsTheDataDoNotSupportSayWhy)
{
    struct Case {
        const char* what;
        LifeData data;
        Model model;
        FitOptions options;
        ErrorCode code;
        const char* message;
    };
    const FitOptions rr;
    const FitOptions likelihood = mle();
    const Case cases[] = {
        {"rank regression of a mixture", bearings(), Model::weibull_mixture, rr, ErrorCode::method_not_for_model,
         "maximum likelihood only"},
        {"rank regression of gamma", bearings(), Model::gamma, rr, ErrorCode::method_not_for_model, "use the method mle"},
        {"every bearing can fail", bearings(), Model::weibull_defective, likelihood, ErrorCode::boundary_maximum,
         "proportion tends to 1"},
        {"every bearing can fail, log-normal", bearings(), Model::lognormal_defective, likelihood,
         ErrorCode::boundary_maximum, "fit the log-normal model"},
        {"one mode explains the bearings", bearings(), Model::weibull_competing, likelihood,
         ErrorCode::unbounded_likelihood, "grow without bound"},
        {"two modes on tied failures", tied_failures(), Model::weibull_competing, likelihood,
         ErrorCode::unbounded_likelihood, "collapses onto the failures at 20"},
        {"a mixture of too few failures", [] {
             LifeData d;
             for (double t : {10.0, 20.0, 30.0, 40.0})
                 d.add_failure(t);
             return d;
         }(),
         Model::weibull_mixture, likelihood, ErrorCode::too_few_failures, "needs at least 5 failures"},
        {"a failure at time 0", [] {
             LifeData d = bearings();
             d.add_failure(0);
             return d;
         }(),
         Model::gamma, likelihood, ErrorCode::failure_at_zero, "above 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string message;
        EXPECT_EQ(refusal(c.data, c.model, c.options, message), c.code) << message;
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
}

// The distribution, the B lives and the bounds of each model agree with one
// another: F at a B life is its percentage; the likelihood-ratio bounds of a
// B life and of the curve are one profile seen two ways (the curve's upper
// bound at the B life's lower bound is the B life's percentage).
TEST(Consistency, LivesCurvesAndTheirBoundsAgree)
{
    LifeData censored = bearings();
    censored.add_suspension(60, 3);
    censored.add_interval(30, 45);
    censored.add_left_censored(25);
    struct Case {
        Model model;
        LifeData data;
    };
    const Case cases[] = {
        {Model::gamma, censored},
        {Model::weibull_mixture, two_populations()},
        {Model::weibull_defective, integrated_circuits()},
    };
    for (const Case& c : cases) {
        for (BoundType b : {BoundType::fisher, BoundType::likelihood_ratio}) {
            SCOPED_TRACE(std::string(dravik3::name_of(c.model)) + " " + dravik3::name_of(b));
            FitOptions o = mle(b);
            // The defective population fails to at most 0.674 %: its lives
            // well below that (near its ceiling the profile of F(t) is flat
            // to rounding across the proportion, and its ends are resolved
            // to some 1e-3 only, differently on each C library).
            o.b_percent = c.model == Model::weibull_defective ? std::vector<double>{0.1, 0.2} : std::vector<double>{0.1, 0.5};
            const Fit f = dravik3::fit(c.data, c.model, o);
            for (std::size_t i = 0; i < f.b_lives.size(); ++i) {
                const dravik3::Estimate& life = f.b_lives[i];
                const double p = o.b_percent[i] / 100;
                EXPECT_NEAR(f.cdf(life.value), p, 1e-12) << life.name;
                EXPECT_EQ(f.quantile(p), life.value) << life.name;
                ASSERT_TRUE(life.has_bounds) << life.name;
                const auto curve = dravik3::unreliability_bounds(c.data, f, o, {life.bounds.lower, life.value,
                                                                                 life.bounds.upper});
                // At the B life itself the curve's bounds hold p.
                EXPECT_LT(curve[1].bounds.lower, p);
                EXPECT_GT(curve[1].bounds.upper, p);
                if (b == BoundType::likelihood_ratio) {
                    EXPECT_NEAR(curve[0].bounds.upper, p, 1e-5 * p) << life.name;
                    EXPECT_NEAR(curve[2].bounds.lower, p, 1e-5 * p) << life.name;
                }
            }
            // Fisher bounds need no data; they are the same with it.
            if (b == BoundType::fisher) {
                const auto alone = dravik3::unreliability_bounds(f, o, {30, 60});
                const auto with = dravik3::unreliability_bounds(c.data, f, o, {30, 60});
                for (std::size_t i = 0; i < alone.size(); ++i) {
                    EXPECT_EQ(alone[i].bounds.lower, with[i].bounds.lower);
                    EXPECT_EQ(alone[i].bounds.upper, with[i].bounds.upper);
                }
            }
        }
    }
}

// A mixture, modes in series and gamma rank with the others on censored
// data, the ones the data do not support with their reason.
TEST(Ranking, TheGeneralModelsTakeTheirPlace)
{
    const std::vector<Model> models = {Model::weibull2, Model::gamma, Model::weibull_mixture,
                                       Model::weibull_competing, Model::weibull_defective};
    const auto ranked = dravik3::fit_and_rank(tied_failures(), models, mle(), dravik3::Criterion::aicc);
    ASSERT_EQ(ranked.size(), models.size());
    int usable = 0;
    for (const dravik3::Ranked& r : ranked) {
        if (r.usable) {
            ++usable;
            continue;
        }
        EXPECT_FALSE(r.problem.empty());
        EXPECT_TRUE(r.reason.code == ErrorCode::unbounded_likelihood || r.reason.code == ErrorCode::boundary_maximum)
            << r.problem;
    }
    EXPECT_GE(usable, 3);
    for (std::size_t i = 1; i < ranked.size(); ++i) {
        if (ranked[i].usable) {
            EXPECT_LE(ranked[i - 1].fit.aicc, ranked[i].fit.aicc);
        }
    }
}

// The gamma contour of complete data: with two parameters the profile is the
// log-likelihood itself, written here from the density, which falls by the
// chi-square quantile's half at every point.
TEST(Contours, GammaPointsLieWhereTheLikelihoodHasFallenByTheDrop)
{
    const LifeData d = bearings();
    const Fit f = dravik3::fit(d, Model::gamma, mle());
    dravik3::ContourOptions o;
    o.levels = {0.5, 0.9};
    o.points = 24;
    const dravik3::ContourSet set = dravik3::likelihood_contours(d, f, o);
    EXPECT_EQ(set.first, "shape");
    EXPECT_EQ(set.second, "scale");
    ASSERT_EQ(set.contours.size(), 2u);
    for (const dravik3::Contour& c : set.contours) {
        EXPECT_TRUE(c.closed);
        for (const dravik3::ContourPoint& q : c.points) {
            const double k = q.first, theta = q.second;
            double ll = 0;
            for (const dravik3::Observation& obs : d.observations())
                ll += static_cast<double>(obs.count) *
                      ((k - 1) * std::log(obs.lower) - obs.lower / theta - std::lgamma(k) - k * std::log(theta));
            EXPECT_NEAR(ll, f.loglik - c.drop, 1e-9) << k << " " << theta;
        }
    }
    // Two quantities that both move the time scale have no joint region here.
    o.first = "scale";
    o.second = "mean";
    EXPECT_THROW(dravik3::likelihood_contours(d, f, o), dravik3::InvalidArgument);
}

// The two-parameter exponential's bounds other than its location's hold the
// location at its corrected estimate: their likelihood-ratio bounds fall by
// the chi-square quantile's half from the maximum there, written here from
// the closed form (r ln rate - rate * time beyond the location), not from
// the maximum at the first failure, which the fit reports as its
// log-likelihood. (Measured from that, a one-sided bound was the estimate.)
TEST(ThresholdExponential, LikelihoodRatioBoundsFallFromTheHeldMaximum)
{
    LifeData d = bearings();
    d.add_suspension(100, 50);
    for (dravik3::Sides sides : {dravik3::Sides::two_sided, dravik3::Sides::upper}) {
        FitOptions o = mle(BoundType::likelihood_ratio);
        o.sides = sides;
        const Fit f = dravik3::fit(d, Model::exponential2, o);
        const double location = f.parameter("location");
        double beyond = 0, r = 0;
        for (const dravik3::Observation& obs : d.observations()) {
            beyond += static_cast<double>(obs.count) * std::max(obs.lower - location, 0.0);
            if (obs.censoring == dravik3::Censoring::exact)
                r += static_cast<double>(obs.count);
        }
        auto ll = [&](double rate) { return r * std::log(rate) - rate * beyond; };
        const double top = ll(r / beyond);
        // R's qchisq(level, 1) / 2 and qchisq(2 level - 1, 1) / 2.
        const double drop = sides == dravik3::Sides::two_sided ? 1.3527717270477078 : 0.82118720757490782;
        const dravik3::Estimate& rate = f.parameters[0];
        ASSERT_EQ(rate.name, "rate");
        EXPECT_NEAR(ll(rate.bounds.upper), top - drop, 1e-9);
        if (sides == dravik3::Sides::two_sided) {
            EXPECT_NEAR(ll(rate.bounds.lower), top - drop, 1e-9);
        }
        EXPECT_GT(rate.bounds.upper, rate.value * 1.1);
    }
}

// The gamma unreliability P(k, t) at theta = 1 against R's pgamma
// (tests/reference/gamma/gamma_tails.R): times far below the shape to far
// above it, on both sides of t = k + 1 (the series and the continued
// fraction of the likelihood's tails) and of a shape of 100 (Boost's tails
// beyond it).
TEST(Gamma, UnreliabilityAgreesWithRsIncompleteGamma)
{
    struct Row {
        double shape, t, F;
    };
    const Row rows[] = {
        {0.29999999999999999, 0.0001, 0.070302327077011798},
        {0.29999999999999999, 0.01, 0.27924099635901489},
        {0.29999999999999999, 0.5, 0.81381180467439274},
        {0.29999999999999999, 0.90000000000000002, 0.90225264802966942},
        {0.29999999999999999, 1.1000000000000001, 0.92699495508741236},
        {0.29999999999999999, 1.6000000000000001, 0.96311626001624673},
        {0.29999999999999999, 3, 0.99350962730090153},
        {0.29999999999999999, 8, 0.99997576072630323},
        {1, 0.0001, 9.9995000166662495e-05},
        {1, 0.01, 0.0099501662508319471},
        {1, 0.5, 0.39346934028736658},
        {1, 0.90000000000000002, 0.59343034025940089},
        {1, 1.1000000000000001, 0.6671289163019205},
        {1, 1.6000000000000001, 0.79810348200534464},
        {1, 3, 0.95021293163213605},
        {1, 8, 0.99966453737209748},
        {2.7000000000000002, 0.00027000000000000006, 5.55127401442382e-11},
        {2.7000000000000002, 0.027000000000000003, 1.3675024379899248e-05},
        {2.7000000000000002, 1.3500000000000001, 0.20972131916103107},
        {2.7000000000000002, 2.4300000000000002, 0.51430218114975734},
        {2.7000000000000002, 2.9700000000000006, 0.64128972102289183},
        {2.7000000000000002, 4.3200000000000003, 0.84940030681472634},
        {2.7000000000000002, 8.1000000000000014, 0.99155120009461151},
        {2.7000000000000002, 21.600000000000001, 0.99999994593891084},
        {40, 0.0040000000000000001, 1.475909673372616e-144},
        {40, 0.40000000000000002, 1.0029830936151904e-64},
        {40, 20, 5.3202025112462169e-05},
        {40, 36, 0.27369639320460332},
        {40, 44, 0.74692196604585992},
        {40, 64, 0.99947235162508852},
        {40, 120, 1},
        {40, 320, 1},
        {99.5, 0.0099500000000000005, 0},
        {99.5, 0.995, 2.4329515804785396e-158},
        {99.5, 49.75, 3.5330386612568048e-10},
        {99.5, 89.549999999999997, 0.15886826144911417},
        {99.5, 109.45, 0.84115504373649841},
        {99.5, 159.20000000000002, 0.99999984575734391},
        {99.5, 298.5, 1},
        {99.5, 796, 1},
        {150, 0.015000000000000001, 0},
        {150, 1.5, 1.0225609216604939e-237},
        {150, 75, 1.681508400419207e-14},
        {150, 135, 0.10736282957535397},
        {150, 165, 0.88746349040198846},
        {150, 240, 0.99999999982060073},
        {150, 450, 1},
        {150, 1200, 1},
    };
    for (const Row& r : rows) {
        Fit f;
        f.model = Model::gamma;
        f.method = Method::likelihood;
        for (const auto& [name, value] : {std::pair<const char*, double>{"shape", r.shape}, {"scale", 1.0},
                                          {"mean", r.shape}, {"sd", std::sqrt(r.shape)}}) {
            dravik3::Estimate e;
            e.name = name;
            e.value = value;
            f.parameters.push_back(e);
        }
        EXPECT_NEAR(f.cdf(r.t), r.F, 1e-12 * r.F) << "shape " << r.shape << ", t " << r.t;
    }
}

// Times over 600 orders of magnitude give a gamma shape near 0.002, whose
// low quantiles lie far below the scale: there P(k, x) = x^k / Gamma(k + 1),
// so B20 = theta (0.2 Gamma(k + 1))^(1/k). (Taken from F itself, which
// underflowed, B10 and B20 were both once 9.06e-22.) A B life below the
// smallest double is refused, as the other models refuse it.
TEST(Gamma, TinyQuantilesFromTheLogarithmOfF)
{
    LifeData d;
    for (double t : {1e-300, 1e-100, 1.0, 1e100, 1e300})
        d.add_failure(t);
    d.add_suspension(1e200, 2);
    FitOptions o = mle();
    o.b_percent = {20};
    const Fit f = dravik3::fit(d, Model::gamma, o);
    const double k = f.parameter("shape"), theta = f.parameter("scale");
    ASSERT_LT(k, 0.01);
    const double log_b20 = std::log(theta) + (std::log(0.2) + std::lgamma(k + 1)) / k;
    EXPECT_NEAR(std::log(f.b_lives[0].value), log_b20, 1e-9 * std::fabs(log_b20)) << f.b_lives[0].value;
    o.b_percent = {1};
    EXPECT_THROW(dravik3::fit(d, Model::gamma, o), dravik3::NotEstimable);
}

} // namespace
