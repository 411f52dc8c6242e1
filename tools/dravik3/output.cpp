#include "csv.h"
#include "output.h"

#include "report_text.h"

#include <dravik3/error.h>
#include <dravik3/fit.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace dravik3_tool {
namespace {

using report_text::Json;
using report_text::g;
using report_text::number;
using report_text::plural;
using report_text::width_of;

// The document and a line end.
std::string dump(const Json& j)
{
    return report_text::dump(j) + "\n";
}

// "a + b x" with the sign of b shown once.
std::string sum(double a, double b, const char* x)
{
    return g(a) + (std::signbit(b) ? " - " : " + ") + g(std::fabs(b)) + " " + x;
}

} // namespace

std::vector<PlottedPoint> ranked_points(const dravik3::LifeData& data)
{
    std::vector<PlottedPoint> points;
    try {
        const std::vector<dravik3::RankedUnit> units = dravik3::ranked_units(data);
        points.reserve(units.size());
        for (const dravik3::RankedUnit& u : units)
            points.push_back(PlottedPoint{u.time, u.median_rank, u.failed});
        return points;
    } catch (const dravik3::InvalidData& e) {
        // A failure at time 0 (a normal fit takes one) has no median rank:
        // the units are listed in the same order, none with a rank.
        if (e.code() != dravik3::ErrorCode::failure_at_zero)
            throw;
    }
    std::vector<dravik3::Observation> obs = data.observations();
    std::stable_sort(obs.begin(), obs.end(), [](const dravik3::Observation& a, const dravik3::Observation& b) {
        const bool fa = a.censoring == dravik3::Censoring::exact, fb = b.censoring == dravik3::Censoring::exact;
        return a.lower < b.lower || (a.lower == b.lower && fa && !fb);
    });
    for (const dravik3::Observation& o : obs)
        for (std::int64_t k = 0; k < o.count; ++k)
            points.push_back(PlottedPoint{o.lower, std::nan(""), o.censoring == dravik3::Censoring::exact});
    return points;
}

