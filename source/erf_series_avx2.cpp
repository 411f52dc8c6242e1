// The erfc, erfcinv and standard normal quantile blocks on the AVX2 vector
// units: sixteen lanes of the series of erf_series.h held in four 256-bit
// registers, each lane with exactly the operations, in exactly the order, of
// the scalar code there (the scalar line is quoted above each step). This
// file alone is compiled for AVX2, without fused multiply-adds and without
// contraction, so that every operation rounds as in the baseline code, and
// with -fno-math-errno (the library never reads errno). exp and log remain
// the C library's, called per lane: the same functions the baseline path
// calls. It runs only behind the processor check in quantile_lanes.cpp.
#if !defined(__AVX2__) || defined(__FMA__)
#error "this file is compiled with -mavx2 -mno-fma"
#endif

#include "erf_series.h"
#include "kernels.h"

#include <immintrin.h>

#include <cmath>
#include <cstddef>

namespace Quorvel {
namespace detail {
namespace {

constexpr int lanes = 16;
constexpr int registers = lanes / 4;
// sqrt(2), the nearest double (as in erf.cpp).
constexpr double sqrt_2 = 1.4142135623730951;

// Sixteen doubles in four registers.
struct Wide {
    __m256d v[registers];
};

inline Wide load(const double* p)
{
    Wide w;
    for (std::ptrdiff_t k = 0; k < registers; ++k)
        w.v[k] = _mm256_loadu_pd(p + 4 * k);
    return w;
}

inline void store(double* p, const Wide& w)
{
    for (std::ptrdiff_t k = 0; k < registers; ++k)
        _mm256_storeu_pd(p + 4 * k, w.v[k]);
}

// Applies a C library function to every lane, one call per lane.
template <class F>
inline Wide per_lane(const Wide& w, F f)
{
    // Unaligned moves: the 64-bit Windows stack is aligned to 16 bytes only.
    double a[lanes];
    store(a, w);
    for (double& x : a)
        x = f(x);
    return load(a);
}

inline __m256d constant(double c)
{
    return _mm256_set1_pd(c);
}

// -x: the sign bit flipped, as the scalar negation does (NaN included).
inline __m256d negate(__m256d x)
{
    return _mm256_xor_pd(x, constant(-0.0));
}

// erfccheb_lanes<16>.
inline Wide erfccheb_wide(const Wide& z)
{
    Wide t, ty, d, dd, e;
    for (int k = 0; k < registers; ++k) {
        // t = 2.0 / (2.0 + z); ty = 4.0 * t - 2.0
        t.v[k] = _mm256_div_pd(constant(2.0), _mm256_add_pd(constant(2.0), z.v[k]));
        ty.v[k] = _mm256_sub_pd(_mm256_mul_pd(constant(4.0), t.v[k]), constant(2.0));
        d.v[k] = _mm256_setzero_pd();
        dd.v[k] = _mm256_setzero_pd();
    }
    for (int j = 27; j > 0; --j) {
        const __m256d c = constant(erfc_cheb[j]);
        for (int k = 0; k < registers; ++k) {
            // next = ty * d - dd + c; dd = d; d = next
            __m256d next = _mm256_add_pd(_mm256_sub_pd(_mm256_mul_pd(ty.v[k], d.v[k]), dd.v[k]), c);
            dd.v[k] = d.v[k];
            d.v[k] = next;
        }
    }
    for (int k = 0; k < registers; ++k) {
        // 0.5 * (c0 + ty * d) - z * z - dd
        __m256d half = _mm256_mul_pd(constant(0.5), _mm256_add_pd(constant(erfc_cheb[0]), _mm256_mul_pd(ty.v[k], d.v[k])));
        e.v[k] = _mm256_sub_pd(_mm256_sub_pd(half, _mm256_mul_pd(z.v[k], z.v[k])), dd.v[k]);
    }
    e = per_lane(e, [](double v) { return std::exp(v); });
    Wide out;
    for (int k = 0; k < registers; ++k)
        out.v[k] = _mm256_mul_pd(t.v[k], e.v[k]); // t * exp(...)
    return out;
}

// erfc_lanes<16>: z = x >= 0 ? x : -x, then x >= 0 ? erfccheb(z) : 2 - erfccheb(z).
inline Wide erfc_wide(const Wide& x)
{
    Wide z, nonnegative;
    for (int k = 0; k < registers; ++k) {
        nonnegative.v[k] = _mm256_cmp_pd(x.v[k], _mm256_setzero_pd(), _CMP_GE_OQ);
        z.v[k] = _mm256_blendv_pd(negate(x.v[k]), x.v[k], nonnegative.v[k]);
    }
    Wide r = erfccheb_wide(z);
    for (int k = 0; k < registers; ++k)
        r.v[k] = _mm256_blendv_pd(_mm256_sub_pd(constant(2.0), r.v[k]), r.v[k], nonnegative.v[k]);
    return r;
}

// erfcinv_lanes<16>, clamps included.
inline Wide erfcinv_wide(const Wide& p)
{
    Wide pp, below_one, x;
    for (int k = 0; k < registers; ++k) {
        // pp = p < 1.0 ? p : 2.0 - p
        below_one.v[k] = _mm256_cmp_pd(p.v[k], constant(1.0), _CMP_LT_OQ);
        pp.v[k] = _mm256_blendv_pd(_mm256_sub_pd(constant(2.0), p.v[k]), p.v[k], below_one.v[k]);
        x.v[k] = _mm256_div_pd(pp.v[k], constant(2.0));
    }
    x = per_lane(x, [](double v) { return std::log(v); });
    for (__m256d& v : x.v) {
        // t = sqrt(-2.0 * log(pp / 2.0)), then
        // -0.70711 * ((2.30753 + 0.27061 * t) / (1.0 + t * (0.99229 + 0.04481 * t)) - t)
        __m256d t = _mm256_sqrt_pd(_mm256_mul_pd(constant(-2.0), v));
        __m256d num = _mm256_add_pd(constant(2.30753), _mm256_mul_pd(constant(0.27061), t));
        __m256d den = _mm256_add_pd(constant(1.0),
                                    _mm256_mul_pd(t, _mm256_add_pd(constant(0.99229), _mm256_mul_pd(constant(0.04481), t))));
        v = _mm256_mul_pd(constant(-0.70711), _mm256_sub_pd(_mm256_div_pd(num, den), t));
    }
    for (int step = 0; step < 2; ++step) {
        Wide e = erfc_wide(x), g;
        for (int k = 0; k < registers; ++k)
            g.v[k] = negate(_mm256_mul_pd(x.v[k], x.v[k])); // -(x * x)
        g = per_lane(g, [](double v) { return std::exp(v); });
        for (int k = 0; k < registers; ++k) {
            // err = erfc_x - pp; x + err / (1.1283791670955126 * exp(-(x * x)) - x * err)
            __m256d err = _mm256_sub_pd(e.v[k], pp.v[k]);
            __m256d den = _mm256_sub_pd(_mm256_mul_pd(constant(1.1283791670955126), g.v[k]), _mm256_mul_pd(x.v[k], err));
            x.v[k] = _mm256_add_pd(x.v[k], _mm256_div_pd(err, den));
        }
    }
    Wide out;
    for (int k = 0; k < registers; ++k) {
        // p >= 2.0 ? -100.0 : p <= 0.0 ? 100.0 : p < 1.0 ? x : -x
        __m256d r = _mm256_blendv_pd(negate(x.v[k]), x.v[k], below_one.v[k]);
        r = _mm256_blendv_pd(r, constant(100.0), _mm256_cmp_pd(p.v[k], _mm256_setzero_pd(), _CMP_LE_OQ));
        out.v[k] = _mm256_blendv_pd(r, constant(-100.0), _mm256_cmp_pd(p.v[k], constant(2.0), _CMP_GE_OQ));
    }
    return out;
}

// Runs a block of sixteen lanes over in[0, count); the last, partial block
// is padded with filler, whose lanes are computed and dropped. The lanes are
// independent, so a padded lane changes no other.
template <class Block>
void in_blocks(const double* in, double* out, int count, double filler, Block block)
{
    int i = 0;
    for (; count - i >= lanes; i += lanes)
        store(out + i, block(load(in + i)));
    if (i < count) {
        double a[lanes], r[lanes];
        for (int l = 0; l < lanes; ++l)
            a[l] = l < count - i ? in[i + l] : filler;
        store(r, block(load(a)));
        for (int l = 0; l < count - i; ++l)
            out[i + l] = r[l];
    }
}

} // namespace

void erfc_block_avx2(const double* x, double* out, int count)
{
    in_blocks(x, out, count, 0.0, [](const Wide& a) { return erfc_wide(a); });
}

void erfcinv_block_avx2(const double* p, double* out, int count)
{
    in_blocks(p, out, count, 1.0, [](const Wide& a) { return erfcinv_wide(a); });
}

void standard_normal_quantiles_avx2(const double* p, double* out, int count)
{
    // The domain error of the first probability outside (0, 1), in index
    // order, before any arithmetic.
    for (int i = 0; i < count; ++i)
        if (p[i] <= 0.0 || p[i] >= 1.0)
            normal_inv_cdf(p[i], 0.0, 1.0); // reports and throws
    // Per lane the arithmetic of normal_inv_cdf(p, 0, 1).
    in_blocks(p, out, count, 0.5, [](const Wide& a) {
        // q = 2.0 * p; 0.0 - erfcinv(q) * (1.0 * sqrt_2)
        Wide q;
        for (int k = 0; k < registers; ++k)
            q.v[k] = _mm256_mul_pd(constant(2.0), a.v[k]);
        Wide x = erfcinv_wide(q);
        for (__m256d& v : x.v)
            v = _mm256_sub_pd(_mm256_setzero_pd(), _mm256_mul_pd(v, constant(1.0 * sqrt_2)));
        return x;
    });
}

} // namespace detail
} // namespace Quorvel
