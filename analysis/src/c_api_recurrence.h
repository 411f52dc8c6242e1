// What the C wrappers of the recurrence analyses share: a table's rows
// from the C arrays (checked), and an MCF step as the C struct.
#ifndef DRAVIK3_C_API_RECURRENCE_H
#define DRAVIK3_C_API_RECURRENCE_H

#include "dravik3/dravik3_c.h"
#include "dravik3/recurrence.h"

#include <cstddef>

namespace dravik3::c_api {

// The rows of n_rows systems' names, ages and ends, with the starts and
// costs when they are not null; a null array or name is refused
// (INVALID_ARGUMENT, NULL_POINTER).
RecurrenceRows recurrence_rows(const char* const* system, const double* age, const double* end, const double* start,
                               const double* cost, std::size_t n_rows);

dravik3_mcf_step c_mcf_step(const McfStep& s);

} // namespace dravik3::c_api

#endif
