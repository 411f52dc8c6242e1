// Parametric life-data fits: rank regression through Dravik3DLL, maximum
// likelihood, Fisher-matrix and likelihood-ratio bounds, goodness of fit and
// the ranking of models.
#include "dravik3/fit.h"

#include "dravik3/error.h"
#include "entry_guard.h"
#include "platform_services.h"
#include "option_checks.h"

#include "beta_binomial.h"
#include "likelihood.h"
#include "weibull3_location.h"

#include <Dravik3DLL.h>

#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/tools/minima.hpp>
#include <boost/math/tools/roots.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <atomic>
#include <cstdio>
#include <exception>
#include <functional>
#include <limits>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace dravik3 {

using detail::Family;
using detail::Problem;

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

struct ModelInfo {
    Family family;
    bool log_time;
    int parameters; // estimated parameters
    int free;       // of (mu, s, location) that the likelihood varies
};

ModelInfo info_of(Model m)
{
    switch (m) {
    case Model::weibull2: return {Family::sev, true, 2, 2};
    case Model::weibull3: return {Family::sev, true, 3, 3};
    case Model::exponential: return {Family::sev, true, 1, 1};
    case Model::normal: return {Family::normal, false, 2, 2};
    case Model::lognormal: return {Family::normal, true, 2, 2};
    }
    return {Family::sev, true, 2, 2};
}

const char* title_of(Model m)
{
    switch (m) {
    case Model::weibull2: return "two-parameter Weibull";
    case Model::weibull3: return "three-parameter Weibull";
    case Model::exponential: return "exponential";
    case Model::normal: return "normal";
    case Model::lognormal: return "log-normal";
    }
    return "";
}

std::string number(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.10g", v);
    return buf;
}

// ---------------------------------------------------------------------------
// Quantities: a parameter or B life as a function psi of theta = (mu, s,
// location), reported through a monotone map of psi. Bounds are formed on
// psi (Fisher: linearly; likelihood ratio: by the profile) and mapped.

enum class Kind { mu, s, location, quantile, ln_mean, ln_sd, zvalue };
enum class Map { identity, exp, exp_neg };

struct Quantity {
    std::string name;
    Kind kind = Kind::mu;
    Map map = Map::identity;
    double zp = 0; // quantile: standard quantile of the probability
    double t = 0;  // zvalue: the time
};

double apply(Map m, double psi)
{
    switch (m) {
    case Map::identity: return psi;
    case Map::exp: return std::exp(psi);
    case Map::exp_neg: return std::exp(-psi);
    }
    return psi;
}

bool positive(Map m)
{
    switch (m) {
    case Map::identity: return false;
    case Map::exp:
    case Map::exp_neg: return true;
    }
    return false;
}

struct Core {
    Model model = Model::weibull2;
    ModelInfo info{};
    const Problem* problem = nullptr; // owned by the caller (a Prepared, or a local)
    double th[3] = {0, 0, 0};
    int free = 2;     // parameters varied by the likelihood at this estimate
    double ll = 0;
    double t1 = 0;    // first failure time (the location's upper limit)
    bool boundary = false;
    // Rank regression: the parameters as Dravik3DLL wrote them (Weibull
    // scale and shape, normal or log-normal mean and sd of t; the exponential
    // mean of the line through the origin), reported as they are.
    double raw_first = 0, raw_second = 0;

    const Problem& prob() const { return *problem; }
};

double psi_of(const Core& c, const Quantity& q, const double th[3])
{
    double sig = std::exp(th[1]);
    switch (q.kind) {
    case Kind::mu: return th[0];
    case Kind::s: return th[1];
    case Kind::location: return th[2];
    case Kind::quantile:
        if (c.info.log_time && th[2] != 0)
            return std::log(th[2] + std::exp(th[0] + sig * q.zp));
        return th[0] + sig * q.zp;
    case Kind::ln_mean: return th[0] + sig * sig / 2;
    case Kind::ln_sd: return th[0] + sig * sig / 2 + 0.5 * std::log(std::expm1(sig * sig));
    case Kind::zvalue: {
        double y = c.info.log_time ? std::log(q.t - th[2]) : q.t;
        return (y - th[0]) / sig;
    }
    }
    return 0;
}

void gradient_of(const Core& c, const Quantity& q, const double th[3], double g[3])
{
    double sig = std::exp(th[1]);
    g[0] = g[1] = g[2] = 0;
    switch (q.kind) {
    case Kind::mu: g[0] = 1; break;
    case Kind::s: g[1] = 1; break;
    case Kind::location: g[2] = 1; break;
    case Kind::quantile:
        if (c.info.log_time && th[2] != 0) {
            double e = std::exp(th[0] + sig * q.zp);
            double Q = th[2] + e;
            g[0] = e / Q;
            g[1] = e * sig * q.zp / Q;
            g[2] = 1 / Q;
        } else {
            g[0] = 1;
            g[1] = sig * q.zp;
        }
        break;
    case Kind::ln_mean:
        g[0] = 1;
        g[1] = sig * sig;
        break;
    case Kind::ln_sd: {
        double v = sig * sig;
        g[0] = 1;
        g[1] = v + v * std::exp(v) / std::expm1(v);
        break;
    }
    case Kind::zvalue: {
        double y = c.info.log_time ? std::log(q.t - th[2]) : q.t;
        double z = (y - th[0]) / sig;
        g[0] = -1 / sig;
        g[1] = -z;
        g[2] = c.info.log_time ? -1 / (sig * (q.t - th[2])) : 0.0;
        break;
    }
    }
}

// theta with psi held at `psi`, the nuisance parameter n (s, or mu when psi
// is s) and the location; false where no such theta exists.
bool build(const Core& c, const Quantity& q, double psi, double n, double loc, double th[3])
{
    th[2] = loc;
    if (c.info.free == 1) {
        th[1] = 0;
        switch (q.kind) {
        case Kind::quantile: th[0] = psi - q.zp; return true;
        case Kind::zvalue:
            if (q.t <= 0)
                return false;
            th[0] = std::log(q.t) - psi;
            return true;
        case Kind::mu:
        case Kind::s:
        case Kind::location:
        case Kind::ln_mean:
        case Kind::ln_sd: th[0] = psi; return true;
        }
        return true;
    }
    double sig = std::exp(n);
    switch (q.kind) {
    case Kind::mu: th[0] = psi; th[1] = n; return true;
    case Kind::s: th[0] = n; th[1] = psi; return true;
    case Kind::location: return false;
    case Kind::quantile:
        th[1] = n;
        if (c.info.log_time && loc != 0) {
            double Q = std::exp(psi);
            if (!(Q > loc))
                return false;
            th[0] = std::log(Q - loc) - sig * q.zp;
        } else {
            th[0] = psi - sig * q.zp;
        }
        return true;
    case Kind::ln_mean: th[1] = n; th[0] = psi - sig * sig / 2; return true;
    case Kind::ln_sd: {
        double v = sig * sig;
        th[1] = n;
        th[0] = psi - v / 2 - 0.5 * std::log(std::expm1(v));
        return std::isfinite(th[0]);
    }
    case Kind::zvalue: {
        th[1] = n;
        double y = q.t;
        if (c.info.log_time) {
            if (!(q.t > loc))
                return false;
            y = std::log(q.t - loc);
        }
        th[0] = y - sig * psi;
        return true;
    }
    }
    return false;
}

