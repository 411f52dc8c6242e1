// Prints the bit patterns of many results of the library, one result per
// line: the operation, its inputs, the result's bits (every NaN as one NaN).
//
//     NormalCDF x=-0x1.5a8p+2 0x3e8a6c3d5f0e2a11
//
// The inputs are made with integer arithmetic and exact or correctly rounded
// double operations only (a fixed Mersenne Twister, its draws scaled), so the
// list asks the same questions on every C and C++ run time; only the library
// answers them. tests/golden/fingerprint.txt holds the accepted answers and
// dravik3_fingerprint_compare compares a list with it (or two builds' lists
// with each other).
#include "support/bits.h"

#include <Dravik3DLL.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

using namespace Quorvel;
using dravik3_test::value_bits;

namespace {

void put(const std::string& what, double v)
{
    std::printf("%s %016" PRIx64 "\n", what.c_str(), value_bits(v));
}

std::string hex(double v)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%a", v);
    return buf;
}

// Uniform in [0, 1) from the top 53 bits of a draw: exact.
class Draws {
public:
    double unit() { return static_cast<double>(rng_() >> 11) * 0x1p-53; }
    double between(double low, double high) { return low + unit() * (high - low); }

private:
    std::mt19937_64 rng_{42};
};

// A sample of n lifetimes in increasing order, every fourth from the third
// on made a suspension.
std::vector<double> life_sample(Draws& draws, int n)
{
    std::vector<double> s(static_cast<std::size_t>(n));
    for (auto& v : s)
        v = draws.between(0.5, 400.0);
    std::sort(s.begin(), s.end());
    for (std::size_t i = 2; i < s.size(); i += 4)
        s[i] = -s[i];
    return s;
}

// fitDistribution of every code in both directions: its three outputs.
void put_fit_distribution(std::vector<double>& s, const std::string& sample)
{
    const char* names[] = {"", "normal", "Weibull", "log-normal"};
    const int n = static_cast<int>(s.size());
    for (int code = 1; code <= 3; ++code)
        for (int direction = 1; direction <= 2; ++direction) {
            double a = 0, b = 0, r = 0, u = 0;
            Dravik3MathFuncs::fitDistribution(s.data(), n, code, &a, &b, &r, direction, &u);
            std::string what =
                "fitDistribution" + sample + " " + names[code] + " direction=" + std::to_string(direction);
            put(what + " first", a);
            put(what + " second", b);
            put(what + " correlation", r);
        }
}

} // namespace

