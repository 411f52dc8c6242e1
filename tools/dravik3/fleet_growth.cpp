// The fleet's recurrence model and trend tests, as a table and as JSON.
#include "fleet_growth.h"

#include "csv.h"
#include "files.h"
#include "report_text.h"
#include "tool_errors.h"

#include <dravik3/error.h>
#include <dravik3/recurrence.h>
#include <dravik3/recurrence_terminations.h>

#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace dravik3_tool {
namespace {

using report_text::g;
using report_text::Json;
using report_text::number;

// The table's words, shared with the labels of the JSON report's values.
namespace words {
const char* const sample = "Sample";
const char* const systems = "Systems";
const char* const with_events = "with events";
const char* const events = "events";
const char* const model = "Model";
const char* const bounds = "Bounds";
const char* const log_likelihood = "log-likelihood";
const char* const intensity = "intensity";
const char* const statistic = "statistic";
const char* const p_value = "p";
} // namespace words

// Shared by the table and the labels of the JSON report, so that both word the age in the same
// way.
std::string fitted_at_heading(double age)
{
    return "fitted MCF at " + g(age);
}

// Shared by table() and the labels, so that the JSON report's tests carry the table's heading. The
// significance is printed as given: 0.1 is not turned into 10 %, unlike the confidence level in
// the line on the bounds.
std::string trend_heading(double significance)
{
    return "Trend tests (significance " + g(significance) + ", pooled over the systems)";
}

// Numbers the tests for the loops in table() and json(), which thereby give them in one order: 0
// is MIL-HDBK-189, 1 Laplace, and any other k Lewis-Robinson. The pointer leads into t, so t must
// outlive it.
const dravik3::FleetTrendTest* tests_of(const dravik3::FleetTrendTests& t, int k)
{
    return k == 0 ? &t.mil_hdbk_189 : k == 1 ? &t.laplace : &t.lewis_robinson;
}

// Writes the text report from finished results; the one thing still worked out here is the curve
// at the latest end, asked of f. An empty `at` leaves its line out.
std::string table(const std::string& source, const FleetGrowthRequest& r, const dravik3::NhppFit& f,
                  const dravik3::FleetTrendTests& t, const std::optional<dravik3::NhppMcfPoint>& at)
{
    std::ostringstream out;
    const bool power = f.model == dravik3::RecurrenceModel::power_law;
    std::int64_t failure = 0;
    // Systems not truncated at a failure are counted as time-truncated, by difference: 5
    // terminations with 2 failures give time = 3. An empty list gives 0 and 0 and is worded as
    // time truncation, since failure == 0 is tested first.
    for (dravik3::Termination k : f.terminations)
        failure += k == dravik3::Termination::failure ? 1 : 0;
    const std::int64_t time = static_cast<std::int64_t>(f.terminations.size()) - failure;
    out << words::sample << ":   " << printable(source) << "\n";
    out << words::systems << ":  " << f.systems << " (" << f.systems_with_events << " " << words::with_events << ", "
        << f.events << " " << words::events << "), observed from age " << g(f.earliest_start) << " to "
        << g(f.latest_end) << ", "
        << (failure == 0  ? std::string("time-truncated at their ends")
            : time == 0   ? std::string("failure-truncated at their last events")
                          : std::to_string(time) + " time-truncated at their ends, " + std::to_string(failure) +
                              " failure-truncated at their last events")
        << "\n";
    out << "Model:    " << (power ? "power-law NHPP, intensity lambda beta t^(beta-1)" : "log-linear NHPP, intensity exp(a + b t)")
        << ", pooled maximum likelihood" << (f.closed_form ? " (closed form: all from 0 to one end)" : "") << "\n";
    // The level is a fraction, so 0.9 is printed as 90 %.
    out << "Bounds:   " << g(100 * f.level, 4) << " % two-sided, Fisher matrix"
        << (power ? " (log scale)" : "") << "\n\n";
    out << "  parameter  estimate      std. error    lower         upper\n";
    for (const dravik3::NhppParameter* p : {&f.first, &f.second}) {
        char line[160];
        // The widths line the columns up with the heading above, and a row that would pass 160
        // bytes is cut rather than written beyond the buffer. The strings made by g live until the
        // end of the call, so their c_str() pointers hold for it.
        std::snprintf(line, sizeof line, "  %-10s %-13s %-13s %-13s %s\n", p->name.c_str(), g(p->estimate).c_str(),
                      g(p->se).c_str(), g(p->bounds.lower).c_str(), g(p->bounds.upper).c_str());
        out << line;
    }
    out << "\n  " << words::log_likelihood << " " << g(f.log_likelihood, 10) << "\n";
    const auto end = f.mcf_at(f.latest_end);
    out << "  fitted MCF at the latest end (" << g(f.latest_end) << "): " << g(end.mcf) << " ("
        << g(end.bounds.lower) << ", " << g(end.bounds.upper) << "), intensity " << g(end.intensity) << "\n";
    // An age equal to the latest end counts as within the data; the note appears for ages strictly
    // past it.
    if (at)
        out << "  " << fitted_at_heading(at->age) << (at->age > f.latest_end ? " (beyond the data)" : "") << ": "
            << g(at->mcf) << " (" << g(at->bounds.lower) << ", " << g(at->bounds.upper) << "), intensity "
            << g(at->intensity) << "\n";
    out << "\n";
    out << trend_heading(r.significance) << ":\n";
    for (int k = 0; k < 3; ++k) {
        const dravik3::FleetTrendTest& x = *tests_of(t, k);
        // A test that could not be made carries its reason in `missing`, which takes the place of
        // its figures.
        if (!x.missing.empty()) {
            out << "  " << x.test.name << ": " << x.missing << "\n";
            continue;
        }
        out << "  " << x.test.name << ": " << words::statistic << " " << g(x.test.statistic) << ", "
            << x.test.distribution << ", " << words::p_value << " " << g(x.test.p_value, 4) << "\n    "
            << x.conclusion << "\n";
    }
    // The coefficient of variation belongs to the Lewis-Robinson test, so this line goes when that
    // test is missing.
    if (t.lewis_robinson.missing.empty())
        out << "  (Lewis-Robinson: Laplace over the gaps' coefficient of variation, " << g(t.gap_cv, 4) << " over "
        << t.gaps << " gaps; it stays valid under a renewal process)\n";
    return out.str();
}

// Writes the results for programs to read. The member names used here are repeated as paths in
// fleet_growth_json_labels(), so a member renamed or added in one has to be followed in the other.
std::string json(const std::string& source, const dravik3::NhppFit& f, const dravik3::FleetTrendTests& t,
                 const std::optional<dravik3::NhppMcfPoint>& at)
{
    auto parameter = [](const dravik3::NhppParameter& p) {
        return Json{{"name", p.name}, {"estimate", number(p.estimate)}, {"se", number(p.se)},
                    {"lower", number(p.bounds.lower)}, {"upper", number(p.bounds.upper)}};
    };
    Json terminations = Json::array();
    for (dravik3::Termination k : f.terminations)
        terminations.push_back(dravik3::name_of(k));
    Json j{{"sample", source},
           {"model", dravik3::name_of(f.model)},
           {"systems", f.systems},
           {"systems_with_events", f.systems_with_events},
           {"events", f.events},
           {"terminations", terminations},
           {"closed_form", f.closed_form},
           {"level", f.level},
           {"parameters", Json::array({parameter(f.first), parameter(f.second)})},
           {"covariance", Json::array({Json::array({number(f.covariance[0][0]), number(f.covariance[0][1])}),
                                       Json::array({number(f.covariance[1][0]), number(f.covariance[1][1])})})},
           {"log_likelihood", number(f.log_likelihood)},
           {"earliest_start", number(f.earliest_start)},
           {"latest_end", number(f.latest_end)}};
    Json tests = Json::array();
    for (int k = 0; k < 3; ++k) {
        const dravik3::FleetTrendTest& x = *tests_of(t, k);
        tests.push_back(Json{{"name", x.test.name},
                             {"statistic", number(x.test.statistic)},
                             {"distribution", x.test.distribution},
                             {"p_value", number(x.test.p_value)},
                             {"significance", number(x.test.significance)},
                             {"acceptance", Json::array({number(x.test.acceptance.lower), number(x.test.acceptance.upper)})},
                             {"verdict", dravik3::name_of(x.test.verdict)},
                             {"terms", x.terms},
                             {"conclusion", x.conclusion}});
        // Present just for a test that was not made, so a reader can ask for the member; the
        // test's other members are written either way.
        if (!x.missing.empty())
            tests.back()["missing"] = x.missing;
    }
    if (at)
        j["at"] = Json{{"age", number(at->age)}, {"mcf", number(at->mcf)}, {"se", number(at->se)},
                       {"lower", number(at->bounds.lower)}, {"upper", number(at->bounds.upper)},
                       {"intensity", number(at->intensity)}};
    j["trend_tests"] = tests;
    j["gap_cv"] = number(t.gap_cv);
    return report_text::dump(j) + "\n";
}

struct FleetTable {
    std::vector<dravik3::RecurrenceSystem> systems;
    std::vector<dravik3::Termination> truncation; // empty: no truncation column
};

// Reads the file or standard input and groups its rows into systems. Errors in parsing and
// grouping leave here as a DataError that begins with `where`.
FleetTable read_systems(const FleetGrowthRequest& r, const std::string& where)
{
    FileId id;
    const std::string text = read_input(r.file, id);
    // Declared outside the try because a handler below hands it to message_with_line().
    McfInput input;
    FleetTable out;
    try {
        input = parse_mcf_input(text, r.columns);
        out.systems = dravik3::recurrence_systems(input.rows);
    } catch (const dravik3::Error& e) {
        throw DataError(where + message_with_line(e, input));
    } catch (const DataError& e) {
        throw DataError(where + e.what());
    }
    // Outside the try: fleet_truncation() puts `where` before its own messages, and the DataError
    // handler above would put it there a second time.
    out.truncation = fleet_truncation(input, where);
    return out;
}

} // namespace

