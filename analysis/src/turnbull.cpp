// Turnbull's nonparametric maximum likelihood estimate of the unreliability
// for data with any censoring: the innermost intervals, and their masses by
// the self-consistency iteration.
//
// Each observation is a set of failure times bounded by two ends, each end
// a key (time, kind): a closed lower end [t (an exact failure, the 0 of a
// left-censored unit), an upper end t] (closed; +infinity for a suspension)
// or an open lower end (t. At one time the keys sort as [t, t], (t: a point
// t lies in [t and in t] but not in (t. An innermost interval is a lower
// key followed at once by an upper key among the distinct keys, and every
// observation holds a run of consecutive innermost intervals, so that the
// probability of an observation is the sum of the masses of its run.
#include "number_text.h"

#include "dravik3/error.h"
#include "dravik3/nonparametric.h"
#include "entry_guard.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace dravik3 {

namespace {

using detail::text;

enum class End : std::uint8_t { closed_lower = 0, upper = 1, open_lower = 2 };

struct Key {
    double time;
    End end;
};

bool operator<(const Key& a, const Key& b)
{
    if (a.time != b.time)
        return a.time < b.time;
    return static_cast<int>(a.end) < static_cast<int>(b.end);
}

bool operator==(const Key& a, const Key& b) { return a.time == b.time && a.end == b.end; }

bool is_lower(const Key& k) { return k.end != End::upper; }

// Observations with the same run of innermost intervals, merged: their
// likelihood is the same.
struct Group {
    std::size_t first; // the run of innermost intervals first ... last
    std::size_t last;
    std::int64_t count;
};

void check_options(const TurnbullOptions& options)
{
    if (!(options.tolerance > 0.0 && options.tolerance < 1.0))
        throw InvalidArgument("the tolerance of Turnbull's estimate must lie in (0, 1), got " + text(options.tolerance),
                              Reason{ErrorCode::option_out_of_range,
                                     {{"option", std::nan(""), "tolerance"}, {"value", options.tolerance, ""}}});
    if (options.max_iterations < 1)
        throw InvalidArgument("Turnbull's estimate needs at least 1 iteration, got " +
                                  std::to_string(options.max_iterations),
                              Reason{ErrorCode::option_out_of_range,
                                     {{"option", std::nan(""), "max_iterations"},
                                      {"value", static_cast<double>(options.max_iterations), ""}}});
}

// The ends of an observation as keys.
void ends_of(const Observation& o, Key& lower, Key& upper)
{
    const double inf = std::numeric_limits<double>::infinity();
    switch (o.censoring) {
    case Censoring::exact:
        lower = Key{o.lower, End::closed_lower};
        upper = Key{o.lower, End::upper};
        return;
    case Censoring::right:
        lower = Key{o.lower, End::open_lower};
        upper = Key{inf, End::upper};
        return;
    case Censoring::left:
        lower = Key{0.0, End::closed_lower};
        upper = Key{o.upper, End::upper};
        return;
    case Censoring::interval:
        lower = Key{o.lower, End::open_lower};
        upper = Key{o.upper, End::upper};
        return;
    }
}

// The self-consistency step on the groups over m innermost intervals: each
// mass multiplied by the units expected in its interval over all the units.
// An observation's probability and its share of each interval are summed
// over its run: from the suffix sums of the masses for the runs that reach
// the last interval (suspensions), from the prefix sums for those that
// start at the first (left-censored units), directly for the others, so
// that no probability is the difference of two larger sums.
class SelfConsistency {
public:
    SelfConsistency(const std::vector<Group>& groups, std::size_t m, double units)
        : groups_(groups), m_(m), units_(units)
    {
        expected_.assign(m, 0.0);
        suffix_.assign(m + 1, 0.0);
        prefix_.assign(m + 1, 0.0);
        from_left_.assign(m, 0.0);
        from_right_.assign(m, 0.0);
    }

    // next = one step from p; gives the largest change of a mass.
    double step(const std::vector<double>& p, std::vector<double>& next)
    {
        sums(p);
        std::fill(expected_.begin(), expected_.end(), 0.0);
        std::fill(from_left_.begin(), from_left_.end(), 0.0);
        std::fill(from_right_.begin(), from_right_.end(), 0.0);
        for (const Group& g : groups_) {
            const double w = static_cast<double>(g.count) / probability(p, g);
            if (g.last + 1 == m_) {
                from_left_[g.first] += w;
            } else if (g.first == 0) {
                from_right_[g.last] += w;
            } else {
                for (std::size_t j = g.first; j <= g.last; ++j)
                    expected_[j] += w;
            }
        }
        double running = 0.0;
        for (std::size_t j = 0; j < m_; ++j) {
            running += from_left_[j];
            expected_[j] += running;
        }
        running = 0.0;
        for (std::size_t j = m_; j-- > 0;) {
            running += from_right_[j];
            expected_[j] += running;
        }
        double change = 0.0;
        for (std::size_t j = 0; j < m_; ++j) {
            next[j] = p[j] * (expected_[j] / units_);
            change = std::max(change, std::fabs(next[j] - p[j]));
        }
        return change;
    }

