// The life-stress plot, drawn here as SVG on the axes of axes.h, and the
// probability plot per stress level through the probability plot of
// plot.h, the fitted distribution of each level (and of the use stress)
// drawn as its line.
#include "alt_plot.h"

#include "axes.h"
#include "plot.h"
#include "tool_errors.h"

#include <dravik3/alt_plotting.h>
#include <dravik3/fit.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace dravik3_tool {

namespace {

// Turns one fitted accelerated-life run into SVG text, either as lives drawn against the stress or
// as a probability plot with a line for each stress level. The life-stress plot is built in one
// pass: it fixes the stress range, samples the fit along it, widens the life range by the units,
// lays out both axes and then writes grid, lines, units and legend in painting order. The
// probability plot fills samples and leaves the drawing to probability_plot_svg. Both expect the
// levels of AltPlotStresses in the same order as the report's levels, the former in the
// relationship's units and the latter in the file's.
constexpr double width = 680, frame_x = 84, frame_w = 680 - 84 - 36, frame_h = 400, tick_font = 11;

// The switch has no default, so a compiler can warn when a transform is added without its words;
// the empty string after it serves a value outside the enumeration.
const char* axis_words(dravik3::StressTransform t)
{
    switch (t) {
    case dravik3::StressTransform::linear: return "linear scale";
    case dravik3::StressTransform::log: return "log scale";
    case dravik3::StressTransform::reciprocal: return "reciprocal scale";
    }
    return "";
}

// Declared ahead because both plots use it while its body stands between them; the two unnamed
// namespaces of this source are the same one, so the declaration and the body match.
std::string printable_title(const AltReport& report, const AltRun& run);

} // namespace

