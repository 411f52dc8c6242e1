// dravik3 mcf: Nelson's mean cumulative function of a fleet read from a
// recurrence table; the table or the JSON report, and the plot of the MCF
// over the systems' event plot.
#include "cmd_mcf.h"

#include "cmd_groups.h"

#include "command_common.h"
#include "csv.h"
#include "files.h"
#include "fleet_growth.h"
#include "mcf_plot.h"
#include "mcf_report.h"
#include "report_text.h"
#include "tool_errors.h"

#include <dravik3/error.h>
#include <dravik3/recurrence.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dravik3_tool {

// The options live in a shared_ptr that the run closure captures. CLI11 holds references into the
// same object, so the returned Command keeps them valid for parsing and for the later run.
Command add_mcf_command(CLI::App& app)
{
    auto options = std::make_shared<McfOptions>();
    McfOptions& o = *options;
    CLI::App* cmd = app.add_subcommand(
        "mcf", "Mean cumulative function of recurrent events over a fleet of repairable systems (Nelson)");
    cmd->add_option("FILE", o.file,
                    "a CSV table with a header (or - for standard input): a row per event with its system,\n"
                    "its age and the system's end of observation, and a row with an empty age for each\n"
                    "system without events")
        ->required();
    cmd->add_option("--system", o.columns.system, "the column of the systems: a name or number (default: system)");
    cmd->add_option("--age", o.columns.age, "the column of the event ages (default: age)");
    cmd->add_option("--end", o.columns.end,
                    "the column of each system's end of observation (default: the column named end); an event\n"
                    "at the end age is observed");
    cmd->add_option("--start", o.columns.start,
                    "the column of each system's start of observation (default: the column named start, or\n"
                    "every system from 0 when there is none); an event must come after its system's start");
    cmd->add_option("--cost", o.columns.cost, "the column of each event's cost: also the cost MCF");
    // No range check is attached here; run_mcf tests the level itself.
    cmd->add_option("--ci", o.level, "two-sided confidence level of the pointwise bounds, e.g. 0.9")
        ->capture_default_str();
    cmd->add_option("--variance", o.variance,
                    "the variance the bounds use: robust (Lawless-Nadeau, no assumption on the process) or\n"
                    "naive (Poisson)")
        ->check(CLI::IsMember({"naive", "robust"}))
        ->capture_default_str();
    cmd->add_option("--plot", o.plot,
                    "write the MCF with its bounds over each system's events to this file: SVG, or PNG for a\n"
                    "name ending in .png")
        ->check(plot_file_name());
    cmd->add_option("--plot-cost", o.plot_cost,
                    "with --cost: write the cost MCF with its bounds over each system's events to this file\n"
                    "(SVG, or PNG for a name ending in .png), as --plot draws the MCF of the events' number")
        ->check(plot_file_name());
    // Without a default the text stays empty when the option is absent, and run_mcf takes an empty
    // model to mean that no model is fitted.
    cmd->add_option("--model", o.model,
                    "also fit a recurrence model to the fleet, powerlaw or loglinear (pooled maximum\n"
                    "likelihood), and draw its fitted MCF over the estimate in the plot")
        ->check(CLI::IsMember({"powerlaw", "loglinear"}));
    cmd->add_option("--truncation", o.columns.truncation,
                    "with --model: the column saying how each system's observation ended, time (at its end)\n"
                    "or failure (at its last event, which must be its end), in any case; a system's rows\n"
                    "must agree (an empty field leaves it to the system's other rows); without it every\n"
                    "system is time-truncated");
    cmd->add_flag("--json", o.json, "print the estimate as one JSON object");
    add_group_options(cmd, o.by, o.summary, o.plot_dir, o.plot_format);
    Command command{cmd, [options] { return run_mcf(*options); }};
    command.labels = [](const std::string&) { return mcf_json_labels(); };
    return command;
}