// ---------------------------------------------------------------------------
// Maximum likelihood.

// A starting point from representative log times of the failures, the
// times taken from the location loc.
void start_of(const Problem& p, double loc, double th[3])
{
    auto shifted = [loc](double t) { return std::log(std::max(t - loc, 1e-300)); };
    double sw = 0, s1 = 0, s2 = 0;
    for (const detail::Group& g : p.groups) {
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
    th[0] = m + (p.family == Family::sev ? 0.5772 * sd : 0.0);
    th[1] = std::log(sd);
}

bool exact_and_right(const Problem& p)
{
    for (const detail::Group& g : p.groups)
        if (g.c != Censoring::exact && g.c != Censoring::right)
            return false;
    return true;
}

bool exact_only(const Problem& p)
{
    for (const detail::Group& g : p.groups)
        if (g.c != Censoring::exact)
            return false;
    return true;
}

const char* no_maximum =
    "the likelihood has no maximum for these data (the failures do not spread out, or the censoring leaves "
    "the parameters undetermined)";

// Two-parameter (or one-parameter) maximum at a fixed location.
bool fit_at(const Core& c, double loc, double th[3], double& ll)
{
    const Problem& p = c.prob();
    th[2] = loc;
    if (c.info.free == 1) {
        if (exact_and_right(p) && loc == 0) {
            double total = 0, r = 0;
            for (const detail::Group& g : p.groups) {
                total += g.w * g.a;
                if (g.c == Censoring::exact)
                    r += g.w;
            }
            if (!(r > 0) || !(total > 0))
                return false;
            th[0] = std::log(total / r);
            th[1] = 0;
        } else {
            start_of(p, 0, th);
            th[1] = 0;
            detail::Evaluation e;
            if (!detail::maximise(p, th, 1, e))
                return false;
        }
        ll = detail::loglik(p, th);
        return std::isfinite(ll);
    }
    if (c.info.family == Family::sev && exact_and_right(p)) {
        if (!detail::weibull_profile_fit(p, loc, th))
            return false;
        ll = detail::loglik(p, th);
        return std::isfinite(ll);
    }
    if (c.info.family == Family::normal && exact_only(p) && loc == 0) {
        double sw = 0, s1 = 0;
        for (const detail::Group& g : p.groups) {
            sw += g.w;
            s1 += g.w * g.ya;
        }
        double m = s1 / sw, s2 = 0;
        for (const detail::Group& g : p.groups)
            s2 += g.w * (g.ya - m) * (g.ya - m);
        if (!(s2 > 0))
            return false;
        th[0] = m;
        th[1] = 0.5 * std::log(s2 / sw);
        ll = detail::loglik(p, th);
        return std::isfinite(ll);
    }
    start_of(p, loc, th);
    th[2] = loc;
    detail::Evaluation e;
    if (!detail::maximise(p, th, 2, e))
        return false;
    ll = e.loglik;
    return std::isfinite(ll);
}

// Maximum of f over [lo, hi] by Brent's method; writes the place.
double brent_max(const std::function<double(double)>& f, double lo, double hi, double& at)
{
    std::uintmax_t iterations = 500;
    auto r = boost::math::tools::brent_find_minima([&](double x) { return -f(x); }, lo, hi, 30, iterations);
    at = r.first;
    return -r.second;
}

// True when the sums of the times, or of their squares, that the likelihood
// of this model works with pass the largest double.
bool sums_overflow(const Core& c)
{
    double s1 = 0, s2 = 0;
    for (const detail::Group& g : c.prob().groups)
        for (double y : {g.ya, g.yb})
            if (std::isfinite(y)) {
                double v = c.info.log_time ? std::exp(y) : y;
                s1 += g.w * std::fabs(v);
                s2 += g.w * v * v;
            }
    return !std::isfinite(s1) || (!c.info.log_time && !std::isfinite(s2));
}

void mle_core(Core& c)
{
    if (c.model != Model::weibull3) {
        double ll = 0;
        if (!fit_at(c, 0, c.th, ll)) {
            if ((c.model == Model::exponential || c.model == Model::normal) && sums_overflow(c))
                throw NotEstimable(std::string("maximum likelihood for the ") + title_of(c.model) +
                                   " model: the times are too large, their sums overflow a double (give the "
                                   "times in larger units)");
            throw NotEstimable(std::string("maximum likelihood for the ") + title_of(c.model) +
                               " model did not converge: " + no_maximum);
        }
        c.ll = ll;
        c.free = c.info.free;
        return;
    }
    // The location by the profile likelihood over [0, first failure).
    double t1 = c.t1;
    double hi = t1 * (1 - 1e-9);
    auto profile = [&](double loc) {
        double th[3];
        double ll = 0;
        if (!fit_at(c, loc, th, ll))
            return -inf;
        return ll;
    };
    double th0[3];
    double ll0 = 0;
    if (!fit_at(c, 0, th0, ll0))
        throw NotEstimable(std::string("maximum likelihood for the three-parameter Weibull model did not "
                                       "converge: ") +
                           no_maximum);
    // A grid first: the profile rises without bound towards the first
    // failure, where Brent's method alone may run past an interior maximum.
    constexpr int steps = 40;
    double grid[steps + 1];
    double values[steps + 1];
    for (int j = 0; j <= steps; ++j) {
        grid[j] = j == steps ? hi : t1 * j / steps;
        values[j] = j == 0 ? ll0 : profile(grid[j]);
    }
    int best = -1;
    for (int j = 1; j < steps; ++j)
        if (values[j] >= values[j - 1] && values[j] >= values[j + 1] && (best < 0 || values[j] > values[best]))
            best = j;
    double at = 0;
    if (best > 0) {
        brent_max(profile, grid[best - 1], grid[best + 1], at);
    } else if (values[1] <= values[0]) {
        brent_max(profile, 0, grid[1], at);
    } else {
        throw NotEstimable("the three-parameter Weibull likelihood grows without bound as the location "
                           "approaches the first failure (" + number(t1) +
                           "): it has no maximum; fit the two-parameter Weibull model instead");
    }
    if (at > t1 * (1 - 1e-3))
        throw NotEstimable("the three-parameter Weibull likelihood grows without bound as the location "
                           "approaches the first failure (" + number(t1) +
                           "): it has no maximum; fit the two-parameter Weibull model instead");
    double llat = profile(at);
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
    // Polish all three together; this also checks for a maximum.
    detail::Evaluation e;
    double polished[3] = {th[0], th[1], th[2]};
    if (detail::maximise(c.prob(), polished, 3, e) && polished[2] >= 0 && polished[2] < t1 * (1 - 1e-3) &&
        e.loglik >= ll) {
        std::copy(polished, polished + 3, c.th);
        c.ll = e.loglik;
    } else {
        std::copy(th, th + 3, c.th);
        c.ll = ll;
    }
    c.free = 3;
}

// ---------------------------------------------------------------------------
// Rank regression through Dravik3DLL.

struct Sample {
    std::vector<double> values; // ascending; failures positive, suspensions non-positive
    int n = 0;
    int failures = 0;
};

// The data as Dravik3DLL's sample: ascending times, a failure before a
// suspension at the same time, equal observations in their order.
Sample sample_of(const LifeData& data)
{
    if (!data.right_censored_only())
        throw InvalidData("rank regression takes exact failures and suspensions only; these data hold " +
                          std::to_string(data.left_censored()) + " left-censored and " +
                          std::to_string(data.interval_censored()) +
                          " interval-censored units: use maximum likelihood");
    std::int64_t units = data.units();
    if (units > INT_MAX)
        throw InvalidData("rank regression takes at most " + std::to_string(INT_MAX) + " units");
    const std::vector<Observation>& obs = data.observations();
    auto before = [&](std::size_t a, std::size_t b) {
        const Observation& x = obs[a];
        const Observation& y = obs[b];
        int cx = x.censoring == Censoring::exact ? 0 : 1;
        int cy = y.censoring == Censoring::exact ? 0 : 1;
        return x.lower < y.lower || (x.lower == y.lower && cx < cy);
    };
    bool in_order = true;
    for (std::size_t i = 0; i < obs.size(); ++i) {
        if (obs[i].censoring == Censoring::exact && obs[i].lower <= 0)
            throw InvalidData("rank regression needs failure times above 0 (a failure at time 0 was given)");
        if (i > 0 && before(i, i - 1))
            in_order = false;
    }
    // Data read in order (the usual case) need no index.
    std::vector<std::size_t> index;
    if (!in_order) {
        index.resize(obs.size());
        for (std::size_t i = 0; i < index.size(); ++i)
            index[i] = i;
        std::stable_sort(index.begin(), index.end(), before);
    }
    Sample s;
    s.values.reserve(static_cast<std::size_t>(units));
    detail::advise_large_pages(s.values);
    for (std::size_t k = 0; k < obs.size(); ++k) {
        const Observation& o = obs[in_order ? k : index[k]];
        double v = o.censoring == Censoring::exact ? o.lower : -o.lower;
        if (o.count == 1)
            s.values.push_back(v);
        else
            s.values.insert(s.values.end(), static_cast<std::size_t>(o.count), v);
        if (o.censoring == Censoring::exact)
            s.failures += static_cast<int>(o.count);
    }
    s.n = static_cast<int>(units);
    return s;
}

// What the fits of one data set share: its counts and first failure, the
// rank-regression sample, the likelihood's groups of the last family asked
// for (the Weibull-type models share theirs), and the sorted times of
// complete data. The counts are read in one pass at the start; the rest is
// made when first needed, so one fit costs what it did alone.
class Prepared {
public:
    explicit Prepared(const LifeData& data) : data_(data)
    {
        for (const Observation& o : data.observations()) {
            if (o.censoring == Censoring::right)
                continue;
            failures_ += o.count;
            if (o.censoring == Censoring::exact) {
                exact_failures_ += o.count;
                zero_failure_ = zero_failure_ || o.lower <= 0;
            }
            t1_ = std::min(t1_, o.censoring == Censoring::exact ? o.lower : o.upper);
        }
    }
    const LifeData& data() const { return data_; }
    // Held by a fit while it holds arrays of the sample's size of its own
    // (the ranks of the three-parameter Weibull and exponential fits), so
    // that fits side by side hold one such set at a time.
    std::mutex& rank_arrays() { return rank_arrays_; }
    std::int64_t failures() const { return failures_; }
    std::int64_t exact_failures() const { return exact_failures_; }
    // The first failure: the location must stay below it.
    double first_failure() const { return t1_; }
    // True when an exact failure lies at time 0 (or below).
    bool zero_failure() const { return zero_failure_; }

    Sample& sample() // Dravik3DLL only reads it, through non-const pointers
    {
        if (!have_sample_) {
            sample_ = sample_of(data_);
            have_sample_ = true;
        }
        return sample_;
    }

    const Problem& problem(Family family, bool log_time)
    {
        if (!have_problem_ || problem_.family != family || problem_.log_time != log_time) {
            have_problem_ = false;
            problem_ = Problem{};
            problem_ = detail::make_problem(data_, family, log_time);
            have_problem_ = true;
        }
        return problem_;
    }

    // Calls f(time, count) for the exact failure times with their counts,
    // ascending by time and then count. Data already in that order (the
    // usual case) are read in place; others are sorted into a copy once.
    template <class F>
    void each_sorted_time(F&& f)
    {
        sort_times();
        if (in_order_)
            for (const Observation& o : data_.observations())
                f(o.lower, o.count);
        else
            for (const auto& [t, count] : times_)
                f(t, count);
    }

    void sort_times()
    {
        if (have_times_)
            return;
        const std::vector<Observation>& obs = data_.observations();
        auto key = [](const Observation& o) { return std::make_pair(o.lower, o.count); };
        in_order_ = std::is_sorted(obs.begin(), obs.end(),
                                   [&](const Observation& a, const Observation& b) { return key(a) < key(b); });
        if (!in_order_) {
            times_.reserve(obs.size());
            for (const Observation& o : obs)
                times_.push_back(key(o));
            std::sort(times_.begin(), times_.end());
        }
        have_times_ = true;
    }

private:
    const LifeData& data_;
    std::mutex rank_arrays_;
    std::int64_t failures_ = 0, exact_failures_ = 0;
    double t1_ = inf;
    bool zero_failure_ = false;
    Sample sample_;
    bool have_sample_ = false;
    Problem problem_;
    bool have_problem_ = false;
    std::vector<std::pair<double, std::int64_t>> times_;
    bool have_times_ = false;
    bool in_order_ = false;
};

const char* falling_line = "the fitted line falls or is degenerate (no distribution of this kind fits the plot)";

// A rank-regression fit that ran out of memory. Made side by side with
// others, it is made again alone once they have freed their arrays.
class OutOfMemory : public NotEstimable {
public:
    using NotEstimable::NotEstimable;
};

void rr_core(Prepared& prepared, Core& c, Regression regression, double& r)
{
    Sample& s = prepared.sample();
    int direction = regression == Regression::on_x ? 2 : 1;
    using Quorvel::Dravik3MathFuncs;
    double first = 0, second = 0, unused = 0;
    c.free = c.info.free;
    try {
        switch (c.model) {
        case Model::weibull2:
        case Model::normal:
        case Model::lognormal: {
            int code = c.model == Model::normal ? 1 : c.model == Model::weibull2 ? 2 : 3;
            Dravik3MathFuncs::fitDistribution(s.values.data(), s.n, code, &first, &second, &r, direction, &unused);
            if (!std::isfinite(first) || !std::isfinite(second) || !std::isfinite(r) || !(r > 0) ||
                !(second > 0) || !(first > 0 || c.model == Model::normal))
                throw NotEstimable(std::string("rank regression for the ") + title_of(c.model) +
                                   " model: " + falling_line);
            c.raw_first = first;
            c.raw_second = second;
            if (c.model == Model::weibull2) {
                c.th[0] = std::log(first);
                c.th[1] = -std::log(second);
            } else if (c.model == Model::normal) {
                c.th[0] = first;
                c.th[1] = std::log(second);
            } else {
                double cv = second / first;
                double v = std::log1p(cv * cv);
                c.th[0] = std::log(first) - v / 2;
                c.th[1] = 0.5 * std::log(v);
            }
            break;
        }
        case Model::exponential: {
            std::lock_guard<std::mutex> hold(prepared.rank_arrays());
            // A line through the origin of -ln(1 - F) against t.
            auto ranks = detail::large_vector<double>(static_cast<std::size_t>(s.failures));
            auto times = detail::large_vector<double>(static_cast<std::size_t>(s.failures));
            Dravik3MathFuncs::calcBarnerdsRanks(s.values.data(), s.n, ranks.data());
            Dravik3MathFuncs::GetPositiveElement(s.values.data(), s.n, times.data());
            double sty = 0, syy = 0, stt = 0;
            for (std::size_t i = 0; i < ranks.size(); ++i) {
                ranks[i] = -std::log1p(-ranks[i]);
                sty += times[i] * ranks[i];
                syy += ranks[i] * ranks[i];
                stt += times[i] * times[i];
            }
            double mean = regression == Regression::on_x ? sty / syy : stt / sty;
            double a = 0, b = 0;
            Dravik3MathFuncs::calcLeastSquaresAndCorrelation(1, times.data(), ranks.data(), s.failures, &a, &b, &r);
            if (!std::isfinite(mean) || !(mean > 0) || !std::isfinite(r) || !(r > 0))
                throw NotEstimable(std::string("rank regression for the exponential model: ") + falling_line);
            c.raw_first = mean;
            c.th[0] = std::log(mean);
            c.th[1] = 0;
            break;
        }
        case Model::weibull3: {
            std::lock_guard<std::mutex> hold(prepared.rank_arrays());
            auto ranks = detail::large_vector<double>(static_cast<std::size_t>(s.failures));
            Dravik3MathFuncs::calcBarnerdsRanks(s.values.data(), s.n, ranks.data());
            // The search's working values, then the sample shifted to the
            // location found.
            auto work = detail::large_vector<double>(s.values.size());
            double at = detail::weibull3_rr_location(s.values.data(), s.values.size(), ranks.data(), ranks.size(),
                                                     c.t1 * (1 - 1e-9), work.data());
            // Dravik3DLL's fit at a location, whose correlation decides
            // between it and the location 0 (the sample as it is).
            auto fit_shifted = [&](double loc, double& scale, double& shape, double& rr) {
                double* shifted = s.values.data();
                if (loc != 0) {
                    for (std::size_t i = 0; i < work.size(); ++i)
                        work[i] = s.values[i] > 0 ? s.values[i] - loc : -1.0;
                    shifted = work.data();
                }
                Dravik3MathFuncs::WeibullRRFit(direction, shifted, s.n, ranks.data(), &scale, &shape, &rr);
                if (!std::isfinite(rr))
                    rr = -inf;
            };
            double r0 = 0;
            fit_shifted(0, first, second, r0);
            r = r0;
            double loc = 0;
            if (at >= c.t1 * 1e-6) {
                double at_first = 0, at_second = 0, rat = 0;
                fit_shifted(at, at_first, at_second, rat);
                if (rat > r0) {
                    loc = at;
                    first = at_first;
                    second = at_second;
                    r = rat;
                    if (at > c.t1 * (1 - 1e-5))
                        c.boundary = true;
                }
            }
            if (loc == 0)
                c.boundary = true;
            if (!std::isfinite(first) || !std::isfinite(second) || !std::isfinite(r) || !(r > 0) ||
                !(second > 0) || !(first > 0))
                throw NotEstimable(std::string("rank regression for the three-parameter Weibull model: ") +
                                   falling_line);
            c.raw_first = first;
            c.raw_second = second;
            c.th[0] = std::log(first);
            c.th[1] = -std::log(second);
            c.th[2] = loc;
            break;
        }
        }
    } catch (int) {
        throw NotEstimable(std::string("Dravik3DLL refused the rank-regression fit of the ") + title_of(c.model) +
                           " model (domain error)");
    } catch (const std::bad_alloc&) {
        throw OutOfMemory("not enough memory for the rank-regression fit");
    }
    c.ll = detail::loglik(prepared.data(), c.info.family, c.info.log_time, c.th);
}

// ---------------------------------------------------------------------------
// Bounds.

struct BoundSetup {
    BoundType type;
    Sides sides;
    double z;    // normal quantile for Fisher bounds
    double crit; // drop of the log-likelihood for likelihood-ratio bounds
};

BoundSetup setup_of(const FitOptions& o)
{
    BoundSetup b{o.bounds, o.sides, 0, 0};
    boost::math::normal_distribution<double> normal;
    boost::math::chi_squared_distribution<double> chi2(1);
    switch (o.sides) {
    case Sides::two_sided:
        b.z = boost::math::quantile(normal, (1 + o.level) / 2);
        b.crit = boost::math::quantile(chi2, o.level) / 2;
        break;
    case Sides::lower:
    case Sides::upper:
        b.z = boost::math::quantile(normal, o.level);
        b.crit = boost::math::quantile(chi2, 2 * o.level - 1) / 2;
        break;
    }
    return b;
}

struct Covariance {
    double v[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
};

Covariance covariance_of(const Core& c)
{
    detail::Evaluation e;
    if (!detail::evaluate(c.prob(), c.th, c.free, true, e))
        throw NotEstimable("the log-likelihood cannot be evaluated at the estimate");
    double a[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            a[i][j] = -e.h[i][j];
    Covariance cov;
    if (!detail::invert_spd(a, c.free, cov.v))
        throw NotEstimable(std::string("the information matrix of the ") + title_of(c.model) +
                           " fit is singular at the estimate: its confidence bounds cannot be computed");
    return cov;
}

double se_of(const Core& c, const Covariance& cov, const Quantity& q)
{
    double g[3];
    gradient_of(c, q, c.th, g);
    double var = 0;
    for (int i = 0; i < c.free; ++i)
        for (int j = 0; j < c.free; ++j)
            var += g[i] * cov.v[i][j] * g[j];
    return var > 0 ? std::sqrt(var) : 0.0;
}

// The profile log-likelihood with psi held.
double profile(const Core& c, const Quantity& q, double psi)
{
    double th[3];
    if (c.free == 1) {
        if (!build(c, q, psi, 0, 0, th))
            return -inf;
        return detail::loglik(c.prob(), th);
    }
    if (q.kind == Kind::location) {
        double ll = 0;
        if (!(psi >= 0 && psi < c.t1) || !fit_at(c, psi, th, ll))
            return -inf;
        return ll;
    }
    bool on_s = q.kind == Kind::s;
    double centre = on_s ? c.th[0] : c.th[1];
    double half = on_s ? 40 * std::exp(c.th[1]) : 5.0;
    auto inner = [&](double loc) {
        auto f = [&](double n) {
            double t[3];
            if (!build(c, q, psi, n, loc, t))
                return -inf;
            return detail::loglik(c.prob(), t);
        };
        double at = 0;
        return brent_max(f, centre - half, centre + half, at);
    };
    if (c.free == 2)
        return inner(c.th[2]);
    double hi = c.t1;
    if (q.kind == Kind::quantile)
        hi = std::min(hi, std::exp(psi));
    if (q.kind == Kind::zvalue)
        hi = std::min(hi, q.t);
    double at = 0;
    return brent_max(inner, 0, hi * (1 - 1e-9), at);
}

std::pair<double, double> lr_interval(const Core& c, const Quantity& q, double psi_hat, double se, double crit)
{
    double target = c.ll - crit;
    auto f = [&](double psi) {
        double v = profile(c, q, psi) - target;
        return std::isfinite(v) ? v : -crit;
    };
    double ends[2] = {psi_hat, psi_hat};
    for (int side = 0; side < 2; ++side) {
        double dir = side == 0 ? -1.0 : 1.0;
        double step = se > 0 && std::isfinite(se) ? se : 0.1 * (1 + std::fabs(psi_hat));
        double a = psi_hat, fa = crit;
        double b = a, fb = fa;
        bool closed = false;
        for (int k = 0; k < 60; ++k) {
            b = psi_hat + dir * step;
            if (q.kind == Kind::location && (b <= 0 || b >= c.t1)) {
                // The location's limits: 0, and the first failure, towards
                // which the likelihood rises again without bound. Look for the
                // first crossing on a grid that closes in on the limit.
                double limit = b <= 0 ? 0.0 : c.t1 * (1 - 1e-9);
                b = limit;
                for (int j = 1; j <= 64; ++j) {
                    double x = a + (limit - a) * (1 - std::pow(0.8, j));
                    double fx = f(x);
                    if (fx < 0) {
                        b = x;
                        break;
                    }
                    a = x;
                    fa = fx;
                }
            }
            fb = f(b);
            if (fb < 0) {
                closed = true;
                break;
            }
            if (q.kind == Kind::location && (b == 0 || b >= c.t1 * (1 - 1e-9)))
                break; // the bound reaches the location's limit
            a = b;
            fa = fb;
            step *= 2;
        }
        if (!closed) {
            if (q.kind == Kind::location) {
                ends[side] = b;
                continue;
            }
            throw NotEstimable("the likelihood-ratio bound on " + q.name +
                               " does not close: the profile likelihood stays above the chi-square limit");
        }
        std::uintmax_t iterations = 200;
        auto root = boost::math::tools::toms748_solve(f, side == 0 ? b : a, side == 0 ? a : b,
                                                      side == 0 ? fb : fa, side == 0 ? fa : fb,
                                                      boost::math::tools::eps_tolerance<double>(45), iterations);
        ends[side] = 0.5 * (root.first + root.second);
    }
    return {ends[0], ends[1]};
}

Interval finish(std::pair<double, double> psi, Map map, Sides sides, bool pos, double lowest = -inf)
{
    double a = apply(map, psi.first);
    double b = apply(map, psi.second);
    Interval iv{std::min(a, b), std::max(a, b)};
    switch (sides) {
    case Sides::two_sided: break;
    case Sides::lower: iv.upper = inf; break;
    case Sides::upper: iv.lower = pos ? 0.0 : lowest; break;
    }
    return iv;
}

std::vector<Quantity> parameters_of(Model m)
{
    switch (m) {
    case Model::weibull2:
        return {{"scale", Kind::mu, Map::exp, 0, 0}, {"shape", Kind::s, Map::exp_neg, 0, 0}};
    case Model::weibull3:
        return {{"scale", Kind::mu, Map::exp, 0, 0},
                {"shape", Kind::s, Map::exp_neg, 0, 0},
                {"location", Kind::location, Map::identity, 0, 0}};
    case Model::exponential:
        return {{"rate", Kind::mu, Map::exp_neg, 0, 0}, {"mean", Kind::mu, Map::exp, 0, 0}};
    case Model::normal:
        return {{"mean", Kind::mu, Map::identity, 0, 0}, {"sd", Kind::s, Map::exp, 0, 0}};
    case Model::lognormal:
        return {{"mu", Kind::mu, Map::identity, 0, 0},
                {"sigma", Kind::s, Map::exp, 0, 0},
                {"mean", Kind::ln_mean, Map::exp, 0, 0},
                {"sd", Kind::ln_sd, Map::exp, 0, 0}};
    }
    return {};
}

std::string b_name(double percent)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "B%g", percent);
    return buf;
}

void check_options(const FitOptions& o)
{
    detail::check_enumerations(o);
    if (!(o.level > 0 && o.level < 1))
        throw InvalidArgument("the confidence level must lie strictly between 0 and 1 (got " + number(o.level) +
                              ")");
    if (o.sides != Sides::two_sided && !(o.level > 0.5))
        throw InvalidArgument("a one-sided confidence level must lie above 0.5 (got " + number(o.level) + ")");
    // Within rounding of 1, (1 + level) / 2 is 1, whose quantile is infinite.
    if (o.sides == Sides::two_sided && !((1 + o.level) / 2 < 1))
        throw InvalidArgument("the confidence level " + number(o.level) +
                              " is too close to 1 for its quantile (two-sided bounds need (1 + level) / 2 < 1 "
                              "in double precision)");
    for (double b : o.b_percent)
        if (!(b > 0 && b < 100))
            throw InvalidArgument("a B life is wanted at a percentage strictly between 0 and 100 (got " +
                                  number(b) + ")");
}

Core core_of(Prepared& prepared, Model model, const FitOptions& o, double& r)
{
    const LifeData& data = prepared.data();
    Core c;
    c.model = model;
    c.info = info_of(model);
    std::int64_t failures = prepared.failures();
    if (data.units() == 0)
        throw InvalidData("the data set is empty: there are no units to fit");
    if (failures == 0)
        throw InvalidData("all " + std::to_string(data.units()) +
                          " units are suspended: there is no failure to fit a life distribution to");
    std::int64_t needed = c.info.parameters;
    if (o.method == Method::rank_regression)
        needed = std::max<std::int64_t>(needed, 2);
    std::int64_t counted = o.method == Method::rank_regression ? prepared.exact_failures() : failures;
    if (counted < needed)
        throw InvalidData(std::string("the ") + title_of(model) + " model needs at least " +
                          std::to_string(needed) + (o.method == Method::rank_regression ? " exact" : "") +
                          " failures; the data hold " + std::to_string(counted));
    if (c.info.log_time && prepared.zero_failure())
        throw InvalidData(std::string("the ") + title_of(model) +
                          " model needs failure times above 0 (a failure at time 0 was given)");
    c.t1 = prepared.first_failure();
    // Rank regression asks the likelihood once, at its estimate, and reads
    // the data for it directly.
    if (o.method == Method::likelihood)
        c.problem = &prepared.problem(c.info.family, c.info.log_time);
    switch (o.method) {
    case Method::rank_regression: rr_core(prepared, c, o.regression, r); break;
    case Method::likelihood: mle_core(c); break;
    }
    if (!std::isfinite(c.th[0]) || !std::isfinite(c.th[1]))
        throw NotEstimable(std::string("the ") + title_of(model) + " fit gave no finite estimate");
    return c;
}

// Anderson-Darling statistic for complete data.
bool anderson_darling(const Core& c, const Fit& f, Prepared& prepared, double& a2)
{
    const LifeData& data = prepared.data();
    if (prepared.exact_failures() != data.units())
        return false;
    double n = static_cast<double>(data.units());
    // Sum over i of (2i - 1) ln F(x_i) + (2n + 1 - 2i) ln S(x_i).
    double sum = 0;
    double i = 0;
    prepared.each_sorted_time([&](double t, std::int64_t count) {
        const double F = f.cdf(t);
        double lf = std::log(F);
        double ls;
        if (c.info.log_time && t - c.th[2] > 0) {
            double z = (std::log(t - c.th[2]) - c.th[0]) / std::exp(c.th[1]);
            ls = c.info.family == Family::sev ? -std::exp(z) : std::log(detail::std_sf(c.info.family, z));
        } else {
            ls = std::log1p(-F);
        }
        double k = static_cast<double>(count);
        // i+1 .. i+k: sum of (2j - 1) = k (2i + k); sum of (2n + 1 - 2j) = k (2n - 2i - k)
        sum += k * (2 * i + k) * lf + k * (2 * n - 2 * i - k) * ls;
        i += k;
    });
    a2 = -n - sum / n;
    return !std::isnan(a2);
}

} // namespace

