/*
 * Hands samples to Dravik3MathFuncs and packs what comes back into plain structs for plotting and
 * printing. The rank path sizes its buffers for the whole sample and cuts them afterwards. The
 * growth path copies its input, runs the fit, derives the MTBF at the total time and throws
 * DataError rather than return a figure that is not finite.
 */
#include "analysis.h"

#include "tool_errors.h"

#include <Dravik3DLL.h>

#include <algorithm>
#include <cmath>
#include <utility>

using Quorvel::Dravik3MathFuncs;

namespace dravik3_tool {

const char* name_of(Distribution d)
{
    switch (d) {
    case Distribution::weibull: return "weibull";
    case Distribution::normal: return "normal";
    default: return "lognormal";
    }
}

const char* title_of(Distribution d)
{
    switch (d) {
    case Distribution::weibull: return "Weibull";
    case Distribution::normal: return "Normal";
    default: return "Log-normal";
    }
}

PlotPoints median_rank_points(std::vector<double>& sample)
{
    int n = static_cast<int>(sample.size());
    PlotPoints p;
    p.times.resize(sample.size());
    p.ranks.resize(sample.size());
    // The count m returned here sets the final length of both vectors, so times and ranks end up
    // equally long.
    int m = Dravik3MathFuncs::GetPositiveElement(sample.data(), n, p.times.data());
    Dravik3MathFuncs::calcBarnerdsRanks(sample.data(), n, p.ranks.data());
    p.times.resize(static_cast<std::size_t>(m));
    p.ranks.resize(static_cast<std::size_t>(m));
    return p;
}

Growth fit_growth(const std::vector<double>& x)
{
    Growth g;
    g.failures = static_cast<int>(x.size());
    // The values sit from index 1 on, with a zero in slot 0, while the count passed leaves that
    // extra slot out.
    std::vector<double> indexed(x.size() + 1, 0.0);
    std::copy(x.begin(), x.end(), indexed.begin() + 1);
    Dravik3MathFuncs::RGrowthFit(indexed.data(), g.failures, &g.mtbf_at_unit_time, &g.slope, &g.lambda, &g.beta);
    if (!std::isfinite(g.slope) || !std::isfinite(g.mtbf_at_unit_time))
        throw DataError("the growth fit is degenerate (the cumulative times do not spread out)");
    g.intercept = std::log(g.mtbf_at_unit_time);
    double T = 0;
    for (double xi : x) {
        T += xi;
        g.cumulative_times.push_back(T);
    }
    g.cumulative_mtbf = g.mtbf_at_unit_time * std::pow(T, g.slope);
    // A slope of 0.5 doubles the cumulative value; a slope of 1 divides by zero, which the finite
    // check below turns into a DataError.
    g.instantaneous_mtbf = g.cumulative_mtbf / (1 - g.slope);
    // Times of wildly different size give a line whose values overflow;
    // none of them is a result to print.
    const std::pair<const char*, double> results[] = {
        {"intercept", g.intercept}, {"lambda", g.lambda}, {"beta", g.beta},
        {"cumulative MTBF", g.cumulative_mtbf}, {"instantaneous MTBF", g.instantaneous_mtbf}};
    for (const auto& [name, value] : results)
        if (!std::isfinite(value))
            throw DataError(std::string("the growth fit gives no finite ") + name +
                            " for these times (they span too wide a range for a power law)");
    return g;
}

} // namespace dravik3_tool
