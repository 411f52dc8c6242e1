// Shipment-and-return tables as life data.
#include "dravik3/warranty.h"

#include "dravik3/error.h"

#include <string>

namespace dravik3 {

// Takes the periods oldest first, with returns[m] the units returned in month m + 1 of service.
// Returns become failures and the units left over a suspension at the period's age. The first bad
// entry throws, so the caller never gets a partly filled result.
LifeData warranty_data(const std::vector<WarrantyPeriod>& periods, WarrantyFailures failures)
{
    if (periods.empty())
        throw InvalidData("the warranty table has no ship periods", Reason{ErrorCode::empty_data, {}});
    const auto count = static_cast<std::int64_t>(periods.size());
    LifeData data;
    for (std::int64_t i = 0; i < count; ++i) {
        const WarrantyPeriod& p = periods[static_cast<std::size_t>(i)];
        const std::string where = "ship period " + std::to_string(i + 1) + ": ";
        if (p.shipped < 0)
            throw InvalidData(where + "the units shipped, " + std::to_string(p.shipped) + ", are negative",
                              Reason{ErrorCode::invalid_observation, {{"period", static_cast<double>(i + 1), ""}}});
        // The last period counts as one full month: three periods have ages 3, 2 and 1.
        const std::int64_t age = count - i; // months in service at the data's end
        std::int64_t returned = 0;
        for (std::size_t m = 0; m < p.returns.size(); ++m) {
            const std::int64_t r = p.returns[m];
            const auto month = static_cast<std::int64_t>(m) + 1;
            if (r < 0)
                throw InvalidData(where + "the returns in month " + std::to_string(month) + ", " +
                                      std::to_string(r) + ", are negative",
                                  Reason{ErrorCode::invalid_observation,
                                         {{"period", static_cast<double>(i + 1), ""},
                                          {"month", static_cast<double>(month), ""}}});
            // Zeros beyond the age pass, so rows may be padded to a common length.
            if (r > 0 && month > age)
                throw InvalidData(where + std::to_string(r) + " returns in month " + std::to_string(month) +
                                      " in service, but its units had been in service for " + std::to_string(age) +
                                      (age == 1 ? " month" : " months") + " at the end of the data",
                                  Reason{ErrorCode::return_after_cutoff,
                                         {{"period", static_cast<double>(i + 1), ""},
                                          {"month", static_cast<double>(month), ""}}});
            // Comparing with the units still out, not with a sum, cannot overflow, since returned
            // stays within 0 ... shipped. With 10 shipped and 8 returned, a further 3 throw.
            if (r > p.shipped - returned)
                throw InvalidData(where + "more units returned than the " + std::to_string(p.shipped) + " shipped",
                                  Reason{ErrorCode::returns_exceed_shipped,
                                         {{"period", static_cast<double>(i + 1), ""},
                                          {"shipped", static_cast<double>(p.shipped), ""},
                                          {"returned", static_cast<double>(returned) + static_cast<double>(r), ""}}});
            returned += r;
            if (r == 0)
                continue;
            // A return in month 3 is a failure at 3 under month_end, otherwise one between 2 and
            // 3; month 1 gives the interval from 0 to 1.
            const auto upper = static_cast<double>(month);
            if (failures == WarrantyFailures::month_end)
                data.add_failure(upper, r);
            else
                data.add_interval(upper - 1, upper, r);
        }
        // Units not returned are known only to have survived to this age; the count is 0 when all
        // came back or none shipped.
        data.add_suspension(static_cast<double>(age), p.shipped - returned);
    }
    // A single period may ship nothing; only a table without any units is refused.
    if (data.units() == 0)
        throw InvalidData("the warranty table ships no units: every ship period's units shipped are 0",
                          Reason{ErrorCode::empty_data, {}});
    return data;
}

} // namespace dravik3
