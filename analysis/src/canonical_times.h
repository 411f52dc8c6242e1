// A data set of failure and suspension times with their counts, taken from
// arrays, checked and put in the fits' canonical order in one pass.
#ifndef DRAVIK3_CANONICAL_TIMES_H
#define DRAVIK3_CANONICAL_TIMES_H

#include "dravik3/life_data.h"

#include <cstddef>
#include <cstdint>

namespace dravik3::detail {

// Entry i is a failure at times[i] (a suspension where failed is given and
// failed[i] is 0) of counts[i] units (1 each without counts). Writes into
// `out` (empty) the data set that canonical() makes of the one that adds
// the entries one by one, and returns true; returns false, with `out` left
// empty, when an entry would be refused (a time not finite or negative, a
// count below 0, more units than a data set holds), so that the caller adds
// them one by one for the data set's own message.
bool canonical_times(const double* times, const unsigned char* failed, const std::int64_t* counts, std::size_t n,
                     LifeData& out);

} // namespace dravik3::detail

#endif
