// What the fits take in memory, from the size of the data: the figures
// follow the arrays the fits hold (see prepared.cpp, rank_regression.cpp,
// likelihood.h, median_ranks.cpp, kaplan_meier.cpp).
#include "dravik3/fit.h"

#include "fit_internal.h"

#include <algorithm>
#include <cmath>

namespace dravik3 {

DataSize size_of(const LifeData& data)
{
    DataSize s;
    s.observations = static_cast<std::int64_t>(data.observations().size());
    s.units = data.units();
    s.complete = true;
    s.exact_and_right = true;
    for (const Observation& o : data.observations()) {
        for (double t : {o.lower, o.upper})
            if (t > 0 && std::isfinite(t)) {
                s.smallest_time = s.smallest_time == 0 ? t : std::min(s.smallest_time, t);
                s.largest_time = std::max(s.largest_time, t);
            }
        s.complete = s.complete && o.censoring == Censoring::exact;
        s.exact_and_right = s.exact_and_right && (o.censoring == Censoring::exact || o.censoring == Censoring::right);
    }
    s.in_order = detail::is_canonical(data);
    return s;
}

std::uint64_t fit_memory(const DataSize& size, const std::vector<Model>& models, const FitOptions& options,
                         bool with_ranks, bool with_kaplan_meier)
{
    const auto observations = static_cast<std::uint64_t>(std::max<std::int64_t>(size.observations, 0));
    const auto units = static_cast<std::uint64_t>(std::max<std::int64_t>(size.units, 0));
    const bool rr = options.method == Method::rank_regression;
    // Times of extreme size: a rescaled copy of the observations for the
    // models that work on a scale of their own (and, for likelihood fits,
    // that copy's groups beside those of the data as given).
    bool scaled = false;
    if (size.largest_time > 0) {
        const int high = std::ilogb(size.largest_time);
        if (high < -100 || high > 100)
            for (Model m : models)
                scaled = scaled || detail::working_scale_of(m, options.method) != detail::WorkingScale::as_given;
    }
    const std::uint64_t observation = sizeof(Observation);
    const std::uint64_t group = sizeof(detail::Group);
    std::uint64_t bytes = 0;
    // Data out of order: their copy in order.
    if (!size.in_order)
        bytes += observations * observation;
    if (scaled)
        bytes += observations * observation;
    // Complete data out of order are sorted into a copy for Anderson-Darling.
    if (size.complete)
        bytes += observations * sizeof(std::pair<double, std::int64_t>);
    if (rr) {
        // The sample (a double a unit), and the largest set one fit holds at
        // a time beside it: the three-parameter Weibull fit's ranks, working
        // copy and Dravik3DLL's two arrays of its line fit, or the
        // exponential fit's ranks and times with Dravik3DLL's two arrays of
        // its ranks (four doubles a unit); a fit that runs short of memory
        // beside others is made again alone.
        bytes += units * 8 + units * 32;
    } else {
        // One model family's groups of transformed times at a time (for
        // exact failures and suspensions, one transform an observation read
        // beside the data set), and for the three-parameter Weibull fit the
        // logarithms of its search.
        bytes += observations * (size.exact_and_right ? sizeof(double) : group) * (scaled ? 2 : 1);
        if (std::find(models.begin(), models.end(), Model::weibull3) != models.end())
            bytes += observations * sizeof(double);
    }
    if (with_ranks)
        // A sample of its own, Dravik3DLL's three arrays of ranks, and the
        // ranked units handed back.
        bytes += units * 8 + units * 24 + units * sizeof(RankedUnit);
    if (with_kaplan_meier)
        bytes += observations * (24 + sizeof(KaplanMeierStep));
    return bytes;
}

} // namespace dravik3
