// The fits evaluate many elements at once; their results must be the bits of
// a plain evaluation, element by element, with the single-value operations
// (every NaN counting as one value: see value_bits).
#include "support/host_view.h"

#include <Dravik3DLL.h>

#include <algorithm>
#include <limits>
#include <random>
#include <vector>

using namespace dravik3_test;
using Quorvel::Dravik3MathFuncs;
using Quorvel::Dravik3StatFuncs;

namespace {

enum class Kind { normal, weibull, lognormal };

struct Result {
    double first, second, r;
};

// The rank-regression fit by its definition, one element at a time: the
// failures compacted by GetPositiveElement, each put on the fit's axes (time
// axis t, ln t or ln t; rank axis the standard normal quantile by the public
// NormalInvCDF, or ln(-ln(1 - F)) for the Weibull fit), the line by the public
// calcLeastSquaresAndCorrelation, and the parameters read off the line. The
// last step is written from the models, not from the library's text:
//   normal, log-normal  t' = mu + sigma z;   Weibull  z = shape (ln t - ln scale)
// so a line z = a + b t' (direction 1) gives mu = -a/b, sigma = 1/b,
// shape = b, scale = e^(-a/b), and a line t' = a + b z (direction 2) gives
// mu = a, sigma = b, scale = e^a, shape = 1/b. The log-normal fit reports the
// mean e^(mu + sigma^2/2) and the standard deviation
// sqrt(e^(2 mu + sigma^2) (e^(sigma^2) - 1)) of the time itself. Halving,
// doubling and the order of the operands of + and * are exact, so these give
// the bits of any evaluation with the same roundings.
Result plain_fit(Kind kind, int direction, std::vector<double>& sample, const std::vector<double>& ranks)
{
    int n = static_cast<int>(sample.size());
    std::vector<double> t(sample.size()), z(sample.size());
    int m = Dravik3MathFuncs::GetPositiveElement(sample.data(), n, t.data());
    for (size_t i = 0; i < static_cast<size_t>(m); ++i) {
        double F = ranks[i];
        z[i] = kind == Kind::weibull ? std::log(-std::log(1.0 - F)) : Dravik3StatFuncs::NormalInvCDF(F, 0.0, 1.0);
        if (kind != Kind::normal)
            t[i] = std::log(t[i]);
    }
    double a, b, r;
    Dravik3MathFuncs::calcLeastSquaresAndCorrelation(direction, t.data(), z.data(), m, &a, &b, &r);
    Result out;
    out.r = r;
    if (direction == 2) {
        out.first = kind == Kind::weibull ? std::exp(a) : a; // scale or mu
        out.second = kind == Kind::weibull ? 1.0 / b : b;    // shape or sigma
    } else {
        double location = -a / b;
        out.first = kind == Kind::weibull ? std::exp(location) : location;
        out.second = kind == Kind::weibull ? b : 1.0 / b;
    }
    if (kind == Kind::lognormal) {
        double mu = out.first, sigma = out.second, variance = sigma * sigma;
        out.first = std::exp(mu + variance / 2);
        out.second = std::sqrt(std::exp(2 * mu + variance) * (std::exp(variance) - 1.0));
    }
    return out;
}

std::vector<double> random_sample(std::mt19937_64& rng, int n)
{
    std::weibull_distribution<double> life(0.5 + (rng() % 40) / 10.0, 1.0 + static_cast<double>(rng() % 1000));
    std::vector<double> s(static_cast<size_t>(n));
    for (auto& v : s)
        v = life(rng);
    std::sort(s.begin(), s.end());
    const double specials[] = {0.0, -0.0, -1.0, std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::infinity(),
                               1e300, 1e-300, -std::numeric_limits<double>::infinity()};
    for (auto& v : s) {
        unsigned roll = static_cast<unsigned>(rng() % 100);
        if (roll < 20)
            v = -v; // a suspension
        else if (roll < 23)
            v = specials[rng() % (sizeof specials / sizeof specials[0])];
    }
    return s;
}

TEST(FastPaths, FitsEqualThePlainEvaluationBitForBit)
{
    std::mt19937_64 rng(20261222);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int checked = 0;
    for (int trial = 0; trial < 400; ++trial) {
        int n = trial < 40 ? trial : static_cast<int>(rng() % 3000);
        std::vector<double> sample = random_sample(rng, n);
        std::vector<double> median(sample.size() + 1), own(sample.size() + 1);
        Dravik3MathFuncs::calcBarnerdsRanks(sample.data(), n, median.data());
        // Caller ranks: anywhere in (0, 1), extremes included.
        for (auto& p : own) {
            unsigned roll = static_cast<unsigned>(rng() % 50);
            p = roll == 0   ? std::numeric_limits<double>::denorm_min()
                : roll == 1 ? std::nextafter(1.0, 0.0)
                : roll == 2 ? 0.5
                            : std::max(unit(rng), 1e-300);
        }
        for (const std::vector<double>* ranks : {&median, &own})
            for (Kind kind : {Kind::normal, Kind::weibull, Kind::lognormal})
                for (int direction : {1, 2}) {
                    std::vector<double> s = sample;
                    Result expected = plain_fit(kind, direction, s, *ranks);
                    double a, b, r;
                    auto fit = kind == Kind::normal    ? Dravik3MathFuncs::NormalRRFit
                               : kind == Kind::weibull ? Dravik3MathFuncs::WeibullRRFit
                                                       : Dravik3MathFuncs::LogNormalRRFit;
                    fit(direction, sample.data(), n, const_cast<double*>(ranks->data()), &a, &b, &r);
                    ASSERT_EQ(value_bits(a), value_bits(expected.first)) << "n=" << n << " trial " << trial;
                    ASSERT_EQ(value_bits(b), value_bits(expected.second)) << "n=" << n << " trial " << trial;
                    ASSERT_EQ(value_bits(r), value_bits(expected.r)) << "n=" << n << " trial " << trial;
                    ++checked;
                }
    }
    EXPECT_EQ(checked, 400 * 12);
}

TEST(FastPaths, DomainErrorOfTheFirstBadRankAfterAnyBlock)
{
    // A bad caller rank deep in a sample is reported as the single-value
    // operation reports it, and no slot is written.
    for (int position : {0, 7, 8, 9, 255, 256, 1000, 1999}) {
        std::vector<double> sample(2000), ranks(2000);
        for (int i = 0; i < 2000; ++i) {
            sample[static_cast<size_t>(i)] = i + 1.0;
            ranks[static_cast<size_t>(i)] = (i + 0.7) / 2000.4;
        }
        ranks[static_cast<size_t>(position)] = 1.0;
        ranks[1999 - static_cast<size_t>(position) / 2] = 0.0; // later or same position: not the one reported
        if (1999 - position / 2 < position)
            ranks[1999 - static_cast<size_t>(position) / 2] = 0.5;
        double a = -1, b = -1, r = -1;
        Outcome o = run_as_host([&] { Dravik3MathFuncs::NormalRRFit(2, sample.data(), 2000, ranks.data(), &a, &b, &r); });
        Outcome single = run_as_host([] { Dravik3StatFuncs::NormalInvCDF(1.0, 0.0, 1.0); });
        expect_domain_error(o, "bad p in Normaldist", "erf.cpp");
        EXPECT_EQ(o.out, single.out) << "at " << position;
        EXPECT_EQ(a, -1);
        EXPECT_EQ(b, -1);
        EXPECT_EQ(r, -1);
    }
}

} // namespace
