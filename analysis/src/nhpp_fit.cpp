// Pooled maximum likelihood of the power-law and the log-linear NHPP over a
// fleet of systems observed over their own windows (s_i, T_i].
//
// Ages are scaled by the latest end L (u = t / L) so that no power or
// exponential overflows. Both intensities are e^c k(u; theta) / L, whose
// log-likelihood N c + sum ln k(u_ij) - N ln L - e^c K(theta), K the sum over
// the windows of the integral of k, is largest over c at e^c = N / K(theta);
// theta then solves the profile's score, which falls in theta (the profile is
// concave in both models), by TOMS 748 on a bracket grown from a start.
//   power law   k = beta u^(beta - 1),  K = sum (tau_i^beta - sigma_i^beta)
//   log-linear  k = exp(b' (u - r)),    K = sum of the integrals of k
// with r the latest end (b' >= 0) or the earliest start (b' < 0) so that
// every exponential is at most 1.
#include "dravik3/recurrence_models.h"

#include "dravik3/error.h"
#include "entry_guard.h"
#include "nhpp_internal.h"
#include "number_text.h"
#include "recurrence_checks.h"

#include <boost/math/distributions/normal.hpp>
#include <boost/math/tools/roots.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace dravik3 {

const char* name_of(RecurrenceModel model)
{
    return model == RecurrenceModel::log_linear ? "loglinear" : "powerlaw";
}

const char* parameter_label(RecurrenceModel model, const std::string& name)
{
    struct Label {
        RecurrenceModel model;
        const char* name;
        const char* label;
    };
    // The names are those the fit gives its parameters below.
    static const Label labels[] = {
        {RecurrenceModel::power_law, "lambda", "scale \xce\xbb"},
        {RecurrenceModel::power_law, "beta", "shape \xce\xb2"},
        {RecurrenceModel::log_linear, "a", "intercept a"},
        {RecurrenceModel::log_linear, "b", "slope b"},
    };
    for (const Label& l : labels)
        if (l.model == model && name == l.name)
            return l.label;
    return nullptr;
}

namespace nhpp_detail {

using detail::text;

Fleet prepare_fleet(const std::vector<RecurrenceSystem>& systems, const NhppOptions& options,
                    const char* what)
{
    if (!(options.level > 0 && options.level < 1))
        throw InvalidArgument("the confidence level must lie strictly between 0 and 1, not " + text(options.level),
                              Reason{ErrorCode::level_out_of_range, {{"level", options.level, ""}}});
    if (!(options.significance > 0 && options.significance < 1))
        throw InvalidArgument("the significance must lie strictly between 0 and 1, not " +
                                  text(options.significance),
                              Reason{ErrorCode::option_out_of_range,
                                     {{"option", std::nan(""), "significance"}, {"value", options.significance, ""}}});
    if (options.model != RecurrenceModel::power_law && options.model != RecurrenceModel::log_linear)
        throw InvalidArgument("the model = " + std::to_string(static_cast<int>(options.model)) +
                                  " is not powerlaw or loglinear",
                              Reason{ErrorCode::not_an_enumerator, {{"value", static_cast<double>(options.model), ""}}});
    const std::size_t n = systems.size();
    const std::size_t given = options.terminations.size();
    if (given > 1 && given != n)
        throw InvalidArgument("the terminations have " + std::to_string(given) + " values for " + std::to_string(n) +
                                  " systems: give none (all time-truncated), one for all, or one per system",
                              Reason{ErrorCode::lengths_differ,
                                     {{"column", std::nan(""), "terminations"},
                                      {"expected", static_cast<double>(n), ""},
                                      {"had", static_cast<double>(given), ""}}});
    for (Termination t : options.terminations)
        if (t != Termination::time && t != Termination::failure)
            throw InvalidArgument("the termination = " + std::to_string(static_cast<int>(t)) +
                                      " is not time or failure",
                                  Reason{ErrorCode::not_an_enumerator, {{"value", static_cast<double>(t), ""}}});
    if (systems.empty())
        throw InvalidData(std::string(what) + " needs at least one system; the fleet has none",
                          Reason{ErrorCode::empty_data, {}});
    Fleet f;
    std::map<std::string, std::size_t> names;
    f.earliest_start = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < n; ++i) {
        const RecurrenceSystem& s = systems[i];
        detail::check_system(s, false);
        if (!names.emplace(s.name, i).second)
            throw InvalidData("system \"" + s.name + "\" is given twice: each system once, with all its events",
                              detail::field_reason(ErrorCode::invalid_observation, s.name));
        const Termination t = given == 0 ? Termination::time : options.terminations[given == 1 ? 0 : i];
        FleetSystem fs;
        fs.start = s.start;
        fs.end = s.end;
        fs.termination = t;
        fs.ages = s.ages;
        std::sort(fs.ages.begin(), fs.ages.end());
        if (t == Termination::failure && (fs.ages.empty() || fs.ages.back() != s.end))
            throw InvalidData("system \"" + s.name + "\" is failure-truncated but " +
                                  (fs.ages.empty() ? std::string("has no event")
                                                   : "its end (" + text(s.end) + ") is not its last event (" +
                                                         text(fs.ages.back()) + ")") +
                                  ": a failure-truncated system's observation ends at its last event",
                              detail::field_reason(ErrorCode::invalid_observation, s.name));
        f.earliest_start = std::min(f.earliest_start, s.start);
        f.latest_end = std::max(f.latest_end, s.end);
        if (!fs.ages.empty())
            ++f.systems_with_events;
        for (double a : fs.ages)
            f.events.push_back(a);
        f.terminations.push_back(t);
        f.systems.push_back(std::move(fs));
    }
    // Sums over the windows and events in ascending order: the same fleet
    // gives the same bits whatever the order of its systems.
    std::sort(f.events.begin(), f.events.end());
    for (const FleetSystem& s : f.systems)
        f.windows.push_back({s.start, s.end});
    std::sort(f.windows.begin(), f.windows.end(),
              [](const Interval& a, const Interval& b) { return a.lower != b.lower ? a.lower < b.lower : a.upper < b.upper; });
    for (const Interval& w : f.windows) {
        if (!f.observed.empty() && w.lower <= f.observed.back().upper)
            f.observed.back().upper = std::max(f.observed.back().upper, w.upper);
        else
            f.observed.push_back(w);
    }
    return f;
}

} // namespace nhpp_detail

