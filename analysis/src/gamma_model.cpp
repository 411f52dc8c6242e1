// The gamma model: density t^(k-1) e^(-t/theta) / (Gamma(k) theta^k), on
// coordinates u = (ln k, ln theta); theta is the time scale. Its tails are
// the regularised incomplete gamma functions P(k, t/theta) and Q(k, t/theta)
// (their series and continued fraction, summed in logarithms with their
// derivative in k, which has no closed form; Boost.Math's, with an
// asymptotic form where the function underflows and that derivative by
// central differences, where those converge slowly).
#include "general_terms.h"

#include <boost/math/special_functions/digamma.hpp>
#include <boost/math/special_functions/gamma.hpp>

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace dravik3::detail {

namespace {

using in_double = boost::math::policies::policy<boost::math::policies::promote_double<false>>;

// ln Q(a, x) (upper) or ln P(a, x) (lower).
double log_tail(double a, double x, bool upper)
{
    const double v = upper ? boost::math::gamma_q(a, x, in_double()) : boost::math::gamma_p(a, x, in_double());
    if (v > 1e-300)
        return std::log(v);
    const double lg = boost::math::lgamma(a, in_double());
    if (upper) {
        // x far above a: Q = x^(a-1) e^-x / Gamma(a) (1 + (a-1)/x + (a-1)(a-2)/x^2 + ...).
        double term = 1, sum = 1;
        for (int n = 1; n < 30; ++n) {
            term *= (a - n) / x;
            sum += term;
            if (std::fabs(term) < 1e-17 * std::fabs(sum))
                break;
        }
        return (a - 1) * std::log(x) - x - lg + std::log(sum);
    }
    // x far below a: P = x^a e^-x / Gamma(a + 1) (1 + x/(a+1) + x^2/((a+1)(a+2)) + ...).
    double term = 1, sum = 1;
    for (int n = 1; n < 200; ++n) {
        term *= x / (a + n);
        sum += term;
        if (term < 1e-17 * sum)
            break;
    }
    return a * std::log(x) - x - lg - std::log(a) + std::log(sum);
}

// ln P(a, x) (upper false) or ln Q(a, x) with its derivative in a, given
// lg = ln Gamma(a) and dg = digamma(a): below x = a + 1 from the series
// P = x^a e^-x / Gamma(a + 1) sum_n x^n / ((a + 1) ... (a + n)), above it
// from the continued fraction Q = x^a e^-x / Gamma(a) / (x + 1 - a -
// 1 (1 - a) / (x + 3 - a - 2 (2 - a) / ...)), each differentiated term by
// term along with its value; the other tail as the complement. False where
// that complement would lose digits (the tail computed is above 3/4), for
// shapes above 100, or where the sum does not settle within its bound of
// terms: the caller then takes Boost's tails.
bool log_tail_and_shape_slope(double a, double x, double lg, double dg, bool upper, double& v, double& da)
{
    // Beyond shapes of 100 the sums take many terms near x = a and lose
    // digits to their rounding: Boost's asymptotic forms serve there.
    if (!(x > 0) || !std::isfinite(x) || !(a > 0) || a > 100)
        return false;
    const double lx = std::log(x);
    double lower_log = 0, lower_da = 0; // ln of the tail computed, its slope in a
    bool computed_upper = false;
    if (x < a + 1) {
        // t_n = prod_{j<=n} x / (a + j); dt_n/da = -t_n sum_{j<=n} 1 / (a + j).
        double t = 1, sum = 1, harmonic = 0, slope = 0;
        bool settled = false;
        for (int n = 1; n < 2000; ++n) {
            const double an = a + n;
            t *= x / an;
            harmonic += 1 / an;
            sum += t;
            slope -= t * harmonic;
            if (t < 1e-17 * sum && t * harmonic <= 1e-17 * std::fabs(slope)) {
                settled = true;
                break;
            }
        }
        if (!settled)
            return false;
        // ln P = a ln x - x - ln Gamma(a + 1) + ln sum.
        lower_log = a * lx - x - (lg + std::log(a)) + std::log(sum);
        lower_da = lx - (dg + 1 / a) + slope / sum;
    } else {
        computed_upper = true;
        // Lentz's evaluation of the fraction f = b0 + a1 / (b1 + a2 / ...),
        // b_n = x + 2n + 1 - a, a_n = -n (n - a), carrying each quantity's
        // derivative in a; (ln f)' accumulates as the sum of delta' / delta.
        constexpr double tiny = 1e-300;
        double f = x + 1 - a;
        if (std::fabs(f) < tiny)
            return false;
        double c = f, dc = -1, d = 0, dd = 0;
        double log_f = std::log(std::fabs(f)), dlog_f = -1 / f;
        bool settled = false;
        for (int n = 1; n < 2000; ++n) {
            const double an = -n * (n - a), dan = n;
            const double bn = x + 2 * n + 1 - a, dbn = -1;
            double den = bn + an * d;
            const double dden = dbn + dan * d + an * dd;
            if (std::fabs(den) < tiny)
                den = tiny;
            d = 1 / den;
            dd = -dden * d * d;
            const double c_old = c;
            c = bn + an / c_old;
            dc = dbn + dan / c_old - an * dc / (c_old * c_old);
            if (std::fabs(c) < tiny)
                c = tiny;
            const double delta = c * d, ddelta = dc * d + c * dd;
            log_f += std::log(std::fabs(delta));
            dlog_f += ddelta / delta;
            if (std::fabs(delta - 1) < 1e-16 && std::fabs(ddelta / delta) <= 1e-16 * (1 + std::fabs(dlog_f))) {
                settled = true;
                break;
            }
        }
        if (!settled || !std::isfinite(log_f))
            return false;
        // ln Q = a ln x - x - ln Gamma(a) - ln f.
        lower_log = a * lx - x - lg - log_f;
        lower_da = lx - dg - dlog_f;
    }
    if (computed_upper == upper) {
        v = lower_log;
        da = lower_da;
    } else {
        // The other tail: ln(1 - e^w) and its slope -e^w w' / (1 - e^w).
        const double w = std::exp(lower_log);
        if (!(w <= 0.75))
            return false;
        v = std::log1p(-w);
        da = -w * lower_da / (1 - w);
    }
    return std::isfinite(v) && std::isfinite(da);
}

// The tail's logarithm of either number type, with its derivatives in the
// shape a and in x; lg and dg are ln Gamma(a) and digamma(a).
template <class T>
T log_tail_of(const T& a, const T& x, bool upper, double lg, double dg)
{
    const double av = value_of(a), xv = value_of(x);
    double v = 0, da = 0;
    if (!log_tail_and_shape_slope(av, xv, lg, dg, upper, v, da)) {
        v = log_tail(av, xv, upper);
        if (!std::is_same<T, double>::value) {
            // Central differences at h and 2h, Richardson-extrapolated
            // (error of order h^4, near 1e-12 of the value).
            const double h = 1e-3 * av;
            const double d1 = log_tail(av + h, xv, upper) - log_tail(av - h, xv, upper);
            const double d2 = log_tail(av + 2 * h, xv, upper) - log_tail(av - 2 * h, xv, upper);
            da = (8 * d1 - d2) / (12 * h);
        }
    }
    // d/dx ln P = x^(a-1) e^-x / (Gamma(a) P); ln Q falls as fast.
    const double density = std::exp((av - 1) * std::log(xv) - xv - lg - v);
    const double dx = upper ? -density : density;
    return chain2(a, x, v, da, dx);
}

template <class T>
struct GammaAt {
    T shape, log_scale, inverse_scale;
    double lg, dg; // ln Gamma and digamma at the shape
    T log_gamma;

    explicit GammaAt(const T* u)
        : shape(exp_of(u[0])), log_scale(u[1]), inverse_scale(exp_of(-u[1])),
          lg(boost::math::lgamma(value_of(shape), in_double())), dg(boost::math::digamma(value_of(shape), in_double())),
          log_gamma(chain(shape, lg, dg))
    {
    }
    T log_pdf(double t) const
    {
        return (shape - 1.0) * std::log(t) - inverse_scale * t - log_gamma - shape * log_scale;
    }
    // Where t / theta falls below 1e-304 its product loses its digits (or
    // becomes 0): there P(k, x) = x^k / Gamma(k + 1) to every digit, taken
    // from ln x, and ln Q = ln(1 - P) = -P.
    T tiny_log_cdf(const T& lx) const
    {
        const double k = value_of(shape);
        return shape * lx - chain(shape, lg + std::log(k), dg + 1 / k);
    }
    T log_sf(double t) const
    {
        const T lx = std::log(t) - log_scale;
        if (value_of(lx) < -700)
            return -exp_of(tiny_log_cdf(lx));
        return log_tail_of(shape, inverse_scale * t, true, lg, dg);
    }
    T log_cdf(double t) const
    {
        const T lx = std::log(t) - log_scale;
        if (value_of(lx) < -700)
            return tiny_log_cdf(lx);
        return log_tail_of(shape, inverse_scale * t, false, lg, dg);
    }
};

class Gamma final : public TermsModel<GammaAt, 2> {
public:
    Model model() const override { return Model::gamma; }
    int scale_coordinate() const override { return 1; }

    // shape, scale, mean, sd
    double quantity(const double* u, std::size_t parameter, double* grad) const override
    {
        const double k = std::exp(u[0]), theta = std::exp(u[1]);
        double v = 0, d0 = 0, d1 = 0;
        switch (parameter) {
        case 0: v = k; d0 = k; break;
        case 1: v = theta; d1 = theta; break;
        case 2: v = k * theta; d0 = v; d1 = v; break;
        default: v = std::sqrt(k) * theta; d0 = v / 2; d1 = v; break;
        }
        if (grad != nullptr) {
            grad[0] = d0;
            grad[1] = d1;
        }
        return v;
    }
    GeneralQuantity form_of(std::size_t parameter) const override
    {
        if (parameter == 0)
            return {QuantityForm::of_coordinate, 0, BoundScale::log};
        return {QuantityForm::time, 1, BoundScale::log};
    }
    bool coordinates_of(const std::vector<double>& p, double* u) const override
    {
        if (p.size() < 2 || !(p[0] > 0) || !(p[1] > 0))
            return false;
        u[0] = std::log(p[0]);
        u[1] = std::log(p[1]);
        return std::isfinite(u[0]) && std::isfinite(u[1]);
    }
    std::vector<Coordinates> starts(const StartData& d) const override
    {
        // The moments of the failure times, and shapes a factor 3 either side.
        // Moments of t / mean, so that times of any size keep their squares
        // in range.
        double w = 0, m = 0, m2 = 0;
        for (const auto& [t, c] : d.failures) {
            w += c;
            m += c * (t / d.failures.back().first);
        }
        m = m / w * d.failures.back().first;
        for (const auto& [t, c] : d.failures)
            m2 += c * (t / m) * (t / m);
        const double k = 1 / std::max(m2 / w - 1, 1e-6);
        std::vector<Coordinates> out;
        for (double f : {1.0, 3.0, 1.0 / 3})
            out.push_back({std::log(k * f), std::log(m / (k * f)), 0, 0, 0});
        return out;
    }
    Degenerate degenerate(const double* u, const StartData&) const override
    {
        if (u[0] > std::log(1e7))
            return {"the gamma shape grows without bound (the failures do not spread out enough for a gamma model)",
                    false};
        return {};
    }
};

} // namespace

const GeneralModel& gamma_model()
{
    static const Gamma m;
    return m;
}

} // namespace dravik3::detail
