// The options of dravik3 growth for a fleet of repaired systems (--system
// and the columns, --model, --failure-truncated) and the run they select.
#ifndef DRAVIK3_TOOL_CMD_GROWTH_FLEET_H
#define DRAVIK3_TOOL_CMD_GROWTH_FLEET_H

#include "cmd_growth.h"

#include <string>

namespace dravik3_tool {

void add_fleet_growth_options(CLI::App* growth, GrowthOptions& o);

// growth FILE --system COL: refuses the options of one system's test that do
// not apply to a fleet, then runs the fleet's fit and tests.
std::string run_growth_of_fleet(const GrowthOptions& o);

} // namespace dravik3_tool

#endif
