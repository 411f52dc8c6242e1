// Life-data sets from the C interface's arrays.
#ifndef DRAVIK3_C_API_DATA_H
#define DRAVIK3_C_API_DATA_H

#include "c_api_status.h"

#include "dravik3/dravik3_c.h"
#include "dravik3/error.h"
#include "dravik3/life_data.h"

#include <cstddef>
#include <string>

namespace dravik3::c_api {

// Each observation checked by the data set itself; its message gains the
// observation's index.
template <class Add>
inline void add_observation(std::size_t i, Add&& add)
{
    // Only InvalidData is caught and rethrown with the index; any other exception passes through
    // unchanged.
    try {
        add();
    } catch (const InvalidData& e) {
        // Works on a copy of the reason, so the index can be added as a field for code to read,
        // besides standing in the message for people.
        Reason r = e.reason();
        r.fields.push_back(ErrorField{"index", static_cast<double>(i), ""});
        throw InvalidData("observation " + std::to_string(i) + ": " + e.what(), r);
    }
}

// A null counts array means that each observation stands for one unit.
inline dravik3_int64 count_at(const dravik3_int64* counts, std::size_t i)
{
    return counts ? counts[i] : 1;
}

// Stops at the first refused interval, because the exception from add_observation leaves the loop
// and the partly filled set is dropped.
inline LifeData interval_data(const double* lower, const double* upper, const dravik3_int64* counts, std::size_t n)
{
    require_array(lower, n, "lower");
    require_array(upper, n, "upper");
    LifeData data;
    data.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        add_observation(i, [&] { data.add_interval(lower[i], upper[i], count_at(counts, i)); });
    return data;
}

// A null failed array makes every time a failure; otherwise zero marks a suspension and any other
// value a failure.
inline LifeData times_data(const double* times, const unsigned char* failed, const dravik3_int64* counts, std::size_t n)
{
    require_array(times, n, "times");
    LifeData data;
    data.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        add_observation(i, [&] {
            if (!failed || failed[i])
                data.add_failure(times[i], count_at(counts, i));
            else
                data.add_suspension(times[i], count_at(counts, i));
        });
    }
    return data;
}

} // namespace dravik3::c_api

#endif