// The names are matched exactly, case included.
dravik3::RecurrenceModel recurrence_model(const std::string& name)
{
    if (name == "powerlaw")
        return dravik3::RecurrenceModel::power_law;
    if (name == "loglinear")
        return dravik3::RecurrenceModel::log_linear;
    throw UsageError("--model " + name + " is not a recurrence model: powerlaw or loglinear");
}

std::vector<dravik3::Termination> fleet_truncation(const McfInput& input, const std::string& where)
{
    // An empty result tells the caller that the table has no such column.
    if (input.truncation.empty())
        return {};
    try {
        return dravik3::recurrence_terminations(input.rows.system, input.truncation);
    } catch (const dravik3::Error& e) {
        throw DataError(where + message_with_line(e, input));
    }
}

dravik3::NhppFit fleet_fit(const std::vector<dravik3::RecurrenceSystem>& systems, const dravik3::NhppOptions& options,
                           const std::string& where)
{
    // Handlers are tried in order, so InvalidArgument has to stand before the one for the
    // library's other errors. Its message goes without `where`, since the options are at fault and
    // not the table.
    try {
        return dravik3::nhpp_fit(systems, options);
    } catch (const dravik3::InvalidArgument& e) {
        throw UsageError(e.what());
    } catch (const dravik3::Error& e) {
        throw DataError(where + e.what());
    }
}

