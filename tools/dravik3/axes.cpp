/*
 * Lays out the axes of a plot: the range in axis units, the tick positions and the labels that
 * have room. The two time axes check and widen the data range, then propose series of round
 * values, turn the labels into boxes in pixels and accept a series as a whole when its boxes keep
 * clear of one another. The probability axis has a fixed series instead and drops single labels by
 * priority. A tick carries its value in data units and its place in axis units, which differ on a
 * log axis (1000 sits at 3).
 */
#include "axes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numeric>

namespace dravik3_tool {
namespace {

// Fraction of the span left free at each end, so no point sits on the frame.
constexpr double end_pad = 0.04;
// Narrowest span an axis is given, relative to its values: ends that differ
// in the seventh significant digit can still be told apart by the labels.
constexpr double min_relative_span = 2e-6;
constexpr double label_gap = 6; // pixels between two labels on the time axis
constexpr long long max_ticks = 400; // per candidate series

void require_finite(double v, const char* what)
{
    if (!std::isfinite(v))
        throw PlotError(std::string("cannot draw the plot: ") + what + " is not a finite number");
}

// 1, 2 or 5 times a power of ten, at least v.
double nice_at_least(double v)
{
    // v must be above zero for the logarithm. For 30 the power is 10, and 10 and 20 fall short, so
    // 50 is returned; the 1e-12 slack keeps a v a rounding error above 20 from jumping to 50.
    double e = std::floor(std::log10(v));
    double m = std::pow(10.0, e);
    for (double f : {1.0, 2.0, 5.0, 10.0})
        if (f * m >= v * (1 - 1e-12))
            return f * m;
    return 10 * m;
}

// The next 1-2-5 value above s.
double nice_next(double s)
{
    // The 1e-9 lifts a logarithm that rounding left just under a whole number, so 1000 is read as
    // 1 times 10^3 and not as 10 times 10^2. The limits 1.5 and 3.5 lie between the mantissas 1, 2
    // and 5, so small errors in s do not matter.
    double e = std::floor(std::log10(s) + 1e-9);
    double mantissa = s / std::pow(10.0, e);
    if (mantissa < 1.5)
        return 2 * std::pow(10.0, e);
    if (mantissa < 3.5)
        return 5 * std::pow(10.0, e);
    return std::pow(10.0, e + 1);
}

double mantissa_of(double s)
{
    return s / std::pow(10.0, std::floor(std::log10(s) + 1e-9));
}

// A label's footprint along its axis, in pixels; the extent is the full length, half of it on
// either side of the centre.
struct Box {
    double centre, extent;
};

bool overlaps(const Box& a, const Box& b, double gap)
{
    // Labels 20 and 30 pixels long with a gap of 6 need centres at least 31 apart.
    return std::fabs(a.centre - b.centre) < (a.extent + b.extent) / 2 + gap;
}

// True when every box of `level` clears the kept boxes and the others of the level.
bool level_fits(const std::vector<Box>& kept, const std::vector<Box>& level, double gap)
{
    // Comparing only with j < i tests each pair once. An empty level passes, which log_time_axis
    // relies on when no decade lies inside the axis.
    for (std::size_t i = 0; i < level.size(); ++i) {
        for (const Box& k : kept)
            if (overlaps(level[i], k, gap))
                return false;
        for (std::size_t j = 0; j < i; ++j)
            if (overlaps(level[i], level[j], gap))
                return false;
    }
    return true;
}

// Maps axis units to pixels along one axis.
struct Pixels {
    // hi must differ from lo, or the mapping divides by zero; the time axes widen a narrow range
    // before they build one.
    double lo, hi, length;
    double operator()(double u) const { return (u - lo) / (hi - lo) * length; }
};

// A labelled series of candidate ticks on a log axis, in data units.
struct Candidate {
    double value;
    std::string label;
};

std::vector<Box> boxes_of(const std::vector<Candidate>& c, const Pixels& px, double font_size, bool vertical)
{
    std::vector<Box> boxes;
    boxes.reserve(c.size());
    // On a vertical axis labels stack, so the line height of 1.15 font sizes counts and the text's
    // length does not.
    for (const Candidate& k : c)
        boxes.push_back({px(std::log10(k.value)), vertical ? font_size * 1.15 : label_width(k.label, font_size)});
    return boxes;
}

int count_in(const std::vector<Candidate>& c, double lo, double hi)
{
    int n = 0;
    for (const Candidate& k : c)
        if (k.value >= lo && k.value <= hi)
            ++n;
    return n;
}

// Multiples of `step` between lo and hi, at most max_ticks of them.
std::vector<double> multiples(double lo, double hi, double step)
{
    std::vector<double> out;
    // The multiples are counted in whole steps, so rounding does not add up along the series; the
    // 1e-9 lets in a multiple that rounding put just outside an end. From 92 to 308 by 50 the
    // counts run from 2 to 6, giving 100 to 300.
    double first = std::ceil(lo / step - 1e-9), last = std::floor(hi / step + 1e-9);
    // Written as a negated comparison so that a NaN also ends in an empty result. Below 1e15 a
    // double still holds whole numbers exactly, so adding i gives the right count.
    if (!(last - first < static_cast<double>(max_ticks)) || std::fabs(first) > 1e15 || std::fabs(last) > 1e15)
        return out;
    auto n = static_cast<long long>(last - first);
    for (long long i = 0; i <= n; ++i) {
        double v = (first + static_cast<double>(i)) * step;
        out.push_back(std::fabs(v) < step * 1e-9 ? 0.0 : v);
    }
    return out;
}

} // namespace

int AxisLayout::labels_in(double value_lo, double value_hi) const
{
    int n = 0;
    for (const Tick& t : ticks)
        if (!t.label.empty() && t.value >= value_lo && t.value <= value_hi)
            ++n;
    return n;
}

double label_width(const std::string& text, double font_size)
{
    // DejaVu Sans advance widths in em (from its 2048-unit metrics): digits
    // 1303, '.' and ',' 651, '-' 739, '+' 1716, 'e' 1260, '%' 1946, space 651.
    double em = 0;
    for (char ch : text) {
        // Without the cast a platform with signed char would see the bytes of multi-byte
        // characters as negative and miss the test for 0x80.
        auto c = static_cast<unsigned char>(ch);
        if (c >= 0x80) {
            // In UTF-8 the continuation bytes have the form 10xxxxxx; skipping them counts a
            // character once, at its lead byte.
            if ((c & 0xC0) != 0x80)
                em += 0.70; // one code point of a multi-byte character
            continue;
        }
        if (c >= '0' && c <= '9')
            em += 0.636;
        else if (c == '.' || c == ',' || c == ' ' || c == ':' || c == ';' || c == 'i' || c == 'l' || c == '|')
            em += 0.318;
        else if (c == '-' || c == '(' || c == ')')
            em += 0.39;
        else if (c == '+' || c == '=' || c == '<' || c == '>')
            em += 0.838;
        else if (c == '%' || c == 'm' || c == 'w')
            em += 0.95;
        else if (c >= 'A' && c <= 'Z')
            em += 0.72;
        else
            em += 0.62;
    }
    return em * font_size;
}

std::string tick_label(double value, double step)
{
    // A positive step says how finely neighbouring labels must differ; a step of 0 asks for the
    // shortest text that reads back as the value. A remainder far below the step, such as 1e-17 at
    // a step of 0.1, is shown as 0.
    double av = std::fabs(value);
    if (value == 0 || (step > 0 && av < step * 1e-6))
        return "0";
    char buf[64];
    std::string s;
    if (av >= 1e-4 && av < 1e7) {
        int d = 0;
        if (step > 0) {
            // A step of 0.05 gives ceil(1.301) = 2 decimals, so 0.15 is told apart from 0.2; the
            // 1e-9 keeps a step of 0.01 at 2 when its logarithm is slightly off.
            d = static_cast<int>(std::max(0.0, std::ceil(-std::log10(step) - 1e-9)));
        } else {
            while (d < 15) {
                std::snprintf(buf, sizeof buf, "%.*f", d, value);
                if (std::fabs(std::strtod(buf, nullptr) - value) <= 1e-9 * av)
                    break;
                ++d;
            }
        }
        d = std::min(d, 15);
        std::snprintf(buf, sizeof buf, "%.*f", d, value);
        s = buf;
        // Zeros are stripped only behind a decimal point; otherwise 100 would shrink to 1.
        if (s.find('.') != std::string::npos) {
            while (s.back() == '0')
                s.pop_back();
            if (s.back() == '.')
                s.pop_back();
        }
        return s;
    }
    int p = 1;
    if (step > 0) {
        // Counts the digits from the value's leading one down to the step's: 2.5e7 at a step of
        // 5e6 gives 7 - 6 + 1 = 2 significant digits.
        p = static_cast<int>(std::floor(std::log10(av)) - std::floor(std::log10(step) + 1e-9)) + 1;
    } else {
        while (p < 15) {
            std::snprintf(buf, sizeof buf, "%.*e", p - 1, value);
            if (std::fabs(std::strtod(buf, nullptr) - value) <= 1e-9 * av)
                break;
            ++p;
        }
    }
    p = std::clamp(p, 1, 15);
    std::snprintf(buf, sizeof buf, "%.*e", p - 1, value);
    s = buf;
    std::size_t e = s.find('e');
    std::string mantissa = s.substr(0, e), exponent = s.substr(e + 1);
    if (mantissa.find('.') != std::string::npos) {
        while (mantissa.back() == '0')
            mantissa.pop_back();
        if (mantissa.back() == '.')
            mantissa.pop_back();
    }
    // printf writes the exponent with a sign and at least two digits, so "2.5e+07" is put together
    // again as "2.5e7".
    bool negative = exponent[0] == '-';
    std::size_t digits = exponent.find_first_not_of("+-0");
    return mantissa + "e" + (negative ? "-" : "") + (digits == std::string::npos ? "0" : exponent.substr(digits));
}

std::vector<bool> thin_labels(const std::vector<double>& centres, const std::vector<double>& extents,
                              const std::vector<int>& priority, double gap)
{
    // The three vectors must be equally long. Labels are placed greedily, the lowest priority
    // number first, and the stable sort settles ties by input order; a label once kept is not
    // given up for a later one. The result follows the input order, not the sorted one.
    std::vector<std::size_t> order(centres.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return priority[a] < priority[b]; });
    std::vector<bool> keep(centres.size(), false);
    std::vector<Box> kept;
    for (std::size_t i : order) {
        Box b{centres[i], extents[i]};
        bool clear = std::none_of(kept.begin(), kept.end(), [&](const Box& k) { return overlaps(b, k, gap); });
        if (clear) {
            keep[i] = true;
            kept.push_back(b);
        }
    }
    return keep;
}

