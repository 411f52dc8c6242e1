// Maximum likelihood: the estimate at a fixed location (closed forms where
// they exist, the Weibull shape equation, else damped Newton), and the
// three-parameter Weibull location by the profile likelihood.
#include "fit_internal.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace dravik3::detail {

namespace {

// A starting point from representative log times of the failures, the
// times taken from the location loc.
void start_of(const Problem& p, double loc, double th[3])
{
    auto shifted = [loc](double t) { return std::log(std::max(t - loc, 1e-300)); };
    double sw = 0, s1 = 0, s2 = 0;
    for (const Group& g : p.groups) {
        double ya = g.ya, yb = g.yb;
        if (loc != 0) {
            ya = g.c == Censoring::left ? -inf : shifted(g.a);
            yb = std::isinf(g.b) ? inf : shifted(g.b);
        }
        double y = 0;
        switch (g.c) {
        case Censoring::exact: y = ya; break;
        case Censoring::interval: y = 0.5 * (ya + yb); break;
        case Censoring::left: y = p.log_time ? yb - 0.7 : yb / 2; break;
        case Censoring::right: continue;
        }
        sw += g.w;
        s1 += g.w * y;
        s2 += g.w * y * y;
    }
    double m = s1 / sw;
    double v = s2 / sw - m * m;
    double sd = v > 0 ? std::sqrt(v) : (std::fabs(m) > 0 ? 0.1 * std::fabs(m) : 1.0);
    switch (p.family) {
    case Family::sev:
        th[0] = m + 0.5772 * sd;
        th[1] = std::log(sd);
        break;
    case Family::normal: th[0] = m; th[1] = std::log(sd); break;
    // The logistic's standard deviation is pi / sqrt(3) sigma.
    case Family::logistic: th[0] = m; th[1] = std::log(sd * 0.55132889542179204); break;
    }
}

bool exact_and_right(const Problem& p)
{
    for (const Group& g : p.groups)
        if (g.c != Censoring::exact && g.c != Censoring::right)
            return false;
    return true;
}

bool exact_only(const Problem& p)
{
    for (const Group& g : p.groups)
        if (g.c != Censoring::exact)
            return false;
    return true;
}

const char* const no_maximum_text =
    "the likelihood has no maximum for these data (the failures do not spread out, or the censoring leaves "
    "the parameters undetermined)";

// True when the sums of the times, or of their squares, that the likelihood
// of this model works with pass the largest double.
bool sums_overflow(const Core& c)
{
    double s1 = 0, s2 = 0;
    for (const Group& g : c.prob().groups)
        for (double y : {g.ya, g.yb})
            if (std::isfinite(y)) {
                double v = c.info.log_time ? std::exp(y) : y;
                s1 += g.w * std::fabs(v);
                s2 += g.w * v * v;
            }
    return !std::isfinite(s1) || (!c.info.log_time && !std::isfinite(s2));
}

// A weighted subsample of a large problem of exact failures and
// suspensions (its groups in time order): the first 1024 groups one by one
// and every k-th of the rest with k times its weight, some 3072 in all;
// false (and nothing made) for a problem that needs none.
bool subsample(const Problem& p, Problem& sub)
{
    constexpr std::size_t head = 1024, spread = 2048;
    const std::size_t n = p.groups.size();
    if (n <= head + 2 * spread || !exact_and_right(p))
        return false;
    const std::size_t k = (n - head + spread - 1) / spread;
    sub.family = p.family;
    sub.log_time = p.log_time;
    sub.units = p.units;
    sub.groups.reserve(head + spread + 1);
    for (std::size_t i = 0; i < head; ++i)
        sub.groups.push_back(p.groups[i]);
    for (std::size_t i = head; i < n; i += k) {
        Group g = p.groups[i];
        g.w *= static_cast<double>(std::min(k, n - i));
        sub.groups.push_back(g);
    }
    return true;
}

// ln sqrt(2 pi)
constexpr double ln_sqrt_2pi = 0.91893853320467274178;

// The exponential of exact failures and suspensions at location 0: mu =
// ln(T / r), T the time of all units and r the failures; the log-likelihood
// -r mu - T e^-mu and its derivatives in mu (no logarithm of a time: those
// of the density cancel).
bool exponential_closed_form(double total, double r, double th[3], double& ll, Evaluation* at, bool* have_at)
{
    if (!(r > 0) || !(total > 0))
        return false;
    th[0] = std::log(total / r);
    th[1] = 0;
    th[2] = 0;
    const double scaled = total * std::exp(-th[0]); // T / theta, about r
    ll = -r * th[0] - scaled;
    if (at != nullptr) {
        *at = Evaluation{};
        at->loglik = ll;
        at->g[0] = scaled - r;
        at->h[0][0] = -scaled;
        *have_at = true;
    }
    return std::isfinite(ll);
}

[[noreturn]] void unbounded(const Core& c)
{
    const double t1 = c.in_data_units(c.t1);
    throw NotEstimable(std::string("the ") + title_of(c.model) +
                           " likelihood grows without bound as the location approaches the first failure (" +
                           text(t1) + "): it has no maximum; fit the " + title_of(without_location(c.model)) +
                           " model instead",
                       Reason{ErrorCode::unbounded_likelihood, {{"first_failure", t1, ""}}});
}

} // namespace

