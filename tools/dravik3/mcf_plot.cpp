// The MCF plot as SVG, on the axes of axes.h.
#include "mcf_plot.h"

#include "axes.h"
#include "plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <sstream>

namespace dravik3_tool {
namespace {

// The frame takes what the margins leave: 720 - 84 - 36 = 600 pixels, so ages run from x = 84 to x
// = 684. The left margin holds the tick labels, the system names and the rotated axis title.
// frame_w repeats the literals, so a change of width or frame_x has to be made there as well.
constexpr double width = 720, frame_x = 84, frame_w = 720 - 84 - 36, frame_h = 340, tick_font = 11;

// Above this many systems a row per system is no longer readable: the panel
// below the MCF shows the systems at risk against age and the event ages.
constexpr std::size_t most_rows = 60;
// The summary panel is 150 + 8 + 14 = 172 pixels high however many systems there are, where rows
// of 9 pixels would take 540 for 60 systems and go on growing.
constexpr double summary_h = 150, rug_gap = 8, rug_h = 14;

// The changes of the number at risk (start < age <= end): +1 just after a
// start, -1 just after an end, in age order.
std::vector<std::pair<double, int>> risk_changes(const std::vector<dravik3::RecurrenceSystem>& systems)
{
    // Pairs sort by age first and then by the change, so at one age the -1 entries come before the
    // +1 entries. The search for the highest number at risk in plot_svg needs that order: with one
    // system ending at 100 and another starting there, the sum goes 1, 0, 1 and not 1, 2, 1.
    std::vector<std::pair<double, int>> changes;
    changes.reserve(2 * systems.size());
    for (const dravik3::RecurrenceSystem& s : systems) {
        changes.emplace_back(s.start, 1);
        changes.emplace_back(s.end, -1);
    }
    std::sort(changes.begin(), changes.end());
    return changes;
}

// The number at risk as a step path over [lo, hi]: one vertical per pixel
// column where it changes (the last value there), so that the path stays
// small for a large fleet.
template <class Xf, class Yf>
std::string at_risk_path(const std::vector<std::pair<double, int>>& changes, double lo, double hi, Xf X, Yf Y)
{
    // n is the running number at risk. level is the y text of the value last drawn and column the
    // x text where it was drawn. Both are kept as formatted text, so two ages count as one pixel
    // column exactly when they would be printed alike.
    long long n = 0;
    std::string d = "M" + fixed_px(X(lo)) + "," + fixed_px(Y(0));
    std::string level = fixed_px(Y(0)), column;
    // The outer loop has no step of its own: the inner one moves k past the changes of one age and
    // sums them, so a start and an end at the same age cancel before anything is drawn. Changes of
    // +1, +1 at age 0 and -1 at age 5 draw a rise to 2 at 0, a flat line to 5 and a drop to 1.
    for (std::size_t k = 0; k < changes.size();) {
        const double a = changes[k].first;
        for (; k < changes.size() && changes[k].first == a; ++k)
            n += changes[k].second;
        const std::string x = fixed_px(X(a));
        // In a column already drawn, the end of the last vertical is taken off and replaced below
        // by the new value, while the point where the column was entered stays. column is empty
        // until a first vertical exists, so there is a segment to erase when this branch runs.
        if (x == column)
            d.erase(d.rfind(" L"));
        else
            d.append(" L").append(x).append(",").append(level);
        level = fixed_px(Y(static_cast<double>(n)));
        d.append(" L").append(x).append(",").append(level);
        column = x;
    }
    // The last level is carried to the right end of the range, also when there are no changes,
    // where the path is a flat line at 0.
    d += " L" + fixed_px(X(hi)) + "," + level;
    return d;
}

double total_cost(const dravik3::McfEstimate& e)
{
    // The total comes from the systems' summaries and not from the steps; the legend of the cost
    // plot shows it.
    double sum = 0;
    for (const dravik3::McfSystemSummary& s : e.systems)
        sum += s.cost;
    return sum;
}

// The count MCF's figures of a step, or the cost MCF's.
struct Figures {
    // plot_svg reads the estimate's values and bounds through this switch, so one drawing routine
    // serves both plots. A figure read past it would show the count MCF in the cost plot.
    bool cost = false;
    double value(const dravik3::McfStep& s) const { return cost ? s.cost_mcf : s.mcf; }
    double lower(const dravik3::McfStep& s) const { return cost ? s.cost_bounds.lower : s.bounds.lower; }
    double upper(const dravik3::McfStep& s) const { return cost ? s.cost_bounds.upper : s.bounds.upper; }
};

// Draws either plot in three blocks from top to bottom: the MCF frame, the event panel and the
// legend. The ranges are checked and the axes laid out before any markup is written, so a
// PlotError leaves no partial picture. Both panels use the same X mapping, which puts an event
// exactly under the step it causes. fitted may be null, and then neither the curve nor its legend
// rows are drawn.
std::string plot_svg(const std::string& title, const dravik3::McfEstimate& e,
                     const std::vector<dravik3::RecurrenceSystem>& systems, const std::string& age_label,
                     const dravik3::NhppFit* fitted, const Figures& fig)
{
    // The axis starts at 0 unless a system starts at a negative age: an earliest start of 200
    // still gives 0, one of -5 gives -5.
    const double age_lo = std::min(0.0, e.earliest_start), age_hi = e.latest_end;
    // Written as !(age_hi > age_lo) so that a NaN fails too. An empty range would make X divide by
    // zero.
    if (!std::isfinite(age_hi) || !(age_hi > age_lo))
        throw PlotError("the ages cannot be placed on an axis");
    // The value axis has to hold the estimate and its upper bound. A bound that is not finite
    // counts as 0 here, so that it cannot stretch the axis without limit.
    double top_value = 0;
    for (const dravik3::McfStep& s : e.steps)
        top_value = std::max({top_value, fig.value(s), std::isfinite(fig.upper(s)) ? fig.upper(s) : 0.0});
    // The fitted MCF at 241 ages over the axis.
    std::vector<dravik3::NhppMcfPoint> curve;
    if (fitted != nullptr) {
        // k = 0 gives the left end of the axis, k = 120 its middle and k = 240 the latest end. The
        // upper bound of the fit can raise the top of the axis as well, but again only where it is
        // finite.
        for (int k = 0; k <= 240; ++k) {
            curve.push_back(fitted->mcf_at(age_lo + (age_hi - age_lo) * k / 240.0));
            const double u = curve.back().bounds.upper;
            if (std::isfinite(u))
                top_value = std::max(top_value, u);
        }
    }
    // Tested before the general check below, which a top of 0 would also fail, so that a cost
    // column of zeros gets a message that names the cause.
    if (fig.cost && top_value == 0)
        throw PlotError("every event's cost is 0: the cost MCF is 0 at every age, with nothing to draw");
    // Y divides by the height of the value range, so a top of 0 must not get past this point.
    if (!(top_value > 0) || !std::isfinite(top_value))
        throw PlotError("the MCF's bounds cannot be placed on an axis");
    const AxisLayout xaxis = linear_time_axis(age_lo, age_hi, age_lo, age_hi, frame_w * 0.6, tick_font);
    // The cost MCF's numbers can be wide: its labels are thinned by their
    // height (the count MCF's small numbers keep their layout).
    const AxisLayout yaxis = linear_time_axis(0, top_value, 0, top_value, frame_h * 0.45, tick_font, fig.cost);
    // The layout's range and the data's range are joined, so the data stay inside the frame even
    // where the outermost ticks do not reach them.
    const double xlo = std::min(xaxis.lo, age_lo), xhi = std::max(xaxis.hi, age_hi);
    const double ylo = 0, yhi = std::max(yaxis.hi, top_value);
    // With an axis from 0 to 1000, age 250 lands at 84 + 0.25 * 600 = 234.
    auto X = [&](double a) { return frame_x + (a - xlo) / (xhi - xlo) * frame_w; };
    // SVG's y grows downwards, so the mapping is turned over: with yhi = 5 the value 5 is at y =
    // 0, the value 2 at 204 and the value 0 at 340. The results are relative to the group that is
    // moved down by top.
    auto Y = [&](double v) { return (yhi - v) / (yhi - ylo) * frame_h; };

    // The systems of the event plot, the longest observed at the top.
    std::vector<std::size_t> order(systems.size());
    // Indices are sorted and not the systems, which belong to the caller. The sort is stable, so
    // systems observed for equally long keep their order in the input.
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return systems[a].end - systems[a].start > systems[b].end - systems[b].start;
    });
    // Exactly 60 systems still get a row each; the summary starts at 61.
    const bool summary = systems.size() > most_rows;
    const double row_h = 9.0;
    const double top = 58;
    // 58 + 340 + 78 = 476. The 78 pixels hold the tick labels and age title of the upper frame and
    // the heading of the panel below it.
    const double events_top = top + frame_h + 78;
    const double events_h = summary ? summary_h + rug_gap + rug_h : row_h * static_cast<double>(systems.size());
    const double legend_top = events_top + events_h + 40;
    // The height goes into the opening tag, before the legend is drawn, so it has to be known from
    // the number of legend rows in advance. Ten systems without a fit give a panel of 90, a legend
    // from 476 + 90 + 40 = 606 and a height of 606 + 64 + 10 = 680. Rows added to the legend need
    // their 16 pixels counted here.
    const double height = legend_top + 16 * ((fitted != nullptr ? 6 : 4) + (summary ? 1 : 0)) + 10;