std::string fitted_mcf_json(const dravik3::NhppFit& f)
{
    Json points = Json::array();
    // k runs from 0 to 100 inclusive, which makes 101 points. Between the ages 0 and 500, k = 25
    // lies at 500 * 25 / 100.0 = 125. Each age is computed from k and not by adding a step to the
    // last, so rounding does not pile up.
    for (int k = 0; k <= 100; ++k) {
        const auto p = f.mcf_at(f.earliest_start + (f.latest_end - f.earliest_start) * k / 100.0);
        points.push_back(Json{{"age", number(p.age)}, {"mcf", number(p.mcf)}, {"se", number(p.se)},
                              {"lower", number(p.bounds.lower)}, {"upper", number(p.bounds.upper)},
                              {"intensity", number(p.intensity)}});
    }
    // The parameters are members under their own names here, not entries of a list as in json().
    Json j{{"model", dravik3::name_of(f.model)},
           {f.first.name, number(f.first.estimate)},
           {f.second.name, number(f.second.estimate)},
           {"log_likelihood", number(f.log_likelihood)},
           {"level", f.level},
           {"fitted_mcf", points}};
    return report_text::dump(j);
}

// The file, the truncation options and the age are checked before the table is read; then come the
// fit, the extra age and the trend tests, and the report is written last. A failure in any step
// throws, so no partial report is returned.
std::string run_fleet_growth(const FleetGrowthRequest& r)
{
    if (r.file.empty())
        throw UsageError("--system reads a recurrence table: give its FILE, or - for standard input");
    // The JSON report takes `source` as it stands, while the messages use its printable() form.
    const std::string source = r.file == "-" ? "standard input" : r.file;
    const std::string where = printable(source) + ": ";
    if (r.failure_truncated && !r.columns.truncation.empty())
        throw UsageError("--failure-truncated and --truncation: give one (--truncation says it for each system)");
    if (r.at && !(std::isfinite(*r.at) && *r.at >= 0))
        throw UsageError("--at: the age must be a finite age of at least 0");
    const FleetTable table_read = read_systems(r, where);
    // A reference into table_read, which therefore has to stay in scope as long as the systems are
    // used.
    const auto& systems = table_read.systems;
    dravik3::NhppOptions options;
    options.model = recurrence_model(r.model);
    options.level = r.level;
    options.significance = r.significance;
    // One entry speaks for the whole fleet here; the truncation column gives an entry for each
    // system, or an empty list when the table has no such column.
    if (r.failure_truncated)
        options.terminations = {dravik3::Termination::failure};
    else
        options.terminations = table_read.truncation;
    // The fit comes before the tests so that options the library refuses reach the user through
    // fleet_fit() as a UsageError; the handler around the tests turns any library error into a
    // DataError.
    const dravik3::NhppFit fit = fleet_fit(systems, options, where);
    std::optional<dravik3::NhppMcfPoint> at;
    dravik3::FleetTrendTests tests;
    if (r.at) {
        try {
            // The age has passed the check above, but the library may still refuse it; the message
            // then names the age.
            at = fit.mcf_at(*r.at);
        } catch (const dravik3::Error& e) {
            throw DataError(where + "--at " + g(*r.at) + ": " + e.what());
        }
    }
    try {
        tests = dravik3::fleet_trend_tests(systems, options);
    } catch (const dravik3::Error& e) {
        throw DataError(where + e.what());
    }
    return r.json ? json(source, fit, tests, at) : table(source, r, fit, tests, at);
}

