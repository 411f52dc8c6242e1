// Each system's termination from a column beside a fleet's rows.
#include "dravik3/recurrence_terminations.h"

#include "dravik3/error.h"
#include "entry_guard.h"

#include <cmath>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace dravik3 {

// Reduces the rows to one termination a system, in the order in which the systems first appear.
// The first pass gives each new name the next slot, fills it from the first row that states a
// termination and holds later rows to that value; the second refuses a slot still empty. Systems
// A, B, A with blank, time, failure give failure for A, then time for B. No rows give an empty
// result.
static std::vector<Termination> recurrence_terminations_unguarded(const std::vector<std::string>& system,
                                                                  const std::vector<std::optional<Termination>>& rows)
{
    const std::size_t n = system.size();
    // The lengths must agree before the loop, which reads both columns at the same k.
    if (rows.size() != n)
        throw InvalidArgument("the truncation column has " + std::to_string(rows.size()) + " values for " +
                                  std::to_string(n) + " rows",
                              Reason{ErrorCode::lengths_differ,
                                     {{"column", std::nan(""), "termination"},
                                      {"expected", static_cast<double>(n), ""},
                                      {"had", static_cast<double>(rows.size()), ""}}});
    std::vector<std::optional<Termination>> kept;
    // Points into the caller's strings, which stay in place throughout the call; names[i] belongs
    // to kept[i].
    std::vector<const std::string*> names;
    std::map<std::string, std::size_t> index;
    for (std::size_t k = 0; k < n; ++k) {
        const auto found = index.find(system[k]);
        // Read before kept grows, so it is the slot a new name takes; a known name replaces it
        // below.
        std::size_t i = kept.size();
        if (found == index.end()) {
            index.emplace(system[k], i);
            kept.emplace_back();
            names.push_back(&system[k]);
        } else {
            i = found->second;
        }
        // A blank row is skipped only after its system has a slot, so a system blank on every row
        // is refused at the end, not dropped.
        if (!rows[k])
            continue;
        const Termination t = *rows[k];
        if (t != Termination::time && t != Termination::failure)
            throw InvalidArgument("row " + std::to_string(k + 1) + ": the truncation = " +
                                      std::to_string(static_cast<int>(t)) + " is not time or failure",
                                  Reason{ErrorCode::not_an_enumerator, {{"value", static_cast<double>(t), ""}}});
        if (!kept[i]) {
            kept[i] = t;
        } else if (*kept[i] != t) {
            // The message counts rows from 1 and the index field from 0: k = 2 reads "row 3" with
            // index 2.
            throw InvalidData("row " + std::to_string(k + 1) + " gives system \"" + system[k] + "\" the truncation " +
                                  name_of(t) + ", an earlier row " + name_of(*kept[i]) +
                                  ": a system's observation ends one way, give it on each of its rows alike",
                              Reason{ErrorCode::invalid_observation, {{"index", static_cast<double>(k), ""}}});
        }
    }
    std::vector<Termination> out;
    out.reserve(kept.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (!kept[i])
            throw InvalidData("system \"" + *names[i] +
                                  "\" has no truncation on any of its rows: give time (observed to its end) or "
                                  "failure (observed to its last event)",
                              Reason{ErrorCode::invalid_observation, {{"system", std::nan(""), *names[i]}}});
        out.push_back(*kept[i]);
    }
    return out;
}

std::vector<Termination> recurrence_terminations(const std::vector<std::string>& system,
                                                 const std::vector<std::optional<Termination>>& termination)
{
    return detail::guarded("the terminations of the rows",
                           [&] { return recurrence_terminations_unguarded(system, termination); });
}

} // namespace dravik3
