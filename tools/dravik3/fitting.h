// The tool's side of the life-data fits: its data handed to the analysis
// library, the fits made and ranked there, and the results scaled back when
// the times were rescaled for the library.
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

// The power of two that brings the largest finite time of the data near 1
// when the times are of extreme size (their squares underflow or overflow
// in the library's sums), else 0.
int rescaling_exponent(const dravik3::LifeData& data);

// The data with every time multiplied by 2^-exponent (exact).
dravik3::LifeData rescaled(const dravik3::LifeData& data, int exponent);

// A fit made on data rescaled by 2^-exponent, given back on the scale of
// the data: times, scales, locations, means and deviations multiplied by
// 2^exponent, the log-normal mu moved by exponent ln 2, the rate divided,
// the log-likelihood of each exact failure's density corrected; the shape,
// sigma, r and Anderson-Darling statistic do not change. A rank-regression
// fit's B lives (at b_percent) are its quantiles at the parameters scaled back.
dravik3::Fit scaled_back(const dravik3::Fit& fit, int exponent, std::int64_t exact_failures,
                         const std::vector<double>& b_percent);

struct FitChoice {
    dravik3::FitOptions options;
    std::vector<dravik3::Model> models;
    dravik3::Criterion criterion = dravik3::Criterion::r;
};

// The fits of one data set, ranked, with what the plot needs.
struct FitSet {
    dravik3::LifeData data;          // as fitted (rescaled when exponent != 0)
    int exponent = 0;
    std::vector<dravik3::Ranked> ranked; // on the data's own scale
    std::vector<dravik3::Fit> fitted;    // as fitted, parallel to ranked (for curve bounds)
};

// Fits and ranks the models; times of extreme size are rescaled by a power
// of two first and the results scaled back. The set keeps the data (moved
// in, so that a large data set is held once).
FitSet fit_models(dravik3::LifeData data, const FitChoice& choice);

// Bounds on the unreliability curve of ranked[i] at the times (on the
// data's scale), through the library.
std::vector<dravik3::CurvePoint> curve_bounds(const FitSet& set, std::size_t i, const dravik3::FitOptions& options,
                                              const std::vector<double>& times);

const char* title_of(dravik3::Model model); // "Weibull", "Weibull (3-p)", ...

} // namespace dravik3_tool

#endif