bool fit_at(const Core& c, double loc, double th[3], double& ll, Evaluation* at, bool* have_at)
{
    if (have_at != nullptr)
        *have_at = false;
    const Problem& p = c.prob();
    th[2] = loc;
    if (c.info.free == 1) {
        if (exact_and_right(p) && loc == 0) {
            double total = 0, r = 0;
            for (const Group& g : p.groups) {
                total += g.w * g.a;
                if (g.c == Censoring::exact)
                    r += g.w;
            }
            return exponential_closed_form(total, r, th, ll, at, have_at);
        }
        start_of(p, 0, th);
        th[1] = 0;
        Evaluation e;
        if (!maximise(p, th, 1, e))
            return false;
        ll = loglik(p, th);
        return std::isfinite(ll);
    }
    if (c.info.family == Family::sev && c.info.log_time && exact_and_right(p)) {
        Evaluation e;
        if (!weibull_profile_fit(p, loc, th, c.logs, &e))
            return false;
        ll = e.loglik;
        if (at != nullptr && loc == 0) {
            *at = e;
            *have_at = true;
        }
        return std::isfinite(ll);
    }
    if (c.info.family == Family::normal && exact_only(p) && loc == 0) {
        // The mean and variance of y (t, or ln t); the log-likelihood and
        // its derivatives from the same sums (z sums to about 0 and its
        // squares to the units).
        double sw = 0, s1 = 0;
        for (const Group& g : p.groups) {
            sw += g.w;
            s1 += g.w * g.ya;
        }
        const double m = s1 / sw;
        double s2 = 0, d1 = 0;
        for (const Group& g : p.groups) {
            const double d = g.ya - m;
            d1 += g.w * d;
            s2 += g.w * d * d;
        }
        if (!(s2 > 0))
            return false;
        th[0] = m;
        th[1] = 0.5 * std::log(s2 / sw);
        const double isig = std::exp(-th[1]);
        const double sz = d1 * isig;           // sum of z
        const double szz = s2 * isig * isig;   // sum of z^2
        ll = -0.5 * szz - sw * (ln_sqrt_2pi + th[1]) - (c.info.log_time ? s1 : 0.0);
        if (at != nullptr) {
            *at = Evaluation{};
            at->loglik = ll;
            at->g[0] = isig * sz;
            at->g[1] = szz - sw;
            at->h[0][0] = -sw * isig * isig;
            at->h[0][1] = at->h[1][0] = -2 * isig * sz;
            at->h[1][1] = -2 * szz;
            *have_at = true;
        }
        return std::isfinite(ll);
    }
    start_of(p, loc, th);
    th[2] = loc;
    Evaluation e;
    if (!maximise(p, th, 2, e))
        return false;
    ll = e.loglik;
    return std::isfinite(ll);
}

