// A small host of the library: a table of distribution values, and one
// rank-regression analysis end to end.
#include <Dravik3DLL.h>

#include <cstdio>
#include <vector>

using Quorvel::Dravik3MathFuncs;
using Quorvel::Dravik3StatFuncs;

// The fit takes the raw sample and not the ranks computed here, which serve only for the printed
// list. The calls return their results through pointers, so the arrays and variables must exist
// beforehand.
int main()
{
    std::printf("%8s %14s %14s %14s %14s\n", "x", "NormalP", "NormalCDF", "LogNormalCDF", "WeibullCDF");
    // Steps of 0.5 are exact in binary, so this prints six rows, from 0.5 to 3.0.
    for (double x = 0.5; x <= 3.01; x += 0.5)
        std::printf("%8.2f %14.10f %14.10f %14.10f %14.10f\n", x, Dravik3StatFuncs::NormalP(x, 1.0, 0.5),
                    Dravik3StatFuncs::NormalCDF(x, 1.0, 0.5), Dravik3StatFuncs::LogNormalCDF(x, 0.0, 0.5),
                    Dravik3StatFuncs::WeibullCDF(x, 2.0, 1.5));

    std::printf("\n%8s %14s %14s\n", "p", "NormalInvCDF", "ExpInvCDF");
    for (double p : {0.01, 0.1, 0.5, 0.9, 0.99})
        std::printf("%8.2f %14.10f %14.10f\n", p, Dravik3StatFuncs::NormalInvCDF(p, 0.0, 1.0),
                    Dravik3StatFuncs::ExpInvCDF(p, 0.5));

    // Ten units on test: eight failures and two suspensions (negative
    // entries), in ascending order of time.
    std::vector<double> sample = {16, 34, -45, 53, 75, 93, -110, 120, 150, 191};
    // One slot per unit is more than enough, since ranks are read back for failures only.
    std::vector<double> ranks(sample.size());
    Dravik3MathFuncs::calcBarnerdsRanks(sample.data(), static_cast<int>(sample.size()), ranks.data());
    double scale = 0, shape = 0, r = 0, unused = 0;
    // The first 2 selects the Weibull distribution, the second the regression on X named in the
    // heading below.
    Dravik3MathFuncs::fitDistribution(sample.data(), static_cast<int>(sample.size()), 2, &scale, &shape, &r, 2,
                                      &unused);
    std::printf("\nWeibull rank regression on X of 8 failures and 2 suspensions:\n");
    std::printf("  median ranks:");
    // Ranks are packed by failure, not by position in the sample: ranks[2] belongs to 53, the
    // third failure, although 53 is at index 3.
    int failures = Dravik3MathFuncs::PositiveNumber(sample.data(), static_cast<int>(sample.size()));
    for (int i = 0; i < failures; ++i)
        std::printf(" %.4f", ranks[i]);
    std::printf("\n  scale (eta) = %.6g, shape (beta) = %.6g, r = %.6f\n", scale, shape, r);
    std::printf("  mean life = %.6g\n", Dravik3StatFuncs::WeibullMean(scale, shape));
    return 0;
}
