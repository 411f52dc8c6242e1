/*
 * Turns fitted samples into likelihood-contour reports: a text table, a JSON list joined to the
 * fit report, and an SVG plot. run_contours, at the end, drives it: it settles on one model for
 * all samples, computes each sample's contours and hands the same list to the writers asked for. A
 * sample without a contour stays in that list with its problem as text, so a writer must test
 * `usable` before it reads `set`. The sample's place in the list also picks its colour and marker,
 * in the drawing and in the legend alike.
 */
#include "contour_report.h"

#include "axes.h"
#include "command_common.h"
#include "csv.h"
#include "fitting.h"
#include "plot.h"
#include "report_text.h"
#include "tool_errors.h"

#include <dravik3/error.h>
#include <dravik3/models.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace dravik3_tool {

using report_text::Json;

namespace {

// Keeps empty items and leaves the judgement to the caller: "a,,b" gives three items, and an empty
// text gives one empty item rather than none.
std::vector<std::string> split_commas(const std::string& text)
{
    std::vector<std::string> items;
    std::size_t from = 0;
    while (from <= text.size()) {
        const std::size_t comma = std::min(text.find(',', from), text.size());
        items.push_back(text.substr(from, comma - from));
        from = comma + 1;
    }
    return items;
}

// The level is a fraction: 0.95 is shown as 95 %.
std::string percent(double level)
{
    return report_text::g(100 * level, 10) + " %";
}

// The lookup is dereferenced without a test, so the name must be a parameter of this very model.
// The callers take both from the same ContourSet.
const dravik3::ParameterInfo& parameter_info(dravik3::Model model, const std::string& name)
{
    return *dravik3::info_of(model).parameter(name);
}

} // namespace

dravik3::ContourOptions contour_options_of(const std::string& levels, const std::string& params)
{
    dravik3::ContourOptions o;
    // The defaults go first, so that the set holds just the levels given.
    o.levels.clear();
    for (const std::string& item : split_commas(levels)) {
        double level = 0;
        // Only whether the item is a number is tested here; the value is passed on as it stands,
        // with no conversion from per cent. An empty item, as in "0.9,", counts as not a number.
        if (!read_option_number(item, level)) {
            std::string message = "--contour " + levels;
            message += ": '";
            message += item;
            message += "' is not a number (give confidence levels, e.g. 0.9,0.95)";
            throw UsageError(message);
        }
        o.levels.push_back(level);
    }
    // With no names given, both parameters keep the defaults of ContourOptions. A trailing comma
    // makes a third, empty item and is refused by the size test.
    if (!params.empty()) {
        const std::vector<std::string> names = split_commas(params);
        if (names.size() != 2 || names[0].empty() || names[1].empty())
            throw UsageError("--contour-params " + params + ": give two parameter names, e.g. scale,shape");
        o.first = names[0];
        o.second = names[1];
    }
    return o;
}

// The first sample's ranking decides for all samples, so that their contours share one pair of
// axes. Taken is the first usable model, in ranked order, that accepts the options; parameter
// names that the best model lacks can thus move the choice to a later one. Needs at least one
// report with at least one ranked model.
dravik3::Model contour_model(const std::vector<SampleReport>& reports, const dravik3::ContourOptions& options)
{
    const auto& ranked = reports.front().set.ranked;
    for (const dravik3::Ranked& r : ranked) {
        if (!r.usable)
            continue;
        try {
            dravik3::check_contour_options(r.model, options);
            return r.model;
        } catch (const dravik3::InvalidArgument&) {
            // not this model's: the next
        }
    }
    // No model took the options. The first one is returned all the same, and sample_contours then
    // comes upon the reason: the fit's own problem or the library's refusal.
    return ranked.front().model;
}

