// Reading life data and growth data from CSV text.
#ifndef DRAVIK3_TOOL_LIFE_DATA_H
#define DRAVIK3_TOOL_LIFE_DATA_H

#include "tool_errors.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dravik3_tool {

// Which columns hold the time, the state and the count: a header name or
// a 1-based column number; empty when not chosen on the command line.
struct ColumnChoice {
    std::string time, state, count, lower, upper;
    // Columns another reader takes (the group keys of --by), by header name
    // or 1-based number: not the layout's, whatever their names.
    std::vector<std::string> keys;
    bool any() const
    {
        return !time.empty() || !state.empty() || !count.empty() || !lower.empty() || !upper.empty();
    }
};

// A time and a state packed into one sortable key: the bits of the
// non-negative time shifted left by one, the low bit set for a
// suspension. Keys sort by time, failures first at equal times.
using LifeKey = std::uint64_t;
LifeKey life_key(double time, bool failed);
double time_of(LifeKey key);
inline bool failed_of(LifeKey key) { return (key & 1U) == 0; }

// Units that failed or were suspended at the same time.
struct LifeGroup {
    LifeKey key;
    std::uint32_t count;
};

// Units whose lives lie in [lower, upper]: lower 0 for a left-censored
// unit, upper +infinity for a suspension, lower == upper for a failure.
struct IntervalGroup {
    double lower;
    double upper;
    std::uint32_t count;
};

struct LifeData {
    // Sorted. One key per unit when the input has no count column, else
    // one group per row (counts above zero).
    std::vector<LifeKey> keys;
    std::vector<LifeGroup> groups;
    // The rows of a file with lower and upper time columns, in file order
    // (then keys and groups are empty).
    std::vector<IntervalGroup> intervals;
    std::int64_t failures = 0; // units known to have failed (exact, left, interval)
    std::int64_t suspensions = 0;
    std::int64_t censored_failures = 0; // of the failures, left- or interval-censored
    std::string layout; // how the columns were read, for the report
};

// Parses life data. The layouts and header names are described in the
// tool's help and README: one column of signed times (a time <= 0 is a
// suspension at |time|); time and state; time, state and count; or the
// columns a header or the ColumnChoice names. Every row has the layout's
// number of fields. Throws DataError for bad data, UsageError for a
// ColumnChoice that does not fit the file. A header naming a lower and an
// upper time column (lower/start/from, upper/end/to, or --lower/--upper)
// gives interval rows: an empty lower is left-censored, an empty upper
// right-censored, equal times an exact failure; with an optional count.
LifeData parse_life_data(std::string_view text, const ColumnChoice& choice = {});

// Life data with group keys (--by COL[,COL]), read in one pass: each row's
// observation and, per key column, the index of its text among the texts
// met (levels, in the order first met). A row whose values the layout
// refuses (a bad time, state or count) keeps its key, with NaN values and
// its message in `problems`, so that its group alone is refused; a row of
// the wrong width or bad quoting is an error of the file.
struct KeyedLifeRows {
    std::vector<std::string> key_names;               // as the header names them
    std::vector<std::vector<std::string>> levels;     // per key column
    std::vector<std::vector<std::int64_t>> codes;     // per key column, one per row
    bool intervals = false;                           // lower and upper columns
    std::vector<double> times, lower, upper;          // times, or lower and upper
    std::vector<unsigned char> failed;
    std::vector<std::int64_t> counts;                 // one per row (1 without a count column)
    std::vector<std::pair<std::int64_t, std::string>> problems; // row, message
    std::string layout;
};
KeyedLifeRows parse_keyed_life_data(std::string_view text, const ColumnChoice& choice);

// Total units above this are refused: the library counts them in an int.
constexpr std::int64_t max_units = 2147483647;


// The growth fit's input: cumulative failure times, ascending; equal
// times are simultaneous failures.
struct GrowthData {
    std::vector<double> times;
    std::int64_t suspensions = 0; // rows marked as suspensions, left out
};

// Parses cumulative failure times (intervals == false) or times between
// failures (summed up), from a single column or from the time column of a
// layout as above. Cumulative times must not decrease (a repeated time is
// a simultaneous failure); a time between failures of zero after the first
// is one too. Suspension rows of a state column are left out of cumulative
// times and refused with intervals; counts are refused.
GrowthData parse_growth_data(std::string_view text, bool intervals, const ColumnChoice& choice = {});

// Failures counted per interval: the end time of each interval (the first
// starts at 0) and the failures in it.
struct GroupedGrowthData {
    std::vector<double> ends;
    std::vector<std::int64_t> counts;
};

// Parses grouped growth data: an end-time column and a count column (two
// unnamed columns, or the columns a header or the ColumnChoice names). End
// times must increase from row to row; a count is a whole number >= 0.
GroupedGrowthData parse_grouped_growth_data(std::string_view text, const ColumnChoice& choice = {});

// For readers of other layouts (the failure-mode column of fit --mode): the
// role a header name gives its column ("time", "state", "censoring",
// "count", "lower", "upper"; "" for a name the reader does not know), and a
// state word read as a column of that role reads it (false for a field that
// is no state word).
std::string column_role(std::string_view name);
bool read_state_word(std::string_view field, bool censoring_column, bool& failed);

// The names a header may give its columns, for messages and help.
std::string known_column_names();

} // namespace dravik3_tool

#endif