    // The log-likelihood at the masses p.
    double log_likelihood(const std::vector<double>& p)
    {
        sums(p);
        double sum = 0.0;
        for (const Group& g : groups_)
            sum += static_cast<double>(g.count) * std::log(probability(p, g));
        return sum;
    }

private:
    void sums(const std::vector<double>& p)
    {
        suffix_[m_] = 0.0;
        for (std::size_t j = m_; j-- > 0;)
            suffix_[j] = suffix_[j + 1] + p[j];
        prefix_[0] = 0.0;
        for (std::size_t j = 0; j < m_; ++j)
            prefix_[j + 1] = prefix_[j] + p[j];
    }

    double probability(const std::vector<double>& p, const Group& g) const
    {
        if (g.last + 1 == m_)
            return suffix_[g.first];
        if (g.first == 0)
            return prefix_[g.last + 1];
        double sum = 0.0;
        for (std::size_t j = g.first; j <= g.last; ++j)
            sum += p[j];
        return sum;
    }

    const std::vector<Group>& groups_;
    std::size_t m_;
    double units_;
    std::vector<double> expected_; // units expected in each interval, over the masses
    std::vector<double> suffix_;
    std::vector<double> prefix_;
    std::vector<double> from_left_;  // shares of the runs that reach the last interval, by their first
    std::vector<double> from_right_; // of the runs that start at the first, by their last
};

struct Iterated {
    std::vector<double> mass;
    std::int64_t steps = 0;
    double change = 0; // of a mass in the last step
    bool converged = false;
};

// The self-consistency iteration from equal masses, accelerated by the
// squared extrapolation of Varadhan and Roland (2008, "Simple and globally
// convergent methods for accelerating the convergence of any EM
// algorithm", Scand. J. Statist. 35, 335-353): from p0 two steps give p1
// and p2, r = p1 - p0 and v = p2 - 2 p1 + p0, and the point
// p0 - 2 a r + a^2 v with a = -|r| / |v| (at most -1; moved towards -1, the
// point p2, until every mass is positive) is taken one step further,
// unless its likelihood is below that of p1: then p2 is. Every step counts
// towards the limit, and the iteration ends at the first step that moves no
// mass by more than the tolerance; its result is that step's.
Iterated iterate(SelfConsistency& em, std::size_t m, const TurnbullOptions& options)
{
    Iterated out;
    std::vector<double> p0(m, 1.0 / static_cast<double>(m));
    std::vector<double> p1(m);
    std::vector<double> p2(m);
    std::vector<double> q(m);
    // One step from `from` into `to`; true when it converged.
    auto step = [&](const std::vector<double>& from, std::vector<double>& to) {
        ++out.steps;
        out.change = em.step(from, to);
        return out.change <= options.tolerance;
    };
    auto done = [&](std::vector<double>& result, bool converged) {
        out.mass.swap(result);
        out.converged = converged;
        return out;
    };
    while (true) {
        if (step(p0, p1) || out.steps >= options.max_iterations)
            return done(p1, out.change <= options.tolerance);
        if (step(p1, p2) || out.steps >= options.max_iterations)
            return done(p2, out.change <= options.tolerance);
        double rr = 0.0;
        double vv = 0.0;
        for (std::size_t j = 0; j < m; ++j) {
            const double r = p1[j] - p0[j];
            const double v = p2[j] - 2.0 * p1[j] + p0[j];
            rr += r * r;
            vv += v * v;
        }
        double a = vv > 0.0 ? std::min(-1.0, -std::sqrt(rr / vv)) : -1.0;
        bool positive = false;
        for (int k = 0; k < 64 && a < -1.0 && !positive; ++k) {
            positive = true;
            for (std::size_t j = 0; j < m; ++j) {
                const double r = p1[j] - p0[j];
                const double v = p2[j] - 2.0 * p1[j] + p0[j];
                q[j] = p0[j] - 2.0 * a * r + a * a * v;
                positive = positive && q[j] > 0.0;
            }
            a = (a - 1.0) / 2.0;
        }
        if (!positive || em.log_likelihood(q) < em.log_likelihood(p1))
            q = p2;
        if (step(q, p0) || out.steps >= options.max_iterations)
            return done(p0, out.change <= options.tolerance);
    }
}

} // namespace

