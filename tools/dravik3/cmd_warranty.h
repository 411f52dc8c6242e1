// dravik3 warranty FILE: a shipment-and-return table turned into life-data
// rows that fit reads.
#ifndef DRAVIK3_TOOL_CMD_WARRANTY_H
#define DRAVIK3_TOOL_CMD_WARRANTY_H

#include "command.h"

#include <string>

namespace dravik3_tool {

struct WarrantyOptions {
    std::string file;
    std::string shipped = "shipped"; // the column of units shipped: a name or number
    std::string by;                  // key columns: one table per group
    std::string failures = "interval";
};

Command add_warranty_command(CLI::App& app);

// The rows for fit, as CSV: the key columns, then lower, upper and count
// (interval returns) or time, state and count (returns at the month's end).
std::string run_warranty(const WarrantyOptions& o);

} // namespace dravik3_tool

#endif
