// Per-call benchmarks: every distribution operation, its internal kernel
// where it has one, and the peers a user would pick instead (glibc, Boost.Math
// without promotion to long double, GSL). Each benchmark runs over the same
// 4096 random inputs; the time per call is the time per iteration / 4096.
#include <Dravik3DLL.h>

#include "kernels.h"

#include <benchmark/benchmark.h>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/special_functions/erf.hpp>
#include <boost/math/special_functions/gamma.hpp>
#include <gsl/gsl_cdf.h>
#include <gsl/gsl_sf_erf.h>
#include <gsl/gsl_sf_gamma.h>

#include <cmath>
#include <random>
#include <vector>

using namespace Quorvel;
namespace {

constexpr int count = 4096;

// Boost's default policy promotes double to long double; compare like with like.
using boost_policy = boost::math::policies::policy<boost::math::policies::promote_double<false>>;

struct Inputs {
    std::vector<double> x, p, positive, small;
    Inputs()
    {
        std::mt19937_64 rng(12345);
        // The probabilities stay 1e-6 away from 0 and 1, where the normal quantile is infinite,
        // and the positive inputs start at 0.01 to keep logarithms finite.
        std::uniform_real_distribution<double> wide(-6.0, 6.0), unit(1e-6, 1.0 - 1e-6), pos(0.01, 300.0),
            sm(0.05, 4.0);
        // The four vectors draw in turn from one engine, so adding, removing or reordering a draw
        // changes the values in all of them and breaks comparison with earlier results.
        for (int i = 0; i < count; ++i) {
            x.push_back(wide(rng));
            p.push_back(unit(rng));
            positive.push_back(pos(rng));
            small.push_back(sm(rng));
        }
    }
};

const Inputs& inputs()
{
    // Built on first use and then shared read-only. PER_CALL fetches it before per_call enters its
    // timed loop, so generation is not measured.
    static Inputs in;
    return in;
}

template <class F>
void per_call(benchmark::State& state, const std::vector<double>& args, F f)
{
    for (auto _ : state) {
        // Summing makes every result count, so one DoNotOptimize per pass is enough to keep all
        // the calls. The addition is a small cost common to all benchmarks. No call waits for the
        // result of another, so the figure is closer to throughput than to latency.
        double acc = 0;
        for (double a : args)
            acc += f(a);
        benchmark::DoNotOptimize(acc);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(args.size()));
}

// args names a member of Inputs and expr must refer to its input as v. Commas in expr are accepted
// only inside parentheses, as in the Boost calls with two template arguments.
#define PER_CALL(name, args, expr)                                                                                    \
    void name(benchmark::State& state) { per_call(state, inputs().args, [](double v) { return expr; }); }           \
    BENCHMARK(name)

// The library's operations.
PER_CALL(call_NormalP, x, Dravik3StatFuncs::NormalP(v, 0.0, 1.0));
PER_CALL(call_NormalCDF, x, Dravik3StatFuncs::NormalCDF(v, 0.0, 1.0));
PER_CALL(call_NormalInvCDF, p, Dravik3StatFuncs::NormalInvCDF(v, 0.0, 1.0));
PER_CALL(call_LogNormalP, positive, Dravik3StatFuncs::LogNormalP(v, 3.0, 1.0));
PER_CALL(call_LogNormalCDF, positive, Dravik3StatFuncs::LogNormalCDF(v, 3.0, 1.0));
PER_CALL(call_LogNormalInvCDF, p, Dravik3StatFuncs::LogNormalInvCDF(v, 3.0, 1.0));
PER_CALL(call_WeibullP, positive, Dravik3StatFuncs::WeibullP(v, 1.7, 120.0));
PER_CALL(call_WeibullCDF, positive, Dravik3StatFuncs::WeibullCDF(v, 1.7, 120.0));
PER_CALL(call_WeibullInvCDF, p, Dravik3StatFuncs::WeibullInvCDF(v, 1.7, 120.0));
PER_CALL(call_ExpP, positive, Dravik3StatFuncs::ExpP(v, 0.01));
PER_CALL(call_ExpCDF, positive, Dravik3StatFuncs::ExpCDF(v, 0.01));
PER_CALL(call_ExpInvCDF, p, Dravik3StatFuncs::ExpInvCDF(v, 0.01));
PER_CALL(call_WeibullMean, small, Dravik3StatFuncs::WeibullMean(100.0, v));
PER_CALL(call_Gammln, positive, Dravik3StatFuncs::Gammln(v));
PER_CALL(call_NormalRan, x, Dravik3StatFuncs::NormalRan(v, 1.0));
PER_CALL(call_ExpRan, x, Dravik3StatFuncs::ExpRan(v));

// The internal kernels, called directly.
PER_CALL(kernel_erfc, x, detail::erfc(v));
// Doubling maps probabilities in (0, 1) onto (0, 2), the domain of the inverse erfc.
PER_CALL(kernel_erfcinv, p, detail::erfcinv(2.0 * v));
PER_CALL(kernel_gammln, positive, detail::gammln(v));
// The identity Phi(v) = erfc(-v / sqrt 2) / 2 with mean 0 and deviation 1 written in; v = 0 gives
// 0.5.
PER_CALL(kernel_normal_cdf, x, 0.5 * detail::erfc((-0.7071067811865476 * v) / 1.0));
// The inverse of the identity above: p = 0.975 gives erfcinv(1.95) = -1.386, and so a quantile of
// 1.96.
PER_CALL(kernel_normal_quantile, p, 0.0 - detail::erfcinv(2.0 * v) * (1.0 * 1.4142135623730951));

// Peers.
PER_CALL(peer_glibc_erfc, x, std::erfc(v));
PER_CALL(peer_boost_erfc, x, boost::math::erfc(v, boost_policy()));
PER_CALL(peer_gsl_erfc, x, gsl_sf_erfc(v));
PER_CALL(peer_glibc_normal_cdf, x, 0.5 * std::erfc(-v * 0.7071067811865476));
// The distribution object is constructed within the timed expression, so its cost is part of each
// call; its defaults are mean 0 and deviation 1.
PER_CALL(peer_boost_normal_cdf, x, boost::math::cdf(boost::math::normal_distribution<double, boost_policy>(), v));
PER_CALL(peer_gsl_normal_cdf, x, gsl_cdf_ugaussian_P(v));
PER_CALL(peer_boost_normal_quantile, p,
         boost::math::quantile(boost::math::normal_distribution<double, boost_policy>(), v));
PER_CALL(peer_gsl_normal_quantile, p, gsl_cdf_ugaussian_Pinv(v));
// Inputs reach 300, where gamma itself overflows a double (it does so just past 171) but its
// logarithm is only about 1409.
PER_CALL(peer_glibc_lgamma, positive, std::lgamma(v));
PER_CALL(peer_boost_lgamma, positive, boost::math::lgamma(v, boost_policy()));
PER_CALL(peer_gsl_lgamma, positive, gsl_sf_lngamma(v));

} // namespace
