// Warranty returns in the shipment-and-return form: a row per ship period
// with the units shipped and the returns by months in service, read into
// life data (the returns as failures, the units still in service at the
// data's end as suspensions).
#ifndef DRAVIK3_WARRANTY_H
#define DRAVIK3_WARRANTY_H

#include "dravik3/export.h"
#include "dravik3/life_data.h"

#include <cstdint>
#include <vector>

namespace dravik3 {

// How a return in its m-th month in service is taken.
enum class WarrantyFailures {
    interval, // failed in (m - 1, m] months (left-censored before 1 for the first month): what the table says
    month_end // failed at exactly m months: an approximation rank regression can take
};

// One ship period: the units shipped in it, and returns[m - 1] of them
// returned in their m-th month in service.
struct WarrantyPeriod {
    std::int64_t shipped = 0;
    std::vector<std::int64_t> returns;
};

// The periods in ship order, the oldest first, up to the data's end: at
// the end, the units of period i (0-based) of P have been in service for
// P - i months (the last period's for one). Each period's units not
// returned are suspended at that age. A return in a month in service the
// period had not reached (m > P - i) is refused: InvalidData
// return_after_cutoff (fields "period", "month"; an empty cell of the
// triangle is a 0). Returns above the units shipped: InvalidData
// returns_exceed_shipped ("period", "shipped", "returned"); a negative count:
// invalid_observation; no periods, or no units shipped: empty_data. Months of 0 units add
// nothing; the observations come period by period, month by month, then the
// period's survivors.
DRAVIK3_ANALYSIS_API LifeData warranty_data(const std::vector<WarrantyPeriod>& periods,
                                            WarrantyFailures failures = WarrantyFailures::interval);

} // namespace dravik3

#endif
