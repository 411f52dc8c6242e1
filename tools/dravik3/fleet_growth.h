// dravik3 growth FILE --system COL: the power-law (or log-linear) recurrence
// model of a fleet of repaired systems and the fleet's trend tests, as a
// table or JSON; and the fitted MCF that dravik3 mcf --model draws.
#ifndef DRAVIK3_TOOL_FLEET_GROWTH_H
#define DRAVIK3_TOOL_FLEET_GROWTH_H

#include "command.h"
#include "mcf_input.h"

#include <dravik3/recurrence_models.h>

#include <optional>
#include <string>
#include <vector>

namespace dravik3_tool {

struct FleetGrowthRequest {
    std::string file;
    McfColumns columns;        // system, age, end, start, truncation (cost unused)
    std::string model = "powerlaw";
    bool failure_truncated = false;
    std::optional<double> at;  // also the fitted MCF and intensity at this age
    double level = 0.90;
    double significance = 0.10;
    bool json = false;
};

// "powerlaw" or "loglinear" as the library's model; UsageError otherwise.
dravik3::RecurrenceModel recurrence_model(const std::string& name);

// Reads, fits, tests and reports. Throws UsageError for options out of
// range, DataError for a table that cannot be read or fitted.
std::string run_fleet_growth(const FleetGrowthRequest& request);

// The library's call with the tool's errors: InvalidArgument a UsageError,
// any other failure a DataError prefixed with `where`.
dravik3::NhppFit fleet_fit(const std::vector<dravik3::RecurrenceSystem>& systems,
                           const dravik3::NhppOptions& options, const std::string& where);

// Each system's truncation from the table's truncation column (empty when
// it has none), in the order of the systems; a DataError prefixed with
// `where` (the row named by its line) when the column cannot be read so.
std::vector<dravik3::Termination> fleet_truncation(const McfInput& input, const std::string& where);

// The fitted model and its MCF at 101 ages from the earliest start to the
// latest end, as a JSON object.
std::string fitted_mcf_json(const dravik3::NhppFit& fit);

// The labels of the values of the fleet's JSON report (growth --system
// --json) by their places in it, in its table's words; the parameters'
// labels the analysis library's.
ReportLabels fleet_growth_json_labels(const std::string& report);

} // namespace dravik3_tool

#endif
