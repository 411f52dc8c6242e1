/*
 * Builds SVG pages as text: probability papers side by side, or one log-log plot of reliability
 * growth. Input is checked before drawing and a bad value ends in a PlotError. Times and
 * probabilities are turned into axis units, a Map turns those into pixels, and the Svg stream
 * receives the elements, later ones painting over earlier ones. Legends are composed and measured
 * before drawing starts, because the page height in the opening tag depends on them. The legend
 * and the drawing choose colours, shapes and dash patterns separately, so a change to one needs
 * the same change in the other.
 */
#include "plot.h"

#include <dravik3/distributions.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <sstream>
#include <unordered_set>

namespace dravik3_tool {
namespace {

// Page geometry, in SVG pixels.
constexpr double panel_width = 560;
constexpr double frame_left = 74, frame_right = 48; // room for the y labels, and the 63.2 % label
// With these margins the frame of a probability panel is 560 - 74 - 48 = 438 pixels wide. The
// growth plot uses the same height with margins of its own.
constexpr double frame_height = 400;
constexpr double legend_row = 16;
constexpr double tick_font = 11, legend_font = 11.5;
constexpr std::size_t all_points_up_to = 2000; // beyond, markers closer than a pixel are merged
// A curve is evaluated at 241 places, about 438 / 240 = 1.8 pixels apart on a probability panel,
// close enough for straight segments to look smooth.
constexpr std::size_t curve_steps = 240;

// Okabe and Ito's palette for colour-blind readers (Color Universal Design,
// 2002), then five darker colours of Paul Tol's, so that up to 12 samples
// each have a colour of their own.
const char* const palette[] = {"#0072B2", "#D55E00", "#009E73", "#CC79A7", "#E69F00", "#56B4E9",
                               "#000000", "#882255", "#332288", "#999933", "#661100", "#888888"};
// Must equal the number of colours above, since indexes are reduced modulo this value before they
// reach the array. Entry 6, the black one, also serves the 63.2 % line.
constexpr int palette_size = 12;

// Six significant digits without trailing zeros, for numbers in labels and legends: 0.5 gives
// "0.5" and 1234567 gives "1.23457e+06".
std::string number(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

// Pixel coordinates: at most two decimals, never NaN (callers clamp first).
std::string px(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    std::string s = buf;
    // The format writes a decimal point even for whole numbers, so the loop stops there at the
    // latest: "100.00" becomes "100." and then "100", not "1".
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.')
        s.pop_back();
    // A small negative such as -0.001 prints as "-0.00" and would be left as "-0".
    return s == "-0" ? "0" : s;
}

// The corner (x, y) is the upper left one, as SVG's y grows down the page.
struct Rect {
    double x, y, w, h;
};

// A linear map from axis units to pixels.
struct Map {
    // The value lo lands on pixel_lo and hi on pixel_hi. A vertical map gets the bottom of the
    // frame as pixel_lo, so larger values go up the page. The two ends must differ, because the
    // map divides by hi - lo.
    double lo, hi, pixel_lo, pixel_hi;
    double operator()(double v) const { return pixel_lo + (v - lo) / (hi - lo) * (pixel_hi - pixel_lo); }
    // Kept a little outside the frame, for the clip path to cut.
    double clamped(double v) const
    {
        double p = (*this)(v);
        // On a vertical map pixel_lo is the larger number, and std::clamp needs its bounds in
        // order, hence the min and max. For a frame from 74 to 512, a value that would land at 900
        // is held at 532.
        double a = std::min(pixel_lo, pixel_hi) - 20, b = std::max(pixel_lo, pixel_hi) + 20;
        return std::isfinite(p) ? std::clamp(p, a, b) : (v > 0 ? b : a);
    }
};

// Lines at most `width` pixels wide: the parts between "; " stay whole
// where they fit, others break between words.
std::vector<std::string> wrap(const std::string& text, double width, double font_size)
{
    // Two passes: the text is first cut into units that must not be broken, then the units are
    // packed greedily into lines. "a; b" gives the units "a;" and "b", which join again as "a; b"
    // when there is room.
    std::vector<std::string> units;
    std::size_t start = 0;
    // The test includes equality so that an empty text, or one ending in "; ", still yields a
    // last, empty part.
    while (start <= text.size()) {
        std::size_t end = text.find("; ", start);
        std::string part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // The search cut off the semicolon and the blank. The semicolon goes back here, and the
        // blank returns when units are joined.
        if (end != std::string::npos)
            part += ";";
        if (label_width(part, font_size) <= width) {
            units.push_back(part);
        } else {
            std::istringstream in(part);
            std::string word;
            while (in >> word)
                units.push_back(word);
        }
        if (end == std::string::npos)
            break;
        start = end + 2;
    }
    std::vector<std::string> lines;
    std::string line;
    for (const std::string& unit : units) {
        std::string candidate = line;
        if (!candidate.empty())
            candidate += ' ';
        candidate += unit;
        // A unit that starts a line is accepted whatever its width. A single word wider than the
        // limit therefore stands alone and sticks out, instead of leaving an empty line before it.
        if (!line.empty() && label_width(candidate, font_size) > width) {
            lines.push_back(line);
            line = unit;
        } else {
            line = candidate;
        }
    }
    if (!line.empty())
        lines.push_back(line);
    // Empty text still takes up one line, so a legend row without words keeps its height and its
    // key does not collide with the next row.
    if (lines.empty())
        lines.emplace_back();
    return lines;
}

// Collects the document in one stream, in the order of the calls: head first, tail last, and every
// group opened in between closed by whoever opened it. Coordinates go through px and text content
// through xml_text, but class names, colours, dash patterns, ids and extra attributes are written
// as given, so callers must pass them ready for an attribute.
class Svg {
public:
    std::ostringstream out;

    // The viewBox has the same size as the page, so one unit is one pixel at natural size. The
    // white rectangle comes first and lies under everything else.
    void head(double width, double height, const std::string& title)
    {
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" "
            << "width=\"" << px(width) << "\" height=\"" << px(height) << "\" viewBox=\"0 0 " << px(width) << " "
            << px(height) << "\" font-family=\"DejaVu Sans, Arial, sans-serif\">\n<title>" << xml_text(title)
            << "</title>\n<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    }
    void tail() { out << "</svg>\n"; }

    // A stroke width of 1 is SVG's default and is left out, which keeps grid lines short.
    void line(const char* cls, double x1, double y1, double x2, double y2, const char* stroke, double width = 1,
              const char* dash = nullptr)
    {
        out << "<line class=\"" << cls << "\" x1=\"" << px(x1) << "\" y1=\"" << px(y1) << "\" x2=\"" << px(x2)
            << "\" y2=\"" << px(y2) << "\" stroke=\"" << stroke << "\"";
        if (width != 1)
            out << " stroke-width=\"" << px(width) << "\"";
        if (dash)
            out << " stroke-dasharray=\"" << dash << "\"";
        out << "/>\n";
    }

    // The y given is the baseline of the text. Anything in extra is pasted behind the last
    // attribute and so has to begin with a blank.
    void text(const char* cls, double x, double y, const char* anchor, double size, const std::string& content,
              const char* extra = "")
    {
        out << "<text class=\"" << cls << "\" x=\"" << px(x) << "\" y=\"" << px(y) << "\" text-anchor=\"" << anchor
            << "\" font-size=\"" << px(size) << "\"" << extra << ">" << xml_text(content) << "</text>\n";
    }

    void rect(const char* cls, const Rect& r, const char* fill, const char* stroke)
    {
        out << "<rect class=\"" << cls << "\" x=\"" << px(r.x) << "\" y=\"" << px(r.y) << "\" width=\"" << px(r.w)
            << "\" height=\"" << px(r.h) << "\" fill=\"" << fill << "\" stroke=\"" << stroke << "\"/>\n";
    }

    void path(const char* cls, const std::string& d, const std::string& clip, const char* stroke, double width,
              const char* dash = nullptr, const char* fill = "none", const char* fill_opacity = nullptr)
    {
        // Callers build d point by point and may end up with none, for instance when a fitted
        // curve stays outside 0 to 1 over the whole axis. No element is written then.
        if (d.empty())
            return;
        out << "<path class=\"" << cls << "\"";
        if (!clip.empty())
            out << " clip-path=\"url(#" << clip << ")\"";
        out << " d=\"" << d << "\" fill=\"" << fill << "\"";
        if (fill_opacity)
            out << " fill-opacity=\"" << fill_opacity << "\"";
        out << " stroke=\"" << stroke << "\" stroke-width=\"" << px(width) << "\"";
        if (dash)
            out << " stroke-dasharray=\"" << dash << "\"";
        out << "/>\n";
    }

    // A path refers to this rectangle by id, so ids must not repeat within a document; draw_panel
    // adds the panel's index for that reason.
    void clip(const std::string& id, const Rect& r)
    {
        out << "<clipPath id=\"" << id << "\"><rect x=\"" << px(r.x) << "\" y=\"" << px(r.y) << "\" width=\""
            << px(r.w) << "\" height=\"" << px(r.h) << "\"/></clipPath>\n";
    }

    // Marker shapes by sample: circle, square, triangle, diamond; samples 5
    // to 8 the same shapes hollow and larger, 9 to 12 filled and smaller, so
    // that the points of two samples at one place both show.
    void marker(int shape, double x, double y, const char* colour, const char* cls = "point")
    {
        // Shape 5, the sixth sample, gives tier 1 and 5 % 4 = 1: a hollow square of radius 4.8.
        // Shape 9 gives tier 2 and the same remainder: a filled square of radius 2.4.
        const int tier = (shape / 4) % 3;
        const double r = tier == 1 ? 4.8 : tier == 2 ? 2.4 : 3.6;
        std::ostringstream filled;
        // The text for a hollow marker closes the fill attribute and opens stroke and
        // stroke-width, leaving the last quote to the code that writes the marker. All four shapes
        // can then write one fill attribute without knowing the tier.
        if (tier == 1)
            filled << "none\" stroke=\"" << colour << "\" stroke-width=\"1.6";
        else
            filled << colour;
        // The pointer colour is redirected into this string, so the string has to live until the
        // marker is written.
        const std::string fill_text = filled.str();
        colour = fill_text.c_str();
        switch (shape % 4) {
        case 0:
            out << "<circle class=\"" << cls << "\" cx=\"" << px(x) << "\" cy=\"" << px(y) << "\" r=\"" << px(r)
                << "\" fill=\"" << colour << "\"/>\n";
            break;
        case 1:
            // With a side of 1.8 r the square covers 3.24 r², close to the circle's 3.14 r², so
            // the two look equally heavy.
            out << "<rect class=\"" << cls << "\" x=\"" << px(x - r * 0.9) << "\" y=\"" << px(y - r * 0.9)
                << "\" width=\"" << px(r * 1.8) << "\" height=\"" << px(r * 1.8) << "\" fill=\"" << colour
                << "\"/>\n";
            break;
        case 2:
            out << "<path class=\"" << cls << "\" d=\"M" << px(x) << "," << px(y - r * 1.15) << " L"
                << px(x + r * 1.05) << "," << px(y + r * 0.75) << " L" << px(x - r * 1.05) << ","
                << px(y + r * 0.75) << " Z\" fill=\"" << colour << "\"/>\n";
            break;
        default:
            out << "<path class=\"" << cls << "\" d=\"M" << px(x) << "," << px(y - r * 1.2) << " L"
                << px(x + r * 1.2) << "," << px(y) << " L" << px(x) << "," << px(y + r * 1.2) << " L"
                << px(x - r * 1.2) << "," << px(y) << " Z\" fill=\"" << colour << "\"/>\n";
        }
    }

    // For groups and elements the other methods do not offer. Nothing is escaped here, so callers
    // run free text through xml_text first.
    void raw(const std::string& s) { out << s; }
};

// The analysis library's paper of a panel: its axes are the library's.
dravik3::Paper library_paper(Distribution d)
{
    // Gamma leaves the switch and is answered by the return below, which also gives the function a
    // result for a value outside the enumeration.
    switch (d) {
    case Distribution::weibull: return dravik3::Paper::weibull;
    case Distribution::normal: return dravik3::Paper::normal;
    case Distribution::lognormal: return dravik3::Paper::lognormal;
    case Distribution::loglogistic: return dravik3::Paper::loglogistic;
    case Distribution::gumbel: return dravik3::Paper::gumbel;
    case Distribution::gamma: break;
    }
    return dravik3::Paper::gamma;
}

// The probability scale of a paper (the gamma paper's at its shape).
double paper_y(Distribution d, double F, double shape)
{
    return dravik3::paper_axis(library_paper(d), F, shape);
}

// The time scale is asked of the library, like the probability scale, so that both axes of a panel
// follow one definition of the paper.
bool log_time(Distribution d)
{
    return dravik3::paper_log_time(library_paper(d));
}

// Throws when the condition does not hold. Conditions are written so that a NaN makes them false,
// and it is then refused like a value out of range.
void require(bool ok, const std::string& what)
{
    if (!ok)
        throw PlotError("cannot draw the plot: " + what);
}

// A negative colour means that the sample takes the one of its position. Both ways end below 12,
// so a requested colour 13 becomes 1 and the result can index the palette directly.
int colour_of(const PlotSample& s, std::size_t position)
{
    int c = s.colour >= 0 ? s.colour : static_cast<int>(position % palette_size);
    return c % palette_size;
}

// Where a legend row's key is drawn, and what it shows.
enum class Key { none, marker, line, band, steps, suspension, dashed, dotted, dash_dot, line_only };

// Colour is an index into the palette, already reduced. Shape matters for marker keys alone; other
// rows carry it along without using it.
struct LegendRow {
    Key key = Key::none;
    int colour = 0, shape = 0;
    std::string text;
};

// Rows in lines that fit `width`; the key sits in the first line of its row.
double legend_height(const std::vector<LegendRow>& rows, double width)
{
    // The width less 44 must match the wrapping in draw_legend, or the box would have the wrong
    // height for its text. Three lines need 3 * 16 + 12 = 60 pixels, the 12 being the space above
    // and below.
    double lines = 0;
    for (const LegendRow& r : rows)
        lines += static_cast<double>(wrap(r.text, width - 44, legend_font).size());
    return lines * legend_row + 12;
}

// The y given is the middle of the key, which fits within 28 pixels to the right of x. Dash
// patterns repeat those of the plotted lines: "6 4" for dashed, "2 3" for Kaplan-Meier bounds, "9
// 3 2 3" for a line without data.
void draw_key(Svg& svg, const LegendRow& r, double x, double y)
{
    const char* c = palette[r.colour];
    switch (r.key) {
    case Key::marker: svg.marker(r.shape, x + 14, y, c, "key-point"); break;
    case Key::line: svg.line("key-line", x + 2, y, x + 28, y, c, 2); break;
    case Key::band:
        svg.out << "<rect class=\"key-band\" x=\"" << px(x + 2) << "\" y=\"" << px(y - 5) << "\" width=\"26\" "
                << "height=\"10\" fill=\"" << c << "\" fill-opacity=\"0.18\" stroke=\"" << c
                << "\" stroke-dasharray=\"3 2\"/>\n";
        break;
    case Key::steps:
        // One step up from left to right. The clip name is empty because the legend lies outside
        // the frame and would be cut away.
        svg.path("key-steps", "M" + px(x + 2) + "," + px(y + 4) + " H" + px(x + 14) + " V" + px(y - 4) + " H" +
                                  px(x + 28),
                 "", c, 1.6);
        break;
    case Key::suspension:
        svg.path("key-suspension", "M" + px(x + 15) + "," + px(y - 5) + " L" + px(x + 19) + "," + px(y + 4) + " L" +
                                       px(x + 11) + "," + px(y + 4) + " Z",
                 "", c, 1, nullptr, "none");
        break;
    case Key::dashed: svg.line("key-line", x + 2, y, x + 28, y, c, 1.6, "6 4"); break;
    case Key::line_only: svg.line("key-line", x + 2, y, x + 28, y, c, 2.6, "9 3 2 3"); break;
    case Key::dotted: svg.line("key-line", x + 2, y, x + 28, y, c, 1.6, "2 3"); break;
    case Key::dash_dot: svg.line("key-line", x + 2, y, x + 28, y, c, 1.6, "8 3 2 3"); break;
    case Key::none: break;
    }
}

// Opens a panel: its group, the clip path of its frame, its title above the
// frame and the white frame, then the vertical grid lines with the time
// axis's labels below the frame.
void open_panel(Svg& svg, const std::string& id, const std::string& clip, const Rect& f, double top,
                const std::string& title, const AxisLayout& xaxis, const Map& X)
{
    // The group stays open when the function returns, so that the caller can add curves, markers
    // and legend to it. The caller writes the closing tag.
    svg.raw("<g class=\"panel\" id=\"panel-" + id + "\">\n");
    svg.clip(clip, f);
    svg.text("title", f.x + f.w / 2, top - 14, "middle", 15, title, " font-weight=\"bold\"");
    svg.rect("frame", f, "white", "none");
    for (const Tick& t : xaxis.ticks) {
        double x = X(t.position);
        // Ticks beyond the frame are dropped with their labels. The half pixel of tolerance keeps
        // a tick that rounding has pushed just past the edge.
        if (x < f.x - 0.5 || x > f.x + f.w + 0.5)
            continue;
        svg.line(t.major ? "grid" : "minor-grid", x, f.y, x, f.y + f.h, t.major ? "#c8c8c8" : "#ececec");
        if (!t.label.empty())
            svg.text("tick-label x", x, f.y + f.h + 15, "middle", tick_font, t.label);
    }
}

void draw_legend(Svg& svg, const std::vector<LegendRow>& rows, const Rect& box)
{
    svg.raw("<g class=\"legend\">\n");
    svg.rect("legend-box", box, "white", "#888");
    // The first baseline, 11.2 pixels below the upper padding of 6. From here y moves down by one
    // row per wrapped line, the same count that legend_height made.
    double y = box.y + 6 + legend_row * 0.7;
    for (const LegendRow& r : rows) {
        // The key is centred 4 pixels above the baseline, about the middle of the letters. Further
        // lines of the same row start at the same x as the first and have no key.
        draw_key(svg, r, box.x + 6, y - 4);
        for (const std::string& line : wrap(r.text, box.w - 44, legend_font)) {
            svg.text("legend-text", box.x + 40, y, "start", legend_font, line);
            y += legend_row;
        }
    }
    svg.raw("</g>\n");
}

// Units of a list of failures or suspensions, each with its count.
template <class Counted>
long long total(const std::vector<Counted>& items)
{
    long long n = 0;
    for (const auto& x : items)
        n += x.count;
    return n;
}

std::string plural(long long n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The first fit of the distribution is the one shown on its paper; a second one in the same sample
// is passed over. The pointer leads into the sample's own list and is valid as long as that list
// is unchanged. Null means that the sample has no such fit.
const PlotFit* fit_on(const PlotSample& s, Distribution d)
{
    for (const PlotFit& f : s.fits)
        if (f.distribution == d)
            return &f;
    return nullptr;
}

// What is settled about a panel before it is drawn. The shape comes first because the legend text
// quotes it, then the legend, then its height, which is finally replaced by the height of the
// tallest legend on the page.
struct Panel {
    Distribution paper;
    double shape = 0;      // the gamma paper's shape k
    std::string shape_of;  // whose shape it is, for the legend ("" for no gamma fit's)
    bool own_shape = false; // the one gamma fit drawn on it gave it
    std::vector<LegendRow> legend;
    double legend_h = 0;
};

// The gamma paper's shape: that of the best-ranked gamma fit drawn on it
// (the first sample's among equals), so that fit is a straight line; the
// others of other shapes are curves. "" for whose when there is none.
void gamma_paper(const std::vector<PlotSample>& samples, Panel& panel)
{
    const PlotFit* best = nullptr;
    std::size_t best_sample = 0, fits = 0;
    for (std::size_t i = 0; i < samples.size(); ++i)
        for (const PlotFit& f : samples[i].fits)
            if (f.distribution == Distribution::gamma && f.cdf && f.paper_shape > 0 && std::isfinite(f.paper_shape)) {
                // Fits without a curve or without a positive finite shape are skipped, as they can
                // neither be drawn nor give the paper its scale. The count decides later whether
                // the legend may speak of "the fit".
                ++fits;
                // Rank 0 stands for unranked and loses to any other rank; otherwise the lower rank
                // wins, and the strict comparison keeps the earlier of two equals. From ranks 0,
                // 3, 2, 2 in this order the third fit is taken.
                if (best == nullptr || (f.rank != 0 && (best->rank == 0 || f.rank < best->rank))) {
                    best = &f;
                    best_sample = i;
                }
            }
    if (best == nullptr) {
        // Without a gamma fit the paper still needs some shape. Leaving shape_of empty makes the
        // legend say that no fit supplied it.
        panel.shape = 1;
        return;
    }
    panel.shape = best->paper_shape;
    const std::string& name = samples[best_sample].name;
    panel.own_shape = fits == 1;
    // A sample without a name is called by its position counted from 1.
    panel.shape_of = "the best-ranked gamma fit (" +
                     (name.empty() ? "sample " + std::to_string(best_sample + 1) : name) +
                     (best->rank > 0 ? ", rank " + std::to_string(best->rank) : "") + ")";
}

// Legend rows of one panel, before drawing, to size the page.
std::vector<LegendRow> panel_legend(const std::vector<PlotSample>& samples, const Panel& panel,
                                    const PlotOptions& options)
{
    const Distribution d = panel.paper;
    std::vector<LegendRow> rows;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const PlotSample& s = samples[i];
        int c = colour_of(s, i);
        // Markers go by position and not by colour, so two samples given the same colour still
        // differ in shape. The drawing of the failures computes the same number.
        int shape = static_cast<int>(i % 12);
        const PlotFit* line_only = s.line_only ? fit_on(s, d) : nullptr;
        if (line_only != nullptr && line_only->cdf) {
            // A line with no data of its own (a use stress): a dashed line,
            // no marker and no count of failures.
            std::string fit_text = s.name + ": " +
                                   (line_only->title.empty() ? std::string(title_of(d)) + " fit" : line_only->title) +
                                   (line_only->method.empty() ? "" : ", " + line_only->method);
            rows.push_back({Key::line_only, c, shape, fit_text});
            continue;
        }
        // A failed count of zero or more overrides the sum over the listed failures; a negative
        // one means that the sum is to be used.
        long long nf = s.failed >= 0 ? s.failed : total(s.failures), ns = total(s.suspensions);
        std::string text = (s.name.empty() ? std::string("failures") : s.name) + ": " +
                           plural(nf, "failure", "failures");
        if (ns > 0)
            text += ", " + plural(ns, "suspension", "suspensions");
        if (!s.points_label.empty())
            text += "; " + s.points_label;
        if (s.failures.size() > all_points_up_to)
            text += " (one marker per 1.5-pixel cell)";
        rows.push_back({Key::marker, c, shape, text});
        if (ns > 0)
            rows.push_back({Key::suspension, c, shape, "suspensions, at their times along the time axis"});
        const PlotFit* f = fit_on(s, d);
        // With one sample, markers in the first colour would merge with a line in the same colour.
        // draw_panel makes the same choice for the line and the band.
        const int lc = samples.size() == 1 ? 1 : c; // a lone sample's line is drawn in the second colour
        if (f && f->cdf) {
            std::string fit_text = (f->title.empty() ? std::string(title_of(d)) + " fit" : f->title) +
                                   (f->method.empty() ? "" : ", " + f->method);
            for (const std::string& p : f->parameters)
                fit_text += "; " + p;
            rows.push_back({Key::line, lc, shape, fit_text});
            if (options.bands && !f->band.empty())
                rows.push_back({Key::band, lc, shape, f->band_label.empty() ? "confidence bounds" : f->band_label});
        } else if (f) {
            // A fit that has no curve is still mentioned, with its problem in place of parameters,
            // so that a missing line on the paper is explained.
            rows.push_back({Key::none, c, shape, std::string("no ") + title_of(d) + " fit: " + f->problem});
        }
        if (options.kaplan_meier && !s.kaplan_meier.empty()) {
            rows.push_back({Key::steps, c, shape, s.kaplan_meier_label});
            rows.push_back({Key::dotted, c, shape, "its pointwise bounds"});
        }
    }
    // Colour 6 is black, the colour in which draw_panel draws this line.
    if (d == Distribution::weibull)
        rows.push_back({Key::dashed, 6, 0, "63.2 %: unreliability at the characteristic life \xce\xb7"});
    if (d == Distribution::gumbel)
        rows.push_back({Key::dashed, 6, 0, "63.2 %: unreliability at the location \xce\xbc"});
    if (d == Distribution::gamma)
        rows.push_back({Key::none, 6, 0,
                        panel.shape_of.empty()
                            ? "gamma paper at shape k = " + number(panel.shape) + " (no gamma fit drawn to take it from)"
                        : panel.own_shape
                            ? "gamma paper at the fit's shape k = " + number(panel.shape) +
                                  ": the fit is a straight line through the origin"
                            : "gamma paper at shape k = " + number(panel.shape) + ", that of " + panel.shape_of +
                                  ", a straight line through the origin; gamma fits of other shapes are curves on it"});
    return rows;
}

// Every marker, in time order, when there are few; when there are many, one
// per cell of a grid of 1.5-pixel cells, so that the document stays small
// whatever the number and order of the points.
std::vector<std::size_t> markers_to_draw(const std::vector<double>& xs, const std::vector<double>& ys)
{
    // The result holds indexes into xs and ys, not coordinates, so the caller can find the failure
    // that belongs to a marker.
    std::vector<std::size_t> out;
    if (xs.size() <= all_points_up_to) {
        out.resize(xs.size());
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = i;
        // At equal times the point lower on the page, with the larger y, comes first and the
        // higher one is painted over it. The comparison needs numbers that are not NaN, which
        // check_sample has ensured for times and ranks.
        std::stable_sort(out.begin(), out.end(), [&](std::size_t a, std::size_t b) {
            return xs[a] < xs[b] || (xs[a] == xs[b] && ys[a] > ys[b]);
        });
        return out;
    }
    std::unordered_set<long long> taken;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        // Pixel coordinates lie within a few hundred pixels of the frame.
        auto cx = static_cast<long long>(std::floor(std::clamp(xs[i], -1e6, 1e6) / 1.5));
        // Cells are 1.5 pixels high and wide: 100.4 falls in cell 66 and 101 in cell 67. The clamp
        // bounds the cell numbers to about 666,667 either way, so the conversion to an integer
        // cannot overflow.
        auto cy = static_cast<long long>(std::floor(std::clamp(ys[i], -1e6, 1e6) / 1.5));
        // The two cell numbers become one key. The factor is larger than the whole span of cy,
        // about 1.33 million, so two different cells cannot share a key. The first point in a cell
        // is kept and later ones are dropped.
        if (taken.insert(cx * 4000003 + cy).second)
            out.push_back(i);
    }
    return out;
}

// Runs over all samples before anything is drawn, so the drawing code can sort and clamp without
// testing for NaN again.
void check_sample(const PlotSample& s)
{
    for (const RankedFailure& f : s.failures) {
        require(std::isfinite(f.time), "a failure time is not a finite number");
        // A plotting position of exactly 0 or 1 is refused, as the probability scales run to
        // infinity at 1 and most of them at 0.
        require(f.rank > 0 && f.rank < 1, "a plotting position is not between 0 and 1");
        require(f.count >= 1, "a failure count is below 1");
    }
    for (const Suspension& x : s.suspensions) {
        require(std::isfinite(x.time), "a suspension time is not a finite number");
        require(x.count >= 1, "a suspension count is below 1");
    }
    // Bounds may be 0, 1 or even beyond; they need only be finite, because draw_panel moves such
    // values to just outside the frame.
    for (const PlotFit& f : s.fits)
        for (const BandPoint& b : f.band)
            require(std::isfinite(b.time) && std::isfinite(b.lower) && std::isfinite(b.upper),
                    "a confidence bound is not a finite number");
    for (const KaplanMeierStep& k : s.kaplan_meier)
        require(std::isfinite(k.time) && std::isfinite(k.F) && std::isfinite(k.lower) && std::isfinite(k.upper),
                "a Kaplan-Meier value is not a finite number");
}

// Works in a fixed order: the range of the data, the probability axis, the time axis widened for
// the fitted curves, the two maps, and then the drawing from back to front. The offset is the left
// edge of the panel on the page and top is the upper edge of its frame. The index serves to make
// the clip id unique.
void draw_panel(Svg& svg, const std::vector<PlotSample>& samples, const PlotOptions& options, const Panel& panel,
                double offset, double top, std::size_t index)
{
    const Distribution d = panel.paper;
    const bool logx = log_time(d);
    // On a logarithmic axis a time of zero or less has no place. Such times are left out of the
    // ranges here and again of each layer drawn below.
    auto usable_time = [&](double t) { return !logx || t > 0; };
    auto tx = [&](double t) { return logx ? std::log10(t) : t; };
    auto py = [&](double F) { return paper_y(d, F, panel.shape); };

    // Ranges of the data shown on this paper.
    double tlo = INFINITY, thi = -INFINITY, Flo = 0.5, Fhi = 0.5;
    // The probabilities start at 0.5 both ways, so the axis has a range even when a sample has no
    // failures. Suspensions widen the time range alone, having no plotting position.
    for (const PlotSample& s : samples) {
        for (const RankedFailure& f : s.failures)
            if (usable_time(f.time)) {
                tlo = std::min(tlo, f.time);
                thi = std::max(thi, f.time);
                Flo = std::min(Flo, f.rank);
                Fhi = std::max(Fhi, f.rank);
            }
        for (const Suspension& x : s.suspensions)
            if (usable_time(x.time)) {
                tlo = std::min(tlo, x.time);
                thi = std::max(thi, x.time);
            }
        // Limits that are not finite are passed over, so a sample can leave either one unset in
        // that way.
        for (double t : {s.time_lo, s.time_hi})
            if (std::isfinite(t) && usable_time(t)) {
                tlo = std::min(tlo, t);
                thi = std::max(thi, t);
            }
        if (options.kaplan_meier)
            for (const KaplanMeierStep& k : s.kaplan_meier)
                if (usable_time(k.time)) {
                    tlo = std::min(tlo, k.time);
                    thi = std::max(thi, k.time);
                    // Levels of exactly 0 or 1 do not stretch the axis; their steps are later
                    // drawn at the edge of the frame.
                    if (k.F > 0 && k.F < 1) {
                        Flo = std::min(Flo, k.F);
                        Fhi = std::max(Fhi, k.F);
                    }
                }
    }
    // The ends start at plus and minus infinity and are in order once a single time has been
    // taken, so the test fails only when there was none. One time alone, with both ends equal, is
    // accepted.
    require(tlo <= thi, logx ? "no positive time to place on a log scale" : "no time to place");

    const Rect frame{offset + frame_left, top, panel_width - frame_left - frame_right, frame_height};
    // The gamma paper's quantile grows about linearly with the time in the
    // upper tail, which a linear time axis cannot shorten: it reaches 90 %
    // (or the points) rather than 99 %.
    AxisLayout yaxis = probability_axis(Flo, Fhi, py, frame.h, tick_font, d == Distribution::gamma ? 0.9 : 0.99);

    // Where the fitted lines cross the paper, to widen the time axis towards.
    double want_lo = tlo, want_hi = thi;
    {
        double a = tx(tlo), b = tx(thi);
        // How far to look for the curves beyond the data: one decade on each side of a log axis,
        // half the data's span on a linear one. When all times are equal the span is zero and a
        // millionth of the time takes its place.
        double ext = logx ? 1.0 : std::max((b - a) / 2, std::fabs(a) * 1e-6);
        for (const PlotSample& s : samples) {
            const PlotFit* f = fit_on(s, d);
            if (!f || !f->cdf)
                continue;
            for (std::size_t i = 0; i <= curve_steps; ++i) {
                double u = (a - ext) + (b - a + 2 * ext) * static_cast<double>(i) / curve_steps;
                double t = logx ? std::pow(10.0, u) : u;
                double F = f->cdf(t);
                // Written as a negation so that a NaN from the curve is skipped too.
                if (!(F > 0 && F < 1))
                    continue;
                double y = py(F);
                // A point of the curve counts only while it is within the height of the paper.
                // Where the line has left through the top or bottom, it gives no reason for a
                // longer time axis.
                if (y >= yaxis.lo && y <= yaxis.hi) {
                    want_lo = std::min(want_lo, t);
                    want_hi = std::max(want_hi, t);
                }
            }
        }
    }
    // Both functions take plain times, first those of the data and then the range wanted for the
    // curves. On log paper the resulting axis runs in powers of ten, which is why positions go
    // through tx and curve times come back through pow.
    AxisLayout xaxis = logx ? log_time_axis(tlo, thi, want_lo, want_hi, frame.w, tick_font)
                            : linear_time_axis(tlo, thi, want_lo, want_hi, frame.w, tick_font);
    const Map X{xaxis.lo, xaxis.hi, frame.x, frame.x + frame.w};
    // The bottom of the frame is given first, so higher probabilities lie higher on the page.
    const Map Y{yaxis.lo, yaxis.hi, frame.y + frame.h, frame.y};
    // The index keeps ids apart when the same paper is asked for twice.
    const std::string clip = std::string("clip-") + name_of(d) + "-" + std::to_string(index);

    open_panel(svg, name_of(d), clip, frame, top,
               title_of(d) + std::string(" probability plot") +
                   (d == Distribution::gamma ? " (shape k = " + number(panel.shape) + ")" : ""),
               xaxis, X);

    // Horizontal grid and its labels.
    for (const Tick& t : yaxis.ticks) {
        double y = Y(t.position);
        svg.line("grid", frame.x, y, frame.x + frame.w, y, "#d8d8d8");
        if (!t.label.empty())
            svg.text("tick-label y", frame.x - 6, y + 4, "end", tick_font, t.label);
    }
    if (d == Distribution::weibull || d == Distribution::gumbel) {
        // 1 - 1/e = 0.632 is the probability at which a Weibull distribution reaches its
        // characteristic life whatever its shape, and a Gumbel distribution of smallest values its
        // location. The point where a fitted line crosses this level can be read off as that
        // parameter.
        double y = Y(py(1 - std::exp(-1.0)));
        svg.line("characteristic-life", frame.x, y, frame.x + frame.w, y, palette[6], 1, "6 4");
        svg.text("tick-label y right", frame.x + frame.w + 4, y + 4, "start", tick_font, "63.2");
    }
    // The border comes after the grid so that grid lines do not run over it, and without a fill so
    // that it does not hide them.
    svg.rect("frame-border", frame, "none", "#333");
    svg.text("axis-label x", frame.x + frame.w / 2, frame.y + frame.h + 34, "middle", 13,
             options.time_label + (logx ? " (log scale)" : ""));
    // The label is moved to its place and then turned about that point. Svg::text has no such
    // transform, so the element is written out and its text escaped here.
    svg.raw("<text class=\"axis-label y\" transform=\"translate(" + px(offset + 18) + "," +
            px(frame.y + frame.h / 2) + ") rotate(-90)\" text-anchor=\"middle\" font-size=\"13\">" +
            xml_text("Unreliability F(t) (%)") + "</text>\n");

    // Within a sample the layers go from back to front: band, fitted line, Kaplan-Meier steps,
    // suspensions and finally the failures, so that its markers stay visible on its lines.
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const PlotSample& s = samples[i];
        const char* colour = palette[colour_of(s, i)];
        // Has to agree with the line colour chosen in panel_legend.
        const char* line_colour = samples.size() == 1 ? palette[1] : colour;
        const PlotFit* f = fit_on(s, d);

        // Confidence band: the upper bound forward, the lower back.
        if (f && f->cdf && options.bands && !f->band.empty()) {
            // The samples are constant and a band may come in any order, so a copy is sorted.
            // Unsorted points would make the outline cross itself.
            std::vector<BandPoint> band = f->band;
            std::stable_sort(band.begin(), band.end(),
                             [](const BandPoint& a, const BandPoint& b) { return a.time < b.time; });
            std::string area, upper, lower;
            auto y_of = [&](double F) {
                // Bounds at or beyond 0 and 1 have no finite place on most papers. They are set
                // one axis unit past the end of the axis and then held to at most 20 pixels
                // outside the frame, where the clip path cuts them off.
                return F >= 1 ? Y.clamped(yaxis.hi + 1) : F <= 0 ? Y.clamped(yaxis.lo - 1) : Y.clamped(py(F));
            };
            for (const BandPoint& b : band) {
                if (!usable_time(b.time))
                    continue;
                std::string x = px(X.clamped(tx(b.time))) + ",";
                upper += (upper.empty() ? "M" : " L") + x + px(y_of(b.upper));
                lower += (lower.empty() ? "M" : " L") + x + px(y_of(b.lower));
            }
            // The outline runs along the upper bound in time order and back along the lower one.
            // With upper points A, B and lower points a, b the path is A, B, b, a, closed by Z.
            area = upper;
            for (auto it = band.rbegin(); it != band.rend(); ++it)
                if (usable_time(it->time))
                    area += " L" + px(X.clamped(tx(it->time))) + "," + px(y_of(it->lower));
            if (!area.empty()) {
                svg.path("band", area + " Z", clip, "none", 0, nullptr, line_colour, "0.16");
                svg.path("band-edge", upper, clip, line_colour, 1, "3 2");
                svg.path("band-edge", lower, clip, line_colour, 1, "3 2");
            }
        }

        // The fitted line, sampled across the time axis.
        if (f && f->cdf) {
            std::string d_path;
            // Tells whether the next point continues a line. After a gap, where the curve is at 0
            // or 1 or not a number, the path starts afresh with M instead of bridging the gap with
            // a straight segment.
            bool pen_down = false;
            for (std::size_t k = 0; k <= curve_steps; ++k) {
                // The steps are equal in axis units, so on a log axis they are equal in the
                // logarithm and evenly spaced on the page.
                double u = xaxis.lo + (xaxis.hi - xaxis.lo) * static_cast<double>(k) / curve_steps;
                double F = f->cdf(logx ? std::pow(10.0, u) : u);
                if (!(F > 0 && F < 1) || !std::isfinite(py(F))) {
                    pen_down = false;
                    continue;
                }
                d_path += (pen_down ? " L" : (d_path.empty() ? "M" : " M")) + px(X(u)) + "," + px(Y.clamped(py(F)));
                pen_down = true;
            }
            if (s.line_only)
                svg.path("fit-line", d_path, clip, line_colour, 2.6, "9 3 2 3");
            else
                svg.path("fit-line", d_path, clip, line_colour, 2);
        }

        // Kaplan-Meier steps and their bounds.
        if (options.kaplan_meier && !s.kaplan_meier.empty()) {
            // Sorted in a copy for the same reason as the band: the steps are joined in time
            // order.
            std::vector<KaplanMeierStep> km = s.kaplan_meier;
            std::stable_sort(km.begin(), km.end(),
                             [](const KaplanMeierStep& a, const KaplanMeierStep& b) { return a.time < b.time; });
            auto yF = [&](double F) {
                return F <= 0 ? Y.clamped(yaxis.lo - 1) : F >= 1 ? Y.clamped(yaxis.hi + 1) : Y.clamped(py(F));
            };
            // Three passes over the same steps: the estimate, its lower bound and its upper bound,
            // each giving one path.
            for (int which = 0; which < 3; ++which) {
                // The steps that fall within half a pixel of each other are
                // drawn as one vertical run (from the first to the lowest,
                // the highest and the last level among them), so that the
                // path never holds more points than the plot has pixels.
                std::string path;
                bool open = false;
                // The state of the run being gathered: its half-pixel number, the x of its first
                // step, the extremes and the last of its levels. These are pixels, so low is the
                // smaller y and the higher place on the page.
                double bucket = 0, x0 = 0, low = 0, high = 0, last = 0;
                std::size_t in_bucket = 0;
                auto flush = [&]() {
                    if (!open)
                        return;
                    const std::string x = px(x0);
                    if (path.empty()) {
                        path = "M" + x + "," + px(last);
                    } else {
                        // A horizontal stretch keeps the previous level up to the new time, then a
                        // vertical one goes to the new level. Steps at (100, 300) and (120, 280)
                        // give "M100,300 H120 V280".
                        path += " H" + x;
                        // A run of one step has no extremes to show beyond its last level.
                        if (in_bucket > 1)
                            path += " V" + px(low) + " V" + px(high);
                        path += " V" + px(last);
                    }
                    open = false;
                };
                for (const KaplanMeierStep& k : km) {
                    if (!usable_time(k.time))
                        continue;
                    const double F = which == 0 ? k.F : which == 1 ? k.lower : k.upper;
                    const double x = X.clamped(tx(k.time)), y = yF(F);
                    // Doubling x before rounding down makes the runs half a pixel wide: 100.3
                    // gives 200 and 100.6 gives 201.
                    const double b = std::floor(x * 2);
                    // The test for an empty path makes the second step write out the first one by
                    // itself. The path then begins at the level of the first step, and merging
                    // starts with the second.
                    if (!open || b != bucket || path.empty()) {
                        flush();
                        open = true;
                        bucket = b;
                        x0 = x;
                        low = high = y;
                        in_bucket = 0;
                    }
                    low = std::min(low, y);
                    high = std::max(high, y);
                    last = y;
                    ++in_bucket;
                }
                // The loop writes a run when the next one begins, so the last run is still waiting
                // here. The final level is then carried on to the right edge of the frame.
                flush();
                if (!path.empty())
                    path += " H" + px(frame.x + frame.w);
                svg.path(which == 0 ? "km" : "km-bound", path, clip, colour, which == 0 ? 1.6 : 1,
                         which == 0 ? nullptr : "2 3");
            }
        }

        // Suspensions: open triangles standing on the time axis.
        {
            std::vector<Suspension> marks;
            for (const Suspension& x : s.suspensions)
                if (usable_time(x.time))
                    marks.push_back(x);
            std::stable_sort(marks.begin(), marks.end(),
                             [](const Suspension& a, const Suspension& b) { return a.time < b.time; });
            svg.raw(std::string("<g class=\"suspensions\" stroke=\"") + colour + "\" fill=\"none\">\n");
            double last = -INFINITY;
            // Sample 0 stands 2 pixels above the axis, and the next ones 7 pixels higher each, so
            // that suspensions of different samples at one time can be told apart.
            const double base = frame.y + frame.h - 2 - 7.0 * static_cast<double>(i);
            std::size_t shown = 0;
            for (const Suspension& x : marks) {
                double xp = X(tx(x.time));
                // Marks less than a pixel from the last one drawn are skipped. Comparing with that
                // one is enough because the marks are sorted by time.
                if (xp - last < 1.0)
                    continue;
                last = xp;
                ++shown;
                svg.raw("<path class=\"suspension\" d=\"M" + px(xp) + "," + px(base - 8) + " L" + px(xp + 3.5) +
                        "," + px(base) + " L" + px(xp - 3.5) + "," + px(base) + " Z\"/>\n");
            }
            svg.raw("</g>\n");
            // Multiplicities are written beside the marks while there are few enough to read. A
            // mark skipped above for lack of room still has its count written.
            if (marks.size() <= 60)
                for (const Suspension& x : marks)
                    if (x.count > 1)
                        svg.text("count", X(tx(x.time)) + 4, base - 9, "start", 9,
                                 "\xc3\x97" + std::to_string(x.count), (std::string(" fill=\"") + colour + "\"").c_str());
        }

        // Failures at their plotting positions.
        std::vector<double> xs, ys;
        // Failures that cannot be placed are left out of xs and ys, so positions there differ from
        // those in the sample. This list leads back to the original failure for its time, rank and
        // count.
        std::vector<std::size_t> source;
        for (std::size_t k = 0; k < s.failures.size(); ++k)
            if (usable_time(s.failures[k].time)) {
                xs.push_back(X(tx(s.failures[k].time)));
                ys.push_back(Y(py(s.failures[k].rank)));
                source.push_back(k);
            }
        std::vector<std::size_t> drawn = markers_to_draw(xs, ys);
        svg.raw(std::string("<g class=\"points sample-") + std::to_string(i) + "\">\n");
        // Each marker carries its time and plotting position, shown on
        // hovering over it where the SVG is viewed.
        for (std::size_t k : drawn) {
            const RankedFailure& f = s.failures[source[k]];
            // SVG viewers show a title element as a tooltip for its group. The rank is given in
            // percent, so 0.5 reads "F = 50 %".
            svg.raw("<g class=\"point-at\"><title>" +
                    xml_text("time " + number(f.time) + ", F = " + number(100 * f.rank) + " %" +
                             (f.count > 1 ? " (\xc3\x97" + std::to_string(f.count) + ")" : std::string())) +
                    "</title>");
            svg.marker(static_cast<int>(i % 12), xs[k], ys[k], colour);
            svg.raw("</g>\n");
        }
        svg.raw("</g>\n");
        // Beyond 300 markers the multiplicities would cover the plot; they can still be read from
        // the tooltips.
        if (drawn.size() <= 300)
            for (std::size_t k : drawn)
                if (s.failures[source[k]].count > 1)
                    svg.text("count", xs[k] + 6, ys[k] - 5, "start", 9,
                             "\xc3\x97" + std::to_string(s.failures[source[k]].count),
                             (std::string(" fill=\"") + colour + "\"").c_str());
    }

    // Legend below the plotting area.
    draw_legend(svg, panel.legend, Rect{offset + 12, frame.y + frame.h + 46, panel_width - 24, panel.legend_h});
    // Closes the panel group that open_panel left open.
    svg.raw("</g>\n");
}

} // namespace

// Takes any integer. The remainder of a negative number is negative in C++, so the size is added
// and the remainder taken again: -1 gives 11, the last colour.
const char* plot_colour(int index)
{
    return palette[((index % palette_size) + palette_size) % palette_size];
}

// Makes arbitrary bytes fit for XML text and for quoted attributes. The input is read as UTF-8 one
// sequence at a time; what is not valid is replaced by U+FFFD, so the document stays well-formed
// whatever the labels contain.
std::string xml_text(std::string_view text)
{
    static const char replacement[] = "\xef\xbf\xbd";
    std::string out;
    out.reserve(text.size());
    // Read as unsigned, because plain char may be signed and bytes from 0x80 up would then compare
    // as negative.
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        unsigned char c = p[i];
        if (c < 0x80) {
            switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            // Line breaks and tabs become blanks, as a label is drawn on one line.
            case '\t':
            case '\n':
            case '\r': out += ' '; break;
            default:
                // XML 1.0 does not allow the remaining control characters below 0x20, even
                // escaped. DEL is allowed but has no visible form, and it is replaced as well.
                if (c < 0x20 || c == 0x7F)
                    out += replacement;
                else
                    out += static_cast<char>(c);
            }
            ++i;
            continue;
        }
        // A well-formed UTF-8 sequence (no overlong forms, no surrogates,
        // nothing above U+10FFFF), else one replacement per bad byte.
        std::size_t len = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c <= 0xDF ? 2 : 0;
        // The test for three bytes above takes all values from 0xE0 up that are not four-byte
        // leads, so 0xF5 to 0xFF arrive here with length 3.
        if (c > 0xF4)
            len = 0;
        // A sequence cut off by the end of the text is invalid, and testing this first keeps the
        // loop below within the buffer.
        bool ok = len > 0 && i + len <= n;
        std::uint32_t cp = 0;
        if (ok) {
            // The mask keeps the payload bits of the lead byte, and each following byte adds six.
            // E2 82 AC gives 2, then 0x82, then 0x20AC, the euro sign.
            cp = c & (len == 2 ? 0x1Fu : len == 3 ? 0x0Fu : 0x07u);
            for (std::size_t k = 1; k < len; ++k) {
                if ((p[i + k] & 0xC0) != 0x80) {
                    ok = false;
                    break;
                }
                cp = (cp << 6) | (p[i + k] & 0x3Fu);
            }
        }
        if (ok) {
            // The smallest code point that needs this many bytes. E0 80 80 decodes to 0, which is
            // below 0x800, and is refused as overlong.
            std::uint32_t min = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
            ok = cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        }
        if (!ok) {
            out += replacement;
            // Advances by one byte and not by the supposed length, so a valid character right
            // after a broken lead byte is kept.
            ++i;
            continue;
        }
        // C1 controls and the two non-characters XML does not allow.
        if ((cp >= 0x80 && cp <= 0x9F) || cp == 0xFFFE || cp == 0xFFFF)
            out += replacement;
        else
            out.append(text.substr(i, len));
        i += len;
    }
    return out;
}