namespace {

// The two-parameter exponential model of exact failures and suspensions:
// the likelihood rises with the location up to the first failure t1, where
// it peaks with the mean T / r (T the time of all units beyond t1, r the
// failures). Reported are the estimates corrected for their bias (unbiased
// for complete data): the mean T / (r - 1) and the location t1 less that
// mean over n1, the units at risk at t1; the log-likelihood is the maximum's.
// A corrected location below 0 gives the fit at location 0 (a boundary).
void exponential2_core(Core& c)
{
    const Problem& p = c.prob();
    const double t1 = c.t1;
    double total = 0, r = 0, n1 = 0, total0 = 0;
    for (const Group& g : p.groups) {
        if (g.a >= t1) {
            n1 += g.w;
            total += g.w * (g.a - t1);
        }
        total0 += g.w * g.a;
        if (g.c == Censoring::exact)
            r += g.w;
    }
    if (!(total > 0) || !(r >= 2) || !std::isfinite(total0))
        throw NotEstimable(std::string("maximum likelihood for the ") + title_of(c.model) +
                               " model did not converge: " + no_maximum_text,
                           Reason{ErrorCode::no_maximum, {}});
    c.threshold = ThresholdSums{total, r, n1, true};
    const double mean = total / (r - 1);
    const double location = t1 - mean / n1;
    c.free = 1;
    if (location <= 0) {
        c.th[0] = std::log(total0 / r);
        c.th[1] = 0;
        c.th[2] = 0;
        c.ll = loglik(p, c.th);
        c.boundary = true;
        c.threshold.available = false;
        return;
    }
    c.th[0] = std::log(mean);
    c.th[1] = 0;
    c.th[2] = location;
    const double mle_mean = total / r;
    c.ll = -r * std::log(mle_mean) - r;
}

} // namespace

double held_maximum(const Core& c)
{
    if (c.model != Model::exponential2 || !(c.th[2] > 0))
        return c.ll;
    double th[3] = {c.th[0], c.th[1], c.th[2]};
    double ll = 0;
    return fit_at(c, c.th[2], th, ll) ? ll : c.ll;
}