const char* name_of(Model model)
{
    switch (model) {
    case Model::weibull2: return "weibull";
    case Model::weibull3: return "weibull3";
    case Model::exponential: return "exponential";
    case Model::normal: return "normal";
    case Model::lognormal: return "lognormal";
    }
    return "";
}

Model model_from_name(const std::string& name)
{
    for (Model m : {Model::weibull2, Model::weibull3, Model::exponential, Model::normal, Model::lognormal})
        if (name == name_of(m))
            return m;
    throw InvalidArgument("unknown model \"" + name +
                          "\" (known: weibull, weibull3, exponential, normal, lognormal)");
}

const char* name_of(Method method)
{
    switch (method) {
    case Method::rank_regression: return "rr";
    case Method::likelihood: return "mle";
    }
    return "";
}

const char* name_of(BoundType type)
{
    switch (type) {
    case BoundType::fisher: return "fisher";
    case BoundType::likelihood_ratio: return "lr";
    }
    return "";
}

Criterion default_criterion(Method method)
{
    switch (method) {
    case Method::rank_regression: return Criterion::r;
    case Method::likelihood: return Criterion::aicc;
    }
    return Criterion::r;
}

double Fit::parameter(const std::string& name) const
{
    for (const Estimate& e : parameters)
        if (e.name == name)
            return e.value;
    throw InvalidArgument(std::string("the ") + name_of(model) + " model has no parameter \"" + name + "\"");
}