namespace {

using detail::text;
using nhpp_detail::Fleet;

// m_k(x) = integral over (0, 1) of z^k e^(x z) dz, k = 0, 1, 2, for x <= 0.
double moment(int k, double x)
{
    if (x > -1) {
        // sum_n x^n / (n! (n + k + 1)); |x| < 1, so 30 terms leave less than 1e-32.
        double term = 1, sum = 0;
        for (int n = 0; n < 30; ++n) {
            sum += term / (n + k + 1);
            term *= x / (n + 1);
        }
        return sum;
    }
    const double e = std::exp(x);
    if (k == 0)
        return -std::expm1(x) / -x;
    if (k == 1)
        return (e * (x - 1) + 1) / (x * x);
    return (e * (x * (x - 2) + 2) - 2) / (x * x * x);
}

// The log-linear sums H_k = sum over windows of the integral of
// (u - r)^k e^(b (u - r)) du, on the scaled ages, and r.
struct LogLinearSums {
    double h0 = 0, h1 = 0, h2 = 0, r = 0;
};

LogLinearSums log_linear_sums(const std::vector<Interval>& windows, double b, double lowest)
{
    LogLinearSums s;
    s.r = b >= 0 ? 1.0 : lowest;
    for (const Interval& w : windows) {
        const double width = w.upper - w.lower;
        if (b >= 0) {
            // From the top: (u - r) = q - v, v in (0, width).
            const double q = w.upper - s.r;
            const double base = std::exp(b * q), x = -b * width;
            const double k0 = width * moment(0, x), k1 = width * width * moment(1, x),
                         k2 = width * width * width * moment(2, x);
            s.h0 += base * k0;
            s.h1 += base * (q * k0 - k1);
            s.h2 += base * (q * q * k0 - 2 * q * k1 + k2);
        } else {
            const double p = w.lower - s.r;
            const double base = std::exp(b * p), x = b * width;
            const double j0 = width * moment(0, x), j1 = width * width * moment(1, x),
                         j2 = width * width * width * moment(2, x);
            s.h0 += base * j0;
            s.h1 += base * (p * j0 + j1);
            s.h2 += base * (p * p * j0 + 2 * p * j1 + j2);
        }
    }
    return s;
}

// The power-law sums S_k = sum (tau^beta ln^k tau - sigma^beta ln^k sigma).
struct PowerSums {
    double s0 = 0, s1 = 0, s2 = 0;
};

PowerSums power_sums(const std::vector<Interval>& windows, double beta)
{
    PowerSums s;
    for (const Interval& w : windows) {
        const double lt = std::log(w.upper);
        if (w.lower > 0) {
            // sigma^beta (e^(beta d) - 1) and its derivatives in beta, d =
            // ln(tau / sigma): no difference of nearly equal powers.
            const double ls = std::log(w.lower), d = lt - ls, ps = std::pow(w.lower, beta);
            const double em1 = std::expm1(beta * d), e = em1 + 1;
            s.s0 += ps * em1;
            s.s1 += ps * (em1 * ls + e * d);
            s.s2 += ps * (em1 * ls * ls + e * d * (2 * ls + d));
        } else {
            const double pt = std::pow(w.upper, beta);
            s.s0 += pt;
            s.s1 += pt * lt;
            s.s2 += pt * lt * lt;
        }
    }
    return s;
}

std::vector<Interval> scaled(const std::vector<Interval>& windows, double scale)
{
    std::vector<Interval> out;
    out.reserve(windows.size());
    for (const Interval& w : windows)
        out.push_back({w.lower / scale, w.upper / scale});
    return out;
}

[[noreturn]] void no_maximum(const std::string& why)
{
    throw NotEstimable(why, Reason{ErrorCode::no_maximum, {}});
}

// The root of a falling score g on (lo, hi) grown from `first` by `grow`
// (applied to the bracket's ends) until g changes sign or a limit passes.
template <class Score, class GrowLow, class GrowHigh>
double falling_root(Score g, double first, GrowLow grow_low, GrowHigh grow_high, int steps, const char* low_message,
                    const char* high_message)
{
    double lo = first, hi = first;
    double glo = g(lo), ghi = glo;
    for (int k = 0; glo <= 0; ++k) {
        if (k == steps)
            no_maximum(low_message);
        hi = lo;
        ghi = glo;
        lo = grow_low(lo);
        glo = g(lo);
    }
    for (int k = 0; ghi > 0; ++k) {
        if (k == steps)
            no_maximum(high_message);
        lo = hi;
        glo = ghi;
        hi = grow_high(hi);
        ghi = g(hi);
    }
    if (ghi == 0)
        return hi;
    std::uintmax_t iterations = 200;
    const auto root = boost::math::tools::toms748_solve(g, lo, hi, glo, ghi,
                                                        boost::math::tools::eps_tolerance<double>(52), iterations);
    return root.first + (root.second - root.first) / 2;
}

// The inverse of a symmetric positive definite 2 x 2 matrix.
void invert(const double a[2][2], double out[2][2])
{
    const double det = a[0][0] * a[1][1] - a[0][1] * a[1][0];
    if (!(det > 0) || !std::isfinite(det))
        throw NotEstimable("the observed information of the fit is singular: the parameters' bounds cannot be had",
                           Reason{ErrorCode::singular_information, {}});
    out[0][0] = a[1][1] / det;
    out[1][1] = a[0][0] / det;
    out[0][1] = out[1][0] = -a[0][1] / det;
}

// cov' = J cov J^T for J = [[1, j01], [0, j11]].
void transform(const double c[2][2], double j01, double j11, double out[2][2])
{
    out[0][0] = c[0][0] + 2 * j01 * c[0][1] + j01 * j01 * c[1][1];
    out[0][1] = out[1][0] = j11 * (c[0][1] + j01 * c[1][1]);
    out[1][1] = j11 * j11 * c[1][1];
}

NhppParameter log_scale(const char* name, double estimate, double log_variance, double z)
{
    const double sd = std::sqrt(log_variance);
    return NhppParameter{name, estimate, estimate * sd, {estimate * std::exp(-z * sd), estimate * std::exp(z * sd)}};
}

NhppParameter own_scale(const char* name, double estimate, double variance, double z)
{
    const double se = std::sqrt(variance);
    return NhppParameter{name, estimate, se, {estimate - z * se, estimate + z * se}};
}

} // namespace

