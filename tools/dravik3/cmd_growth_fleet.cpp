// dravik3 growth FILE --system COL: the fleet's recurrence model and trend
// tests through fleet_growth.
#include "cmd_growth_fleet.h"

#include "fleet_growth.h"
#include "tool_errors.h"

namespace dravik3_tool {

// The options write straight into o through references that CLI11 keeps, so o must stay alive and
// in place until parsing is done.
void add_fleet_growth_options(CLI::App* growth, GrowthOptions& o)
{
    growth->add_option("--system", o.system,
                       "FILE is a recurrence table of several repaired systems (as for mcf): this column names\n"
                       "each row's system. Fits a recurrence model to the fleet by pooled maximum likelihood,\n"
                       "with the MIL-HDBK-189, Laplace and Lewis-Robinson trend tests");
    growth->add_option("--age", o.age_column, "with --system: the column of the event ages (default: age)");
    growth->add_option("--start", o.start_column,
                       "with --system: the column of each system's start of observation (default: the column\n"
                       "named start, or every system from 0)");
    // A word outside the two models is refused while parsing, so run_growth_of_fleet passes
    // o.model on without a check of its own.
    growth->add_option("--model", o.model,
                       "with --system: powerlaw (intensity lambda beta t^(beta-1)) or loglinear (exp(a + b t))")
        ->check(CLI::IsMember({"powerlaw", "loglinear"}))
        ->capture_default_str();
    growth->add_flag("--failure-truncated", o.failure_truncated,
                     "with --system: each system's observation ended at its last event (its end must be that\n"
                     "age); without it each was time-truncated at its end");
    growth->add_option("--truncation", o.truncation_column,
                       "with --system: the column saying how each system's observation ended, time (at its end)\n"
                       "or failure (at its last event, which must be its end), in any case; a system's rows\n"
                       "must agree (an empty field leaves it to the system's other rows)");
}

// Checks the options first and only then copies them into a request, so a wrong combination fails
// before run_fleet_growth is called.
std::string run_growth_of_fleet(const GrowthOptions& o)
{
    // The count tells whether FILE was typed at all. The null test must come first, as the count
    // is read through the same pointer.
    if (o.file_option == nullptr || o.file_option->count() == 0)
        throw UsageError("--system reads a recurrence table: give its FILE, or - for standard input");
    // Options are compared with their defaults, so --method crow typed out counts as not given,
    // while another method is refused.
    if (o.intervals || o.grouped || o.columns.any() || !o.plot.empty() || o.method != "crow")
        throw UsageError("--intervals, --grouped, --time, --state, --count, --plot and --method are for the "
                         "failures of one system; with --system give the table's columns (--age, --end, --start, "
                         "--truncation), --model, --failure-truncated, --at, --ci, --significance and --json "
                         "(dravik3 mcf --model draws the fitted MCF)");
    // The end column comes from end_text and not from the number o.end, because with --system the
    // value of --end names a column. Columns not given are passed on as empty names.
    FleetGrowthRequest r;
    r.file = o.file;
    r.columns.system = o.system;
    r.columns.age = o.age_column;
    r.columns.end = o.end_text;
    r.columns.start = o.start_column;
    r.columns.truncation = o.truncation_column;
    r.at = o.at;
    r.model = o.model;
    r.failure_truncated = o.failure_truncated;
    r.level = o.level;
    r.significance = o.significance;
    r.json = o.json;
    return run_fleet_growth(r);
}

} // namespace dravik3_tool