namespace {

struct Params {
    Family family;
    bool log_time;
    double mu, sigma, loc;
};

Params params_of(const Fit& f)
{
    detail::check_known(f.model, "the fit's model");
    switch (f.model) {
    case Model::weibull2:
        return {Family::sev, true, std::log(f.parameter("scale")), 1 / f.parameter("shape"), 0};
    case Model::weibull3:
        return {Family::sev, true, std::log(f.parameter("scale")), 1 / f.parameter("shape"),
                f.parameter("location")};
    case Model::exponential: return {Family::sev, true, std::log(f.parameter("mean")), 1, 0};
    case Model::normal: return {Family::normal, false, f.parameter("mean"), f.parameter("sd"), 0};
    case Model::lognormal: return {Family::normal, true, f.parameter("mu"), f.parameter("sigma"), 0};
    }
    return {Family::sev, true, 0, 1, 0};
}

} // namespace

double Fit::cdf(double t) const
{
    Params p = params_of(*this);
    // The limits at the ends are exact; NaN is no time.
    if (std::isnan(t))
        throw InvalidArgument("the cdf needs a time, not NaN");
    if (std::isinf(t))
        return t > 0 ? 1 : 0;
    if (p.log_time) {
        if (!(t > p.loc))
            return 0;
        return detail::std_cdf(p.family, (std::log(t - p.loc) - p.mu) / p.sigma);
    }
    return detail::std_cdf(p.family, (t - p.mu) / p.sigma);
}

