// Tick choice and label thinning for the plots' axes, as pure functions.
#ifndef DRAVIK3_TOOL_AXES_H
#define DRAVIK3_TOOL_AXES_H

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace dravik3_tool {

// A value the plot cannot place: not finite, not positive on a log axis,
// or out of the range a picture can show. Reported as a data error.
class PlotError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Tick {
    double value = 0;    // in data units: a time, or an unreliability 0..1
    double position = 0; // in axis units: log10(time), the time, or the paper's probability scale
    bool major = true;   // grid line of a labelled series; minor ticks are lighter
    std::string label;   // empty when thinned out or minor
};

struct AxisLayout {
    double lo = 0, hi = 1; // ends of the axis, in axis units
    std::vector<Tick> ticks;
    int labels_in(double value_lo, double value_hi) const; // labelled ticks with values in [lo, hi]
};

// Advance width of a label in DejaVu Sans at the given font size (pixels),
// from the font's metrics for digits and the few other characters labels use.
double label_width(const std::string& text, double font_size);

// A time axis covering the data [data_lo, data_hi], widened towards
// [want_lo, want_hi] (e.g. where a fitted line crosses the paper) by at most
// one decade (log) or half the data's span (linear) each side. Log axes carry
// 1-2-5 labels (decades only, or every n-th decade, when room is short; finer
// steps when the data sit within a decade) and minor ticks; linear axes carry
// round steps. Labels are thinned so that no two overlap over `pixels`.
// With `vertical`, labels are thinned by their height instead of their width.
AxisLayout log_time_axis(double data_lo, double data_hi, double want_lo, double want_hi, double pixels,
                         double font_size, bool vertical = false);
// With `vertical` (a value axis up the side), labels are thinned by their
// height, so that wide numbers (costs in the millions) keep their steps.
AxisLayout linear_time_axis(double data_lo, double data_hi, double want_lo, double want_hi, double pixels,
                            double font_size, bool vertical = false);

// The unreliability axis of a probability paper: the standard series
// 0.01 ... 99.99 % (and further decades when the ranks reach them) between
// F_lo and F_hi, placed by `scale` (the paper's transform of F), reaching
// 1 % and `reach` at least (99 %; a paper whose axis stretches its upper
// tail, as the gamma paper's does against linear time, asks for less).
// Labels are thinned by priority so that none overlap over `pixels` of
// height.
AxisLayout probability_axis(double F_lo, double F_hi, const std::function<double(double)>& scale, double pixels,
                            double font_size, double reach = 0.99);

// Label of a tick value: plain decimals between 1e-4 and 1e7, otherwise
// "2e-7" style; with at most the digits needed to tell it from a neighbour
// `step` away.
std::string tick_label(double value, double step);

// Which of the candidate labels to keep: centres and extents (widths on a
// horizontal axis, heights on a vertical one) in pixels, and a priority
// (0 first). A label is kept when its box, grown by `gap`, overlaps no box
// kept before it; candidates of equal priority are taken in order.
std::vector<bool> thin_labels(const std::vector<double>& centres, const std::vector<double>& extents,
                              const std::vector<int>& priority, double gap);

// The pixel coordinates of the accelerated-life, MCF and cost-curve plots
// (two decimals, as printed) and their numbers in labels (six digits).
std::string fixed_px(double v);
std::string label_number(double v);

} // namespace dravik3_tool

#endif
