// The Anderson-Darling statistic of a fitted distribution against complete
// data.
#include "fit_internal.h"

#include <cmath>

namespace dravik3::detail {

bool anderson_darling(const Core& c, const Fit& f, Prepared& prepared, double& a2)
{
    const LifeData& data = prepared.data();
    if (prepared.exact_failures() != data.units())
        return false;
    double n = static_cast<double>(data.units());
    // Sum over i of (2i - 1) ln F(x_i) + (2n + 1 - 2i) ln S(x_i), F by the
    // fit's own distribution function (the same bits as Fit::cdf) with its
    // parameters looked up once.
    const FitCdf cdf(f);
    double sum = 0;
    double i = 0;
    prepared.each_sorted_time([&](double t, std::int64_t count) {
        const double F = cdf(t);
        double lf = std::log(F);
        double ls;
        if (cdf.general != nullptr) {
            ls = cdf.log_sf(t);
        } else if (c.info.log_time && t - c.th[2] > 0) {
            double z = (std::log(t - c.th[2]) - c.th[0]) / std::exp(c.th[1]);
            ls = c.info.family == Family::sev ? -std::exp(z) : std::log(std_sf(c.info.family, z));
        } else {
            ls = std::log1p(-F);
        }
        double k = static_cast<double>(count);
        // i+1 .. i+k: sum of (2j - 1) = k (2i + k); sum of (2n + 1 - 2j) = k (2n - 2i - k)
        sum += k * (2 * i + k) * lf + k * (2 * n - 2 * i - k) * ls;
        i += k;
    });
    a2 = -n - sum / n;
    return !std::isnan(a2);
}

} // namespace dravik3::detail