double Fit::pdf(double t) const
{
    Params p = params_of(*this);
    if (std::isnan(t))
        throw InvalidArgument("the pdf needs a time, not NaN");
    if (std::isinf(t))
        return 0;
    if (p.log_time) {
        if (!(t > p.loc))
            return 0;
        double u = t - p.loc;
        return detail::std_pdf(p.family, (std::log(u) - p.mu) / p.sigma) / (p.sigma * u);
    }
    return detail::std_pdf(p.family, (t - p.mu) / p.sigma) / p.sigma;
}

double Fit::quantile(double p) const
{
    if (!(p > 0 && p < 1))
        throw InvalidArgument("a probability strictly between 0 and 1 is needed (got " + number(p) + ")");
    if (method == Method::rank_regression) {
        // Through Dravik3DLL's inverse distribution functions, as the
        // parameters came from it.
        using Quorvel::Dravik3StatFuncs;
        try {
            switch (model) {
            case Model::weibull2:
                return Dravik3StatFuncs::WeibullInvCDF(p, parameter("shape"), parameter("scale"));
            case Model::weibull3:
                return parameter("location") +
                       Dravik3StatFuncs::WeibullInvCDF(p, parameter("shape"), parameter("scale"));
            case Model::exponential: return Dravik3StatFuncs::ExpInvCDF(p, parameter("rate"));
            case Model::normal: return Dravik3StatFuncs::NormalInvCDF(p, parameter("mean"), parameter("sd"));
            case Model::lognormal: return Dravik3StatFuncs::LogNormalInvCDF(p, parameter("mu"), parameter("sigma"));
            }
        } catch (int) {
            throw NotEstimable(std::string("Dravik3DLL refused the quantile of the ") + title_of(model) +
                               " fit (domain error)");
        }
    }
    Params q = params_of(*this);
    double z = detail::std_quantile(q.family, p);
    double t = q.log_time ? q.loc + std::exp(q.mu + q.sigma * z) : q.mu + q.sigma * z;
    if (!std::isfinite(t))
        throw NotEstimable("the time at unreliability " + number(p) + " is beyond the range of a double");
    return t;
}

