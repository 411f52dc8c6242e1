// Rank-regression fits of large samples, where the library takes its short
// cuts: the three-parameter Weibull location, searched on a subsample and
// then on all failures through the correlation's derivative, must be where
// Dravik3DLL's own correlation is largest; and fits made side by side on
// threads must be the fits made one at a time, bit for bit.
#include "../support/bits.h"
#include "dravik3/error.h"
#include "dravik3/fit.h"

#include <Dravik3DLL.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using dravik3::Fit;
using dravik3::FitOptions;
using dravik3::LifeData;
using dravik3::Model;
using dravik3::Ranked;
using Quorvel::Dravik3MathFuncs;

using dravik3_test::bits;

#define EXPECT_SAME_BITS(a, b) EXPECT_EQ(bits(a), bits(b)) << #a << " = " << (a) << ", " << #b << " = " << (b)

struct Shape {
    const char* name;
    std::size_t n;
    double location;    // added to every life
    double scale, shape; // Weibull lives; shape 0: log-normal with mu = ln scale, sigma 0.5
    int suspended_every; // every k-th unit a suspension at its life (0: none)
};

// Lives by inversion of a fixed stream of uniforms: the same sample on
// every run.
std::vector<double> sample_of(const Shape& s)
{
    std::mt19937_64 gen(20261222);
    std::vector<double> out;
    out.reserve(s.n);
    for (std::size_t i = 0; i < s.n; ++i) {
        double u = (static_cast<double>(gen() >> 11) + 0.5) * 0x1p-53;
        double life;
        if (s.shape > 0) {
            life = s.location + s.scale * std::pow(-std::log(u), 1 / s.shape);
        } else {
            // A normal deviate by the Box-Muller transform of u and a second uniform.
            double v = (static_cast<double>(gen() >> 11) + 0.5) * 0x1p-53;
            double z = std::sqrt(-2 * std::log(u)) * std::cos(6.283185307179586 * v);
            life = s.location + s.scale * std::exp(0.5 * z);
        }
        bool suspended = s.suspended_every > 0 && i % static_cast<std::size_t>(s.suspended_every) == 0;
        out.push_back(suspended ? -life : life);
    }
    std::stable_sort(out.begin(), out.end(), [](double a, double b) {
        return std::fabs(a) < std::fabs(b) || (std::fabs(a) == std::fabs(b) && a > b);
    });
    return out;
}

LifeData data_of(const std::vector<double>& sample)
{
    LifeData d;
    for (double v : sample) {
        if (v > 0)
            d.add_failure(v);
        else
            d.add_suspension(-v);
    }
    return d;
}

// Dravik3DLL's correlation of the Weibull plot with the failures shifted by
// the location.
class Correlation {
public:
    explicit Correlation(const std::vector<double>& sample) : sample_(sample), shifted_(sample), ranks_(sample.size())
    {
        Dravik3MathFuncs::calcBarnerdsRanks(sample_.data(), static_cast<int>(sample_.size()), ranks_.data());
    }

    double operator()(double location)
    {
        for (std::size_t i = 0; i < sample_.size(); ++i)
            shifted_[i] = sample_[i] > 0 ? sample_[i] - location : -1.0;
        double scale = 0, shape = 0, r = 0;
        Dravik3MathFuncs::WeibullRRFit(2, shifted_.data(), static_cast<int>(shifted_.size()), ranks_.data(), &scale,
                                       &shape, &r);
        return r;
    }

private:
    std::vector<double> sample_;
    std::vector<double> shifted_;
    std::vector<double> ranks_;
};

// The largest correlation over [0, hi] by golden-section search on a fine
// grid's best interval, with its place.
std::pair<double, double> brute_maximum(Correlation& r, double hi)
{
    constexpr int steps = 200;
    int best = 0;
    double best_r = r(0);
    for (int j = 1; j <= steps; ++j) {
        double v = r(hi * j / steps);
        if (v > best_r) {
            best_r = v;
            best = j;
        }
    }
    double a = hi * std::max(best - 1, 0) / steps, b = hi * std::min(best + 1, steps) / steps;
    const double g = (std::sqrt(5.0) - 1) / 2;
    double x1 = b - g * (b - a), x2 = a + g * (b - a);
    double r1 = r(x1), r2 = r(x2);
    for (int i = 0; i < 80; ++i) {
        if (r1 < r2) {
            a = x1;
            x1 = x2;
            r1 = r2;
            x2 = a + g * (b - a);
            r2 = r(x2);
        } else {
            b = x2;
            x2 = x1;
            r2 = r1;
            x1 = b - g * (b - a);
            r1 = r(x1);
        }
    }
    double at = (a + b) / 2;
    double r_at = r(at);
    if (best_r > r_at)
        return {best_r, hi * best / steps};
    return {r_at, at};
}

