// Fits through the shared library as a host sees them: the forms of one
// censoring that must give the same fit, one-sided against two-sided
// bounds, the likelihood-ratio curve against the B lives, the boundary of
// the three-parameter Weibull, and every refusal with its type and message.
#include "dravik3/error.h"
#include "dravik3/fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using dravik3::BoundType;
using dravik3::Fit;
using dravik3::FitOptions;
using dravik3::LifeData;
using dravik3::Method;
using dravik3::Model;

constexpr double inf = std::numeric_limits<double>::infinity();

// Fatigue lives of 23 ball bearings, millions of revolutions: Lieblein and
// Zelen (1956), J. Res. Nat. Bur. Standards 57(5), 273-316.
const std::vector<double> bearings = {17.88, 28.92, 33.00, 41.52, 42.12, 45.60, 48.48, 51.84,
                                      51.96, 54.12, 55.56, 67.80, 68.64, 68.64, 68.88, 84.12,
                                      93.12, 98.64, 105.12, 105.84, 127.92, 128.04, 173.40};

LifeData failures(const std::vector<double>& times)
{
    LifeData d;
    for (double t : times)
        d.add_failure(t);
    return d;
}

FitOptions mle(BoundType type = BoundType::fisher)
{
    FitOptions o;
    o.method = Method::likelihood;
    o.bounds = type;
    return o;
}

void expect_same_fit(const Fit& a, const Fit& b, double tol)
{
    ASSERT_EQ(a.parameters.size(), b.parameters.size());
    for (std::size_t i = 0; i < a.parameters.size(); ++i) {
        SCOPED_TRACE(a.parameters[i].name);
        EXPECT_NEAR(a.parameters[i].value, b.parameters[i].value, tol * std::fabs(b.parameters[i].value));
        EXPECT_NEAR(a.parameters[i].bounds.lower, b.parameters[i].bounds.lower,
                    tol * std::fabs(b.parameters[i].bounds.lower));
        EXPECT_NEAR(a.parameters[i].bounds.upper, b.parameters[i].bounds.upper,
                    tol * std::fabs(b.parameters[i].bounds.upper));
    }
}

const Model all_models[] = {Model::weibull2, Model::exponential, Model::normal, Model::lognormal};

// A suspension written as an interval to infinity, and a left-censored unit
// written as an interval from 0, are the same observations.
TEST(CensoringForms, IntervalToInfinityIsASuspension)
{
    LifeData plain, as_intervals;
    for (double t : {12.0, 30.0, 45.0, 61.0, 80.0}) {
        plain.add_failure(t);
        as_intervals.add_interval(t, t);
    }
    plain.add_suspension(50, 3);
    as_intervals.add_interval(50, inf, 3);
    plain.add_left_censored(9);
    as_intervals.add_interval(0, 9);
    EXPECT_EQ(as_intervals.suspensions(), 3);
    EXPECT_EQ(as_intervals.left_censored(), 1);
    EXPECT_EQ(as_intervals.exact_failures(), 5);
    for (Model m : all_models) {
        SCOPED_TRACE(dravik3::name_of(m));
        for (BoundType b : {BoundType::fisher, BoundType::likelihood_ratio})
            expect_same_fit(dravik3::fit(as_intervals, m, mle(b)), dravik3::fit(plain, m, mle(b)), 0);
    }
}

// Counts give the same likelihood fit as repeated rows, and the same rank
// regression.
TEST(CensoringForms, CountsAgreeWithRepeatedRows)
{
    LifeData counted, repeated;
    counted.add_failure(20, 3);
    counted.add_failure(35, 2);
    counted.add_suspension(40, 4);
    counted.add_failure(55, 1);
    counted.add_interval(60, 90, 2);
    counted.add_suspension(100, 2);
    for (const dravik3::Observation& o : counted.observations())
        for (std::int64_t i = 0; i < o.count; ++i)
            repeated.add_interval(o.lower, o.upper);
    for (Model m : all_models) {
        SCOPED_TRACE(dravik3::name_of(m));
        expect_same_fit(dravik3::fit(counted, m, mle()), dravik3::fit(repeated, m, mle()), 1e-12);
    }
    LifeData rc, rr;
    for (int i = 0; i < 3; ++i)
        rr.add_failure(20);
    rc.add_failure(20, 3);
    rc.add_suspension(30, 2);
    rr.add_suspension(30);
    rr.add_suspension(30);
    rc.add_failure(45, 2);
    rr.add_failure(45);
    rr.add_failure(45);
    Fit a = dravik3::fit(rc, Model::weibull2);
    Fit b = dravik3::fit(rr, Model::weibull2);
    EXPECT_EQ(a.parameter("scale"), b.parameter("scale"));
    EXPECT_EQ(a.parameter("shape"), b.parameter("shape"));
    EXPECT_EQ(a.r, b.r);
}

