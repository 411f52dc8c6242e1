// The C interface to the shipment-and-return tables.
#include "c_api_status.h"

#include "dravik3/warranty.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace dravik3::c_api;

extern "C" {

// Reads a row-major table of returns, one row of n_months per shipping period, has warranty_data()
// turn it into life data, and writes the observations into three parallel arrays of capacity room.
// The outputs are written only after every check has passed, and *n_out is set last, so a refused
// call leaves them as they were.
int dravik3_warranty_data(const dravik3_int64* shipped, const dravik3_int64* returns, size_t n_periods,
                          size_t n_months, int failures, double* lower, double* upper, dravik3_int64* counts,
                          size_t room, size_t* n_out, dravik3_status* status)
{
    return guarded(status, [&] {
        require_array(shipped, n_periods, "shipped");
        // Dividing the largest size tests the product without computing it; a zero n_months is
        // skipped to avoid dividing by zero. This has to come before the product is used as a
        // length.
        if (n_months > 0 && n_periods > std::numeric_limits<size_t>::max() / n_months)
            refuse(DRAVIK3_INVALID_ARGUMENT, "n_periods * n_months overflows", DRAVIK3_REASON_WRONG_COUNT);
        require_array(returns, n_periods * n_months, "returns");
        require_pointer(n_out, "n_out");
        if (failures != DRAVIK3_WARRANTY_INTERVAL && failures != DRAVIK3_WARRANTY_MONTH_END)
            refuse(DRAVIK3_INVALID_ARGUMENT, "failures = " + std::to_string(failures) + " is not a choice",
                   DRAVIK3_REASON_NOT_AN_ENUMERATOR);
        std::vector<dravik3::WarrantyPeriod> periods(n_periods);
        for (std::size_t i = 0; i < n_periods; ++i) {
            periods[i].shipped = shipped[i];
            // With n_months = 12, period 2 takes entries 24 to 35.
            periods[i].returns.assign(returns + i * n_months, returns + (i + 1) * n_months);
        }
        const dravik3::LifeData data = dravik3::warranty_data(
            periods, failures == DRAVIK3_WARRANTY_MONTH_END ? dravik3::WarrantyFailures::month_end
                                                            : dravik3::WarrantyFailures::interval);
        const auto& o = data.observations();
        if (o.size() > room)
            refuse(DRAVIK3_INVALID_ARGUMENT,
                   "room = " + std::to_string(room) + " is less than the " + std::to_string(o.size()) +
                       " observations of the table",
                   DRAVIK3_REASON_WRONG_COUNT);
        // A table without observations lets all three arrays be null.
        require_array(lower, o.size(), "lower");
        require_array(upper, o.size(), "upper");
        require_array(counts, o.size(), "counts");
        for (std::size_t k = 0; k < o.size(); ++k) {
            lower[k] = o[k].lower;
            // A suspension is reported with an infinite upper end, whatever its record holds
            // there.
            upper[k] = o[k].censoring == dravik3::Censoring::right ? std::numeric_limits<double>::infinity()
                                                                   : o[k].upper;
            counts[k] = o[k].count;
        }
        *n_out = o.size();
    });
}

} // extern "C"
