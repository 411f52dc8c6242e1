// The tool's side of the life-data fits: its data handed to the analysis
// library, and the fits made and ranked there. The library works in the
// data's units, whatever their size.
#ifndef DRAVIK3_TOOL_FITTING_H
#define DRAVIK3_TOOL_FITTING_H

#include "life_data.h"

#include <dravik3/fit.h>
#include <dravik3/life_data.h>

#include <string>
#include <vector>

namespace dravik3_tool {

// The tool's data as the analysis library's data set: equal neighbouring
// units of a sorted sample become one observation with a count.
dravik3::LifeData analysis_data(const LifeData& data);

struct FitChoice {
    dravik3::FitOptions options;
    std::vector<dravik3::Model> models;
    dravik3::Criterion criterion = dravik3::Criterion::r;
};

// The fits of one data set, ranked, with the data they were made from.
struct FitSet {
    dravik3::LifeData data;
    std::vector<dravik3::Ranked> ranked;
};

// Fits and ranks the models. The set keeps the data (moved in, so that a
// large data set is held once).
FitSet fit_models(dravik3::LifeData data, const FitChoice& choice);

// Bounds on the unreliability curve of ranked[i] at the times, through the
// library.
std::vector<dravik3::CurvePoint> curve_bounds(const FitSet& set, std::size_t i, const dravik3::FitOptions& options,
                                              const std::vector<double>& times);

// "Weibull", "Weibull 3-p", ...: the model table's short title.
const char* title_of(dravik3::Model model);

} // namespace dravik3_tool

#endif
