// The plot model: what the probability plot and the growth plot show, taken
// from the fit reports (the points at their median ranks, one fitted line
// per paper with its legend and band, the Kaplan-Meier steps; the growth
// points, the Duane line and the Crow-AMSAA curves). plot.cpp draws it.
#include "plot_model.h"

#include "report_text.h"

#include <dravik3/fit.h>
#include <dravik3/growth.h>
#include <dravik3/nonparametric.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace dravik3_tool {
namespace {

using report_text::g;

std::vector<std::string> legend_lines(const dravik3::Fit& f)
{
    std::vector<std::string> lines;
    auto add = [&](const char* label, double v) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "%s = %.6g", label, v);
        lines.emplace_back(buf);
    };
    // Each parameter the model table gives a legend label, in the fit's order.
    const dravik3::ModelInfo& info = dravik3::info_of(f.model);
    for (const dravik3::Estimate& e : f.parameters) {
        const dravik3::ParameterInfo* p = info.parameter(e.name);
        if (p != nullptr && *p->legend != '\0')
            add(p->legend, e.value);
    }
    if (f.method == dravik3::Method::rank_regression)
        add("r\xc2\xb2", f.r * f.r);
    else
        add("log-likelihood", f.loglik);
    return lines;
}

// Times for a band: log-spaced over the data's range and a little beyond.
std::vector<double> band_times(const dravik3::LifeData& data)
{
    double low = std::numeric_limits<double>::infinity(), high = 0;
    for (const dravik3::Observation& o : data.observations())
        for (double t : {o.lower, o.upper})
            if (t > 0 && std::isfinite(t)) {
                low = std::min(low, t);
                high = std::max(high, t);
            }
    std::vector<double> times;
    if (!(low <= high))
        return times;
    double a = std::log(low) - 0.7, b = std::log(high) + 0.7;
    const int n = 80;
    for (int i = 0; i <= n; ++i)
        times.push_back(std::exp(a + (b - a) * i / n));
    return times;
}

// Left- and interval-censored units have no place in the order of median
// ranks. Turnbull's estimate knows F at the ends of its innermost intervals:
// each is a point at its upper end (those at F = 1, or at an infinite end,
// lie off the paper). Its self-consistency iteration takes time of the order
// of the rows times the innermost intervals a step, for up to 10^5 steps: a
// plot draws it for data of at most turnbull_rows rows (seconds at most).
constexpr std::size_t turnbull_rows = 1000;

void turnbull_points(PlotSample& p, const dravik3::LifeData& data)
{
    const std::size_t rows = data.observations().size();
    if (rows > turnbull_rows) {
        p.points_label = "no points: Turnbull's estimate is drawn for at most " + std::to_string(turnbull_rows) +
                         " rows of data, these have " + std::to_string(rows) +
                         " (dravik3 nonparametric gives it); fitted line only";
        return;
    }
    try {
        const dravik3::TurnbullEstimate t = dravik3::turnbull(data);
        std::size_t off = 0;
        for (const dravik3::TurnbullInterval& i : t.intervals) {
            const double F = 1 - i.survival;
            if (std::isfinite(i.upper) && F > 0 && F < 1)
                p.failures.push_back(RankedFailure{i.upper, F, 1});
            else if (std::isfinite(i.upper) && F >= 1)
                ++off;
        }
        p.points_label = "points: Turnbull's estimate of F at the upper end of each innermost interval";
        if (off > 0)
            p.points_label += " (the last, at F = 1, lies off the paper)";
    } catch (const dravik3::NotEstimable& e) {
        p.points_label = std::string("no points: ") + e.what() + "; fitted line only";
    }
}

} // namespace

// The paper a model is drawn on, as the model table says.
Distribution paper_of(dravik3::Model m)
{
    switch (dravik3::info_of(m).paper) {
    case dravik3::Paper::weibull: return Distribution::weibull;
    case dravik3::Paper::normal: return Distribution::normal;
    case dravik3::Paper::lognormal: return Distribution::lognormal;
    case dravik3::Paper::loglogistic: return Distribution::loglogistic;
    case dravik3::Paper::gumbel: return Distribution::gumbel;
    case dravik3::Paper::gamma: return Distribution::gamma;
    }
    return Distribution::weibull;
}

