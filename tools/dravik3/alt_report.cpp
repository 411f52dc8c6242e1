// The table and JSON reports of dravik3 alt.
#include "alt_report.h"

#include "csv.h"
#include "report_text.h"

#include <dravik3/error.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>

namespace dravik3_tool {

using report_text::g;
using report_text::Json;
using report_text::number;

namespace {

// The table's words, shared with the labels of the JSON report's values.
namespace words {
// Writes the results of the fitted models as a text table or as JSON, and gives the JSON values
// readable labels. The table and the labels draw on the same words and sentence helpers, so that a
// value is called the same in both. alt_json_labels works from the JSON text alone, so the keys
// alt_json writes and the paths built there have to change together. The runs are expected in
// ranked order with the best first, and results kept by level are matched to the input's levels by
// index.
const char* const sample = "Sample";
const char* const model = "Model";
const char* const units = "Units";
const char* const method = "Method";
const char* const stress = "Stress";
const char* const bounds = "Bounds";
const char* const parameter = "parameter";
const char* const estimate = "estimate";
const char* const loglik = "loglik";
const char* const aicc = "AICc";
const char* const bic = "BIC";
// The L is the one that model_sentence defines for each distribution, as in "L = eta".
const char* const life = "life L";
const char* const mean = "mean life";
const char* const acceleration = "acceleration factor of each test level against the use stress";
const char* const alone = "Each stress level alone";
const char* const level_stress = "stress";
const char* const level_units = "units";
const char* const level_failures = "failures";
const char* const common_shape = "common shape (each level's own against one)";
const char* const relationship = "relationship (a life per level against it)";
// Stands before the reason when a test could not be carried out, and labels that reason in the
// JSON.
const char* const not_made = "not made";
const char* const bounds_column = "bounds";
const char* const maximum_likelihood = "maximum likelihood";
// alt_table measures the sentence that starts with this text by a literal of its own; a change
// here needs the same change there.
const char* const ranked = "Ranked by AICc.";
} // namespace words

// Takes the stress in the file's units, as it was given, and not in kelvin.
std::string use_heading(const std::vector<double>& use)
{
    return "At the use stress " + stress_text(use);
}

// The time is part of the label, so a reliability at 1000 reads R(1000).
std::string reliability_label(double at)
{
    return "R(" + g(at) + ")";
}

// An open end (the profile likelihood never falls to its limit on that
// side) is marked "open" after the end of the range it stands at.
std::string bounds_text(const dravik3::Estimate& e)
{
    // An estimate without bounds leaves its column empty, so callers can append the result
    // unconditionally.
    if (!e.has_bounds)
        return "";
    // Each end carries its own mark: with only the lower side open the text has the form "[10
    // (open), 25]".
    return "[" + g(e.bounds.lower) + (e.open_lower ? " (open)" : "") + ", " + g(e.bounds.upper) +
           (e.open_upper ? " (open)" : "") + "]";
}

// Decides whether fit_details explains the word "open". It has to look at each group of estimates
// printed there with bounds, or a mark could appear in the table without its explanation.
bool any_open(const AltRun& run)
{
    bool open = false;
    auto see = [&open](const dravik3::Estimate& e) { open = open || e.open_lower || e.open_upper; };
    for (const dravik3::Estimate& e : run.fit.parameters)
        see(e);
    see(run.life);
    see(run.mean);
    for (const dravik3::Estimate& e : run.b_lives)
        see(e);
    if (run.reliability)
        see(*run.reliability);
    for (const dravik3::Estimate& e : run.acceleration)
        see(e);
    return open;
}

std::string title_of(const AltRun& r)
{
    return std::string(dravik3::info_of(r.relationship).title) + ", " + dravik3::info_of(r.distribution).title;
}

// The width is measured by width_of and not by size(), since a character such as the degree sign
// takes more than one byte. Text that fills the column or overruns it still gets one space, so
// neighbouring columns do not run together: width 11 gives "beta" 7 spaces and an 11-character
// name 1.
std::string padded(const std::string& s, std::size_t width)
{
    const std::size_t w = report_text::width_of(s);
    return s + std::string(w < width ? width - w : 1, ' ');
}

// Log-likelihoods and criteria with three decimals, so that fits of many
// units (values of 10^6) can still be told apart.
std::string fixed3(double v)
{
    // Infinity and NaN have no decimals to show and take the same form as elsewhere in the report.
    if (!std::isfinite(v))
        return g(v);
    char buf[64];
    // snprintf is bounded by the buffer, so a huge value is cut short and does not overrun it. An
    // ordinary one such as -1234567.8912 gives -1234567.891.
    std::snprintf(buf, sizeof buf, "%.3f", v);
    return buf;
}

// One alone takes the singular, so zero reads "0 failures".
std::string counted(std::int64_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// How the relationship reads each stress: a temperature in kelvin (from
// degrees Celsius when the file gives those), or the value as given.
std::string stress_reading(const AltReport& report, const AltRun& run)
{
    // Sorts the stress names into two lists and then joins those that are not empty, for example
    // "T as a temperature in kelvin; V as given".
    const dravik3::RelationshipInfo& info = dravik3::info_of(run.relationship);
    std::string temperatures, as_given;
    for (std::size_t j = 0; j < report.input.stress_names.size(); ++j) {
        // A stress beyond the end of the temperature flags counts as an ordinary value; the check
        // also keeps the index in range.
        const bool temperature = j < info.temperature.size() && info.temperature[j];
        std::string& list = temperature ? temperatures : as_given;
        list += (list.empty() ? "" : ", ") + printable(report.input.stress_names[j]);
    }
    std::string out;
    if (!temperatures.empty())
        out += temperatures + " as a temperature in kelvin" + (report.celsius ? " (" + celsius_to_kelvin_text() + ")" : "");
    if (!as_given.empty())
        out += (out.empty() ? "" : "; ") + as_given + " as given";
    return out;
}

// Anything that is neither two-sided nor lower is reported as upper.
std::string sides_text(dravik3::Sides sides)
{
    return sides == dravik3::Sides::two_sided ? "two-sided" : sides == dravik3::Sides::lower ? "lower" : "upper";
}

// "90 % two-sided, Fisher matrix"
std::string bounds_sentence(double level, dravik3::Sides sides, bool lr)
{
    // Takes the level as a fraction, so 0.9 is printed as 90.
    return g(100 * level) + " % " + sides_text(sides) + (lr ? ", likelihood ratio" : ", Fisher matrix");
}

// "Arrhenius (L = ...), two-parameter Weibull life, L = eta, its spread common to every stress"
std::string model_sentence(dravik3::Relationship relationship, dravik3::AltDistribution distribution, bool varying,
                           bool spread)
{
    // A varying spread takes precedence over a common one, and a distribution without a spread
    // gets no clause at all. The table passes the flags of the fit, the labels work them out from
    // the JSON; both must lead to the same sentence.
    const dravik3::RelationshipInfo& info = dravik3::info_of(relationship);
    return std::string(info.title) + " (" + info.formula + "), " + dravik3::info_of(distribution).title +
           " life, L = " + dravik3::info_of(distribution).life +
           (varying  ? ", the logarithm of its spread linear in the first transformed stress"
            : spread ? ", its spread common to every stress"
                     : "");
}

// The stress names, each with its unit for a temperature of the relationship.
std::string stress_heading(const AltReport& report, const AltRun& run)
{
    // Names the unit of the file, whereas stress_reading tells what the model makes of it.
    const dravik3::RelationshipInfo& info = dravik3::info_of(run.relationship);
    std::string out;
    for (std::size_t j = 0; j < report.input.stress_names.size(); ++j) {
        const bool temperature = j < info.temperature.size() && info.temperature[j];
        out += (j == 0 ? "" : ", ") + printable(report.input.stress_names[j]) +
               (temperature ? (report.celsius ? " (°C)" : " (K)") : "");
    }
    return out;
}

// Appends the full account of one fit: the model, its parameters, the results at the use stress,
// each level alone and the tests. The run must be usable, which alt_table checks first.
void fit_details(std::string& out, const AltReport& report, const AltRun& run)
{
    const dravik3::AltFit& f = run.fit;
    out += std::string(words::model) + ":   " +
           model_sentence(run.relationship, run.distribution, f.covariance.varying_spread, f.covariance.has_spread) +
           "\n";
    out += std::string(words::stress) + ":  " + stress_heading(report, run) + "\n";
    out += "         the model takes " + stress_reading(report, run) + "\n";
    out += std::string(words::bounds) + ":  " + bounds_sentence(report.level, report.sides, report.lr) + "\n";
    // The explanation is printed only when a mark is there to be explained.
    if (any_open(run))
        out += "         (open: the profile likelihood never falls to its limit on that side)\n";
    out += "\n";
    out += std::string("  ") + words::parameter + "  " + words::estimate + "     " + words::bounds_column + "\n";
    for (const dravik3::Estimate& e : f.parameters)
        out += "  " + padded(e.name, 11) + padded(g(e.value), 13) + bounds_text(e) + "\n";
    // These three use fixed3, so that they can be compared digit by digit with the ranking table
    // above.
    out += std::string("\n  ") + words::loglik + " " + fixed3(f.loglik) + "   " + words::aicc + " " + fixed3(f.aicc) +
           "   " + words::bic + " " + fixed3(f.bic) + "\n";
    // Life, mean, B lives, reliability and acceleration all refer to the use stress and are left
    // out together without one.
    if (!report.use.empty()) {
        out += "\n" + use_heading(report.use) + ":\n";
        out += "  " + padded(words::life, 16) + padded(g(run.life.value), 13) + bounds_text(run.life) + "\n";
        out += "  " + padded(words::mean, 16) + padded(g(run.mean.value), 13) + bounds_text(run.mean) + "\n";
        for (const dravik3::Estimate& b : run.b_lives)
            out += "  " + padded(b.name, 16) + padded(g(b.value), 13) + bounds_text(b) + "\n";
        // A reliability in the run implies that report.at is set; the time is read without a
        // further check.
        if (run.reliability)
            out += "  " + padded(reliability_label(*report.at), 16) + padded(g(run.reliability->value), 13) +
                   bounds_text(*run.reliability) + "\n";
        out += std::string("\n  ") + words::acceleration + ":\n";
        // acceleration[i] belongs to levels[i], so the order of the levels must not change between
        // the fit and the report.
        for (std::size_t i = 0; i < run.acceleration.size(); ++i)
            out += "  " + padded(stress_text(report.input.levels[i].stress), 16) +
                   padded(g(run.acceleration[i].value), 13) + bounds_text(run.acceleration[i]) + "\n";
    }
    out += std::string("\n") + words::alone + ":\n";
    // The name of the spread depends on the distribution. Its column is written under the same
    // has_spread test in the heading and in the rows, which keeps the columns in line.
    const char* spread = dravik3::info_of(run.distribution).spread;
    out += "  " + padded(words::level_stress, 16) + padded(words::level_units, 8) + padded(words::level_failures, 10) +
           padded(words::life, 13) + (f.covariance.has_spread ? padded(spread, 11) : "") + words::loglik + "\n";
    for (std::size_t i = 0; i < f.level_fits.size(); ++i) {
        const dravik3::AltLevelFit& l = f.level_fits[i];
        out += "  " + padded(stress_text(report.input.levels[i].stress), 16) + padded(std::to_string(l.units), 8) +
               padded(std::to_string(l.failures), 10);
        // A level can fail to give a fit of its own while the model over all levels succeeds; its
        // row then keeps the counts and gives the reason in place of the numbers.
        if (l.usable)
            out += padded(g(l.life), 13) + (f.covariance.has_spread ? padded(g(l.spread), 11) : "") + fixed3(l.loglik) +
                   "\n";
        else
            out += "no fit: " + l.problem + "\n";
    }
    // Either the statistic with its degrees of freedom and p value, or the reason why there is
    // none, so that a test is not silently dropped.
    auto test = [&out](const char* what, const dravik3::LikelihoodRatioTest& t) {
        out += std::string("  ") + what;
        if (t.available)
            out += "LR " + g(t.statistic) + " on " + std::to_string(t.df) + " df, p = " + g(t.p_value, 4) + "\n";
        else
            out += std::string(words::not_made) + ": " + t.problem + "\n";
    };
    out += "\n";
    test((std::string(words::common_shape) + ":  ").c_str(), f.common_shape_test);
    test((std::string(words::relationship) + ":  ").c_str(), f.relationship_test);
    // The shape test compares against a fit with one common shape, so it makes sense only when the
    // model let the shape vary. That fit's log-likelihood is shown beside it.
    if (f.varying_shape) {
        const std::string what = "shape varying with stress (against a common one, loglik " +
                                 fixed3(f.common_spread_loglik) + "):  ";
        test(what.c_str(), f.shape_test);
    }
}

Json estimate_json(const dravik3::Estimate& e)
{
    // Absent keys carry meaning here: no "lower" and "upper" means no bounds were computed, and an
    // "open" key is written only when true.
    Json j{{"name", e.name}, {"value", number(e.value)}};
    if (e.has_bounds) {
        j["lower"] = number(e.bounds.lower);
        j["upper"] = number(e.bounds.upper);
        if (e.open_lower)
            j["open_lower"] = true;
        if (e.open_upper)
            j["open_upper"] = true;
    }
    return j;
}

Json test_json(const dravik3::LikelihoodRatioTest& t)
{
    // "available" is written in both cases, so a reader can test it before looking for the
    // statistic or the problem.
    if (!t.available)
        return Json{{"available", false}, {"problem", t.problem}};
    return Json{{"available", true}, {"statistic", number(t.statistic)}, {"df", t.df}, {"p_value", number(t.p_value)}};
}

} // namespace

// Joins the values with commas in the order of the stress columns. The labels use it on numbers
// read back from the JSON, which gives a level the same name there as in the table.
std::string stress_text(const std::vector<double>& stress)
{
    std::string out;
    for (std::size_t j = 0; j < stress.size(); ++j)
        out += (j == 0 ? "" : ", ") + g(stress[j]);
    return out;
}

// The offset comes from the library's constant, so the text cannot differ from the conversion it
// describes.
std::string celsius_to_kelvin_text()
{
    return "°C + " + g(dravik3::kelvin_at_zero_celsius);
}

// With several runs it prints a ranking, any notes and then the details of the first run; with one
// run it goes straight to the details. At least one run is needed, since the first is read without
// a check.
std::string alt_table(const AltReport& report)
{
    std::string out = std::string(words::sample) + ":  " + printable(report.source) + "\n";
    const AltInput& in = report.input;
    out += std::string(words::units) + ":   " + std::to_string(in.failures + in.suspensions) + " (" +
           counted(in.failures, "failure", "failures") + ", " + counted(in.suspensions, "suspension", "suspensions") +
           ") at " + counted(static_cast<std::int64_t>(in.levels.size()), "stress level", "stress levels") + "\n";
    out += std::string(words::method) + ":  " + words::maximum_likelihood + "\n";
    if (report.runs.size() > 1) {
        // The spacing is matched by hand to the padding below: 3 for the rank and 41 for the title
        // put the log-likelihood at column 44, and the next two columns follow at steps of 14.
        out += "\n   model                                    loglik        AICc          BIC";
        out += report.use.empty() ? "\n" : "           life at use\n";
        int rank = 0;
        for (const AltRun& r : report.runs) {
            // Runs that could not be fitted are counted too, so a rank here equals the number in
            // the JSON labels.
            ++rank;
            out += padded(std::to_string(rank), 3) + padded(title_of(r), 41);
            if (!r.usable) {
                out += "no fit: " + r.problem + "\n";
                continue;
            }
            out += padded(fixed3(r.fit.loglik), 14) + padded(fixed3(r.fit.aicc), 14);
            out += report.use.empty() ? fixed3(r.fit.bic) + "\n" : padded(fixed3(r.fit.bic), 14) + g(r.life.value) + "\n";
        }
        out += std::string("\n") + words::ranked + " The best fit:\n\n";
        // The notes are gathered first because their place is above the ranking sentence that has
        // just been written.
        std::string notes;
        // A stress that some of the models read as a temperature and others
        // as given: their fits are of the stress seen differently.
        for (std::size_t j = 0; j < in.stress_names.size(); ++j) {
            std::string temperature, given;
            for (const AltRun& r : report.runs) {
                const dravik3::RelationshipInfo& info = dravik3::info_of(r.relationship);
                const bool t = j < info.temperature.size() && info.temperature[j];
                std::string& list = t ? temperature : given;
                const std::string title = info.title;
                // Several runs may share a relationship and differ in distribution; the search
                // keeps its title from being listed again.
                if (list.find(title) == std::string::npos)
                    list += (list.empty() ? "" : ", ") + title;
            }
            // Turns the last comma into a word, so "A, B, C" becomes "A, B and C", while a single
            // title has no comma and stays as it is. It works on its own copy of the list.
            auto and_last = [](std::string list) {
                const std::string::size_type comma = list.rfind(", ");
                return comma == std::string::npos ? list : list.replace(comma, 2, " and ");
            };
            temperature = and_last(temperature);
            given = and_last(given);
            // When all the models read the stress the same way, one of the lists is empty and
            // there is nothing to point out.
            if (temperature.empty() || given.empty())
                continue;
            notes += "Note: the models see " + printable(in.stress_names[j]) + " differently: ";
            notes += temperature;
            notes += " take it as a temperature in kelvin";
            notes += report.celsius ? " (" + celsius_to_kelvin_text() + "), " : ", ";
            notes += given;
            notes += report.celsius ? " as given (in °C).\n" : " as given.\n";
        }
        // The ranking sentence is the last thing in the output, so its length counted back from
        // the end gives the place before it. The literal must stay as long as the text appended
        // above, or the notes would land inside a sentence.
        if (!notes.empty())
            out.insert(out.size() - std::string("Ranked by AICc. The best fit:\n\n").size(), notes);
    } else {
        // Without a ranking, this blank line alone parts the sample's lines from the model's.
        out += "\n";
    }
    const AltRun& best = report.runs.front();
    // An unusable first run has no estimates to print, so the table ends before the details.
    if (best.usable)
        fit_details(out, report, best);
    return out;
}

// Writes all runs and not just the best in full, in the order of the report. Parts that do not
// apply are left out and not written as null, and alt_json_labels relies on that to tell the cases
// apart.
std::string alt_json(const AltReport& report)
{
    const AltInput& in = report.input;
    Json levels = Json::array();
    // The stresses are those of the file; "temperature_unit" at the end tells how to read them.
    for (const dravik3::StressLevel& l : in.levels)
        levels.push_back(Json{{"stress", l.stress}, {"units", l.data.units()}, {"failures", l.data.failures()}});
    Json fits = Json::array();
    for (const AltRun& r : report.runs) {
        Json j{{"relationship", dravik3::name_of(r.relationship)},
               {"distribution", dravik3::name_of(r.distribution)},
               {"usable", r.usable}};
        // A failed run keeps its place in the array with the reason, so the index of the runs
        // after it still equals their rank.
        if (!r.usable) {
            j["problem"] = r.problem;
            fits.push_back(j);
            continue;
        }
        const dravik3::AltFit& f = r.fit;
        Json params = Json::array();
        for (const dravik3::Estimate& e : f.parameters)
            params.push_back(estimate_json(e));
        j["parameters"] = params;
        j["loglik"] = number(f.loglik);
        j["aicc"] = number(f.aicc);
        j["bic"] = number(f.bic);
        // The whole "use" object is absent without a use stress; the labels test for it by name.
        if (!report.use.empty()) {
            Json use{{"stress", report.use}, {"life", estimate_json(r.life)}, {"mean", estimate_json(r.mean)}};
            Json b = Json::array();
            for (const dravik3::Estimate& e : r.b_lives)
                b.push_back(estimate_json(e));
            use["b_lives"] = b;
            if (r.reliability) {
                use["reliability"] = estimate_json(*r.reliability);
                // The time is added to the estimate's own object, since a reliability means
                // nothing without it and the label R(t) is rebuilt from here.
                use["reliability"]["time"] = number(*report.at);
            }
            Json af = Json::array();
            for (std::size_t i = 0; i < r.acceleration.size(); ++i) {
                Json a = estimate_json(r.acceleration[i]);
                // Each factor carries its stress, so a reader need not match it to the levels by
                // position as this loop does.
                a["stress"] = in.levels[i].stress;
                af.push_back(a);
            }
            use["acceleration"] = af;
            j["use"] = use;
        }
        Json lf = Json::array();
        for (std::size_t i = 0; i < f.level_fits.size(); ++i) {
            const dravik3::AltLevelFit& l = f.level_fits[i];
            // The counts are written even for a level without a fit; "life" and "loglik" follow
            // only for a usable one.
            Json x{{"stress", in.levels[i].stress}, {"units", l.units}, {"failures", l.failures}, {"usable", l.usable}};
            if (l.usable) {
                x["life"] = number(l.life);
                // The key itself is the distribution's word for its spread, so it differs between
                // fits. The labels look it up by the same word.
                if (f.covariance.has_spread)
                    x[dravik3::info_of(r.distribution).spread] = number(l.spread);
                x["loglik"] = number(l.loglik);
            } else {
                x["problem"] = l.problem;
            }
            lf.push_back(x);
        }
        j["levels_alone"] = lf;
        j["common_shape_test"] = test_json(f.common_shape_test);
        j["relationship_test"] = test_json(f.relationship_test);
        // The key "shape" appears only for a varying one; the labels take its absence to mean a
        // common shape.
        if (f.varying_shape) {
            j["shape"] = "varying";
            j["common_spread_loglik"] = number(f.common_spread_loglik);
            j["shape_test"] = test_json(f.shape_test);
        }
        fits.push_back(j);
    }
    // The unit count is the sum of failures and suspensions, as in the table's first lines.
    Json doc{{"source", report.source},
             {"units", in.failures + in.suspensions},
             {"failures", in.failures},
             {"suspensions", in.suspensions},
             {"stresses", in.stress_names},
             {"temperature_unit", report.celsius ? "C" : "K"},
             {"level", number(report.level)},
             {"bounds", report.lr ? "lr" : "fisher"},
             {"sides", report.sides == dravik3::Sides::two_sided ? "two" : report.sides == dravik3::Sides::lower ? "lower" : "upper"},
             {"levels", levels},
             {"fits", fits}};
    // dump's text is closed with a line end, so the result can be written out as it is.
    return report_text::dump(doc) + "\n";
}

namespace {

// The labels of an estimate's object (estimate_json) under its label.
void estimate_labels(ReportLabels& labels, const std::string& place, const std::string& label)
{
    // A place is a path of keys and array indices joined by dots, such as "fits.0.use.life.lower".
    // The labels for bounds and open ends are added whether or not the estimate has them.
    labels.emplace_back(place, label);
    labels.emplace_back(place + ".name", words::parameter);
    labels.emplace_back(place + ".value", words::estimate);
    labels.emplace_back(place + ".lower", "lower bound");
    labels.emplace_back(place + ".upper", "upper bound");
    labels.emplace_back(place + ".open_lower", "lower bound open");
    labels.emplace_back(place + ".open_upper", "upper bound open");
}

// Labels both outcomes of test_json, the figures and the problem, without looking at which of them
// the report holds.
void test_labels(ReportLabels& labels, const std::string& place, const std::string& label)
{
    labels.emplace_back(place, label);
    labels.emplace_back(place + ".available", "made");
    labels.emplace_back(place + ".statistic", "LR");
    labels.emplace_back(place + ".df", "df");
    labels.emplace_back(place + ".p_value", "p");
    labels.emplace_back(place + ".problem", words::not_made);
}

std::vector<double> numbers_of(const Json& list)
{
    std::vector<double> out;
    // An entry that is no number becomes NaN and keeps its place, so the stresses after it do not
    // move to another column. Anything but an array gives an empty list.
    if (list.is_array())
        for (const Json& v : list)
            out.push_back(v.is_number() ? v.get<double>() : std::nan(""));
    return out;
}

} // namespace

// Walks the JSON text and pairs the path of its values with the table's words. Text that is no
// such report yields an empty list and no error; keys that may be absent are tested before use.
ReportLabels alt_json_labels(const std::string& report)
{
    ReportLabels labels;
    // The last argument turns parse errors into a discarded value instead of an exception, and
    // that value fails the is_object test below.
    const Json j = Json::parse(report, nullptr, false);
    // The document is const, and [] on a const object must not be given an absent key; hence the
    // test with contains before each optional lookup.
    if (!j.is_object() || !j.contains("fits") || !j["fits"].is_array())
        return labels;
    // Any text other than "lower" or "upper", or no text at all, is taken as two-sided.
    const dravik3::Sides sides = j.value("sides", std::string()) == "lower"   ? dravik3::Sides::lower
                                 : j.value("sides", std::string()) == "upper" ? dravik3::Sides::upper
                                                                              : dravik3::Sides::two_sided;
    // A level that is absent or no number counts as 0, so the sentence can still be built.
    const double level = j.contains("level") && j["level"].is_number() ? j["level"].get<double>() : 0.0;
    labels.emplace_back("source", words::sample);
    labels.emplace_back("units", words::units);
    labels.emplace_back("failures", words::level_failures);
    labels.emplace_back("suspensions", "suspensions");
    labels.emplace_back("stresses", words::stress);
    labels.emplace_back("temperature_unit", "temperatures in");
    const bool lr = j.value("bounds", std::string()) == "lr";
    labels.emplace_back("level", std::string(words::bounds) + ": " + bounds_sentence(level, sides, lr));
    labels.emplace_back("bounds", std::string(words::bounds) + ": type");
    labels.emplace_back("sides", std::string(words::bounds) + ": sides");
    // When the key is absent the reference binds to a temporary empty array, whose life it
    // extends, and the loop does nothing. The same pattern is used for the other lists.
    const Json& levels = j.contains("levels") ? j["levels"] : Json::array();
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const std::string at = "levels." + std::to_string(i);
        // The inner parentheses matter: they make a std::string first, as two character pointers
        // cannot be added.
        labels.emplace_back(at, words::level_stress + (" " + stress_text(numbers_of(levels[i]["stress"]))));
        labels.emplace_back(at + ".stress", words::level_stress);
        labels.emplace_back(at + ".units", words::level_units);
        labels.emplace_back(at + ".failures", words::level_failures);
    }
    const Json& fits = j["fits"];
    // As in the table, a single fit is not called ranked.
    if (fits.size() > 1)
        labels.emplace_back("fits", words::ranked);
    for (std::size_t i = 0; i < fits.size(); ++i) {
        const Json& fit = fits[i];
        const std::string at = "fits." + std::to_string(i);
        dravik3::Relationship relationship{};
        dravik3::AltDistribution distribution{};
        // A name the library does not know leaves this one fit without labels, while the others
        // still get theirs; the default values above are not used in that case.
        try {
            relationship = dravik3::relationship_from_name(fit.value("relationship", std::string()));
            distribution = dravik3::alt_distribution_from_name(fit.value("distribution", std::string()));
        } catch (const dravik3::Error&) {
            continue;
        }
        const char* spread = dravik3::info_of(distribution).spread;
        // The two flags of the sentence are recovered from the report: the key "shape" tells of a
        // varying spread, and an empty spread word tells of a distribution that has none.
        const bool varying = fit.value("shape", std::string()) == "varying";
        labels.emplace_back(at, std::to_string(i + 1) + " " + words::model + ": " +
                                    model_sentence(relationship, distribution, varying, *spread != '\0'));
        labels.emplace_back(at + ".relationship", "relationship");
        labels.emplace_back(at + ".distribution", "distribution");
        labels.emplace_back(at + ".usable", "fitted");
        labels.emplace_back(at + ".problem", "no fit");
        const Json& parameters = fit.contains("parameters") ? fit["parameters"] : Json::array();
        // The index belongs to the path, but the label shows the parameter's own name, so its
        // place in the list need not be known.
        for (std::size_t k = 0; k < parameters.size(); ++k)
            estimate_labels(labels, at + ".parameters." + std::to_string(k),
                            words::parameter + (" " + parameters[k].value("name", std::string())));
        labels.emplace_back(at + ".loglik", words::loglik);
        labels.emplace_back(at + ".aicc", words::aicc);
        labels.emplace_back(at + ".bic", words::bic);
        if (fit.contains("use")) {
            // From here on "use" is taken to be whole, with its stress, as alt_json writes it.
            const Json& use = fit["use"];
            const std::string u = at + ".use";
            labels.emplace_back(u, use_heading(numbers_of(use["stress"])));
            labels.emplace_back(u + ".stress", words::level_stress);
            estimate_labels(labels, u + ".life", words::life);
            estimate_labels(labels, u + ".mean", words::mean);
            const Json& b = use.contains("b_lives") ? use["b_lives"] : Json::array();
            for (std::size_t k = 0; k < b.size(); ++k)
                estimate_labels(labels, u + ".b_lives." + std::to_string(k), b[k].value("name", std::string()));
            // Written by alt_json only when a reliability was asked for. Its time turns the label
            // into R(t), with 0 standing in when there is no number.
            if (use.contains("reliability")) {
                const Json& r = use["reliability"];
                estimate_labels(labels, u + ".reliability",
                                reliability_label(r.contains("time") && r["time"].is_number() ? r["time"].get<double>()
                                                                                             : 0.0));
                labels.emplace_back(u + ".reliability.time", "t");
            }
            labels.emplace_back(u + ".acceleration", words::acceleration);
            const Json& af = use.contains("acceleration") ? use["acceleration"] : Json::array();
            for (std::size_t k = 0; k < af.size(); ++k) {
                const std::string a = u + ".acceleration." + std::to_string(k);
                // Each factor is named by its own stress, read from its object and not from the
                // list of levels.
                estimate_labels(labels, a, words::level_stress + (" " + stress_text(numbers_of(af[k]["stress"]))));
                labels.emplace_back(a + ".stress", words::level_stress);
            }
        }
        labels.emplace_back(at + ".levels_alone", words::alone);
        const Json& alone = fit.contains("levels_alone") ? fit["levels_alone"] : Json::array();
        for (std::size_t k = 0; k < alone.size(); ++k) {
            const std::string a = at + ".levels_alone." + std::to_string(k);
            labels.emplace_back(a, words::level_stress + (" " + stress_text(numbers_of(alone[k]["stress"]))));
            labels.emplace_back(a + ".stress", words::level_stress);
            labels.emplace_back(a + ".units", words::level_units);
            labels.emplace_back(a + ".failures", words::level_failures);
            labels.emplace_back(a + ".usable", "fitted");
            // alt_json writes "life" for a usable level only, so its presence selects between the
            // labels of the figures and that of the reason.
            if (alone[k].contains("life")) {
                labels.emplace_back(a + ".life", words::life);
                // A distribution without a spread has no such key, and no label is added for it.
                if (alone[k].contains(spread))
                    labels.emplace_back(a + "." + spread, spread);
                labels.emplace_back(a + ".loglik", words::loglik);
            } else {
                labels.emplace_back(a + ".problem", "no fit");
            }
        }
        // These are added for each recognised fit, whether or not it holds the keys: an unusable
        // run has no tests, and the shape entries belong to a varying shape.
        test_labels(labels, at + ".common_shape_test", words::common_shape);
        test_labels(labels, at + ".relationship_test", words::relationship);
        labels.emplace_back(at + ".shape", "shape");
        labels.emplace_back(at + ".common_spread_loglik", std::string(words::loglik) + " of a common shape");
        test_labels(labels, at + ".shape_test", "shape varying with stress (against a common one)");
    }
    return labels;
}

} // namespace dravik3_tool
