// Rank-regression fits of the analysis library against a direct call of
// Dravik3DLL on the same sample: the parameters, r and B lives must be
// Dravik3DLL's own numbers bit for bit, whatever form the data came in
// (suspensions, ties, counts, observations out of order).
#include "../support/bits.h"
#include "dravik3/fit.h"

#include <Dravik3DLL.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using dravik3::Fit;
using dravik3::FitOptions;
using dravik3::LifeData;
using dravik3::Model;
using dravik3::Regression;
using Quorvel::Dravik3MathFuncs;
using Quorvel::Dravik3StatFuncs;

using dravik3_test::bits;

#define EXPECT_SAME_BITS(a, b) EXPECT_EQ(bits(a), bits(b)) << #a << " = " << (a) << ", " << #b << " = " << (b)

struct Unit {
    double time;
    bool failed;
    std::int64_t count;
};

struct Case {
    const char* name;
    std::vector<Unit> units; // in the order given to the data set
};

// Fatigue lives of 23 ball bearings (Lieblein and Zelen, 1956), with a tie
// at 68.64; the other cases are made up to hold suspensions between and at
// failure times, counts, and rows out of order.
const Case cases[] = {
    {"bearings, complete with a tie",
     {{17.88, true, 1},  {28.92, true, 1},  {33.00, true, 1},  {41.52, true, 1},  {42.12, true, 1},
      {45.60, true, 1},  {48.48, true, 1},  {51.84, true, 1},  {51.96, true, 1},  {54.12, true, 1},
      {55.56, true, 1},  {67.80, true, 1},  {68.64, true, 2},  {68.88, true, 1},  {84.12, true, 1},
      {93.12, true, 1},  {98.64, true, 1},  {105.12, true, 1}, {105.84, true, 1}, {127.92, true, 1},
      {128.04, true, 1}, {173.40, true, 1}}},
    {"suspensions between and at failures",
     {{150, true, 1}, {340, false, 1}, {560, true, 1}, {560, false, 1}, {800, true, 1}, {1130, false, 1},
      {1720, true, 1}, {2470, false, 1}, {4210, true, 1}, {5230, false, 1}, {6890, true, 1}}},
    {"grouped counts out of order",
     {{900, false, 7}, {120, true, 3}, {430, true, 5}, {250, false, 2}, {250, true, 4}, {610, true, 6},
      {120, false, 1}, {780, true, 2}, {1500, false, 10}}},
};

// The sample as Dravik3DLL takes it: ascending, a failure before a
// suspension at the same time, suspensions negative.
std::vector<double> sample_of(const Case& c)
{
    std::vector<Unit> u = c.units;
    std::stable_sort(u.begin(), u.end(), [](const Unit& a, const Unit& b) {
        return a.time < b.time || (a.time == b.time && a.failed && !b.failed);
    });
    std::vector<double> s;
    for (const Unit& x : u)
        s.insert(s.end(), static_cast<std::size_t>(x.count), x.failed ? x.time : -x.time);
    return s;
}

LifeData data_of(const Case& c)
{
    LifeData d;
    for (const Unit& x : c.units) {
        if (x.failed)
            d.add_failure(x.time, x.count);
        else
            d.add_suspension(x.time, x.count);
    }
    return d;
}

struct Direct {
    double first = 0, second = 0, r = 0;
};

Direct direct(std::vector<double> sample, int code, Regression regression)
{
    Direct d;
    double unused = 0;
    Dravik3MathFuncs::fitDistribution(sample.data(), static_cast<int>(sample.size()), code, &d.first, &d.second,
                                      &d.r, regression == Regression::on_x ? 2 : 1, &unused);
    return d;
}

const std::vector<double> percents = {1, 10, 50, 90};

FitOptions options_for(Regression regression)
{
    FitOptions o;
    o.regression = regression;
    o.b_percent = percents;
    return o;
}

class RankRegressionAsWritten : public ::testing::TestWithParam<std::tuple<int, Regression>> {};