void plot_points(PlotSample& p, const dravik3::LifeData& data)
{
    if (data.right_censored_only()) {
        if (data.exact_failures() > 0)
            for (const dravik3::RankedFailure& f : dravik3::median_ranks(data))
                p.failures.push_back(RankedFailure{f.time, f.median_rank, f.count});
    } else {
        p.failed = data.failures();
        turnbull_points(p, data);
        // The time axis covers the data, points or none.
        for (const dravik3::Observation& o : data.observations())
            for (double t : {o.lower, o.upper})
                if (t > 0 && std::isfinite(t)) {
                    p.time_lo = std::isnan(p.time_lo) ? t : std::min(p.time_lo, t);
                    p.time_hi = std::isnan(p.time_hi) ? t : std::max(p.time_hi, t);
                }
    }
    for (const dravik3::Observation& o : data.observations())
        if (o.censoring == dravik3::Censoring::right && o.lower > 0)
            p.suspensions.push_back(Suspension{o.lower, o.count});
}

PlotSample plot_sample(const SampleReport& s, const ReportSettings& settings, bool band, const std::string& name)
{
    PlotSample p;
    p.name = name;
    plot_points(p, s.set.data);
    std::vector<Distribution> drawn;
    std::vector<double> times = band ? band_times(s.set.data) : std::vector<double>();
    // Near the top of the double range the margin beyond the data overflows:
    // the band stops at the largest finite time.
    times.erase(std::remove_if(times.begin(), times.end(), [](double t) { return !std::isfinite(t); }), times.end());
    for (std::size_t i = 0; i < s.set.ranked.size(); ++i) {
        const dravik3::Ranked& r = s.set.ranked[i];
        Distribution d = paper_of(r.model);
        if (!r.usable)
            continue;
        if (std::find(drawn.begin(), drawn.end(), d) != drawn.end()) {
            // One fit per paper, the best-ranked: the legend names the others.
            for (PlotFit& shown_fit : p.fits)
                if (shown_fit.distribution == d)
                    shown_fit.parameters.push_back(std::string("not drawn here: ") + title_of(r.model) + " (rank " +
                                                   std::to_string(i + 1) + ")");
            continue;
        }
        drawn.push_back(d);
        PlotFit f;
        f.distribution = d;
        dravik3::Fit fit = r.fit;
        f.cdf = [fit](double t) { return fit.cdf(t); };
        // Each fit says its own model, also where it is a curve on another
        // model's paper (a mixture, a threshold, the exponential on Weibull
        // paper).
        f.title = std::string(title_of(r.model)) + " fit";
        f.rank = i + 1;
        if (r.model == dravik3::Model::gamma)
            f.paper_shape = fit.parameter("shape");
        f.method = (fit.method == dravik3::Method::likelihood
                        ? "maximum likelihood"
                        : settings.options.regression == dravik3::Regression::on_x ? "rank regression on X"
                                                                                   : "rank regression on Y");
        f.parameters = legend_lines(fit);
        if (band) {
            // --sides names the side of the time (and reliability) bounds in
            // the table: a lower bound on the time to failure is an upper
            // bound on the unreliability F(t) drawn here, and the other way
            // round. A one-sided band is shaded between the fitted line and
            // that bound of F.
            const dravik3::Sides time_side = settings.options.sides;
            dravik3::FitOptions on_f = settings.options;
            on_f.sides = time_side == dravik3::Sides::lower   ? dravik3::Sides::upper
                         : time_side == dravik3::Sides::upper ? dravik3::Sides::lower
                                                              : time_side;
            bool open_low = on_f.sides == dravik3::Sides::upper;
            bool open_high = on_f.sides == dravik3::Sides::lower;
            // Beta-binomial bounds belong to the ranks: beyond the first and
            // the last plotted median rank (with suspensions, adjusted) they
            // would be those ranks' bounds, flat while the line rises, so the
            // band stops there.
            const bool rr_band = fit.method == dravik3::Method::rank_regression;
            const double units = static_cast<double>(s.set.data.units());
            const double first_rank = p.failures.empty() ? (1 - 0.3) / (units + 0.4) : p.failures.front().rank;
            const double last_rank = p.failures.empty() ? (units - 0.3) / (units + 0.4) : p.failures.back().rank;
            for (const dravik3::CurvePoint& c : curve_bounds(s.set, i, on_f, times)) {
                double lower = open_low ? c.unreliability : c.bounds.lower;
                double upper = open_high ? c.unreliability : c.bounds.upper;
                if (rr_band && !(c.unreliability >= first_rank && c.unreliability <= last_rank))
                    continue;
                if (std::isfinite(lower) && std::isfinite(upper) && lower > 0 && upper < 1)
                    f.band.push_back(BandPoint{c.time, lower, upper});
            }
            // A bound on a distribution function cannot fall as the time
            // grows; where the Fisher band of a fit with a location does
            // (near the location), its edges are clipped to be monotone.
            bool clipped = false;
            for (std::size_t k = f.band.size(); k-- > 1;)
                if (f.band[k - 1].upper > f.band[k].upper) {
                    f.band[k - 1].upper = f.band[k].upper;
                    clipped = true;
                }
            for (std::size_t k = 1; k < f.band.size(); ++k)
                if (f.band[k].lower < f.band[k - 1].lower) {
                    f.band[k].lower = f.band[k - 1].lower;
                    clipped = true;
                }
            char level[32];
            std::snprintf(level, sizeof level, "%.4g %% ", settings.options.level * 100);
            f.band_label = level;
            f.band_label += time_side == dravik3::Sides::lower   ? "one-sided lower "
                            : time_side == dravik3::Sides::upper ? "one-sided upper "
                                                                 : "two-sided ";
            f.band_label += fit.method == dravik3::Method::rank_regression              ? "beta-binomial bounds"
                            : settings.options.bounds == dravik3::BoundType::fisher ? "Fisher bounds"
                                                                                   : "likelihood-ratio bounds";
            if (clipped)
                f.band_label += ", clipped where it would fall with time";
            if (time_side == dravik3::Sides::lower)
                f.band_label += " on time (an upper bound on F)";
            else if (time_side == dravik3::Sides::upper)
                f.band_label += " on time (a lower bound on F)";
        }
        p.fits.push_back(f);
    }
    if (s.with_kaplan_meier)
        for (const dravik3::KaplanMeierStep& k : s.kaplan_meier)
            p.kaplan_meier.push_back(
                KaplanMeierStep{k.time, 1 - k.reliability, 1 - k.bounds.upper, 1 - k.bounds.lower});
    return p;
}