std::vector<SampleContours> sample_contours(const std::vector<SampleReport>& reports, dravik3::Model model,
                                            const dravik3::ContourOptions& options)
{
    std::vector<SampleContours> out;
    for (const SampleReport& s : reports) {
        SampleContours c;
        // A single sample is left unnamed, and the writers then drop the name prefix and the
        // "source" key.
        c.name = reports.size() == 1 ? std::string() : s.source;
        const dravik3::Ranked* fit = nullptr;
        for (const dravik3::Ranked& r : s.set.ranked)
            if (r.model == model)
                fit = &r;
        // A missing or unusable fit becomes an entry with its problem instead of an exception, so
        // the other samples still get their contours and the list keeps one entry per report.
        if (fit == nullptr || !fit->usable) {
            c.problem = fit == nullptr ? "no fit" : fit->problem;
            out.push_back(c);
            continue;
        }
        // Options the library refuses end the whole command as a usage error. Another library
        // error is kept as this sample's problem and the loop goes on; `usable` is set only once
        // the contours have been computed.
        try {
            c.set = dravik3::likelihood_contours(s.set.data, fit->fit, options);
            c.usable = true;
        } catch (const dravik3::InvalidArgument& e) {
            throw UsageError(std::string("--contour: ") + e.what());
        } catch (const dravik3::Error& e) {
            c.problem = e.what();
        }
        out.push_back(c);
    }
    return out;
}

namespace {

// "closed", or how the region is open.
std::string shape_of(const dravik3::Contour& c, const std::string& limited)
{
    if (c.closed)
        return "closed";
    // A region can be open for both reasons at once, so all points are looked at. The text is then
    // "open: unbounded along some rays; reaches the limit of the location".
    bool unbounded = false, limit = false;
    for (const dravik3::ContourPoint& p : c.points) {
        unbounded = unbounded || p.edge == dravik3::ContourEdge::unbounded;
        limit = limit || p.edge == dravik3::ContourEdge::at_limit;
    }
    std::string text = "open:";
    if (unbounded)
        text += " unbounded along some rays";
    if (limit)
        text += std::string(unbounded ? ";" : "") + " reaches the limit of the " + limited;
    return text;
}

// Completes the phrase "reaches the limit of the ...". The location is named when it is one of the
// two axes; otherwise the wording stays general.
std::string limited_parameter(const dravik3::ContourSet& set)
{
    return set.first == "location" || set.second == "location" ? "location" : "parameters' range";
}

// The legend's note on an open region: cut by the limit of a parameter's
// range (drawn along it), or unbounded (drawn where found, not closed).
std::string open_note(const dravik3::Contour& k, const dravik3::ContourSet& set)
{
    if (k.closed)
        return "";
    // The unbounded case decides the ending, even if a limit is reached too. With a limit alone
    // the note reads " (open: reaches the limit of the location, drawn along it)".
    bool unbounded = false;
    for (const dravik3::ContourPoint& p : k.points)
        unbounded = unbounded || p.edge == dravik3::ContourEdge::unbounded;
    return " (" + shape_of(k, limited_parameter(set)) +
           (unbounded ? "; drawn where found, not closed)" : ", drawn along it)");
}

} // namespace

std::string contour_table(const std::vector<SampleContours>& contours)
{
    std::ostringstream out;
    for (const SampleContours& c : contours) {
        // The blank line sets each sample's block off from the fit table or the sample before it.
        out << "\n";
        if (!c.name.empty())
            out << printable(c.name) << ": ";
        if (!c.usable) {
            out << "no likelihood contour: " << c.problem << "\n";
            continue;
        }
        const dravik3::ContourSet& s = c.set;
        const dravik3::ModelInfo& info = dravik3::info_of(s.model);
        const auto& a = parameter_info(s.model, s.first);
        const auto& b = parameter_info(s.model, s.second);
        out << "Likelihood contours of the " << info.short_title << " fit in " << a.label << " and " << b.label
            << " (estimate " << report_text::g(s.first_estimate) << ", " << report_text::g(s.second_estimate) << ")"
            << (s.location_profiled ? ", the location maximised at each point" : "") << ":\n";
        out << "  level      points  region    " << a.label << " range            " << b.label << " range\n";
        for (const dravik3::Contour& k : s.contours) {
            // Starting from the infinities, the first point counted sets all four ends. Unbounded
            // points are left out, because their coordinates only tell how far the search went,
            // not where the region ends.
            double lo1 = INFINITY, hi1 = -INFINITY, lo2 = INFINITY, hi2 = -INFINITY;
            for (const dravik3::ContourPoint& p : k.points) {
                if (p.edge == dravik3::ContourEdge::unbounded)
                    continue;
                lo1 = std::min(lo1, p.first);
                hi1 = std::max(hi1, p.first);
                lo2 = std::min(lo2, p.second);
                hi2 = std::max(hi2, p.second);
            }
            // snprintf cuts the row at 255 characters. The note on an open region is put on the
            // stream separately below, so it does not count towards that bound.
            char line[256];
            std::snprintf(line, sizeof line, "  %-10s %-7zu %-9s %-12s %-12s  %-12s %-12s", percent(k.level).c_str(),
                          k.points.size(), k.closed ? "closed" : "open", report_text::g(lo1).c_str(),
                          report_text::g(hi1).c_str(), report_text::g(lo2).c_str(), report_text::g(hi2).c_str());
            std::string text = line;
            // The last column is padded to its width as well; the blanks are taken off before the
            // note or the line end follows.
            while (!text.empty() && text.back() == ' ')
                text.pop_back();
            out << text;
            if (!k.closed)
                out << "  (" << shape_of(k, limited_parameter(s)) << ": the ranges are of the points found)";
            out << "\n";
        }
    }
    return out.str();
}

