// The stress levels of an accelerated life test: observations grouped by
// their stresses, in the one order in which every interface (the C++ fits,
// the C functions, Python, the tool) takes and reports the levels.
#ifndef DRAVIK3_ALT_LEVELS_H
#define DRAVIK3_ALT_LEVELS_H

#include "dravik3/export.h"

#include <cstddef>
#include <vector>

namespace dravik3 {

struct StressGroups {
    // The distinct stresses, one entry of n_stresses values per level, in
    // ascending order: by the first stress, ties by the second, and so on.
    // Equal stresses (0 and -0 among them) form one level, which keeps the
    // values of its first observation.
    std::vector<std::vector<double>> stresses;
    std::vector<std::size_t> level_of; // of each observation, an index into stresses
};

// The order of the levels: a before b when its first stress is less, ties
// decided by the next, and so on (as numbers: 0 and -0 are one level; a NaN
// has no place in it, and group_by_stress refuses it). Both hold as many
// stresses.
struct DRAVIK3_ANALYSIS_API StressLevelOrder {
    bool operator()(const std::vector<double>& a, const std::vector<double>& b) const;
};

// The levels of n observations whose stresses are row by row in `stress`
// (stress[i * n_stresses + j] the j-th of observation i). A NaN stress has
// no place in the order: InvalidData (stress_outside_domain, fields
// "observation" (from 0), "stress", "value", "domain"); infinite stresses
// are ordered here and refused by the fits. n_stresses outside 1 to
// max_alt_stresses is InvalidArgument (option_out_of_range).
DRAVIK3_ANALYSIS_API StressGroups group_by_stress(const double* stress, std::size_t n, std::size_t n_stresses);

} // namespace dravik3

#endif
