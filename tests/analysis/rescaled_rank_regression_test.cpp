// Rank regression of times near 1e-300 or 1e300: Dravik3DLL's fits of the
// sample brought near 1 by a power of two, given back, with their B lives
// Dravik3DLL's quantiles at the parameters given back, bit for bit.
#include "../support/bits.h"

#include "dravik3/fit.h"

#include <Dravik3DLL.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace {

using Quorvel::Dravik3MathFuncs;
using Quorvel::Dravik3StatFuncs;

using dravik3_test::bits;

#define EXPECT_SAME_BITS(a, b) EXPECT_EQ(bits(a), bits(b)) << #a << " = " << (a) << ", " << #b << " = " << (b)

const dravik3::Ranked& ranked(const std::vector<dravik3::Ranked>& set, dravik3::Model m)
{
    for (const dravik3::Ranked& r : set)
        if (r.model == m)
            return r;
    throw std::runtime_error("model not fitted");
}

struct Extreme {
    const char* name;
    double factor;
};

class RescaledRankRegression : public ::testing::TestWithParam<Extreme> {};

TEST_P(RescaledRankRegression, IsDravik3DllOnTheRescaledSampleScaledBack)
{
    // Ball-bearing lives (Lieblein and Zelen, 1956), the first ten, with a
    // suspension, times the factor.
    const std::vector<double> lives = {17.88, 28.92, 33.00, 41.52, 42.12, 45.60, 48.48, 51.84, 51.96, 54.12};
    dravik3::LifeData data;
    std::vector<double> sample;
    for (std::size_t i = 0; i < lives.size(); ++i) {
        double t = lives[i] * GetParam().factor;
        bool failed = i != 4;
        if (failed)
            data.add_failure(t);
        else
            data.add_suspension(t);
        sample.push_back(failed ? t : -t);
    }
    struct {
        std::vector<dravik3::Model> models;
        dravik3::FitOptions options;
    } choice;
    choice.models = {dravik3::Model::weibull2, dravik3::Model::normal, dravik3::Model::lognormal};
    choice.options.b_percent = {1, 10, 50};
    const std::vector<dravik3::Ranked> set =
        dravik3::fit_and_rank(data, choice.models, choice.options, dravik3::Criterion::r);
    // The working scale: the largest time brought near 1 by a power of two.
    const int e = std::ilogb(lives.back() * GetParam().factor);
    std::vector<double> scaled(sample);
    for (double& v : scaled)
        v = std::ldexp(v, -e);
    auto direct = [&](int code, double& first, double& second, double& r) {
        std::vector<double> s(scaled);
        double unused = 0;
        Dravik3MathFuncs::fitDistribution(s.data(), static_cast<int>(s.size()), code, &first, &second, &r, 2, &unused);
    };
    double first = 0, second = 0, r = 0;

    // The Weibull line of ln t: on the sample as it is, its sums of squares
    // would lose digits to the offset of ln t (-690 or +690).
    const dravik3::Fit& w = ranked(set, dravik3::Model::weibull2).fit;
    direct(2, first, second, r);
    EXPECT_SAME_BITS(w.parameter("scale"), std::ldexp(first, e));
    EXPECT_SAME_BITS(w.parameter("shape"), second);
    EXPECT_SAME_BITS(w.r, r);
    double scale = std::ldexp(first, e);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_SAME_BITS(w.b_lives[i].value,
                         Dravik3StatFuncs::WeibullInvCDF(choice.options.b_percent[i] / 100, second, scale));

    const dravik3::Fit& n = ranked(set, dravik3::Model::normal).fit;
    direct(1, first, second, r);
    EXPECT_SAME_BITS(n.parameter("mean"), std::ldexp(first, e));
    EXPECT_SAME_BITS(n.parameter("sd"), std::ldexp(second, e));
    double mean = std::ldexp(first, e), sd = std::ldexp(second, e);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_SAME_BITS(n.b_lives[i].value,
                         Dravik3StatFuncs::NormalInvCDF(choice.options.b_percent[i] / 100, mean, sd));

    // Log-normal: mu of the rescaled fit moved by e ln 2; the B lives are the
    // quantiles there (not the rescaled B lives times 2^e).
    const dravik3::Fit& l = ranked(set, dravik3::Model::lognormal).fit;
    direct(3, first, second, r);
    double cv = second / first;
    double sigma = std::sqrt(std::log1p(cv * cv));
    double mu = std::log(first) - sigma * sigma / 2 + e * std::log(2.0);
    EXPECT_SAME_BITS(l.parameter("mean"), std::ldexp(first, e));
    EXPECT_SAME_BITS(l.parameter("sd"), std::ldexp(second, e));
    EXPECT_SAME_BITS(l.parameter("sigma"), sigma);
    EXPECT_SAME_BITS(l.parameter("mu"), mu);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_SAME_BITS(l.b_lives[i].value,
                         Dravik3StatFuncs::LogNormalInvCDF(choice.options.b_percent[i] / 100, mu, sigma));
}

INSTANTIATE_TEST_SUITE_P(Times, RescaledRankRegression,
                         ::testing::Values(Extreme{"tiny", 1e-300}, Extreme{"huge", 1e300}),
                         [](const ::testing::TestParamInfo<Extreme>& i) { return std::string(i.param.name); });

} // namespace
