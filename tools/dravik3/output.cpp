#include "output.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace dravik3_tool {
namespace {

using Json = nlohmann::ordered_json;

std::string g(double v, int digits = 6)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*g", digits, v);
    return buf;
}

// A JSON number for a finite double (printed to round-trip), else null.
Json number(double v)
{
    return std::isfinite(v) ? Json(v) : Json(nullptr);
}

// Invalid UTF-8 (a file name is any bytes) is replaced, not passed on.
std::string dump(const Json& j)
{
    return j.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

const char* method(Regression r)
{
    return r == Regression::on_x ? "rank regression on X" : "rank regression on Y";
}

// Width in characters: the Greek letters are two bytes each.
std::size_t width_of(const std::string& s)
{
    std::size_t chars = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80)
            ++chars;
    return chars;
}

std::string plural(long long n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string parameters(const Fit& f)
{
    switch (f.distribution) {
    case Distribution::weibull: return "scale \xce\xb7 = " + g(f.first) + ", shape \xce\xb2 = " + g(f.second);
    case Distribution::normal: return "mean \xce\xbc = " + g(f.first) + ", std. dev. \xcf\x83 = " + g(f.second);
    default:
        return "mean = " + g(f.first) + ", std. dev. = " + g(f.second) + " (log scale \xce\xbc = " + g(f.mu) +
               ", \xcf\x83 = " + g(f.sigma) + ")";
    }
}

// "a + b x" with the sign of b shown once.
std::string sum(double a, double b, const char* x)
{
    return g(a) + (std::signbit(b) ? " - " : " + ") + g(std::fabs(b)) + " " + x;
}

} // namespace

std::vector<PlottedPoint> plotted_points(const std::vector<double>& sample, const PlotPoints& ranked)
{
    std::vector<PlottedPoint> points;
    points.reserve(sample.size());
    std::size_t next = 0;
    for (double v : sample) {
        bool failure = v > 0;
        double rank = std::nan("");
        if (failure && next < ranked.ranks.size())
            rank = ranked.ranks[next++];
        points.push_back(PlottedPoint{std::fabs(v), rank, failure});
    }
    return points;
}

std::string fit_table(const FitReport& report)
{
    std::ostringstream out;
    out << "Sample:  " << report.source << "\n";
    out << "Units:   " << report.failures + report.suspensions << " ("
        << plural(report.failures, "failure", "failures") << ", "
        << plural(report.suspensions, "suspension", "suspensions") << ")\n";
    out << "Method:  " << method(report.regression)
        << ", median ranks by Johnson's adjusted ranks and Benard's approximation\n\n";

    // Each column as wide as its widest entry, at least as wide as before.
    std::vector<std::vector<std::string>> rows;
    rows.push_back({"", "distribution", "r", "r\xc2\xb2", "B1", "B10", "B50", "parameters"});
    int rank = 0;
    for (const Fit& f : report.fits) {
        ++rank;
        if (!f.usable)
            rows.push_back({std::to_string(rank), title_of(f.distribution), "no fit: " + f.problem});
        else
            rows.push_back({std::to_string(rank), title_of(f.distribution), g(f.r), g(f.r * f.r), g(f.b1), g(f.b10),
                            g(f.b50), parameters(f)});
    }
    std::vector<std::size_t> widths = {1, 13, 9, 9, 10, 10, 10, 0};
    for (const auto& row : rows)
        if (row.size() == widths.size())
            for (std::size_t c = 0; c + 1 < row.size(); ++c)
                widths[c] = std::max(widths[c], width_of(row[c]));
    for (const auto& row : rows) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            out << row[c];
            if (c + 1 < row.size())
                out << std::string(widths[c] + 1 - std::min(widths[c], width_of(row[c])), ' ');
        }
        out << "\n";
    }
    if (report.fits.size() > 1)
        out << "\nRanked by the correlation coefficient r of the probability plot.\n";
    return out.str();
}

