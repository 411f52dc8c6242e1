// fit and growth with --by COL[,COL]: one analysis per group of a file's
// rows, the groups in the order of their keys, through the analysis
// library's group layer; a table, JSON line, summary row and plot per group.
#ifndef DRAVIK3_TOOL_CMD_GROUPS_H
#define DRAVIK3_TOOL_CMD_GROUPS_H

#include "cmd_fit.h"
#include "cmd_growth.h"
#include "cmd_mcf.h"
#include "fit_report.h"
#include "fitting.h"

#include <dravik3/growth.h>

#include <set>
#include <string>
#include <vector>

namespace dravik3_tool {

// Why a sample has no fit, in the tool's words ("" when its best-ranked
// model has one): the message fit gives for that sample alone.
std::string no_fit_message(const SampleReport& report, const FitChoice& choice);

// The --by, --summary and --plot-dir options, added to fit and growth.
void add_group_options(CLI::App* cmd, std::string& by, std::string& summary, std::string& plot_dir,
                       std::string& plot_format);

// fit FILE --by ...: the output for standard output when every group has a
// fit; else that output is written and DataError says how many failed.
std::string run_fit_groups(const FitOptions& o, const ReportSettings& settings, const FitChoice& choice);
std::string run_growth_groups(const GrowthOptions& o, const dravik3::GrowthOptions& options);
// mcf FILE --by ...: one mean cumulative function per group, through the
// library's mcf_groups; the same rules for the output and the status.
std::string run_mcf_groups(const McfOptions& o);

// A file name for a group's plot from its key texts (one per column): the
// texts joined by '_', every byte but ASCII letters, digits, '-' and '.'
// written %XX, a leading '.' or '-' and the second dot of ".." too; names
// a system reserves (CON, NUL, COM1, ...) get a leading '_'; a name longer
// than 200 bytes is cut and ends in a digest of the whole. `taken` holds
// the names given so far, in lower case: a name met again (on a system
// that ignores case) gets "~2", "~3", ... before the extension.
std::string group_file_name(const std::vector<std::string>& key, const std::string& extension,
                            std::set<std::string>& taken);

} // namespace dravik3_tool

#endif