// A failure known only to lie in a narrow interval around t is nearly an
// exact failure at t: the interval likelihood (its own code path) gives
// nearly the exact-failure estimate.
TEST(CensoringForms, NarrowIntervalsApproachExactFailures)
{
    LifeData exact, narrow;
    for (double t : bearings) {
        exact.add_failure(t);
        narrow.add_interval(t * (1 - 1e-4), t * (1 + 1e-4));
    }
    exact.add_suspension(150, 2);
    narrow.add_suspension(150, 2);
    for (Model m : all_models) {
        SCOPED_TRACE(dravik3::name_of(m));
        expect_same_fit(dravik3::fit(narrow, m, mle()), dravik3::fit(exact, m, mle()), 1e-6);
    }
}

// A one-sided bound at level c is the matching end of the two-sided bound
// at level 2c - 1; the other end is open.
TEST(Bounds, OneSidedIsTheEndOfTheTwoSided)
{
    LifeData d = failures(bearings);
    d.add_suspension(120, 4);
    for (Model m : all_models) {
        for (BoundType b : {BoundType::fisher, BoundType::likelihood_ratio}) {
            SCOPED_TRACE(std::string(dravik3::name_of(m)) + " " + dravik3::name_of(b));
            FitOptions two = mle(b);
            two.level = 0.80;
            FitOptions lower = mle(b);
            lower.level = 0.90;
            lower.sides = dravik3::Sides::lower;
            FitOptions upper = lower;
            upper.sides = dravik3::Sides::upper;
            Fit ft = dravik3::fit(d, m, two), fl = dravik3::fit(d, m, lower), fu = dravik3::fit(d, m, upper);
            for (std::size_t i = 0; i < ft.b_lives.size(); ++i) {
                EXPECT_NEAR(fl.b_lives[i].bounds.lower, ft.b_lives[i].bounds.lower,
                            1e-9 * std::fabs(ft.b_lives[i].bounds.lower));
                EXPECT_EQ(fl.b_lives[i].bounds.upper, inf);
                EXPECT_NEAR(fu.b_lives[i].bounds.upper, ft.b_lives[i].bounds.upper,
                            1e-9 * std::fabs(ft.b_lives[i].bounds.upper));
            }
        }
    }
}

// The likelihood-ratio bounds on the unreliability at a time and on the
// time at an unreliability come from one profile likelihood: at the upper
// bound of B10 the lower bound of F is 10 %.
TEST(Bounds, LikelihoodRatioCurveInvertsTheBLives)
{
    LifeData d = failures(bearings);
    d.add_suspension(100, 5);
    for (Model m : {Model::weibull2, Model::lognormal, Model::normal, Model::exponential}) {
        SCOPED_TRACE(dravik3::name_of(m));
        FitOptions o = mle(BoundType::likelihood_ratio);
        o.b_percent = {10};
        Fit f = dravik3::fit(d, m, o);
        const dravik3::Interval b10 = f.b_lives[0].bounds;
        std::vector<dravik3::CurvePoint> c = dravik3::unreliability_bounds(d, f, o, {b10.lower, b10.upper});
        ASSERT_EQ(c.size(), 2u);
        EXPECT_NEAR(c[0].bounds.upper, 0.10, 1e-6);
        EXPECT_NEAR(c[1].bounds.lower, 0.10, 1e-6);
        EXPECT_NEAR(c[0].unreliability, f.cdf(b10.lower), 1e-15);
    }
}