namespace {

// "90 %" for a level of 0.9.
std::string percent(double level)
{
    return g(100 * level, 4) + " %";
}

// A row of the growth table: a label padded to the column of values.
std::string item(const std::string& label, const std::string& value)
{
    const std::size_t column = 36;
    std::size_t w = width_of(label);
    return "  " + label + std::string(w + 2 < column ? column - 2 - w : 1, ' ') + value + "\n";
}

std::string bounded(double estimate, const dravik3::GrowthBound& b)
{
    std::string v = g(estimate);
    return v + std::string(v.size() < 12 ? 12 - v.size() : 1, ' ') + g(b.interval.lower) + " to " +
           g(b.interval.upper);
}

std::string trend_words(dravik3::TrendVerdict v)
{
    switch (v) {
    case dravik3::TrendVerdict::growth: return "significant growth (the failures come further apart)";
    case dravik3::TrendVerdict::deterioration: return "significant deterioration (the failures come closer together)";
    case dravik3::TrendVerdict::no_trend: return "no significant trend (no evidence of growth)";
    }
    return "";
}

void duane_section(std::ostringstream& out, const dravik3::DuaneFit& d, const std::optional<double>& at)
{
    out << "Duane line: ln(cumulative MTBF) = " << sum(d.intercept, d.slope, "ln(T)") << "\n";
    out << item("slope (growth rate)", g(d.slope));
    out << item("intercept", g(d.intercept));
    out << item("cumulative MTBF at unit time", g(d.mtbf_at_unit_time));
    out << "Power law N(T) = \xce\xbb T^\xce\xb2:\n";
    out << item("\xce\xbb", g(d.lambda));
    out << item("\xce\xb2", g(d.beta));
    out << "At the last failure (T = " << g(d.last_time) << "):\n";
    out << item("cumulative MTBF", g(d.cumulative_mtbf));
    out << item("instantaneous MTBF", g(d.instantaneous_mtbf));
    if (at) {
        double c = d.cumulative_mtbf_at(*at);
        out << "At T = " << g(*at) << " (the line extended):\n";
        out << item("cumulative MTBF", g(c));
        out << item("instantaneous MTBF", g(d.instantaneous_mtbf_at(*at)));
    }
}

void at_section(std::ostringstream& out, const dravik3::GrowthAt& a, const char* heading)
{
    out << heading << " (T = " << g(a.time) << "):\n";
    out << item("cumulative MTBF", g(a.cumulative_mtbf));
    out << item("instantaneous MTBF", g(a.instantaneous_mtbf));
    out << item("failure intensity", g(a.intensity));
}

void crow_section(std::ostringstream& out, const dravik3::CrowAmsaaFit& f)
{
    const bool timed = f.termination == dravik3::Termination::time;
    out << "Crow-AMSAA power law N(t) = \xce\xbb t^\xce\xb2, maximum likelihood, "
        << (timed ? "time-terminated at T = " + g(f.end)
                  : "failure-terminated (the test ended at the last failure, T = " + g(f.end) + ")")
        << "\n";
    out << item("", "estimate    " + percent(f.bounds.level) + " two-sided bounds");
    out << item("\xce\xb2", bounded(f.beta, f.bounds.beta));
    out << item(std::string("\xce\xb2 unbiased, ") + (timed ? "(n - 1)/n" : "(n - 2)/n") + " \xce\xb2",
                g(f.beta_unbiased));
    out << item("\xce\xbb", bounded(f.lambda, f.bounds.lambda));
    out << "At the end of the test (T = " << g(f.end) << "):\n";
    out << item("cumulative MTBF", g(f.at_end.cumulative_mtbf));
    out << item("instantaneous MTBF", bounded(f.at_end.instantaneous_mtbf, f.bounds.instantaneous_mtbf));
    out << item("failure intensity", g(f.at_end.intensity));
    if (f.at)
        at_section(out, *f.at, "At the time asked for");
    out << "How the bounds are found:\n";
    out << "  \xce\xb2: " << f.bounds.beta.method << "\n";
    out << "  \xce\xbb: " << f.bounds.lambda.method << "\n";
    out << "  instantaneous MTBF: " << f.bounds.instantaneous_mtbf.method << "\n";

    const dravik3::CramerVonMises& c = f.cramer_von_mises;
    out << "\nGoodness of fit, Cram\xc3\xa9r-von Mises (M = " << c.m << ", significance " << g(c.significance)
        << "):\n";
    out << "  statistic " << g(c.statistic) << ", critical value " << g(c.critical_value) << ": "
        << (c.passed ? "the power law fits these data (not rejected)"
                     : "the power law does not fit these data (rejected)")
        << "\n";
    out << "Trend tests (constant failure intensity against a trend, two-sided, significance "
        << g(f.laplace.significance) << "):\n";
    out << "  Laplace        U = " << g(f.laplace.statistic) << ", p = " << g(f.laplace.p_value, 4) << ": "
        << trend_words(f.laplace.verdict) << "\n";
    const dravik3::TrendTest& m = f.mil_hdbk_189;
    out << "  MIL-HDBK-189   2 \xce\xa3 ln(T/t) = " << g(m.statistic) << " on " << g(m.degrees_of_freedom)
        << " degrees of freedom, p = " << g(m.p_value, 4) << ": " << trend_words(m.verdict) << "\n";
}

void grouped_section(std::ostringstream& out, const dravik3::GroupedGrowthFit& f)
{
    out << "Crow-AMSAA power law N(t) = \xce\xbb t^\xce\xb2, maximum likelihood of the grouped data\n";
    out << item("\xce\xb2", g(f.beta));
    out << item("\xce\xbb", g(f.lambda));
    at_section(out, f.at_end, "At the end of the last interval");
    if (f.at)
        at_section(out, *f.at, "At the time asked for");
    out << "\nIntervals:\n";
    std::vector<std::vector<std::string>> rows = {{"start", "end", "failures", "expected"}};
    std::size_t small = 0;
    for (const dravik3::GroupedInterval& i : f.intervals) {
        rows.push_back({g(i.start), g(i.end), std::to_string(i.observed), g(i.expected, 4)});
        if (i.expected < 5)
            ++small;
    }
    std::vector<std::size_t> widths(4, 0);
    for (const auto& r : rows)
        for (std::size_t c = 0; c < 4; ++c)
            widths[c] = std::max(widths[c], r[c].size());
    for (const auto& r : rows) {
        out << " ";
        for (std::size_t c = 0; c < 4; ++c)
            out << std::string(widths[c] + 2 - r[c].size(), ' ') << r[c];
        out << "\n";
    }
    const dravik3::ChiSquareTest& c = f.chi_square;
    out << "\nGoodness of fit, chi-square (" << c.degrees_of_freedom << " degrees of freedom, significance "
        << g(c.significance) << "):\n";
    out << "  statistic " << g(c.statistic) << ", p = " << g(c.p_value, 4) << ", critical value "
        << g(c.critical_value) << ": "
        << (c.passed ? "the power law fits these data (not rejected)"
                     : "the power law does not fit these data (rejected)")
        << "\n";
    if (small > 0)
        out << "  (" << plural(static_cast<long long>(small), "interval expects", "intervals expect")
            << " fewer than 5 failures: the chi-square approximation is rough there)\n";
}

Json at_json(const dravik3::GrowthAt& a)
{
    return {{"time", number(a.time)},
            {"cumulative_mtbf", number(a.cumulative_mtbf)},
            {"instantaneous_mtbf", number(a.instantaneous_mtbf)},
            {"failure_intensity", number(a.intensity)}};
}

// The fields a Crow-AMSAA fit, cumulative or grouped, ends with, in order:
// the end of the test, the failures, the log-likelihood, the MTBFs and
// intensity there, and the values at the time asked for.
template <class Fit>
void add_fit_at_end(Json& c, const Fit& f)
{
    c["end"] = number(f.end);
    c["failures"] = f.failures;
    c["log_likelihood"] = number(f.log_likelihood);
    c["cumulative_mtbf"] = number(f.at_end.cumulative_mtbf);
    c["instantaneous_mtbf"] = number(f.at_end.instantaneous_mtbf);
    c["failure_intensity"] = number(f.at_end.intensity);
    if (f.at)
        c["at"] = at_json(*f.at);
}

Json pair(const dravik3::GrowthBound& b)
{
    return Json::array({number(b.interval.lower), number(b.interval.upper)});
}

Json trend_json(const dravik3::TrendTest& t)
{
    Json j = {{"statistic", number(t.statistic)}, {"distribution", t.distribution}};
    if (t.degrees_of_freedom > 0)
        j["degrees_of_freedom"] = number(t.degrees_of_freedom);
    j["p_value"] = number(t.p_value);
    j["significance"] = number(t.significance);
    j["acceptance"] = Json::array({number(t.acceptance.lower), number(t.acceptance.upper)});
    j["verdict"] = dravik3::name_of(t.verdict);
    return j;
}

} // namespace