const Shape shapes[] = {
    // Beyond the subsample's size, so that the search's subsample thins the
    // failures, with an interior location.
    {"Weibull with location 300, every tenth suspended", 120000, 300, 1000, 1.8, 10},
    {"Weibull with location 0, decreasing hazard", 50000, 0, 1000, 0.7, 0},
    {"log-normal lives on the Weibull plot", 50000, 0, 200, 0, 7},
    // Below the subsample's size: the subsample is every failure.
    {"small Weibull with location 50", 300, 50, 100, 2.5, 0},
};

class LargeSamples : public ::testing::TestWithParam<int> {};

TEST_P(LargeSamples, ThreeParameterWeibullLocationIsWhereTheCorrelationPeaks)
{
    const Shape& s = shapes[GetParam()];
    SCOPED_TRACE(s.name);
    std::vector<double> sample = sample_of(s);
    Fit f = dravik3::fit(data_of(sample), Model::weibull3, FitOptions{});
    double location = f.parameter("location");
    double t1 = *std::find_if(sample.begin(), sample.end(), [](double v) { return v > 0; });
    Correlation r(sample);
    auto [best_r, best_at] = brute_maximum(r, t1 * (1 - 1e-9));
    // Near its peak the correlation of 10^5 failures is flat and rounded
    // in its last few units (about 1e-12 here): no location the brute force
    // finds does better than the fit's beyond that, and an interior maximum
    // is found in the same place to the precision that allows.
    const double rounding = 1e-10;
    EXPECT_GE(f.r, best_r - rounding) << "brute force: r " << best_r << " at " << best_at << "; fit at "
                                      << location;
    if (best_at > t1 * 1e-6 && best_at < t1 * (1 - 1e-5)) {
        EXPECT_NEAR(location, best_at, 1e-3 * t1);
    }
    // And the fit's location is a peak of Dravik3DLL's correlation: a small
    // step either way does not raise it.
    double step = 1e-3 * t1;
    if (location > step) {
        EXPECT_GE(f.r, r(location - step) - rounding);
    }
    if (location + step < t1) {
        EXPECT_GE(f.r, r(location + step) - rounding);
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, LargeSamples, ::testing::Range(0, static_cast<int>(std::size(shapes))));

struct NearFirstFailure {
    const char* name;
    std::vector<double> sample; // ascending; a suspension as minus its time
};

// Small samples whose correlation peaks within the last fortieth of the
// range below the first failure, a few ten-thousandths of it or less away,
// higher than anywhere else: its features there are on the scale of the
// distance to the first failure, far finer than an even grid over the range.
const NearFirstFailure near_first_failure[] = {
    {"falling from 0 to a valley, then a peak close below the first failure",
     {-72.57, 85.64, 86.5, -120.24, 192.49, 199.86}},
    {"complete, the peak a few millionths of the first failure below it", {0.9948, 1, 16, 36.585, 91.365}},
    {"two peaks in the last fortieth, the higher one nearer the first failure",
     {96.08, 96.33, 106.32, 124.02, 189.19, 190.92, -201.28, 230, 286.71, -463.62}},
};

// The largest of Dravik3DLL's correlations on a scan of [0, hi]: evenly
// spaced, and spaced evenly in log(t1 - location) from t1 down to a
// billionth of t1 below it.
std::pair<double, double> scanned_maximum(Correlation& r, double t1)
{
    constexpr int points = 20000;
    double best_r = r(0), best_at = 0;
    for (int k = 1; k <= points; ++k) {
        for (double at : {t1 * (1 - 1e-9) * k / points, t1 * (1 - std::pow(10.0, -9.0 * k / points))}) {
            double v = r(at);
            if (v > best_r) {
                best_r = v;
                best_at = at;
            }
        }
    }
    return {best_r, best_at};
}

TEST(ThreeParameterWeibullLocation, PeakCloseBelowTheFirstFailure)
{
    for (const NearFirstFailure& c : near_first_failure) {
        SCOPED_TRACE(c.name);
        Fit f = dravik3::fit(data_of(c.sample), Model::weibull3, FitOptions{});
        double t1 = *std::find_if(c.sample.begin(), c.sample.end(), [](double v) { return v > 0; });
        Correlation r(c.sample);
        auto [best_r, best_at] = scanned_maximum(r, t1);
        EXPECT_GE(f.r, best_r - 1e-12) << "scan: r " << best_r << " at " << best_at;
        EXPECT_NEAR(f.parameter("location"), best_at, 1e-4 * t1);
    }
}

// The same samples with their times multiplied by a power of 2 near either
// end of the double range: the correlation, and so the location relative to
// the times, is unchanged.
TEST(ThreeParameterWeibullLocation, TimesNearTheEndsOfTheDoubleRange)
{
    for (const NearFirstFailure& c : near_first_failure) {
        SCOPED_TRACE(c.name);
        Fit f = dravik3::fit(data_of(c.sample), Model::weibull3, FitOptions{});
        for (int exponent : {-1000, 1015}) {
            SCOPED_TRACE("times times 2^" + std::to_string(exponent));
            std::vector<double> scaled(c.sample);
            for (double& v : scaled)
                v = std::ldexp(v, exponent);
            Fit g = dravik3::fit(data_of(scaled), Model::weibull3, FitOptions{});
            EXPECT_NEAR(std::ldexp(g.parameter("location"), -exponent), f.parameter("location"),
                        1e-9 * f.parameter("location"));
            // Dravik3DLL's r of the scaled times sums logarithms near +-700
            // instead of near 4: it is rounded a few 1e-11 differently.
            EXPECT_NEAR(g.r, f.r, 1e-10);
            EXPECT_EQ(g.note, f.note);
        }
    }
}

void expect_same_estimates(const std::vector<dravik3::Estimate>& a, const std::vector<dravik3::Estimate>& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(a[i].name);
        EXPECT_EQ(a[i].name, b[i].name);
        EXPECT_SAME_BITS(a[i].value, b[i].value);
    }
}

