// dravik3 nonparametric: the Kaplan-Meier estimate, Turnbull's estimate or
// the Nelson-Aalen cumulative hazard of one sample, read as fit reads it;
// the table or the JSON report.
#include "cmd_nonparametric.h"

#include "command_common.h"
#include "csv.h"
#include "files.h"
#include "fitting.h"
#include "report_text.h"
#include "samples.h"
#include "tool_errors.h"

#include <dravik3/error.h>
#include <dravik3/fit.h>
#include <dravik3/nonparametric.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace dravik3_tool {
namespace {

using report_text::dump;
using report_text::g;
using report_text::Json;
using report_text::number;
using report_text::plural;
using report_text::width_of;

// One sample as the reports need it: its name, its counts and the data for the library. The counts
// are kept beside the data because the heading and the JSON print them.
struct Sample {
    std::string source;
    // Censored failures are part of failures, not a third group. With 10 failures, 3 of them
    // censored, and 5 suspensions, the report says 15 units.
    long long failures = 0, suspensions = 0, censored_failures = 0;
    dravik3::LifeData data;
};

// The brackets show which ends belong to the interval. Equal ends give a closed point, [5, 5];
// ends 3 and 5 give (3, 5]; an infinite upper end gives (3, inf).
std::string interval_text(const dravik3::TurnbullInterval& t)
{
    // Tested first, since the half-open form would show a single time as an empty interval, (5,
    // 5].
    if (t.lower == t.upper)
        return "[" + g(t.lower) + ", " + g(t.upper) + "]";
    if (std::isinf(t.upper))
        return "(" + g(t.lower) + ", inf)";
    return "(" + g(t.lower) + ", " + g(t.upper) + "]";
}

void header(std::ostringstream& out, const Sample& s)
{
    out << "Sample:  " << printable(s.source) << "\n";
    out << "Units:   " << s.failures + s.suspensions << " (" << plural(s.failures, "failure", "failures");
    // Left out when no failure is censored, so an ordinary sample gets the short form.
    if (s.censored_failures > 0)
        out << ", of them " << s.censored_failures << " left- or interval-censored";
    out << ", " << plural(s.suspensions, "suspension", "suspensions") << ")\n";
}

// Gives the members that the three JSON reports share; each report then adds its own to the
// returned object.
Json sample_json(const Sample& s, const std::string& estimate)
{
    return Json{{"sample", s.source},
                {"units", s.failures + s.suspensions},
                {"failures", s.failures},
                {"suspensions", s.suspensions},
                {"censored_failures", s.censored_failures},
                {"estimate", estimate}};
}

std::string kaplan_meier_report(const Sample& s, double level, bool json)
{
    // Computed once before the output form is chosen, so the table and the JSON come from the same
    // steps.
    const auto steps = dravik3::kaplan_meier(s.data, level);
    if (json) {
        Json j = sample_json(s, "km");
        j["level"] = level;
        // Made an array from the start, so that an estimate without steps prints [] and not null.
        Json rows = Json::array();
        for (const dravik3::KaplanMeierStep& k : steps)
            rows.push_back({{"time", number(k.time)},
                            {"at_risk", k.at_risk},
                            {"failed", k.failed},
                            {"reliability", number(k.reliability)},
                            {"se", number(k.greenwood_se)},
                            {"lower", number(k.bounds.lower)},
                            {"upper", number(k.bounds.upper)}});
        j["steps"] = rows;
        return dump(j) + "\n";
    }
    std::ostringstream out;
    header(out, s);
    out << "Estimate: Kaplan-Meier product limit, " << report_text::percent_text(level)
        << " % two-sided bounds (Greenwood, log scale)\n\n";
    std::vector<std::vector<std::string>> rows;
    // The first row holds the headings, and the rows below must list their cells in the same
    // order.
    rows.push_back({"time", "at risk", "failed", "reliability", "std. error", "lower", "upper"});
    for (const dravik3::KaplanMeierStep& k : steps)
        rows.push_back({g(k.time), std::to_string(k.at_risk), std::to_string(k.failed), g(k.reliability),
                        g(k.greenwood_se), g(k.bounds.lower), g(k.bounds.upper)});
    report_text::print_columns(out, rows);
    return out.str();
}

// Follows the Kaplan-Meier report in shape, with the cumulative hazard H as the estimate and the
// bounds around it. The reliability column is exp(-H): H = 0.5 gives about 0.607.
std::string nelson_aalen_report(const Sample& s, double level, bool json)
{
    const auto steps = dravik3::nelson_aalen(s.data, level);
    if (json) {
        Json j = sample_json(s, "nelson-aalen");
        j["level"] = level;
        Json rows = Json::array();
        for (const dravik3::NelsonAalenStep& k : steps)
            rows.push_back({{"time", number(k.time)},
                            {"at_risk", k.at_risk},
                            {"failed", k.failed},
                            {"cumulative_hazard", number(k.cumulative_hazard)},
                            {"se", number(k.se)},
                            {"lower", number(k.bounds.lower)},
                            {"upper", number(k.bounds.upper)},
                            {"reliability", number(k.reliability)}});
        j["steps"] = rows;
        return dump(j) + "\n";
    }
    std::ostringstream out;
    header(out, s);
    out << "Estimate: Nelson-Aalen cumulative hazard H, " << report_text::percent_text(level)
        << " % two-sided bounds (log scale), reliability exp(-H)\n\n";
    // Without a failure there are no steps, so a sentence replaces a table that would hold
    // headings only. The JSON has already been returned by then, with an empty steps array.
    if (steps.empty()) {
        out << "No unit failed: the cumulative hazard is 0 up to the last suspension.\n";
        return out.str();
    }
    std::vector<std::vector<std::string>> rows;
    rows.push_back({"time", "at risk", "failed", "cum. hazard", "std. error", "lower", "upper", "reliability"});
    for (const dravik3::NelsonAalenStep& k : steps)
        rows.push_back({g(k.time), std::to_string(k.at_risk), std::to_string(k.failed), g(k.cumulative_hazard),
                        g(k.se), g(k.bounds.lower), g(k.bounds.upper), g(k.reliability)});
    report_text::print_columns(out, rows);
    return out.str();
}

// Takes no level because this estimate is reported without bounds; run_nonparametric refuses
// --level for it.
std::string turnbull_report(const Sample& s, bool json)
{
    // Kept as a named object so that the tolerance in the report is the one the iteration was
    // given.
    const dravik3::TurnbullOptions options;
    const dravik3::TurnbullEstimate e = dravik3::turnbull(s.data, options);
    if (json) {
        Json j = sample_json(s, "turnbull");
        j["iterations"] = e.iterations;
        j["tolerance"] = options.tolerance;
        j["largest_change"] = number(e.largest_change);
        j["log_likelihood"] = number(e.log_likelihood);
        Json rows = Json::array();
        for (const dravik3::TurnbullInterval& t : e.intervals)
            rows.push_back({{"lower", number(t.lower)},
                            {"upper", number(t.upper)},
                            {"mass", number(t.mass)},
                            {"survival", number(t.survival)}});
        j["intervals"] = rows;
        return dump(j) + "\n";
    }
    std::ostringstream out;
    header(out, s);
    out << "Estimate: Turnbull's nonparametric maximum likelihood, log-likelihood " << g(e.log_likelihood) << "\n"
        << "          (self-consistency iteration: converged in " << plural(e.iterations, "step", "steps")
        << ", the last moved no mass by more than " << g(options.tolerance) << ")\n\n";
    std::vector<std::vector<std::string>> rows;
    rows.push_back({"interval", "mass", "survival after"});
    // Survival is the value after the interval's upper end, with the interval's own mass already
    // taken off.
    for (const dravik3::TurnbullInterval& t : e.intervals)
        rows.push_back({interval_text(t), g(t.mass), g(t.survival)});
    report_text::print_columns(out, rows);
    out << "\nEach innermost interval has its mass; where in it the units failed the data do not say, so the\n"
           "survival is known at the ends of the intervals (and is flat between one and the next).\n";
    return out.str();
}

} // namespace