// The Fisher curve bounds bracket the fitted curve and widen into the
// tails; the rank-regression curve uses the beta-binomial ranks.
TEST(Bounds, CurveBoundsBracketTheFit)
{
    LifeData d = failures(bearings);
    for (Method method : {Method::likelihood, Method::rank_regression}) {
        FitOptions o;
        o.method = method;
        Fit f = dravik3::fit(d, Model::weibull2, o);
        std::vector<double> times = {20, 30, 60, 100, 170};
        std::vector<dravik3::CurvePoint> c = dravik3::unreliability_bounds(d, f, o, times);
        ASSERT_EQ(c.size(), times.size());
        for (const dravik3::CurvePoint& p : c) {
            SCOPED_TRACE(p.time);
            EXPECT_LT(p.bounds.lower, p.unreliability);
            EXPECT_GT(p.bounds.upper, p.unreliability);
            EXPECT_GT(p.bounds.lower, 0);
            EXPECT_LT(p.bounds.upper, 1);
        }
    }
}

TEST(Weibull3, LocationWithoutInteriorMaximumGivesTheBoundary)
{
    // Lives with a long lower tail in ln t: any location above 0 lowers the
    // likelihood and the correlation.
    LifeData d = failures({20, 28, 33, 36, 38.5, 40.5, 42, 43.3, 44.5, 45.5});
    for (Method method : {Method::likelihood, Method::rank_regression}) {
        FitOptions o;
        o.method = method;
        Fit f3 = dravik3::fit(d, Model::weibull3, o);
        Fit f2 = dravik3::fit(d, Model::weibull2, o);
        EXPECT_EQ(f3.parameter("location"), 0);
        EXPECT_NE(f3.note.find("no interior maximum"), std::string::npos) << f3.note;
        EXPECT_EQ(f3.parameter("scale"), f2.parameter("scale"));
        EXPECT_EQ(f3.parameter("shape"), f2.parameter("shape"));
        EXPECT_FALSE(f3.parameters[2].has_bounds);
    }
}

struct Refusal {
    const char* what;
    std::function<void()> call;
    enum { data, argument, estimable } type;
    const char* message; // part of the message
};

