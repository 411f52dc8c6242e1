// Checks of a fleet's systems shared by the recurrence analyses.
#ifndef DRAVIK3_RECURRENCE_CHECKS_H
#define DRAVIK3_RECURRENCE_CHECKS_H

#include "dravik3/error.h"
#include "dravik3/recurrence.h"

#include <string>

namespace dravik3::detail {

// A reason whose only field is the system's name.
Reason field_reason(ErrorCode code, const std::string& system);

// Refuses a system without an end, a start or end that is not a finite age
// with start < end, an event that is not a finite age in (start, end], and,
// when `costs`, costs not one per event or a negative or non-finite cost.
void check_system(const RecurrenceSystem& s, bool costs);

} // namespace dravik3::detail

#endif
