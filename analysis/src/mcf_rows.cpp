// A fleet's systems from rows of (system, age, end, start, cost), as a file
// or a data frame holds them: one row per event, and rows without an age
// for systems with no event.
#include "dravik3/recurrence.h"

#include "dravik3/error.h"
#include "entry_guard.h"
#include "number_text.h"

#include <cmath>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace dravik3 {

namespace {

using detail::text;

// An optional column may be empty, which stands for "not given"; any other length that differs
// from the row count is refused. The row loop indexes the columns by the same k without further
// checks, so it depends on this.
void check_length(const std::vector<double>& column, const char* name, std::size_t rows, bool optional)
{
    if (column.size() == rows || (optional && column.empty()))
        return;
    throw InvalidArgument(std::string("the ") + name + " column has " + std::to_string(column.size()) +
                              " values for " + std::to_string(rows) + " rows",
                          Reason{ErrorCode::lengths_differ,
                                 {{"column", std::nan(""), name},
                                  {"expected", static_cast<double>(rows), ""},
                                  {"had", static_cast<double>(column.size()), ""}}});
}

// The index in the Reason counts from 0, while the messages print row + 1: the third row is "row
// 3" in the text and index 2 here.
Reason at_row(std::size_t row)
{
    return Reason{ErrorCode::invalid_observation, {{"index", static_cast<double>(row), ""}}};
}

// A window value of a row: NaN leaves it to the system's other rows; two
// values of one system must be equal.
void take(double& kept, double value, const std::string& system, const char* what, std::size_t row)
{
    if (std::isnan(value))
        return;
    // The first value given is kept, infinite ones included, as only NaN counts as absent.
    if (std::isnan(kept)) {
        kept = value;
        return;
    }
    // Neither side is NaN here, so the comparison is meaningful. It is exact, with no tolerance
    // for rounding.
    if (kept != value)
        throw InvalidData("row " + std::to_string(row + 1) + " gives system \"" + system + "\" the " + what + " " +
                              text(value) + ", an earlier row " + text(kept) + ": a system has one window",
                          at_row(row));
}

} // namespace

// Systems come out in the order their names first appear, and their rows need not be adjacent. The
// rows (A, age 5, end NaN), (B, age NaN, end 30), (A, age NaN, end 20) give A with ages {5} and
// end 20, then B with no ages and end 30.
static std::vector<RecurrenceSystem> recurrence_systems_unguarded(const RecurrenceRows& rows)
{
    const std::size_t n = rows.system.size();
    check_length(rows.age, "age", n, false);
    check_length(rows.end, "end", n, false);
    check_length(rows.start, "start", n, true);
    check_length(rows.cost, "cost", n, true);
    std::vector<RecurrenceSystem> systems;
    // Starts are gathered beside the systems so that NaN can mean "no row gave one".
    std::vector<double> starts;
    // Maps a name to a position, not to an address, because push_back may move the systems.
    std::map<std::string, std::size_t> index;
    for (std::size_t k = 0; k < n; ++k) {
        const auto found = index.find(rows.system[k]);
        std::size_t i = 0;
        if (found == index.end()) {
            i = systems.size();
            index.emplace(rows.system[k], i);
            RecurrenceSystem s;
            s.name = rows.system[k];
            systems.push_back(s);
            starts.push_back(std::nan(""));
        } else {
            i = found->second;
        }
        // Taken after any push_back of this pass, which could have invalidated it.
        RecurrenceSystem& s = systems[i];
        // This stores a first end only over a NaN, so a new RecurrenceSystem has to begin with a
        // NaN end; the check after the loop relies on that too.
        take(s.end, rows.end[k], s.name, "end", k);
        if (!rows.start.empty())
            take(starts[i], rows.start[k], s.name, "start", k);
        const double age = rows.age[k];
        // The skip comes after the window values are taken, so a row without an event still
        // supplies its end and start. Its cost is ignored.
        if (std::isnan(age))
            continue;
        if (!std::isfinite(age) || age < 0)
            throw InvalidData("row " + std::to_string(k + 1) + ": the age " + text(age) +
                                  " is not a finite age of at least 0",
                              at_row(k));
        s.ages.push_back(age);
        // With a cost column, costs grows in step with ages, one entry per event; without one it
        // stays empty.
        if (!rows.cost.empty()) {
            if (std::isnan(rows.cost[k]))
                throw InvalidData("row " + std::to_string(k + 1) + " has an event whose cost is not a number (NaN, or not given): give a cost for every event",
                                  at_row(k));
            s.costs.push_back(rows.cost[k]);
        }
    }
    // A missing end can be judged only now, since the last row may be the one that gives it.
    for (std::size_t i = 0; i < systems.size(); ++i) {
        if (std::isnan(systems[i].end))
            throw InvalidData("system \"" + systems[i].name +
                                  "\" has no end of observation on any of its rows: give the age at which it was "
                                  "last observed",
                              Reason{ErrorCode::missing_end, {{"system", std::nan(""), systems[i].name}}});
        // Without a given start the system keeps the default of its type.
        if (!std::isnan(starts[i]))
            systems[i].start = starts[i];
    }
    return systems;
}

std::vector<RecurrenceSystem> recurrence_systems(const RecurrenceRows& rows)
{
    return detail::guarded("the systems of the rows", [&] { return recurrence_systems_unguarded(rows); });
}

} // namespace dravik3