// The closure shares ownership of the options, so the references CLI11 writes through stay valid
// until the run. The two option pointers belong to the app, which must therefore outlive the run
// too.
Command add_nonparametric_command(CLI::App& app)
{
    auto options = std::make_shared<NonparametricOptions>();
    NonparametricOptions& o = *options;
    CLI::App* cmd = app.add_subcommand(
        "nonparametric", "Nonparametric estimates: Kaplan-Meier, Turnbull's (any censoring) or Nelson-Aalen");
    o.file_option = cmd->add_option(
        "FILE", o.file,
        "a CSV file as for fit (times with states and counts, or interval rows with lower and upper\n"
        "columns), or - for standard input; without it the built-in ball-bearing sample");
    // No default is captured: an empty text tells run_nonparametric to choose by the data.
    cmd->add_option("--estimate", o.estimate,
                    "km (Kaplan-Meier), turnbull (Turnbull's maximum likelihood, for any censoring) or\n"
                    "nelson-aalen (cumulative hazard); default km, or turnbull when a unit is left- or\n"
                    "interval-censored")
        ->check(CLI::IsMember({"km", "turnbull", "nelson-aalen"}));
    // The pointer is kept because the value alone cannot show whether the user gave --level or
    // left the default.
    o.level_option = cmd->add_option("--level", o.level, "two-sided confidence level of the km and nelson-aalen bounds")
                         ->check(open_unit())
                         ->capture_default_str();
    cmd->add_flag("--json", o.json, "print the estimate as one JSON object");
    add_column_options(cmd, o.columns);
    cmd->add_option("--lower", o.columns.lower, "the column of lower times of interval rows: a name or number");
    cmd->add_option("--upper", o.columns.upper, "the column of upper times of interval rows: a name or number");
    return Command{cmd, [options] { return run_nonparametric(*options); }};
}