namespace {

// A rank-regression fit reports Dravik3DLL's parameters as it wrote them
// (the log parameters of the likelihood would move their last bits), the
// log-normal mu and sigma from the mean and deviation of t, and its B lives
// through Dravik3DLL's inverse distribution functions.
void report_as_written(const Core& c, Fit& f, const std::vector<double>& b_percent)
{
    auto set = [&f](const char* name, double v) {
        for (Estimate& e : f.parameters)
            if (e.name == name)
                e.value = v;
    };
    double first = c.raw_first, second = c.raw_second;
    switch (c.model) {
    case Model::weibull2:
    case Model::weibull3:
        set("scale", first);
        set("shape", second);
        break;
    case Model::exponential:
        set("mean", first);
        set("rate", 1 / first);
        break;
    case Model::normal:
        set("mean", first);
        set("sd", second);
        break;
    case Model::lognormal: {
        double cv = second / first;
        double sigma = std::sqrt(std::log1p(cv * cv));
        set("mean", first);
        set("sd", second);
        set("sigma", sigma);
        set("mu", std::log(first) - sigma * sigma / 2);
        break;
    }
    }
    for (std::size_t i = 0; i < f.b_lives.size() && i < b_percent.size(); ++i) {
        Estimate& e = f.b_lives[i];
        e.value = f.quantile(b_percent[i] / 100);
        if (!std::isfinite(e.value))
            throw NotEstimable("the " + e.name + " of the " + title_of(c.model) + " fit is not finite");
    }
}

Fit fit_prepared(Prepared& prepared, Model model, const FitOptions& options)
{
    detail::check_known(model, "the model");
    const LifeData& data = prepared.data();
    double r = 0;
    Core c = core_of(prepared, model, options, r);
    Fit f;
    f.model = model;
    f.method = options.method;
    f.r = r;
    f.loglik = c.ll;
    if (!std::isfinite(f.loglik))
        throw NotEstimable(std::string("the log-likelihood of the ") + title_of(model) +
                           " fit is not finite at its estimate");
    double k = c.info.parameters;
    double n = static_cast<double>(data.units());
    f.aicc = -2 * f.loglik + 2 * k + (n - k - 1 > 0 ? 2 * k * (k + 1) / (n - k - 1) : inf);
    f.bic = -2 * f.loglik + k * std::log(n);
    if (c.boundary) {
        f.note = options.method == Method::likelihood
                     ? "the likelihood has no interior maximum in the location: the boundary result at "
                       "location 0 (the two-parameter Weibull fit) is given"
                     : (c.th[2] == 0 ? "the correlation has no interior maximum in the location: the boundary "
                                       "result at location 0 is given"
                                     : "the correlation rises towards the first failure: the location is at its "
                                       "upper limit");
    }

    std::vector<Quantity> quantities = parameters_of(model);
    std::size_t n_parameters = quantities.size();
    for (double b : options.b_percent) {
        Quantity q;
        q.name = b_name(b);
        q.kind = Kind::quantile;
        q.map = c.info.log_time ? Map::exp : Map::identity;
        q.zp = detail::std_quantile(c.info.family, b / 100);
        quantities.push_back(q);
    }
    bool bounds = options.with_bounds && options.method == Method::likelihood;
    BoundSetup setup = setup_of(options);
    Covariance cov;
    if (bounds)
        cov = covariance_of(c);
    for (std::size_t i = 0; i < quantities.size(); ++i) {
        const Quantity& q = quantities[i];
        Estimate e;
        e.name = q.name;
        double psi = psi_of(c, q, c.th);
        e.value = apply(q.map, psi);
        // The location at a boundary was not estimated by the likelihood.
        bool held = q.kind == Kind::location && c.free < 3;
        if (bounds && !held) {
            double se = se_of(c, cov, q);
            std::pair<double, double> psi_bounds;
            switch (setup.type) {
            case BoundType::fisher: psi_bounds = {psi - setup.z * se, psi + setup.z * se}; break;
            case BoundType::likelihood_ratio: psi_bounds = lr_interval(c, q, psi, se, setup.crit); break;
            }
            e.bounds = finish(psi_bounds, q.map, setup.sides, positive(q.map));
            e.has_bounds = std::isfinite(e.bounds.lower) || std::isfinite(e.bounds.upper);
        }
        if (!std::isfinite(e.value))
            throw NotEstimable("the " + q.name + " of the " + title_of(model) + " fit is not finite");
        (i < n_parameters ? f.parameters : f.b_lives).push_back(e);
    }
    if (options.method == Method::rank_regression)
        report_as_written(c, f, options.b_percent);
    if (bounds) {
        f.level = options.level;
        f.bound_type = options.bounds;
        f.sides = options.sides;
    }
    f.has_anderson_darling = anderson_darling(c, f, prepared, f.anderson_darling);
    if (!f.has_anderson_darling)
        f.anderson_darling = 0;
    return f;
}

} // namespace

