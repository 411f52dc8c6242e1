// Risk sets of exact failures and suspensions: at each distinct failure
// time, in order, the units that failed there and those at risk just before
// it. The units suspended at a failure time are still at risk at it. The
// product-limit (Kaplan-Meier) and cumulative-hazard (Nelson-Aalen)
// estimates are both sums over these.
#ifndef DRAVIK3_RISK_SETS_H
#define DRAVIK3_RISK_SETS_H

#include "dravik3/life_data.h"

#include <cstdint>
#include <vector>

namespace dravik3::detail {

struct RiskSet {
    double time = 0;
    std::int64_t at_risk = 0;
    std::int64_t failed = 0;
};

// The data's risk sets; the data hold exact failures and suspensions only
// (the caller has checked), whatever their order.
std::vector<RiskSet> failure_risk_sets(const LifeData& data);

// The normal quantile z with P(|Z| > z) = 1 - level, for pointwise bounds.
double two_sided_z(double level);

} // namespace dravik3::detail

#endif
