// The mean cumulative function of each group of a fleet's rows.
#include "dravik3/groups.h"

#include <cmath>
#include <string>
#include <utility>

namespace dravik3 {
namespace {

// A row of the group named by its index in the whole set: the reason's
// "index" and the message's "row k" (1-based) both moved from the group's
// numbering to the set's.
[[noreturn]] void rethrow_in_set(const InvalidData& e, const std::vector<std::int64_t>& set_row)
{
    Reason r = e.reason();
    std::string message = e.what();
    for (ErrorField& f : r.fields) {
        // The negated comparison also skips a NaN, and an index beyond the group is left as it is,
        // since set_row has no entry for it.
        if (f.name != "index" || !(f.number >= 0) || f.number >= static_cast<double>(set_row.size()))
            continue;
        const auto local = static_cast<std::size_t>(f.number);
        // The field counts from 0 and the message from 1. With local index 2 and set_row[2] equal
        // to 41, "row 3" becomes "row 42" and the field becomes 41.
        const std::string was = "row " + std::to_string(local + 1);
        const auto at = message.find(was);
        if (at != std::string::npos) {
            const std::size_t after = at + was.size();
            // A digit right after the match means a longer number, such as "row 12" when looking
            // for "row 1", and the text is then left alone.
            const bool whole = after == message.size() || message[after] < '0' || message[after] > '9';
            if (whole)
                message.replace(at, was.size(), "row " + std::to_string(set_row[local] + 1));
        }
        f.number = static_cast<double>(set_row[local]);
    }
    throw InvalidData(message, r);
}

[[noreturn]] void refuse_lengths(const char* column, std::size_t has, std::size_t rows)
{
    throw InvalidArgument(std::string("the ") + column + " column has " + std::to_string(has) +
                              " values for " + std::to_string(rows) + " rows",
                          Reason{ErrorCode::lengths_differ, {{"option", std::nan(""), column}}});
}

} // namespace

// Copies each group's rows into columns of their own, builds the systems from them and estimates
// the function, translating row numbers in data errors back to the whole set. Column lengths are
// checked first, because the copying indexes the columns directly.
std::vector<GroupOutcome<GroupMcf>> mcf_groups(const Groups& groups, const RecurrenceRows& rows,
                                               const McfOptions& options, unsigned threads, bool keep_systems)
{
    // The options are checked before the data: an empty fleet is refused
    // for its options first, then (InvalidData) for having no system.
    try {
        (void)mcf({}, options);
    } catch (const InvalidData&) {
    }
    // The system column sets the number of rows; the other columns are measured against it.
    const std::size_t n = rows.system.size();
    if (rows.age.size() != n)
        refuse_lengths("age", rows.age.size(), n);
    if (rows.end.size() != n)
        refuse_lengths("end", rows.end.size(), n);
    // An empty start or cost column means that it is not given, so only a non-empty one must match
    // in length.
    if (!rows.start.empty() && rows.start.size() != n)
        refuse_lengths("start", rows.start.size(), n);
    if (!rows.cost.empty() && rows.cost.size() != n)
        refuse_lengths("cost", rows.cost.size(), n);
    // The last offset is the total number of grouped rows. It is read only when there are some, so
    // back() is not called on offsets that may be empty. The single indices are checked in the
    // task.
    if (!groups.rows.empty() && groups.offsets.back() > static_cast<std::int64_t>(n))
        throw InvalidArgument("the groups hold " + std::to_string(groups.offsets.back()) + " rows, the columns " +
                                  std::to_string(n),
                              Reason{ErrorCode::lengths_differ, {{"option", std::nan(""), "rows"}}});
    return analyse_groups<GroupMcf>(
        groups.size(),
        [&](std::size_t g) {
            const auto from = static_cast<std::size_t>(groups.offsets[g]);
            const auto to = static_cast<std::size_t>(groups.offsets[g + 1]);
            RecurrenceRows own;
            // Filled in step with own: position k there is row set_row[k] of the whole set, which
            // is what rethrow_in_set needs.
            std::vector<std::int64_t> set_row;
            set_row.reserve(to - from);
            own.system.reserve(to - from);
            for (std::size_t k = from; k < to; ++k) {
                const std::int64_t row = groups.rows[k];
                if (row < 0 || row >= static_cast<std::int64_t>(n))
                    throw InvalidArgument("group " + std::to_string(g) + " names row " + std::to_string(row) +
                                              " of " + std::to_string(n),
                                          Reason{ErrorCode::option_out_of_range, {{"option", std::nan(""), "rows"}}});
                const auto i = static_cast<std::size_t>(row);
                set_row.push_back(row);
                own.system.push_back(rows.system[i]);
                own.age.push_back(rows.age[i]);
                own.end.push_back(rows.end[i]);
                // Left empty when the whole set has none, so that the group's columns also read as
                // not given.
                if (!rows.start.empty())
                    own.start.push_back(rows.start[i]);
                if (!rows.cost.empty())
                    own.cost.push_back(rows.cost[i]);
            }
            GroupMcf out;
            // recurrence_systems sees only own and can name a row only by its place there, hence
            // the translation below. Other kinds of exception pass through unchanged.
            try {
                std::vector<RecurrenceSystem> systems = recurrence_systems(own);
                out.estimate = mcf(systems, options);
                // The systems are given away only after the estimate has used them.
                if (keep_systems)
                    out.systems = std::move(systems);
            } catch (const InvalidData& e) {
                rethrow_in_set(e, set_row);
            }
            return out;
        },
        threads);
}

} // namespace dravik3
