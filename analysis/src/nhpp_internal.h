// A fleet checked and put in the order the recurrence models sum it in.
#ifndef DRAVIK3_NHPP_INTERNAL_H
#define DRAVIK3_NHPP_INTERNAL_H

#include "dravik3/fit.h"
#include "dravik3/recurrence_models.h"

#include <cstdint>
#include <vector>

namespace dravik3::nhpp_detail {

struct FleetSystem {
    double start = 0;
    double end = 0;
    Termination termination = Termination::time;
    std::vector<double> ages; // ascending
};

struct Fleet {
    std::vector<FleetSystem> systems;      // in the order given
    std::vector<Termination> terminations; // the same order
    std::vector<double> events;            // every event, ascending
    std::vector<Interval> windows;         // (start, end] of each system, ascending
    std::vector<Interval> observed;        // their union, disjoint, ascending
    std::int64_t systems_with_events = 0;
    double earliest_start = 0;
    double latest_end = 0;
};

// Checks the options and systems (`what` names the analysis in messages).
Fleet prepare_fleet(const std::vector<RecurrenceSystem>& systems, const NhppOptions& options, const char* what);

} // namespace dravik3::nhpp_detail

#endif
