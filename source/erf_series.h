// Chebyshev evaluation of erfc for z >= 0, shared by the checked kernel and
// by the multi-lane evaluations of the fits, so that both give the same bits.
#ifndef DRAVIK3_ERF_SERIES_H
#define DRAVIK3_ERF_SERIES_H

#include <cmath>

namespace Quorvel {
namespace detail {
// Internal linkage: the wide-vector translation unit compiles these same
// templates for another instruction set, and its copies must never stand in
// for the baseline ones (or the reverse) when the objects are linked.
namespace {

// Chebyshev coefficients c0..c27 of erfc(z) = t*exp(...), t = 2/(2+z).
// Source: Numerical Recipes, 3rd edition (Press et al., 2007), section 6.2,
// struct Erf, table cof[28].
inline constexpr double erfc_cheb[28] = {
    -1.3026537197817094,   0.6419697923564902,    0.019476473204185836, -0.00956151478680863,
    -0.000946595344482036, 0.000366839497852761,  4.2523324806907e-05,  -2.0278578112534e-05,
    -1.624290004647e-06,   1.30365583558e-06,     1.5626441722e-08,     -8.5238095915e-08,
    6.529054439e-09,       5.059343495e-09,       -9.91364156e-10,      -2.27365122e-10,
    9.6467911e-11,         2.394038e-12,          -6.886027e-12,        8.94487e-13,
    3.13092e-13,           -1.12708e-13,          3.81e-16,             7.106e-15,
    -1.523e-15,            -9.4e-17,              1.21e-16,             -2.8e-17};

// erfc(z[l]) for L arguments z >= 0 or NaN, without the argument check:
// Clenshaw's recurrence over c27..c1, each step ty*d - dd + cj, then
// t * exp(0.5*(c0 + ty*d) - z*z - dd). The lanes are independent and
// interleaved, so that several recurrences overlap in the processor; with
// L = 1 it is the single-value series.
template <int L>
inline void erfccheb_lanes(const double* z, double* out)
{
    double t[L], ty[L], d[L], dd[L];
    for (int l = 0; l < L; ++l) {
        t[l] = 2.0 / (2.0 + z[l]);
        ty[l] = 4.0 * t[l] - 2.0;
        d[l] = 0.0;
        dd[l] = 0.0;
    }
    for (int j = 27; j > 0; --j) {
        const double c = erfc_cheb[j];
        for (int l = 0; l < L; ++l) {
            double next = ty[l] * d[l] - dd[l] + c;
            dd[l] = d[l];
            d[l] = next;
        }
    }
    for (int l = 0; l < L; ++l)
        out[l] = t[l] * std::exp(0.5 * (erfc_cheb[0] + ty[l] * d[l]) - z[l] * z[l] - dd[l]);
}

// erfc(z) for z >= 0 or NaN, without the argument check.
inline double erfccheb_series(double z)
{
    double r;
    erfccheb_lanes<1>(&z, &r);
    return r;
}

// erfc of L independent arguments: per lane exactly the arithmetic of
// erfc(x), x >= 0 ? erfccheb(x) : 2 - erfccheb(-x).
template <int L>
inline void erfc_lanes(const double* x, double* out)
{
    double z[L], r[L];
    for (int l = 0; l < L; ++l)
        z[l] = x[l] >= 0.0 ? x[l] : -x[l];
    erfccheb_lanes<L>(z, r);
    for (int l = 0; l < L; ++l)
        out[l] = x[l] >= 0.0 ? r[l] : 2.0 - r[l];
}

// The initial guess of the inverse of erfc; shared by the scalar kernel and
// the lanes. Constants: Numerical Recipes, 3rd edition, section 6.2.2.
inline double erfcinv_guess(double t)
{
    return -0.70711 * ((2.30753 + 0.27061 * t) / (1.0 + t * (0.99229 + 0.04481 * t)) - t);
}

// One refinement step of the inverse of erfc.
inline double erfcinv_step(double x, double erfc_x, double pp)
{
    double err = erfc_x - pp;
    return x + err / (1.1283791670955126 * std::exp(-(x * x)) - x * err);
}

// erfcinv of L independent arguments, per lane exactly the arithmetic of the
// scalar kernel (clamps included).
template <int L>
inline void erfcinv_lanes(const double* p, double* out)
{
    double pp[L], x[L], e[L];
    for (int l = 0; l < L; ++l) {
        pp[l] = p[l] < 1.0 ? p[l] : 2.0 - p[l];
        x[l] = erfcinv_guess(std::sqrt(-2.0 * std::log(pp[l] / 2.0)));
    }
    for (int step = 0; step < 2; ++step) {
        erfc_lanes<L>(x, e);
        for (int l = 0; l < L; ++l)
            x[l] = erfcinv_step(x[l], e[l], pp[l]);
    }
    for (int l = 0; l < L; ++l)
        out[l] = p[l] >= 2.0 ? -100.0 : p[l] <= 0.0 ? 100.0 : p[l] < 1.0 ? x[l] : -x[l];
}

} // namespace
} // namespace detail
} // namespace Quorvel

#endif
