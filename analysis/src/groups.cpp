// Groups of rows by the text of their key columns, and the per-group
// analyses run side by side.
#include "dravik3/groups.h"

#include "platform_services.h"

#include <algorithm>
#include <cmath>
#include <atomic>
#include <exception>
#include <limits>
#include <mutex>
#include <new>
#include <numeric>
#include <system_error>
#include <thread>
#include <utility>

namespace dravik3 {
namespace {

using detail::usable_processors;

// A column's levels ranked by their text: rank[level] (equal texts one
// rank), and for each rank the first level that has it.
struct RankedLevels {
    // Indexed by level, with values in [0, first.size()), so first[rank[level]] maps a level to
    // the earliest level of the same text.
    std::vector<std::int64_t> rank;
    std::vector<std::int64_t> first;
};

// Sorts a permutation of level indices, leaving the texts where they are, then walks it and opens
// a new rank whenever the text changes. Levels {"b", "a", "b"} give the order {1, 0, 2}, first {1,
// 0} and rank {1, 0, 1}.
RankedLevels rank_levels(const std::vector<std::string>& levels)
{
    std::vector<std::int64_t> order(levels.size());
    std::iota(order.begin(), order.end(), std::int64_t{0});
    // std::string compares as unsigned bytes; ties in index order, so that
    // the first of equal texts leads its rank.
    std::stable_sort(order.begin(), order.end(), [&](std::int64_t a, std::int64_t b) {
        return levels[static_cast<std::size_t>(a)] < levels[static_cast<std::size_t>(b)];
    });
    RankedLevels out;
    out.rank.assign(levels.size(), 0);
    for (std::size_t k = 0; k < order.size(); ++k) {
        const auto level = static_cast<std::size_t>(order[k]);
        // Equal texts are neighbours after the sort, so comparing with the previous one is enough
        // to find where a rank begins.
        if (k == 0 || levels[level] != levels[static_cast<std::size_t>(order[k - 1])])
            out.first.push_back(order[k]);
        // The rank opened last is the current one, hence the size less one; it must be read after
        // the push above.
        out.rank[level] = static_cast<std::int64_t>(out.first.size()) - 1;
    }
    return out;
}

// Keys in [0, range) renumbered densely in their order: returns the new
// range (the distinct keys).
std::uint64_t densify(std::vector<std::uint64_t>& keys, std::uint64_t range)
{
    // The table is used while it has at most 2^20 entries or two per key, so its memory stays
    // bounded by the number of rows or a fixed size. Three keys over a range of 2^40 go to the
    // sort below instead.
    const std::uint64_t direct = std::max<std::uint64_t>(std::uint64_t{1} << 20, 2 * keys.size());
    if (range <= direct) {
        std::vector<std::uint64_t> number(static_cast<std::size_t>(range), 0);
        for (std::uint64_t k : keys)
            number[static_cast<std::size_t>(k)] = 1;
        std::uint64_t next = 0;
        // Turns the presence flags into new numbers by a running sum that excludes the entry
        // itself: flags {1, 0, 1, 1} become {0, 1, 1, 2} and next ends at 3, so the keys 0, 2 and
        // 3 become 0, 1 and 2.
        for (std::uint64_t& n : number) {
            const std::uint64_t present = n;
            n = next;
            next += present;
        }
        for (std::uint64_t& k : keys)
            k = number[static_cast<std::size_t>(k)];
        return next;
    }
    // Sorted as a copy because the position of a key in keys is its row. Each key is present in
    // distinct, so lower_bound finds the key itself and its position is the new number.
    std::vector<std::uint64_t> distinct(keys);
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    for (std::uint64_t& k : keys)
        k = static_cast<std::uint64_t>(std::lower_bound(distinct.begin(), distinct.end(), k) - distinct.begin());
    return distinct.size();
}

[[noreturn]] void code_out_of_range(std::size_t column, std::int64_t row, std::int64_t code, std::size_t levels)
{
    throw InvalidArgument("key column " + std::to_string(column) + ", row " + std::to_string(row) + ": the code " +
                              std::to_string(code) + " is not the index of one of its " + std::to_string(levels) +
                              " levels",
                          Reason{ErrorCode::group_code_out_of_range,
                                 {{"column", static_cast<double>(column), ""},
                                  {"row", static_cast<double>(row), ""},
                                  {"value", static_cast<double>(code), ""}}});
}

[[noreturn]] void refuse_rows(const std::string& what)
{
    throw InvalidArgument(what, Reason{ErrorCode::option_out_of_range, {{"option", std::nan(""), "rows"}}});
}

// An empty set passes with no arrays at all. The failed and counts arrays are not required here,
// since group_data reads a null one as all failed and as a count of 1.
void check_life_rows(const LifeRows& rows)
{
    if (rows.n < 0)
        refuse_rows("the number of rows is negative");
    const bool times = rows.times != nullptr;
    const bool ends = rows.lower != nullptr || rows.upper != nullptr;
    if (times && ends)
        refuse_rows("rows are given either as times or as lower and upper ends, not both");
    // Reached with ends true only when exactly one of the two arrays is given, which is what
    // selects the message.
    if (rows.n > 0 && !times && (rows.lower == nullptr || rows.upper == nullptr))
        refuse_rows(ends ? "interval rows need both their lower and their upper ends" : "the rows have no times");
}

} // namespace

// Validates the codes of all columns, folds each row's ranks into one integer key, and sorts the
// rows by that key. Groups come out ordered by the text of the first column, then the second and
// so on, and rows keep their order within a group. Levels with equal text fall into one group even
// when their codes differ.
Groups group_rows(const std::vector<KeyColumn>& columns, std::int64_t rows)
{
    if (columns.empty())
        throw InvalidArgument("groups need at least one key column",
                              Reason{ErrorCode::option_out_of_range, {{"option", std::nan(""), "columns"}}});
    if (rows < 0)
        refuse_rows("the number of rows is negative");
    const auto n = static_cast<std::size_t>(rows);
    Groups out;
    std::vector<RankedLevels> ranked;
    ranked.reserve(columns.size());
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const KeyColumn& column = columns[c];
        if (n > 0 && column.codes == nullptr)
            throw InvalidArgument("key column " + std::to_string(c) + " has no codes",
                                  Reason{ErrorCode::group_code_out_of_range,
                                         {{"column", static_cast<double>(c), ""}, {"row", 0, ""}, {"value", 0, ""}}});
        const auto levels = static_cast<std::int64_t>(column.levels.size());
        // Must come before the key is built: the lookups by code further down have no bounds check
        // of their own.
        for (std::size_t i = 0; i < n; ++i)
            if (column.codes[i] < 0 || column.codes[i] >= levels)
                code_out_of_range(c, static_cast<std::int64_t>(i), column.codes[i], column.levels.size());
        out.columns.push_back(column.name);
        ranked.push_back(rank_levels(column.levels));
    }