// Checks the samples, settles the papers, composes the legends, fixes the page size and only then
// writes. The order matters because the head of the document already states the height.
std::string probability_plot_svg(const std::vector<PlotSample>& samples, const PlotOptions& options)
{
    require(!samples.empty(), "no sample to plot");
    for (const PlotSample& s : samples)
        check_sample(s);
    std::vector<Distribution> papers = options.papers;
    // When no papers are asked for, there is one for each distribution fitted, in the order in
    // which the fits first mention them. With no fits at all a Weibull paper shows the points
    // alone.
    if (papers.empty())
        for (const PlotSample& s : samples)
            for (const PlotFit& f : s.fits)
                if (std::find(papers.begin(), papers.end(), f.distribution) == papers.end())
                    papers.push_back(f.distribution);
    if (papers.empty())
        papers.push_back(Distribution::weibull);

    std::vector<Panel> panels;
    double legend_h = 0;
    for (Distribution d : papers) {
        Panel p{d, 0, "", false, {}, 0};
        // Has to come before the legend, which quotes the shape and says whose it is.
        if (d == Distribution::gamma)
            gamma_paper(samples, p);
        p.legend = panel_legend(samples, p, options);
        // The width is that of the legend box in draw_panel; the two must stay equal for the
        // measured height to fit.
        p.legend_h = legend_height(p.legend, panel_width - 24);
        legend_h = std::max(legend_h, p.legend_h);
        panels.push_back(p);
    }
    const double width = panel_width * static_cast<double>(panels.size());
    std::vector<std::string> title = wrap(options.title, width - 24, 13);
    // A title of one line puts the frame at 22 + 17 + 28 = 67. With a legend of 60 pixels the page
    // is then 67 + 400 + 46 + 60 + 12 = 585 high, where the 46 holds the tick labels and the axis
    // label.
    const double top = 22 + 17.0 * static_cast<double>(title.size()) + 28;
    const double height = top + frame_height + 46 + legend_h + 12;

    Svg svg;
    svg.head(width, height, options.title);
    for (std::size_t i = 0; i < title.size(); ++i)
        svg.text("caption", 12, 20 + 17.0 * static_cast<double>(i), "start", 13, title[i], " fill=\"#333\"");
    for (std::size_t i = 0; i < panels.size(); ++i) {
        Panel p = panels[i];
        // All panels get the height of the tallest legend, so that their boxes end on one line.
        p.legend_h = legend_h;
        draw_panel(svg, samples, options, p, panel_width * static_cast<double>(i), top, i);
    }
    svg.tail();
    return svg.out.str();
}

