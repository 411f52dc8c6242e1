// The plot of dravik3 mcf: the MCF step function with its bounds over age,
// and below it Nelson's event plot, a row per system from its start to its
// end of observation with a mark at each event.
#ifndef DRAVIK3_TOOL_MCF_PLOT_H
#define DRAVIK3_TOOL_MCF_PLOT_H

#include <dravik3/recurrence.h>
#include <dravik3/recurrence_models.h>

#include <string>
#include <vector>

namespace dravik3_tool {

// `systems` are the estimate's, with their events; `age_label` names the
// age axis; `fitted`, when given, a recurrence model whose fitted MCF and
// its bounds are drawn over the estimate. Throws PlotError for ages that
// cannot be placed.
std::string mcf_plot_svg(const std::string& title, const dravik3::McfEstimate& e,
                         const std::vector<dravik3::RecurrenceSystem>& systems, const std::string& age_label,
                         const dravik3::NhppFit* fitted = nullptr);

// The same plot of the cost MCF: its step function with its bounds over age
// above the same event plot. Throws PlotError for an estimate without costs.
std::string mcf_cost_plot_svg(const std::string& title, const dravik3::McfEstimate& e,
                              const std::vector<dravik3::RecurrenceSystem>& systems, const std::string& age_label);

} // namespace dravik3_tool

#endif
