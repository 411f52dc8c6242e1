// The three rank-regression pipelines through the general entry (median
// ranks, linearisation, least squares), per element, for n = 10^3 .. 10^7,
// on sorted Weibull samples that are complete or have every tenth unit
// suspended. bench/numpy_pipelines.py times the same pipelines written with
// numpy and scipy.special, and bench/report.py sets them side by side.
//
// Built against this checkout's library, and, when the bench preset is
// configured with DRAVIK3_BENCH_BASELINE pointing to another checkout's
// sources, once more against those, so that two versions can be compared
// in one run.
#include <Dravik3DLL.h>

#if DRAVIK3_BENCH_LANES
#include "kernels.h"
#endif

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <random>
#include <utility>
#include <vector>

using namespace Quorvel;
namespace {

// A sorted Weibull sample (shape 1.5, scale 100), every tenth unit
// suspended when asked.
const std::vector<double>& sample(int n, bool suspended)
{
    static std::map<std::pair<int, bool>, std::vector<double>> cache;
    auto key = std::make_pair(n, suspended);
    auto it = cache.find(key);
    if (it == cache.end()) {
        std::mt19937_64 rng(static_cast<std::uint64_t>(n));
        std::weibull_distribution<double> life(1.5, 100.0);
        std::vector<double> s(static_cast<size_t>(n));
        for (auto& v : s)
            v = life(rng);
        std::sort(s.begin(), s.end());
        if (suspended)
            for (size_t i = 5; i < s.size(); i += 10)
                s[i] = -s[i];
        it = cache.emplace(key, std::move(s)).first;
    }
    return it->second;
}

// fitDistribution, rank regression of X on Y as the general entry's hosts
// call it.
void pipeline(benchmark::State& state, int code, bool suspended)
{
    int n = static_cast<int>(state.range(0));
    std::vector<double> s = sample(n, suspended);
    for (auto _ : state) {
        double a, b, r, u;
        Dravik3MathFuncs::fitDistribution(s.data(), n, code, &a, &b, &r, 2, &u);
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void sizes(benchmark::internal::Benchmark* b)
{
    for (int n = 1000; n <= 10000000; n *= 10)
        b->Arg(n);
    b->Unit(benchmark::kMillisecond);
}

#define PIPELINE(name, code, suspended)                                                                               \
    void pipeline_##name(benchmark::State& state) { pipeline(state, code, suspended); }                               \
    BENCHMARK(pipeline_##name)->Apply(sizes)

PIPELINE(normal_complete, 1, false);
PIPELINE(normal_suspended, 1, true);
PIPELINE(lognormal_complete, 3, false);
PIPELINE(lognormal_suspended, 3, true);
PIPELINE(weibull_complete, 2, false);
PIPELINE(weibull_suspended, 2, true);

#if DRAVIK3_BENCH_LANES
// The normal pipelines with the quantile blocks held to the baseline
// eight lanes: what the AVX2 blocks add on this processor.
void pipeline_on_baseline_lanes(benchmark::State& state, int code, bool suspended)
{
    detail::QuantileLanes previous = detail::select_quantile_lanes(detail::QuantileLanes::baseline);
    pipeline(state, code, suspended);
    detail::select_quantile_lanes(previous);
}
#define BASELINE_LANES(name, code, suspended)                                                                         \
    void lanes8_##name(benchmark::State& state) { pipeline_on_baseline_lanes(state, code, suspended); }               \
    BENCHMARK(lanes8_##name)->Apply(sizes)
BASELINE_LANES(normal_complete, 1, false);
BASELINE_LANES(lognormal_complete, 3, false);
#endif

} // namespace
