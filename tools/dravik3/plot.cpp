#include "plot.h"

#include <Dravik3DLL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

using Quorvel::Dravik3StatFuncs;

namespace dravik3_tool {
namespace {

constexpr double panel_width = 520, panel_height = 460;
constexpr double left = 70, right = 20, top = 50, bottom = 60;
constexpr int max_points = 2000; // more failures are thinned evenly

std::string escape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string number(double v, const char* format = "%.6g")
{
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

// A linear map from data to the pixels of one panel.
struct Axis {
    double lo, hi, pixel_lo, pixel_hi;
    double operator()(double v) const { return pixel_lo + (v - lo) / (hi - lo) * (pixel_hi - pixel_lo); }
};

// The SVG elements both plots are made of.
class Canvas {
public:
    explicit Canvas(std::ostringstream& out) : svg_(out) {}

    void line(const char* cls, double x1, double y1, double x2, double y2, const char* stroke)
    {
        svg_ << "<line class=\"" << cls << "\" x1=\"" << number(x1) << "\" y1=\"" << number(y1) << "\" x2=\""
             << number(x2) << "\" y2=\"" << number(y2) << "\" stroke=\"" << stroke << "\"/>\n";
    }

    void text(const char* cls, double x, double y, const char* anchor, int size, const std::string& content)
    {
        svg_ << "<text class=\"" << cls << "\" x=\"" << number(x) << "\" y=\"" << number(y) << "\" text-anchor=\""
             << anchor << "\" font-size=\"" << size << "\">" << escape(content) << "</text>\n";
    }

    // A vertical grid line at x with its label under the frame.
    void x_tick(const Axis& Y, double x, const std::string& label, const char* stroke)
    {
        line("grid", x, Y.pixel_hi, x, Y.pixel_lo, stroke);
        text("tick-label x", x, Y.pixel_lo + 16, "middle", 11, label);
    }

    // A horizontal grid line at y with its label left of the frame.
    void y_tick(const Axis& X, double y, const std::string& label)
    {
        line("grid", X.pixel_lo, y, X.pixel_hi, y, "#ddd");
        text("tick-label y", X.pixel_lo - 6, y + 4, "end", 11, label);
    }

    // The white frame of a panel and its title above it.
    void frame(const Axis& X, const Axis& Y, const std::string& title)
    {
        svg_ << "<rect class=\"frame\" x=\"" << number(X.pixel_lo) << "\" y=\"" << number(Y.pixel_hi)
             << "\" width=\"" << number(X.pixel_hi - X.pixel_lo) << "\" height=\"" << number(Y.pixel_lo - Y.pixel_hi)
             << "\" fill=\"white\" stroke=\"#333\"/>\n";
        svg_ << "<text class=\"title\" x=\"" << number((X.pixel_lo + X.pixel_hi) / 2)
             << "\" y=\"28\" text-anchor=\"middle\" font-size=\"16\" font-weight=\"bold\">" << escape(title)
             << "</text>\n";
    }

    void axis_labels(const Axis& X, const Axis& Y, double y_label_x, const std::string& x_label,
                     const std::string& y_label)
    {
        text("axis-label x", (X.pixel_lo + X.pixel_hi) / 2, panel_height - 18, "middle", 13, x_label);
        svg_ << "<text class=\"axis-label y\" transform=\"translate(" << number(y_label_x) << ","
             << number((Y.pixel_lo + Y.pixel_hi) / 2) << ") rotate(-90)\" text-anchor=\"middle\" font-size=\"13\">"
             << escape(y_label) << "</text>\n";
    }

    // A straight or curved line through the points "x,y x,y ...", drawn
    // inside the clip path of its panel when one is given.
    void fit_line(const std::string& points, const std::string& clip)
    {
        svg_ << "<path class=\"fit-line\"";
        if (!clip.empty())
            svg_ << " clip-path=\"url(#" << clip << ")\"";
        svg_ << " d=\"" << points << "\" fill=\"none\" stroke=\"#c0392b\" stroke-width=\"2\"/>\n";
    }

    void points(const std::vector<double>& xs, const std::vector<double>& ys, std::size_t stride)
    {
        svg_ << "<g class=\"points\" fill=\"#1f5fa8\">\n";
        for (std::size_t i = 0; i < xs.size(); i += stride)
            svg_ << "<circle class=\"point\" cx=\"" << number(xs[i]) << "\" cy=\"" << number(ys[i]) << "\" r=\"3.5\"/>\n";
        svg_ << "</g>\n";
    }

    void legend(double x, double y, double width, const std::vector<std::string>& lines)
    {
        double height = legend_height(lines.size());
        svg_ << "<g class=\"legend\">\n<rect x=\"" << number(x) << "\" y=\"" << number(y) << "\" width=\""
             << number(width) << "\" height=\"" << number(height)
             << "\" fill=\"white\" fill-opacity=\"0.9\" stroke=\"#666\"/>\n";
        for (std::size_t i = 0; i < lines.size(); ++i)
            svg_ << "<text x=\"" << number(x + 8) << "\" y=\"" << number(y + 18 + 16.0 * static_cast<double>(i))
                 << "\" font-size=\"12\">" << escape(lines[i]) << "</text>\n";
        svg_ << "</g>\n";
    }

    static double legend_height(std::size_t lines) { return 8 + 16.0 * static_cast<double>(lines); }

    void raw(const std::string& s) { svg_ << s; }

private:
    std::ostringstream& svg_;
};

// The probability scale of a distribution's paper.
double paper_y(Distribution d, double F)
{
    if (d == Distribution::weibull)
        return std::log(-std::log(1.0 - F));
    return Dravik3StatFuncs::NormalInvCDF(F, 0.0, 1.0);
}

bool log_time(Distribution d)
{
    return d != Distribution::normal;
}

// Round tick spacing for a linear axis.
double nice_step(double span)
{
    double raw = span / 6;
    double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    for (double f : {1.0, 2.0, 5.0, 10.0})
        if (raw <= f * magnitude)
            return f * magnitude;
    return 10 * magnitude;
}

std::string decade_label(int k)
{
    return number(std::pow(10.0, k), "%.10g");
}

// Whole decades around [lo, hi] of a base-10 logarithm, at least one.
void decades(double lo, double hi, double& from, double& to)
{
    from = std::floor(lo);
    to = std::ceil(hi);
    if (to <= from)
        to = from + 1;
}

std::vector<std::string> fit_legend(const Fit& fit, const PlotContext& context, std::size_t stride)
{
    const Distribution d = fit.distribution;
    std::vector<std::string> lines;
    lines.push_back(title_of(d) + std::string(", ") + context.method);
    if (fit.usable) {
        if (d == Distribution::weibull) {
            lines.push_back("\xce\xb7 (scale) = " + number(fit.first));
            lines.push_back("\xce\xb2 (shape) = " + number(fit.second));
        } else if (d == Distribution::normal) {
            lines.push_back("\xce\xbc (mean) = " + number(fit.first));
            lines.push_back("\xcf\x83 (std. dev.) = " + number(fit.second));
        } else {
            lines.push_back("\xce\xbc (log mean) = " + number(fit.mu));
            lines.push_back("\xcf\x83 (log std. dev.) = " + number(fit.sigma));
        }
        lines.push_back("r\xc2\xb2 = " + number(fit.r * fit.r));
    } else {
        lines.push_back("no fit: " + fit.problem);
    }
    lines.push_back(std::to_string(context.failures) + " failures, " + std::to_string(context.suspensions) +
                    " suspensions");
    if (stride > 1)
        lines.push_back("every " + std::to_string(stride) + "th failure shown");
    return lines;
}

void panel(Canvas& canvas, const Fit& fit, const PlotPoints& points, const PlotContext& context, double offset)
{
    const Distribution d = fit.distribution;
    const bool logx = log_time(d);
    auto tx = [&](double t) { return logx ? std::log10(t) : t; };

    // Time range: the failures and the fitted 1% to 99% lives.
    double tmin = *std::min_element(points.times.begin(), points.times.end());
    double tmax = *std::max_element(points.times.begin(), points.times.end());
    if (fit.usable) {
        double q1 = fit.quantile(0.01), q99 = fit.quantile(0.99);
        if (std::isfinite(q1) && (!logx || q1 > 0))
            tmin = std::min(tmin, q1);
        if (std::isfinite(q99))
            tmax = std::max(tmax, q99);
    }
    double xlo, xhi;
    if (logx) {
        decades(std::log10(tmin), std::log10(tmax), xlo, xhi);
    } else {
        double pad = (tmax - tmin) * 0.05 + (tmax == tmin ? 1 : 0);
        xlo = tmin - pad;
        xhi = tmax + pad;
    }

    // Probability range: 1% to 99%, widened to hold every point.
    double Flo = 0.01, Fhi = 0.99;
    for (double F : points.ranks) {
        Flo = std::min(Flo, F);
        Fhi = std::max(Fhi, F);
    }
    double ylo = paper_y(d, Flo) - 0.2, yhi = paper_y(d, Fhi) + 0.2;

    Axis X{xlo, xhi, offset + left, offset + panel_width - right};
    Axis Y{ylo, yhi, panel_height - bottom, top};
    const std::string clip = std::string("clip-") + name_of(d);

    canvas.raw(std::string("<g class=\"panel\" id=\"panel-") + name_of(d) + "\">\n");
    canvas.raw("<clipPath id=\"" + clip + "\"><rect x=\"" + number(X.pixel_lo) + "\" y=\"" + number(top) +
               "\" width=\"" + number(X.pixel_hi - X.pixel_lo) + "\" height=\"" + number(Y.pixel_lo - Y.pixel_hi) +
               "\"/></clipPath>\n");
    canvas.frame(X, Y, title_of(d) + std::string(" probability plot"));

    // Unreliability ticks.
    for (double pc : {1.0, 2.0, 5.0, 10.0, 20.0, 50.0, 63.2, 90.0, 99.0})
        canvas.y_tick(X, Y(paper_y(d, pc / 100)), number(pc, "%g"));
    // Time ticks: decades on log paper, round numbers on linear paper.
    if (logx) {
        for (int k = static_cast<int>(xlo); k <= static_cast<int>(xhi); ++k) {
            canvas.x_tick(Y, X(k), decade_label(k), "#ccc");
            for (int m = 2; m <= 9 && k < static_cast<int>(xhi); ++m) {
                double xm = X(k + std::log10(m));
                canvas.line("minor-grid", xm, Y.pixel_hi, xm, Y.pixel_lo, "#eee");
            }
        }
    } else {
        double step = nice_step(xhi - xlo);
        for (double v = std::ceil(xlo / step) * step; v <= xhi; v += step)
            canvas.x_tick(Y, X(v), number(std::fabs(v) < step / 1e6 ? 0 : v), "#ddd");
    }
    canvas.axis_labels(X, Y, offset + 18, logx ? "Time (log scale)" : "Time", "Unreliability F(t) (%)");

    // The fitted line.
    if (fit.usable) {
        std::ostringstream path;
        const int steps = 64;
        bool started = false;
        for (int i = 0; i <= steps; ++i) {
            double u = xlo + (xhi - xlo) * i / steps;
            double F = fit.cdf(logx ? std::pow(10.0, u) : u);
            if (!(F > 0 && F < 1))
                continue;
            path << (started ? " L" : "M") << number(X(u)) << "," << number(Y(paper_y(d, F)));
            started = true;
        }
        if (started)
            canvas.fit_line(path.str(), clip);
    }

    // The failures at their median ranks.
    std::size_t n = points.times.size();
    std::size_t stride = n > static_cast<std::size_t>(max_points) ? (n + max_points - 1) / max_points : 1;
    std::vector<double> px, py;
    for (std::size_t i = 0; i < n; ++i) {
        px.push_back(X(tx(points.times[i])));
        py.push_back(Y(paper_y(d, points.ranks[i])));
    }
    canvas.points(px, py, stride);

    // Legend, bottom right: the points of a rising plot leave that corner free.
    std::vector<std::string> lines = fit_legend(fit, context, stride);
    double width = 250;
    canvas.legend(X.pixel_hi - width - 10, Y.pixel_lo - Canvas::legend_height(lines.size()) - 10, width, lines);
    canvas.raw("</g>\n");
}

void document_head(Canvas& canvas, double width, double height, const std::string& title)
{
    canvas.raw("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
               "version=\"1.1\" width=\"" +
               number(width) + "\" height=\"" + number(height) + "\" viewBox=\"0 0 " + number(width) + " " +
               number(height) + "\" font-family=\"DejaVu Sans, Arial, sans-serif\">\n<title>" + escape(title) +
               "</title>\n<rect width=\"100%\" height=\"100%\" fill=\"#fafafa\"/>\n");
}

void document_tail(Canvas& canvas, const std::string& caption)
{
    canvas.raw("<text class=\"caption\" x=\"10\" y=\"" + number(panel_height + 16) +
               "\" font-size=\"11\" fill=\"#555\">" + escape(caption) + "</text>\n</svg>\n");
}

} // namespace

std::string probability_plot_svg(const std::vector<Fit>& fits, const PlotPoints& points, const PlotContext& context)
{
    std::ostringstream svg;
    Canvas canvas(svg);
    document_head(canvas, panel_width * static_cast<double>(fits.size()), panel_height + 24, context.title);
    for (std::size_t i = 0; i < fits.size(); ++i)
        panel(canvas, fits[i], points, context, panel_width * static_cast<double>(i));
    document_tail(canvas, context.title);
    return svg.str();
}

std::string duane_plot_svg(const Growth& g, const std::string& title)
{
    std::ostringstream svg;
    Canvas canvas(svg);
    const double width = panel_width + 80;
    document_head(canvas, width, panel_height + 24, title);

    std::vector<double> lx, ly;
    for (std::size_t i = 0; i < g.cumulative_times.size(); ++i) {
        lx.push_back(std::log10(g.cumulative_times[i]));
        ly.push_back(std::log10(g.cumulative_times[i] / static_cast<double>(i + 1)));
    }
    double xlo, xhi, ylo, yhi;
    decades(*std::min_element(lx.begin(), lx.end()), *std::max_element(lx.begin(), lx.end()), xlo, xhi);
    // log10 of the fitted cumulative MTBF at log10 of the cumulative time.
    auto fitted = [&](double log10_t) { return (g.intercept + g.slope * log10_t * std::log(10.0)) / std::log(10.0); };
    decades(std::min(*std::min_element(ly.begin(), ly.end()), std::min(fitted(xlo), fitted(xhi))),
            std::max(*std::max_element(ly.begin(), ly.end()), std::max(fitted(xlo), fitted(xhi))), ylo, yhi);
    Axis X{xlo, xhi, left, width - right};
    Axis Y{ylo, yhi, panel_height - bottom, top};

    canvas.raw("<g class=\"panel\" id=\"panel-duane\">\n");
    canvas.frame(X, Y, "Duane plot");
    for (int k = static_cast<int>(xlo); k <= static_cast<int>(xhi); ++k)
        canvas.x_tick(Y, X(k), decade_label(k), "#ccc");
    for (int k = static_cast<int>(ylo); k <= static_cast<int>(yhi); ++k)
        canvas.y_tick(X, Y(k), decade_label(k));
    canvas.axis_labels(X, Y, 18, "Cumulative time (log scale)", "Cumulative MTBF (log scale)");
    canvas.fit_line("M" + number(X(xlo)) + "," + number(Y(fitted(xlo))) + " L" + number(X(xhi)) + "," +
                        number(Y(fitted(xhi))),
                    "");
    std::vector<double> px, py;
    for (std::size_t i = 0; i < lx.size(); ++i) {
        px.push_back(X(lx[i]));
        py.push_back(Y(ly[i]));
    }
    canvas.points(px, py, 1);
    canvas.legend(X.pixel_lo + 10, top + 10, 260,
                  {"ln MTBFc = " + number(g.intercept) + " + " + number(g.slope) + " ln T",
                   "\xce\xbb = " + number(g.lambda) + ", \xce\xb2 = " + number(g.beta),
                   std::to_string(g.failures) + " failures"});
    canvas.raw("</g>\n");
    document_tail(canvas, title);
    return svg.str();
}

} // namespace dravik3_tool