static Fit fit_unguarded(const LifeData& data, Model model, const FitOptions& options)
{
    check_options(options);
    Prepared prepared(data);
    return fit_prepared(prepared, model, options);
}

static std::vector<CurvePoint> unreliability_bounds_unguarded(const LifeData& data, const Fit& fit,
                                                              const FitOptions& options,
                                                              const std::vector<double>& times)
{
    detail::check_known(fit.model, "the fit's model");
    detail::check_known(fit.method, "the fit's method");
    for (double t : times)
        if (!std::isfinite(t))
            throw InvalidArgument("the curve bounds need finite times (got " + number(t) + ")");
    check_options(options);
    detail::check_bounds_agree(fit, options);
    std::vector<CurvePoint> out;
    out.reserve(times.size());
    switch (fit.method) {
    case Method::rank_regression: {
        double n = static_cast<double>(data.units());
        if (!(n > 0))
            throw InvalidData("the data set is empty: there are no units for the rank bounds");
        for (double t : times) {
            CurvePoint p;
            p.time = t;
            p.unreliability = fit.cdf(t);
            if (p.unreliability > 0 && p.unreliability < 1) {
                // The rank whose median rank (Benard) is the fitted unreliability.
                // Beyond the first and the last rank the bounds of those ranks are given.
                double rank = std::clamp(p.unreliability * (n + 0.4) + 0.3, 1.0, n);
                p.bounds = detail::beta_binomial_bounds(rank, n, options.level, options.sides);
            } else {
                p.bounds = Interval{p.unreliability, p.unreliability};
            }
            out.push_back(p);
        }
        return out;
    }
    case Method::likelihood: break;
    }
    // Rebuild the likelihood at the fit's estimate.
    Core c;
    c.model = fit.model;
    c.info = info_of(fit.model);
    Problem problem = detail::make_problem(data, c.info.family, c.info.log_time);
    c.problem = &problem;
    c.t1 = Prepared(data).first_failure();
    Params p = params_of(fit);
    c.th[0] = p.mu;
    c.th[1] = std::log(p.sigma);
    c.th[2] = p.loc;
    c.free = fit.model == Model::weibull3 && p.loc == 0 ? 2 : c.info.free;
    c.ll = fit.loglik;
    BoundSetup setup = setup_of(options);
    Covariance cov = covariance_of(c);
    for (double t : times) {
        CurvePoint cp;
        cp.time = t;
        cp.unreliability = fit.cdf(t);
        if (c.info.log_time && !(t > p.loc)) {
            out.push_back(cp);
            continue;
        }
        Quantity q;
        q.name = "the unreliability at " + number(t);
        q.kind = Kind::zvalue;
        q.t = t;
        double psi = psi_of(c, q, c.th);
        double se = se_of(c, cov, q);
        std::pair<double, double> pb;
        switch (options.bounds) {
        case BoundType::fisher: pb = {psi - setup.z * se, psi + setup.z * se}; break;
        case BoundType::likelihood_ratio: pb = lr_interval(c, q, psi, se, setup.crit); break;
        }
        cp.bounds.lower = detail::std_cdf(c.info.family, pb.first);
        cp.bounds.upper = detail::std_cdf(c.info.family, pb.second);
        switch (options.sides) {
        case Sides::two_sided: break;
        case Sides::lower: cp.bounds.upper = 1; break;
        case Sides::upper: cp.bounds.lower = 0; break;
        }
        out.push_back(cp);
    }
    return out;
}

