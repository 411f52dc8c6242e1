// The input of dravik3 alt: a CSV file whose stress columns (--stress)
// split its rows into stress levels, the rest of each row read as fit reads
// life data (every form: one column of signed times, time and state, counts,
// interval rows), each level by the life-data reader with its own rows.
#ifndef DRAVIK3_TOOL_ALT_INPUT_H
#define DRAVIK3_TOOL_ALT_INPUT_H

#include "life_data.h"

#include <dravik3/alt.h>

#include <string>
#include <string_view>
#include <vector>

namespace dravik3_tool {

struct AltInput {
    std::vector<std::string> stress_names; // the header's names, or "column N"
    // The levels in the library's order (group_by_stress: ascending by
    // their stresses), their stresses as given in the file (degrees
    // Celsius stay Celsius here).
    std::vector<dravik3::StressLevel> levels;
    std::string layout; // how the life-data columns were read
    std::int64_t failures = 0, suspensions = 0, censored_failures = 0;
};

// Reads the text. `stress` holds the stress columns' names or 1-based
// numbers; the column choice names the life-data columns (numbers counted
// in the whole row). Throws DataError for bad data (with the line),
// UsageError for columns that do not fit the file.
AltInput read_alt_input(std::string_view text, const std::vector<std::string>& stress, const ColumnChoice& choice);

} // namespace dravik3_tool

#endif
