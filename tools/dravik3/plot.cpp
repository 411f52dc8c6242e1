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

void panel(std::ostringstream& svg, const Fit& fit, const PlotPoints& points, const PlotContext& context,
           double offset)
{
    const Distribution d = fit.distribution;
    const bool logx = log_time(d);
    auto tx = [&](double t) { return logx ? std::log10(t) : t; };

    // Time range: the failures and the fitted 1% to 99% lives.
    double tmin = points.times.front(), tmax = points.times.back();
    for (double t : points.times) {
        tmin = std::min(tmin, t);
        tmax = std::max(tmax, t);
    }
    if (fit.usable) {
        double q1 = fit.quantile(0.01), q99 = fit.quantile(0.99);
        if (std::isfinite(q1) && (!logx || q1 > 0))
            tmin = std::min(tmin, q1);
        if (std::isfinite(q99))
            tmax = std::max(tmax, q99);
    }
    double xlo, xhi;
    if (logx) {
        xlo = std::floor(std::log10(tmin));
        xhi = std::ceil(std::log10(tmax));
        if (xhi <= xlo)
            xhi = xlo + 1;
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

    svg << "<g class=\"panel\" id=\"panel-" << name_of(d) << "\">\n";
    svg << "<clipPath id=\"clip-" << name_of(d) << "\"><rect x=\"" << number(X.pixel_lo) << "\" y=\"" << number(top)
        << "\" width=\"" << number(X.pixel_hi - X.pixel_lo) << "\" height=\"" << number(Y.pixel_lo - Y.pixel_hi)
        << "\"/></clipPath>\n";
    svg << "<rect class=\"frame\" x=\"" << number(X.pixel_lo) << "\" y=\"" << number(top) << "\" width=\""
        << number(X.pixel_hi - X.pixel_lo) << "\" height=\"" << number(Y.pixel_lo - Y.pixel_hi)
        << "\" fill=\"white\" stroke=\"#333\"/>\n";
    svg << "<text class=\"title\" x=\"" << number(offset + panel_width / 2) << "\" y=\"28\" text-anchor=\"middle\" "
        << "font-size=\"16\" font-weight=\"bold\">" << title_of(d) << " probability plot</text>\n";

    // Unreliability ticks.
    const double percents[] = {1, 2, 5, 10, 20, 50, 63.2, 90, 99};
    for (double pc : percents) {
        double y = Y(paper_y(d, pc / 100));
        svg << "<line class=\"grid\" x1=\"" << number(X.pixel_lo) << "\" y1=\"" << number(y) << "\" x2=\""
            << number(X.pixel_hi) << "\" y2=\"" << number(y) << "\" stroke=\"#ddd\"/>\n";
        svg << "<text class=\"tick-label y\" x=\"" << number(X.pixel_lo - 6) << "\" y=\"" << number(y + 4)
            << "\" text-anchor=\"end\" font-size=\"11\">" << number(pc, "%g") << "</text>\n";
    }
    // Time ticks: decades on log paper, round numbers on linear paper.
    if (logx) {
        for (int k = static_cast<int>(xlo); k <= static_cast<int>(xhi); ++k) {
            double x = X(k);
            svg << "<line class=\"grid\" x1=\"" << number(x) << "\" y1=\"" << number(Y.pixel_hi) << "\" x2=\""
                << number(x) << "\" y2=\"" << number(Y.pixel_lo) << "\" stroke=\"#ccc\"/>\n";
            svg << "<text class=\"tick-label x\" x=\"" << number(x) << "\" y=\"" << number(Y.pixel_lo + 16)
                << "\" text-anchor=\"middle\" font-size=\"11\">" << decade_label(k) << "</text>\n";
            for (int m = 2; m <= 9 && k < static_cast<int>(xhi); ++m) {
                double xm = X(k + std::log10(m));
                svg << "<line class=\"minor-grid\" x1=\"" << number(xm) << "\" y1=\"" << number(Y.pixel_hi)
                    << "\" x2=\"" << number(xm) << "\" y2=\"" << number(Y.pixel_lo) << "\" stroke=\"#eee\"/>\n";
            }
        }
    } else {
        double step = nice_step(xhi - xlo);
        for (double v = std::ceil(xlo / step) * step; v <= xhi; v += step) {
            double x = X(v);
            svg << "<line class=\"grid\" x1=\"" << number(x) << "\" y1=\"" << number(Y.pixel_hi) << "\" x2=\""
                << number(x) << "\" y2=\"" << number(Y.pixel_lo) << "\" stroke=\"#ddd\"/>\n";
            svg << "<text class=\"tick-label x\" x=\"" << number(x) << "\" y=\"" << number(Y.pixel_lo + 16)
                << "\" text-anchor=\"middle\" font-size=\"11\">" << number(std::fabs(v) < step / 1e6 ? 0 : v)
                << "</text>\n";
        }
    }
    svg << "<text class=\"axis-label x\" x=\"" << number((X.pixel_lo + X.pixel_hi) / 2) << "\" y=\""
        << number(panel_height - 18) << "\" text-anchor=\"middle\" font-size=\"13\">Time"
        << (logx ? " (log scale)" : "") << "</text>\n";
    svg << "<text class=\"axis-label y\" transform=\"translate(" << number(offset + 18) << ","
        << number((Y.pixel_lo + Y.pixel_hi) / 2) << ") rotate(-90)\" text-anchor=\"middle\" font-size=\"13\">"
        << "Unreliability F(t) (%)</text>\n";

    // The fitted line, clipped to the frame.
    if (fit.usable) {
        std::ostringstream path;
        const int steps = 64;
        bool started = false;
        for (int i = 0; i <= steps; ++i) {
            double u = xlo + (xhi - xlo) * i / steps;
            double t = logx ? std::pow(10.0, u) : u;
            double F = fit.cdf(t);
            if (!(F > 0 && F < 1))
                continue;
            double y = paper_y(d, F);
            path << (started ? " L" : "M") << number(X(u)) << "," << number(Y(y));
            started = true;
        }
        if (started)
            svg << "<path class=\"fit-line\" clip-path=\"url(#clip-" << name_of(d) << ")\" d=\"" << path.str()
                << "\" fill=\"none\" stroke=\"#c0392b\" stroke-width=\"2\"/>\n";
    }

    // The failures at their median ranks.
    std::size_t n = points.times.size();
    std::size_t stride = n > static_cast<std::size_t>(max_points) ? (n + max_points - 1) / max_points : 1;
    svg << "<g class=\"points\" fill=\"#1f5fa8\">\n";
    for (std::size_t i = 0; i < n; i += stride)
        svg << "<circle class=\"point\" cx=\"" << number(X(tx(points.times[i]))) << "\" cy=\""
            << number(Y(paper_y(d, points.ranks[i]))) << "\" r=\"3.5\"/>\n";
    svg << "</g>\n";

    // Legend.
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
    // Bottom right: the points of a rising plot leave that corner free.
    double lw = 250, lh = 8 + 16.0 * static_cast<double>(lines.size());
    double lx = X.pixel_hi - lw - 10, ly = Y.pixel_lo - lh - 10;
    svg << "<g class=\"legend\">\n<rect x=\"" << number(lx) << "\" y=\"" << number(ly) << "\" width=\"" << number(lw)
        << "\" height=\"" << number(lh) << "\" fill=\"white\" fill-opacity=\"0.9\" stroke=\"#666\"/>\n";
    for (std::size_t i = 0; i < lines.size(); ++i)
        svg << "<text x=\"" << number(lx + 8) << "\" y=\"" << number(ly + 18 + 16.0 * static_cast<double>(i))
            << "\" font-size=\"12\">" << escape(lines[i]) << "</text>\n";
    svg << "</g>\n</g>\n";
}

std::string document_head(double width, double height, const std::string& title)
{
    std::ostringstream svg;
    svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" << number(width) << "\" height=\""
        << number(height) << "\" viewBox=\"0 0 " << number(width) << " " << number(height)
        << "\" font-family=\"DejaVu Sans, Arial, sans-serif\">\n"
        << "<title>" << escape(title) << "</title>\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"#fafafa\"/>\n";
    return svg.str();
}

} // namespace

