// The table and the JSON report of dravik3 mcf.
#ifndef DRAVIK3_TOOL_MCF_REPORT_H
#define DRAVIK3_TOOL_MCF_REPORT_H

#include <dravik3/recurrence.h>

#include <string>

namespace dravik3_tool {

std::string mcf_table(const std::string& source, const dravik3::McfEstimate& e);
std::string mcf_json(const std::string& source, const dravik3::McfEstimate& e);

} // namespace dravik3_tool

#endif
