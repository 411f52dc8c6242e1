// dravik3 plan zero-failure|weibayes|binomial|exponential: a demonstration
// test solved for the one quantity left out, or what a finished test showed.
#ifndef DRAVIK3_TOOL_CMD_PLAN_H
#define DRAVIK3_TOOL_CMD_PLAN_H

#include "command.h"

#include <optional>
#include <string>

namespace dravik3_tool {

struct PlanOptions {
    std::string form; // the subcommand given: "zero-failure", ...
    std::optional<double> reliability, confidence, units, failures, time, required_time, shape, mtbf;
    std::string times;             // weibayes: a finished test's times on test, "t1,t2,..."
    bool failure_truncated = false; // exponential
    bool json = false;
};

// Adds the subcommand plan with its four forms to the app.
Command add_plan_command(CLI::App& app);

// The plan as a table, or one JSON object. Throws UsageError for a plan the
// library refuses (a value out of range, not one quantity left out),
// DataError when the answer is beyond the range of a double.
std::string run_plan(const PlanOptions& o);

} // namespace dravik3_tool

#endif
