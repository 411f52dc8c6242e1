/*
 * Turns life data into ranked points for plotting, and a growth report into a text table, a JSON
 * document and the labels of that document's values. The table and the JSON both start from a
 * GrowthReport and deal with a grouped fit first, returning before the Duane and Crow-AMSAA parts.
 * The labels are made from the JSON text alone, so the keys written by growth_json and those
 * looked up by growth_json_labels have to change together. Table and labels take their wording
 * from the same constants and heading functions, which keeps them alike.
 */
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
    // The sign is written apart from the magnitude, so 2 and -0.5 read "2 - 0.5 ln(T)" and not "2
    // + -0.5 ln(T)".
    return g(a) + (std::signbit(b) ? " - " : " + ") + g(std::fabs(b)) + " " + x;
}

} // namespace

std::vector<PlottedPoint> ranked_points(const dravik3::LifeData& data)
{
    // Filled in one of two ways: from the library's median ranks or, when a failure at time 0
    // rules those out, from the plain observations with NaN as the rank.
    std::vector<PlottedPoint> points;
    try {
        // The ranks are computed before a point is added, so when this call throws, the fallback
        // below starts from an empty list.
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
    // By time, and at equal times the exact failures before the rest: a suspension and a failure
    // both at 5 come out failure first. Two of the same kind at one time compare as equal, as a
    // strict ordering requires, and the stable sort leaves them in their input order.
    std::stable_sort(obs.begin(), obs.end(), [](const dravik3::Observation& a, const dravik3::Observation& b) {
        const bool fa = a.censoring == dravik3::Censoring::exact, fb = b.censoring == dravik3::Censoring::exact;
        return a.lower < b.lower || (a.lower == b.lower && fa && !fb);
    });
    // An observation stands for count units, so one with a count of 3 becomes three equal points.
    // A caller must expect the NaN rank and cannot place these points by it.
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
    // Values start in column 36: "intercept" is 9 wide, so 2 + 9 + 25 = 36. A label too long for
    // the column still gets one space. The width comes from width_of and not size(), since a Greek
    // letter takes two bytes in UTF-8.
    const std::size_t column = 36;
    std::size_t w = width_of(label);
    return "  " + label + std::string(w + 2 < column ? column - 2 - w : 1, ' ') + value + "\n";
}

std::string bounded(double estimate, const dravik3::GrowthBound& b)
{
    // The estimate is padded to 12 characters so that the limits line up under the bounds heading,
    // which crow_section puts after "estimate" and four spaces, also 12. An estimate of 12
    // characters or more is followed by a single space.
    std::string v = g(estimate);
    return v + std::string(v.size() < 12 ? 12 - v.size() : 1, ' ') + g(b.interval.lower) + " to " +
           g(b.interval.upper);
}

std::string trend_words(dravik3::TrendVerdict v)
{
    // There is no default case, so a compiler that warns about unhandled enumerators can point
    // here when a verdict is added. The empty string after the switch covers a value outside the
    // enumeration.
    switch (v) {
    case dravik3::TrendVerdict::growth: return "significant growth (the failures come further apart)";
    case dravik3::TrendVerdict::deterioration: return "significant deterioration (the failures come closer together)";
    case dravik3::TrendVerdict::no_trend: return "no significant trend (no evidence of growth)";
    }
    return "";
}

// The growth report's words, shared by its table and the labels of its
// JSON report's values (growth_json_labels).
namespace words {
// Greek letters are written as their UTF-8 bytes, which makes the output independent of the source
// file's encoding. A hex escape swallows any hex digits that follow it, so a letter from a to f or
// a digit straight after one needs a split literal.
const char* const sample = "Sample";
const char* const failures = "Failures";
const char* const cumulative_time = "cumulative test time";
const char* const suspensions = "Suspensions";
const char* const duane = "Duane line";
const char* const slope = "slope (growth rate)";
const char* const intercept = "intercept";
const char* const unit_mtbf = "cumulative MTBF at unit time";
const char* const power_law = "Power law N(T) = \xce\xbb T^\xce\xb2";
const char* const lambda = "\xce\xbb";
const char* const beta = "\xce\xb2";
const char* const time = "T";
const char* const cumulative_mtbf = "cumulative MTBF";
const char* const instantaneous_mtbf = "instantaneous MTBF";
const char* const intensity = "failure intensity";
const char* const crow = "Crow-AMSAA power law N(t) = \xce\xbb t^\xce\xb2, maximum likelihood";
const char* const at_time = "At the time asked for";
const char* const at_last_interval = "At the end of the last interval";
const char* const how_found = "How the bounds are found";
const char* const statistic = "statistic";
const char* const critical_value = "critical value";
const char* const significance = "significance";
const char* const p_value = "p";
const char* const laplace = "Laplace";
const char* const laplace_statistic = "U";
const char* const mil_hdbk_189 = "MIL-HDBK-189";
const char* const mil_statistic = "2 \xce\xa3 ln(T/t)";
const char* const degrees_of_freedom = "degrees of freedom";
const char* const intervals = "Intervals";
const char* const start = "start";
const char* const end = "end";
const char* const observed = "failures";
const char* const expected = "expected";
const char* const fits = "the power law fits these data (not rejected)";
const char* const fits_not = "the power law does not fit these data (rejected)";
const char* const test_end = "At the end of the test";
const char* const log_likelihood = "log-likelihood";
} // namespace words

// The heading functions take plain numbers and not a fit, because growth_json_labels calls them
// with values read back from the JSON.
std::string duane_heading(double intercept, double slope)
{
    return std::string(words::duane) + ": ln(cumulative MTBF) = " + sum(intercept, slope, "ln(T)");
}

std::string last_failure_heading(double time)
{
    return "At the last failure (T = " + g(time) + ")";
}

std::string extended_heading(double time)
{
    return "At T = " + g(time) + " (the line extended)";
}

std::string at_heading(const char* heading, double time)
{
    return std::string(heading) + " (T = " + g(time) + ")";
}

std::string crow_heading(bool timed, double end)
{
    // A time-terminated test ends at a time of its own, a failure-terminated one at its last
    // failure, and the wording says which; end is the T shown either way.
    return std::string(words::crow) + ", " +
           (timed ? "time-terminated at T = " + g(end)
                  : "failure-terminated (the test ended at the last failure, T = " + g(end) + ")");
}

std::string end_heading(double end)
{
    return at_heading(words::test_end, end);
}

std::string bounds_heading(double level)
{
    return percent(level) + " two-sided bounds";
}

std::string unbiased_label(bool timed)
{
    // Only the wording is chosen here; the value comes from the fit. For 10 failures the factor is
    // 9/10 in a time-terminated test and 8/10 in a failure-terminated one.
    return std::string(words::beta) + " unbiased, " + (timed ? "(n - 1)/n" : "(n - 2)/n") + " " + words::beta;
}

std::string cramer_heading(std::int64_t m, double significance)
{
    return "Goodness of fit, Cram\xc3\xa9r-von Mises (M = " + std::to_string(m) + ", significance " +
           g(significance) + ")";
}

std::string trend_heading(double significance)
{
    return "Trend tests (constant failure intensity against a trend, two-sided, significance " + g(significance) +
           ")";
}

std::string chi_square_heading(std::int64_t degrees_of_freedom, double significance)
{
    return "Goodness of fit, chi-square (" + std::to_string(degrees_of_freedom) + " degrees of freedom, significance " +
           g(significance) + ")";
}

// Prints the fitted line, the power law's parameters and the MTBFs at the last failure. The last
// block appears only when a time was asked for; its values are worked out from the line at that
// time, hence the heading's "extended".
void duane_section(std::ostringstream& out, const dravik3::DuaneFit& d, const std::optional<double>& at)
{
    out << duane_heading(d.intercept, d.slope) << "\n";
    out << item(words::slope, g(d.slope));
    out << item(words::intercept, g(d.intercept));
    out << item(words::unit_mtbf, g(d.mtbf_at_unit_time));
    out << words::power_law << ":\n";
    out << item(words::lambda, g(d.lambda));
    out << item(words::beta, g(d.beta));
    out << last_failure_heading(d.last_time) << ":\n";
    out << item(words::cumulative_mtbf, g(d.cumulative_mtbf));
    out << item(words::instantaneous_mtbf, g(d.instantaneous_mtbf));
    if (at) {
        double c = d.cumulative_mtbf_at(*at);
        out << extended_heading(*at) << ":\n";
        out << item(words::cumulative_mtbf, g(c));
        out << item(words::instantaneous_mtbf, g(d.instantaneous_mtbf_at(*at)));
    }
}

// Shared by both kinds of Crow-AMSAA fit, for the time asked for and for the end of the last
// interval; the caller's heading tells them apart.
void at_section(std::ostringstream& out, const dravik3::GrowthAt& a, const char* heading)
{
    out << at_heading(heading, a.time) << ":\n";
    out << item(words::cumulative_mtbf, g(a.cumulative_mtbf));
    out << item(words::instantaneous_mtbf, g(a.instantaneous_mtbf));
    out << item(words::intensity, g(a.intensity));
}

void crow_section(std::ostringstream& out, const dravik3::CrowAmsaaFit& f)
{
    // The termination decides the main heading and the factor named beside the unbiased beta, so
    // both are worded from this one flag.
    const bool timed = f.termination == dravik3::Termination::time;
    out << crow_heading(timed, f.end) << "\n";
    // An empty label puts this heading into the value column, above the estimates and limits that
    // bounded prints. Rows without limits, such as the unbiased beta, show their estimate alone.
    out << item("", "estimate    " + bounds_heading(f.bounds.level));
    out << item(words::beta, bounded(f.beta, f.bounds.beta));
    out << item(unbiased_label(timed), g(f.beta_unbiased));
    out << item(words::lambda, bounded(f.lambda, f.bounds.lambda));
    out << end_heading(f.end) << ":\n";
    out << item(words::cumulative_mtbf, g(f.at_end.cumulative_mtbf));
    out << item(words::instantaneous_mtbf, bounded(f.at_end.instantaneous_mtbf, f.bounds.instantaneous_mtbf));
    out << item(words::intensity, g(f.at_end.intensity));
    if (f.at)
        at_section(out, *f.at, words::at_time);
    // The method is printed for each bound separately, as each GrowthBound carries its own.
    out << words::how_found << ":\n";
    out << "  " << words::beta << ": " << f.bounds.beta.method << "\n";
    out << "  " << words::lambda << ": " << f.bounds.lambda.method << "\n";
    out << "  " << words::instantaneous_mtbf << ": " << f.bounds.instantaneous_mtbf.method << "\n";

    const dravik3::CramerVonMises& c = f.cramer_von_mises;
    out << "\n" << cramer_heading(c.m, c.significance) << ":\n";
    // The verdict is the library's: passed picks the sentence and nothing is compared again here.
    out << "  " << words::statistic << " " << g(c.statistic) << ", " << words::critical_value << " "
        << g(c.critical_value) << ": " << (c.passed ? words::fits : words::fits_not) << "\n";
    // One heading covers both trend tests, and its significance is taken from the Laplace test.
    out << trend_heading(f.laplace.significance) << ":\n";
    // The spaces line up the two tests: "Laplace" with 8 and "MIL-HDBK-189" with 3 both come to 15
    // characters.
    out << "  " << words::laplace << "        " << words::laplace_statistic << " = " << g(f.laplace.statistic)
        << ", " << words::p_value << " = " << g(f.laplace.p_value, 4) << ": " << trend_words(f.laplace.verdict)
        << "\n";
    const dravik3::TrendTest& m = f.mil_hdbk_189;
    out << "  " << words::mil_hdbk_189 << "   " << words::mil_statistic << " = " << g(m.statistic) << " on "
        << g(m.degrees_of_freedom) << " " << words::degrees_of_freedom << ", " << words::p_value << " = "
        << g(m.p_value, 4) << ": " << trend_words(m.verdict) << "\n";
}

void grouped_section(std::ostringstream& out, const dravik3::GroupedGrowthFit& f)
{
    // The grouped fit is printed without bounds or trend tests; in their place come the intervals
    // and a chi-square test.
    out << words::crow << " of the grouped data\n";
    out << item(words::beta, g(f.beta));
    out << item(words::lambda, g(f.lambda));
    at_section(out, f.at_end, words::at_last_interval);
    if (f.at)
        at_section(out, *f.at, words::at_time);
    out << "\n" << words::intervals << ":\n";
    // The headings are the first row of the table, so they count towards the column widths like
    // the numbers.
    std::vector<std::vector<std::string>> rows = {{words::start, words::end, words::observed, words::expected}};
    std::size_t small = 0;
    for (const dravik3::GroupedInterval& i : f.intervals) {
        rows.push_back({g(i.start), g(i.end), std::to_string(i.observed), g(i.expected, 4)});
        // Counts the intervals that expect too little for the chi-square approximation; exactly 5
        // is enough. The remark at the end of the section depends on this count.
        if (i.expected < 5)
            ++small;
    }
    // The loops take four cells in each row, so a fifth column means changing the 4 here and in
    // both loops as well as the rows.
    std::vector<std::size_t> widths(4, 0);
    for (const auto& r : rows)
        for (std::size_t c = 0; c < 4; ++c)
            widths[c] = std::max(widths[c], r[c].size());
    for (const auto& r : rows) {
        out << " ";
        // Right-aligned with two spaces between columns: in a column 8 wide, "12" gets 8 + 2 - 2 =
        // 8 spaces. The subtraction cannot go below 2, as widths holds the longest cell.
        for (std::size_t c = 0; c < 4; ++c)
            out << std::string(widths[c] + 2 - r[c].size(), ' ') << r[c];
        out << "\n";
    }
    const dravik3::ChiSquareTest& c = f.chi_square;
    out << "\n" << chi_square_heading(c.degrees_of_freedom, c.significance) << ":\n";
    out << "  " << words::statistic << " " << g(c.statistic) << ", " << words::p_value << " = " << g(c.p_value, 4)
        << ", " << words::critical_value << " " << g(c.critical_value) << ": "
        << (c.passed ? words::fits : words::fits_not) << "\n";
    // Left out when every interval expects at least 5 failures.
    if (small > 0)
        out << "  (" << plural(static_cast<long long>(small), "interval expects", "intervals expect")
            << " fewer than 5 failures: the chi-square approximation is rough there)\n";
}

Json at_json(const dravik3::GrowthAt& a)
{
    // at_labels looks these four keys up by name, so a key renamed here loses its label there.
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
    // A template because the two fits are separate types; it needs only that both have end,
    // failures, log_likelihood, at_end and an optional at. The values go straight into the fit's
    // object, and only the time asked for gets an object of its own.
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
    // A two-element array, the lower limit first. The method is not part of it; growth_json writes
    // that beside the pair.
    return Json::array({number(b.interval.lower), number(b.interval.upper)});
}

Json trend_json(const dravik3::TrendTest& t)
{
    Json j = {{"statistic", number(t.statistic)}, {"distribution", t.distribution}};
    // A test without degrees of freedom has 0 here, and the key is then left out. trend_labels
    // looks for the key in the same way, so no label appears for a missing value.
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
    out << words::sample << ":  " << printable(r.source) << "\n";
    // A grouped report is complete after this block. The failures, the Duane line and the
    // cumulative fit below are not looked at, even if they are set.
    if (r.grouped) {
        const dravik3::GroupedGrowthFit& f = *r.grouped;
        out << "Intervals: " << f.intervals.size() << ", failures " << f.failures << ", the last interval ends at "
            << g(f.end) << "\n\n";
        grouped_section(out, f);
        return out.str();
    }
    // With a time-terminated test the last failure and the end of the test are different times, so
    // both are shown. Otherwise, or without a Crow-AMSAA fit, the time of the last failure stands
    // as the cumulative test time.
    if (r.crow && r.crow->termination == dravik3::Termination::time)
        out << words::failures << ": " << r.failures << ", the last at " << g(r.last_failure)
            << "; the test ended at " << g(r.crow->end) << "\n";
    else
        out << words::failures << ": " << r.failures << ", " << words::cumulative_time << " " << g(r.last_failure)
            << "\n";
    if (r.suspensions > 0)
        out << words::suspensions << ": " << plural(r.suspensions, "row", "rows")
            << " left out (a growth fit uses the failure times)\n";
    out << "\n";
    // The flag says whether a section is wanted, the optional whether there is a fit to print; the
    // fit is dereferenced only when both hold.
    if (r.show_duane && r.duane)
        duane_section(out, *r.duane, r.at);
    // This blank line separates the two sections and depends on the flags alone.
    if (r.show_duane && r.show_crow)
        out << "\n";
    if (r.show_crow && r.crow)
        crow_section(out, *r.crow);
    return out.str();
}

std::string growth_json(const GrowthReport& r)
{
    Json j;
    // As in the table, a grouped fit makes up the whole document. Its "cumulative_time" is the end
    // of the last interval, where the other kind of report gives the time of the last failure.
    if (r.grouped) {
        const dravik3::GroupedGrowthFit& f = *r.grouped;
        j["sample"] = {{"source", r.source},
                       {"failures", f.failures},
                       {"intervals", f.intervals.size()},
                       {"cumulative_time", number(f.end)}};
        // "data" is the mark of a grouped fit: growth_json_labels reads it to choose between the
        // two sets of labels, and the cumulative fit below does not write it.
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
    // Added only when rows were left out, so a missing key means no suspensions.
    if (r.suspensions > 0)
        j["sample"]["suspensions_left_out"] = r.suspensions;
    // The show flags play no part in the JSON: whichever fits the report holds are written.
    if (r.duane) {
        const dravik3::DuaneFit& d = *r.duane;
        j["duane"] = {{"slope", number(d.slope)},
                      {"intercept", number(d.intercept)},
                      {"mtbf_at_unit_time", number(d.mtbf_at_unit_time)}};
        // The Duane fit fills three objects at the top level: "duane", "power_law" and
        // "last_failure". The labels rely on the first two coming together and test only for
        // "duane" before they name "power_law".
        j["power_law"] = {{"lambda", number(d.lambda)}, {"beta", number(d.beta)}};
        j["last_failure"] = {{"time", number(d.last_time)},
                             {"cumulative_mtbf", number(d.cumulative_mtbf)},
                             {"instantaneous_mtbf", number(d.instantaneous_mtbf)}};
        if (r.at) {
            double c = d.cumulative_mtbf_at(*r.at);
            // Kept inside "duane", since "crow_amsaa" has an "at" of its own for the same time.
            // There is no failure intensity in this one.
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
        // "end" and "termination" together are what the labels need to rebuild the heading of the
        // table.
        add_fit_at_end(c, f);
        // The level is stored once for the three pairs, and the methods sit beside them under keys
        // ending in "_method".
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
        // The significance is repeated in each test's object; the heading in the labels reads the
        // Laplace one.
        c["trend"] = {{"laplace", trend_json(f.laplace)}, {"mil_hdbk_189", trend_json(f.mil_hdbk_189)}};
        j["crow_amsaa"] = c;
    }
    return dump(j);
}

namespace {

// A number of the report, 0 where it has none.
double number_at(const Json& j, const char* key)
{
    // The test for the key must come first, because operator[] on a const Json must not be given a
    // missing key. A null, as any value that is not a number, also gives 0, so a heading can still
    // be made from an incomplete report.
    return j.contains(key) && j[key].is_number() ? j[key].get<double>() : 0.0;
}

// The labels of a fitted MTBF and intensity at a time (at_json) under its heading.
void at_labels(ReportLabels& labels, const std::string& place, const std::string& heading, bool intensity = true)
{
    // The place itself gets the heading and its members the plain words. intensity is false for
    // the Duane objects, which hold no "failure_intensity".
    labels.emplace_back(place, heading);
    labels.emplace_back(place + ".time", words::time);
    labels.emplace_back(place + ".cumulative_mtbf", words::cumulative_mtbf);
    labels.emplace_back(place + ".instantaneous_mtbf", words::instantaneous_mtbf);
    if (intensity)
        labels.emplace_back(place + ".failure_intensity", words::intensity);
}

// The end of the test's values, which the report gives in the fit's object.
void end_labels(ReportLabels& labels, const char* heading)
{
    // These values have no object of their own to carry a heading, so the heading is put in front
    // of each label, as in "At the end of the test: T". The failures and the log-likelihood belong
    // to the whole fit and go without it.
    const std::string at = std::string(heading) + ": ";
    labels.emplace_back("crow_amsaa.end", at + words::time);
    labels.emplace_back("crow_amsaa.failures", words::failures);
    labels.emplace_back("crow_amsaa.log_likelihood", words::log_likelihood);
    labels.emplace_back("crow_amsaa.cumulative_mtbf", at + words::cumulative_mtbf);
    labels.emplace_back("crow_amsaa.instantaneous_mtbf", at + words::instantaneous_mtbf);
    labels.emplace_back("crow_amsaa.failure_intensity", at + words::intensity);
}

void trend_labels(ReportLabels& labels, const std::string& place, const Json& test, const char* name,
                  const char* statistic)
{
    labels.emplace_back(place, name);
    labels.emplace_back(place + ".statistic", statistic);
    labels.emplace_back(place + ".distribution", "distribution");
    // Asks the report itself, because trend_json leaves the key out for a test that has no degrees
    // of freedom.
    if (test.contains("degrees_of_freedom"))
        labels.emplace_back(place + ".degrees_of_freedom", words::degrees_of_freedom);
    labels.emplace_back(place + ".p_value", words::p_value);
    labels.emplace_back(place + ".significance", words::significance);
    labels.emplace_back(place + ".acceptance", "acceptance region");
    labels.emplace_back(place + ".verdict", "verdict");
}

} // namespace

ReportLabels growth_json_labels(const std::string& report)
{
    // Walks the document in the shape growth_json gives it and pairs each place, with dots between
    // the levels, with the words of the table. Headings that contain numbers are rebuilt from the
    // values in the document.
    ReportLabels labels;
    // With exceptions turned off, text that is not JSON yields a discarded value, which is not an
    // object, so such a report gives an empty list of labels instead of an error.
    const Json j = Json::parse(report, nullptr, false);
    if (!j.is_object() || !j.contains("sample") || !j["sample"].is_object())
        return labels;
    // These are added without looking whether the report has the key: "intervals" occurs in
    // grouped reports only, "suspensions_left_out" only when rows were left out. A label may thus
    // have no value to go with it.
    labels.emplace_back("sample.source", words::sample);
    labels.emplace_back("sample.failures", words::failures);
    labels.emplace_back("sample.cumulative_time", words::cumulative_time);
    labels.emplace_back("sample.suspensions_left_out", words::suspensions);
    labels.emplace_back("sample.intervals", words::intervals);
    if (j.contains("duane")) {
        const Json& d = j["duane"];
        // The numbers come from the same keys the fit was written to, so the heading states the
        // same line as the table's.
        labels.emplace_back("duane", duane_heading(number_at(d, "intercept"), number_at(d, "slope")));
        labels.emplace_back("duane.slope", words::slope);
        labels.emplace_back("duane.intercept", words::intercept);
        labels.emplace_back("duane.mtbf_at_unit_time", words::unit_mtbf);
        if (d.contains("at"))
            at_labels(labels, "duane.at", extended_heading(number_at(d["at"], "time")), false);
        labels.emplace_back("power_law", words::power_law);
        labels.emplace_back("power_law.lambda", words::lambda);
        labels.emplace_back("power_law.beta", words::beta);
        if (j.contains("last_failure"))
            at_labels(labels, "last_failure", last_failure_heading(number_at(j["last_failure"], "time")), false);
    }
    // A report with only a Duane fit ends here, with the labels gathered so far.
    if (!j.contains("crow_amsaa"))
        return labels;
    const Json& c = j["crow_amsaa"];
    // These labels, and the time asked for, are common to the grouped and the cumulative fit, so
    // they come before the two part.
    labels.emplace_back("crow_amsaa.beta", words::beta);
    labels.emplace_back("crow_amsaa.lambda", words::lambda);
    if (c.contains("at"))
        at_labels(labels, "crow_amsaa.at", at_heading(words::at_time, number_at(c["at"], "time")));
    // A cumulative fit has no "data" key; the empty default then fails the comparison and the code
    // goes on to the other set of labels.
    if (c.value("data", std::string()) == "grouped") {
        labels.emplace_back("crow_amsaa", std::string(words::crow) + " of the grouped data");
        labels.emplace_back("crow_amsaa.data", "data");
        end_labels(labels, words::at_last_interval);
        labels.emplace_back("crow_amsaa.log_likelihood_of", std::string(words::log_likelihood) + " of");
        labels.emplace_back("crow_amsaa.intervals", words::intervals);
        const std::size_t n = c.contains("intervals") ? c["intervals"].size() : 0;
        // Places count from 0 and labels from 1: the first interval's start is
        // "crow_amsaa.intervals.0.start" and reads "Intervals 1: start".
        for (std::size_t i = 0; i < n; ++i) {
            const std::string at = "crow_amsaa.intervals." + std::to_string(i);
            const std::string which = std::string(words::intervals) + " " + std::to_string(i + 1) + ": ";
            labels.emplace_back(at + ".start", which + words::start);
            labels.emplace_back(at + ".end", which + words::end);
            labels.emplace_back(at + ".observed", which + words::observed);
            labels.emplace_back(at + ".expected", which + words::expected);
        }
        if (c.contains("chi_square")) {
            const Json& t = c["chi_square"];
            labels.emplace_back("crow_amsaa.chi_square",
                                chi_square_heading(t.value("degrees_of_freedom", std::int64_t{0}),
                                                   number_at(t, "significance")));
            labels.emplace_back("crow_amsaa.chi_square.statistic", words::statistic);
            labels.emplace_back("crow_amsaa.chi_square.degrees_of_freedom", words::degrees_of_freedom);
            labels.emplace_back("crow_amsaa.chi_square.p_value", words::p_value);
            labels.emplace_back("crow_amsaa.chi_square.significance", words::significance);
            labels.emplace_back("crow_amsaa.chi_square.critical_value", words::critical_value);
            // The label says what a value of true means. It stays the same when the test failed,
            // and the value beside it is then false.
            labels.emplace_back("crow_amsaa.chi_square.passed", words::fits);
        }
        return labels;
    }
    // Compares with the name growth_json took from name_of. Any other text, or none, gives the
    // failure-terminated wording, so a renamed termination must be followed here.
    const bool timed = c.value("termination", std::string()) == "time";
    labels.emplace_back("crow_amsaa", crow_heading(timed, number_at(c, "end")));
    labels.emplace_back("crow_amsaa.beta_unbiased", unbiased_label(timed));
    labels.emplace_back("crow_amsaa.termination", "termination");
    end_labels(labels, words::test_end);
    // The heading carries the confidence level, so the labels of the pairs below need only name
    // the quantity. The methods get the words of the table's own list in front, which tells them
    // from the pairs.
    if (c.contains("bounds")) {
        const Json& b = c["bounds"];
        const std::string how = std::string(words::how_found) + ": ";
        labels.emplace_back("crow_amsaa.bounds", bounds_heading(number_at(b, "level")));
        labels.emplace_back("crow_amsaa.bounds.level", "confidence level");
        labels.emplace_back("crow_amsaa.bounds.beta", words::beta);
        labels.emplace_back("crow_amsaa.bounds.lambda", words::lambda);
        labels.emplace_back("crow_amsaa.bounds.instantaneous_mtbf", words::instantaneous_mtbf);
        labels.emplace_back("crow_amsaa.bounds.beta_method", how + words::beta);
        labels.emplace_back("crow_amsaa.bounds.lambda_method", how + words::lambda);
        labels.emplace_back("crow_amsaa.bounds.instantaneous_mtbf_method", how + words::instantaneous_mtbf);
    }
    if (c.contains("cramer_von_mises")) {
        const Json& v = c["cramer_von_mises"];
        // M and the significance are shown twice, in this heading and as values of their own
        // below, because the document stores them as separate keys.
        labels.emplace_back("crow_amsaa.cramer_von_mises",
                            cramer_heading(v.value("m", std::int64_t{0}), number_at(v, "significance")));
        labels.emplace_back("crow_amsaa.cramer_von_mises.statistic", words::statistic);
        labels.emplace_back("crow_amsaa.cramer_von_mises.critical_value", words::critical_value);
        labels.emplace_back("crow_amsaa.cramer_von_mises.passed", words::fits);
        labels.emplace_back("crow_amsaa.cramer_von_mises.m", "M");
        labels.emplace_back("crow_amsaa.cramer_von_mises.significance", words::significance);
        labels.emplace_back("crow_amsaa.cramer_von_mises.table", "critical value from");
    }
    // The heading for both tests takes its significance from the Laplace test, as the table does,
    // so without that test the trend gets no labels at all. The other test is optional and checked
    // separately.
    if (c.contains("trend") && c["trend"].contains("laplace")) {
        labels.emplace_back("crow_amsaa.trend", trend_heading(number_at(c["trend"]["laplace"], "significance")));
        const Json& trend = c["trend"];
        trend_labels(labels, "crow_amsaa.trend.laplace", trend["laplace"], words::laplace, words::laplace_statistic);
        if (trend.contains("mil_hdbk_189"))
            trend_labels(labels, "crow_amsaa.trend.mil_hdbk_189", trend["mil_hdbk_189"], words::mil_hdbk_189,
                         words::mil_statistic);
    }
    return labels;
}

} // namespace dravik3_tool