std::string fits_not_drawn(const std::vector<SampleReport>& reports)
{
    std::string left;
    for (const SampleReport& r : reports) {
        std::vector<Distribution> papers;
        for (const dravik3::Ranked& k : r.set.ranked) {
            if (!k.usable)
                continue;
            if (std::find(papers.begin(), papers.end(), paper_of(k.model)) == papers.end())
                papers.push_back(paper_of(k.model));
            else if (left.find(title_of(k.model)) == std::string::npos)
                left += (left.empty() ? "" : ", ") + std::string(title_of(k.model));
        }
    }
    return left;
}

GrowthPlot growth_plot(const GrowthReport& r, const std::vector<double>& times)
{
    GrowthPlot p;
    p.title = r.source;
    // The axis runs to the end of the test and to --at, where the text
    // gives the fitted values.
    p.time_end = std::max(r.crow ? r.crow->end : r.grouped ? r.grouped->end : 0.0, r.at ? *r.at : 0.0);
    if (r.grouped) {
        p.grouped = true;
        for (const dravik3::GroupedInterval& i : r.grouped->intervals)
            if (i.cumulative_mtbf > 0)
                p.points.push_back({i.end, i.cumulative_mtbf, i.observed});
    } else {
        p.points = cumulative_mtbf_points(times);
    }
    if (r.duane)
        set_duane_line(p, *r.duane, !r.show_crow);
    double lambda = 0, beta = 0;
    std::string line;
    if (r.grouped) {
        lambda = r.grouped->lambda;
        beta = r.grouped->beta;
        line = "Crow-AMSAA, grouped-data maximum likelihood: \xce\xb2 = " + g(beta, 4) +
               ", \xce\xbb = " + g(lambda, 4) + "; the chi-square test " +
               (r.grouped->chi_square.passed ? "does not reject" : "rejects") + " the power law (p = " +
               g(r.grouped->chi_square.p_value, 4) + ")";
    } else if (r.crow && r.show_crow) {
        const dravik3::CrowAmsaaFit& f = *r.crow;
        lambda = f.lambda;
        beta = f.beta;
        line = std::string("Crow-AMSAA, maximum likelihood, ") + dravik3::name_of(f.termination) +
               "-terminated: \xce\xb2 = " + g(beta, 4) + ", \xce\xbb = " + g(lambda, 4) +
               "; instantaneous MTBF at " + g(f.end, 4) + " = " +
               g(f.at_end.instantaneous_mtbf, 4) + " (" + g(100 * f.bounds.level, 4) + " % bounds " +
               g(f.bounds.instantaneous_mtbf.interval.lower, 4) + " to " +
               g(f.bounds.instantaneous_mtbf.interval.upper, 4) + ")";
    }
    if (beta > 0) {
        set_crow_curves(p, lambda, beta);
        p.parameters.push_back(line);
    }
    if (r.duane)
        p.parameters.push_back("Duane line, least squares: slope " + g(r.duane->slope, 4) + "; " +
                               std::to_string(r.duane->failures) + " failures");
    return p;
}

} // namespace dravik3_tool