// Works in a fixed order: option checks, reading, estimate, optional model fit, drawing of the
// plots, writing of the plots, report. An exception at one step keeps the later ones from running,
// so bad data or a failed fit leaves no plot written.
std::string run_mcf(const McfOptions& o)
{
    if (o.file.empty())
        throw UsageError("FILE is empty: give the name of a recurrence table, or - for standard input");
    // Written as a negated range test so that NaN is refused too: both comparisons are false for
    // it, and the negation makes the condition true. The ends 0 and 1 are refused as well.
    if (!(o.level > 0 && o.level < 1))
        throw UsageError("--ci: the confidence level must lie strictly between 0 and 1, e.g. 0.9");
    if (!o.columns.truncation.empty() && o.model.empty())
        throw UsageError("--truncation says how each system's observation ended for the recurrence model: give "
                         "--model powerlaw or loglinear with it");
    if (!o.plot_cost.empty() && o.columns.cost.empty())
        throw UsageError("--plot-cost draws the cost MCF: give the column of each event's cost with --cost");
    // The plots are written one after the other, so with one shared name the second would replace
    // the first. The names are compared as typed.
    if (!o.plot_cost.empty() && !o.plot.empty() && o.plot_cost == o.plot)
        throw UsageError("--plot and --plot-cost name the same file: give each plot its own");
    if (!o.plot_cost.empty() && !o.by.empty())
        throw UsageError("--plot-cost draws one fleet's cost MCF; with --by give --plot-dir");
    // The checks above hold for grouped runs as well; what follows is for a single fleet only.
    // This return must come before the next check, which refuses --summary and --plot-dir when
    // there are no groups.
    if (!o.by.empty())
        return run_mcf_groups(o);
    if (!o.summary.empty() || !o.plot_dir.empty())
        throw UsageError("--summary and --plot-dir report the groups of --by: give --by COL");
    const std::string source = o.file == "-" ? "standard input" : o.file;
    // Error messages start with the printable form of the name, while the plots and reports are
    // given source itself.
    const std::string where = printable(source) + ": ";
    FileId input_id;
    // read_input fills input_id as well as returning the text; the id is handed to write_plot with
    // each plot below.
    const std::string text = read_input(o.file, input_id);
    McfInput input;
    try {
        input = parse_mcf_input(text, o.columns);
    } catch (const DataError& e) {
        throw DataError(where + e.what());
    }
    dravik3::McfOptions options;
    options.level = o.level;
    options.variance = o.variance == "naive" ? dravik3::McfVariance::naive : dravik3::McfVariance::robust;
    // Declared outside the try block because the model fit, the plots and the report use them
    // after it.
    std::vector<dravik3::RecurrenceSystem> systems;
    dravik3::McfEstimate estimate;
    try {
        systems = dravik3::recurrence_systems(input.rows);
        // The same handlers cover building the systems and estimating. InvalidArgument becomes a
        // UsageError with its text unchanged, while other library errors are blamed on the data
        // and get the file name in front.
        estimate = dravik3::mcf(systems, options);
    } catch (const dravik3::InvalidArgument& e) {
        throw UsageError(e.what());
    } catch (const dravik3::Error& e) {
        // A row's message names the row of the table: the file's line is
        // what the user can find.
        throw DataError(where + message_with_line(e, input));
    }
    // Stays empty without --model, and each later use tests it first.
    std::optional<dravik3::NhppFit> fitted;
    if (!o.model.empty()) {
        dravik3::NhppOptions fit_options;
        fit_options.model = recurrence_model(o.model);
        // The model's bounds use the same level as those of the estimate, so the two can be
        // compared in the plot and in the report.
        fit_options.level = o.level;
        // How each system's observation ended matters to the model alone, which is why
        // --truncation without --model was refused above.
        fit_options.terminations = fleet_truncation(input, where);
        fitted = fleet_fit(systems, fit_options, where);
    }
    const std::string& name = input.age_name;
    // A column name that says no more than the word age is left out of the axis label: age gives
    // "Age", hours gives "Age (hours)".
    const std::string age_label = name.empty() || name == "age" || name == "Age" ? "Age" : "Age (" + name + ")";
    // Both plots drawn before either is written: a plot that cannot be
    // drawn leaves no file of the other behind.
    const std::string count_svg =
        o.plot.empty() ? std::string() : mcf_plot_svg(source, estimate, systems, age_label, fitted ? &*fitted : nullptr);
    // The cost plot is given no fitted curve: the model describes the number of events, not their
    // cost.
    const std::string cost_svg =
        o.plot_cost.empty() ? std::string() : mcf_cost_plot_svg(source, estimate, systems, age_label);
    if (!o.plot.empty())
        write_plot(o.plot, count_svg, std::vector<FileId>{input_id});
    if (!o.plot_cost.empty())
        write_plot(o.plot_cost, cost_svg, std::vector<FileId>{input_id});
    // The report is built after the plots are written, so a failed write ends the run without a
    // report.
    std::string out = o.json ? mcf_json(source, estimate) : mcf_table(source, estimate);
    if (fitted) {
        // The fitted MCF beside the estimate: in the JSON as a member, in
        // the table as a closing section.
        const auto at_end = fitted->mcf_at(fitted->latest_end);
        if (o.json) {
            // Cuts the text at its last closing brace and closes it again after the new member:
            // {"n":1} is kept as {"n":1 and then gets ,"model":...} and a newline. This needs the
            // report to be one object with at least one member, or the comma would be misplaced.
            out = out.substr(0, out.rfind('}')) + ",\"model\":" + fitted_mcf_json(*fitted) + "}\n";
        } else {
            // The parameter names come from the fit, so this one line serves both models.
            out += "\nFitted " + o.model + " MCF: " + fitted->first.name + " " + report_text::g(fitted->first.estimate) +
                   ", " + fitted->second.name + " " + report_text::g(fitted->second.estimate) + "; at the latest end " +
                   report_text::g(at_end.mcf) + " (" + report_text::g(at_end.bounds.lower) + ", " +
                   report_text::g(at_end.bounds.upper) + ")\n";
        }
    }
    // The notice is for the table only; added to the JSON it would break the promise of one
    // object.
    if (!o.plot.empty() && !o.json)
        out += "\nMCF plot written to " + printable(o.plot) + "\n";
    // The blank line is added only when no MCF notice came before, so two notices stand together
    // under a single gap.
    if (!o.plot_cost.empty() && !o.json)
        out += (o.plot.empty() ? "\n" : "") + std::string("Cost MCF plot written to ") + printable(o.plot_cost) + "\n";
    return out;
}

} // namespace dravik3_tool