static NhppFit nhpp_fit_unguarded(const std::vector<RecurrenceSystem>& systems, const NhppOptions& options)
{
    const Fleet fleet = nhpp_detail::prepare_fleet(systems, options, "a recurrence model");
    const std::size_t events = fleet.events.size();
    if (events < 2)
        throw InvalidData(events == 0 ? "none of the " + std::to_string(systems.size()) +
                                            " systems has an event: a recurrence model needs at least 2 events"
                                      : std::string("a recurrence model (two parameters) needs at least 2 events; the "
                                                    "fleet has 1"),
                          Reason{ErrorCode::too_few_failures,
                                 {{"needed", 2, ""}, {"had", static_cast<double>(events), ""}}});
    if (fleet.events.front() == fleet.latest_end)
        no_maximum("every event lies at the latest end of observation (" + text(fleet.latest_end) +
                   "): the likelihood grows without bound as the intensity gathers there, so it has no maximum");

    NhppFit fit;
    fit.model = options.model;
    fit.level = options.level;
    fit.systems = static_cast<std::int64_t>(systems.size());
    fit.systems_with_events = fleet.systems_with_events;
    fit.events = static_cast<std::int64_t>(events);
    fit.terminations = fleet.terminations;
    fit.earliest_start = fleet.earliest_start;
    fit.latest_end = fleet.latest_end;
    fit.observed = fleet.observed;

    const double scale = fleet.latest_end, log_scale_value = std::log(scale);
    const double N = static_cast<double>(events);
    const std::vector<Interval> windows = scaled(fleet.windows, scale);
    const double z = boost::math::quantile(boost::math::complement(boost::math::normal(), (1 - options.level) / 2));
    double info[2][2];
    double cov[2][2];
    double natural[2][2];

    if (options.model == RecurrenceModel::power_law) {
        double sum_log = 0; // sum ln u_ij
        for (double t : fleet.events)
            sum_log += std::log(t / scale);
        bool closed = true;
        for (const Interval& w : windows)
            closed = closed && w.lower == 0 && w.upper == 1;
        double beta = 0;
        if (closed) {
            // Every system from 0 to the common end T: beta = N / sum ln(T / t_ij).
            beta = N / -sum_log;
        } else {
            auto score = [&](double b) {
                const PowerSums s = power_sums(windows, b);
                return N / b + sum_log - N * s.s1 / s.s0;
            };
            beta = falling_root(
                score, 1.0, [](double b) { return b / 2; }, [](double b) { return b * 2; }, 20,
                "the power law's likelihood is largest as beta falls to 0 (the events gather at the systems' starts "
                "faster than the model allows): it has no maximum with beta > 0; try the log-linear model",
                "the power law's likelihood keeps rising as beta grows: it has no maximum");
        }
        fit.closed_form = closed;
        const PowerSums s = power_sums(windows, beta);
        const double c = std::log(N) - std::log(s.s0);
        fit.log_likelihood = N * c + N * std::log(beta) + (beta - 1) * sum_log - N * log_scale_value - N;
        info[0][0] = N;
        info[0][1] = info[1][0] = N * s.s1 / s.s0;
        info[1][1] = N / (beta * beta) + N * s.s2 / s.s0;
        invert(info, cov);
        // (ln lambda, beta) = (c - beta ln L, beta).
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j)
                fit.scaled_covariance[i][j] = cov[i][j];
        transform(cov, -log_scale_value, 1.0, natural);
        const double lambda = std::exp(c - beta * log_scale_value);
        fit.first = log_scale("lambda", lambda, natural[0][0], z);
        fit.second = log_scale("beta", beta, natural[1][1] / (beta * beta), z);
    } else {
        const double lowest = windows.front().lower;
        double sum_u = 0;
        for (double t : fleet.events)
            sum_u += t / scale;
        auto score = [&](double b) {
            const LogLinearSums s = log_linear_sums(windows, b, lowest);
            return (sum_u - N * s.r) - N * s.h1 / s.h0;
        };
        const double b = falling_root(
            score, 0.0, [](double v) { return v == 0 ? -1.0 : v * 2; }, [](double v) { return v == 0 ? 1.0 : v * 2; },
            40, "the log-linear likelihood keeps rising as b falls: it has no maximum",
            "the log-linear likelihood keeps rising as b grows: it has no maximum");
        const LogLinearSums s = log_linear_sums(windows, b, lowest);
        const double c = std::log(N) - std::log(s.h0);
        fit.log_likelihood = N * c - N * log_scale_value + b * (sum_u - N * s.r) - N;
        info[0][0] = N;
        info[0][1] = info[1][0] = N * s.h1 / s.h0;
        info[1][1] = N * s.h2 / s.h0;
        invert(info, cov);
        // (a, b) = (c - ln L - r b', b' / L).
        // (a + ln L, b L) = (c - r b', b').
        transform(cov, -s.r, 1.0, fit.scaled_covariance);
        transform(cov, -s.r, 1 / scale, natural);
        fit.first = own_scale("a", c - log_scale_value - b * s.r, natural[0][0], z);
        // The standard error of b from that of b', which cannot underflow
        // as its square over L^2 can.
        const double se_b = std::sqrt(fit.scaled_covariance[1][1]) / scale;
        fit.second = NhppParameter{"b", b / scale, se_b, {b / scale - z * se_b, b / scale + z * se_b}};
    }
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            fit.covariance[i][j] = natural[i][j];
    if (!std::isfinite(fit.first.estimate) || !(fit.first.estimate > 0 || fit.model == RecurrenceModel::log_linear))
        throw NotEstimable(std::string("the fitted ") + fit.first.name +
                               " lies beyond the range of a double for ages of this size (give the ages in other units)",
                           Reason{ErrorCode::not_finite, {{"quantity", std::nan(""), fit.first.name}}});
    return fit;
}

