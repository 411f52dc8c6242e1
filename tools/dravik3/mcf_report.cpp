// The mean cumulative function as a table and as JSON.
#include "mcf_report.h"

#include "csv.h"
#include "report_text.h"

#include <dravik3/recurrence_models.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace dravik3_tool {
namespace {

using report_text::g;
using report_text::Json;
using report_text::number;
using report_text::plural;
using report_text::width_of;

std::string variance_words(dravik3::McfVariance v)
{
    // Any variance other than naive is worded as the robust one, so a further kind would need its
    // own case here.
    return v == dravik3::McfVariance::naive ? "naive (Poisson) variance" : "robust (Lawless-Nadeau) variance";
}

// The robust variance compares the systems with one another: with one
// system it is 0 and the bounds close onto the MCF.
std::string note_of(const dravik3::McfEstimate& e)
{
    // An empty string means there is nothing to note; the table and the JSON both test for it and
    // then leave the note out.
    if (e.variance != dravik3::McfVariance::robust || e.systems.size() != 1)
        return "";
    return "the robust variance needs several systems: with one it is 0 and the bounds are the MCF itself; "
           "give --variance naive for bounds that take the events as a Poisson process";
}

} // namespace

// The sample's name goes through printable before it is written. The rows are all collected before
// printing, since a column's width depends on its widest cell.
std::string mcf_table(const std::string& source, const dravik3::McfEstimate& e)
{
    std::ostringstream out;
    out << "Sample:   " << printable(source) << "\n";
    out << "Systems:  " << e.systems.size() << " (" << plural(e.events, "event", "events") << "), observed to age "
        << g(e.latest_end) << " at the latest\n";
    out << "Estimate: Nelson's mean cumulative function, " << report_text::percent_text(e.level) << " % two-sided bounds ("
        << variance_words(e.variance) << ", log scale)\n";
    out << "Rate:     the MCF's increase per unit age over the gap before each event age\n\n";
    std::vector<std::vector<std::string>> rows;
    // The heading and the rows are matched by position alone: eight cells, or thirteen with costs.
    // A new column has to go into the same place in both lists.
    std::vector<std::string> head{"age", "events", "at risk", "MCF", "std. error", "lower", "upper", "rate"};
    if (e.has_costs)
        for (const char* h : {"cost", "cost MCF", "std. error", "lower", "upper"})
            head.emplace_back(h);
    rows.push_back(head);
    for (const dravik3::McfStep& s : e.steps) {
        std::vector<std::string> row{g(s.age), std::to_string(s.events), std::to_string(s.at_risk), g(s.mcf), g(s.se),
                                     g(s.bounds.lower), g(s.bounds.upper), g(s.rate)};
        // The same test as for the heading, in the same order of figures, so the cost cells fall
        // under their own titles.
        if (e.has_costs)
            for (double v : {s.cost, s.cost_mcf, s.cost_se, s.cost_bounds.lower, s.cost_bounds.upper})
                row.push_back(g(v));
        rows.push_back(row);
    }
    report_text::print_columns(out, rows);
    // Reads the last step, so the estimate must have at least one.
    out << "\nThe MCF is flat from the last event age, " << g(e.steps.back().age) << ", to the last end of observation, "
        << g(e.latest_end) << ".\n";
    const std::string note = note_of(e);
    if (!note.empty())
        out << "Note: " << note << ".\n";
    return out.str();
}

std::string mcf_json(const std::string& source, const dravik3::McfEstimate& e)
{
    // Single values come first, the lists after them. "level" stays a fraction here, such as 0.9,
    // where the table prints a percentage.
    Json j{{"sample", source},
           {"systems", static_cast<long long>(e.systems.size())},
           {"events", e.events},
           {"level", e.level},
           {"variance", dravik3::name_of(e.variance)},
           {"costs", e.has_costs},
           {"earliest_start", number(e.earliest_start)},
           {"latest_end", number(e.latest_end)}};
    Json systems = Json::array();
    // The key "systems" already holds the count, so the list of the systems goes under
    // "system_windows".
    for (const dravik3::McfSystemSummary& s : e.systems) {
        Json o{{"name", s.name}, {"start", number(s.start)}, {"end", number(s.end)}, {"events", s.events}};
        if (e.has_costs)
            o["cost"] = number(s.cost);
        systems.push_back(o);
    }
    j["system_windows"] = systems;
    Json steps = Json::array();
    for (const dravik3::McfStep& s : e.steps) {
        // Both variances are written whichever one the estimate was asked for; "variance" at the
        // top tells which was chosen.
        Json o{{"age", number(s.age)},
               {"events", s.events},
               {"at_risk", s.at_risk},
               {"mcf", number(s.mcf)},
               {"naive_variance", number(s.naive_variance)},
               {"robust_variance", number(s.robust_variance)},
               {"se", number(s.se)},
               {"lower", number(s.bounds.lower)},
               {"upper", number(s.bounds.upper)},
               {"rate", number(s.rate)}};
        // Without costs these keys are absent, not null or 0, so a reader should look at "costs"
        // first.
        if (e.has_costs) {
            o["cost"] = number(s.cost);
            o["cost_mcf"] = number(s.cost_mcf);
            o["cost_naive_variance"] = number(s.cost_naive_variance);
            o["cost_robust_variance"] = number(s.cost_robust_variance);
            o["cost_se"] = number(s.cost_se);
            o["cost_lower"] = number(s.cost_bounds.lower);
            o["cost_upper"] = number(s.cost_bounds.upper);
        }
        steps.push_back(o);
    }
    j["steps"] = steps;
    const std::string note = note_of(e);
    // "note" exists only when there is something to say, although mcf_json_labels lists its label
    // regardless.
    if (!note.empty())
        j["note"] = note;
    return report_text::dump(j) + "\n";
}

std::vector<std::pair<std::string, std::string>> mcf_json_labels()
{
    // A dot in a place steps into a nested object. The places repeat the keys of the JSON by hand,
    // so renaming a key in mcf_json means renaming it here. mcf_json itself writes no "model"
    // object; those labels serve a report that has one.
    std::vector<std::pair<std::string, std::string>> labels = {
        {"sample", "Sample"},
        {"systems", "Systems"},
        {"events", "Events"},
        {"level", "Confidence level"},
        {"variance", "Variance"},
        {"costs", "Costs"},
        {"earliest_start", "Earliest start of observation"},
        {"latest_end", "Latest end of observation"},
        {"note", "Note"},
        {"model.model", "Model"},
        {"model.log_likelihood", "Log-likelihood"},
        {"model.level", "Confidence level"},
    };
    // The four names are tried with both models, and a null label skips the pairs that do not go
    // together. The labels therefore follow the library without a list of each model's parameters
    // here.
    for (dravik3::RecurrenceModel m : {dravik3::RecurrenceModel::power_law, dravik3::RecurrenceModel::log_linear})
        for (const char* name : {"lambda", "beta", "a", "b"})
            if (const char* label = dravik3::parameter_label(m, name))
                labels.emplace_back(std::string("model.") + name, label);
    return labels;
}

} // namespace dravik3_tool