std::string with_contours_json(std::string json, const std::vector<SampleContours>& contours)
{
    Json list = Json::array();
    for (const SampleContours& c : contours) {
        // Each sample gives one entry, and "contour" tells a reader which kind it is: false comes
        // with "problem" only, true with the estimate and the levels.
        Json entry;
        if (!c.name.empty())
            entry["source"] = c.name;
        if (!c.usable) {
            entry["contour"] = false;
            entry["problem"] = c.problem;
            list.push_back(entry);
            continue;
        }
        const dravik3::ContourSet& s = c.set;
        entry["contour"] = true;
        entry["distribution"] = dravik3::name_of(s.model);
        entry["parameters"] = Json::array({s.first, s.second});
        entry["estimate"] = Json::array({report_text::number(s.first_estimate), report_text::number(s.second_estimate)});
        entry["loglik"] = report_text::number(s.loglik);
        entry["location_profiled"] = s.location_profiled;
        Json levels = Json::array();
        for (const dravik3::Contour& k : s.contours) {
            // Each point is an array of four: the two coordinates, the name of its edge and its
            // angle. Unbounded points are kept here, unlike in the table, so a reader has to look
            // at the edge name before using the coordinates as a boundary.
            Json points = Json::array();
            for (const dravik3::ContourPoint& p : k.points)
                points.push_back(Json::array({report_text::number(p.first), report_text::number(p.second),
                                              dravik3::name_of(p.edge), p.angle}));
            levels.push_back({{"level", k.level}, {"drop", k.drop}, {"closed", k.closed}, {"points", points}});
        }
        entry["levels"] = levels;
        list.push_back(entry);
    }
    // The report is one object on one line: "contours" joins it as its last key.
    while (!json.empty() && (json.back() == '\n' || json.back() == '}'))
        json.pop_back();
    // One brace closes the report again, though the loop above takes off every brace at the end.
    // The report's last value must therefore not be an object itself, and the report must hold at
    // least one key for the comma to follow. {"a":1} becomes {"a":1,"contours":[...]}.
    return json + ",\"contours\":" + report_text::dump(list) + "}\n";
}

// --- the plot -----------------------------------------------------------------

