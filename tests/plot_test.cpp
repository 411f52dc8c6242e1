// The plots' axes as functions on a table of ranges, and the drawn SVG's
// geometry: labels apart, legends clear of the points, text safe for XML.
#include "axes.h"
#include "plot.h"
#include "plot_cases.h"
#include "png.h"

#include <gtest/gtest.h>

#include <Dravik3DLL.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace dravik3_tool;

// A pair of bounds with no unit of its own: the time-axis tests read it as times, the
// probability-axis test as ranks F between 0 and 1.
struct Range {
    double lo, hi;
};

// Data ranges an axis must show: ordinary, narrow, wide, extreme, equal
// to many digits, and the values that once made the tick loops endless.
const Range time_ranges[] = {
    {17.88, 173.4},     {110, 149},       {0.5, 45000},         {1, 10},
    {3, 3},             {1e-300, 1e300},  {1.0000000000000002, 1.0000000000000004},
    {4294967297, 4294967297.5},           {0.001, 0.0013},      {1e-9, 1e9},
    {99990, 100010},    {5e-300, 1e-299}, {12345678, 87654321}, {2.2250738585072014e-308, 1.7976931348623157e308},
};

// The table of plots, made once: the 10^5-point case takes a while.
const std::vector<plot_cases::Case>& cases()
{
    // Built on the first call and then shared by reference, so each later test reads the same
    // vector and none pays for the drawing again.
    static const std::vector<plot_cases::Case> all = plot_cases::all_cases();
    return all;
}

// One label's centre and length in pixels along its axis. One dimension is enough, because only
// labels of the same axis are compared.
struct Placed {
    double centre, extent;
};

// Pixel boxes of the labelled ticks along `pixels`.
std::vector<Placed> label_boxes(const AxisLayout& a, double pixels, bool vertical)
{
    // A tick's position is in the axis's own units (log10 of time on a log axis), so it is scaled
    // by its share of lo to hi: position 2 on an axis from 1 to 3 over 600 px lands at 300.
    // Sideways a label takes the width of its text; upwards it takes one line height, 11 * 1.15 =
    // 12.65 px, whatever the text. The 11 must stay equal to the font size the tests pass to the
    // axis functions.
    std::vector<Placed> boxes;
    for (const Tick& t : a.ticks)
        if (!t.label.empty())
            boxes.push_back({(t.position - a.lo) / (a.hi - a.lo) * pixels,
                             vertical ? 11 * 1.15 : label_width(t.label, 11)});
    return boxes;
}