AxisLayout log_time_axis(double data_lo, double data_hi, double want_lo, double want_hi, double pixels,
                         double font_size, bool vertical)
{
    require_finite(data_lo, "a time");
    require_finite(data_hi, "a time");
    if (!(data_lo > 0) || !(data_hi >= data_lo))
        throw PlotError("cannot draw the plot: a time on a log scale must be positive");
    // From here on a and b are exponents of ten. A wanted end counts only outside the data and
    // moves the axis by one decade at most: with data from 100 and a wanted start of 1, the axis
    // begins at 10 before padding.
    double a = std::log10(data_lo), b = std::log10(data_hi);
    if (want_lo > 0 && want_lo < data_lo && std::isfinite(want_lo))
        a = std::max(std::log10(want_lo), a - 1);
    if (want_hi > data_hi && std::isfinite(want_hi))
        b = std::min(std::log10(want_hi), b + 1);
    // A relative change r in a time moves its log10 by about r / ln 10, which turns the relative
    // limit into decades. It also gives a single time, where a equals b, an axis of some width.
    double min_span = min_relative_span / std::log(10.0);
    if (b - a < min_span) {
        double mid = (a + b) / 2;
        a = mid - min_span / 2;
        b = mid + min_span / 2;
    }
    double pad = end_pad * (b - a);
    AxisLayout axis;
    // The limits keep the powers of ten taken from the ends representable: 10^308 is still finite
    // in a double, 10^309 is not.
    axis.lo = std::max(a - pad, -320.0);
    axis.hi = std::min(b + pad, 308.0);
    const Pixels px{axis.lo, axis.hi, pixels};
    const double decades = axis.hi - axis.lo;
    const double per_decade = pixels / decades;

    // The whole decades inside the axis; ends of 1.92 and 4.08 give 2 to 4, that is 100 to 10000.
    // When none lies inside, klo exceeds khi and the loops over them do not run.
    auto klo = static_cast<int>(std::ceil(axis.lo)), khi = static_cast<int>(std::floor(axis.hi));
    auto decade_value = [](int k, double m) { return m * std::pow(10.0, k); };

    // Decade labels, every m-th decade when they would touch.
    std::vector<Candidate> labelled;
    // Holds the spacing tried last, which the grid below uses again to choose the decades it keeps
    // when they crowd. Multiples count from 10^0, so a spacing of 5 labels 1e-5, 1, 1e5.
    int every = 1;
    for (int m : {1, 2, 5, 10, 20, 50, 100, 200}) {
        std::vector<Candidate> c;
        for (int k = klo; k <= khi; ++k)
            if (k % m == 0)
                c.push_back({decade_value(k, 1), tick_label(decade_value(k, 1), 0)});
        every = m;
        if (level_fits({}, boxes_of(c, px, font_size, vertical), label_gap)) {
            labelled = c;
            break;
        }
    }
    // Then 2 and 5, then every digit, each as a whole or not at all.
    const std::array<std::vector<double>, 2> finer{std::vector<double>{2, 5}, std::vector<double>{3, 4, 6, 7, 8, 9}};
    if (every == 1) {
        for (std::size_t level = 0; level < finer.size(); ++level) {
            // Three labels within the data are enough, so the remaining digits are added only when
            // the decades with 2 and 5 give fewer.
            if (level == 1 && count_in(labelled, data_lo, data_hi) >= 3)
                break;
            std::vector<Candidate> c;
            // Starts a decade early because its digits can lie inside though the decade itself
            // does not: on an axis from 12.6, klo is 2 and the 20 and 50 come from k = 1.
            for (int k = klo - 1; k <= khi; ++k)
                for (double m : finer[level]) {
                    double v = decade_value(k, m);
                    double u = std::log10(v);
                    if (u >= axis.lo && u <= axis.hi)
                        c.push_back({v, tick_label(v, 0)});
                }
            if (!level_fits(boxes_of(labelled, px, font_size, vertical), boxes_of(c, px, font_size, vertical), label_gap))
                break;
            labelled.insert(labelled.end(), c.begin(), c.end());
        }
    }

    // A short axis with few labels falls through to even steps. Data from 20 to 30 find only 20
    // and 30 here, over about 0.2 decades, and so take the other path.
    if (count_in(labelled, data_lo, data_hi) >= 3 || decades > 1.5) {
        // Grid: decades (every one while they are a few pixels apart), with
        // the digits 2..9 as minor ticks where a decade is wide enough.
        for (int k = klo - 1; k <= khi; ++k) {
            for (int m = 1; m <= 9; ++m) {
                double v = decade_value(k, m);
                double u = std::log10(v);
                if (u < axis.lo || u > axis.hi)
                    continue;
                bool decade = m == 1;
                if (decade && per_decade < 4 && k % every != 0)
                    continue;
                if (!decade && per_decade < 40)
                    continue;
                Tick t{v, u, decade, ""};
                // The exact comparison works because both values come from decade_value with the
                // same k and m.
                for (const Candidate& c : labelled)
                    if (c.value == v)
                        t = {v, u, true, c.label};
                axis.ticks.push_back(t);
            }
        }
        return axis;
    }

    // Within about a decade: round steps in data units, the coarsest whose
    // labels fit and put three inside the data; else the finest that fits.
    const double vlo = std::pow(10.0, axis.lo), vhi = std::pow(10.0, axis.hi);
    // Data from 20 to 30 pad to about 19.7 to 30.5, and half that span rounds up to a step of 10.
    // That labels only 20 and 30, so the loop goes on to 5, which gives 20, 25 and 30.
    double step = nice_at_least((vhi - vlo) / 2);
    std::vector<Candidate> best;
    double best_step = step;
    for (int attempt = 0; attempt < 12; ++attempt) {
        std::vector<Candidate> c;
        for (double v : multiples(vlo, vhi, step))
            if (v > 0)
                c.push_back({v, tick_label(v, step)});
        if (!c.empty() && level_fits({}, boxes_of(c, px, font_size, vertical), label_gap)) {
            best = c;
            best_step = step;
            if (count_in(c, data_lo, data_hi) >= 3)
                break;
        } else if (!best.empty()) {
            // A finer step no longer fits, so the last one that did stays. While nothing has
            // fitted yet the loop goes on, since a coarse step may have no multiple inside the
            // axis.
            break;
        }
        // The next finer 1-2-5 step.
        double mantissa = mantissa_of(step);
        // Steps down the 1-2-5 series: 5 times 0.4 is 2, 2 halves to 1, and 1 halves to 0.5.
        step = mantissa > 4 ? step * 0.4 : step * 0.5;
    }
    // A mantissa of 2 is cut into four and the others into five, so minor ticks fall on round
    // values: 20 gives 5, 50 gives 10.
    const double minor_step = best_step / (std::fabs(mantissa_of(best_step) - 2) < 0.5 ? 4 : 5);
    for (double v : multiples(vlo, vhi, minor_step)) {
        if (!(v > 0))
            continue;
        Tick t{v, std::log10(v), false, ""};
        for (const Candidate& c : best)
            if (std::fabs(c.value - v) <= best_step * 1e-6)
                t = {v, std::log10(v), true, c.label};
        // multiples allows a little slack at the ends, so a tick just outside the frame is dropped
        // here.
        if (px(std::log10(v)) >= 0 && px(std::log10(v)) <= pixels)
            axis.ticks.push_back(t);
    }
    return axis;
}