// The sign is written as an operator and the slope without it: intercept 2 and slope -0.3 give "ln
// MTBFc = 2 - 0.3 ln T" rather than "+ -0.3".
std::string duane_equation(double intercept, double slope)
{
    return "ln MTBFc = " + number(intercept) + (std::signbit(slope) ? " - " : " + ") + number(std::fabs(slope)) +
           " ln T";
}

// Draws on two logarithmic axes, so all times and MTBFs must be positive. The upper ends of the
// ranges can therefore start at 0.
std::string growth_plot_svg(const GrowthPlot& g)
{
    require(!g.points.empty(), "no growth point to plot");
    double tlo = INFINITY, thi = 0, mlo = INFINITY, mhi = 0;
    for (const GrowthPoint& p : g.points) {
        require(std::isfinite(p.time) && p.time > 0, "a cumulative time is not a positive finite number");
        require(std::isfinite(p.mtbf) && p.mtbf > 0, "a cumulative MTBF is not a positive finite number");
        tlo = std::min(tlo, p.time);
        thi = std::max(thi, p.time);
        mlo = std::min(mlo, p.mtbf);
        mhi = std::max(mhi, p.mtbf);
    }
    const double width = 640;
    // Serves for its width and height, which the axes need. Its y is 0 because the top of the
    // frame is known only after the title has been wrapped; f below is the frame that is drawn.
    const Rect frame{80, 0, width - 80 - 30, frame_height};
    // An end time beyond the last point lengthens the axis. An earlier one, or one that is not
    // finite, changes nothing.
    if (std::isfinite(g.time_end) && g.time_end > thi)
        thi = g.time_end;
    AxisLayout xaxis = log_time_axis(tlo, thi, tlo, thi, frame.w, tick_font);

    // The curves widen the MTBF axis, by at most a decade beyond the points.
    const std::function<double(double)>* curves[] = {&g.duane, &g.crow_cumulative, &g.crow_instantaneous};
    double want_lo = mlo, want_hi = mhi;
    for (const auto* c : curves) {
        if (!*c)
            continue;
        // A coarse pass of 25 points is enough to find the range of the curves; the drawing uses
        // the finer step.
        for (std::size_t k = 0; k <= 24; ++k) {
            double u = xaxis.lo + (xaxis.hi - xaxis.lo) * static_cast<double>(k) / 24;
            double m = (*c)(std::pow(10.0, u));
            if (std::isfinite(m) && m > 0) {
                // With a lowest point of 50, a curve that falls to 2 counts as 5. A steep fit can
                // then not squeeze the points into a small part of the frame.
                want_lo = std::min(want_lo, std::max(m, mlo / 10));
                want_hi = std::max(want_hi, std::min(m, mhi * 10));
            }
        }
    }
    AxisLayout yaxis = log_time_axis(mlo, mhi, want_lo, want_hi, frame.h, tick_font, true);

    std::vector<LegendRow> rows;
    rows.push_back({Key::marker, 0, 0,
                    g.grouped ? "cumulative MTBF at the end of each interval (failures in it beside)"
                              : "cumulative MTBF at each failure"});
    if (g.duane)
        rows.push_back({Key::line, 1, 0, "Duane line" + (g.duane_label.empty() ? "" : ": " + g.duane_label)});
    if (g.crow_cumulative)
        rows.push_back({Key::dashed, 2, 0, g.crow_label + " cumulative MTBF"});
    if (g.crow_instantaneous)
        rows.push_back({Key::dash_dot, 3, 0, g.crow_label + " instantaneous MTBF"});
    for (const std::string& p : g.parameters)
        rows.push_back({Key::none, 0, 0, p});
    // Needs the finished rows, and the page height below needs the result.
    const double lh = legend_height(rows, width - 24);

    std::vector<std::string> title = wrap(g.title, width - 24, 13);
    const double top = 22 + 17.0 * static_cast<double>(title.size()) + 28;
    const Rect f{frame.x, top, frame.w, frame.h};
    const double height = top + frame_height + 46 + lh + 12;
    const Map X{xaxis.lo, xaxis.hi, f.x, f.x + f.w};
    const Map Y{yaxis.lo, yaxis.hi, f.y + f.h, f.y};

    Svg svg;
    svg.head(width, height, g.title);
    for (std::size_t i = 0; i < title.size(); ++i)
        svg.text("caption", 12, 20 + 17.0 * static_cast<double>(i), "start", 13, title[i], " fill=\"#333\"");
    open_panel(svg, "duane", "clip-duane", f, top, "Reliability growth (Duane plot)", xaxis, X);
    for (const Tick& t : yaxis.ticks) {
        double y = Y(t.position);
        if (y < f.y - 0.5 || y > f.y + f.h + 0.5)
            continue;
        svg.line(t.major ? "grid" : "minor-grid", f.x, y, f.x + f.w, y, t.major ? "#c8c8c8" : "#ececec");
        if (!t.label.empty())
            svg.text("tick-label y", f.x - 6, y + 4, "end", tick_font, t.label);
    }
    svg.rect("frame-border", f, "none", "#333");
    svg.text("axis-label x", f.x + f.w / 2, f.y + f.h + 34, "middle", 13, g.time_label + " (log scale)");
    svg.raw("<text class=\"axis-label y\" transform=\"translate(20," + px(f.y + f.h / 2) +
            ") rotate(-90)\" text-anchor=\"middle\" font-size=\"13\">Cumulative MTBF (log scale)</text>\n");

    const char* classes[] = {"fit-line", "crow-cumulative", "crow-instantaneous"};
    const char* dashes[] = {nullptr, "6 4", "8 3 2 3"};
    for (int c = 0; c < 3; ++c) {
        if (!*curves[c])
            continue;
        std::string d;
        bool pen_down = false;
        for (std::size_t k = 0; k <= curve_steps; ++k) {
            double u = xaxis.lo + (xaxis.hi - xaxis.lo) * static_cast<double>(k) / curve_steps;
            double m = (*curves[c])(std::pow(10.0, u));
            if (!(std::isfinite(m) && m > 0)) {
                pen_down = false;
                continue;
            }
            // The axis is in powers of ten, hence the logarithm of the MTBF. The curve was allowed
            // one decade beyond the points when the axis was laid out, so the rest is clamped and
            // cut by the clip path.
            d += (pen_down ? " L" : (d.empty() ? "M" : " M")) + px(X(u)) + "," + px(Y.clamped(std::log10(m)));
            pen_down = true;
        }
        svg.path(classes[c], d, "clip-duane", palette[c + 1], c == 0 ? 2 : 1.6, dashes[c]);
    }
    svg.raw(std::string("<g class=\"points\">\n"));
    // After the curves, so that the points lie on top of them.
    for (const GrowthPoint& p : g.points)
        svg.marker(0, X(std::log10(p.time)), Y(std::log10(p.mtbf)), palette[0]);
    svg.raw("</g>\n");
    // In grouped data a point stands for an interval, and the number beside it tells how many
    // failures fell in it.
    if (g.grouped && g.points.size() <= 300)
        for (const GrowthPoint& p : g.points) {
            svg.text("count", X(std::log10(p.time)) + 6, Y(std::log10(p.mtbf)) - 5, "start", 9,
                     std::to_string(p.failures), " fill=\"#0072B2\"");
        }
    draw_legend(svg, rows, Rect{12, f.y + f.h + 46, width - 24, lh});
    svg.raw("</g>\n");
    svg.tail();
    return svg.out.str();
}