std::string growth_table(const GrowthReport& r)
{
    std::ostringstream out;
    out << "Sample:  " << printable(r.source) << "\n";
    if (r.grouped) {
        const dravik3::GroupedGrowthFit& f = *r.grouped;
        out << "Intervals: " << f.intervals.size() << ", failures " << f.failures << ", the last interval ends at "
            << g(f.end) << "\n\n";
        grouped_section(out, f);
        return out.str();
    }
    if (r.crow && r.crow->termination == dravik3::Termination::time)
        out << "Failures: " << r.failures << ", the last at " << g(r.last_failure) << "; the test ended at "
            << g(r.crow->end) << "\n";
    else
        out << "Failures: " << r.failures << ", cumulative test time " << g(r.last_failure) << "\n";
    if (r.suspensions > 0)
        out << "Suspensions: " << plural(r.suspensions, "row", "rows")
            << " left out (a growth fit uses the failure times)\n";
    out << "\n";
    if (r.show_duane && r.duane)
        duane_section(out, *r.duane, r.at);
    if (r.show_duane && r.show_crow)
        out << "\n";
    if (r.show_crow && r.crow)
        crow_section(out, *r.crow);
    return out.str();
}

std::string growth_json(const GrowthReport& r)
{
    Json j;
    if (r.grouped) {
        const dravik3::GroupedGrowthFit& f = *r.grouped;
        j["sample"] = {{"source", r.source},
                       {"failures", f.failures},
                       {"intervals", f.intervals.size()},
                       {"cumulative_time", number(f.end)}};
        Json c = {{"data", "grouped"}, {"beta", number(f.beta)}, {"lambda", number(f.lambda)}};
        add_fit_at_end(c, f);
        // Says what its log-likelihood is the likelihood of.
        c["log_likelihood_of"] = "the Poisson counts of the intervals, ln(n_i!) included";
        Json intervals = Json::array();
        for (const dravik3::GroupedInterval& i : f.intervals)
            intervals.push_back({{"start", number(i.start)},
                                 {"end", number(i.end)},
                                 {"observed", i.observed},
                                 {"expected", number(i.expected)}});
        c["intervals"] = intervals;
        const dravik3::ChiSquareTest& t = f.chi_square;
        c["chi_square"] = {{"statistic", number(t.statistic)},
                           {"degrees_of_freedom", t.degrees_of_freedom},
                           {"p_value", number(t.p_value)},
                           {"significance", number(t.significance)},
                           {"critical_value", number(t.critical_value)},
                           {"passed", t.passed}};
        j["crow_amsaa"] = c;
        return dump(j);
    }
    j["sample"] = {{"source", r.source}, {"failures", r.failures}, {"cumulative_time", number(r.last_failure)}};
    if (r.suspensions > 0)
        j["sample"]["suspensions_left_out"] = r.suspensions;
    if (r.duane) {
        const dravik3::DuaneFit& d = *r.duane;
        j["duane"] = {{"slope", number(d.slope)},
                      {"intercept", number(d.intercept)},
                      {"mtbf_at_unit_time", number(d.mtbf_at_unit_time)}};
        j["power_law"] = {{"lambda", number(d.lambda)}, {"beta", number(d.beta)}};
        j["last_failure"] = {{"time", number(d.last_time)},
                             {"cumulative_mtbf", number(d.cumulative_mtbf)},
                             {"instantaneous_mtbf", number(d.instantaneous_mtbf)}};
        if (r.at) {
            double c = d.cumulative_mtbf_at(*r.at);
            j["duane"]["at"] = {{"time", number(*r.at)},
                                {"cumulative_mtbf", number(c)},
                                {"instantaneous_mtbf", number(d.instantaneous_mtbf_at(*r.at))}};
        }
    }
    if (r.crow) {
        const dravik3::CrowAmsaaFit& f = *r.crow;
        Json c = {{"beta", number(f.beta)},
                  {"beta_unbiased", number(f.beta_unbiased)},
                  {"lambda", number(f.lambda)},
                  {"termination", dravik3::name_of(f.termination)}};
        add_fit_at_end(c, f);
        c["bounds"] = {{"level", number(f.bounds.level)},
                       {"beta", pair(f.bounds.beta)},
                       {"lambda", pair(f.bounds.lambda)},
                       {"instantaneous_mtbf", pair(f.bounds.instantaneous_mtbf)},
                       {"beta_method", f.bounds.beta.method},
                       {"lambda_method", f.bounds.lambda.method},
                       {"instantaneous_mtbf_method", f.bounds.instantaneous_mtbf.method}};
        const dravik3::CramerVonMises& v = f.cramer_von_mises;
        c["cramer_von_mises"] = {{"statistic", number(v.statistic)},
                                 {"critical_value", number(v.critical_value)},
                                 {"passed", v.passed},
                                 {"m", v.m},
                                 {"significance", number(v.significance)},
                                 {"table", v.table}};
        c["trend"] = {{"laplace", trend_json(f.laplace)}, {"mil_hdbk_189", trend_json(f.mil_hdbk_189)}};
        j["crow_amsaa"] = c;
    }
    return dump(j);
}

} // namespace dravik3_tool