TEST_P(RankRegressionAsWritten, WeibullNormalAndLogNormal)
{
    const Case& c = cases[std::get<0>(GetParam())];
    Regression regression = std::get<1>(GetParam());
    SCOPED_TRACE(c.name);
    std::vector<double> sample = sample_of(c);
    LifeData data = data_of(c);
    FitOptions o = options_for(regression);

    Direct w = direct(sample, 2, regression);
    Fit fw = dravik3::fit(data, Model::weibull2, o);
    EXPECT_SAME_BITS(fw.parameter("scale"), w.first);
    EXPECT_SAME_BITS(fw.parameter("shape"), w.second);
    EXPECT_SAME_BITS(fw.r, w.r);
    for (std::size_t i = 0; i < percents.size(); ++i)
        EXPECT_SAME_BITS(fw.b_lives[i].value, Dravik3StatFuncs::WeibullInvCDF(percents[i] / 100, w.second, w.first));

    Direct n = direct(sample, 1, regression);
    Fit fn = dravik3::fit(data, Model::normal, o);
    EXPECT_SAME_BITS(fn.parameter("mean"), n.first);
    EXPECT_SAME_BITS(fn.parameter("sd"), n.second);
    EXPECT_SAME_BITS(fn.r, n.r);
    for (std::size_t i = 0; i < percents.size(); ++i)
        EXPECT_SAME_BITS(fn.b_lives[i].value, Dravik3StatFuncs::NormalInvCDF(percents[i] / 100, n.first, n.second));

    // Log-normal: Dravik3DLL writes the mean and deviation of t; sigma and mu
    // of ln t follow from the coefficient of variation.
    Direct l = direct(sample, 3, regression);
    double cv = l.second / l.first;
    double sigma = std::sqrt(std::log1p(cv * cv));
    double mu = std::log(l.first) - sigma * sigma / 2;
    Fit fl = dravik3::fit(data, Model::lognormal, o);
    EXPECT_SAME_BITS(fl.parameter("mean"), l.first);
    EXPECT_SAME_BITS(fl.parameter("sd"), l.second);
    EXPECT_SAME_BITS(fl.parameter("sigma"), sigma);
    EXPECT_SAME_BITS(fl.parameter("mu"), mu);
    EXPECT_SAME_BITS(fl.r, l.r);
    for (std::size_t i = 0; i < percents.size(); ++i)
        EXPECT_SAME_BITS(fl.b_lives[i].value, Dravik3StatFuncs::LogNormalInvCDF(percents[i] / 100, mu, sigma));

    // Ranked together, each model keeps the numbers of its fit alone.
    std::vector<dravik3::Ranked> ranked = dravik3::fit_and_rank(
        data, {Model::weibull2, Model::weibull3, Model::exponential, Model::normal, Model::lognormal}, o,
        dravik3::Criterion::r);
    for (const dravik3::Ranked& r : ranked) {
        SCOPED_TRACE(dravik3::name_of(r.model));
        ASSERT_TRUE(r.usable) << r.problem;
        Fit alone = dravik3::fit(data, r.model, o);
        ASSERT_EQ(r.fit.parameters.size(), alone.parameters.size());
        for (std::size_t i = 0; i < alone.parameters.size(); ++i)
            EXPECT_SAME_BITS(r.fit.parameters[i].value, alone.parameters[i].value);
        for (std::size_t i = 0; i < alone.b_lives.size(); ++i)
            EXPECT_SAME_BITS(r.fit.b_lives[i].value, alone.b_lives[i].value);
        EXPECT_SAME_BITS(r.fit.r, alone.r);
        EXPECT_SAME_BITS(r.fit.loglik, alone.loglik);
        EXPECT_SAME_BITS(r.fit.anderson_darling, alone.anderson_darling);
    }
}

// The three-parameter Weibull: Dravik3DLL's Weibull fit of the sample less
// the reported location gives the reported scale, shape and r.
TEST_P(RankRegressionAsWritten, ThreeParameterWeibullAtItsLocation)
{
    const Case& c = cases[std::get<0>(GetParam())];
    Regression regression = std::get<1>(GetParam());
    SCOPED_TRACE(c.name);
    std::vector<double> sample = sample_of(c);
    Fit f = dravik3::fit(data_of(c), Model::weibull3, options_for(regression));
    double location = f.parameter("location");
    std::vector<double> shifted(sample);
    for (double& v : shifted)
        v = v > 0 ? v - location : -1.0;
    std::vector<double> ranks(sample.size());
    Dravik3MathFuncs::calcBarnerdsRanks(sample.data(), static_cast<int>(sample.size()), ranks.data());
    double scale = 0, shape = 0, r = 0;
    Dravik3MathFuncs::WeibullRRFit(regression == Regression::on_x ? 2 : 1, shifted.data(),
                                   static_cast<int>(shifted.size()), ranks.data(), &scale, &shape, &r);
    EXPECT_SAME_BITS(f.parameter("scale"), scale);
    EXPECT_SAME_BITS(f.parameter("shape"), shape);
    EXPECT_SAME_BITS(f.r, r);
    for (std::size_t i = 0; i < percents.size(); ++i)
        EXPECT_SAME_BITS(f.b_lives[i].value,
                         location + Dravik3StatFuncs::WeibullInvCDF(percents[i] / 100, shape, scale));
}

INSTANTIATE_TEST_SUITE_P(Samples, RankRegressionAsWritten,
                         ::testing::Combine(::testing::Values(0, 1, 2),
                                            ::testing::Values(Regression::on_x, Regression::on_y)));

} // namespace
