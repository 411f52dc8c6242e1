#include "growth_common.h"

#include "dravik3/error.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace dravik3::growth_detail {

std::string show(double value)
{
    // The fewest digits that read back the same, with at least the digits of
    // the integer part so that 620 does not print as 6.2e+02.
    int digits = 1;
    if (std::isfinite(value) && std::fabs(value) >= 1 && std::fabs(value) < 1e15)
        digits = static_cast<int>(std::floor(std::log10(std::fabs(value)))) + 1;
    for (; digits < 17; ++digits) {
        std::ostringstream shorter;
        shorter.precision(digits);
        shorter << value;
        if (!std::isfinite(value) || std::strtod(shorter.str().c_str(), nullptr) == value)
            return shorter.str();
    }
    std::ostringstream out;
    out.precision(17);
    out << value;
    return out.str();
}

void check_cumulative_times(const std::vector<double>& times, std::size_t needed, const char* why)
{
    if (times.size() < needed)
        throw InvalidData(std::string(why) + " needs at least " + std::to_string(needed) +
                          " failures; the data have " + std::to_string(times.size()));
    for (std::size_t i = 0; i < times.size(); ++i) {
        const double t = times[i];
        const std::string where = "cumulative failure time " + std::to_string(i + 1);
        if (!std::isfinite(t))
            throw InvalidData(where + " is not a finite number");
        if (t <= 0)
            throw InvalidData(where + " is " + show(t) +
                              ": a failure time must be positive (the power law has no failure at time 0)");
        if (i > 0 && t < times[i - 1])
            throw InvalidData(where + " (" + show(t) + ") is smaller than the one before it (" +
                              show(times[i - 1]) +
                              "): cumulative times must not decrease (equal times are simultaneous failures)");
    }
}

void check_level(double level)
{
    if (!(level > 0 && level < 1))
        throw InvalidArgument("the confidence level must lie strictly between 0 and 1, not " + show(level));
}

void check_significance(double significance)
{
    if (!(significance > 0 && significance < 1))
        throw InvalidArgument("the significance must lie strictly between 0 and 1, not " + show(significance));
}

void check_time(double time, const char* what)
{
    if (!std::isfinite(time) || time <= 0)
        throw InvalidArgument(std::string(what) + " must be a positive finite time, not " + show(time));
}

} // namespace dravik3::growth_detail
