// dravik3 fit --contour: the likelihood contours of each sample's fit,
// through the analysis library, as a section of the table, a key of the
// JSON report and a plot of the regions in the parameters' plane.
#ifndef DRAVIK3_TOOL_CONTOUR_REPORT_H
#define DRAVIK3_TOOL_CONTOUR_REPORT_H

#include "cmd_fit.h"
#include "files.h"
#include "fit_report.h"

#include <dravik3/contour.h>

#include <string>
#include <vector>

namespace dravik3_tool {

// --contour LEVEL[,LEVEL...] and --contour-params FIRST,SECOND, checked
// (UsageError in the options' words): the levels and the parameters' names
// (empty: the model's first two).
dravik3::ContourOptions contour_options_of(const std::string& levels, const std::string& params);

// One sample's contours: of its fit of `model` (the same model for every
// sample, so that they share the plane), or why there are none.
struct SampleContours {
    std::string name;
    bool usable = false;
    std::string problem;
    dravik3::ContourSet set;
};

// The model whose contours are drawn: the one asked for by --dist, or with
// several the first sample's best-ranked usable fit that has such contours
// (two parameters of the options' names); the best-ranked when none has.
dravik3::Model contour_model(const std::vector<SampleReport>& reports, const dravik3::ContourOptions& options);

// The contours of each sample's fit of the model. A sample without a
// usable fit of it, or whose contours cannot be had, carries the reason;
// InvalidArgument from the library (a pair the model does not have) is a
// UsageError.
std::vector<SampleContours> sample_contours(const std::vector<SampleReport>& reports, dravik3::Model model,
                                            const dravik3::ContourOptions& options);

// The table's section: for each sample and level, whether the region is
// closed and the range of each parameter over it.
std::string contour_table(const std::vector<SampleContours>& contours);

// The JSON report with "contours" added: one entry per sample.
std::string with_contours_json(std::string json, const std::vector<SampleContours>& contours);

// The plot: each sample's regions in its own colour, a dash pattern per
// level, the estimates marked, the axes labelled from the model table.
std::string contour_plot_svg(const std::vector<SampleContours>& contours, const std::string& title);

// The end of `dravik3 fit --contour`: the contours of every sample, the
// plot written when asked, and the table or JSON report with them.
std::string run_contours(const FitOptions& o, const std::vector<SampleReport>& reports,
                         const std::vector<FileId>& inputs, const ReportSettings& settings,
                         const dravik3::ContourOptions& contour);

} // namespace dravik3_tool

#endif
