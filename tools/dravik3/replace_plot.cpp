// The cost-curve plot, drawn as SVG on the linear axes of axes.h.
#include "replace_plot.h"

#include "axes.h"
#include "plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace dravik3_tool {
namespace {

// Builds the whole SVG as one string, in two coordinate systems. The frame, ticks, curve and
// optimum sit in a group moved down by `top`, so y = 0 there is the frame's upper edge; the titles
// and the legend use page coordinates. The axes are laid out first, because each later position
// goes through their limits. Elements are written from back to front, since SVG paints in document
// order: grid, frame, running-to-failure line, curve, then the optimum's mark.
constexpr double width = 680, frame_x = 84, frame_w = 680 - 84 - 36, frame_h = 380, tick_font = 11, top = 58;

} // namespace

std::string cost_plot_svg(const CostPlot& plot)
{
    // Also guards the `back()` below, which needs a non-empty curve. The last point's age becomes
    // the right end of the axis, so the points must come in ascending age.
    if (plot.curve.size() < 2)
        throw PlotError("cannot draw the cost curve: it has fewer than two points");
    const double xlo = 0, xhi = plot.curve.back().age;
    // The cost axis from 0 to a little above the higher of the optimum and
    // running to failure, so that the minimum and the line stand clear; the
    // curve's steep start is cut at the top.
    const double reference = std::max(plot.optimum_cost, plot.run_to_failure);
    // With an optimum of 1.0 and 1.5 for running to failure the axis is asked to reach 3.3, which
    // puts the higher of the two a little below mid-height. A `run_to_failure` of 0 leaves the
    // optimum as the reference.
    const double yhi_data = 2.2 * reference;
    const AxisLayout xaxis = linear_time_axis(xlo, xhi, xlo, xhi, frame_w, tick_font);
    // The factor 0.7 reaches only the layout call (266 instead of 380); positions are still spread
    // over the full `frame_h`.
    const AxisLayout yaxis = linear_time_axis(0, yhi_data, 0, yhi_data, frame_h * 0.7, tick_font);
    auto X = [&](double v) { return frame_x + (v - xaxis.lo) / (xaxis.hi - xaxis.lo) * frame_w; };
    auto Y = [&](double v) {
        // Costs are held to 5 % beyond either end of the axis, which is y from -19 to 399 in a
        // frame of 380. The steep start thus still leaves through the top, but without huge
        // coordinates in the path.
        const double c = std::min(std::max(v, yaxis.lo - 0.05 * (yaxis.hi - yaxis.lo)),
                                  yaxis.hi + 0.05 * (yaxis.hi - yaxis.lo));
        return (yaxis.hi - c) / (yaxis.hi - yaxis.lo) * frame_h;
    };
    const double legend_top = top + frame_h + 52;
    // Must follow the same condition as the third legend row below, or the page height is wrong:
    // 490 + 48 + 14 = 552 with three rows, 536 with two.
    const double rows = plot.run_to_failure > 0 ? 3 : 2;
    const double height = legend_top + 16 * rows + 14;
    std::ostringstream svg;
    // Width and height are written without a unit, so they are pixels; the PNG renderer refuses a
    // document that has no pixel size.
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << fixed_px(width) << "\" height=\"" << fixed_px(height)
        << "\" viewBox=\"0 0 " << fixed_px(width) << " " << fixed_px(height)
        << "\" font-family=\"DejaVu Sans, Verdana, sans-serif\">\n<title>" << xml_text(plot.title) << "</title>\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
        << "<text x=\"12\" y=\"22\" font-size=\"13\" fill=\"#333\">" << xml_text(plot.title) << "</text>\n"
        << "<text x=\"" << fixed_px(frame_x + frame_w / 2) << "\" y=\"46\" font-size=\"14\" font-weight=\"bold\" "
        << "text-anchor=\"middle\">Cost per unit time</text>\n"
        << "<defs><clipPath id=\"clip-cost\"><rect x=\"" << fixed_px(frame_x) << "\" y=\"0\" width=\"" << fixed_px(frame_w)
        << "\" height=\"" << fixed_px(frame_h) << "\"/></clipPath></defs>\n"
        << "<g transform=\"translate(0," << fixed_px(top) << ")\">\n";
    for (const Tick& tk : yaxis.ticks) {
        const double y = (yaxis.hi - tk.position) / (yaxis.hi - yaxis.lo) * frame_h;
        // Half a pixel of tolerance keeps a tick that rounding has put just outside the frame's
        // edge. Minor ticks are drawn only when they carry a label.
        if (y < -0.5 || y > frame_h + 0.5 || (tk.label.empty() && !tk.major))
            continue;
        svg << "<line x1=\"" << fixed_px(frame_x) << "\" y1=\"" << fixed_px(y) << "\" x2=\"" << fixed_px(frame_x + frame_w)
            << "\" y2=\"" << fixed_px(y) << "\" stroke=\"" << (tk.major ? "#c8c8c8" : "#ececec") << "\"/>\n";
        if (!tk.label.empty())
            svg << "<text x=\"" << fixed_px(frame_x - 6) << "\" y=\"" << fixed_px(y + 4) << "\" font-size=\"11\" "
                << "text-anchor=\"end\">" << xml_text(tk.label) << "</text>\n";
    }
    for (const Tick& tk : xaxis.ticks) {
        const double x = X(tk.value);
        // The negated test also drops a tick whose x is NaN.
        if (!(x >= frame_x - 0.5 && x <= frame_x + frame_w + 0.5) || (tk.label.empty() && !tk.major))
            continue;
        svg << "<line x1=\"" << fixed_px(x) << "\" y1=\"0\" x2=\"" << fixed_px(x) << "\" y2=\"" << fixed_px(frame_h)
            << "\" stroke=\"" << (tk.major ? "#c8c8c8" : "#ececec") << "\"/>\n";
        if (!tk.label.empty())
            svg << "<text x=\"" << fixed_px(x) << "\" y=\"" << fixed_px(frame_h + 15) << "\" font-size=\"11\" "
                << "text-anchor=\"middle\">" << xml_text(tk.label) << "</text>\n";
    }
    svg << "<rect x=\"" << fixed_px(frame_x) << "\" y=\"0\" width=\"" << fixed_px(frame_w) << "\" height=\"" << fixed_px(frame_h)
        << "\" fill=\"none\" stroke=\"#333\"/>\n"
        << "<text x=\"" << fixed_px(frame_x + frame_w / 2) << "\" y=\"" << fixed_px(frame_h + 36)
        << "\" font-size=\"13\" text-anchor=\"middle\">" << xml_text(plot.x_label) << "</text>\n"
        << "<text transform=\"translate(20," << fixed_px(frame_h / 2) << ") rotate(-90)\" text-anchor=\"middle\" "
        << "font-size=\"13\">cost per unit time</text>\n";
    const char* curve_colour = plot_colour(1);
    const char* line_colour = plot_colour(2);
    if (plot.run_to_failure > 0)
        svg << "<line class=\"run-to-failure\" x1=\"" << fixed_px(frame_x) << "\" y1=\"" << fixed_px(Y(plot.run_to_failure))
            << "\" x2=\"" << fixed_px(frame_x + frame_w) << "\" y2=\"" << fixed_px(Y(plot.run_to_failure)) << "\" stroke=\""
            << line_colour << "\" stroke-width=\"1.5\" stroke-dasharray=\"6 4\"/>\n";
    // The first finite point opens the path with M and later ones add L. A point with an infinite
    // cost is left out and its neighbours are joined directly; if it is the first, the path simply
    // starts at the next one.
    std::string d;
    for (const dravik3::CostPoint& p : plot.curve)
        if (std::isfinite(p.cost))
            d += (d.empty() ? "M" : " L") + fixed_px(X(p.age)) + "," + fixed_px(Y(p.cost));
    // The clip rectangle is defined outside the moved group, yet its y = 0 fits the frame, because
    // clip units are those of the element that uses it.
    svg << "<path class=\"cost\" d=\"" << d << "\" fill=\"none\" stroke=\"" << curve_colour
        << "\" stroke-width=\"2\" clip-path=\"url(#clip-cost)\"/>\n";
    // The optimum: a mark, a drop line to the axis and its figures.
    const double ox = X(plot.optimum), oy = Y(plot.optimum_cost);
    svg << "<line x1=\"" << fixed_px(ox) << "\" y1=\"" << fixed_px(oy) << "\" x2=\"" << fixed_px(ox) << "\" y2=\"" << fixed_px(frame_h)
        << "\" stroke=\"#555\" stroke-dasharray=\"2 3\"/>\n"
        << "<circle class=\"optimum\" cx=\"" << fixed_px(ox) << "\" cy=\"" << fixed_px(oy) << "\" r=\"4.5\" fill=\"white\" stroke=\""
        << curve_colour << "\" stroke-width=\"2\"/>\n";
    // Beyond 60 % of the frame (x = 420) the label goes to the left of the mark, so that it does
    // not run off the page: a mark at 500 has text ending at 492, one at 200 has text starting at
    // 208.
    const bool right_half = ox > frame_x + frame_w * 0.6;
    // Placed below the mark, where the curve, at its minimum there, leaves room.
    svg << "<text x=\"" << fixed_px(ox + (right_half ? -8 : 8)) << "\" y=\"" << fixed_px(oy + 22) << "\" font-size=\"11.5\""
        << (right_half ? " text-anchor=\"end\"" : "") << ">T* = " << xml_text(label_number(plot.optimum)) << ", cost "
        << xml_text(label_number(plot.optimum_cost)) << "</text>\n";
    svg << "</g>\n";
    double y = legend_top;
    // Moves `y` on only after writing, and the key strings are built from `y` before the call, so
    // key and text share a line: 490, 506, then 522.
    auto row = [&](const std::string& key, const std::string& text) {
        svg << key << "<text x=\"44\" y=\"" << fixed_px(y + 4) << "\" font-size=\"11.5\">" << xml_text(text) << "</text>\n";
        y += 16;
    };
    row("<line x1=\"14\" y1=\"" + fixed_px(y) + "\" x2=\"36\" y2=\"" + fixed_px(y) + "\" stroke=\"" + curve_colour +
            "\" stroke-width=\"2\"/>",
        "cost per unit time of the interval");
    row("<circle cx=\"25\" cy=\"" + fixed_px(y) + "\" r=\"4.5\" fill=\"white\" stroke=\"" + curve_colour +
            "\" stroke-width=\"2\"/>",
        "the optimum T*");
    if (plot.run_to_failure > 0)
        row("<line x1=\"14\" y1=\"" + fixed_px(y) + "\" x2=\"36\" y2=\"" + fixed_px(y) + "\" stroke=\"" + line_colour +
                "\" stroke-width=\"1.5\" stroke-dasharray=\"6 4\"/>",
            "running to failure: " + label_number(plot.run_to_failure));
    svg << "</svg>\n";
    return svg.str();
}

} // namespace dravik3_tool
