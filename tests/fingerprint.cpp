// Prints the bit patterns of many results of the library, one per line, so
// that two builds (a default and a -march=native one, say) can be compared
// bit for bit with diff.
#include <Dravik3DLL.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <random>
#include <vector>

using namespace Quorvel;

namespace {

void put(const char* what, double v)
{
    // A NaN's sign and payload are not part of a result (IEEE 754 leaves open
    // which operand's NaN an operation passes on).
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    if (std::isnan(v))
        b = 0x7ff8000000000000ULL;
    std::printf("%s %016" PRIx64 "\n", what, b);
}

} // namespace

int main()
{
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> unit(1e-9, 1.0 - 1e-9), wide(-8.0, 8.0), positive(1e-3, 500.0);
    for (int i = 0; i < 2000; ++i) {
        double p = unit(rng), x = wide(rng), t = positive(rng);
        put("NormalP", Dravik3StatFuncs::NormalP(x, 0.25, 1.5));
        put("NormalCDF", Dravik3StatFuncs::NormalCDF(x, 0.25, 1.5));
        put("NormalInvCDF", Dravik3StatFuncs::NormalInvCDF(p, 0.25, 1.5));
        put("LogNormalP", Dravik3StatFuncs::LogNormalP(t, 1.0, 0.8));
        put("LogNormalCDF", Dravik3StatFuncs::LogNormalCDF(t, 1.0, 0.8));
        put("LogNormalInvCDF", Dravik3StatFuncs::LogNormalInvCDF(p, 1.0, 0.8));
        put("ExpP", Dravik3StatFuncs::ExpP(t, 0.01));
        put("ExpCDF", Dravik3StatFuncs::ExpCDF(t, 0.01));
        put("ExpInvCDF", Dravik3StatFuncs::ExpInvCDF(p, 0.01));
        put("WeibullP", Dravik3StatFuncs::WeibullP(t, 1.7, 120.0));
        put("WeibullCDF", Dravik3StatFuncs::WeibullCDF(t, 1.7, 120.0));
        put("WeibullInvCDF", Dravik3StatFuncs::WeibullInvCDF(p, 1.7, 120.0));
        put("WeibullMean", Dravik3StatFuncs::WeibullMean(t, 0.2 + p * 5));
        put("Gammln", Dravik3StatFuncs::Gammln(t));
    }
    for (int n : {0, 1, 2, 3, 10, 257, 1000, 4099}) {
        std::weibull_distribution<double> life(1.4, 90.0);
        std::vector<double> s(static_cast<size_t>(n));
        for (auto& v : s)
            v = life(rng);
        std::sort(s.begin(), s.end());
        for (size_t i = 2; i < s.size(); i += 4)
            s[i] = -s[i];
        for (int code = 1; code <= 3; ++code)
            for (int direction = 1; direction <= 2; ++direction) {
                double a = 0, b = 0, r = 0, u = 0;
                Dravik3MathFuncs::fitDistribution(s.data(), n, code, &a, &b, &r, direction, &u);
                put("fit.first", a);
                put("fit.second", b);
                put("fit.r", r);
            }
        std::vector<double> x(static_cast<size_t>(n) + 1, 0.0);
        for (int i = 1; i <= n; ++i)
            x[static_cast<size_t>(i)] = positive(rng);
        double g[4] = {0, 0, 0, 0};
        Dravik3MathFuncs::RGrowthFit(x.data(), n, &g[0], &g[1], &g[2], &g[3]);
        for (double v : g)
            put("growth", v);
    }
    // Longer samples, so that the multi-lane quantiles and the ranks before
    // and after the first suspension are all reached: complete samples, a
    // first suspension late in the sample, ties, and suspensions at random.
    for (int n : {16, 17, 31, 33, 255, 4096, 20011}) {
        std::weibull_distribution<double> life(2.1, 40.0);
        std::uniform_int_distribution<int> pick(0, 6);
        for (int variant = 0; variant < 4; ++variant) {
            std::vector<double> s(static_cast<size_t>(n));
            for (auto& v : s)
                v = life(rng);
            std::sort(s.begin(), s.end());
            if (variant == 1)
                s[static_cast<size_t>(n) - 1 - static_cast<size_t>(n) / 5] *= -1.0;
            if (variant == 2)
                for (size_t i = 1; i < s.size(); i += 3)
                    s[i] = s[i - 1];
            if (variant == 3)
                for (auto& v : s)
                    if (pick(rng) == 0)
                        v = pick(rng) < 3 ? 0.0 : -v;
            for (int code = 1; code <= 3; ++code)
                for (int direction = 1; direction <= 2; ++direction) {
                    double a = 0, b = 0, r = 0, u = 0;
                    Dravik3MathFuncs::fitDistribution(s.data(), n, code, &a, &b, &r, direction, &u);
                    put("fit.first", a);
                    put("fit.second", b);
                    put("fit.r", r);
                }
            std::vector<double> ranks(static_cast<size_t>(n));
            Dravik3MathFuncs::calcBarnerdsRanks(s.data(), n, ranks.data());
            int m = Dravik3MathFuncs::PositiveNumber(s.data(), n);
            for (int k = 0; k < m; k += 1 + m / 64)
                put("rank", ranks[static_cast<size_t>(k)]);
        }
    }
    return 0;
}
