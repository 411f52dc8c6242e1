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

std::string plural(long long n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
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
