#include "output.h"

#include <cmath>
#include <cstdio>
#include <sstream>

namespace dravik3_tool {
namespace {

std::string g(double v, int digits = 6)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*g", digits, v);
    return buf;
}

// A JSON number that round-trips the double; null for NaN and infinities.
std::string j(double v)
{
    if (!std::isfinite(v))
        return "null";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

std::string quoted(const std::string& s)
{
    std::string out = "\"";
    for (char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

const char* method(Regression r)
{
    return r == Regression::on_x ? "rank regression on X" : "rank regression on Y";
}

std::string pad(const std::string& s, std::size_t width)
{
    // Width in characters: the Greek letters are two bytes each.
    std::size_t chars = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80)
            ++chars;
    return s + std::string(chars < width ? width - chars : 1, ' ');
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

} // namespace

std::string fit_table(const FitReport& report)
{
    std::ostringstream out;
    out << "Sample:  " << report.source << "\n";
    out << "Units:   " << report.failures + report.suspensions << " (" << report.failures << " failures, "
        << report.suspensions << " suspensions)\n";
    out << "Method:  " << method(report.regression)
        << ", median ranks by Johnson's adjusted ranks and Benard's approximation\n\n";
    out << pad("", 2) << pad("distribution", 14) << pad("r", 10) << pad("r\xc2\xb2", 10) << pad("B1", 11)
        << pad("B10", 11) << pad("B50", 11) << "parameters\n";
    int rank = 0;
    for (const Fit& f : report.fits) {
        ++rank;
        out << pad(std::to_string(rank), 2) << pad(title_of(f.distribution), 14);
        if (!f.usable) {
            out << "no fit: " << f.problem << "\n";
            continue;
        }
        out << pad(g(f.r), 10) << pad(g(f.r * f.r), 10) << pad(g(f.b1), 11) << pad(g(f.b10), 11)
            << pad(g(f.b50), 11) << parameters(f) << "\n";
    }
    if (report.fits.size() > 1)
        out << "\nRanked by the correlation coefficient r of the probability plot.\n";
    return out.str();
}

std::string fit_json(const FitReport& report)
{
    std::ostringstream out;
    out << "{\"sample\":{\"source\":" << quoted(report.source) << ",\"layout\":" << quoted(report.layout)
        << ",\"units\":" << report.failures + report.suspensions << ",\"failures\":" << report.failures
        << ",\"suspensions\":" << report.suspensions << "},";
    out << "\"method\":{\"regression\":\"" << (report.regression == Regression::on_x ? "x" : "y")
        << "\",\"ranks\":\"median (Johnson, Benard)\"},\"fits\":[";
    for (std::size_t i = 0; i < report.fits.size(); ++i) {
        const Fit& f = report.fits[i];
        if (i)
            out << ",";
        out << "{\"distribution\":\"" << name_of(f.distribution) << "\",\"rank\":" << i + 1;
        if (!f.usable) {
            out << ",\"fit\":false,\"problem\":" << quoted(f.problem) << "}";
            continue;
        }
        out << ",\"fit\":true,\"parameters\":{";
        switch (f.distribution) {
        case Distribution::weibull: out << "\"scale\":" << j(f.first) << ",\"shape\":" << j(f.second); break;
        case Distribution::normal: out << "\"mean\":" << j(f.first) << ",\"sd\":" << j(f.second); break;
        default:
            out << "\"mean\":" << j(f.first) << ",\"sd\":" << j(f.second) << ",\"mu\":" << j(f.mu)
                << ",\"sigma\":" << j(f.sigma);
        }
        out << "},\"r\":" << j(f.r) << ",\"r2\":" << j(f.r * f.r) << ",\"B1\":" << j(f.b1) << ",\"B10\":" << j(f.b10)
            << ",\"B50\":" << j(f.b50) << "}";
    }
    out << "]}\n";
    return out.str();
}

std::string growth_table(const Growth& gr, const std::string& source)
{
    std::ostringstream out;
    out << "Sample:  " << source << "\n";
    out << "Failures: " << gr.failures << ", cumulative test time " << g(gr.last_time) << "\n\n";
    out << "Duane line: ln(cumulative MTBF) = " << g(gr.intercept) << " + " << g(gr.slope) << " ln(T)\n";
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

std::string growth_json(const Growth& gr, const std::string& source)
{
    std::ostringstream out;
    out << "{\"sample\":{\"source\":" << quoted(source) << ",\"failures\":" << gr.failures
        << ",\"cumulative_time\":" << j(gr.last_time) << "},\"duane\":{\"slope\":" << j(gr.slope)
        << ",\"intercept\":" << j(gr.intercept) << ",\"mtbf_at_unit_time\":" << j(gr.mtbf_at_unit_time)
        << "},\"power_law\":{\"lambda\":" << j(gr.lambda) << ",\"beta\":" << j(gr.beta)
        << "},\"last_failure\":{\"time\":" << j(gr.last_time) << ",\"cumulative_mtbf\":" << j(gr.cumulative_mtbf)
        << ",\"instantaneous_mtbf\":" << j(gr.instantaneous_mtbf) << "}}\n";
    return out.str();
}

} // namespace dravik3_tool