    std::ostringstream svg;
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << fixed_px(width) << "\" height=\"" << fixed_px(height)
        << "\" viewBox=\"0 0 " << fixed_px(width) << " " << fixed_px(height)
        << "\" font-family=\"DejaVu Sans, Verdana, sans-serif\">\n<title>" << xml_text(title) << "</title>\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
        << "<text x=\"12\" y=\"22\" font-size=\"13\" fill=\"#333\">" << xml_text(title) << "</text>\n"
        << "<text x=\"" << fixed_px(frame_x + frame_w / 2) << "\" y=\"46\" font-size=\"14\" font-weight=\"bold\" "
        << "text-anchor=\"middle\">" << (fig.cost ? "Mean cumulative cost" : "Mean cumulative function") << "</text>\n"
        << "<g transform=\"translate(0," << fixed_px(top) << ")\">\n";
    for (const Tick& tk : yaxis.ticks) {
        // The small relative margin keeps a top tick that rounding has put a hair above yhi. Minor
        // ticks get neither line nor label.
        if (tk.value > yhi + 1e-12 * yhi || !tk.major)
            continue;
        const double y = Y(tk.value);
        svg << "<line x1=\"" << fixed_px(frame_x) << "\" y1=\"" << fixed_px(y) << "\" x2=\"" << fixed_px(frame_x + frame_w) << "\" y2=\""
            << fixed_px(y) << "\" stroke=\"#dcdcdc\"/>\n";
        if (!tk.label.empty())
            svg << "<text x=\"" << fixed_px(frame_x - 6) << "\" y=\"" << fixed_px(y + 4) << "\" font-size=\"11\" text-anchor=\"end\">"
                << xml_text(tk.label) << "</text>\n";
    }
    // Draws the age grid into whichever group is open, from y0 to y1, with the labels 15 pixels
    // below y1. Both panels call it with the same ticks, which keeps their grids in line.
    auto vertical_grid = [&](double y0, double y1, bool labels) {
        for (const Tick& tk : xaxis.ticks) {
            if (!tk.major || tk.value < xlo || tk.value > xhi)
                continue;
            const double x = X(tk.value);
            svg << "<line x1=\"" << fixed_px(x) << "\" y1=\"" << fixed_px(y0) << "\" x2=\"" << fixed_px(x) << "\" y2=\"" << fixed_px(y1)
                << "\" stroke=\"#dcdcdc\"/>\n";
            if (labels && !tk.label.empty())
                svg << "<text x=\"" << fixed_px(x) << "\" y=\"" << fixed_px(y1 + 15) << "\" font-size=\"11\" text-anchor=\"middle\">"
                    << xml_text(tk.label) << "</text>\n";
        }
    };
    // SVG paints in document order, so the grid is written first and the frame and curves lie over
    // it.
    vertical_grid(0, frame_h, true);
    svg << "<rect x=\"" << fixed_px(frame_x) << "\" y=\"0\" width=\"" << fixed_px(frame_w) << "\" height=\"" << fixed_px(frame_h)
        << "\" fill=\"none\" stroke=\"#333\"/>\n";
    svg << "<text x=\"" << fixed_px(frame_x + frame_w / 2) << "\" y=\"" << fixed_px(frame_h + 36)
        << "\" font-size=\"13\" text-anchor=\"middle\">" << xml_text(age_label) << "</text>\n"
        << "<text transform=\"translate(22," << fixed_px(frame_h / 2) << ") rotate(-90)\" text-anchor=\"middle\" "
        << "font-size=\"13\">" << (fig.cost ? "Mean cumulative cost per system" : "Mean cumulative number of events")
        << "</text>\n";
    // The step functions: right-continuous, each value from its age to the
    // next, the last to the latest end.
    auto steps_path = [&](auto value) {
        std::string d = "M" + fixed_px(X(age_lo)) + "," + fixed_px(Y(0));
        for (std::size_t k = 0; k < e.steps.size(); ++k) {
            const double a = e.steps[k].age;
            // Two points per step: across to the age at the old value, then up to the new one.
            // Steps of 0.5 at age 10 and 0.8 at age 20 give (10, 0), (10, 0.5), (20, 0.5), (20,
            // 0.8). The steps must be in age order, or the line would run backwards.
            const double before = k == 0 ? 0.0 : value(e.steps[k - 1]);
            d += " L" + fixed_px(X(a)) + "," + fixed_px(Y(before)) + " L" + fixed_px(X(a)) + "," + fixed_px(Y(value(e.steps[k])));
        }
        // Carries the last value to the latest end of observation. It reads the last step, so the
        // estimate must have at least one.
        d += " L" + fixed_px(X(age_hi)) + "," + fixed_px(Y(value(e.steps.back())));
        return d;
    };
    const char* colour = plot_colour(0);
    const char* band = plot_colour(1);
    // The bounds are written before the estimate, so the solid line stays on top where they meet.
    svg << "<path d=\"" << steps_path([&](const dravik3::McfStep& s) { return fig.lower(s); }) << "\" fill=\"none\" stroke=\""
        << band << "\" stroke-width=\"1.2\" stroke-dasharray=\"6 4\"/>\n"
        << "<path d=\"" << steps_path([&](const dravik3::McfStep& s) { return fig.upper(s); }) << "\" fill=\"none\" stroke=\""
        << band << "\" stroke-width=\"1.2\" stroke-dasharray=\"6 4\"/>\n"
        << "<path d=\"" << steps_path([&](const dravik3::McfStep& s) { return fig.value(s); }) << "\" fill=\"none\" stroke=\""
        << colour << "\" stroke-width=\"2\"/>\n";
    // Declared outside the condition because the legend uses the colour too.
    const char* model_colour = plot_colour(2);
    if (!curve.empty()) {
        auto line = [&](auto value) {
            std::string d;
            // Values are cut off at yhi, so an infinite upper bound, which was left out of the
            // axis range, runs along the top of the frame instead of out of it.
            for (const dravik3::NhppMcfPoint& p : curve)
                d += (d.empty() ? "M" : " L") + fixed_px(X(p.age)) + "," + fixed_px(Y(std::min(value(p), yhi)));
            return d;
        };
        svg << "<path d=\"" << line([](const dravik3::NhppMcfPoint& p) { return p.bounds.lower; })
            << "\" fill=\"none\" stroke=\"" << model_colour << "\" stroke-width=\"1\" stroke-dasharray=\"2 3\"/>\n"
            << "<path d=\"" << line([](const dravik3::NhppMcfPoint& p) { return p.bounds.upper; })
            << "\" fill=\"none\" stroke=\"" << model_colour << "\" stroke-width=\"1\" stroke-dasharray=\"2 3\"/>\n"
            << "<path d=\"" << line([](const dravik3::NhppMcfPoint& p) { return p.mcf; }) << "\" fill=\"none\" stroke=\""
            << model_colour << "\" stroke-width=\"2\"/>\n";
    }
    svg << "</g>\n";

