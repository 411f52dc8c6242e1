// The Anderson-Darling statistic of a fitted distribution against complete
// data.
#include "fit_internal.h"

#include <cmath>
#include <vector>

namespace dravik3::detail {

namespace {

// ln F(z) and ln S(z) of the standard family, from one evaluation of the
// smaller tail where the family has one (the smallest extreme value: ln S =
// -e^z, ln F = ln(1 - e^-e^z)); false for a family left to the general path.
bool log_tails(Family family, double z, double& lf, double& ls)
{
    switch (family) {
    case Family::sev: {
        const double e = std::exp(z);
        ls = -e;
        lf = std::log(-std::expm1(-e));
        return true;
    }
    case Family::normal:
        if (z < 0) {
            const double F = std_cdf(family, z);
            lf = std::log(F);
            ls = std::log1p(-F);
        } else {
            const double S = std_sf(family, z);
            ls = std::log(S);
            lf = std::log1p(-S);
        }
        return true;
    case Family::logistic: return false;
    }
    return false;
}

// The sum of the statistic over complete data in time order, read in place
// beside the likelihood's transforms of their times (taken once by the
// fit), for a likelihood fit at location 0; false (nothing summed) when the
// data or the model do not allow it.
bool sum_in_place(const Core& c, const LifeData& data, double n, double& sum)
{
    if (c.problem == nullptr && !(c.model == Model::exponential && c.source != nullptr))
        return false;
    if (c.th[2] != 0 || c.info.family == Family::logistic)
        return false;
    const std::vector<Observation>& obs = data.observations();
    const bool exponential = c.info.free == 1 && c.info.log_time;
    // The exponential needs no logarithm of the times: z = ln(t / theta) and
    // e^z = t / theta.
    const double* y = nullptr;
    if (!exponential) {
        const Groups& groups = c.prob().groups;
        y = groups.transforms();
        if (y == nullptr || groups.size() != obs.size() || (!obs.empty() && groups[0].a != obs[0].lower))
            return false;
    }
    const double mu = c.th[0];
    const double isig = std::exp(-c.th[1]);
    const double itheta = std::exp(-mu);
    double total = 0;
    double i = 0;
    double previous = -inf;
    for (std::size_t k = 0; k < obs.size(); ++k) {
        const Observation& o = obs[k];
        if (!(o.lower > previous))
            return false; // not in time order: the general path sorts them
        previous = o.lower;
        double lf = 0, ls = 0;
        if (exponential) {
            const double e = o.lower * itheta;
            ls = -e;
            lf = std::log(-std::expm1(-e));
        } else {
            log_tails(c.info.family, (y[k] - mu) * isig, lf, ls);
        }
        const double w = static_cast<double>(o.count);
        total += w * (2 * i + w) * lf + w * (2 * n - 2 * i - w) * ls;
        i += w;
    }
    sum = total;
    return true;
}

} // namespace

bool anderson_darling(const Core& c, const Fit& f, Prepared& prepared, double& a2)
{
    const LifeData& data = prepared.data();
    if (prepared.exact_failures() != data.units())
        return false;
    double n = static_cast<double>(data.units());
    double in_place = 0;
    if (sum_in_place(c, data, n, in_place)) {
        a2 = -n - in_place / n;
        return !std::isnan(a2);
    }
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