std::string probability_plot_svg(const std::vector<Fit>& fits, const PlotPoints& points, const PlotContext& context)
{
    double width = panel_width * static_cast<double>(fits.size());
    std::ostringstream svg;
    svg << document_head(width, panel_height + 24, context.title);
    for (std::size_t i = 0; i < fits.size(); ++i)
        panel(svg, fits[i], points, context, panel_width * static_cast<double>(i));
    svg << "<text class=\"caption\" x=\"10\" y=\"" << number(panel_height + 16) << "\" font-size=\"11\" fill=\"#555\">"
        << escape(context.title) << "</text>\n";
    svg << "</svg>\n";
    return svg.str();
}

std::string duane_plot_svg(const Growth& g, const std::string& title)
{
    std::ostringstream svg;
    double width = panel_width + 80;
    svg << document_head(width, panel_height + 24, title);
    std::vector<double> lx, ly;
    for (std::size_t i = 0; i < g.cumulative_times.size(); ++i) {
        lx.push_back(std::log10(g.cumulative_times[i]));
        ly.push_back(std::log10(g.cumulative_times[i] / static_cast<double>(i + 1)));
    }
    double xlo = std::floor(*std::min_element(lx.begin(), lx.end()));
    double xhi = std::ceil(*std::max_element(lx.begin(), lx.end()));
    if (xhi <= xlo)
        xhi = xlo + 1;
    auto fitted = [&](double log10_t) { return (g.intercept + g.slope * log10_t * std::log(10.0)) / std::log(10.0); };
    double ymin = std::min(*std::min_element(ly.begin(), ly.end()), std::min(fitted(xlo), fitted(xhi)));
    double ymax = std::max(*std::max_element(ly.begin(), ly.end()), std::max(fitted(xlo), fitted(xhi)));
    double ylo = std::floor(ymin), yhi = std::ceil(ymax);
    if (yhi <= ylo)
        yhi = ylo + 1;
    Axis X{xlo, xhi, left, width - right};
    Axis Y{ylo, yhi, panel_height - bottom, top};
    svg << "<g class=\"panel\" id=\"panel-duane\">\n";
    svg << "<rect class=\"frame\" x=\"" << number(X.pixel_lo) << "\" y=\"" << number(top) << "\" width=\""
        << number(X.pixel_hi - X.pixel_lo) << "\" height=\"" << number(Y.pixel_lo - Y.pixel_hi)
        << "\" fill=\"white\" stroke=\"#333\"/>\n";
    svg << "<text class=\"title\" x=\"" << number(width / 2) << "\" y=\"28\" text-anchor=\"middle\" font-size=\"16\" "
        << "font-weight=\"bold\">Duane plot</text>\n";
    for (int k = static_cast<int>(xlo); k <= static_cast<int>(xhi); ++k) {
        double x = X(k);
        svg << "<line class=\"grid\" x1=\"" << number(x) << "\" y1=\"" << number(Y.pixel_hi) << "\" x2=\"" << number(x)
            << "\" y2=\"" << number(Y.pixel_lo) << "\" stroke=\"#ccc\"/>\n"
            << "<text class=\"tick-label x\" x=\"" << number(x) << "\" y=\"" << number(Y.pixel_lo + 16)
            << "\" text-anchor=\"middle\" font-size=\"11\">" << decade_label(k) << "</text>\n";
    }
    for (int k = static_cast<int>(ylo); k <= static_cast<int>(yhi); ++k) {
        double y = Y(k);
        svg << "<line class=\"grid\" x1=\"" << number(X.pixel_lo) << "\" y1=\"" << number(y) << "\" x2=\""
            << number(X.pixel_hi) << "\" y2=\"" << number(y) << "\" stroke=\"#ccc\"/>\n"
            << "<text class=\"tick-label y\" x=\"" << number(X.pixel_lo - 6) << "\" y=\"" << number(y + 4)
            << "\" text-anchor=\"end\" font-size=\"11\">" << decade_label(k) << "</text>\n";
    }
    svg << "<text class=\"axis-label x\" x=\"" << number((X.pixel_lo + X.pixel_hi) / 2) << "\" y=\""
        << number(panel_height - 18) << "\" text-anchor=\"middle\" font-size=\"13\">Cumulative time (log scale)</text>\n"
        << "<text class=\"axis-label y\" transform=\"translate(18," << number((Y.pixel_lo + Y.pixel_hi) / 2)
        << ") rotate(-90)\" text-anchor=\"middle\" font-size=\"13\">Cumulative MTBF (log scale)</text>\n";
    svg << "<path class=\"fit-line\" d=\"M" << number(X(xlo)) << "," << number(Y(fitted(xlo))) << " L"
        << number(X(xhi)) << "," << number(Y(fitted(xhi))) << "\" fill=\"none\" stroke=\"#c0392b\" stroke-width=\"2\"/>\n";
    svg << "<g class=\"points\" fill=\"#1f5fa8\">\n";
    for (std::size_t i = 0; i < lx.size(); ++i)
        svg << "<circle class=\"point\" cx=\"" << number(X(lx[i])) << "\" cy=\"" << number(Y(ly[i])) << "\" r=\"3.5\"/>\n";
    svg << "</g>\n";
    std::vector<std::string> lines = {
        "ln MTBFc = " + number(g.intercept) + " + " + number(g.slope) + " ln T",
        "\xce\xbb = " + number(g.lambda) + ", \xce\xb2 = " + number(g.beta),
        std::to_string(g.failures) + " failures",
    };
    svg << "<g class=\"legend\">\n<rect x=\"" << number(X.pixel_lo + 10) << "\" y=\"" << number(top + 10)
        << "\" width=\"260\" height=\"" << number(8 + 16.0 * static_cast<double>(lines.size()))
        << "\" fill=\"white\" fill-opacity=\"0.9\" stroke=\"#666\"/>\n";
    for (std::size_t i = 0; i < lines.size(); ++i)
        svg << "<text x=\"" << number(X.pixel_lo + 18) << "\" y=\"" << number(top + 28 + 16.0 * static_cast<double>(i))
            << "\" font-size=\"12\">" << escape(lines[i]) << "</text>\n";
    svg << "</g>\n</g>\n";
    svg << "<text class=\"caption\" x=\"10\" y=\"" << number(panel_height + 16) << "\" font-size=\"11\" fill=\"#555\">"
        << escape(title) << "</text>\n</svg>\n";
    return svg.str();
}

} // namespace dravik3_tool
