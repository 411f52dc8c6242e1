// Symmetric positive-definite systems of a few unknowns (the likelihoods'
// Newton steps and covariances): Cholesky's factor, solves with it, and the
// inverse, on the leading k by k block of an N by N array.
#ifndef DRAVIK3_SMALL_MATRIX_H
#define DRAVIK3_SMALL_MATRIX_H

#include <cmath>

namespace dravik3::detail {

// The Cholesky factor of m into l; false unless m is positive definite.
template <int N>
bool cholesky(const double (&m)[N][N], int k, double (&l)[N][N])
{
    for (int i = 0; i < k; ++i) {
        for (int j = 0; j <= i; ++j) {
            double sum = m[i][j];
            for (int q = 0; q < j; ++q)
                sum -= l[i][q] * l[j][q];
            if (i == j) {
                if (!(sum > 0) || !std::isfinite(sum))
                    return false;
                l[i][i] = std::sqrt(sum);
            } else {
                l[i][j] = sum / l[j][j];
            }
        }
    }
    return true;
}

// x with l l' x = b.
template <int N>
void cholesky_solve(const double (&l)[N][N], int k, const double (&b)[N], double (&x)[N])
{
    double y[N] = {};
    for (int i = 0; i < k; ++i) {
        double sum = b[i];
        for (int q = 0; q < i; ++q)
            sum -= l[i][q] * y[q];
        y[i] = sum / l[i][i];
    }
    for (int i = k - 1; i >= 0; --i) {
        double sum = y[i];
        for (int q = i + 1; q < k; ++q)
            sum -= l[q][i] * x[q];
        x[i] = sum / l[i][i];
    }
}

// The inverse of m when it is positive definite (and the inverse finite).
template <int N>
bool invert_spd(const double (&m)[N][N], int k, double (&inv)[N][N])
{
    double l[N][N] = {};
    if (!cholesky(m, k, l))
        return false;
    for (int j = 0; j < k; ++j) {
        double e[N] = {};
        e[j] = 1;
        double x[N] = {};
        cholesky_solve(l, k, e, x);
        for (int i = 0; i < k; ++i)
            inv[i][j] = x[i];
    }
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j)
            if (!std::isfinite(inv[i][j]))
                return false;
    return true;
}

} // namespace dravik3::detail

#endif