// --- the growth fit's plot ---------------------------------------------------

std::vector<GrowthPoint> cumulative_mtbf_points(const std::vector<double>& times)
{
    // The qualified name calls the library's function, which returns plain numbers; the loop pairs
    // them with the times by position. Each point counts as one failure. An empty list gives no
    // points, which growth_plot_svg then refuses.
    const std::vector<double> mtbf = dravik3::cumulative_mtbf_points(times);
    std::vector<GrowthPoint> points;
    points.reserve(times.size());
    for (std::size_t i = 0; i < times.size(); ++i)
        points.push_back({times[i], mtbf[i], 1});
    return points;
}

void set_duane_line(GrowthPlot& plot, const dravik3::DuaneFit& fit, bool with_instantaneous)
{
    // The curves are kept in the plot and called after this function has returned, so they cannot
    // refer to the caller's fit. Both share one copy of it, which lives as long as either function
    // does.
    auto line = std::make_shared<const dravik3::DuaneFit>(fit);
    plot.duane = [line](double T) { return line->cumulative_mtbf_at(T); };
    plot.duane_label = duane_equation(fit.intercept, fit.slope);
    // The instantaneous MTBF of a Duane line is the cumulative one divided by 1 - slope, which is
    // positive only for a slope below 1. The curve borrows the crow fields and sets their label to
    // "Duane", so a later call of set_crow_curves replaces it.
    if (with_instantaneous && fit.slope < 1) {
        plot.crow_instantaneous = [line](double T) { return line->instantaneous_mtbf_at(T); };
        plot.crow_label = "Duane";
    }
}

// The two parameters are captured by value, so the curves do not depend on the caller's variables.
// Both curves and the label are overwritten together, which keeps the legend's wording in step
// with what is drawn.
void set_crow_curves(GrowthPlot& plot, double lambda, double beta)
{
    plot.crow_cumulative = [lambda, beta](double t) { return dravik3::power_law_values(lambda, beta, t).cumulative_mtbf; };
    plot.crow_instantaneous = [lambda, beta](double t) {
        return dravik3::power_law_values(lambda, beta, t).instantaneous_mtbf;
    };
    plot.crow_label = "Crow-AMSAA";
}

} // namespace dravik3_tool
