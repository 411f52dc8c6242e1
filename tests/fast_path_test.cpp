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

// Rank regression written out one element at a time.
Result plain_fit(Kind kind, int direction, std::vector<double>& sample, const std::vector<double>& ranks)
{
    int n = static_cast<int>(sample.size());
    std::vector<double> x(sample.size()), y(sample.size());
    int m = Dravik3MathFuncs::GetPositiveElement(sample.data(), n, x.data());
    for (int i = 0; i < m; ++i) {
        double F = ranks[static_cast<size_t>(i)];
        y[i] = kind == Kind::weibull ? std::log(-std::log(1.0 - F)) : Dravik3StatFuncs::NormalInvCDF(F, 0.0, 1.0);
        if (kind != Kind::normal)
            x[i] = std::log(x[i]);
    }
    double a, b, r;
    Dravik3MathFuncs::calcLeastSquaresAndCorrelation(direction, x.data(), y.data(), m, &a, &b, &r);
    Result out;
    bool on_x = direction == 2;
    if (kind == Kind::weibull) {
        out.first = on_x ? std::exp(a) : std::exp(-a / b);
        out.second = on_x ? 1.0 / b : b;
    } else {
        out.first = on_x ? a : -a / b;
        out.second = on_x ? b : 1.0 / b;
    }
    out.r = r;
    if (kind == Kind::lognormal) {
        double sigma = out.second, mu = out.first;
        out.first = std::exp((sigma * 0.5) * sigma + mu);
        out.second = std::sqrt(std::exp((mu + mu) + sigma * sigma) * (std::exp(sigma * sigma) - 1.0));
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