namespace {

// short_of_memory, when given, is set when the fit ran out of memory.
Ranked ranked_fit(Prepared& prepared, Model m, const FitOptions& options, Criterion criterion,
                  unsigned char* short_of_memory = nullptr)
{
    Ranked r;
    r.model = m;
    try {
        r.fit = detail::guarded("the fit", [&] { return fit_prepared(prepared, m, options); });
        r.usable = true;
        if (criterion == Criterion::anderson_darling && !r.fit.has_anderson_darling) {
            r.usable = false;
            r.problem = "the Anderson-Darling statistic needs complete data (exact failures only)";
        }
        if (criterion == Criterion::r && options.method != Method::rank_regression) {
            r.usable = false;
            r.problem = "the correlation r belongs to rank regression; rank likelihood fits by loglik, aicc "
                        "or bic";
        }
    } catch (const OutOfMemory& e) {
        r.problem = e.what();
        if (short_of_memory != nullptr)
            *short_of_memory = 1;
    } catch (const Error& e) {
        r.problem = e.what();
    }
    return r;
}

// Rank-regression fits of a large data set run side by side, each model's
// fit whole on one thread, each thread taking the next model in the list
// when it is free: the results are those of one fit after another, bit for
// bit. Likelihood fits share the likelihood's groups and run one after
// another.
// The threads to fit the models on side by side: 1 for one after another.
std::size_t side_by_side(Prepared& prepared, const std::vector<Model>& models, const FitOptions& options)
{
    const std::size_t lanes = std::min<std::size_t>({4, detail::usable_processors(), models.size()});
    if (options.method != Method::rank_regression || lanes < 2 || prepared.data().units() < (std::int64_t{1} << 16))
        return 1;
    // What the fits share is made first; data rank regression cannot take
    // are left to each fit, to report as it would alone.
    try {
        prepared.sample();
    } catch (const Error&) {
        return 1;
    }
    if (prepared.exact_failures() == prepared.data().units())
        prepared.sort_times();
    return lanes;
}

std::vector<Ranked> fit_each(Prepared& prepared, const std::vector<Model>& models, const FitOptions& options,
                             Criterion criterion)
{
    std::vector<Ranked> out(models.size());
    const std::size_t lanes = side_by_side(prepared, models, options);
    if (lanes < 2) {
        for (std::size_t i = 0; i < models.size(); ++i)
            out[i] = ranked_fit(prepared, models[i], options, criterion);
        return out;
    }
    std::vector<std::exception_ptr> errors(models.size());
    // One flag a model (not a vector<bool>, whose elements share bytes).
    std::vector<unsigned char> short_of_memory(models.size(), 0);
    // The order in which the threads take the models: the three-parameter
    // Weibull fit, the longest, first and the exponential fit, which would
    // wait for the other's rank arrays, last; the others between.
    std::vector<std::size_t> order;
    order.reserve(models.size());
    for (int pass = 0; pass < 3; ++pass)
        for (std::size_t i = 0; i < models.size(); ++i) {
            int group = models[i] == Model::weibull3 ? 0 : models[i] == Model::exponential ? 2 : 1;
            if (group == pass)
                order.push_back(i);
        }
    std::atomic<std::size_t> next{0};
    auto run = [&] {
        for (std::size_t k = next++; k < order.size(); k = next++) {
            const std::size_t i = order[k];
            try {
                out[i] = ranked_fit(prepared, models[i], options, criterion, &short_of_memory[i]);
            } catch (const std::bad_alloc&) {
                short_of_memory[i] = 1;
            } catch (...) {
                errors[i] = std::current_exception();
            }
        }
    };
    // A thread that cannot be started (no thread, or no memory for its
    // start) leaves its share to those running; the room for the threads is
    // taken before any starts, so that nothing but their start can fail
    // while some run.
    std::vector<std::thread> threads;
    threads.reserve(lanes - 1);
    for (std::size_t k = 1; k < lanes; ++k) {
        try {
            threads.emplace_back(run);
        } catch (const std::system_error&) {
            break;
        } catch (const std::bad_alloc&) {
            break;
        }
    }
    run();
    for (std::thread& t : threads)
        t.join();
    // A fit that ran out of memory beside the others is made again alone, as
    // it would have been made one after another.
    for (std::size_t i = 0; i < models.size(); ++i)
        if (short_of_memory[i] != 0)
            out[i] = ranked_fit(prepared, models[i], options, criterion);
    for (const std::exception_ptr& e : errors)
        if (e)
            std::rethrow_exception(e);
    return out;
}

} // namespace

static std::vector<Ranked> fit_and_rank_unguarded(const LifeData& data, const std::vector<Model>& models,
                                                  const FitOptions& options, Criterion criterion)
{
    detail::check_known(criterion, "the criterion");
    for (Model m : models)
        detail::check_known(m, "the model");
    check_options(options);
    Prepared prepared(data);
    std::vector<Ranked> usable, unusable;
    for (Ranked& r : fit_each(prepared, models, options, criterion))
        (r.usable ? usable : unusable).push_back(std::move(r));
    auto key = [criterion](const Fit& f) {
        switch (criterion) {
        case Criterion::r: return -f.r;
        case Criterion::loglik: return -f.loglik;
        case Criterion::aicc: return f.aicc;
        case Criterion::bic: return f.bic;
        case Criterion::anderson_darling: return f.anderson_darling;
        }
        return 0.0;
    };
    std::stable_sort(usable.begin(), usable.end(),
                     [&](const Ranked& a, const Ranked& b) { return key(a.fit) < key(b.fit); });
    usable.insert(usable.end(), std::make_move_iterator(unusable.begin()), std::make_move_iterator(unusable.end()));
    return usable;
}

// The public entry points: every failure reaches the host as a dravik3::Error.

Fit fit(const LifeData& data, Model model, const FitOptions& options)
{
    return detail::guarded("the fit", [&] { return fit_unguarded(data, model, options); });
}

std::vector<CurvePoint> unreliability_bounds(const LifeData& data, const Fit& fit, const FitOptions& options,
                                             const std::vector<double>& times)
{
    return detail::guarded("the bounds on the unreliability curve",
                           [&] { return unreliability_bounds_unguarded(data, fit, options, times); });
}

std::vector<Ranked> fit_and_rank(const LifeData& data, const std::vector<Model>& models, const FitOptions& options,
                                 Criterion criterion)
{
    return detail::guarded("the comparison of models",
                           [&] { return fit_and_rank_unguarded(data, models, options, criterion); });
}

} // namespace dravik3
