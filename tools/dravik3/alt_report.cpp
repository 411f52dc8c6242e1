// The table and JSON reports of dravik3 alt.
#include "alt_report.h"

#include "csv.h"
#include "report_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>

namespace dravik3_tool {

using report_text::g;
using report_text::Json;
using report_text::number;

namespace {

// An open end (the profile likelihood never falls to its limit on that
// side) is marked "open" after the end of the range it stands at.
std::string bounds_text(const dravik3::Estimate& e)
{
    if (!e.has_bounds)
        return "";
    return "[" + g(e.bounds.lower) + (e.open_lower ? " (open)" : "") + ", " + g(e.bounds.upper) +
           (e.open_upper ? " (open)" : "") + "]";
}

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

std::string padded(const std::string& s, std::size_t width)
{
    const std::size_t w = report_text::width_of(s);
    return s + std::string(w < width ? width - w : 1, ' ');
}

// Log-likelihoods and criteria with three decimals, so that fits of many
// units (values of 10^6) can still be told apart.
std::string fixed3(double v)
{
    if (!std::isfinite(v))
        return g(v);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    return buf;
}

std::string counted(std::int64_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// How the relationship reads each stress: a temperature in kelvin (from
// degrees Celsius when the file gives those), or the value as given.
std::string stress_reading(const AltReport& report, const AltRun& run)
{
    const dravik3::RelationshipInfo& info = dravik3::info_of(run.relationship);
    std::string temperatures, as_given;
    for (std::size_t j = 0; j < report.input.stress_names.size(); ++j) {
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

std::string sides_text(const AltReport& r)
{
    return r.sides == dravik3::Sides::two_sided ? "two-sided" : r.sides == dravik3::Sides::lower ? "lower" : "upper";
}

// The stress names, each with its unit for a temperature of the relationship.
std::string stress_heading(const AltReport& report, const AltRun& run)
{
    const dravik3::RelationshipInfo& info = dravik3::info_of(run.relationship);
    std::string out;
    for (std::size_t j = 0; j < report.input.stress_names.size(); ++j) {
        const bool temperature = j < info.temperature.size() && info.temperature[j];
        out += (j == 0 ? "" : ", ") + printable(report.input.stress_names[j]) +
               (temperature ? (report.celsius ? " (°C)" : " (K)") : "");
    }
    return out;
}

void fit_details(std::string& out, const AltReport& report, const AltRun& run)
{
    const dravik3::AltFit& f = run.fit;
    const dravik3::RelationshipInfo& info = dravik3::info_of(run.relationship);
    out += "Model:   " + std::string(info.title) + " (" + info.formula + "), " + dravik3::info_of(run.distribution).title +
           " life, L = " + dravik3::info_of(run.distribution).life +
           (f.covariance.varying_spread ? ", the logarithm of its spread linear in the first transformed stress"
            : f.covariance.has_spread  ? ", its spread common to every stress"
                                       : "") +
           "\n";
    out += "Stress:  " + stress_heading(report, run) + "\n";
    out += "         the model takes " + stress_reading(report, run) + "\n";
    out += "Bounds:  " + g(100 * report.level) + " % " + sides_text(report) +
           (report.lr ? ", likelihood ratio\n" : ", Fisher matrix\n");
    if (any_open(run))
        out += "         (open: the profile likelihood never falls to its limit on that side)\n";
    out += "\n";
    out += "  parameter  estimate     bounds\n";
    for (const dravik3::Estimate& e : f.parameters)
        out += "  " + padded(e.name, 11) + padded(g(e.value), 13) + bounds_text(e) + "\n";
    out += "\n  loglik " + fixed3(f.loglik) + "   AICc " + fixed3(f.aicc) + "   BIC " + fixed3(f.bic) + "\n";
    if (!report.use.empty()) {
        out += "\nAt the use stress " + stress_text(report.use) + ":\n";
        out += "  " + padded("life L", 16) + padded(g(run.life.value), 13) + bounds_text(run.life) + "\n";
        out += "  " + padded("mean life", 16) + padded(g(run.mean.value), 13) + bounds_text(run.mean) + "\n";
        for (const dravik3::Estimate& b : run.b_lives)
            out += "  " + padded(b.name, 16) + padded(g(b.value), 13) + bounds_text(b) + "\n";
        if (run.reliability)
            out += "  " + padded("R(" + g(*report.at) + ")", 16) + padded(g(run.reliability->value), 13) +
                   bounds_text(*run.reliability) + "\n";
        out += "\n  acceleration factor of each test level against the use stress:\n";
        for (std::size_t i = 0; i < run.acceleration.size(); ++i)
            out += "  " + padded(stress_text(report.input.levels[i].stress), 16) +
                   padded(g(run.acceleration[i].value), 13) + bounds_text(run.acceleration[i]) + "\n";
    }
    out += "\nEach stress level alone:\n";
    const char* spread = dravik3::info_of(run.distribution).spread;
    out += "  " + padded("stress", 16) + padded("units", 8) + padded("failures", 10) + padded("life L", 13) +
           (f.covariance.has_spread ? padded(spread, 11) : "") + "loglik\n";
    for (std::size_t i = 0; i < f.level_fits.size(); ++i) {
        const dravik3::AltLevelFit& l = f.level_fits[i];
        out += "  " + padded(stress_text(report.input.levels[i].stress), 16) + padded(std::to_string(l.units), 8) +
               padded(std::to_string(l.failures), 10);
        if (l.usable)
            out += padded(g(l.life), 13) + (f.covariance.has_spread ? padded(g(l.spread), 11) : "") + fixed3(l.loglik) +
                   "\n";
        else
            out += "no fit: " + l.problem + "\n";
    }
    auto test = [&out](const char* what, const dravik3::LikelihoodRatioTest& t) {
        out += std::string("  ") + what;
        if (t.available)
            out += "LR " + g(t.statistic) + " on " + std::to_string(t.df) + " df, p = " + g(t.p_value, 4) + "\n";
        else
            out += "not made: " + t.problem + "\n";
    };
    out += "\n";
    test("common shape (each level's own against one):  ", f.common_shape_test);
    test("relationship (a life per level against it):  ", f.relationship_test);
    if (f.varying_shape) {
        const std::string what = "shape varying with stress (against a common one, loglik " +
                                 fixed3(f.common_spread_loglik) + "):  ";
        test(what.c_str(), f.shape_test);
    }
}

Json estimate_json(const dravik3::Estimate& e)
{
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
    if (!t.available)
        return Json{{"available", false}, {"problem", t.problem}};
    return Json{{"available", true}, {"statistic", number(t.statistic)}, {"df", t.df}, {"p_value", number(t.p_value)}};
}

} // namespace

std::string stress_text(const std::vector<double>& stress)
{
    std::string out;
    for (std::size_t j = 0; j < stress.size(); ++j)
        out += (j == 0 ? "" : ", ") + g(stress[j]);
    return out;
}

std::string celsius_to_kelvin_text()
{
    return "°C + " + g(dravik3::kelvin_at_zero_celsius);
}

std::string alt_table(const AltReport& report)
{
    std::string out = "Sample:  " + printable(report.source) + "\n";
    const AltInput& in = report.input;
    out += "Units:   " + std::to_string(in.failures + in.suspensions) + " (" +
           counted(in.failures, "failure", "failures") + ", " + counted(in.suspensions, "suspension", "suspensions") +
           ") at " + counted(static_cast<std::int64_t>(in.levels.size()), "stress level", "stress levels") + "\n";
    out += "Method:  maximum likelihood\n";
    if (report.runs.size() > 1) {
        out += "\n   model                                    loglik        AICc          BIC";
        out += report.use.empty() ? "\n" : "           life at use\n";
        int rank = 0;
        for (const AltRun& r : report.runs) {
            ++rank;
            out += padded(std::to_string(rank), 3) + padded(title_of(r), 41);
            if (!r.usable) {
                out += "no fit: " + r.problem + "\n";
                continue;
            }
            out += padded(fixed3(r.fit.loglik), 14) + padded(fixed3(r.fit.aicc), 14);
            out += report.use.empty() ? fixed3(r.fit.bic) + "\n" : padded(fixed3(r.fit.bic), 14) + g(r.life.value) + "\n";
        }
        out += "\nRanked by AICc. The best fit:\n\n";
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
                if (list.find(title) == std::string::npos)
                    list += (list.empty() ? "" : ", ") + title;
            }
            auto and_last = [](std::string list) {
                const std::string::size_type comma = list.rfind(", ");
                return comma == std::string::npos ? list : list.replace(comma, 2, " and ");
            };
            temperature = and_last(temperature);
            given = and_last(given);
            if (temperature.empty() || given.empty())
                continue;
            notes += "Note: the models see " + printable(in.stress_names[j]) + " differently: ";
            notes += temperature;
            notes += " take it as a temperature in kelvin";
            notes += report.celsius ? " (" + celsius_to_kelvin_text() + "), " : ", ";
            notes += given;
            notes += report.celsius ? " as given (in °C).\n" : " as given.\n";
        }
        if (!notes.empty())
            out.insert(out.size() - std::string("Ranked by AICc. The best fit:\n\n").size(), notes);
    } else {
        out += "\n";
    }
    const AltRun& best = report.runs.front();
    if (best.usable)
        fit_details(out, report, best);
    return out;
}

std::string alt_json(const AltReport& report)
{
    const AltInput& in = report.input;
    Json levels = Json::array();
    for (const dravik3::StressLevel& l : in.levels)
        levels.push_back(Json{{"stress", l.stress}, {"units", l.data.units()}, {"failures", l.data.failures()}});
    Json fits = Json::array();
    for (const AltRun& r : report.runs) {
        Json j{{"relationship", dravik3::name_of(r.relationship)},
               {"distribution", dravik3::name_of(r.distribution)},
               {"usable", r.usable}};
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
        if (!report.use.empty()) {
            Json use{{"stress", report.use}, {"life", estimate_json(r.life)}, {"mean", estimate_json(r.mean)}};
            Json b = Json::array();
            for (const dravik3::Estimate& e : r.b_lives)
                b.push_back(estimate_json(e));
            use["b_lives"] = b;
            if (r.reliability) {
                use["reliability"] = estimate_json(*r.reliability);
                use["reliability"]["time"] = number(*report.at);
            }
            Json af = Json::array();
            for (std::size_t i = 0; i < r.acceleration.size(); ++i) {
                Json a = estimate_json(r.acceleration[i]);
                a["stress"] = in.levels[i].stress;
                af.push_back(a);
            }
            use["acceleration"] = af;
            j["use"] = use;
        }
        Json lf = Json::array();
        for (std::size_t i = 0; i < f.level_fits.size(); ++i) {
            const dravik3::AltLevelFit& l = f.level_fits[i];
            Json x{{"stress", in.levels[i].stress}, {"units", l.units}, {"failures", l.failures}, {"usable", l.usable}};
            if (l.usable) {
                x["life"] = number(l.life);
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
        if (f.varying_shape) {
            j["shape"] = "varying";
            j["common_spread_loglik"] = number(f.common_spread_loglik);
            j["shape_test"] = test_json(f.shape_test);
        }
        fits.push_back(j);
    }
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
    return report_text::dump(doc) + "\n";
}

} // namespace dravik3_tool