namespace {

// A fitted value far beyond the data that passes the largest double (or is
// lost to NaN): refused, never given as inf or NaN.
[[noreturn]] void beyond_double(const char* quantity, double age, RecurrenceModel model)
{
    throw NotEstimable(std::string("the fitted ") + quantity + " at age " + text(age) +
                           " passes the largest double: the age lies too far beyond the data for the " +
                           (model == RecurrenceModel::power_law ? "power law (its MCF grows as lambda t^beta)"
                                                                : "log-linear model (its intensity and MCF grow as exp(b t))"),
                       Reason{ErrorCode::not_finite, {{"quantity", std::nan(""), quantity}, {"age", age, ""}}});
}

} // namespace

double NhppFit::intensity_at(double age) const
{
    const double rho =
        model == RecurrenceModel::power_law
            ? std::exp(std::log(first.estimate) + std::log(second.estimate) + (second.estimate - 1) * std::log(age))
            : std::exp(first.estimate + second.estimate * age);
    if (!std::isfinite(rho))
        beyond_double("intensity", age, model);
    return rho;
}

static NhppMcfPoint mcf_at_unguarded(const NhppFit& fit, double age)
{
    if (!std::isfinite(age) || age < 0)
        throw InvalidArgument("the age for the fitted MCF must be a finite age of at least 0, not " + text(age),
                              Reason{ErrorCode::option_out_of_range,
                                     {{"option", std::nan(""), "age"}, {"value", age, ""}}});
    NhppMcfPoint p;
    p.age = age;
    p.intensity = age > 0 || fit.model == RecurrenceModel::log_linear ? fit.intensity_at(age) : 0.0;
    // The pieces of (0, age] the MCF adds over.
    std::vector<Interval> pieces;
    for (const Interval& w : fit.observed)
        if (w.lower < age)
            pieces.push_back({w.lower, std::min(w.upper, age)});
    if (age > fit.latest_end)
        pieces.push_back({fit.latest_end, age});
    if (pieces.empty())
        return p;
    const double scale = fit.latest_end;
    const std::vector<Interval> windows = scaled(pieces, scale);
    double log_m = 0, slope = 0; // ln MCF and its derivative in the second parameter
    if (fit.model == RecurrenceModel::power_law) {
        const double beta = fit.second.estimate;
        const PowerSums s = power_sums(windows, beta);
        log_m = std::log(fit.first.estimate) + beta * std::log(scale) + std::log(s.s0);
        slope = s.s1 / s.s0;
    } else {
        const double b = fit.second.estimate * scale;
        const LogLinearSums s = log_linear_sums(windows, b, windows.front().lower);
        log_m = fit.first.estimate + std::log(scale) + b * s.r + std::log(s.h0);
        slope = s.r + s.h1 / s.h0;
    }
    const double (&c)[2][2] = fit.scaled_covariance;
    const double var = c[0][0] + 2 * slope * c[0][1] + slope * slope * c[1][1];
    const double z = boost::math::quantile(boost::math::complement(boost::math::normal(), (1 - fit.level) / 2));
    const double sd = std::sqrt(std::max(var, 0.0));
    p.mcf = std::exp(log_m);
    if (!std::isfinite(p.mcf))
        beyond_double("MCF", age, fit.model);
    p.se = p.mcf * sd;
    p.bounds = {std::exp(log_m - z * sd), std::exp(log_m + z * sd)};
    if (!std::isfinite(p.se) || !std::isfinite(p.bounds.upper))
        beyond_double("MCF's upper bound", age, fit.model);
    return p;
}

NhppMcfPoint NhppFit::mcf_at(double age) const
{
    return detail::guarded("the fitted MCF", [&] { return mcf_at_unguarded(*this, age); });
}

NhppFit nhpp_fit(const std::vector<RecurrenceSystem>& systems, const NhppOptions& options)
{
    return detail::guarded("the recurrence model", [&] { return nhpp_fit_unguarded(systems, options); });
}

} // namespace dravik3