    // The event plot, or its summary for a large fleet.
    svg << "<g transform=\"translate(0," << fixed_px(events_top) << ")\">\n"
        << "<text x=\"" << fixed_px(frame_x + frame_w / 2) << "\" y=\"-10\" font-size=\"13\" font-weight=\"bold\" "
        << "text-anchor=\"middle\">"
        << (summary ? "Systems at risk and the ages with events" : "Events of each system") << "</text>\n";
    // In the summary the grid runs through the rug as well, since events_h includes it, so the
    // event ages can be read against the labels.
    vertical_grid(0, events_h, true);
    if (summary) {
        const auto changes = risk_changes(systems);
        // most starts at 1, which keeps the division in R defined even if no system is ever at
        // risk. The running sum is right at shared ages because the ends sort before the starts.
        long long n = 0, most = 1;
        for (const auto& c : changes)
            most = std::max(most, n += c.second);
        const double n_hi = static_cast<double>(most);
        const AxisLayout raxis = linear_time_axis(0, n_hi, 0, n_hi, summary_h * 0.6, tick_font);
        const double rhi = std::max(raxis.hi, n_hi);
        // The same upside-down mapping as Y, for a panel of 150 pixels: with rhi = 100, a value of
        // 100 is at y = 0 and 40 is at y = 90.
        auto R = [&](double v) { return (rhi - v) / rhi * summary_h; };
        for (const Tick& tk : raxis.ticks) {
            if (tk.value > rhi + 1e-12 * rhi || !tk.major)
                continue;
            const double y = R(tk.value);
            svg << "<line x1=\"" << fixed_px(frame_x) << "\" y1=\"" << fixed_px(y) << "\" x2=\"" << fixed_px(frame_x + frame_w)
                << "\" y2=\"" << fixed_px(y) << "\" stroke=\"#dcdcdc\"/>\n";
            if (!tk.label.empty())
                svg << "<text x=\"" << fixed_px(frame_x - 6) << "\" y=\"" << fixed_px(y + 4)
                    << "\" font-size=\"11\" text-anchor=\"end\">" << xml_text(tk.label) << "</text>\n";
        }
        svg << "<rect x=\"" << fixed_px(frame_x) << "\" y=\"0\" width=\"" << fixed_px(frame_w) << "\" height=\"" << fixed_px(summary_h)
            << "\" fill=\"none\" stroke=\"#333\"/>\n"
            << "<text transform=\"translate(22," << fixed_px(summary_h / 2) << ") rotate(-90)\" text-anchor=\"middle\" "
            << "font-size=\"13\">Systems at risk</text>\n"
            << "<path d=\"" << at_risk_path(changes, age_lo, age_hi, X, R)
            << "\" fill=\"none\" stroke=\"#555\" stroke-width=\"1.5\"/>\n";
        // The rug: a tick at each pixel column holding an event age.
        std::string rug, last;
        const double y0 = summary_h + rug_gap, y1 = y0 + rug_h;
        // A repeated column is noticed only next to its twin, so this too counts on the steps
        // being in age order. It keeps the path short when thousands of ages share the 600
        // columns.
        for (const dravik3::McfStep& st : e.steps) {
            const std::string x = fixed_px(X(st.age));
            if (x == last)
                continue;
            rug.append("M").append(x).append(",").append(fixed_px(y0));
            rug.append(" L").append(x).append(",").append(fixed_px(y1)).append(" ");
            last = x;
        }
        svg << "<path d=\"" << rug << "\" stroke=\"" << colour << "\" stroke-width=\"0.6\"/>\n";
    }
    // The names are set in size 8, so they need rows at least that high; at 9 pixels they are
    // drawn.
    const bool names = row_h >= 8;
    // With the summary the count is 0 and no rows are drawn.
    for (std::size_t r = 0; r < (summary ? 0 : order.size()); ++r) {
        const dravik3::RecurrenceSystem& s = systems[order[r]];
        // The middle of the row: 4.5 for the first, 13.5 for the second.
        const double y = (static_cast<double>(r) + 0.5) * row_h;
        svg << "<line x1=\"" << fixed_px(X(s.start)) << "\" y1=\"" << fixed_px(y) << "\" x2=\"" << fixed_px(X(s.end)) << "\" y2=\"" << fixed_px(y)
            << "\" stroke=\"#777\" stroke-width=\"1\"/>\n"
            << "<line x1=\"" << fixed_px(X(s.end)) << "\" y1=\"" << fixed_px(y - row_h * 0.4) << "\" x2=\"" << fixed_px(X(s.end))
            << "\" y2=\"" << fixed_px(y + row_h * 0.4) << "\" stroke=\"#333\" stroke-width=\"1.5\"/>\n";
        if (names)
            svg << "<text x=\"" << fixed_px(frame_x - 6) << "\" y=\"" << fixed_px(y + 3) << "\" font-size=\"8\" text-anchor=\"end\">"
                << xml_text(s.name) << "</text>\n";
        // Half the width of a cross: at most 3 pixels, and never more than 0.4 of the row, so that
        // crosses in neighbouring rows do not touch.
        const double m = std::min(3.0, row_h * 0.4);
        // The ages are sorted in a copy, as the systems are const here and equal ages must be
        // adjacent for the counting below.
        std::vector<double> ages = s.ages;
        std::sort(ages.begin(), ages.end());
        for (std::size_t k = 0; k < ages.size(); ++k) {
            const double a = ages[k];
            // Later members of a group of equal ages were already counted at its first one. Ages
            // 5, 5, 9 give a cross at 5 with a 2 beside it, nothing for the second 5, and a plain
            // cross at 9.
            if (k > 0 && ages[k - 1] == a)
                continue;
            std::size_t same = 1;
            while (k + same < ages.size() && ages[k + same] == a)
                ++same;
            if (same > 1) // events at one age: their number beside the mark
                svg << "<text x=\"" << fixed_px(X(a) + m + 2) << "\" y=\"" << fixed_px(y - 1) << "\" font-size=\"8\" fill=\""
                    << colour << "\">" << same << "</text>\n";
            svg << "<path d=\"M" << fixed_px(X(a) - m) << "," << fixed_px(y - m) << " L" << fixed_px(X(a) + m) << "," << fixed_px(y + m) << " M"
                << fixed_px(X(a) - m) << "," << fixed_px(y + m) << " L" << fixed_px(X(a) + m) << "," << fixed_px(y - m) << "\" stroke=\""
                << colour << "\" stroke-width=\"1.4\"/>\n";
        }
    }
    // The group is closed after the age title, so the legend's coordinates are those of the whole
    // picture.
    svg << "<text x=\"" << fixed_px(frame_x + frame_w / 2) << "\" y=\"" << fixed_px(events_h + 30)
        << "\" font-size=\"13\" text-anchor=\"middle\">" << xml_text(age_label) << "</text>\n</g>\n";

