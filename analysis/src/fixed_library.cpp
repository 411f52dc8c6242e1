// The fixed library's sample form and median ranks.
#include "fixed_library.h"

#include "fit_internal.h"

#include "dravik3/error.h"
#include "platform_services.h"

#include <Dravik3DLL.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace dravik3::detail::fixed {

int count_of(std::int64_t units, const char* what)
{
    if (units > max_units)
        throw InvalidData(std::string(what) + " takes at most " + std::to_string(max_units) + " units",
                          Reason{ErrorCode::too_many_units, {{"limit", static_cast<double>(max_units), ""}}});
    return static_cast<int>(units);
}

Sample sample_of(const LifeData& data, const char* what)
{
    if (!data.right_censored_only()) {
        const std::int64_t left = data.left_censored(), interval = data.interval_censored();
        throw InvalidData(std::string(what) + " takes exact failures and suspensions only; these data hold " +
                              std::to_string(left) + " left-censored and " + std::to_string(interval) +
                              " interval-censored units: use maximum likelihood",
                          Reason{ErrorCode::censoring_not_supported,
                                 {{"left", static_cast<double>(left), ""},
                                  {"interval", static_cast<double>(interval), ""}}});
    }
    const int units = count_of(data.units(), what);
    for (const Observation& o : data.observations())
        if (o.censoring == Censoring::exact && o.lower <= 0)
            throw InvalidData(std::string(what) + " needs failure times above 0 (a failure at time 0 was given)",
                              Reason{ErrorCode::failure_at_zero, {}});
    // In the fits' order (by time, a failure before a suspension at the same
    // time), sorted by radix when the data are not in it already.
    LifeData storage;
    const std::vector<Observation>& obs = canonical(data, storage).observations();
    Sample s;
    s.values.reserve(static_cast<std::size_t>(units));
    advise_large_pages(s.values);
    for (const Observation& o : obs) {
        double v = o.censoring == Censoring::exact ? o.lower : -o.lower;
        if (o.count == 1)
            s.values.push_back(v);
        else
            s.values.insert(s.values.end(), static_cast<std::size_t>(o.count), v);
        if (o.censoring == Censoring::exact)
            s.failures += static_cast<int>(o.count);
    }
    s.n = units;
    return s;
}

std::vector<double> median_ranks(Sample& sample)
{
    std::vector<double> ranks(static_cast<std::size_t>(sample.failures));
    Quorvel::Dravik3MathFuncs::calcBarnerdsRanks(sample.values.data(), sample.n, ranks.data());
    return ranks;
}

double weibull_quantile(double p, double shape, double scale)
{
    if (p < accurate_quantile_below)
        return std::pow(-std::log1p(-p), 1 / shape) * scale;
    return Quorvel::Dravik3StatFuncs::WeibullInvCDF(p, shape, scale);
}

double exponential_quantile(double p, double rate)
{
    if (p < accurate_quantile_below)
        return -(std::log1p(-p) / rate);
    return Quorvel::Dravik3StatFuncs::ExpInvCDF(p, rate);
}

} // namespace dravik3::detail::fixed
