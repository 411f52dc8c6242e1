// The input of dravik3 mcf: a CSV table of recurrences with a header, one
// row per event (its system, age, and the system's end of observation) and a
// row with an empty age for a system that had no event.
#ifndef DRAVIK3_TOOL_MCF_INPUT_H
#define DRAVIK3_TOOL_MCF_INPUT_H

#include <dravik3/error.h>
#include <dravik3/growth.h>
#include <dravik3/recurrence.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>
#include <string_view>

namespace dravik3_tool {

// The columns, each a header name (any case) or a 1-based number; empty:
// not given (end and start: the columns named "end" and "start", start 0
// when there is none; cost: none).
struct McfColumns {
    std::string system, age, end, start, cost;
    std::string truncation; // empty: not given (each system time-truncated)
};

struct McfInput {
    dravik3::RecurrenceRows rows;
    std::string age_name; // the age column's header, for the plot's axis
    std::vector<std::uint64_t> lines; // the file's line of each row
    // With a truncation column: each row's word, time or failure (any
    // case), or none for an empty field (the system's other rows say it).
    std::vector<std::optional<dravik3::Termination>> truncation;
};

// Throws DataError for a table that cannot be read: no header, a column not
// found, a row with too few fields, a field that is not a number (an empty
// field is a missing value), a truncation that is not time or failure,
// each with its line.
McfInput parse_mcf_input(std::string_view text, const McfColumns& columns);

// The analysis library's message about a row of the table (its "index"),
// with the row named by its line in the file, which the user can find.
std::string message_with_line(const dravik3::Error& e, const McfInput& input);

} // namespace dravik3_tool

#endif
