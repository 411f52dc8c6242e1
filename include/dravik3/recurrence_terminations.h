// How each system of a fleet given as rows ended its observation, read from
// a column beside the rows (as a file or a data frame holds it).
#ifndef DRAVIK3_RECURRENCE_TERMINATIONS_H
#define DRAVIK3_RECURRENCE_TERMINATIONS_H

#include "dravik3/export.h"
#include "dravik3/growth.h"

#include <optional>
#include <string>
#include <vector>

namespace dravik3 {

// One termination per system, in the order of the systems' first rows (the
// order recurrence_systems gives them in), from one value per row: row k
// belongs to system[k] and gives its termination, or none (std::nullopt) to
// leave it to the system's other rows. Throws InvalidArgument
// (lengths_differ) when the columns differ in length, (not_an_enumerator)
// for a value that is not time or failure; InvalidData when two rows of a
// system give different terminations (invalid_observation with the later
// row's "index") or none of its rows gives one (invalid_observation,
// "system"). Whether a failure-truncated system ends at its last event is
// for nhpp_fit to check, with the systems.
DRAVIK3_ANALYSIS_API std::vector<Termination>
recurrence_terminations(const std::vector<std::string>& system, const std::vector<std::optional<Termination>>& termination);

} // namespace dravik3

#endif