// Loads the sample, settles which estimate to make, refuses combinations that do not fit it, and
// then hands over to one of the three report functions.
std::string run_nonparametric(const NonparametricOptions& o)
{
    const bool builtin = use_builtin(o.file_option, o.file);
    // The built-in sample has a fixed layout, so column choices without a FILE are refused rather
    // than ignored.
    if (builtin && o.columns.any())
        throw UsageError("--time, --state, --count, --lower and --upper choose the columns of a FILE");
    Sample s;
    LifeData read;
    if (builtin) {
        s.source = bearings_description;
        read = parse_life_data(bearings_csv);
    } else {
        s.source = o.file == "-" ? "standard input" : o.file;
        FileId input;
        std::string text = read_input(o.file, input);
        try {
            read = parse_life_data(text, o.columns);
        } catch (const DataError& e) {
            throw DataError(printable(s.source) + ": " + e.what());
        }
    }
    // Empty for the built-in sample, so its messages carry no file name.
    const std::string where = builtin ? "" : printable(s.source) + ": ";
    s.failures = read.failures;
    s.suspensions = read.suspensions;
    s.censored_failures = read.censored_failures;
    s.data = analysis_data(read);
    // Drops the parsed rows before the estimate runs. The counts and the analysis data must be
    // taken from read before this line.
    read = LifeData{};
    std::string estimate = o.estimate;
    // With one censored failure or more the default is turnbull, since the other two would be
    // refused below; otherwise it is km.
    if (estimate.empty())
        estimate = s.censored_failures > 0 ? "turnbull" : "km";
    // Goes by whether the option was typed, so --level 0.9 is refused even when it equals the
    // default. It comes after the choice above because turnbull may have been picked by the data.
    if (estimate == "turnbull" && o.level_option->count() > 0)
        throw UsageError("--level sets the bounds of km and nelson-aalen: Turnbull's estimate has none");
    // Reached only when km or nelson-aalen was asked for by name, as the default already turns to
    // turnbull for such data. Turnbull itself may be asked for with exact failures too.
    if (estimate != "turnbull" && s.censored_failures > 0)
        throw DataError(where + "the data hold " + std::to_string(s.censored_failures) +
                        " left- or interval-censored units: the " +
                        (estimate == "km" ? "Kaplan-Meier" : "Nelson-Aalen") +
                        " estimate takes exact failures and suspensions only; give --estimate turnbull");
    // The reports are called inside the try block because they run the library's estimates.
    // InvalidArgument becomes a UsageError, and the library's other errors become a DataError that
    // names the file if there is one.
    try {
        if (estimate == "km")
            return kaplan_meier_report(s, o.level, o.json);
        if (estimate == "nelson-aalen")
            return nelson_aalen_report(s, o.level, o.json);
        return turnbull_report(s, o.json);
    } catch (const dravik3::InvalidArgument& e) {
        throw UsageError(e.what());
    } catch (const dravik3::Error& e) {
        throw DataError(where + e.what());
    }
}

} // namespace dravik3_tool
