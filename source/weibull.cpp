// The Weibull distribution, its mean and the exported log-gamma.
#include "Dravik3DLL.h"
#include "kernels.h"

#include <cmath>

namespace Quorvel {

double detail::weibull_mean(double scale, double shape)
{
    // Computes scale * Gamma(1 + 1/shape) through logarithms, so shape 1 gives scale up to
    // rounding. A shape from -1 up to but excluding 0 makes the gammln argument zero or negative
    // and raises its domain error.
    return std::exp(gammln((1.0 / shape) + 1.0) + std::log(scale));
}

double Dravik3StatFuncs::WeibullP(double x, double shape, double scale)
{
    double u = x / scale;
    return std::exp(-std::pow(u, shape)) * (std::pow(u, shape - 1.0) * (shape / scale));
}

double Dravik3StatFuncs::WeibullCDF(double x, double shape, double scale)
{
    // x is not clamped at zero: a negative ratio with a non-integer shape makes pow return NaN.
    return 1.0 - std::exp(-std::pow(x / scale, shape));
}

double Dravik3StatFuncs::WeibullInvCDF(double p, double shape, double scale)
{
    // Solves WeibullCDF for x. With positive shape and scale, p = 0 gives zero and p = 1 gives
    // infinity.
    return std::pow(-std::log(1.0 - p), 1.0 / shape) * scale;
}

double Dravik3StatFuncs::WeibullMean(double scale, double shape)
{
    return detail::weibull_mean(scale, shape);
}

double Dravik3MathFuncs::WeibullMean(double scale, double shape)
{
    return detail::weibull_mean(scale, shape);
}

double Dravik3StatFuncs::Gammln(double x)
{
    return detail::gammln(x);
}

} // namespace Quorvel