    // Each row's key: the columns' ranks in mixed radix, renumbered densely
    // whenever the next column would take the range past 2^62.
    std::vector<std::uint64_t> key(n, 0);
    std::uint64_t range = 1;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        // A column can be without levels here only when there are no rows, since any code would
        // have been refused above. The 1 keeps the division below defined.
        const auto distinct = std::max<std::uint64_t>(1, ranked[c].first.size());
        // Dividing the limit avoids an overflow in the test itself. A range of 2^40 meeting 2^30
        // ranks exceeds 2^62 / 2^30 = 2^32, so the keys are renumbered first. Renumbering keeps
        // their order, and with it the precedence of the earlier columns.
        if (range > (std::uint64_t{1} << 62) / distinct)
            range = densify(key, range);
        const std::int64_t* codes = columns[c].codes;
        const std::vector<std::int64_t>& rank = ranked[c].rank;
        // The earlier columns are the more significant digits. With 2 and then 3 distinct texts,
        // the ranks (1, 2) give 1 * 3 + 2 = 5, within the new range of 6.
        for (std::size_t i = 0; i < n; ++i)
            key[i] = key[i] * distinct + static_cast<std::uint64_t>(rank[static_cast<std::size_t>(codes[i])]);
        range *= distinct;
    }
    // Combinations that no row has drop out here, so the keys become group numbers without gaps
    // and each group holds at least one row.
    const std::size_t groups = n == 0 ? 0 : static_cast<std::size_t>(densify(key, range));

    // A counting sort: the rows of each group in their order.
    out.offsets.assign(groups + 1, 0);
    for (std::uint64_t k : key)
        ++out.offsets[static_cast<std::size_t>(k) + 1];
    for (std::size_t g = 0; g < groups; ++g)
        out.offsets[g + 1] += out.offsets[g];
    out.rows.assign(n, 0);
    {
        // A scratch copy of the starts, advanced as rows are placed, so that offsets stays intact.
        // Visiting rows in ascending order is what keeps them ascending within a group: keys {1,
        // 0, 1} give rows {1, 0, 2}.
        std::vector<std::int64_t> next(out.offsets.begin(), out.offsets.end() - 1);
        for (std::size_t i = 0; i < n; ++i)
            out.rows[static_cast<std::size_t>(next[static_cast<std::size_t>(key[i])]++)] = static_cast<std::int64_t>(i);
    }
    out.keys.resize(groups);
    out.levels.resize(groups);
    for (std::size_t g = 0; g < groups; ++g) {
        // Any row of the group would give the same texts; the first is there because no group is
        // empty.
        const auto row = static_cast<std::size_t>(out.rows[static_cast<std::size_t>(out.offsets[g])]);
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const auto code = static_cast<std::size_t>(columns[c].codes[row]);
            // Going through the rank replaces the row's own code by the first level of equal text,
            // so the reported level does not depend on which duplicate the row used.
            const std::int64_t level = ranked[c].first[static_cast<std::size_t>(ranked[c].rank[code])];
            out.levels[g].push_back(level);
            out.keys[g].push_back(columns[c].levels[static_cast<std::size_t>(level)]);
        }
    }
    return out;
}