namespace {

constexpr double page_width = 640;
// The tick labels and the title of the y axis lie in the 86 pixels left of the frame; 30 stay free
// on the right, so the frame is 640 - 86 - 30 = 524 wide.
constexpr double frame_x = 86, frame_w = page_width - frame_x - 30, frame_h = 400;
constexpr double tick_font = 11, legend_font = 11.5, legend_row = 16;
// Indexed by the level's place modulo 4, in the curves and in the legend alike, so the two must
// change together. The null entry is a solid line, and a fifth level looks like the first again.
const char* const dashes[] = {nullptr, "7 4", "2 3", "9 3 2 3"};

std::string px(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    std::string s = buf;
    // Two decimals are always printed, so the point stops this loop before it can reach zeros of
    // the whole part: 100.00 becomes "100." and then "100", 12.50 becomes "12.5". A small negative
    // value ends as "-0" and is written 0.
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.')
        s.pop_back();
    return s == "-0" ? "0" : s;
}

// A linear map from data to pixels. pixel_lo may be the larger end, which is how the y axis comes
// to grow upwards.
struct Scale {
    double lo, hi, pixel_lo, pixel_hi;
    double operator()(double v) const
    {
        const double p = pixel_lo + (v - lo) / (hi - lo) * (pixel_hi - pixel_lo);
        // Pixels are held to 40 beyond the frame, so that a far value gives no huge coordinate.
        // With 0 to 10 on the pixels 86 to 610, the value 5 lands on 348, and 20 would land on
        // 1134 but is held at 650.
        const double a = std::min(pixel_lo, pixel_hi) - 40, b = std::max(pixel_lo, pixel_hi) + 40;
        return std::isfinite(p) ? std::clamp(p, a, b) : (v > 0 ? b : a);
    }
};

// Only the content is escaped. The class, the anchor and `extra` go into the tag as they are, so
// `extra` has to be well-formed attributes that begin with a space.
void text(std::ostringstream& svg, const char* cls, double x, double y, const char* anchor, double size,
          const std::string& content, const std::string& extra = "")
{
    svg << "<text class=\"" << cls << "\" x=\"" << px(x) << "\" y=\"" << px(y) << "\" text-anchor=\"" << anchor
        << "\" font-size=\"" << px(size) << "\"" << extra << ">" << xml_text(content) << "</text>\n";
}

void line(std::ostringstream& svg, const char* cls, double x1, double y1, double x2, double y2, const char* stroke,
          double width = 1, const char* dash = nullptr)
{
    svg << "<line class=\"" << cls << "\" x1=\"" << px(x1) << "\" y1=\"" << px(y1) << "\" x2=\"" << px(x2)
        << "\" y2=\"" << px(y2) << "\" stroke=\"" << stroke << "\" stroke-width=\"" << px(width) << "\"";
    // Without a dash pattern the attribute is left out, which draws a solid line.
    if (dash)
        svg << " stroke-dasharray=\"" << dash << "\"";
    svg << "/>\n";
}

// The estimate's marker: circle, square, triangle, diamond by sample.
void marker(std::ostringstream& svg, int shape, double x, double y, const char* colour, const char* cls)
{
    // The circle's radius; the other shapes are scaled from it around the same point. The square
    // reaches 0.9 * 4.2 = 3.78 to each side, a width of 7.56.
    const double r = 4.2;
    switch (shape % 4) {
    case 0:
        svg << "<circle class=\"" << cls << "\" cx=\"" << px(x) << "\" cy=\"" << px(y) << "\" r=\"" << px(r)
            << "\" fill=\"" << colour << "\"/>\n";
        break;
    case 1:
        svg << "<rect class=\"" << cls << "\" x=\"" << px(x - r * 0.9) << "\" y=\"" << px(y - r * 0.9)
            << "\" width=\"" << px(r * 1.8) << "\" height=\"" << px(r * 1.8) << "\" fill=\"" << colour << "\"/>\n";
        break;
    case 2:
        svg << "<path class=\"" << cls << "\" d=\"M" << px(x) << "," << px(y - r * 1.15) << " L" << px(x + r * 1.05)
            << "," << px(y + r * 0.75) << " L" << px(x - r * 1.05) << "," << px(y + r * 0.75) << " Z\" fill=\""
            << colour << "\"/>\n";
        break;
    default:
        svg << "<path class=\"" << cls << "\" d=\"M" << px(x) << "," << px(y - r * 1.2) << " L" << px(x + r * 1.2)
            << "," << px(y) << " L" << px(x) << "," << px(y + r * 1.2) << " L" << px(x - r * 1.2) << "," << px(y)
            << " Z\" fill=\"" << colour << "\"/>\n";
    }
}

// An entry of the legend. Besides the two kinds below, -1 is used for a sample without a contour:
// it has text but no symbol. `sample` picks the colour and the marker, `dash` is an index into
// dashes.
struct Row {
    int kind; // 0 marker, 1 line
    int sample;
    int dash;
    std::string text;
};

// Wraps a legend text at word boundaries to `width` pixels.
std::vector<std::string> wrap_words(const std::string& s, double width, double font = legend_font)
{
    std::vector<std::string> lines;
    std::istringstream in(s);
    std::string word, current;
    while (in >> word) {
        std::string candidate = current;
        if (!candidate.empty())
            candidate += ' ';
        candidate += word;
        // The test for an empty line gives a word wider than the limit a line of its own; words
        // are not split.
        if (!current.empty() && label_width(candidate, font) > width) {
            lines.push_back(current);
            current = word;
        } else {
            current = candidate;
        }
    }
    // An empty text still gives one empty line, so the heights computed from the number of lines
    // count at least one.
    if (!current.empty() || lines.empty())
        lines.push_back(current);
    return lines;
}

} // namespace

