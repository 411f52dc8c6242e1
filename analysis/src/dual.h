// Forward-mode derivatives: a value with its gradient in N coordinates,
// carried through arithmetic and the functions the likelihoods of the
// general models use. Each function is written once as a template over the
// number type, and called with double (the value alone) or Dual<N> (the
// value and its exact gradient).
#ifndef DRAVIK3_DUAL_H
#define DRAVIK3_DUAL_H

#include <array>
#include <cmath>

namespace dravik3::detail {

template <int N>
struct Dual {
    double v = 0;
    std::array<double, N> d{};

    Dual() = default;
    Dual(double value) : v(value) {} // NOLINT(google-explicit-constructor): constants mix with duals
    // The coordinate i itself at `value`.
    static Dual variable(double value, int i)
    {
        Dual x(value);
        x.d[static_cast<std::size_t>(i)] = 1;
        return x;
    }
    // f(x) from f's value and derivative at x.v.
    Dual chain(double value, double derivative) const
    {
        Dual r(value);
        for (int i = 0; i < N; ++i)
            r.d[i] = derivative * d[i];
        return r;
    }

    Dual& operator+=(const Dual& o)
    {
        v += o.v;
        for (int i = 0; i < N; ++i)
            d[i] += o.d[i];
        return *this;
    }
    Dual& operator-=(const Dual& o)
    {
        v -= o.v;
        for (int i = 0; i < N; ++i)
            d[i] -= o.d[i];
        return *this;
    }
    Dual& operator*=(double c)
    {
        v *= c;
        for (int i = 0; i < N; ++i)
            d[i] *= c;
        return *this;
    }
};

template <int N>
Dual<N> operator-(const Dual<N>& a)
{
    Dual<N> r = a;
    r *= -1.0;
    return r;
}
template <int N>
Dual<N> operator+(Dual<N> a, const Dual<N>& b)
{
    return a += b;
}
template <int N>
Dual<N> operator-(Dual<N> a, const Dual<N>& b)
{
    return a -= b;
}
template <int N>
Dual<N> operator+(Dual<N> a, double b)
{
    a.v += b;
    return a;
}
template <int N>
Dual<N> operator+(double a, Dual<N> b)
{
    b.v += a;
    return b;
}
template <int N>
Dual<N> operator-(Dual<N> a, double b)
{
    a.v -= b;
    return a;
}
template <int N>
Dual<N> operator-(double a, const Dual<N>& b)
{
    Dual<N> r = -b;
    r.v += a;
    return r;
}
template <int N>
Dual<N> operator*(Dual<N> a, double b)
{
    return a *= b;
}
template <int N>
Dual<N> operator*(double a, Dual<N> b)
{
    return b *= a;
}
template <int N>
Dual<N> operator*(const Dual<N>& a, const Dual<N>& b)
{
    Dual<N> r(a.v * b.v);
    for (int i = 0; i < N; ++i)
        r.d[i] = a.d[i] * b.v + a.v * b.d[i];
    return r;
}
template <int N>
Dual<N> operator/(const Dual<N>& a, const Dual<N>& b)
{
    const double q = a.v / b.v;
    Dual<N> r(q);
    for (int i = 0; i < N; ++i)
        r.d[i] = (a.d[i] - q * b.d[i]) / b.v;
    return r;
}
template <int N>
Dual<N> operator/(Dual<N> a, double b)
{
    return a *= 1 / b;
}
template <int N>
Dual<N> operator/(double a, const Dual<N>& b)
{
    const double q = a / b.v;
    return b.chain(q, -q / b.v);
}

// The value of a number, dual or not.
inline double value_of(double x)
{
    return x;
}
template <int N>
double value_of(const Dual<N>& x)
{
    return x.v;
}

// f(x) for a number of either type, from f's value and derivative at x.
inline double chain(double, double value, double)
{
    return value;
}
template <int N>
Dual<N> chain(const Dual<N>& x, double value, double derivative)
{
    return x.chain(value, derivative);
}

// f(a, b) from f's value and partial derivatives at (a.v, b.v).
inline double chain2(double, double, double value, double, double)
{
    return value;
}
template <int N>
Dual<N> chain2(const Dual<N>& a, const Dual<N>& b, double value, double da, double db)
{
    Dual<N> r(value);
    for (int i = 0; i < N; ++i)
        r.d[i] = da * a.d[i] + db * b.d[i];
    return r;
}

template <class T>
T exp_of(const T& x)
{
    const double e = std::exp(value_of(x));
    return chain(x, e, e);
}
template <class T>
T log_of(const T& x)
{
    return chain(x, std::log(value_of(x)), 1 / value_of(x));
}
template <class T>
T log1p_of(const T& x)
{
    return chain(x, std::log1p(value_of(x)), 1 / (1 + value_of(x)));
}
template <class T>
T expm1_of(const T& x)
{
    return chain(x, std::expm1(value_of(x)), std::exp(value_of(x)));
}
template <class T>
T sqrt_of(const T& x)
{
    const double r = std::sqrt(value_of(x));
    return chain(x, r, 0.5 / r);
}

// ln(e^a + e^b) without overflow.
template <class T>
T log_sum_exp(const T& a, const T& b)
{
    if (value_of(a) >= value_of(b))
        return a + log1p_of(exp_of(b - a));
    return b + log1p_of(exp_of(a - b));
}

// ln(e^a - e^b) for a > b without cancellation where they are close.
template <class T>
T log_diff_exp(const T& a, const T& b)
{
    const T d = b - a;
    // ln(1 - e^d), d < 0: from log(-expm1(d)) near 0, log1p(-exp(d)) below.
    if (value_of(d) > -0.6931471805599453)
        return a + log_of(-expm1_of(d));
    return a + log1p_of(-exp_of(d));
}

} // namespace dravik3::detail

#endif
