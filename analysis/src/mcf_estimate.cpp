// Nelson's mean cumulative function of recurrent events over a fleet of
// systems observed over their own windows (start, end]. At each distinct event
// age u_j, with r_j systems at risk, d_ij events of system i there and d_j
// their sum:
//   M_j        = sum_{k<=j} d_k / r_k
//   naive V_j  = sum_{k<=j} d_k / r_k^2  (the events a Poisson process)
//   robust V_j = sum_i ( sum_{k<=j, i at risk} (d_ik - d_k / r_k) / r_k )^2
// (Lawless and Nadeau 1995; Nelson 1995), the bounds M exp(-+ z sqrt(V) / M).
// With costs the same sums run over each event's cost in place of its count.
#include "dravik3/recurrence.h"

#include "dravik3/error.h"
#include "entry_guard.h"
#include "number_text.h"
#include "recurrence_checks.h"

#include <boost/math/distributions/normal.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

namespace dravik3 {

const char* name_of(McfVariance variance)
{
    return variance == McfVariance::naive ? "naive" : "robust";
}

namespace detail {

Reason field_reason(ErrorCode code, const std::string& system)
{
    return Reason{code, {{"system", std::nan(""), system}}};
}

void check_system(const RecurrenceSystem& s, bool costs)
{
    const std::string who = "system \"" + s.name + "\"";
    if (std::isnan(s.end))
        throw InvalidData(who + " has no end of observation: give the age at which it was last observed",
                          field_reason(ErrorCode::missing_end, s.name));
    if (!std::isfinite(s.start) || s.start < 0)
        throw InvalidData(who + ": the start of observation must be a finite age of at least 0, not " +
                              text(s.start),
                          field_reason(ErrorCode::invalid_observation, s.name));
    if (!std::isfinite(s.end) || !(s.end > s.start))
        throw InvalidData(who + ": the end of observation (" + text(s.end) +
                              ") must be a finite age after its start (" + text(s.start) + ")",
                          field_reason(ErrorCode::invalid_observation, s.name));
    if (costs && s.costs.size() != s.ages.size())
        throw InvalidData(who + " has " + std::to_string(s.costs.size()) + " costs for " +
                              std::to_string(s.ages.size()) +
                              " events: give a cost for every event of every system, or none",
                          field_reason(ErrorCode::invalid_observation, s.name));
    for (std::size_t k = 0; k < s.ages.size(); ++k) {
        const double a = s.ages[k];
        if (!std::isfinite(a) || a < 0)
            throw InvalidData(who + ": event age " + text(a) + " is not a finite age of at least 0",
                              field_reason(ErrorCode::invalid_observation, s.name));
        if (!(a > s.start && a <= s.end))
            throw InvalidData(who + " has an event at age " + text(a) + (a > s.end ? ", after" : ", at or before") +
                                  " its observation (" + text(s.start) + ", " + text(s.end) +
                                  "]: an event must follow the start and may be at the end",
                              Reason{ErrorCode::event_outside_window,
                                     {{"system", std::nan(""), s.name},
                                      {"age", a, ""},
                                      {"start", s.start, ""},
                                      {"end", s.end, ""}}});
        if (costs && (!std::isfinite(s.costs[k]) || s.costs[k] < 0))
            throw InvalidData(who + ": the cost of its event at age " + text(a) + " is " + text(s.costs[k]) +
                                  "; a cost must be finite and at least 0",
                              field_reason(ErrorCode::invalid_observation, s.name));
    }
}

} // namespace detail

namespace {

using detail::check_system;
using detail::field_reason;
using detail::text;

// One event of the fleet, in the canonical order (age, then system).
struct Event {
    double age;
    std::size_t system; // in name order
    double cost;
};

// The bounds on the log scale; both 0 where the estimate is 0 (costs of 0).
Interval log_bounds(double value, double se, double z)
{
    if (!(value > 0))
        return {0, 0};
    const double w = z * se / value;
    return {value * std::exp(-w), value * std::exp(w)};
}

// Costs so large that a cost sum, variance or bound passes the largest
// double: refused, never reported as inf or NaN.
void check_cost_step(const McfStep& step)
{
    const double values[] = {step.cost,          step.cost_mcf,          step.cost_naive_variance,
                             step.cost_robust_variance, step.cost_bounds.lower, step.cost_bounds.upper};
    for (double v : values)
        if (!std::isfinite(v))
            throw NotEstimable("the cost MCF's variance or bounds at age " + text(step.age) +
                                   " pass the largest double: the costs are too large (their squares overflow); "
                                   "give them in larger units (thousands, millions)",
                               Reason{ErrorCode::not_finite,
                                      {{"quantity", std::nan(""), "cost variance"}, {"age", step.age, ""}}});
}

} // namespace

static McfEstimate mcf_unguarded(const std::vector<RecurrenceSystem>& input, const McfOptions& options)
{
    if (!(options.level > 0 && options.level < 1))
        throw InvalidArgument("the confidence level must lie strictly between 0 and 1, not " + text(options.level),
                              Reason{ErrorCode::level_out_of_range, {{"level", options.level, ""}}});
    if (options.variance != McfVariance::naive && options.variance != McfVariance::robust)
        throw InvalidArgument("the variance = " + std::to_string(static_cast<int>(options.variance)) +
                                  " is not naive or robust",
                              Reason{ErrorCode::not_an_enumerator,
                                     {{"value", static_cast<double>(options.variance), ""}}});
    if (input.empty())
        throw InvalidData("the mean cumulative function needs at least one system; none was given",
                          Reason{ErrorCode::empty_data, {}});
    const bool costs = std::any_of(input.begin(), input.end(), [](const RecurrenceSystem& s) { return !s.costs.empty(); });
    for (const RecurrenceSystem& s : input)
        check_system(s, costs);

    // The systems in name order; a name twice is refused.
    std::vector<std::size_t> order(input.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return input[a].name < input[b].name; });
    for (std::size_t k = 1; k < order.size(); ++k)
        if (input[order[k]].name == input[order[k - 1]].name)
            throw InvalidData("system \"" + input[order[k]].name + "\" is given twice: each system once, with all its events",
                              field_reason(ErrorCode::invalid_observation, input[order[k]].name));