static TurnbullEstimate turnbull_unguarded(const LifeData& data, const TurnbullOptions& options)
{
    check_options(options);
    std::vector<Key> lowers;
    std::vector<Key> uppers;
    std::vector<std::int64_t> counts;
    const std::size_t n = data.observations().size();
    lowers.reserve(n);
    uppers.reserve(n);
    counts.reserve(n);
    std::int64_t units = 0;
    for (const Observation& o : data.observations()) {
        if (o.count == 0)
            continue;
        Key lower{};
        Key upper{};
        ends_of(o, lower, upper);
        lowers.push_back(lower);
        uppers.push_back(upper);
        counts.push_back(o.count);
        units += o.count;
    }
    if (units == 0)
        throw InvalidData("Turnbull's estimate needs at least one unit; the data are empty",
                          Reason{ErrorCode::empty_data, {}});

    // The distinct keys in order; a lower key followed by an upper key is an
    // innermost interval.
    std::vector<Key> keys;
    keys.reserve(2 * lowers.size());
    keys.insert(keys.end(), lowers.begin(), lowers.end());
    keys.insert(keys.end(), uppers.begin(), uppers.end());
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    std::vector<Key> inner_lower;
    std::vector<Key> inner_upper;
    for (std::size_t k = 0; k + 1 < keys.size(); ++k) {
        if (is_lower(keys[k]) && !is_lower(keys[k + 1])) {
            inner_lower.push_back(keys[k]);
            inner_upper.push_back(keys[k + 1]);
        }
    }
    keys = std::vector<Key>{};
    const std::size_t m = inner_lower.size();
    // The first key is a lower one and the last an upper one: there is at
    // least one innermost interval, and no more than observations.
    if (m == 0 || m > counts.size())
        throw NotEstimable("Turnbull's estimate: the innermost intervals of the data could not be formed");

    // Each observation's run: the innermost intervals whose lower key is at
    // or after its own and whose upper key is at or before its own.
    std::vector<Group> groups;
    groups.reserve(counts.size());
    for (std::size_t i = 0; i < counts.size(); ++i) {
        const auto first = static_cast<std::size_t>(
            std::lower_bound(inner_lower.begin(), inner_lower.end(), lowers[i]) - inner_lower.begin());
        const auto end = static_cast<std::size_t>(
            std::upper_bound(inner_upper.begin(), inner_upper.end(), uppers[i]) - inner_upper.begin());
        // Between an observation's two ends there is always a lower key
        // followed by an upper one.
        if (first >= end)
            throw NotEstimable("Turnbull's estimate: an observation holds no innermost interval");
        groups.push_back(Group{first, end - 1, counts[i]});
    }
    lowers = std::vector<Key>{};
    uppers = std::vector<Key>{};
    counts = std::vector<std::int64_t>{};
    // In one order whatever the order of the data, equal runs merged.
    std::sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
        return a.first != b.first ? a.first < b.first : a.last < b.last;
    });
    std::size_t kept = 0;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (kept > 0 && groups[kept - 1].first == groups[i].first && groups[kept - 1].last == groups[i].last)
            groups[kept - 1].count += groups[i].count;
        else
            groups[kept++] = groups[i];
    }
    groups.resize(kept);

    TurnbullEstimate out;
    out.units = units;
    SelfConsistency em(groups, m, static_cast<double>(units));
    Iterated it = iterate(em, m, options);
    if (!it.converged)
        throw NotEstimable("Turnbull's estimate did not converge: after " + std::to_string(it.steps) +
                               " iterations the largest change of a mass is " + text(it.change) +
                               ", above the tolerance " + text(options.tolerance),
                           Reason{ErrorCode::no_maximum,
                                  {{"iterations", static_cast<double>(it.steps), ""}, {"change", it.change, ""}}});
    out.iterations = it.steps;
    out.largest_change = it.change;
    // The iteration keeps the sum of the masses but for rounding.
    std::vector<double>& mass = it.mass;
    double total = 0.0;
    for (std::size_t j = m; j-- > 0;)
        total += mass[j];
    for (double& p : mass)
        p /= total;
    out.log_likelihood = em.log_likelihood(mass);
    out.intervals.resize(m);
    double after = 0.0;
    for (std::size_t j = m; j-- > 0;) {
        TurnbullInterval& t = out.intervals[j];
        t.lower = inner_lower[j].time;
        t.upper = inner_upper[j].time;
        t.mass = mass[j];
        t.survival = after;
        after += mass[j];
    }
    return out;
}

// The public entry point: every failure reaches the host as a dravik3::Error.

TurnbullEstimate turnbull(const LifeData& data, const TurnbullOptions& options)
{
    return detail::guarded("Turnbull's estimate", [&] { return turnbull_unguarded(data, options); });
}

} // namespace dravik3