int main()
{
    using S = Dravik3StatFuncs;
    using M = Dravik3MathFuncs;
    Draws draws;
    for (int i = 0; i < 1000; ++i) {
        double p = draws.between(1e-9, 1.0 - 1e-9), x = draws.between(-8.0, 8.0), t = draws.between(1e-3, 500.0);
        double shape = 0.2 + p * 5;
        std::string at_x = " x=" + hex(x), at_p = " p=" + hex(p), at_t = " x=" + hex(t);
        put("NormalP" + at_x, S::NormalP(x, 0.25, 1.5));
        put("NormalCDF" + at_x, S::NormalCDF(x, 0.25, 1.5));
        put("NormalInvCDF" + at_p, S::NormalInvCDF(p, 0.25, 1.5));
        put("LogNormalP" + at_t, S::LogNormalP(t, 1.0, 0.8));
        put("LogNormalCDF" + at_t, S::LogNormalCDF(t, 1.0, 0.8));
        put("LogNormalInvCDF" + at_p, S::LogNormalInvCDF(p, 1.0, 0.8));
        put("ExpP" + at_t, S::ExpP(t, 0.01));
        put("ExpCDF" + at_t, S::ExpCDF(t, 0.01));
        put("ExpInvCDF" + at_p, S::ExpInvCDF(p, 0.01));
        put("WeibullP" + at_t, S::WeibullP(t, 1.7, 120.0));
        put("WeibullCDF" + at_t, S::WeibullCDF(t, 1.7, 120.0));
        put("WeibullInvCDF" + at_p, S::WeibullInvCDF(p, 1.7, 120.0));
        put("WeibullMean scale=" + hex(t) + " shape=" + hex(shape), S::WeibullMean(t, shape));
        put("Gammln" + at_t, S::Gammln(t));
    }
    for (int n : {0, 1, 2, 3, 10, 257, 1000, 4099}) {
        std::vector<double> s = life_sample(draws, n);
        const std::string sample = " n=" + std::to_string(n);
        put_fit_distribution(s, sample);

        std::vector<double> ranks(s.size() + 1, 0.0);
        M::calcBarnerdsRanks(s.data(), n, ranks.data());
        int m = M::PositiveNumber(s.data(), n);
        // Every rank of the small samples, a spread of those of the large.
        int stride = m > 300 ? 13 : 1;
        for (int k = 0; k < m; k += stride)
            put("calcBarnerdsRanks" + sample + " k=" + std::to_string(k), ranks[static_cast<std::size_t>(k)]);
        using RRFit = void (*)(int, double*, int, double*, double*, double*, double*);
        const RRFit fits[] = {M::NormalRRFit, M::WeibullRRFit, M::LogNormalRRFit};
        const char* fit_calls[] = {"NormalRRFit", "WeibullRRFit", "LogNormalRRFit"};
        for (int f = 0; f < 3; ++f)
            for (int direction = 1; direction <= 2; ++direction) {
                double a = 0, b = 0, r = 0;
                fits[f](direction, s.data(), n, ranks.data(), &a, &b, &r);
                std::string what = std::string(fit_calls[f]) + sample + " direction=" + std::to_string(direction);
                put(what + " first", a);
                put(what + " second", b);
                put(what + " correlation", r);
            }

        std::vector<double> X(s.size()), Y(s.size());
        for (std::size_t i = 0; i < s.size(); ++i) {
            X[i] = draws.between(-3.0, 7.0);
            Y[i] = X[i] * 0.75 + draws.between(-1.0, 1.0);
        }
        for (int direction = 1; direction <= 2; ++direction) {
            double a = 0, b = 0, r = 0;
            M::calcLeastSquaresAndCorrelation(direction, X.data(), Y.data(), n, &a, &b, &r);
            std::string what = "calcLeastSquaresAndCorrelation" + sample + " direction=" + std::to_string(direction);
            put(what + " intercept", a);
            put(what + " slope", b);
            put(what + " correlation", r);
        }

        std::vector<double> x(static_cast<std::size_t>(n) + 1, 0.0);
        for (int i = 1; i <= n; ++i)
            x[static_cast<std::size_t>(i)] = draws.between(1e-3, 500.0);
        double g[4] = {0, 0, 0, 0};
        M::RGrowthFit(x.data(), n, &g[0], &g[1], &g[2], &g[3]);
        const char* outputs[] = {"mtbfAtUnitTime", "slope", "lambda", "beta"};
        for (int k = 0; k < 4; ++k)
            put("RGrowthFit" + sample + " " + outputs[k], g[k]);
    }
    // Longer samples, so that the wide quantile lanes and the median ranks
    // before and after the first suspension are all reached: complete
    // samples, one suspension late in the sample, ties, and suspensions
    // (some at time zero) at random.
    const char* variants[] = {"complete", "late suspension", "ties", "random suspensions"};
    for (int n : {16, 17, 31, 33, 255, 4096, 20011}) {
        for (int variant = 0; variant < 4; ++variant) {
            std::vector<double> s(static_cast<std::size_t>(n));
            for (auto& v : s)
                v = draws.between(0.5, 400.0);
            std::sort(s.begin(), s.end());
            const std::size_t size = s.size();
            if (variant == 1)
                s[size - 1 - size / 5] = -s[size - 1 - size / 5];
            if (variant == 2)
                for (std::size_t i = 1; i < size; i += 3)
                    s[i] = s[i - 1];
            if (variant == 3)
                for (auto& v : s) {
                    double u = draws.unit();
                    if (u < 1.0 / 14)
                        v = 0.0;
                    else if (u < 1.0 / 7)
                        v = -v;
                }
            const std::string sample = " n=" + std::to_string(n) + " " + variants[variant];
            put_fit_distribution(s, sample);
            std::vector<double> ranks(size, 0.0);
            M::calcBarnerdsRanks(s.data(), n, ranks.data());
            int m = M::PositiveNumber(s.data(), n);
            for (int k = 0; k < m; k += 1 + m / 64)
                put("calcBarnerdsRanks" + sample + " k=" + std::to_string(k), ranks[static_cast<std::size_t>(k)]);
        }
    }
    return 0;
}