std::string fit_json(const FitReport& report)
{
    Json j;
    j["sample"] = {{"source", report.source},
                   {"layout", report.layout},
                   {"units", report.failures + report.suspensions},
                   {"failures", report.failures},
                   {"suspensions", report.suspensions}};
    j["method"] = {{"regression", report.regression == Regression::on_x ? "x" : "y"},
                   {"ranks", "median (Johnson, Benard)"}};
    Json fits = Json::array();
    for (std::size_t i = 0; i < report.fits.size(); ++i) {
        const Fit& f = report.fits[i];
        Json fit = {{"distribution", name_of(f.distribution)}, {"rank", i + 1}};
        if (!f.usable) {
            fit["fit"] = false;
            fit["problem"] = f.problem;
            fits.push_back(fit);
            continue;
        }
        fit["fit"] = true;
        switch (f.distribution) {
        case Distribution::weibull: fit["parameters"] = {{"scale", number(f.first)}, {"shape", number(f.second)}}; break;
        case Distribution::normal: fit["parameters"] = {{"mean", number(f.first)}, {"sd", number(f.second)}}; break;
        default:
            fit["parameters"] = {{"mean", number(f.first)}, {"sd", number(f.second)}, {"mu", number(f.mu)},
                                 {"sigma", number(f.sigma)}};
        }
        fit["r"] = number(f.r);
        fit["r2"] = number(f.r * f.r);
        fit["B1"] = number(f.b1);
        fit["B10"] = number(f.b10);
        fit["B50"] = number(f.b50);
        fits.push_back(fit);
    }
    j["fits"] = fits;
    // The points are dumped one by one into the text: a document of
    // millions of small objects would take many times the text's memory.
    std::string out = dump(j);
    out.resize(out.size() - 2); // the closing brace and the line end
    out += ",\"points\":[";
    bool first = true;
    for (const PlottedPoint& p : report.points) {
        Json point = {{"time", number(p.time)}, {"median_rank", number(p.median_rank)}, {"failure", p.failure}};
        if (!first)
            out += ',';
        first = false;
        out += point.dump();
    }
    out += "]}\n";
    return out;
}

std::string growth_table(const Growth& gr, const std::string& source, std::int64_t suspensions)
{
    std::ostringstream out;
    out << "Sample:  " << source << "\n";
    out << "Failures: " << gr.failures << ", cumulative test time " << g(gr.last_time) << "\n";
    if (suspensions > 0)
        out << "Suspensions: " << plural(suspensions, "row", "rows")
            << " left out (a growth fit uses the failure times)\n";
    out << "\n";
    out << "Duane line: ln(cumulative MTBF) = " << sum(gr.intercept, gr.slope, "ln(T)") << "\n";
    out << "  slope (growth rate)               " << g(gr.slope) << "\n";
    out << "  intercept                         " << g(gr.intercept) << "\n";
    out << "  cumulative MTBF at unit time      " << g(gr.mtbf_at_unit_time) << "\n";
    out << "Power law N(T) = \xce\xbb T^\xce\xb2:\n";
    out << "  \xce\xbb                                 " << g(gr.lambda) << "\n";
    out << "  \xce\xb2                                 " << g(gr.beta) << "\n";
    out << "At the last failure (T = " << g(gr.last_time) << "):\n";
    out << "  cumulative MTBF                   " << g(gr.cumulative_mtbf) << "\n";
    out << "  instantaneous MTBF                " << g(gr.instantaneous_mtbf) << "\n";
    return out.str();
}

std::string growth_json(const Growth& gr, const std::string& source, std::int64_t suspensions)
{
    Json j;
    j["sample"] = {{"source", source}, {"failures", gr.failures}, {"cumulative_time", number(gr.last_time)}};
    if (suspensions > 0)
        j["sample"]["suspensions_left_out"] = suspensions;
    j["duane"] = {{"slope", number(gr.slope)},
                  {"intercept", number(gr.intercept)},
                  {"mtbf_at_unit_time", number(gr.mtbf_at_unit_time)}};
    j["power_law"] = {{"lambda", number(gr.lambda)}, {"beta", number(gr.beta)}};
    j["last_failure"] = {{"time", number(gr.last_time)},
                         {"cumulative_mtbf", number(gr.cumulative_mtbf)},
                         {"instantaneous_mtbf", number(gr.instantaneous_mtbf)}};
    return dump(j);
}

} // namespace dravik3_tool