    McfEstimate e;
    e.level = options.level;
    e.variance = options.variance;
    e.has_costs = costs;
    std::vector<Event> events;
    std::vector<double> start(order.size()), end(order.size());
    e.earliest_start = std::numeric_limits<double>::infinity();
    e.latest_end = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const RecurrenceSystem& s = input[order[i]];
        start[i] = s.start;
        end[i] = s.end;
        e.earliest_start = std::min(e.earliest_start, s.start);
        e.latest_end = std::max(e.latest_end, s.end);
        for (std::size_t k = 0; k < s.ages.size(); ++k)
            events.push_back(Event{s.ages[k], i, costs ? s.costs[k] : 0.0});
    }
    for (const RecurrenceSystem& s : input) {
        McfSystemSummary summary{s.name, s.start, s.end, static_cast<std::int64_t>(s.ages.size()), 0.0};
        // The costs summed in ascending order, whatever the order given.
        std::vector<double> c = s.costs;
        std::sort(c.begin(), c.end());
        for (double v : c)
            summary.cost += v;
        e.systems.push_back(summary);
    }
    if (events.empty())
        throw InvalidData("the mean cumulative function needs at least one event; the " +
                              std::to_string(input.size()) + " systems have none",
                          Reason{ErrorCode::too_few_failures, {{"needed", 1, ""}, {"had", 0, ""}}});
    e.events = static_cast<std::int64_t>(events.size());
    std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        if (a.age != b.age)
            return a.age < b.age;
        if (a.system != b.system)
            return a.system < b.system;
        return a.cost < b.cost;
    });

    const double z = boost::math::quantile(boost::math::complement(boost::math::normal(), (1 - options.level) / 2));
    const std::size_t n = order.size();
    // The robust variance is the sum over the systems of each one's squared
    // running deviation D_i. At an age with d events among r systems at
    // risk, every system at risk moves by -d / r^2 and each system with
    // events there by a further own / r. The shared move is kept once, in a
    // running total g, and each system at risk holds D_i + g (its "base"):
    // the sum of the squares and the sum of the D_i over the systems at risk
    // are updated from the moves alone, so that an age costs the systems with
    // events there, not the whole fleet. A system leaving the risk set keeps
    // its last D_i; one entering starts at D_i = 0.
    struct Running {
        std::vector<double> base;    // D_i + g of a system at risk, D_i of one past its end
        double g = 0;                // the shared moves so far
        double sum = 0;              // sum of D_i over the systems at risk
        double squares = 0;          // sum of D_i^2 over every system: the robust variance
        explicit Running(std::size_t n) : base(n, 0.0) {}
        double at(std::size_t i) const { return base[i] - g; }
        void enter(std::size_t i) { base[i] = g; }
        void leave(std::size_t i)
        {
            base[i] = at(i);
            sum -= base[i];
        }
        void shared(double move, double r) // every system at risk by -move
        {
            squares += move * (r * move - 2 * sum);
            sum -= r * move;
            g += move;
        }
        void own(std::size_t i, double move) // a system at risk by +move
        {
            const double before = at(i);
            squares += move * (2 * before + move);
            sum += move;
            base[i] += move;
        }
        double variance() const { return std::max(squares, 0.0); }
    };
    Running count(n), cost(n);
    // The systems by start and by end, for the risk set of each age (ties in
    // name order, so that the sums run in one order whatever the input's).
    std::vector<std::size_t> by_start(n), by_end(n);
    std::iota(by_start.begin(), by_start.end(), std::size_t{0});
    std::iota(by_end.begin(), by_end.end(), std::size_t{0});
    std::stable_sort(by_start.begin(), by_start.end(), [&](std::size_t a, std::size_t b) { return start[a] < start[b]; });
    std::stable_sort(by_end.begin(), by_end.end(), [&](std::size_t a, std::size_t b) { return end[a] < end[b]; });
    std::size_t entered = 0, left = 0;
    double m = 0, naive = 0, cm = 0, cnaive = 0;
    double previous_age = e.earliest_start;
    std::size_t k = 0;
    while (k < events.size()) {
        const double u = events[k].age;
        // At risk: start < u <= end. A system's start is before its end, so
        // every system past its end has entered.
        for (; entered < n && start[by_start[entered]] < u; ++entered) {
            count.enter(by_start[entered]);
            cost.enter(by_start[entered]);
        }
        for (; left < n && end[by_end[left]] < u; ++left) {
            count.leave(by_end[left]);
            cost.leave(by_end[left]);
        }
        const std::int64_t at_risk = static_cast<std::int64_t>(entered - left);
        const double r = static_cast<double>(at_risk);
        std::size_t last = k;
        double d = 0, c = 0, c2 = 0;
        for (; last < events.size() && events[last].age == u; ++last) {
            d += 1;
            c += events[last].cost;
            c2 += events[last].cost * events[last].cost;
        }
        count.shared(d / (r * r), r);
        cost.shared(c / (r * r), r);
        // The events of a system at one age are together in the order.
        for (std::size_t j = k; j < last;) {
            const std::size_t i = events[j].system;
            double own = 0, own_cost = 0;
            for (; j < last && events[j].system == i; ++j) {
                own += 1;
                own_cost += events[j].cost;
            }
            count.own(i, own / r);
            cost.own(i, own_cost / r);
        }
        McfStep step;
        step.age = u;
        step.events = static_cast<std::int64_t>(last - k);
        step.at_risk = at_risk;
        const double increment = d / r;
        m += increment;
        naive += d / (r * r);
        const double robust = count.variance();
        step.mcf = m;
        step.naive_variance = naive;
        step.robust_variance = robust;
        step.se = std::sqrt(options.variance == McfVariance::naive ? naive : robust);
        step.bounds = log_bounds(m, step.se, z);
        step.rate = increment / (u - previous_age);
        if (costs) {
            cm += c / r;
            cnaive += c2 / (r * r);
            step.cost = c;
            step.cost_mcf = cm;
            step.cost_naive_variance = cnaive;
            step.cost_robust_variance = cost.variance();
            step.cost_se = std::sqrt(options.variance == McfVariance::naive ? cnaive : step.cost_robust_variance);
            step.cost_bounds = log_bounds(cm, step.cost_se, z);
            check_cost_step(step);
        }
        e.steps.push_back(step);
        previous_age = u;
        k = last;
    }
    return e;
}

// The public entry point: every failure reaches the host as a dravik3::Error.

McfEstimate mcf(const std::vector<RecurrenceSystem>& systems, const McfOptions& options)
{
    return detail::guarded("the mean cumulative function", [&] { return mcf_unguarded(systems, options); });
}

} // namespace dravik3
