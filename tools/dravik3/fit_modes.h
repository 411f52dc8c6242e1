// dravik3 fit FILE --mode COL: competing failure modes known per unit. The
// file's column of mode names read beside its times (an empty name is a
// suspension), each mode fitted through the analysis library with the other
// modes' failures as suspensions, and the system of the modes in series
// reported and drawn after them.
#ifndef DRAVIK3_TOOL_FIT_MODES_H
#define DRAVIK3_TOOL_FIT_MODES_H

#include "cmd_fit.h"
#include "fit_report.h"

#include <dravik3/models.h>

#include <string>
#include <utility>
#include <vector>

namespace dravik3_tool {

// --dist with --mode: MODE=MODEL pairs, comma-separated, and at most one
// MODEL alone for the modes not named (the pair's mode "" here). Throws
// dravik3::InvalidArgument for an unknown model, a malformed item or a mode
// named twice.
std::vector<std::pair<std::string, dravik3::Model>> mode_models_of(const std::string& list);

// The options that do not go with --mode (several FILEs or none, --km,
// --rank-by, several models for every mode): UsageError.
void check_mode_options(const FitOptions& o);

// Reads the FILE with its mode column, fits the modes and the system, writes
// the plot when asked and gives the text or JSON report.
std::string run_fit_modes(const FitOptions& o, const ReportSettings& settings);

} // namespace dravik3_tool

#endif