AxisLayout linear_time_axis(double data_lo, double data_hi, double want_lo, double want_hi, double pixels,
                            double font_size, bool vertical)
{
    require_finite(data_lo, "a time");
    require_finite(data_hi, "a time");
    if (!(data_hi >= data_lo))
        throw PlotError("cannot draw the plot: the time range is empty");
    double a = data_lo, b = data_hi;
    // Taken before either end moves, so both wanted ends are limited by half the data's own span.
    // Data from 100 to 300 with a wanted start of -50 begin at 0.
    double half = (b - a) / 2;
    if (std::isfinite(want_lo) && want_lo < a)
        a = std::max(want_lo, a - half);
    if (std::isfinite(want_hi) && want_hi > b)
        b = std::min(want_hi, b + half);
    double scale = std::max(std::fabs(a), std::fabs(b));
    // Data that are all zero have no scale to be relative to and get a span of 1, from -0.5 to 0.5
    // before padding.
    double min_span = scale > 0 ? scale * min_relative_span : 1.0;
    if (b - a < min_span) {
        // Halving first keeps the sum of two huge times from overflowing.
        double mid = a / 2 + b / 2;
        a = mid - min_span / 2;
        b = mid + min_span / 2;
    }
    double pad = end_pad * (b - a);
    AxisLayout axis;
    axis.lo = a - pad;
    axis.hi = b + pad;
    require_finite(axis.hi - axis.lo, "the time range");
    const Pixels px{axis.lo, axis.hi, pixels};

    // The finest round step, about a tenth of the span or more, whose labels fit.
    double step = nice_at_least((axis.hi - axis.lo) / 10);
    std::vector<double> values;
    for (int attempt = 0; attempt < 40; ++attempt) {
        values = multiples(axis.lo, axis.hi, step);
        std::vector<Box> boxes;
        boxes.reserve(values.size());
        for (double v : values)
            boxes.push_back({px(v), vertical ? font_size * 1.15 : label_width(tick_label(v, step), font_size)});
        if (!values.empty() && level_fits({}, boxes, label_gap))
            break;
        // Unlike the log axis, this search starts fine and coarsens until the labels fit. A span
        // of 216 starts at 50, since 21.6 is above 20, and goes on to 100.
        step = nice_next(step);
    }
    const double minor_step = step / (std::fabs(mantissa_of(step) - 2) < 0.5 ? 4 : 5);
    // Minor ticks less than 6 pixels apart are left out, and the loop then walks the labelled
    // steps alone.
    const bool minor = pixels * minor_step / (axis.hi - axis.lo) >= 6;
    for (double v : multiples(axis.lo, axis.hi, minor ? minor_step : step)) {
        double k = v / step;
        // Rounding keeps v / step from being exactly whole, hence the tolerance: at a step of 50,
        // 150 gives 3 and is labelled, 110 gives 2.2 and is not.
        bool major = std::fabs(k - std::round(k)) < 1e-6;
        axis.ticks.push_back({v, v, major, major ? tick_label(v, step) : ""});
    }
    return axis;
}

