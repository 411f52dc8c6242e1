// One analysis per group: a data set's rows split by the text of their key
// columns, the groups sorted by key, each group's analysis run on the usable
// processors, and each group's result or the reason it has none collected in
// the groups' order.
//
// Every per-group analysis goes through analyse_groups: fit_groups (life
// distributions), growth_groups (Crow-AMSAA) and mcf_groups (the mean
// cumulative function) below. Another analysis plugs in the same way: a
// function of one group's rows, run by analyse_groups over a Groups.
#ifndef DRAVIK3_GROUPS_H
#define DRAVIK3_GROUPS_H

#include "dravik3/error.h"
#include "dravik3/export.h"
#include "dravik3/fit.h"
#include "dravik3/growth.h"
#include "dravik3/life_data.h"
#include "dravik3/recurrence.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace dravik3 {

// One key column of a data set: its distinct values as text (levels) and,
// for each row, the index of its value in levels. Two levels of the same
// text are one key.
struct KeyColumn {
    std::string name;
    std::vector<std::string> levels;
    const std::int64_t* codes = nullptr; // one per row, each in [0, levels.size())
};

// The groups of a data set, sorted by their keys: by the first column's
// text, then the second's, ..., each compared byte by byte (as unsigned
// bytes, so UTF-8 text sorts by code point).
struct Groups {
    std::vector<std::string> columns;            // the key columns' names
    std::vector<std::vector<std::string>> keys;  // each group's key texts, one per column
    // For each group and column, the first level (index into that column's
    // levels) with the group's text: how a caller maps a group back to the
    // values it gave.
    std::vector<std::vector<std::int64_t>> levels;
    // Group g holds the rows rows[offsets[g]] .. rows[offsets[g + 1] - 1],
    // in the order of the data set.
    std::vector<std::int64_t> offsets;
    std::vector<std::int64_t> rows;

    std::size_t size() const { return keys.size(); }
    std::int64_t rows_of(std::size_t group) const { return offsets[group + 1] - offsets[group]; }
};

// Groups `rows` rows by their key columns. Throws InvalidArgument:
// group_code_out_of_range for a code outside its column's levels (fields
// "column", "row", "value"), or a null codes array when there are rows;
// option_out_of_range ("columns") for no key column.
DRAVIK3_ANALYSIS_API Groups group_rows(const std::vector<KeyColumn>& columns, std::int64_t rows);

// The threads analyse_groups uses for `groups` groups when asked for
// `threads` (0: one per usable processor): at least 1, at most the groups.
DRAVIK3_ANALYSIS_API unsigned group_threads(std::size_t groups, unsigned threads);

// Runs task(0) .. task(n - 1), on group_threads(n, threads) threads. Each
// task writes only its own group's result, so the results do not depend on
// the threads. An exception from a task other than the library's Error
// (std::bad_alloc, ...) stops the remaining tasks and is rethrown here
// once every thread has finished (that of the lowest group when several).
DRAVIK3_ANALYSIS_API void run_groups(std::size_t n, const std::function<void(std::size_t)>& task,
                                     unsigned threads = 0);

// One group's result, or why it has none: the message and its reason.
template <class Result>
struct GroupOutcome {
    bool ok = false;
    Result result{};
    std::string problem;
    Reason reason;
};

// Runs analysis(g) for every group g side by side; a group whose analysis
// throws the library's Error gets its message and reason, and the others go
// on.
template <class Result, class Analysis>
std::vector<GroupOutcome<Result>> analyse_groups(std::size_t n, Analysis&& analysis, unsigned threads = 0)
{
    std::vector<GroupOutcome<Result>> out(n);
    run_groups(
        n,
        [&](std::size_t g) {
            try {
                out[g].result = analysis(g);
                out[g].ok = true;
            } catch (const Error& e) {
                out[g].problem = e.what();
                out[g].reason = e.reason();
            }
        },
        threads);
    return out;
}

// The rows of a life-data set, as arrays of n rows: either times (with
// failed, null for all failures) or lower and upper ends (in the form of
// LifeData::add_interval), and counts (null for one unit each).
struct LifeRows {
    const double* times = nullptr;
    const unsigned char* failed = nullptr;
    const double* lower = nullptr;
    const double* upper = nullptr;
    const std::int64_t* counts = nullptr;
    std::int64_t n = 0;
};

// A group's data set: its rows added in their order. A row the data set
// refuses throws InvalidData with the row's index (in the whole set) in the
// message and the reason's "index".
DRAVIK3_ANALYSIS_API LifeData group_data(const Groups& groups, std::size_t group, const LifeRows& rows);

// One group's fits: the models ranked as fit_and_rank ranks them, and, when
// asked, the data set they were made from.
struct GroupFits {
    std::vector<Ranked> ranked;
    LifeData data; // when keep_data
};

// Fits and ranks the models for each group, as fit_and_rank does for the
// group's rows alone (the same bits). The options and the criterion are
// checked once, before any fit (InvalidArgument); a group whose rows cannot
// be taken (a bad value) has that reason, the others go on.
DRAVIK3_ANALYSIS_API std::vector<GroupOutcome<GroupFits>>
fit_groups(const Groups& groups, const LifeRows& rows, const std::vector<Model>& models, const FitOptions& options,
           Criterion criterion, unsigned threads = 0, bool keep_data = false);

// One group's growth fits, from the cumulative failure times of its rows
// (rows with failed = 0 left out, the rest in their order).
struct GroupGrowth {
    std::optional<CrowAmsaaFit> crow; // when asked
    std::optional<DuaneFit> duane;    // when asked and the line could be had
    std::vector<double> times;        // when keep_times
};

// The Crow-AMSAA fit (with_crow) and the Duane line (with_duane) for each
// group, as crow_amsaa_fit and duane_fit give them for the group's times
// alone. With both, a group whose Duane line cannot be had keeps its
// Crow-AMSAA fit; with the Duane line alone, its failure is the group's.
// The options are checked as check_growth_options checks them, per group.
DRAVIK3_ANALYSIS_API std::vector<GroupOutcome<GroupGrowth>>
growth_groups(const Groups& groups, const double* times, const unsigned char* failed, std::int64_t n,
              const GrowthOptions& options, bool with_crow = true, bool with_duane = false, unsigned threads = 0,
              bool keep_times = false);


// One group's mean cumulative function, and, when asked, the systems it was
// made from (with their events, as recurrence_systems gives them).
struct GroupMcf {
    McfEstimate estimate;
    std::vector<RecurrenceSystem> systems; // when keep_systems
};

// Nelson's MCF for each group, as recurrence_systems and mcf give it for the
// group's rows alone, in their order (the same bits). The rows' columns are
// one entry per row of the whole set (start and cost empty when not given);
// a system's name is its own within its group, so the same name in two
// groups is two systems. The options are checked once, before any group
// (InvalidArgument); a group whose rows or fleet are refused has that
// reason, its row named by its index in the whole set ("row k" 1-based in
// the message, "index" 0-based in the reason), and the others go on.
DRAVIK3_ANALYSIS_API std::vector<GroupOutcome<GroupMcf>>
mcf_groups(const Groups& groups, const RecurrenceRows& rows, const McfOptions& options, unsigned threads = 0,
           bool keep_systems = false);

} // namespace dravik3

#endif