void expect_apart(const std::vector<Placed>& boxes, const std::string& where)
{
    // Compares each pair, not just neighbours, so the result does not depend on the order of the
    // ticks. Labels 20 and 30 px long need centres at least 25 px apart; exactly 25, just
    // touching, passes.
    for (std::size_t i = 0; i < boxes.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_GE(std::fabs(boxes[i].centre - boxes[j].centre), (boxes[i].extent + boxes[j].extent) / 2)
                << where << ": labels " << i << " and " << j << " overlap";
}

void expect_ticks_within(const AxisLayout& a, const std::string& where)
{
    // A finite, non-empty span is also what label_boxes needs, since it divides by hi - lo.
    EXPECT_TRUE(std::isfinite(a.lo) && std::isfinite(a.hi) && a.lo < a.hi) << where;
    EXPECT_LE(a.ticks.size(), 1000u) << where;
    for (const Tick& t : a.ticks) {
        // The slack is relative to the bound, to forgive rounding: at a bound of 110 it is 1.1e-7.
        // At a bound of 0 it vanishes, and the tick must not pass the bound at all.
        EXPECT_GE(t.position, a.lo - 1e-9 * std::fabs(a.lo)) << where << " tick " << t.value;
        EXPECT_LE(t.position, a.hi + 1e-9 * std::fabs(a.hi)) << where << " tick " << t.value;
    }
}

// Distinct labels: two ticks with the same text say nothing.
void expect_distinct(const AxisLayout& a, const std::string& where)
{
    // Unlabelled ticks are left out, as their empty texts would count as repeats of each other.
    std::vector<std::string> seen;
    for (const Tick& t : a.ticks)
        if (!t.label.empty()) {
            EXPECT_EQ(std::count(seen.begin(), seen.end(), t.label), 0) << where << ": label " << t.label << " twice";
            seen.push_back(t.label);
        }
}

TEST(PlotAxes, LogTimeAxisLabelsApartInsideAndAtLeastThreeOnTheData)
{
    for (const Range& r : time_ranges)
        for (double pixels : {438.0, 250.0, 900.0}) {
            // std::to_string writes six decimals, so 1e-300 shows as 0.000000 in a failure
            // message; look the range up in the table by its other bound.
            const std::string where = "log [" + std::to_string(r.lo) + ", " + std::to_string(r.hi) + "] over " +
                                      std::to_string(pixels) + " px";
            // The same two bounds are given twice, so the axis is asked to show just the data.
            AxisLayout a = log_time_axis(r.lo, r.hi, r.lo, r.hi, pixels, 11);
            expect_ticks_within(a, where);
            expect_apart(label_boxes(a, pixels, false), where);
            expect_distinct(a, where);
            // Equal data have no range to hold labels; the axis around them does.
            if (r.hi > r.lo * 1.0001) {
                // The factor 1.0001 decides which ranges count as equal. {99990, 100010} is just
                // wide enough, as 99990 * 1.0001 = 99999.999, and must have three labels;
                // {4294967297, 4294967297.5} is not and goes to the other branch.
                EXPECT_GE(a.labels_in(r.lo, r.hi), 3) << where;
            } else {
                // labels_in takes times, while the bounds of a log layout are log10 values, hence
                // the powers of ten.
                EXPECT_GE(a.labels_in(std::pow(10.0, a.lo), std::pow(10.0, a.hi)), 2) << where;
            }
        }
}

TEST(PlotAxes, LinearTimeAxisLabelsApartInsideAndAtLeastThreeOnTheData)
{
    // Ranges that reach zero or below, which only the linear axis accepts; the log axis throws for
    // them.
    const Range extra[] = {{-50, 170}, {-1e6, -999990}, {0, 0}, {-1e300, 1e300}};
    // Dropping one entry from the end relies on the overflowing range staying last in time_ranges.
    // Add new ranges before it.
    std::vector<Range> ranges(std::begin(time_ranges), std::end(time_ranges) - 1); // the last overflows: below
    ranges.insert(ranges.end(), std::begin(extra), std::end(extra));
    for (const Range& r : ranges)
        for (double pixels : {438.0, 250.0}) {
            const std::string where = "linear [" + std::to_string(r.lo) + ", " + std::to_string(r.hi) + "]";
            AxisLayout a = linear_time_axis(r.lo, r.hi, r.lo, r.hi, pixels, 11);
            expect_ticks_within(a, where);
            expect_apart(label_boxes(a, pixels, false), where);
            expect_distinct(a, where);
            // Data equal to many digits have no range to hold labels; the axis around them does.
            if (r.hi - r.lo > 1e-4 * std::max(std::fabs(r.lo), std::fabs(r.hi))) {
                // The span is weighed against the larger magnitude, which also works for negative
                // data. {-1e6, -999990} spans 10, less than 1e-4 * 1e6 = 100, so it takes the
                // other branch, as does {0, 0}, where 0 > 0 is false.
                EXPECT_GE(a.labels_in(r.lo, r.hi), 3) << where;
            } else {
                // A linear layout's bounds are times already, so they go to labels_in unconverted.
                EXPECT_GE(a.labels_in(a.lo, a.hi), 2) << where;
            }
        }
}

TEST(PlotAxes, LogAxisUsesOneTwoFiveWhereThereIsRoomAndDecadesWhereNot)
{
    // Keeps the labels in tick order, so the comparisons below check the order as well as the
    // texts.
    auto labels = [](const AxisLayout& a) {
        std::vector<std::string> v;
        for (const Tick& t : a.ticks)
            if (!t.label.empty())
                v.push_back(t.label);
        return v;
    };
    // Two decades over a wide axis: 1-2-5.
    EXPECT_EQ(labels(log_time_axis(10, 1000, 10, 1000, 600, 11)),
              (std::vector<std::string>{"10", "20", "50", "100", "200", "500", "1000"}));
    // Five decades over a panel: decades only, not whole decades at the ends.
    AxisLayout wide = log_time_axis(0.5, 45000, 0.5, 45000, 438, 11);
    EXPECT_EQ(labels(wide), (std::vector<std::string>{"1", "10", "100", "1000", "10000"}));
    // The bounds are log10 values: lo must lie above -1 and hi below 5, which shows that the axis
    // was not rounded out to 0.1 and 100000.
    EXPECT_GT(wide.lo, std::log10(0.1));
    EXPECT_LT(wide.hi, std::log10(100000));
    // Within a decade: round steps, with minor ticks between.
    AxisLayout narrow = log_time_axis(110, 149, 110, 149, 438, 11);
    // 150 lies past the data's end at 149, so the axis has to reach a little beyond the data to
    // carry this label.
    EXPECT_EQ(labels(narrow), (std::vector<std::string>{"110", "120", "130", "140", "150"}));
    EXPECT_GT(std::count_if(narrow.ticks.begin(), narrow.ticks.end(), [](const Tick& t) { return !t.major; }), 10);
}

TEST(PlotAxes, ProbabilityAxisStandardSeriesApartAndAsFarAsTheRanks)
{
    // A probability paper: scale turns a probability F into a height on the axis. It must rise
    // with F for the bounds checked below to make sense.
    struct Paper {
        const char* name;
        std::function<double(double)> scale;
    };
    // On the Weibull scale F = 1 - 1/e, about 0.632, falls at height 0, as ln(-ln(1/e)) = ln 1.
    // log1p keeps the digits of small F such as 7e-6 that computing 1 - F first would lose.
    const Paper papers[] = {
        {"weibull", [](double F) { return std::log(-std::log1p(-F)); }},
        {"normal", [](double F) { return Quorvel::Dravik3StatFuncs::NormalInvCDF(F, 0.0, 1.0); }},
    };
    // The ranks stay strictly between 0 and 1, where both scales are finite. 7e-6 is the first
    // rank of 10^5 points by the formula used further down: (1 - 0.3) / (100000 + 0.4).
    const Range ranks[] = {{0.206, 0.794}, {0.03, 0.97}, {7e-6, 1 - 7e-6}, {0.4, 0.6}, {1e-12, 0.5}, {0.5, 1 - 1e-12}};
    for (const Paper& p : papers)
        for (const Range& r : ranks)
            for (double pixels : {400.0, 200.0}) {
                const std::string where = std::string(p.name) + " F [" + std::to_string(r.lo) + ", " +
                                          std::to_string(r.hi) + "] over " + std::to_string(pixels);
                AxisLayout a = probability_axis(r.lo, r.hi, p.scale, pixels, 11);
                expect_ticks_within(a, where);
                expect_apart(label_boxes(a, pixels, true), where);
                // Three labels among the ranks where the series has three
                // there; on a short paper, three at least.
                if (r.hi - r.lo > 0.5 && pixels >= 400) {
                    // Asked only of rank spans above one half on the taller paper: 0.206 to 0.794
                    // spans 0.588 and is held to it, while 0.4 to 0.6 is not, nor is 1e-12 to 0.5,
                    // which falls just short.
                    EXPECT_GE(a.labels_in(r.lo, r.hi), 3) << where;
                }
                // Probabilities lie between 0 and 1, so this counts the labels of the whole axis,
                // inside the ranks or not.
                EXPECT_GE(a.labels_in(0, 1), 3) << where;
                // Always at least 1 % to 99 %, and always labelled at both.
                EXPECT_LE(a.lo, p.scale(0.01));
                // Compared after scaling, because the layout's bounds are heights and not
                // probabilities.
                EXPECT_GE(a.hi, p.scale(0.99));
            }
    // 10^5 points reach past 0.1 % and 99.9 %: both labelled.
    AxisLayout many = probability_axis(7e-6, 1 - 7e-6, papers[0].scale, 400, 11);
    // Labels are written in percent, so "99.9" stands for F = 0.999.
    auto has = [&](const char* label) {
        return std::any_of(many.ticks.begin(), many.ticks.end(), [&](const Tick& t) { return t.label == label; });
    };
    EXPECT_TRUE(has("0.1") && has("99.9") && has("0.01") && has("50")) << "labels of the wide paper";
    // 63.2 % is not in the series; the Weibull panel draws it by itself.
    EXPECT_FALSE(has("63.2"));
}

TEST(PlotAxes, Errors)
{
    // A log axis needs a lower bound above zero; NaN and infinite bounds are refused as well.
    EXPECT_THROW(log_time_axis(0, 10, 0, 10, 400, 11), PlotError);
    EXPECT_THROW(log_time_axis(-1, 10, -1, 10, 400, 11), PlotError);
    EXPECT_THROW(log_time_axis(1, NAN, 1, NAN, 400, 11), PlotError);
    EXPECT_THROW(linear_time_axis(-INFINITY, 1, 0, 1, 400, 11), PlotError);
    // Both bounds are finite here, yet the range is refused. This is the entry that the linear
    // test leaves out of its table.
    EXPECT_THROW(linear_time_axis(2.2250738585072014e-308, 1.7976931348623157e308, 0, 0, 400, 11), PlotError);
    // The identity scale is finite at 0 and 1, so the error must come from the ranks themselves
    // and not from an infinite height.
    EXPECT_THROW(probability_axis(0, 0.5, [](double F) { return F; }, 400, 11), PlotError);
    EXPECT_THROW(probability_axis(0.5, 1, [](double F) { return F; }, 400, 11), PlotError);
}

TEST(PlotAxes, TickLabels)
{
    struct Case {
        double value, step;
        const char* label;
    };
    // The step sets how many digits matter: with step 0.1, 0.30000000000000004 becomes "0.3" and
    // 1e-17 becomes "0", while step 2e-7 keeps all the decimals of 1.0000002. With step 0 a tiny
    // value such as 2e-300 is written as itself and not rounded to zero.
    const Case cases[] = {
        {0, 1, "0"},          {1e-17, 0.1, "0"},       {0.30000000000000004, 0.1, "0.3"}, {2.5, 0.5, "2.5"},
        {150, 50, "150"},     {20000, 0, "20000"},     {0.0001, 0, "0.0001"},             {1e-5, 0, "1e-5"},
        {2e-300, 0, "2e-300"}, {1e300, 0, "1e300"},    {12000000, 1e6, "1.2e7"},          {-20, 10, "-20"},
        {1.0000002, 2e-7, "1.0000002"},                {4294966000, 1000, "4.294966e9"},   {0.5, 0, "0.5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tick_label(c.value, c.step), c.label) << c.value << " step " << c.step;
}

TEST(PlotAxes, ThinLabelsKeepsByPriorityThenOrder)
{
    // Boxes 10 wide at 0, 8, 16, 30: 0 and 8 touch, 8 and 16 touch.
    std::vector<bool> keep = thin_labels({0, 8, 16, 30}, {10, 10, 10, 10}, {1, 0, 1, 1}, 0);
    // The lowest number is served first: the box at 8 has priority 0 and is kept, which rules out
    // those at 0 and 16, each only 8 away where 10 is needed. The box at 30 is 22 away and stays.
    EXPECT_EQ(keep, (std::vector<bool>{false, true, false, true}));
    keep = thin_labels({0, 8, 16, 30}, {10, 10, 10, 10}, {0, 0, 0, 0}, 0);
    // With equal priorities the order given decides. The box at 16 is measured against the kept
    // one at 0, not the dropped one at 8, and so stays.
    EXPECT_EQ(keep, (std::vector<bool>{true, false, true, true}));
}

// --- the drawn SVG -------------------------------------------------------------

struct Box {
    // Corners in SVG coordinates, where y grows downwards: y0 is the top edge and y1 the bottom.
    double x0, y0, x1, y1;
};

bool intersects(const Box& a, const Box& b)
{
    // The comparisons are strict, so boxes that share only an edge do not intersect.
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

double attr(const std::string& element, const char* name)
{
    // The leading space keeps "x" from matching inside "cx". The 3 added to the name's length
    // covers that space, the equals sign and the opening quote; strtod then stops at the closing
    // quote. A missing attribute gives NaN.
    std::size_t at = element.find(std::string(" ") + name + "=\"");
    return at == std::string::npos ? NAN : std::strtod(element.c_str() + at + std::strlen(name) + 3, nullptr);
}

// Each element (or text) starting with `start`, up to its next '>', that
// contains `with`.
std::vector<std::string> elements(const std::string& svg, const std::string& start, const std::string& with = "")
{
    std::vector<std::string> out;
    for (std::size_t at = svg.find(start); at != std::string::npos; at = svg.find(start, at + 1)) {
        // The search for '>' begins after `start`, because `start` may hold one itself, as
        // ">63.2</text>" does.
        std::size_t end = svg.find('>', at + start.size());
        std::string e = svg.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at);
        // An empty `with` is found at position 0 of any string, so the default lets each element
        // through.
        if (e.find(with) != std::string::npos)
            out.push_back(e);
    }
    return out;
}

// Bounding boxes of the point markers: circles, squares and the paths of
// triangles and diamonds.
std::vector<Box> marker_boxes(const std::string& svg)
{
    std::vector<Box> boxes;
    for (const std::string& e : elements(svg, "<circle class=\"point\"")) {
        double cx = attr(e, "cx"), cy = attr(e, "cy"), r = attr(e, "r");
        boxes.push_back({cx - r, cy - r, cx + r, cy + r});
    }
    for (const std::string& e : elements(svg, "<rect class=\"point\"")) {
        double x = attr(e, "x"), y = attr(e, "y");
        boxes.push_back({x, y, x + attr(e, "width"), y + attr(e, "height")});
    }
    for (const std::string& e : elements(svg, "<path class=\"point\"")) {
        // Starts inside out, so that the first point sets all four sides.
        Box b{INFINITY, INFINITY, -INFINITY, -INFINITY};
        const std::size_t from = e.find(" d=\"") + 4, to = e.find('"', from);
        std::string d = e.substr(from, to - from);
        // With commands and commas blanked, the stream reads plain x y pairs: "M1,2 L3,4 Z" gives
        // (1, 2) and (3, 4). This holds for absolute M, L and Z only; another command letter would
        // end the reading early.
        for (char& c : d)
            if (c == 'M' || c == 'L' || c == 'Z' || c == ',')
                c = ' ';
        std::istringstream in(d);
        double x, y;
        while (in >> x >> y)
            b = {std::min(b.x0, x), std::min(b.y0, y), std::max(b.x1, x), std::max(b.y1, y)};
        boxes.push_back(b);
    }
    return boxes;
}

TEST(PlotSvg, LegendBoxesIntersectNoPointMarker)
{
    for (const plot_cases::Case& c : cases()) {
        std::vector<Box> markers = marker_boxes(c.svg);
        std::vector<std::string> legends = elements(c.svg, "<rect class=\"legend-box\"");
        // Without a legend box the loop below would compare nothing and pass, so its absence ends
        // the test here.
        ASSERT_FALSE(legends.empty()) << c.name;
        if (c.name != "odd-text" && c.name != "extreme-range") {
            EXPECT_FALSE(markers.empty()) << c.name;
        }
        for (const std::string& l : legends) {
            // Uses the coordinates as written in the elements, each legend against the markers of
            // the whole drawing and not just those of its own panel.
            Box legend{attr(l, "x"), attr(l, "y"), attr(l, "x") + attr(l, "width"), attr(l, "y") + attr(l, "height")};
            for (const Box& m : markers)
                EXPECT_FALSE(intersects(legend, m)) << c.name << ": a marker at " << m.x0 << "," << m.y0
                                                    << " under the legend";
        }
    }
}

TEST(PlotSvg, PointsStayInsideTheFrame)
{
    for (const plot_cases::Case& c : cases()) {
        std::vector<std::string> frames = elements(c.svg, "<rect class=\"frame-border\"");
        ASSERT_FALSE(frames.empty()) << c.name;
        // Only the first frame is checked; markers of panels further right are skipped below.
        const std::string& f = frames.front();
        Box frame{attr(f, "x"), attr(f, "y"), attr(f, "x") + attr(f, "width"), attr(f, "y") + attr(f, "height")};
        // One panel's worth: markers whose centre is left of this frame's right edge.
        for (const Box& m : marker_boxes(c.svg)) {
            // The centre must be inside, not the whole marker, so a marker may overlap the border.
            double cx = (m.x0 + m.x1) / 2, cy = (m.y0 + m.y1) / 2;
            // The 20 px of slack keeps a point that strays slightly past the right edge in the
            // test, where it fails, instead of passing for one of the next panel.
            if (cx > frame.x1 + 20)
                continue;
            EXPECT_GT(cx, frame.x0) << c.name;
            EXPECT_LT(cx, frame.x1) << c.name;
            EXPECT_GT(cy, frame.y0) << c.name << ": a point on or above the top edge";
            EXPECT_LT(cy, frame.y1) << c.name << ": a point on or below the bottom edge";
        }
    }
}

TEST(PlotSvg, EachSampleInItsOwnColourWithItsOwnFit)
{
    PlotSample a = plot_cases::complete_sample("A", {410, 620, 700, 905, 1010}, {Distribution::weibull});
    PlotSample b = plot_cases::complete_sample("B", {150, 260, 300, 390}, {Distribution::weibull});
    // Both samples have only a Weibull fit, so they share one panel and differ by colour and
    // marker shape. The marker counts expected below, 5 and 4, are the sample sizes.
    std::string svg = probability_plot_svg({a, b}, PlotOptions{});
    EXPECT_EQ(elements(svg, "<circle class=\"point\"", "fill=\"#0072B2\"").size(), 5u);
    EXPECT_EQ(elements(svg, "<rect class=\"point\"", "fill=\"#D55E00\"").size(), 4u);
    EXPECT_EQ(elements(svg, "<path class=\"fit-line\"", "stroke=\"#0072B2\"").size(), 1u);
    EXPECT_EQ(elements(svg, "<path class=\"fit-line\"", "stroke=\"#D55E00\"").size(), 1u);
    EXPECT_EQ(elements(svg, "<g class=\"panel\"").size(), 1u);
}

TEST(PlotSvg, SuspensionsBandsAndKaplanMeierAreDrawnAndKeyed)
{
    for (const plot_cases::Case& c : cases()) {
        if (c.name != "heavy-censoring")
            continue;
        // 90 suspensions, some less than a pixel apart and drawn once.
        EXPECT_GT(elements(c.svg, "<path class=\"suspension\"").size(), 60u);
        EXPECT_EQ(elements(c.svg, "<path class=\"band\"").size(), 1u);
        EXPECT_EQ(elements(c.svg, "<path class=\"km\"").size(), 1u);
        EXPECT_EQ(elements(c.svg, "<path class=\"km-bound\"").size(), 2u);
        // The legend has to carry a key for each kind of mark the plot draws.
        for (const char* key : {"key-point", "key-line", "key-band", "key-steps", "key-suspension"})
            EXPECT_FALSE(elements(c.svg, std::string("class=\"") + key + "\"").empty()) << key;
        EXPECT_NE(c.svg.find("90 % two-sided Fisher bounds"), std::string::npos);
    }
    PlotSample s;
    s.failures = {{100, 0.2, 3}, {200, 0.5, 7}};
    // Four entries but three marks: 300 and 300.0001 fall on the same pixel. The 2 at time 250 is
    // a grouped count and is written beside its mark.
    s.suspensions = {{150, 1}, {250, 2}, {300, 1}, {300.0001, 1}};
    s.fits.push_back(plot_cases::weibull_fit(2, 250, "x"));
    PlotOptions o;
    o.bands = false;
    std::string svg = probability_plot_svg({s}, o);
    // \xc3\x97 is the multiplication sign in UTF-8. The literal is split because a hex escape
    // takes in all the hex digits that follow, and would swallow the 3.
    EXPECT_NE(svg.find(">\xc3\x97" "3</text>"), std::string::npos) << "grouped count beside its marker";
    EXPECT_NE(svg.find(">\xc3\x97" "7</text>"), std::string::npos);
    EXPECT_EQ(elements(svg, "<path class=\"suspension\"").size(), 3u) << "one mark per pixel";
    EXPECT_NE(svg.find(">\xc3\x97" "2</text>"), std::string::npos) << "grouped suspensions";
}

TEST(PlotSvg, The632LineOnWeibullPaperOnly)
{
    PlotSample s = plot_cases::complete_sample("s", {10, 20, 30, 40}, plot_cases::all_papers);
    // The sample is given the whole list of papers, so a count of exactly one below shows that no
    // other paper repeats the line.
    std::string svg = probability_plot_svg({s}, PlotOptions{});
    EXPECT_EQ(elements(svg, "class=\"characteristic-life\"").size(), 1u);
    // Matching the tag ends around the number keeps a coordinate that contains 63.2 from being
    // counted.
    EXPECT_EQ(elements(svg, ">63.2</text>").size(), 1u);
}

TEST(PlotSvg, ManyPointsDrawnOncePerPixel)
{
    PlotSample s;
    const int n = 200000;
    // The ranks stay inside 0 and 1, as the plot requires: the first is 0.7 / 200000.4, about
    // 3.5e-6.
    for (int i = 1; i <= n; ++i)
        s.failures.push_back({1000.0 * i / n, (i - 0.3) / (n + 0.4), 1});
    std::string svg = probability_plot_svg({s}, PlotOptions{});
    std::size_t markers = elements(svg, "<circle class=\"point\"").size();
    // The lower limit catches thinning that drops too much of the curve, the upper one thinning
    // that hardly works.
    EXPECT_GT(markers, 200u);
    EXPECT_LT(markers, 3000u);
    EXPECT_LT(svg.size(), 1000000u);
}

TEST(PlotSvg, ManyPointsInAnyOrderStaySmall)
{
    // 10^5 lives in the order drawn, not sorted: once every one became a marker.
    PlotSample s;
    const int n = 100000;
    for (int i = 0; i < n; ++i) {
        // 7919 shares no factor with 100000, so k takes each value from 1 to 100000 once in a
        // scattered order: 1, 7920, 15839 and so on. The points are those of a sorted sample, only
        // shuffled.
        int k = static_cast<int>((static_cast<long long>(i) * 7919) % n) + 1;
        s.failures.push_back({1000.0 * k / n, (k - 0.3) / (n + 0.4), 1});
    }
    std::string svg = probability_plot_svg({s}, PlotOptions{});
    EXPECT_LT(elements(svg, "<circle class=\"point\"").size(), 3000u);
    EXPECT_LT(svg.size(), 1000000u);
}

// Every path: a move first, then one command before each coordinate pair.
TEST(PlotSvg, PathsHaveACommandBeforeEachPoint)
{
    for (const plot_cases::Case& c : cases())
        for (const char* cls : {"band", "band-edge", "fit-line", "km", "km-bound", "crow-cumulative",
                                "crow-instantaneous"})
            for (const std::string& e : elements(c.svg, std::string("<path class=\"") + cls + "\"")) {
                const std::size_t from = e.find(" d=\"") + 4, to = e.find('"', from);
                const std::string d = e.substr(from, to - from);
                // Must come before d[0] is read. A class that a plot does not draw yields no
                // elements and is passed over.
                ASSERT_FALSE(d.empty()) << c.name << " " << cls;
                EXPECT_EQ(d[0], 'M') << c.name << " " << cls;
                // Each point holds one comma, so commas count points: "M1,2 L3,4" has two of each,
                // while "M1,2 3,4" has two points and one command and fails.
                std::size_t pairs = static_cast<std::size_t>(std::count(d.begin(), d.end(), ','));
                std::size_t moves = static_cast<std::size_t>(std::count(d.begin(), d.end(), 'M') +
                                                             std::count(d.begin(), d.end(), 'L'));
                EXPECT_EQ(pairs, moves) << c.name << " " << cls << ": " << d.substr(0, 200);
            }
}

TEST(PlotSvg, DataThatCannotBePlacedIsAnError)
{
    PlotSample nan_time;
    nan_time.failures = {{NAN, 0.5, 1}};
    // A rank of exactly 1 would lie at infinity on a probability scale.
    PlotSample bad_rank;
    bad_rank.failures = {{10, 1.0, 1}};
    PlotSample no_positive;
    no_positive.failures = {{-5, 0.5, 1}};
    // The points here are valid, so only the NaN in the band can cause the error.
    PlotSample bad_band = plot_cases::complete_sample("s", {10, 20, 30}, {Distribution::weibull});
    bad_band.fits[0].band = {{10, NAN, 0.5}};
    for (const PlotSample& s : {nan_time, bad_rank, no_positive, bad_band})
        EXPECT_THROW(probability_plot_svg({s}, PlotOptions{}), PlotError);
    EXPECT_THROW(probability_plot_svg({}, PlotOptions{}), PlotError);
    GrowthPlot g;
    // A single point at time 0 is refused; the infinite MTBF below is refused too, at a valid
    // time.
    g.points = {{0, 1, 1}};
    EXPECT_THROW(growth_plot_svg(g), PlotError);
    g.points = {{10, INFINITY, 1}};
    EXPECT_THROW(growth_plot_svg(g), PlotError);
    // Two failures 2^32 + 1 and a half apart in time: the fitted line would
    // have an infinite intercept (which once went into an int conversion);
    // the library refuses it, so no plot is drawn from it.
    EXPECT_THROW(dravik3::duane_fit({4294967297.0, 4294967297.5}), dravik3::NotEstimable);
}

// The growth plot's points and curves are the library's values, bit for
// bit: the fits' cumulative MTBF points, the Duane line's MTBFs and the
// power law's (a curve that leaves the range of a double is left out).
TEST(PlotSvg, GrowthCurvesAreTheLibrarysValues)
{
    const std::vector<double> times{2.7, 10.3, 12.5, 30.6, 57, 61.3, 80, 109.5, 125, 128.6};
    const dravik3::DuaneFit duane = dravik3::duane_fit(times);
    const dravik3::CrowAmsaaFit crow = dravik3::crow_amsaa_fit(times);
    GrowthPlot g;
    g.points = cumulative_mtbf_points(times);
    ASSERT_EQ(g.points.size(), times.size());
    // Exact equality is meant: the plot must pass the library's numbers on and not compute its
    // own.
    for (std::size_t i = 0; i < times.size(); ++i) {
        EXPECT_EQ(g.points[i].time, times[i]);
        EXPECT_EQ(g.points[i].mtbf, duane.cumulative_mtbf_points[i]);
    }
    // The Duane line also fills crow_instantaneous and crow_label, which set_crow_curves
    // overwrites further down. The Duane checks therefore have to come before that call.
    set_duane_line(g, duane, true);
    EXPECT_EQ(g.crow_label, "Duane");
    // The times lie before the first failure, on two failures and far past the last, so the curves
    // are checked outside the data too.
    for (double t : {0.5, 12.5, 128.6, 1e6}) {
        EXPECT_EQ(g.duane(t), duane.cumulative_mtbf_at(t));
        EXPECT_EQ(g.crow_instantaneous(t), duane.instantaneous_mtbf_at(t));
    }
    set_crow_curves(g, crow.lambda, crow.beta);
    EXPECT_EQ(g.crow_label, "Crow-AMSAA");
    for (double t : {0.5, 12.5, 128.6, 1e6}) {
        const dravik3::GrowthAt at = dravik3::power_law_at(crow.lambda, crow.beta, t);
        EXPECT_EQ(g.crow_cumulative(t), at.cumulative_mtbf);
        EXPECT_EQ(g.crow_instantaneous(t), at.instantaneous_mtbf);
    }
    // 128.6 is the last failure time, so the curve there must meet the fit's own value at the end
    // of the test.
    EXPECT_EQ(g.crow_cumulative(128.6), crow.at_end.cumulative_mtbf);
    EXPECT_NE(growth_plot_svg(g).find("crow-cumulative"), std::string::npos);
    // A steep power law whose MTBF leaves the range of a double within the
    // axis: the curve is drawn where it is finite, the plot still made.
    GrowthPlot steep;
    steep.points = cumulative_mtbf_points({1e100, 1e101, 1e102});
    set_crow_curves(steep, 1e-300, 4);
    // With beta 4 the power of time is 1e408, past the largest double of about 1.8e308, and the
    // curve gives exactly 0 there.
    EXPECT_EQ(steep.crow_cumulative(1e102), 0.0);
    EXPECT_NO_THROW(growth_plot_svg(steep));
}

TEST(PlotSvg, DuaneEquationWritesTheSignOnce)
{
    EXPECT_EQ(duane_equation(5.39, -0.18), "ln MTBFc = 5.39 - 0.18 ln T");
    EXPECT_EQ(duane_equation(0.5562, 0.425311), "ln MTBFc = 0.5562 + 0.425311 ln T");
    // The cumulative MTBFs fall, 3/1, 5/2 and 6.5/3, so the slope is negative and a doubled sign
    // would show in the drawing.
    EXPECT_EQ(plot_cases::duane_plot({3, 5, 6.5}, "t").find("+ -"), std::string::npos);
}

TEST(PlotSvg, TextIsSafeForXml)
{
    struct Case {
        std::string in, out;
    };
    // U+FFFD, the replacement character, in UTF-8.
    const std::string r = "\xef\xbf\xbd";
    // Malformed UTF-8 gives one replacement per byte, so a surrogate's three bytes become three. A
    // well-formed but forbidden character such as U+FFFE gives one in all. Tab, newline and
    // carriage return each become a space. The last input needs its length given, or the string
    // would end at the NUL.
    const Case cases[] = {
        {"a<b>&\"c'", "a&lt;b&gt;&amp;&quot;c&apos;"},
        {"\x01x\x1b[31m\x7f", r + "x" + r + "[31m" + r},
        {"tab\tline\nret\r", "tab line ret "},
        {"\xff", r},                              // never a UTF-8 byte
        {"\xc0\xaf", r + r},                      // overlong '/'
        {"\xe0\x80\xaf", r + r + r},              // overlong, three bytes
        {"\xed\xa0\x80", r + r + r},              // a surrogate
        {"\xf4\x90\x80\x80", r + r + r + r},      // above U+10FFFF
        {"\xe2\x82", r + r},                      // cut short
        {"\xc2\x85", r},                          // C1 control
        {"\xef\xbf\xbe", r},                      // U+FFFE
        {"\xce\xb2 \xe2\x80\x93 \xf0\x9f\x93\x88", "\xce\xb2 \xe2\x80\x93 \xf0\x9f\x93\x88"},
        {std::string("a\0b", 3), "a" + r + "b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(xml_text(c.in), c.out) << c.in;
}

TEST(PlotPng, RendersAndReportsBadSvg)
{
#if !defined(DRAVIK3_EXPECT_PNG)
    // With DRAVIK3_EXPECT_PNG defined this skip is compiled out, so a build that lacks PNG support
    // fails instead of passing unnoticed.
    if (!png_available())
        GTEST_SKIP() << "built without librsvg";
#endif
    std::string png = svg_to_png(plot_cases::duane_plot({3, 5, 6.5, 10.5}, "t"), 1);
    // Ends the test on a short result, before the header bytes are indexed.
    ASSERT_GT(png.size(), 1000u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // Width from the PNG header: 640 SVG pixels at scale 1.
    auto be32 = [&](std::size_t at) {
        // PNG stores numbers with the high byte first. Each char goes through unsigned char, since
        // a signed one of 0x80 or more would spread its sign over the upper bits.
        return (static_cast<unsigned>(static_cast<unsigned char>(png[at])) << 24) |
               (static_cast<unsigned>(static_cast<unsigned char>(png[at + 1])) << 16) |
               (static_cast<unsigned>(static_cast<unsigned char>(png[at + 2])) << 8) |
               static_cast<unsigned>(static_cast<unsigned char>(png[at + 3]));
    };
    // The width follows the 8-byte signature, the 4-byte chunk length and the 4-byte name IHDR,
    // hence offset 16. 640 is stored as 00 00 02 80.
    EXPECT_EQ(be32(16), 640u);
    try {
        svg_to_png("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\"");
        FAIL() << "no error for a broken SVG";
    } catch (const PngError& e) {
        EXPECT_NE(std::string(e.what()).find("cannot read the SVG"), std::string::npos) << e.what();
    }
    // Well-formed, but 100000 by 100000 is 10^10 pixels, so here the size has to be refused and
    // not the syntax.
    EXPECT_THROW(svg_to_png("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100000\" height=\"100000\"/>"),
                 PngError);
}

} // namespace
