// The plot model: the fit reports turned into what the plots show (the
// probability plot's samples and the growth plot), apart from the drawing
// of the SVG in plot.h.
#ifndef DRAVIK3_TOOL_PLOT_MODEL_H
#define DRAVIK3_TOOL_PLOT_MODEL_H

#include "paper.h"
#include "fit_report.h"
#include "output.h"
#include "plot.h"

#include <dravik3/fit.h>

#include <string>
#include <vector>

namespace dravik3_tool {

// The paper a model is drawn on, as the model table says (the general
// models on the paper of their populations' model, the gamma model on its
// own at its shape).
Distribution paper_of(dravik3::Model m);

// The points of a data set on a probability plot: the failures at their
// median ranks for exact failures and suspensions; for data with left- or
// interval-censored units Turnbull's estimate of F at the upper end of each
// innermost interval (which points_label says); and the suspensions.
void plot_points(PlotSample& p, const dravik3::LifeData& data);

// One sample of the probability plot under `name`: its points (plot_points), the
// suspensions, the best-ranked usable fit on each paper with its legend
// (the others named there), with `band` its bounds on F at the settings'
// level and sides, and the Kaplan-Meier steps when the report has them.
// The library's dravik3::Error from the bounds passes through.
PlotSample plot_sample(const SampleReport& s, const ReportSettings& settings, bool band, const std::string& name);

// The usable fits that no paper shows because a better-ranked fit of the
// same sample is drawn there, by title, ", " between them; empty when
// every usable fit is drawn.
std::string fits_not_drawn(const std::vector<SampleReport>& reports);

// The growth plot of a report: the cumulative MTBF at each failure (or at
// the end of each interval of grouped data, from `times` otherwise), the
// Duane line and the Crow-AMSAA curves with their legend lines, the time
// axis reaching the end of the test and --at.
GrowthPlot growth_plot(const GrowthReport& r, const std::vector<double>& times);

} // namespace dravik3_tool

#endif