AxisLayout probability_axis(double F_min, double F_max, const std::function<double(double)>& scale, double pixels,
                            double font_size, double reach)
{
    require_finite(F_min, "an unreliability");
    require_finite(F_max, "an unreliability");
    if (!(F_min > 0 && F_max < 1 && F_min <= F_max))
        throw PlotError("cannot draw the plot: an unreliability is not between 0 and 1");
    // The paper runs from 1 % or lower up to reach or higher, whatever the data: a smallest
    // unreliability of 0.05 still starts it at 0.01, while 0.002 starts it at 0.002.
    double lo = scale(std::min(F_min, 0.01)), hi = scale(std::max(F_max, reach));
    require_finite(lo, "the lowest unreliability on the paper");
    require_finite(hi, "the highest unreliability on the paper");
    double pad = 0.03 * (hi - lo);
    AxisLayout axis;
    axis.lo = lo - pad;
    axis.hi = hi + pad;

    // The standard series in percent, with the priority of its label.
    struct Entry {
        double F;
        std::string label;
        int priority;
    };
    std::vector<Entry> series;
    // Priorities: 1, 10, 50, 90 and the 0.1 and 99.9 that show a long
    // tail first; then the decades beyond and the main steps; then the rest.
    for (int k = 15; k >= 3; --k) // 1e-15 % ... 0.001 %
        series.push_back({std::pow(10.0, -k - 2), tick_label(std::pow(10.0, -k), 0), 2});
    const struct {
        const char* percent;
        int priority;
    } standard[] = {{"0.01", 1}, {"0.1", 0}, {"0.5", 2}, {"1", 0},  {"2", 2},    {"3", 3},     {"5", 1},
                    {"10", 0},   {"20", 1},  {"30", 2},  {"40", 3}, {"50", 0},   {"60", 3},    {"70", 2},
                    {"80", 1},   {"90", 0},  {"95", 1},  {"99", 1}, {"99.9", 0}, {"99.99", 1}};
    for (const auto& s : standard)
        series.push_back({std::strtod(s.percent, nullptr) / 100, s.percent, s.priority});
    // The exponent has two more places than the label because the label is in percent: k = 3 gives
    // 0.99999 and "99.999".
    for (int k = 3; k <= 15; ++k) // 99.999 % ...
        series.push_back({1 - std::pow(10.0, -k - 2), "99." + std::string(static_cast<std::size_t>(k), '9'), 2});

    const Pixels px{axis.lo, axis.hi, pixels};
    std::vector<double> centres, extents;
    std::vector<int> priority;
    std::vector<Tick> ticks;
    for (const Entry& e : series) {
        // At k = 15 the subtraction rounds to exactly 1 in a double, and this test drops the entry
        // before scale sees it.
        if (!(e.F > 0 && e.F < 1))
            continue;
        double y = scale(e.F);
        if (!std::isfinite(y) || y < axis.lo || y > axis.hi)
            continue;
        // ticks, centres, extents and priority grow together, so an index into the thinning result
        // below is also an index into ticks. Skipped entries must enter none of them.
        ticks.push_back({e.F, y, true, e.label});
        centres.push_back(px(y));
        extents.push_back(font_size * 1.15);
        priority.push_back(e.priority);
    }
    std::vector<bool> keep = thin_labels(centres, extents, priority, 2);
    // Losing its label does not remove a tick; it stays as a major one.
    for (std::size_t i = 0; i < ticks.size(); ++i)
        if (!keep[i])
            ticks[i].label.clear();
    axis.ticks = ticks;
    return axis;
}

std::string fixed_px(double v)
{
    // Two decimals resolve a hundredth of a pixel.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

std::string label_number(double v)
{
    // Six significant digits without trailing zeros: 0.5 stays "0.5", and 1234567 becomes
    // "1.23457e+06".
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

} // namespace dravik3_tool