// Samples the fit at 121 places along the first stress and draws on a log life axis. With one
// stress each entry of b_percent gets a line; with two only its first entry is used, once for each
// second stress, and an empty b_percent draws the relationship's own life instead. The fit must
// have at least one transform, and a use stress, when given, must hold as many values as a level.
std::string alt_life_stress_svg(const AltReport& report, const AltRun& run, const AltPlotStresses& stresses,
                                const std::vector<double>& b_percent)
{
    const dravik3::AltFit& f = run.fit;
    const dravik3::RelationshipInfo& info = dravik3::info_of(run.relationship);
    if (f.transforms.size() > 2)
        throw UsageError("--plot draws the life-stress plot of a relationship of one or two stresses: the " +
                         std::string(info.title) + " relationship has " + std::to_string(f.transforms.size()));
    const bool two = f.transforms.size() == 2;
    const dravik3::StressTransform t = f.transforms.front();
    // The relationship's list of temperature flags may be shorter than its list of stresses; an
    // index past its end counts as no temperature.
    auto is_temperature = [&info](std::size_t j) { return j < info.temperature.size() && info.temperature[j]; };
    const bool temperature = is_temperature(0);
    // Stress j between the relationship's units and the file's, converted by
    // the library (the other stresses of the row it converts are dummies).
    auto convert = [&](std::size_t j, double v, dravik3::TemperatureUnit from, dravik3::TemperatureUnit to) {
        // The row is just long enough to reach stress j: for the second stress it is {1, v}, and
        // the converted v is read back from the same place.
        std::vector<double> row(j + 1, 1.0);
        row[j] = v;
        return dravik3::convert_stresses(info, row, from, to)[j];
    };
    const dravik3::TemperatureUnit file_unit = temperature_unit(report.celsius);
    auto in_file_units = [&](std::size_t j, double v) {
        return convert(j, v, dravik3::TemperatureUnit::kelvin, file_unit);
    };

    // The stress range: the levels and the use stress, 4 % wider each side
    // on the linearising axis.
    double slo = INFINITY, shi = -INFINITY;
    // Only the first stress spans the horizontal axis; a second one is told apart by line and
    // colour.
    for (const auto& s : stresses.levels) {
        slo = std::min(slo, s.front());
        shi = std::max(shi, s.front());
    }
    if (!stresses.use.empty()) {
        slo = std::min(slo, stresses.use.front());
        shi = std::max(shi, stresses.use.front());
    }
    // On a scale where the position falls as the stress rises, plo0 is above phi0 and pad is
    // negative, so both ends still move outwards. X divides by the same signed span, which keeps
    // the low stress on the left: plo lands at 84 px and phi at 644 px, with the outermost
    // stresses about 21 px inside.
    const double plo0 = dravik3::stress_axis_position(t, slo), phi0 = dravik3::stress_axis_position(t, shi);
    const double pad = 0.04 * (phi0 - plo0);
    const double plo = plo0 - pad, phi = phi0 + pad;
    // The way back from axis position to stress, needed because the lines are sampled by position
    // and the fit is asked by stress.
    auto stress_at = [t](double p) { return dravik3::stress_at_axis_position(t, p); };
    auto X = [&](double p) { return frame_x + (p - plo) / (phi - plo) * frame_w; };

    // The lines along the first stress. One stress: each B life with its
    // bounds. Two: the first B life at each level of the second stress in
    // the data and at the use stress's, the bounds at the use stress's
    // (else at every level's).
    std::vector<double> seconds; // the second stress of each line, the relationship's units
    // Levels that share a second stress must give one line, so the values are sorted and repeats
    // dropped. They are compared exactly, which works because the later lookups use these same
    // doubles and no recomputed ones.
    if (two) {
        for (const auto& s : stresses.levels)
            seconds.push_back(s[1]);
        if (!stresses.use.empty())
            seconds.push_back(stresses.use[1]);
        std::sort(seconds.begin(), seconds.end());
        seconds.erase(std::unique(seconds.begin(), seconds.end()), seconds.end());
        // The limit counts the use stress's value too when no test level has it: eight levels in
        // the data and a ninth value at use are refused.
        if (seconds.size() > 8)
            throw UsageError("--plot draws one line for each level of the second stress: the data have " +
                             std::to_string(seconds.size()) + " (8 at most)");
    }
    // The end offset is 0 for an empty list, so the copy does not step past its end; otherwise it
    // takes one entry.
    const std::vector<double> percents =
        two ? std::vector<double>(b_percent.begin(), b_percent.begin() + (b_percent.empty() ? 0 : 1)) : b_percent;
    const std::size_t steps = 120;
    // The three vectors run in step, one entry for each sampled position, so index k means the
    // same stress in all of them and later gives the same x.
    struct Line {
        std::string name;
        std::vector<double> value, lower, upper;
        bool bounds = true;
        double second = 0;
    };
    std::vector<Line> lines;
    const std::string unit_of_second = two && is_temperature(1) ? (report.celsius ? " °C" : " K") : "";
    if (two) {
        lines.reserve(seconds.size());
        for (double v : seconds) {
            // Exact equality holds for the use stress because its own value was put into seconds;
            // the name gets its "(use)" mark from this.
            const bool at_use = !stresses.use.empty() && v == stresses.use[1];
            Line l;
            l.name = (percents.empty() ? std::string("life") : dravik3::b_life_name(percents.front()) + " life") +
                     " at " + report.input.stress_names[1] + " " + label_number(in_file_units(1, v)) + unit_of_second +
                     (at_use ? " (use)" : "");
            // With a use stress, bounds are kept for its line alone, so that up to eight lines do
            // not each bring two dashed ones; without it every line has them.
            l.bounds = at_use || stresses.use.empty();
            l.second = v;
            lines.push_back(l);
        }
    } else {
        lines.reserve(percents.size());
        // Line i belongs to percents[i], an order the sampling loop relies on. The second stress
        // stays 0 and is not read when there is one stress.
        for (double percent : percents)
            lines.push_back({dravik3::b_life_name(percent) + " life", {}, {}, {}, true, 0});
    }
    // Starting from infinity and zero lets the first usable life set both ends of the range.
    double ylo = INFINITY, yhi = 0;
    // The steps are equal on the linearising axis and not in stress, so the samples lie about 4.7
    // px apart (560 / 120) whatever the transform.
    for (std::size_t k = 0; k <= steps; ++k) {
        const double s = stress_at(plo + (phi - plo) * static_cast<double>(k) / steps);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::size_t which = two ? 0 : i;
            dravik3::Estimate b;
            // The relationship takes a whole row of stresses, so with two of them the moving first
            // stress is paired with the fixed second one of the line. One percentage is asked for
            // at a time, hence front().
            if (two)
                b = percents.empty() ? dravik3::alt_life(f, {s, lines[i].second})
                                     : dravik3::alt_b_lives(f, {s, lines[i].second}, percents).front();
            else
                b = dravik3::alt_b_lives(f, {s}, {percents[which]}).front();
            lines[i].value.push_back(b.value);
            // NaN fills the place of a bound that does not exist or is not to be drawn. This keeps
            // the vectors aligned, and since NaN fails the test below, undrawn bounds do not
            // stretch the life axis.
            const bool bounded = b.has_bounds && lines[i].bounds;
            lines[i].lower.push_back(bounded ? b.bounds.lower : NAN);
            lines[i].upper.push_back(bounded ? b.bounds.upper : NAN);
            for (double v : {b.value, lines[i].lower.back(), lines[i].upper.back()})
                if (std::isfinite(v) && v > 0) {
                    ylo = std::min(ylo, v);
                    yhi = std::max(yhi, v);
                }
        }
    }
    // Each level's units where the library places them (life_points). Of
    // two stresses, in the colour of their level's line.
    struct Point {
        // Here p is a position on the stress axis and not a pixel. Colour 0 is the one used with a
        // single stress; with two, the colours count from 1 as those of the lines do.
        double p, time;
        bool failed;
        int colour;
    };
    std::vector<Point> points;
    // Index l pairs the data of the report with the converted stresses, so the two lists must keep
    // the same order.
    for (std::size_t l = 0; l < report.input.levels.size(); ++l) {
        const double p = dravik3::stress_axis_position(t, stresses.levels[l].front());
        int colour = 0;
        if (two)
            colour = 1 + static_cast<int>(std::find(seconds.begin(), seconds.end(), stresses.levels[l][1]) -
                                          seconds.begin());
        for (const dravik3::LifePoint& u : dravik3::life_points(report.input.levels[l].data)) {
            points.push_back({p, u.time, u.failed, colour});
            ylo = std::min(ylo, u.time);
            yhi = std::max(yhi, u.time);
        }
    }
    // The units' times enter the range unfiltered, so a time of zero or an infinite one is stopped
    // here, before its logarithm is taken. The negated comparison also catches NaN.
    if (!(ylo > 0) || !std::isfinite(yhi))
        throw PlotError("no life at these stresses can be placed on a log axis");
    const AxisLayout yaxis = log_time_axis(ylo, yhi, ylo, yhi, frame_h, tick_font, true);
    // Maps a life to a height that grows downwards, with yaxis.hi at 0 and yaxis.lo at 400. Lives
    // beyond the axis are held within 5 % of it, between -20 and 420, so a steep bound gets modest
    // coordinates and the clip path cuts it at the frame. The argument must be positive: the line
    // loop skips other values, and the range check has stopped such units.
    auto Y = [&](double v) {
        const double u = std::log10(v);
        const double c = std::min(std::max(u, yaxis.lo - 0.05 * (yaxis.hi - yaxis.lo)),
                                  yaxis.hi + 0.05 * (yaxis.hi - yaxis.lo));
        return 0.0 + (yaxis.hi - c) / (yaxis.hi - yaxis.lo) * frame_h;
    };

    const std::string title = printable_title(report, run);
    const double top = 58;
    // The legend lies outside the translated group and is placed on the page itself, hence the top
    // margin in the sum: 58 + 400 + 52 = 510.
    const double legend_top = top + frame_h + 52;
    // Where the legend says the censored failures are drawn, for the kinds
    // the data hold (the places are life_points').
    bool intervals = false, left = false;
    // Observations with a count of zero are passed over, so the legend does not explain a kind of
    // censoring that no unit has.
    for (const auto& level : report.input.levels)
        for (const dravik3::Observation& o : level.data.observations()) {
            intervals = intervals || (o.censoring == dravik3::Censoring::interval && o.count > 0);
            left = left || (o.censoring == dravik3::Censoring::left && o.count > 0);
        }
    // Both kinds join into one note with a comma between them; with neither, the text stays empty
    // and its legend row is left out.
    std::string placed;
    if (intervals)
        placed = "an interval at its geometric midpoint";
    if (left)
        placed += (placed.empty() ? "" : ", ") + std::string("a left-censored unit at half its upper end");
    // The 3 are the rows for failures, suspensions and the model. This sum must agree with the
    // calls of row below, or the legend runs out of the picture: three lines without a note make 6
    // rows and a height of 510 + 96 + 14 = 620.
    const auto legend_rows = static_cast<double>(lines.size() + 3 + (placed.empty() ? 0 : 1));
    const double height = legend_top + 16 * legend_rows + 14;
    std::ostringstream svg;
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << fixed_px(width) << "\" height=\"" << fixed_px(height)
        << "\" viewBox=\"0 0 " << fixed_px(width) << " " << fixed_px(height)
        << "\" font-family=\"DejaVu Sans, Verdana, sans-serif\">\n<title>" << xml_text(title) << "</title>\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
        << "<text x=\"12\" y=\"22\" font-size=\"13\" fill=\"#333\">" << xml_text(title) << "</text>\n"
        << "<text x=\"" << fixed_px(frame_x + frame_w / 2) << "\" y=\"46\" font-size=\"14\" font-weight=\"bold\" "
        << "text-anchor=\"middle\">Life-stress plot</text>\n"
        // The clip path is in the coordinates of the translated group it clips.
        << "<defs><clipPath id=\"clip-ls\"><rect x=\"" << fixed_px(frame_x) << "\" y=\"0\" width=\""
        << fixed_px(frame_w) << "\" height=\"" << fixed_px(frame_h) << "\"/></clipPath></defs>\n"
        << "<g transform=\"translate(0," << fixed_px(top) << ")\">\n";
    // The grid: lives, and round stresses of the file's units.
    for (const Tick& tk : yaxis.ticks) {
        // The tick's position is already a logarithm, so it takes the formula of Y without the
        // log10 and without the clamping; ticks outside are dropped instead, with half a pixel
        // allowed for rounding.
        const double y = (yaxis.hi - tk.position) / (yaxis.hi - yaxis.lo) * frame_h;
        if (y < -0.5 || y > frame_h + 0.5)
            continue;
        svg << "<line x1=\"" << fixed_px(frame_x) << "\" y1=\"" << fixed_px(y) << "\" x2=\"" << fixed_px(frame_x + frame_w)
            << "\" y2=\"" << fixed_px(y) << "\" stroke=\"" << (tk.major ? "#c8c8c8" : "#ececec") << "\"/>\n";
        if (!tk.label.empty())
            svg << "<text x=\"" << fixed_px(frame_x - 6) << "\" y=\"" << fixed_px(y + 4) << "\" font-size=\"11\" "
                << "text-anchor=\"end\">" << xml_text(tk.label) << "</text>\n";
    }
    // The ticks are chosen in the file's units so that their labels are round there: an axis in
    // degrees Celsius shows 100 and not 373.15.
    const double given_lo = in_file_units(0, stress_at(plo)), given_hi = in_file_units(0, stress_at(phi));
    // The linear layout takes its ends in ascending order, which min and max ensure. It is told
    // 336 of the 560 px, as its round values are then moved by the stress transform and need not
    // stay evenly spaced.
    const AxisLayout xaxis = t == dravik3::StressTransform::log
                                 ? log_time_axis(given_lo, given_hi, given_lo, given_hi, frame_w, tick_font)
                                 : linear_time_axis(std::min(given_lo, given_hi), std::max(given_lo, given_hi),
                                                    std::min(given_lo, given_hi), std::max(given_lo, given_hi),
                                                    frame_w * 0.6, tick_font);
    for (const Tick& tk : xaxis.ticks) {
        // The layout's own tick position is not used here: the value goes back to the
        // relationship's units and through the same transform as the data, so that grid and units
        // agree.
        double x = NAN;
        try {
            x = X(dravik3::stress_axis_position(t, convert(0, tk.value, file_unit, dravik3::TemperatureUnit::kelvin)));
        } catch (const dravik3::InvalidData&) {
            continue; // a tick at or below absolute zero, off the axis
        }
        // Written as a negated range test so that a NaN position is dropped as well. Minor ticks
        // without a label are left out, unlike those of the life axis.
        if (!(x >= frame_x - 0.5 && x <= frame_x + frame_w + 0.5) || (tk.label.empty() && !tk.major))
            continue;
        svg << "<line x1=\"" << fixed_px(x) << "\" y1=\"0\" x2=\"" << fixed_px(x) << "\" y2=\"" << fixed_px(frame_h)
            << "\" stroke=\"" << (tk.major ? "#c8c8c8" : "#ececec") << "\"/>\n";
        if (!tk.label.empty())
            svg << "<text x=\"" << fixed_px(x) << "\" y=\"" << fixed_px(frame_h + 15) << "\" font-size=\"11\" "
                << "text-anchor=\"middle\">" << xml_text(tk.label) << "</text>\n";
    }
    // Drawn after the grid so that its dark edge covers grid lines lying on the border.
    svg << "<rect x=\"" << fixed_px(frame_x) << "\" y=\"0\" width=\"" << fixed_px(frame_w) << "\" height=\"" << fixed_px(frame_h)
        << "\" fill=\"none\" stroke=\"#333\"/>\n";
    const std::string unit = temperature ? (report.celsius ? " (°C)" : " (K)") : "";
    svg << "<text x=\"" << fixed_px(frame_x + frame_w / 2) << "\" y=\"" << fixed_px(frame_h + 36)
        << "\" font-size=\"13\" text-anchor=\"middle\">" << xml_text(report.input.stress_names.front() + unit) << ", "
        << axis_words(t) << "</text>\n"
        << "<text transform=\"translate(20," << fixed_px(frame_h / 2) << ") rotate(-90)\" text-anchor=\"middle\" "
        << "font-size=\"13\">Life (log scale)</text>\n";
    // The use stress.
    if (!stresses.use.empty()) {
        // The use stress took part in the range above, so this line falls inside the frame.
        const double x = X(dravik3::stress_axis_position(t, stresses.use.front()));
        svg << "<line class=\"use\" x1=\"" << fixed_px(x) << "\" y1=\"0\" x2=\"" << fixed_px(x) << "\" y2=\"" << fixed_px(frame_h)
            << "\" stroke=\"#555\" stroke-dasharray=\"2 3\"/>\n"
            << "<text x=\"" << fixed_px(x + 4) << "\" y=\"14\" font-size=\"11\" fill=\"#555\">use</text>\n";
    }
    // The lines and their bounds.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Colour 0 is kept for units and legend keys that belong to no line, so line i takes i +
        // 1, here and in the legend.
        const char* colour = plot_colour(static_cast<int>(i) + 1);
        // Three passes with one path each: the life solid, then its lower and upper bounds dashed.
        for (int which = 0; which < 3; ++which) {
            const std::vector<double>& v = which == 0 ? lines[i].value : which == 1 ? lines[i].lower : lines[i].upper;
            std::string d;
            // Values that have no logarithm are skipped and the path goes on from the last good
            // point. The first point kept starts the path with M, even when it is not at k = 0.
            for (std::size_t k = 0; k <= steps; ++k) {
                if (!(v[k] > 0) || !std::isfinite(v[k]))
                    continue;
                // Must stay the same expression as in the sampling loop, since the stored values
                // carry no position of their own.
                const double p = plo + (phi - plo) * static_cast<double>(k) / steps;
                d += (d.empty() ? "M" : " L") + fixed_px(X(p)) + "," + fixed_px(Y(v[k]));
            }
            // This is how a line without bounds loses its two dashed paths: all their entries are
            // NaN, so nothing was added.
            if (d.empty())
                continue;
            svg << "<path d=\"" << d << "\" fill=\"none\" stroke=\"" << colour << "\" stroke-width=\""
                << (which == 0 ? "2" : "1.2") << "\"" << (which == 0 ? "" : " stroke-dasharray=\"6 4\"")
                << " clip-path=\"url(#clip-ls)\"/>\n";
        }
    }
    // The units: failures filled, suspensions open.
    // Of two stresses, each level of the second a little apart from the
    // others at the same first stress.
    const double spacing = 5;
    // The mean of the colours 1 to n, so that the shifts balance about the true stress: three
    // second stresses are moved by -5, 0 and 5 px.
    const double middle = 0.5 * (1 + static_cast<double>(seconds.size()));
    // The marks carry no clip path, so one that sits near the frame is still drawn whole.
    for (const Point& pt : points) {
        const char* mark = plot_colour(pt.colour);
        const double x = X(pt.p) + (two ? spacing * (pt.colour - middle) : 0.0), y = Y(pt.time);
        if (pt.failed)
            svg << "<circle cx=\"" << fixed_px(x) << "\" cy=\"" << fixed_px(y) << "\" r=\"3.2\" fill=\"" << mark
                << "\" fill-opacity=\"0.75\"/>\n";
        else
            svg << "<path d=\"M" << fixed_px(x) << "," << fixed_px(y - 4) << " L" << fixed_px(x + 3.5) << "," << fixed_px(y + 2.5) << " L"
                << fixed_px(x - 3.5) << "," << fixed_px(y + 2.5) << " Z\" fill=\"none\" stroke=\"" << mark << "\"/>\n";
    }
    svg << "</g>\n";
    // The legend.
    const char* mark = plot_colour(0);
    double y = legend_top;
    // Writes one legend row and moves y down 16 px. The key is put in as ready SVG and must be
    // well formed, while the text is escaped. Callers build the key from y before the call moves
    // it, so key and text share a line.
    auto row = [&](const std::string& key, const std::string& text) {
        svg << key << "<text x=\"44\" y=\"" << fixed_px(y + 4) << "\" font-size=\"11.5\">" << xml_text(text) << "</text>\n";
        y += 16;
    };
    row("<circle cx=\"24\" cy=\"" + fixed_px(y) + "\" r=\"3.2\" fill=\"" + mark + "\"/>",
        two ? "failures, coloured as the line of their " + report.input.stress_names[1]
            : std::string("failures at each stress level"));
    if (!placed.empty())
        row("", "(" + placed + ")");
    row("<path d=\"M24," + fixed_px(y - 4) + " L27.5," + fixed_px(y + 2.5) + " L20.5," + fixed_px(y + 2.5) + " Z\" fill=\"none\" stroke=\"" +
            mark + "\"/>",
        "suspensions");
    // The report holds the level as a fraction: 0.9 becomes 90.
    const std::string level = label_number(100 * report.level) + " % Fisher bounds, dashed";
    // The bounds are mentioned only for lines whose bounds were kept.
    for (std::size_t i = 0; i < lines.size(); ++i)
        row("<line x1=\"14\" y1=\"" + fixed_px(y) + "\" x2=\"36\" y2=\"" + fixed_px(y) + "\" stroke=\"" +
                plot_colour(static_cast<int>(i) + 1) + "\" stroke-width=\"2\"/>",
            lines[i].name + (lines[i].bounds ? ", " + level : ""));
    row("", std::string(info.title) + ": " + info.formula + "; " + dravik3::info_of(run.distribution).title +
                (run.fit.covariance.varying_spread ? " life, ln of its spread linear in the first transformed stress"
                                                   : " life, its spread common to every stress"));
    svg << "</svg>\n";
    return svg.str();
}

