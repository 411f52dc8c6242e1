// dravik3 replace: optimal preventive replacement through the analysis
// library, with the cost curve plotted on request.
#include "cmd_replace.h"

#include "command_common.h"
#include "replace_plot.h"
#include "report_text.h"
#include "tool_errors.h"

#include <dravik3/error.h>
#include <dravik3/models.h>
#include <dravik3/replacement.h>

#include <cmath>
#include <memory>
#include <vector>

namespace dravik3_tool {
namespace {

using report_text::g;
using report_text::Json;
using report_text::number;

// Feeds the membership check on --dist, so a misspelt model is refused during parsing, before
// run_replace looks the name up.
std::vector<std::string> model_name_list()
{
    std::vector<std::string> names;
    for (const dravik3::ModelInfo& m : dravik3::models())
        names.emplace_back(m.name);
    return names;
}

// Takes the names from life_parameters, which run_replace also uses to label the values, so the
// order shown in the help is the order in which --params is read.
std::string parameters_help()
{
    std::string out = "the model's parameters in order, comma-separated:";
    for (const dravik3::ModelInfo& m : dravik3::models()) {
        std::string list;
        for (const std::string& p : dravik3::life_parameters(m.model))
            list += (list.empty() ? "" : ",") + p;
        out += std::string("\n  ") + m.name + ": " + list;
    }
    return out;
}

// The library's refusals as the tool reports them: bad values are usage
// errors, no optimum a data error.
template <class Body>
auto in_words(Body&& body)
{
    // Returns what the body returns, so results can be const. It wraps only the calls into the
    // library; the option checks in this file throw UsageError directly.
    try {
        return body();
    } catch (const dravik3::InvalidArgument& e) {
        throw UsageError(e.what());
    } catch (const dravik3::NotEstimable& e) {
        throw DataError(e.what());
    }
}

// A line of the report: the label in a column of its own.
std::string row(std::string label, const std::string& value)
{
    // The label is taken by value because it is padded in place. One longer than 32 characters
    // would be cut, and one of exactly 32 would touch its value.
    label.resize(32, ' ');
    return "  " + label + value + "\n";
}

// Last step of both kinds of report. The file is written before the note is added, so the note
// appears only if write_plot has returned without throwing.
void write_if_asked(const ReplaceOptions& o, const CostPlot& plot, std::string& out)
{
    if (o.plot.empty())
        return;
    write_plot(o.plot, cost_plot_svg(plot), {});
    // Under --json the output has to remain one object that a parser can read, so the note is left
    // out.
    if (!o.json)
        out += "\nCost-curve plot written to " + o.plot + "\n";
}

// The second kind of report, for a system that is repaired and runs on. It shares only --plot and
// --json with age replacement, and options of the other kind are refused rather than ignored.
std::string overhaul(const ReplaceOptions& o)
{
    if (!o.dist.empty() || !o.params.empty() || o.cost_ratio || o.cost_planned || o.cost_unplanned)
        throw UsageError("replace --overhaul takes --shape, --scale, --cost-overhaul and --cost-repair, not the "
                         "options of age replacement (--dist, --params, --cost-*)");
    // The four optionals are dereferenced from here on, so all must be present.
    if (!o.shape || !o.scale || !o.cost_overhaul || !o.cost_repair)
        throw UsageError("replace --overhaul needs --shape, --scale, --cost-overhaul and --cost-repair");
    // Repairs grow as lambda T^beta, so the cost per unit time is (overhaul + repair lambda
    // T^beta) / T, with a minimum at a positive T only for beta above 1. With beta 2, lambda
    // 0.0001, overhaul 400 and repair 100, T* is 200, with 4 repairs expected and a rate of (400 +
    // 400) / 200 = 4.
    const dravik3::OverhaulInterval r =
        in_words([&] { return dravik3::optimal_overhaul(*o.shape, *o.scale, *o.cost_overhaul, *o.cost_repair); });
    std::string out;
    if (o.json) {
        // The inputs are grouped under their own key, which also tells a reader of the JSON that
        // this is not an age-replacement result.
        Json j = {{"overhaul", {{"shape", number(*o.shape)},
                                {"scale", number(*o.scale)},
                                {"cost_overhaul", number(*o.cost_overhaul)},
                                {"cost_repair", number(*o.cost_repair)}}},
                  {"interval", number(r.interval)},
                  {"cost_rate", number(r.cost_rate)},
                  {"expected_repairs", number(r.expected_repairs)}};
        out = report_text::dump(j) + "\n";
    } else {
        out = "Overhaul under minimal repair: failure rate lambda beta t^(beta-1) with beta = " + g(*o.shape) +
              ", lambda = " + g(*o.scale) + "\n";
        out += "Costs: overhaul " + g(*o.cost_overhaul) + ", repair " + g(*o.cost_repair) + "\n\n";
        out += row("overhaul interval T*", g(r.interval));
        out += row("cost per unit time at T*", g(r.cost_rate));
        out += row("repairs expected per interval", g(r.expected_repairs));
    }
    // The plot description is filled in for either format; write_if_asked decides whether it is
    // drawn. Unlike the age-replacement plot, it sets no run_to_failure.
    CostPlot plot;
    plot.title = "Overhaul under minimal repair: beta = " + g(*o.shape) + ", lambda = " + g(*o.scale) +
                 "; overhaul cost " + g(*o.cost_overhaul) + ", repair cost " + g(*o.cost_repair);
    plot.x_label = "overhaul interval T";
    plot.curve = r.curve;
    plot.optimum = r.interval;
    plot.optimum_cost = r.cost_rate;
    write_if_asked(o, plot, out);
    return out;
}

} // namespace

Command add_replace_command(CLI::App& app)
{
    // The parser writes into this object after the function has returned, so the returned
    // Command's lambda holds a share of it. The numeric options are optionals so that run_replace
    // can tell one not given from one given as 0.
    auto options = std::make_shared<ReplaceOptions>();
    ReplaceOptions& o = *options;
    CLI::App* cmd = app.add_subcommand(
        "replace", "Optimal replacement: the age-replacement interval of a life model (--dist, --params and the\n"
                   "costs), or with --overhaul the overhaul interval of a power-law system under minimal repair");
    cmd->add_option("--dist", o.dist, "the life model")->check(CLI::IsMember(model_name_list()));
    // Kept as text, since the number of values depends on the model; run_replace splits it once
    // the command line is complete.
    cmd->add_option("--params", o.params, parameters_help());
    cmd->add_option("--cost-ratio", o.cost_ratio, "the cost of a failure over that of a planned replacement");
    cmd->add_option("--cost-planned", o.cost_planned, "the cost of a planned replacement (with --cost-unplanned)");
    cmd->add_option("--cost-unplanned", o.cost_unplanned, "the cost of a replacement at failure");
    cmd->add_flag("--overhaul", o.overhaul, "the overhaul interval of a power-law process N(t) = lambda t^beta");
    cmd->add_option("--shape", o.shape, "--overhaul: the power law's beta");
    cmd->add_option("--scale", o.scale, "--overhaul: the power law's lambda");
    cmd->add_option("--cost-overhaul", o.cost_overhaul, "--overhaul: the cost of an overhaul");
    cmd->add_option("--cost-repair", o.cost_repair, "--overhaul: the cost of a minimal repair");
    // The name is checked while parsing, so a refused one ends the run before anything is
    // computed.
    cmd->add_option("--plot", o.plot, "write the cost curve to this file: SVG, or PNG for a name ending in .png")
        ->check(plot_file_name());
    cmd->add_flag("--json", o.json, "print the results as one JSON object");
    return Command{cmd, [options] { return run_replace(*options); }};
}

std::string run_replace(const ReplaceOptions& o)
{
    if (o.overhaul)
        return overhaul(o);
    // Without --overhaul these options would have no effect. Shape and scale are easily taken for
    // parameters of the life model, so the message points to --params.
    if (o.shape || o.scale || o.cost_overhaul || o.cost_repair)
        throw UsageError("--shape, --scale, --cost-overhaul and --cost-repair belong to replace --overhaul; "
                         "age replacement takes the model's parameters in --params");
    if (o.dist.empty() || o.params.empty())
        throw UsageError("replace needs --dist MODEL and --params P1,P2,... (or --overhaul)");
    dravik3::ReplacementCosts costs;
    if (o.cost_ratio) {
        if (o.cost_planned || o.cost_unplanned)
            throw UsageError("give either --cost-ratio or --cost-planned and --cost-unplanned, not both");
        // With only a ratio, the planned cost becomes the unit of money. A ratio of 5 gives costs
        // 1 and 5; costs 200 and 1000 give the same T*, since it depends on the ratio alone, but
        // cost rates 200 times as large.
        costs = {1, *o.cost_ratio};
    } else if (o.cost_planned && o.cost_unplanned) {
        costs = {*o.cost_planned, *o.cost_unplanned};
    } else {
        // Also reached when only one of the two costs is given, as neither fixes the ratio by
        // itself.
        throw UsageError("replace needs the costs: --cost-ratio X, or --cost-planned A and --cost-unplanned B");
    }
    const dravik3::Model model = dravik3::model_from_name(o.dist);
    const std::vector<double> values = option_numbers("--params", o.params, "--params 1000,2.5");
    // The loops below index the values by the parameter names, so they count on one value for each
    // name once this call has accepted the list.
    const dravik3::Fit life = in_words([&] { return dravik3::life_model(model, values); });
    const dravik3::ModelInfo& info = dravik3::info_of(model);
    const std::vector<std::string> names = dravik3::life_parameters(model);
    // Built once and used in both the heading of the table and the title of the plot, so the two
    // describe the model in the same words.
    std::string described;
    for (std::size_t i = 0; i < names.size(); ++i)
        described += (i == 0 ? "" : ", ") + names[i] + " " + g(values[i]);
    // A life whose failure rate is constant or falling gains nothing from planned replacement and
    // has no finite optimum; the library's refusal then leaves as a DataError.
    const dravik3::AgeReplacement r = in_words([&] { return dravik3::optimal_replacement(life, costs); });

    std::string out;
    if (o.json) {
        Json parameters = Json::object();
        for (std::size_t i = 0; i < names.size(); ++i)
            parameters[names[i]] = number(values[i]);
        Json j = {{"model", info.name},
                  {"parameters", parameters},
                  {"cost_planned", number(costs.planned)},
                  {"cost_unplanned", number(costs.unplanned)},
                  {"interval", number(r.interval)},
                  {"cost_rate", number(r.cost_rate)},
                  {"run_to_failure", number(r.run_to_failure)},
                  {"mean_life", number(r.mean_life)},
                  {"saving", number(r.saving)},
                  {"reliability", number(r.reliability)},
                  {"mean_cycle", number(r.mean_cycle)}};
        out = report_text::dump(j) + "\n";
    } else {
        out = "Age replacement: " + std::string(info.title) + " life (" + described + ")\n";
        out += "Costs: planned " + g(costs.planned) + ", unplanned " + g(costs.unplanned) + " (ratio " +
               g(costs.unplanned / costs.planned) + ")\n\n";
        out += row("replacement age T*", g(r.interval));
        out += row("cost per unit time at T*", g(r.cost_rate));
        // The cost rate with no planned replacement at all, the baseline for the saving: an
        // unplanned cost of 5 and a mean life of 1000 give 0.005 per unit time.
        out += row("cost per unit time to failure", g(r.run_to_failure) + "   (unplanned cost / mean life " +
                                                       g(r.mean_life) + ")");
        // A fraction in the result and in the JSON object, a percentage only here: 0.25 prints as
        // 25 %.
        out += row("saving", g(100 * r.saving, 4) + " %");
        out += row("reliability at T*", g(r.reliability));
        out += row("mean time between replacements", g(r.mean_cycle));
    }
    CostPlot plot;
    plot.title = "Age replacement: " + std::string(info.short_title) + " (" + described + "); unplanned / planned cost " +
                 g(costs.unplanned / costs.planned);
    plot.x_label = "replacement age T";
    plot.curve = r.curve;
    plot.optimum = r.interval;
    plot.optimum_cost = r.cost_rate;
    // Gives the plot the run-to-failure rate to set against the cost curve and its optimum.
    plot.run_to_failure = r.run_to_failure;
    write_if_asked(o, plot, out);
    return out;
}

} // namespace dravik3_tool
