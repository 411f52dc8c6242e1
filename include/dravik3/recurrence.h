// Recurrent events of a fleet of repairable systems: the non-parametric mean
// cumulative function (MCF), the expected number (or cost) of recurrences
// per system by each age, over systems each observed over its own window.
#ifndef DRAVIK3_RECURRENCE_H
#define DRAVIK3_RECURRENCE_H

#include "dravik3/export.h"
#include "dravik3/fit.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace dravik3 {

// One system's history. It is observed over the window (start, end]: an
// event must lie in it (an event at the end age is observed, one at the start
// age is not), and the system is at risk at an age u when start < u <= end.
// Two or more events at one age of one system are each counted.
struct RecurrenceSystem {
    std::string name;                   // unique within a fleet
    double start = 0;                   // >= 0, finite
    double end = std::numeric_limits<double>::quiet_NaN(); // > start, finite; required
    std::vector<double> ages;           // its events, in any order
    std::vector<double> costs;          // empty, or one per event (finite, >= 0)
};

// A fleet given as rows, as a file or a data frame holds it: row k belongs to
// system[k] and holds an event at age[k], or no event when age[k] is NaN (a
// row that only gives a system's window, as for a system with no event). end
// and start (when given) hold the system's window on each row; NaN on a row
// leaves it to the system's other rows, and the values a system's rows give
// must agree. start empty: every system observed from 0. cost empty: no costs;
// else one per row, read on event rows only.
struct RecurrenceRows {
    std::vector<std::string> system;
    std::vector<double> age;
    std::vector<double> end;
    std::vector<double> start;
    std::vector<double> cost;
};

// The systems of the rows, in the order of their first row, each with its
// events in the order of its rows. Throws InvalidArgument (lengths_differ) when
// the columns differ in length, InvalidData for a row that cannot be read
// (invalid_observation with "index"), a system without an end
// (missing_end, "system") or whose rows give different windows
// (invalid_observation, "index"). The fleet itself is checked by mcf().
DRAVIK3_ANALYSIS_API std::vector<RecurrenceSystem> recurrence_systems(const RecurrenceRows& rows);

enum class McfVariance {
    naive,  // Poisson: sum d / r^2
    robust  // Lawless and Nadeau, Nelson: from each system's own deviations
};
DRAVIK3_ANALYSIS_API const char* name_of(McfVariance variance); // "naive", "robust"

struct McfOptions {
    double level = 0.90;                        // two-sided, in (0, 1)
    McfVariance variance = McfVariance::robust; // the one the bounds use
};

// The estimate at one distinct event age u (ascending), just after it.
struct McfStep {
    double age = 0;
    std::int64_t events = 0;   // of every system at this age
    std::int64_t at_risk = 0;  // systems with start < age <= end
    double mcf = 0;            // sum over the ages so far of events / at_risk
    double naive_variance = 0;
    double robust_variance = 0;
    double se = 0;             // the square root of the chosen variance
    Interval bounds;           // mcf exp(-+ z se / mcf), z at (1 + level) / 2
    // The recurrence rate over the gap before this age: the MCF's increment
    // over the gap's length, from the previous event age (from the earliest
    // start for the first age). Infinity when the gap has length 0 (an event
    // at a system's start would make one; it is refused).
    double rate = 0;
    // With costs: the costs of the events at this age, the cost MCF (the same
    // sums with each event's cost in place of its count), its variances
    // (naive: the squared costs over at_risk^2) and its bounds by the chosen
    // variance. 0 without costs.
    double cost = 0;
    double cost_mcf = 0;
    double cost_naive_variance = 0;
    double cost_robust_variance = 0;
    double cost_se = 0;
    Interval cost_bounds;
};

struct McfSystemSummary {
    std::string name;
    double start = 0;
    double end = 0;
    std::int64_t events = 0;
    double cost = 0;
};

struct McfEstimate {
    double level = 0;
    McfVariance variance = McfVariance::robust;
    bool has_costs = false;
    std::int64_t events = 0;
    double earliest_start = 0;
    double latest_end = 0;     // the MCF is flat from the last event age to here
    std::vector<McfSystemSummary> systems; // in the order given
    std::vector<McfStep> steps;
};

// Nelson's estimator over the fleet. The sums run over the systems in the
// order of their names and over the ages ascending, so that the same fleet
// gives the same bits whatever the order of its systems and events. The
// time taken grows as the events and systems (sorted once), the robust
// variance included. Throws InvalidData for a fleet without
// systems (empty_data) or events (too_few_failures), a name used twice, a
// negative or non-finite age, start or end, an end at or before the start or
// without a value (missing_end, "system"), an event outside its system's window
// (event_outside_window, "system", "age", "start", "end"), costs given for some
// systems only, or a negative or non-finite cost (invalid_observation);
// InvalidArgument for a level outside (0, 1) (level_out_of_range) or a
// variance that is not an enumerator (not_an_enumerator); NotEstimable for
// costs so large that a cost variance or bound passes the largest double
// (not_finite, "quantity", "age").
DRAVIK3_ANALYSIS_API McfEstimate mcf(const std::vector<RecurrenceSystem>& systems, const McfOptions& options = {});

} // namespace dravik3

#endif