// Zero threads means as many as there are usable processors. The result is at most one per group
// and at least 1: 8 threads for 3 groups give 3, and no groups still give 1, which run_groups
// relies on when it subtracts one.
unsigned group_threads(std::size_t groups, unsigned threads)
{
    const unsigned wanted = threads == 0 ? usable_processors() : threads;
    return static_cast<unsigned>(std::max<std::size_t>(1, std::min<std::size_t>(wanted, groups)));
}

// Lanes draw group numbers from a shared counter, and the calling thread is one of them. The task
// runs concurrently for different groups, so whatever it shares must bear that. After a failure no
// new groups are drawn beyond those already being claimed, and the exception is rethrown once all
// threads have joined.
void run_groups(std::size_t n, const std::function<void(std::size_t)>& task, unsigned threads)
{
    const unsigned lanes = group_threads(n, threads);
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    std::mutex failure_lock;
    // Starts above every valid group number, so the first failure is recorded whatever its group.
    std::size_t failed_group = n;
    std::exception_ptr failure;
    auto work = [&] {
        for (;;) {
            // Tested before a number is drawn and not after: a drawn group is run. Numbers are
            // drawn in ascending order, so when group 5 fails, groups 0 to 4 have been drawn and
            // will finish.
            if (stop.load(std::memory_order_relaxed))
                return;
            // Relaxed order suffices, because the counter only hands out distinct numbers; the
            // results are read after the joins.
            const std::size_t g = next.fetch_add(1, std::memory_order_relaxed);
            if (g >= n)
                return;
            try {
                task(g);
            } catch (...) {
                const std::lock_guard<std::mutex> hold(failure_lock);
                // Keeps the failure of the lowest group. Together with the drawing order this
                // makes the rethrown exception that of the lowest failing group, however the
                // threads are timed.
                if (g < failed_group) {
                    failed_group = g;
                    failure = std::current_exception();
                }
                stop.store(true, std::memory_order_relaxed);
            }
        }
    };
    std::vector<std::thread> pool;
    // Done while no thread exists, so a failed allocation here can leave the function without
    // destroying a joinable std::thread, which would terminate the program.
    pool.reserve(lanes - 1);
    for (unsigned k = 1; k < lanes; ++k) {
        // A thread that cannot be started leaves its share to the others.
        try {
            pool.emplace_back(work);
        } catch (const std::system_error&) {
            break;
        } catch (const std::bad_alloc&) {
            break;
        }
    }
    // Since the caller works too, all groups are covered even when no thread could be started.
    work();
    for (std::thread& t : pool)
        t.join();
    // Read without the lock, as the joins have ended all other writers.
    if (failure)
        std::rethrow_exception(failure);
}