namespace {

// Joins the source with the titles of relationship and distribution. Nothing is escaped here; the
// life-stress plot passes the result through xml_text where it writes it.
std::string printable_title(const AltReport& report, const AltRun& run)
{
    return report.source + ": " + dravik3::info_of(run.relationship).title + ", " +
           dravik3::info_of(run.distribution).title;
}

} // namespace

// Gives each stress level a sample with its ranked failures and the line the relationship predicts
// there, not a line fitted to that level alone. A use stress adds one more sample with a line and
// no units.
std::string alt_probability_svg(const AltReport& report, const AltRun& run, const AltPlotStresses& stresses)
{
    const dravik3::AltFit& f = run.fit;
    // Lognormal and normal lives get their own paper; any other distribution is drawn on Weibull
    // paper.
    Distribution paper = Distribution::weibull;
    if (run.distribution == dravik3::AltDistribution::lognormal)
        paper = Distribution::lognormal;
    if (run.distribution == dravik3::AltDistribution::normal)
        paper = Distribution::normal;
    const dravik3::RelationshipInfo& info = dravik3::info_of(run.relationship);
    // Expects stresses in the file's units, since the unit it appends follows report.celsius. A
    // lone stress gets no column name.
    auto name_of_stress = [&](const std::vector<double>& s) {
        std::string out;
        for (std::size_t j = 0; j < s.size(); ++j) {
            // A temperature by its unit; any other stress of several by its
            // column's name ("170 °C, voltage 200").
            const bool temperature = j < info.temperature.size() && info.temperature[j];
            const bool named = !temperature && s.size() > 1 && j < report.input.stress_names.size();
            out += (j == 0 ? "" : ", ") + (named ? report.input.stress_names[j] + " " : std::string()) +
                   label_number(s[j]) + (temperature ? (report.celsius ? " °C" : " K") : "");
        }
        return out;
    };
    // Expects stresses in the relationship's units, unlike name_of_stress; swapping the two would
    // feed degrees Celsius to the fit.
    auto line_at = [&](const std::vector<double>& s) {
        PlotFit pf;
        pf.distribution = paper;
        pf.method = "at this stress, from the relationship";
        const dravik3::AltFit* fit = &f;
        // The stress is copied into the function because it is called after line_at has returned.
        // The fit is held by pointer, so run must outlive the samples, which it does as they end
        // with this call.
        pf.cdf = [fit, s](double time) { return 1 - dravik3::alt_reliability(*fit, s, time).value; };
        return pf;
    };
    std::vector<PlotSample> samples;
    bool line_only = false; // a level drawn by its line alone
    for (std::size_t l = 0; l < report.input.levels.size(); ++l) {
        const dravik3::LifeData& data = report.input.levels[l].data;
        PlotSample s;
        s.name = name_of_stress(report.input.levels[l].stress);
        s.colour = static_cast<int>(l);
        // Three cases: failures with right censoring alone are ranked and plotted; failures with
        // other censoring give a line and a time range; a level without failures keeps its name
        // and line and gets no points.
        if (data.right_censored_only() && data.failures() > 0) {
            for (const dravik3::RankedFailure& r : dravik3::median_ranks(data))
                s.failures.push_back({r.time, r.median_rank, r.count});
            for (const dravik3::Observation& o : data.observations())
                if (o.censoring == dravik3::Censoring::right)
                    s.suspensions.push_back({o.lower, o.count});
        } else if (data.failures() > 0) {
            // No median ranks (interval- or left-censored units): the
            // level's times still set the time axis, and the legend says
            // why it has only its line.
            for (const dravik3::Observation& o : data.observations())
                for (double t : {o.lower, o.upper})
                    if (std::isfinite(t) && t > 0) {
                        // The range starts as NaN, and std::min would hand that NaN back, so the
                        // first time has to replace it outright.
                        s.time_lo = std::isnan(s.time_lo) ? t : std::min(s.time_lo, t);
                        s.time_hi = std::isnan(s.time_hi) ? t : std::max(s.time_hi, t);
                    }
            s.name += " (line only: interval- or left-censored units)";
            // The level has no plotted failures to count, so their number is handed over
            // separately.
            s.failed = data.failures();
            line_only = true;
        }
        // The label above came from the report's stress, the line comes from the converted one at
        // the same index.
        s.fits.push_back(line_at(stresses.levels[l]));
        samples.push_back(s);
    }
    if (!stresses.use.empty()) {
        PlotSample s;
        s.name = "use stress " + name_of_stress(report.use);
        // The levels used the colours from 0 up, so their number is the next free one.
        s.colour = static_cast<int>(samples.size());
        s.line_only = true;
        s.fits.push_back(line_at(stresses.use));
        samples.push_back(s);
    }
    PlotOptions options;
    options.title = printable_title(report, run) +
                    (line_only ? " (median ranks of each level; left- and interval-censored levels drawn by their "
                                 "line only)"
                               : " (median ranks of each level)");
    options.papers = {paper};
    // The lines handed over consist of a cumulative probability function alone, with no bounds
    // from which a band could be drawn.
    options.bands = false;
    return probability_plot_svg(samples, options);
}

} // namespace dravik3_tool
