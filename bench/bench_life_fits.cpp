// The Weibull 2-parameter likelihood fit with Fisher bounds against the
// rank-regression fit of the same right-censored sample, through the
// analysis library as a host calls it. Counters report the time per unit,
// which stays flat when the cost grows linearly with the sample.
#include "dravik3/fit.h"
#include "dravik3/life_data.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <random>

namespace {

// n units with Weibull(scale 1000, shape 1.5) lives, each under test for a
// uniform time in [0, 2000): a unit whose life exceeds its test time is a
// suspension there (about 40 % of them). Fixed seed, inverse-CDF draws.
const dravik3::LifeData& sample(std::int64_t n) {
    static std::map<std::int64_t, dravik3::LifeData> made;
    auto it = made.find(n);
    if (it != made.end()) return it->second;
    std::mt19937_64 engine(20261222u + static_cast<std::uint64_t>(n));
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    dravik3::LifeData data;
    for (std::int64_t i = 0; i < n; ++i) {
        const double life = 1000.0 * std::pow(-std::log1p(-unit(engine)), 1.0 / 1.5);
        const double test = 2000.0 * unit(engine);
        if (life <= test) {
            data.add_failure(life);
        } else {
            data.add_suspension(test);
        }
    }
    return made.emplace(n, std::move(data)).first->second;
}

void run(benchmark::State& state, const dravik3::FitOptions& options) {
    const auto n = static_cast<std::int64_t>(state.range(0));
    const dravik3::LifeData& data = sample(n);
    for (auto _ : state) {
        dravik3::Fit f = dravik3::fit(data, dravik3::Model::weibull2, options);
        benchmark::DoNotOptimize(f.parameters.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
    // Seconds per unit, printed with an SI prefix (n for nanoseconds).
    state.counters["per_unit"] = benchmark::Counter(
        static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void WeibullLikelihoodFisher(benchmark::State& state) {
    dravik3::FitOptions options;
    options.method = dravik3::Method::likelihood;
    options.with_bounds = true;
    options.bounds = dravik3::BoundType::fisher;
    run(state, options);
}

void WeibullRankRegression(benchmark::State& state) {
    dravik3::FitOptions options;
    options.method = dravik3::Method::rank_regression;
    options.with_bounds = false;
    run(state, options);
}

void sizes(benchmark::internal::Benchmark* b) {
    for (std::int64_t n = 1000; n <= 10000000; n *= 10) b->Arg(n);
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

} // namespace

BENCHMARK(WeibullLikelihoodFisher)->Apply(sizes);
BENCHMARK(WeibullRankRegression)->Apply(sizes);