struct Together {
    const char* name;
    std::vector<double> sample; // counted ten times each
};

// Large enough to be fitted side by side (70 000 units).
std::vector<Together> together_cases()
{
    std::vector<double> complete = sample_of({"", 7000, 20, 500, 1.3, 0});
    std::vector<double> censored = sample_of({"", 7000, 0, 500, 2.2, 4});
    std::vector<double> at_zero = complete;
    at_zero.front() = 0; // the log-time models and rank regression refuse a failure at 0
    return {{"complete (with Anderson-Darling)", complete},
            {"every fourth suspended", censored},
            {"a failure at time 0", at_zero}};
}

TEST(SideBySide, RankedFitsAreTheFitsMadeAlone)
{
    const std::vector<Model> models = {Model::weibull2, Model::weibull3, Model::exponential, Model::normal,
                                       Model::lognormal};
    FitOptions options;
    options.b_percent = {1, 10, 50};
    for (const Together& c : together_cases()) {
        SCOPED_TRACE(c.name);
        LifeData data;
        for (double v : c.sample) {
            if (v > 0 || (v == 0 && !std::signbit(v)))
                data.add_failure(v, 10);
            else
                data.add_suspension(-v, 10);
        }
        std::vector<Ranked> ranked = dravik3::fit_and_rank(data, models, options, dravik3::Criterion::r);
        ASSERT_EQ(ranked.size(), models.size());
        for (const Ranked& r : ranked) {
            SCOPED_TRACE(dravik3::name_of(r.model));
            try {
                Fit alone = dravik3::fit(data, r.model, options);
                ASSERT_TRUE(r.usable) << r.problem;
                expect_same_estimates(r.fit.parameters, alone.parameters);
                expect_same_estimates(r.fit.b_lives, alone.b_lives);
                EXPECT_SAME_BITS(r.fit.r, alone.r);
                EXPECT_SAME_BITS(r.fit.loglik, alone.loglik);
                EXPECT_SAME_BITS(r.fit.aicc, alone.aicc);
                EXPECT_SAME_BITS(r.fit.bic, alone.bic);
                EXPECT_EQ(r.fit.has_anderson_darling, alone.has_anderson_darling);
                EXPECT_SAME_BITS(r.fit.anderson_darling, alone.anderson_darling);
                EXPECT_EQ(r.fit.note, alone.note);
            } catch (const dravik3::Error& e) {
                EXPECT_FALSE(r.usable);
                EXPECT_EQ(r.problem, e.what());
            }
        }
    }
}

} // namespace