// Pairs places in the report with labels. A place joins member names and list indexes with dots:
// parameters.0.se is the standard error of the first parameter. Text that is not such a report
// gives an empty list and no exception.
ReportLabels fleet_growth_json_labels(const std::string& report)
{
    ReportLabels labels;
    // With false as the third argument the parser returns a discarded value instead of throwing;
    // that value is not an object, so the test below catches it.
    const Json j = Json::parse(report, nullptr, false);
    if (!j.is_object() || !j.contains("parameters"))
        return labels;
    // Used to ask the library for the parameters' labels. Any name but loglinear, or none at all,
    // is taken as the power law.
    const dravik3::RecurrenceModel model = j.value("model", std::string()) == "loglinear"
                                               ? dravik3::RecurrenceModel::log_linear
                                               : dravik3::RecurrenceModel::power_law;
    const std::string fleet = std::string(words::systems) + ": ";
    labels.emplace_back("sample", words::sample);
    labels.emplace_back("model", words::model);
    labels.emplace_back("systems", words::systems);
    labels.emplace_back("systems_with_events", fleet + words::with_events);
    labels.emplace_back("events", fleet + words::events);
    labels.emplace_back("terminations", "truncation of each system");
    labels.emplace_back("closed_form", "closed form: all from 0 to one end");
    labels.emplace_back("level", std::string(words::bounds) + ": confidence level");
    for (std::size_t i = 0; i < j["parameters"].size(); ++i) {
        const std::string at = "parameters." + std::to_string(i);
        const std::string name = j["parameters"][i].value("name", std::string());
        // The library may have no label for a name and return null; the parameter's own name then
        // serves.
        const char* label = dravik3::parameter_label(model, name);
        labels.emplace_back(at, label != nullptr ? label : name);
        labels.emplace_back(at + ".name", "parameter");
        labels.emplace_back(at + ".estimate", "estimate");
        labels.emplace_back(at + ".se", "std. error");
        labels.emplace_back(at + ".lower", "lower");
        labels.emplace_back(at + ".upper", "upper");
    }
    labels.emplace_back("covariance", "covariance of the parameters");
    labels.emplace_back("log_likelihood", words::log_likelihood);
    labels.emplace_back("earliest_start", "observed from age");
    labels.emplace_back("latest_end", "observed to age");
    // The const operator[] needs its member to exist, so contains() is asked first. The heading
    // prints the age, so without a number the whole group of labels is left out.
    if (j.contains("at") && j["at"].contains("age") && j["at"]["age"].is_number()) {
        labels.emplace_back("at", fitted_at_heading(j["at"]["age"].get<double>()));
        labels.emplace_back("at.age", "age");
        labels.emplace_back("at.mcf", "MCF");
        labels.emplace_back("at.se", "std. error");
        labels.emplace_back("at.lower", "lower");
        labels.emplace_back("at.upper", "upper");
        labels.emplace_back("at.intensity", words::intensity);
    }
    // The conditional yields a temporary, either a copy of the tests or an empty array, and the
    // reference keeps it alive to the end of the function.
    const Json& tests = j.contains("trend_tests") ? j["trend_tests"] : Json::array();
    // The heading states one significance for the tests together, so the first test's value is
    // used.
    if (!tests.empty() && tests[0].contains("significance") && tests[0]["significance"].is_number())
        labels.emplace_back("trend_tests", trend_heading(tests[0]["significance"].get<double>()));
    for (std::size_t i = 0; i < tests.size(); ++i) {
        const std::string at = "trend_tests." + std::to_string(i);
        labels.emplace_back(at, tests[i].value("name", std::string("test")));
        labels.emplace_back(at + ".name", "test");
        labels.emplace_back(at + ".statistic", words::statistic);
        labels.emplace_back(at + ".distribution", "distribution");
        labels.emplace_back(at + ".p_value", words::p_value);
        labels.emplace_back(at + ".significance", "significance");
        labels.emplace_back(at + ".acceptance", "acceptance region");
        labels.emplace_back(at + ".verdict", "verdict");
        labels.emplace_back(at + ".terms", "terms");
        labels.emplace_back(at + ".conclusion", "conclusion");
        // Labelled for each test, though the member is there just for a test that was not made.
        labels.emplace_back(at + ".missing", "not made");
    }
    labels.emplace_back("gap_cv", "the gaps' coefficient of variation");
    return labels;
}

} // namespace dravik3_tool