void mle_core(Core& c)
{
    if (c.model == Model::exponential2 && exact_and_right(c.prob())) {
        exponential2_core(c);
        return;
    }
    if (c.model == Model::exponential && c.problem == nullptr) {
        // The closed form straight from the data set (exact failures and
        // suspensions; those at time 0 add nothing to T).
        double total = 0, r = 0;
        for (const Observation& o : c.source->data().observations()) {
            total += static_cast<double>(o.count) * o.lower;
            if (o.censoring == Censoring::exact)
                r += static_cast<double>(o.count);
        }
        if (exponential_closed_form(total, r, c.th, c.ll, &c.at, &c.have_at)) {
            c.free = 1;
            return;
        }
    }
    if (!info_of(c.model).has_location) {
        double ll = 0;
        if (!fit_at(c, 0, c.th, ll, &c.at, &c.have_at)) {
            if ((c.model == Model::exponential || c.model == Model::normal) && sums_overflow(c))
                throw NotEstimable(std::string("maximum likelihood for the ") + title_of(c.model) +
                                       " model: the times are too large, their sums overflow a double (give the "
                                       "times in larger units)",
                                   Reason{ErrorCode::times_too_large, {}});
            throw NotEstimable(std::string("maximum likelihood for the ") + title_of(c.model) +
                                   " model did not converge: " + no_maximum_text,
                               Reason{ErrorCode::no_maximum, {}});
        }
        c.ll = ll;
        c.free = c.info.free;
        return;
    }
    // The location by the profile likelihood over [0, first failure).
    ProfileWork logs;
    struct Release {
        Core& core;
        ~Release() { core.logs = nullptr; }
    } release{c};
    c.logs = &logs;
    double t1 = c.t1;
    double hi = t1 * (1 - 1e-9);
    double th0[3];
    double ll0 = 0;
    if (!fit_at(c, 0, th0, ll0))
        throw NotEstimable(std::string("maximum likelihood for the ") + title_of(c.model) +
                               " model did not converge: " + no_maximum_text,
                           Reason{ErrorCode::no_maximum, {}});
    // On large data the search for the location's neighbourhood runs on a
    // subsample (the first failures one by one, where the location acts,
    // and an even spread of the rest weighted by the groups it stands
    // for); the location is then found on all the data near it.
    Problem sub;
    const bool subsampled = subsample(c.prob(), sub);
    Core on = c;
    if (subsampled)
        on.problem = &sub;
    auto profile_on = [&](const Core& core, double loc) {
        double th[3];
        double ll = 0;
        if (!fit_at(core, loc, th, ll))
            return -inf;
        return ll;
    };
    auto profile = [&](double loc) { return profile_on(on, loc); };
    // A grid first: the profile rises without bound towards the first
    // failure, where Brent's method alone may run past an interior maximum.
    constexpr int steps = 40;
    double grid[steps + 1];
    double values[steps + 1];
    for (int j = 0; j <= steps; ++j) {
        grid[j] = j == steps ? hi : t1 * j / steps;
        values[j] = j == 0 ? (subsampled ? profile(0) : ll0) : profile(grid[j]);
    }
    int best = -1;
    for (int j = 1; j < steps; ++j)
        if (values[j] >= values[j - 1] && values[j] >= values[j + 1] && (best < 0 || values[j] > values[best]))
            best = j;
    double at = 0;
    double low_end = 0, high_end = 0; // the bracket of the maximum found
    if (best > 0) {
        low_end = grid[best - 1];
        high_end = grid[best + 1];
    } else if (values[1] <= values[0]) {
        high_end = grid[1];
    } else {
        // Rising to the grid's last cell: a peak there, on points that close
        // in on the first failure geometrically (large samples put the
        // location within a small fraction of the first failure), or none.
        const double from = grid[steps - 1];
        double x_before = from, v_before = values[steps - 1], x_peak = from, v_peak = v_before;
        bool found = false;
        for (int j = 1; j <= 48; ++j) {
            const double x = t1 - (t1 - from) * std::ldexp(1.0, -j);
            if (!(x < hi))
                break;
            const double v = profile(x);
            if (v < v_peak) {
                low_end = x_before;
                high_end = x;
                found = true;
                break;
            }
            x_before = x_peak;
            x_peak = x;
            v_peak = v;
        }
        if (!found)
            unbounded(c);
    }
    brent_max(profile, low_end, high_end, at);
    // On all the data the polish below (Newton's method in all three
    // parameters) takes the subsample's location to the data's own.
    // A maximum at the top of the range is no maximum: the likelihood rises
    // on towards the first failure.
    if (at > hi * (1 - 1e-6))
        unbounded(c);
    double llat = profile_on(c, at);
    if (!(llat > ll0) || at < t1 * 1e-6) {
        std::copy(th0, th0 + 3, c.th);
        c.ll = ll0;
        c.free = 2;
        c.boundary = true;
        return;
    }
    double th[3];
    double ll = 0;
    fit_at(c, at, th, ll);
    if (c.info.free == 1) {
        // The exponential's location and mean: the location polished by
        // Newton's method on the profile (its slope is the likelihood's in
        // the location at the mean's maximum, its curvature the Schur
        // complement of the mean), the mean at the maximum there; bounds
        // hold the location.
        for (int iteration = 0; iteration < 30; ++iteration) {
            Evaluation e;
            if (!evaluate(c.prob(), th, 3, true, e) || !(e.h[0][0] < 0))
                break;
            const double curvature = e.h[2][2] - e.h[0][2] * e.h[0][2] / e.h[0][0];
            if (!(curvature < 0))
                break;
            const double step = -e.g[2] / curvature;
            const double next = th[2] + step;
            double tn[3];
            double lln = 0;
            // The gain of the last steps is below the log-likelihood's
            // rounding: a step is taken while it loses no more than that.
            if (!(next > 0 && next < hi) || !fit_at(c, next, tn, lln) || !(lln >= ll - 1e-12 * std::fabs(ll)))
                break;
            std::copy(tn, tn + 3, th);
            ll = lln;
            if (std::fabs(step) <= 4 * std::numeric_limits<double>::epsilon() * th[2])
                break;
        }
        std::copy(th, th + 3, c.th);
        c.ll = ll;
        c.free = 1;
        return;
    }
    // Polish all three together; this also checks for a maximum.
    Evaluation e;
    double polished[3] = {th[0], th[1], th[2]};
    if (maximise(c.prob(), polished, 3, e) && polished[2] >= 0 && polished[2] < hi * (1 - 1e-6) &&
        e.loglik >= ll) {
        std::copy(polished, polished + 3, c.th);
        c.ll = e.loglik;
    } else {
        std::copy(th, th + 3, c.th);
        c.ll = ll;
    }
    c.free = 3;
}

} // namespace dravik3::detail