    // The legend.
    double y = legend_top;
    // key is finished markup and is written as it is, while text is escaped. The caller builds key
    // from the current y before the call and y moves on only afterwards, which keeps a key and its
    // text on one line.
    auto row = [&](const std::string& key, const std::string& text) {
        svg << key << "<text x=\"44\" y=\"" << fixed_px(y + 4) << "\" font-size=\"11.5\">" << xml_text(text) << "</text>\n";
        y += 16;
    };
    row("<line x1=\"14\" y1=\"" + fixed_px(y) + "\" x2=\"36\" y2=\"" + fixed_px(y) + "\" stroke=\"" + colour +
            "\" stroke-width=\"2\"/>",
        fig.cost ? "Nelson's cost MCF of " + std::to_string(e.systems.size()) + " systems, " +
                       std::to_string(e.events) + " events costing " + label_number(total_cost(e)) + " in all"
                 : "Nelson's MCF of " + std::to_string(e.systems.size()) + " systems, " + std::to_string(e.events) +
                       " events");
    row("<line x1=\"14\" y1=\"" + fixed_px(y) + "\" x2=\"36\" y2=\"" + fixed_px(y) + "\" stroke=\"" + band +
            "\" stroke-width=\"1.2\" stroke-dasharray=\"6 4\"/>",
        label_number(100 * e.level) + " % pointwise bounds, " + dravik3::name_of(e.variance) + " variance, log scale");
    // The legend follows the same switch as the panel, so it explains either the risk curve and
    // the rug or the crosses and end bars.
    if (summary) {
        row("<line x1=\"14\" y1=\"" + fixed_px(y) + "\" x2=\"36\" y2=\"" + fixed_px(y) + "\" stroke=\"#555\" stroke-width=\"1.5\"/>",
            "the systems at risk (start < age <= end), in place of a row per system above " +
                std::to_string(most_rows) + " systems");
        row("<line x1=\"25\" y1=\"" + fixed_px(y - 6) + "\" x2=\"25\" y2=\"" + fixed_px(y + 6) + "\" stroke=\"" + colour +
                "\" stroke-width=\"1\"/>",
            "an age with events (" + std::to_string(e.steps.size()) + " distinct ages), below the systems at risk");
    } else {
        row("<path d=\"M21," + fixed_px(y - 3) + " L27," + fixed_px(y + 3) + " M21," + fixed_px(y + 3) + " L27," + fixed_px(y - 3) + "\" stroke=\"" +
                colour + "\" stroke-width=\"1.4\"/>",
            "an event (a number beside it: events at one age); each line a system's observation, a bar at its end");
    }
    // The two rows of the fit use the line styles of the curves above: solid for the fitted MCF,
    // fine dashes for its bounds.
    if (fitted != nullptr) {
        const bool power = fitted->model == dravik3::RecurrenceModel::power_law;
        row("<line x1=\"14\" y1=\"" + fixed_px(y) + "\" x2=\"36\" y2=\"" + fixed_px(y) + "\" stroke=\"" + model_colour +
                "\" stroke-width=\"2\"/>",
            std::string("fitted ") + (power ? "power-law" : "log-linear") + " MCF (" + fitted->first.name + " " +
                label_number(fitted->first.estimate) + ", " + fitted->second.name + " " + label_number(fitted->second.estimate) +
                ")");
        row("<line x1=\"14\" y1=\"" + fixed_px(y) + "\" x2=\"36\" y2=\"" + fixed_px(y) + "\" stroke=\"" + model_colour +
                "\" stroke-width=\"1\" stroke-dasharray=\"2 3\"/>",
            label_number(100 * fitted->level) + " % bounds of the fitted MCF (Fisher matrix, delta method on ln MCF)");
    }
    svg << "</svg>\n";
    return svg.str();
}

} // namespace

std::string mcf_plot_svg(const std::string& title, const dravik3::McfEstimate& e,
                         const std::vector<dravik3::RecurrenceSystem>& systems, const std::string& age_label,
                         const dravik3::NhppFit* fitted)
{
    return plot_svg(title, e, systems, age_label, fitted, Figures{false});
}

std::string mcf_cost_plot_svg(const std::string& title, const dravik3::McfEstimate& e,
                              const std::vector<dravik3::RecurrenceSystem>& systems, const std::string& age_label)
{
    // Checked first, so that an estimate without costs is reported as such and not as an axis that
    // cannot be drawn. No fitted model is passed on: the curve is drawn over the count MCF only.
    if (!e.has_costs)
        throw PlotError("the estimate has no costs: the cost MCF needs a cost column");
    return plot_svg(title, e, systems, age_label, nullptr, Figures{true});
}

} // namespace dravik3_tool
