// Links against an installed or embedded Dravik3DLL and checks one result of
// each kind: a value, a fit and a failure report.
#include <Dravik3DLL.h>

#include <cmath>
#include <cstdio>
#include <new>
#include <string>

int main()
{
    using namespace Quorvel;
    double cdf = Dravik3StatFuncs::NormalCDF(1.0, 0.0, 1.0);
    double sample[] = {10, -20, 30, 40};
    double eta = 0, beta = 0, r = 0, unused = 0;
    Dravik3MathFuncs::fitDistribution(sample, 4, 2, &eta, &beta, &r, 1, &unused);
    bool reported = false;
    try {
        Dravik3MathFuncs::calcBarnerdsRanks(sample, -1, sample);
    } catch (const std::bad_alloc& e) {
        reported = std::string(e.what()) == "bad allocation";
    }
    std::printf("NormalCDF(1) = %.15f, eta = %.4f, beta = %.5f, report %s\n", cdf, eta, beta,
                reported ? "caught" : "missing");
    bool ok = std::fabs(cdf - 0.841344746068543) < 1e-15 && std::fabs(eta - 35.3320) < 1e-4 && reported;
    return ok ? 0 : 1;
}