TEST(Refusals, EachHasItsTypeAndMessage)
{
    LifeData suspended;
    suspended.add_suspension(10, 3);
    LifeData two = failures({10, 20});
    LifeData one = failures({10});
    one.add_suspension(30, 5);
    LifeData intervals = failures({10, 20, 30});
    intervals.add_interval(5, 15);
    LifeData same = failures({10, 10, 10, 10});
    LifeData at_zero = failures({0, 10, 20});
    // Falling hazard after a threshold: the likelihood rises all the way to
    // the first failure.
    // A likelihood "fit" far from the maximum, as a host could make one.
    Fit far_off;
    far_off.model = Model::weibull2;
    far_off.method = Method::likelihood;
    far_off.parameters = {{"scale", 1, false, {}}, {"shape", 20, false, {}}};
    far_off.data_fingerprint = dravik3::fingerprint(two);
    LifeData early = failures({50, 51, 53, 56, 60, 66, 75, 90, 115, 160});
    FitOptions bad_level;
    bad_level.level = 1;
    FitOptions bad_b;
    bad_b.b_percent = {0};
    FitOptions one_sided_half = mle();
    one_sided_half.sides = dravik3::Sides::lower;
    one_sided_half.level = 0.5;
    const Refusal cases[] = {
        {"all suspended", [&] { dravik3::fit(suspended, Model::weibull2, mle()); }, Refusal::data,
         "all 3 units are suspended"},
        {"empty", [&] { dravik3::fit(LifeData{}, Model::normal, mle()); }, Refusal::data, "empty"},
        {"weibull3 with two failures", [&] { dravik3::fit(two, Model::weibull3, mle()); }, Refusal::data,
         "needs at least 3 failures; the data hold 2"},
        {"rank regression with one failure", [&] { dravik3::fit(one, Model::exponential); }, Refusal::data,
         "needs at least 2 exact failures; the data hold 1"},
        {"weibull with one failure", [&] { dravik3::fit(one, Model::weibull2, mle()); }, Refusal::data,
         "needs at least 2 failures"},
        {"rank regression of intervals", [&] { dravik3::fit(intervals, Model::weibull2); }, Refusal::data,
         "rank regression takes exact failures and suspensions only"},
        {"a failure at 0", [&] { dravik3::fit(at_zero, Model::lognormal, mle()); }, Refusal::data,
         "failure times above 0"},
        {"weibull3 unbounded", [&] { dravik3::fit(early, Model::weibull3, mle()); }, Refusal::estimable,
         "grows without bound as the location approaches the first failure (50)"},
        {"information not positive definite", [&] { dravik3::unreliability_bounds(two, far_off, mle(), {15}); },
         Refusal::estimable, "information matrix of the two-parameter Weibull fit is singular"},
        {"no spread", [&] { dravik3::fit(same, Model::weibull2, mle()); }, Refusal::data, "degenerate"},
        {"no spread, normal", [&] { dravik3::fit(same, Model::normal, mle()); }, Refusal::data, "degenerate"},
        {"no spread, rank regression", [&] { dravik3::fit(same, Model::weibull2); }, Refusal::data,
         "degenerate"},
        {"no spread, a few units in the last place",
         [&] { dravik3::fit(failures({10, std::nextafter(10.0, 11.0), std::nextafter(10.0, 9.0)}), Model::lognormal); },
         Refusal::data, "all at one time, to 12 significant digits"},
        {"level 1", [&] { dravik3::fit(two, Model::weibull2, bad_level); }, Refusal::argument,
         "strictly between 0 and 1"},
        {"B0", [&] { dravik3::fit(two, Model::weibull2, bad_b); }, Refusal::argument, "between 0 and 100"},
        {"one-sided at 0.5", [&] { dravik3::fit(two, Model::weibull2, one_sided_half); }, Refusal::argument,
         "above 0.5"},
        {"unknown model", [] { dravik3::model_from_name("frechet"); }, Refusal::argument,
         "unknown model \"frechet\""},
        {"unknown parameter", [&] { dravik3::fit(failures(bearings), Model::normal).parameter("shape"); },
         Refusal::argument, "no parameter \"shape\""},
        {"negative time", [] { LifeData().add_failure(-1); }, Refusal::data, "must not be negative"},
        {"NaN time", [] { LifeData().add_suspension(std::nan("")); }, Refusal::data, "finite"},
        {"reversed interval", [] { LifeData().add_interval(5, 4); }, Refusal::data, "below its lower time"},
        {"negative count", [] { LifeData().add_failure(5, -2); }, Refusal::data, "must not be negative"},
        {"left-censored at 0", [] { LifeData().add_left_censored(0); }, Refusal::data, "positive upper time"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.call();
            ADD_FAILURE() << "no exception";
        } catch (const dravik3::InvalidData& e) {
            EXPECT_EQ(c.type, Refusal::data);
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        } catch (const dravik3::InvalidArgument& e) {
            EXPECT_EQ(c.type, Refusal::argument);
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        } catch (const dravik3::NotEstimable& e) {
            EXPECT_EQ(c.type, Refusal::estimable);
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

// A count of 0 adds nothing; the counts sum by kind.
TEST(LifeDataSet, CountsByKind)
{
    LifeData d;
    d.add_failure(5, 0);
    d.add_failure(5, 2);
    d.add_suspension(7, 3);
    d.add_left_censored(4);
    d.add_interval(1, 2, 4);
    EXPECT_EQ(d.observations().size(), 4u);
    EXPECT_EQ(d.units(), 10);
    EXPECT_EQ(d.failures(), 7);
    EXPECT_EQ(d.interval_censored(), 4);
    EXPECT_FALSE(d.right_censored_only());
}

// Ranking: the best by the criterion first, the refused models after with
// their reason.
TEST(Ranking, OrdersByTheCriterionAndKeepsTheRefused)
{
    LifeData d = failures({10, 20, 35});
    d.add_interval(5, 40, 1);
    std::vector<dravik3::Ranked> r =
        dravik3::fit_and_rank(d, {Model::weibull3, Model::weibull2, Model::exponential, Model::normal, Model::lognormal},
                              mle(), dravik3::Criterion::aicc);
    ASSERT_EQ(r.size(), 5u);
    for (std::size_t i = 0; i + 1 < r.size() && r[i + 1].usable; ++i)
        EXPECT_LE(r[i].fit.aicc, r[i + 1].fit.aicc);
    LifeData complete = failures(bearings);
    r = dravik3::fit_and_rank(complete, {Model::weibull2, Model::normal, Model::lognormal}, FitOptions{},
                              dravik3::default_criterion(Method::rank_regression));
    EXPECT_EQ(r[0].model, Model::lognormal); // r 0.9897 against 0.9851 and 0.9610
    EXPECT_EQ(r[2].model, Model::normal);
    r = dravik3::fit_and_rank(complete, {Model::weibull2, Model::weibull3}, FitOptions{}, dravik3::Criterion::r);
    EXPECT_TRUE(r[0].usable && r[1].usable);
    LifeData censored = failures(bearings);
    censored.add_suspension(200);
    r = dravik3::fit_and_rank(censored, {Model::weibull2}, FitOptions{}, dravik3::Criterion::anderson_darling);
    EXPECT_FALSE(r[0].usable);
    EXPECT_NE(r[0].problem.find("complete data"), std::string::npos);
}

} // namespace

namespace {

// The fitted distribution's functions agree with each other for every
// model: the density integrates (Simpson's rule) to the rise of the cdf,
// and the quantile inverts the cdf; below the Weibull location nothing
// has failed.
TEST(FittedDistribution, DensityCdfAndQuantileAgree)
{
    LifeData d = failures(bearings);
    for (Model m : {Model::weibull2, Model::weibull3, Model::exponential, Model::normal, Model::lognormal}) {
        SCOPED_TRACE(dravik3::name_of(m));
        Fit f = dravik3::fit(d, m, mle());
        for (double p : {0.001, 0.1, 0.5, 0.9, 0.999})
            EXPECT_NEAR(f.cdf(f.quantile(p)), p, 1e-12);
        double a = f.quantile(0.05), b = f.quantile(0.95);
        const int steps = 2000;
        double h = (b - a) / steps, sum = f.pdf(a) + f.pdf(b);
        for (int i = 1; i < steps; ++i)
            sum += (i % 2 ? 4 : 2) * f.pdf(a + i * h);
        EXPECT_NEAR(sum * h / 3, 0.90, 1e-9);
    }
    Fit f3 = dravik3::fit(d, Model::weibull3, mle());
    double location = f3.parameter("location");
    EXPECT_GT(location, 0);
    EXPECT_EQ(f3.cdf(location), 0);
    EXPECT_EQ(f3.pdf(location * 0.5), 0);
    EXPECT_THROW(f3.quantile(1), dravik3::InvalidArgument);
}

} // namespace

namespace {

// Units suspended at time 0 tell a log-time model nothing: the likelihood
// estimate and its curve bounds stay as without them, while they count as
// units for BIC.
TEST(CensoringForms, SuspensionsAtTimeZeroCarryNoInformation)
{
    LifeData plain = failures(bearings);
    LifeData with_zero = plain;
    with_zero.add_suspension(0, 4);
    for (Model m : {Model::weibull2, Model::exponential, Model::lognormal}) {
        SCOPED_TRACE(dravik3::name_of(m));
        Fit a = dravik3::fit(with_zero, m, mle()), b = dravik3::fit(plain, m, mle());
        expect_same_fit(a, b, 1e-12);
        EXPECT_NEAR(a.loglik, b.loglik, 1e-9);
        double k = m == Model::exponential ? 1 : 2;
        EXPECT_NEAR(a.bic - b.bic, k * std::log(27.0 / 23.0), 1e-9);
        std::vector<dravik3::CurvePoint> ca = dravik3::unreliability_bounds(with_zero, a, mle(), {50});
        std::vector<dravik3::CurvePoint> cb = dravik3::unreliability_bounds(plain, b, mle(), {50});
        EXPECT_NEAR(ca[0].bounds.lower, cb[0].bounds.lower, 1e-9);
        EXPECT_NEAR(ca[0].bounds.upper, cb[0].bounds.upper, 1e-9);
    }
}

// Leaving those units out changes no bit of the estimate: exact failures
// and suspensions, whose likelihood reads the data set in place, and data
// with an interval, whose likelihood keeps groups of its own.
TEST(CensoringForms, SuspensionsAtTimeZeroLeaveTheBitsAlone)
{
    LifeData plain = failures(bearings);
    plain.add_suspension(70, 2);
    LifeData with_interval = plain;
    with_interval.add_interval(40, 45);
    for (const LifeData* base : {&plain, &with_interval}) {
        LifeData with_zero = *base;
        with_zero.add_suspension(0, 3);
        for (Model m : {Model::weibull2, Model::weibull3, Model::lognormal, Model::exponential}) {
            SCOPED_TRACE(std::string(dravik3::name_of(m)) + (base == &plain ? "" : ", with an interval"));
            const Fit a = dravik3::fit(with_zero, m, mle()), b = dravik3::fit(*base, m, mle());
            ASSERT_EQ(a.parameters.size(), b.parameters.size());
            for (std::size_t i = 0; i < a.parameters.size(); ++i) {
                EXPECT_EQ(a.parameters[i].value, b.parameters[i].value) << a.parameters[i].name;
                EXPECT_EQ(a.parameters[i].bounds.lower, b.parameters[i].bounds.lower);
            }
            EXPECT_EQ(a.loglik, b.loglik);
        }
    }
}

} // namespace

namespace {

// The same units in any order and grouping give the same fit, bit for bit,
// and the same fingerprint; other units another fingerprint.
TEST(Order, TheSameUnitsGiveTheSameBits)
{
    const std::vector<double> lives = {17.88, 28.92, 33.00, 41.52, 42.12, 45.60, 48.48, 51.84, 51.96,
                                       54.12, 55.56, 67.80, 68.64, 68.64, 68.88, 84.12, 93.12};
    LifeData sorted, shuffled;
    for (std::size_t i = 0; i < lives.size(); ++i)
        (i % 5 == 4 ? sorted.add_suspension(lives[i]) : sorted.add_failure(lives[i]));
    sorted.add_interval(20, 30);
    sorted.add_left_censored(15);
    // Backwards, the repeated 68.64 as one observation of two, the interval
    // first.
    shuffled.add_interval(20, 30);
    for (std::size_t k = lives.size(); k-- > 0;) {
        if (lives[k] == 68.64 && lives[k - 1] == 68.64) {
            shuffled.add_failure(68.64, 2);
            --k;
            continue;
        }
        (k % 5 == 4 ? shuffled.add_suspension(lives[k]) : shuffled.add_failure(lives[k]));
    }
    shuffled.add_left_censored(15);
    EXPECT_EQ(dravik3::fingerprint(sorted), dravik3::fingerprint(shuffled));
    LifeData other = sorted;
    other.add_failure(200);
    EXPECT_NE(dravik3::fingerprint(sorted), dravik3::fingerprint(other));
    for (const dravik3::ModelInfo& m : dravik3::models())
        for (dravik3::BoundType b : {dravik3::BoundType::fisher, dravik3::BoundType::likelihood_ratio}) {
            SCOPED_TRACE(m.name);
            FitOptions o = mle();
            o.bounds = b;
            Fit a, c;
            std::string refused_a, refused_c;
            try {
                a = dravik3::fit(sorted, m.model, o);
            } catch (const dravik3::NotEstimable& e) {
                refused_a = e.what();
            }
            try {
                c = dravik3::fit(shuffled, m.model, o);
            } catch (const dravik3::NotEstimable& e) {
                refused_c = e.what();
            }
            // A model these data do not support (a mixture) is refused alike.
            EXPECT_EQ(refused_a, refused_c);
            if (!refused_a.empty())
                continue;
            for (std::size_t i = 0; i < a.parameters.size(); ++i) {
                EXPECT_EQ(a.parameters[i].value, c.parameters[i].value) << a.parameters[i].name;
                EXPECT_EQ(a.parameters[i].bounds.lower, c.parameters[i].bounds.lower);
                EXPECT_EQ(a.parameters[i].bounds.upper, c.parameters[i].bounds.upper);
            }
            for (std::size_t i = 0; i < a.b_lives.size(); ++i)
                EXPECT_EQ(a.b_lives[i].value, c.b_lives[i].value);
            EXPECT_EQ(a.loglik, c.loglik);
            // Curve bounds take the other form of the data as the fit's.
            EXPECT_NO_THROW(dravik3::unreliability_bounds(shuffled, a, o, {50}));
        }
}

} // namespace
