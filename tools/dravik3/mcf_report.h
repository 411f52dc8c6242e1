// The table and the JSON report of dravik3 mcf.
#ifndef DRAVIK3_TOOL_MCF_REPORT_H
#define DRAVIK3_TOOL_MCF_REPORT_H

#include <dravik3/recurrence.h>

#include <string>
#include <utility>
#include <vector>

namespace dravik3_tool {

std::string mcf_table(const std::string& source, const dravik3::McfEstimate& e);
std::string mcf_json(const std::string& source, const dravik3::McfEstimate& e);
// The labels of the JSON report's single values, by their places in it
// ("systems", "model.beta"), as a table of the report shows them; the
// fitted model's parameters labelled by the analysis library.
std::vector<std::pair<std::string, std::string>> mcf_json_labels();

} // namespace dravik3_tool

#endif
