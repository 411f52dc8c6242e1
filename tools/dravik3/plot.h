// Probability plots and the growth (Duane / Crow-AMSAA) plot as
// self-contained SVG documents.
#ifndef DRAVIK3_TOOL_PLOT_H
#define DRAVIK3_TOOL_PLOT_H

#include "paper.h"
#include "axes.h"

#include <dravik3/growth.h>

#include <cmath>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dravik3_tool {

// --- probability paper --------------------------------------------------------

// A failure time (or a group of equal ones) at its plotting position.
struct RankedFailure {
    double time = 0;
    double rank = 0;        // unreliability 0 < F < 1, e.g. the median rank
    long long count = 1;    // failures in the group, shown beside the marker when above 1
};

struct Suspension {
    double time = 0;
    long long count = 1;
};

// One point of a confidence band on the unreliability curve.
struct BandPoint {
    double time = 0;
    double lower = 0, upper = 0; // unreliability bounds at this time
};

// One step of a Kaplan-Meier estimate: from this time on, the unreliability
// is F with the pointwise bounds.
struct KaplanMeierStep {
    double time = 0;
    double F = 0, lower = 0, upper = 0;
};

// A fitted distribution of one sample, drawn on a paper: as a straight line
// on its own model's paper, as its curve on another's.
struct PlotFit {
    Distribution distribution = Distribution::weibull; // the paper it is drawn on
    std::function<double(double)> cdf;  // unreliability at a time; empty when there is no fit
    std::string title;                  // the legend's name of the line, e.g. "Weibull mixture fit";
                                        // empty: the paper's model ("Weibull fit")
    std::string method;                 // e.g. "rank regression on X", "maximum likelihood"
    double paper_shape = 0;             // a gamma fit's shape k: the gamma paper it is a line on
    std::size_t rank = 0;               // its place in its sample's ranking (1 the best; 0 none)
    std::vector<std::string> parameters; // shown in the legend, e.g. "β (shape) = 1.5"
    std::string problem;                // why there is no fit, when cdf is empty
    std::vector<BandPoint> band;        // optional, sorted or not
    std::string band_label;             // e.g. "90 % two-sided Fisher bounds"
};

struct PlotSample {
    std::string name;   // e.g. the file name; shown in the legend
    int colour = -1;    // index into the palette; -1: the sample's position
    std::vector<RankedFailure> failures; // the plotted points
    long long failed = -1;  // the units failed, when the points do not count them (-1: they do)
    std::string points_label; // what the points are, when not median ranks (shown in the legend)
    // The data's times, which the time axis covers also where no point or
    // suspension shows them (interval data without points); NaN: none.
    double time_lo = NAN, time_hi = NAN;
    std::vector<Suspension> suspensions;
    std::vector<PlotFit> fits; // at most one per distribution
    std::vector<KaplanMeierStep> kaplan_meier; // optional
    // A line with no data of its own (e.g. the fit at a use stress): drawn
    // dash-dotted and thicker, its legend row the line alone.
    bool line_only = false;
    std::string kaplan_meier_label = "Kaplan\xe2\x80\x93Meier estimate";
};

struct PlotOptions {
    std::string title;                      // shown above the panels
    std::vector<Distribution> papers;       // one panel each; empty: every distribution fitted, in order of appearance
    std::string time_label = "Time";
    bool bands = true;                      // draw the bands the fits carry
    bool kaplan_meier = true;               // draw the estimates the samples carry
};

// One panel per paper, side by side (the gamma paper at the shape of the
// best-ranked gamma fit drawn on it, ties to the first sample, which its
// legend says); every sample on each panel in its own
// colour and marker, with its fit on that paper, its band and Kaplan-Meier
// overlay when given, its suspensions as marks along the time axis, and a
// legend with the parameters below the plotting area. Throws PlotError for
// values that cannot be placed (non-finite, F outside (0, 1), ...).
std::string probability_plot_svg(const std::vector<PlotSample>& samples, const PlotOptions& options);

// --- growth ------------------------------------------------------------------

struct GrowthPoint {
    double time = 0;        // cumulative test time
    double mtbf = 0;        // cumulative MTBF there (time / failures so far)
    long long failures = 1; // failures in the interval ending here (grouped data)
};

struct GrowthPlot {
    std::string title;
    std::vector<GrowthPoint> points;
    bool grouped = false;                        // points per interval, labelled with their counts
    std::function<double(double)> duane;         // fitted cumulative MTBF at a cumulative time; optional
    std::string duane_label;                     // e.g. duane_equation(...)
    std::function<double(double)> crow_cumulative;    // optional
    std::function<double(double)> crow_instantaneous; // optional
    std::string crow_label = "Crow-AMSAA";
    std::vector<std::string> parameters;         // further legend lines
    std::string time_label = "Cumulative time";
    double time_end = 0;                         // the time axis reaches this time too (the test end, --at)
};

// Cumulative MTBF against cumulative time on log-log axes, with the lines
// and curves given, minor ticks, margins and a legend below.
std::string growth_plot_svg(const GrowthPlot& plot);

// "ln MTBFc = a + b ln T" with the sign of b written once.
std::string duane_equation(double intercept, double slope);

// The points of ascending cumulative failure times t_1, t_2, ...: each at
// the library's cumulative MTBF there (t_i / i).
std::vector<GrowthPoint> cumulative_mtbf_points(const std::vector<double>& times);

// Sets the plot's Duane line, the fit's cumulative MTBF at each time, and
// its label; with `with_instantaneous` and a slope below 1 also the line's
// instantaneous MTBF as the second curve.
void set_duane_line(GrowthPlot& plot, const dravik3::DuaneFit& fit, bool with_instantaneous);

// Sets the plot's Crow-AMSAA curves: the cumulative and instantaneous MTBF
// of the power law lambda t^beta at each time, as the library computes
// them.
void set_crow_curves(GrowthPlot& plot, double lambda, double beta);

// --- the growth fit's plot, over the API above -------------------------------


// The plots' colour of sample `index` (the palette repeats): every plot
// draws a sample in the same colour.
const char* plot_colour(int index);

// Text made safe for SVG (XML) character data and attributes: markup
// characters escaped, control characters and invalid UTF-8 replaced by U+FFFD.
std::string xml_text(std::string_view text);

} // namespace dravik3_tool

#endif