// Copies one group's observations in the group's row order. The group number itself is not checked
// against the number of groups.
LifeData group_data(const Groups& groups, std::size_t group, const LifeRows& rows)
{
    check_life_rows(rows);
    LifeData data;
    data.reserve(static_cast<std::size_t>(groups.rows_of(group)));
    const auto from = static_cast<std::size_t>(groups.offsets[group]);
    const auto to = static_cast<std::size_t>(groups.offsets[group + 1]);
    for (std::size_t k = from; k < to; ++k) {
        const std::int64_t row = groups.rows[k];
        // The groups may have been built for a different set of rows, so each index is tested
        // before it reaches the arrays.
        if (row < 0 || row >= rows.n)
            refuse_rows("group " + std::to_string(group) + " names row " + std::to_string(row) + " of " +
                        std::to_string(rows.n));
        const auto i = static_cast<std::size_t>(row);
        const std::int64_t count = rows.counts ? rows.counts[i] : 1;
        try {
            if (rows.times == nullptr)
                data.add_interval(rows.lower[i], rows.upper[i], count);
            else if (rows.failed == nullptr || rows.failed[i] != 0)
                data.add_failure(rows.times[i], count);
            else
                data.add_suspension(rows.times[i], count);
        } catch (const InvalidData& e) {
            // Adds the row's 0-based index in the whole set, which the observation's own error
            // does not know; the message names the same number.
            Reason r = e.reason();
            r.fields.push_back(ErrorField{"index", static_cast<double>(row), ""});
            throw InvalidData("row " + std::to_string(row) + ": " + e.what(), r);
        }
    }
    return data;
}

std::vector<GroupOutcome<GroupFits>> fit_groups(const Groups& groups, const LifeRows& rows,
                                                const std::vector<Model>& models, const FitOptions& options,
                                                Criterion criterion, unsigned threads, bool keep_data)
{
    // Settings and row arrays are checked once, ahead of the per-group work, so these refusals
    // come from the call itself, even when there are no groups.
    check_options(options);
    check_criterion(criterion, options.method);
    check_life_rows(rows);
    if (models.empty())
        throw InvalidArgument("no model to fit", Reason{ErrorCode::option_out_of_range, {{"option", std::nan(""), "models"}}});
    return analyse_groups<GroupFits>(
        groups.size(),
        [&](std::size_t g) {
            GroupFits out;
            LifeData data = group_data(groups, g, rows);
            out.ranked = fit_and_rank(data, models, options, criterion);
            // Moved only after the fit has read it.
            if (keep_data)
                out.data = std::move(data);
            return out;
        },
        threads);
}

std::vector<GroupOutcome<GroupGrowth>> growth_groups(const Groups& groups, const double* times,
                                                     const unsigned char* failed, std::int64_t n,
                                                     const GrowthOptions& options, bool with_crow, bool with_duane,
                                                     unsigned threads, bool keep_times)
{
    if (n < 0 || (n > 0 && times == nullptr))
        refuse_rows(n < 0 ? "the number of rows is negative" : "the rows have no times");
    if (!with_crow && !with_duane)
        throw InvalidArgument("neither the Crow-AMSAA fit nor the Duane line is asked for",
                              Reason{ErrorCode::option_out_of_range, {{"option", std::nan(""), "method"}}});
    return analyse_groups<GroupGrowth>(
        groups.size(),
        [&](std::size_t g) {
            GroupGrowth out;
            std::vector<double> t;
            t.reserve(static_cast<std::size_t>(groups.rows_of(g)));
            for (auto k = static_cast<std::size_t>(groups.offsets[g]);
                 k < static_cast<std::size_t>(groups.offsets[g + 1]); ++k) {
                const std::int64_t row = groups.rows[k];
                if (row < 0 || row >= n)
                    refuse_rows("group " + std::to_string(g) + " names row " + std::to_string(row) + " of " +
                                std::to_string(n));
                const auto i = static_cast<std::size_t>(row);
                // Rows marked 0 are left out. The times are not sorted here, so a group whose rows
                // are out of time order is refused by the Crow-AMSAA fit.
                if (failed == nullptr || failed[i] != 0)
                    t.push_back(times[i]);
            }
            if (with_crow) {
                // The fit looks at the times before the options. Checking the options first makes
                // a bad confidence level the reported error even for a group with too few
                // failures.
                check_growth_options(t, options);
                out.crow = crow_amsaa_fit(t, options);
            }
            if (with_duane) {
                // A failed Duane line ends the group's analysis only when it is the sole result
                // asked for; otherwise the Crow-AMSAA fit is still returned.
                try {
                    out.duane = duane_fit(t);
                } catch (const Error&) {
                    if (!with_crow)
                        throw;
                }
            }
            if (keep_times)
                out.times = std::move(t);
            return out;
        },
        threads);
}

} // namespace dravik3