std::string contour_plot_svg(const std::vector<SampleContours>& contours, const std::string& title)
{
    // The first usable sample gives the model and the two parameters for the title and the axes.
    // The other usable samples must share them, as they do when sample_contours made them all from
    // one model and one set of options.
    const dravik3::ContourSet* any = nullptr;
    for (const SampleContours& c : contours)
        if (c.usable && any == nullptr)
            any = &c.set;
    if (any == nullptr)
        throw DataError("cannot draw the contour plot: no sample has a likelihood contour");
    const dravik3::Model model = any->model;
    const auto& a = parameter_info(model, any->first);
    const auto& b = parameter_info(model, any->second);

    // The ranges of the points found (not of the farthest searched along an
    // unbounded ray) and of the estimates.
    double lo1 = INFINITY, hi1 = -INFINITY, lo2 = INFINITY, hi2 = -INFINITY;
    auto see = [&](double x, double y) {
        lo1 = std::min(lo1, x);
        hi1 = std::max(hi1, x);
        lo2 = std::min(lo2, y);
        hi2 = std::max(hi2, y);
    };
    for (const SampleContours& c : contours) {
        if (!c.usable)
            continue;
        // The estimate counts too, so its marker has a place on the axes even when no bounded
        // point was found.
        see(c.set.first_estimate, c.set.second_estimate);
        for (const dravik3::Contour& k : c.set.contours)
            for (const dravik3::ContourPoint& p : k.points)
                if (p.edge != dravik3::ContourEdge::unbounded)
                    see(p.first, p.second);
    }
    const AxisLayout xaxis = linear_time_axis(lo1, hi1, lo1, hi1, frame_w, tick_font);
    const AxisLayout yaxis = linear_time_axis(lo2, hi2, lo2, hi2, frame_h, tick_font);

    // The legend: each sample's estimate, then each of its levels.
    std::vector<Row> rows;
    for (std::size_t i = 0; i < contours.size(); ++i) {
        const SampleContours& c = contours[i];
        // The index counts samples without a contour as well. The drawing loop below counts the
        // same way, which keeps the colours and markers of curves and legend in step.
        const int sample = static_cast<int>(i);
        const std::string name = c.name.empty() ? std::string() : c.name + ": ";
        if (!c.usable) {
            rows.push_back({-1, sample, 0, name + "no likelihood contour: " + c.problem});
            continue;
        }
        rows.push_back({0, sample, 0,
                        name + "estimate " + a.label + " = " + report_text::g(c.set.first_estimate) + ", " + b.label +
                            " = " + report_text::g(c.set.second_estimate) +
                            (c.set.location_profiled ? " (the location maximised at each point)" : "")});
        for (std::size_t j = 0; j < c.set.contours.size(); ++j) {
            const dravik3::Contour& k = c.set.contours[j];
            rows.push_back({1, sample, static_cast<int>(j % 4),
                            percent(k.level) + " joint likelihood-ratio region" + open_note(k, c.set)});
        }
    }
    // 12 pixels are left on each side of the box and 50 for the symbols: 640 - 24 - 50 = 566. The
    // legend is wrapped twice, here to count its lines and later to draw them, and both need this
    // same width or the text would not fit the box.
    const double text_width = page_width - 24 - 50;
    double legend_lines = 0;
    for (const Row& r : rows)
        legend_lines += static_cast<double>(wrap_words(r.text, text_width).size());
    // The height is needed before anything is drawn, since it goes into the opening svg tag. Three
    // legend lines take 3 * 16 + 12 = 60 pixels; with a caption of one line top is 22 + 17 + 28 =
    // 67, and the page is 67 + 400 + 50 + 60 + 12 = 589 high.
    const double legend_h = legend_lines * legend_row + 12;
    const std::vector<std::string> caption = wrap_words(title, page_width - 24, 13);
    const double top = 22 + 17.0 * static_cast<double>(caption.size()) + 28;
    const double height = top + frame_h + 50 + legend_h + 12;
    const Scale X{xaxis.lo, xaxis.hi, frame_x, frame_x + frame_w};
    // The low end maps to the frame's bottom, because y grows downwards in SVG.
    const Scale Y{yaxis.lo, yaxis.hi, top + frame_h, top};

    std::ostringstream svg;
    svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" "
        << "width=\"" << px(page_width) << "\" height=\"" << px(height) << "\" viewBox=\"0 0 " << px(page_width) << " "
        << px(height) << "\" font-family=\"DejaVu Sans, Arial, sans-serif\">\n<title>" << xml_text(title)
        << "</title>\n<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    for (std::size_t i = 0; i < caption.size(); ++i)
        text(svg, "caption", 12, 20 + 17.0 * static_cast<double>(i), "start", 13, caption[i], " fill=\"#333\"");
    svg << "<g class=\"panel\" id=\"panel-contour\">\n<clipPath id=\"clip-contour\"><rect x=\"" << px(frame_x)
        << "\" y=\"" << px(top) << "\" width=\"" << px(frame_w) << "\" height=\"" << px(frame_h)
        << "\"/></clipPath>\n";
    text(svg, "title", frame_x + frame_w / 2, top - 14, "middle", 15,
         std::string("Likelihood contours: ") + dravik3::info_of(model).short_title, " font-weight=\"bold\"");
    for (const Tick& t : xaxis.ticks) {
        const double x = X(t.position);
        // Ticks outside the frame are dropped, with half a pixel of tolerance so that rounding
        // does not lose one on the border. The 40 pixels that Scale allows beyond the frame keep
        // far ticks recognisable as outside.
        if (x < frame_x - 0.5 || x > frame_x + frame_w + 0.5)
            continue;
        line(svg, t.major ? "grid" : "minor-grid", x, top, x, top + frame_h, t.major ? "#c8c8c8" : "#ececec");
        if (!t.label.empty())
            text(svg, "tick-label x", x, top + frame_h + 15, "middle", tick_font, t.label);
    }
    for (const Tick& t : yaxis.ticks) {
        const double y = Y(t.position);
        if (y < top - 0.5 || y > top + frame_h + 0.5)
            continue;
        line(svg, t.major ? "grid" : "minor-grid", frame_x, y, frame_x + frame_w, y, t.major ? "#c8c8c8" : "#ececec");
        if (!t.label.empty())
            text(svg, "tick-label y", frame_x - 6, y + 4, "end", tick_font, t.label);
    }
    svg << "<rect class=\"frame-border\" x=\"" << px(frame_x) << "\" y=\"" << px(top) << "\" width=\"" << px(frame_w)
        << "\" height=\"" << px(frame_h) << "\" fill=\"none\" stroke=\"#333\"/>\n";
    text(svg, "axis-label x", frame_x + frame_w / 2, top + frame_h + 36, "middle", 13, a.label);
    // Written by hand and not through text(): the label is first moved to its place and then
    // turned about that point, so it has no x and y of its own.
    svg << "<text class=\"axis-label y\" transform=\"translate(22," << px(top + frame_h / 2)
        << ") rotate(-90)\" text-anchor=\"middle\" font-size=\"13\">" << xml_text(b.label) << "</text>\n";

    for (std::size_t i = 0; i < contours.size(); ++i) {
        const SampleContours& c = contours[i];
        if (!c.usable)
            continue;
        const char* colour = plot_colour(static_cast<int>(i));
        for (std::size_t j = 0; j < c.set.contours.size(); ++j) {
            const dravik3::Contour& k = c.set.contours[j];
            // A closed region as one closed path; an open one as its runs of
            // points found, the pen lifted at each unbounded ray.
            std::string d;
            // True while the path may go on from the point before. The points A, B, unbounded, C
            // give "M A L B M C", so no line is drawn across the gap.
            bool pen = false;
            for (const dravik3::ContourPoint& p : k.points) {
                if (p.edge == dravik3::ContourEdge::unbounded) {
                    pen = false;
                    continue;
                }
                d += (pen ? " L" : (d.empty() ? "M" : " M")) + px(X(p.first)) + "," + px(Y(p.second));
                pen = true;
            }
            if (k.closed)
                d += " Z";
            // The first point is also the last one's neighbour. When both were found, the open
            // curve needs this joining stroke, or it would show a gap there that no unbounded ray
            // accounts for. Cut only by a limit, the region thus comes out as a full loop.
            if (!k.closed && !k.points.empty() && k.points.back().edge != dravik3::ContourEdge::unbounded &&
                k.points.front().edge != dravik3::ContourEdge::unbounded)
                d += " L" + px(X(k.points.front().first)) + "," + px(Y(k.points.front().second));
            svg << "<path class=\"contour sample-" << i << " level-" << j << (k.closed ? "" : " open")
                << "\" clip-path=\"url(#clip-contour)\" d=\"" << d << "\" fill=\"none\" stroke=\"" << colour
                << "\" stroke-width=\"1.8\"";
            if (dashes[j % 4])
                svg << " stroke-dasharray=\"" << dashes[j % 4] << "\"";
            svg << "/>\n";
        }
        // Drawn after the sample's curves, so it lies on top of them. It is not clipped to the
        // frame as they are.
        marker(svg, static_cast<int>(i % 4), X(c.set.first_estimate), Y(c.set.second_estimate), colour, "estimate");
    }

    // The legend below the frame.
    const double lx = 12, ly = top + frame_h + 50;
    svg << "<g class=\"legend\">\n<rect class=\"legend-box\" x=\"" << px(lx) << "\" y=\"" << px(ly) << "\" width=\""
        << px(page_width - 24) << "\" height=\"" << px(legend_h) << "\" fill=\"white\" stroke=\"#888\"/>\n";
    // The baseline of the first text line, 6 + 16 * 0.7 = 17.2 below the box's top. It moves down
    // by one row for each wrapped line and carries on from entry to entry.
    double y = ly + 6 + legend_row * 0.7;
    for (const Row& r : rows) {
        const char* colour = plot_colour(r.sample);
        // The symbol is drawn once, beside the first line of a wrapped entry; kind -1 matches
        // neither branch and gets none.
        if (r.kind == 0)
            marker(svg, r.sample % 4, lx + 22, y - 4, colour, "key-point");
        else if (r.kind == 1)
            line(svg, "key-line", lx + 6, y - 4, lx + 40, y - 4, colour, 1.8, dashes[r.dash]);
        for (const std::string& l : wrap_words(r.text, text_width)) {
            text(svg, "legend-text", lx + 50, y, "start", legend_font, l);
            y += legend_row;
        }
    }
    svg << "</g>\n</g>\n</svg>\n";
    return svg.str();
}

std::string run_contours(const FitOptions& o, const std::vector<SampleReport>& reports,
                         const std::vector<FileId>& inputs, const ReportSettings& settings,
                         const dravik3::ContourOptions& contour)
{
    const dravik3::Model model = contour_model(reports, contour);
    const std::vector<SampleContours> contours = sample_contours(reports, model, contour);
    // The plot is written before the report is put together, so a plot that fails leaves no
    // report. If no sample has a contour, the plot throws, whereas without a plot file the report
    // states each sample's problem.
    if (!o.plot.empty()) {
        const std::string title = reports.size() == 1 ? reports.front().source
                                                      : std::to_string(reports.size()) + " samples";
        write_plot(o.plot, contour_plot_svg(contours, title), inputs);
    }
    // The JSON report leaves here without the note on the plot file, so the output stays a single
    // object.
    if (o.json)
        return with_contours_json(fit_json(reports, settings), contours);
    std::string out = fit_table(reports, settings) + contour_table(contours);
    if (!o.plot.empty())
        out += "\nContour plot written to " + printable(o.plot) + "\n";
    return out;
}

} // namespace dravik3_tool
