// The Weibull-Arrhenius accelerated-life fit with Fisher bounds, with and
// without the fits of each level alone and the tests, against the plain Weibull
// likelihood fit with Fisher bounds of the same units, 10^3 to 10^6 units at
// four temperatures. Counters report the time per unit.
#include "dravik3/alt.h"
#include "dravik3/fit.h"
#include "dravik3/life_data.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

namespace {

// n units spread evenly over 350, 370, 390 and 410 K, Weibull (shape 2)
// with scale exp(-10 + 6000/T), each ended at a uniform time in [0, 3 eta):
// a unit whose life exceeds it is a suspension there. Fixed seed.
const std::vector<dravik3::StressLevel>& levels(std::int64_t n)
{
    static std::map<std::int64_t, std::vector<dravik3::StressLevel>> made;
    auto it = made.find(n);
    if (it != made.end())
        return it->second;
    std::mt19937_64 engine(20261226u + static_cast<std::uint64_t>(n));
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<dravik3::StressLevel> out;
    for (double t : {350.0, 370.0, 390.0, 410.0}) {
        dravik3::StressLevel l;
        l.stress = {t};
        const double eta = std::exp(-10 + 6000 / t);
        for (std::int64_t i = 0; i < n / 4; ++i) {
            const double life = eta * std::sqrt(-std::log1p(-unit(engine)));
            const double end = 3 * eta * unit(engine);
            if (life <= end)
                l.data.add_failure(life);
            else
                l.data.add_suspension(end);
        }
        out.push_back(std::move(l));
    }
    return made.emplace(n, std::move(out)).first->second;
}

const dravik3::LifeData& pooled(std::int64_t n)
{
    static std::map<std::int64_t, dravik3::LifeData> made;
    auto it = made.find(n);
    if (it != made.end())
        return it->second;
    dravik3::LifeData all;
    for (const dravik3::StressLevel& l : levels(n))
        for (const dravik3::Observation& o : l.data.observations())
            all.add_interval(o.lower, o.upper, o.count);
    return made.emplace(n, std::move(all)).first->second;
}

void per_unit(benchmark::State& state, std::int64_t n)
{
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["per_unit"] = benchmark::Counter(
        static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void WeibullArrheniusFisher(benchmark::State& state)
{
    const auto n = static_cast<std::int64_t>(state.range(0));
    const auto& data = levels(n);
    for (auto _ : state) {
        dravik3::AltFit f = dravik3::fit_alt(data, dravik3::AltOptions{});
        benchmark::DoNotOptimize(f.parameters.data());
    }
    per_unit(state, n);
}

void WeibullArrheniusFisherJointOnly(benchmark::State& state)
{
    const auto n = static_cast<std::int64_t>(state.range(0));
    const auto& data = levels(n);
    dravik3::AltOptions options;
    options.level_fits = false;
    for (auto _ : state) {
        dravik3::AltFit f = dravik3::fit_alt(data, options);
        benchmark::DoNotOptimize(f.parameters.data());
    }
    per_unit(state, n);
}

void WeibullLikelihoodFisherPooled(benchmark::State& state)
{
    const auto n = static_cast<std::int64_t>(state.range(0));
    const auto& data = pooled(n);
    dravik3::FitOptions options;
    options.method = dravik3::Method::likelihood;
    for (auto _ : state) {
        dravik3::Fit f = dravik3::fit(data, dravik3::Model::weibull2, options);
        benchmark::DoNotOptimize(f.parameters.data());
    }
    per_unit(state, n);
}

void sizes(benchmark::internal::Benchmark* b)
{
    for (std::int64_t n = 1000; n <= 1000000; n *= 10)
        b->Arg(n);
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

} // namespace

BENCHMARK(WeibullArrheniusFisher)->Apply(sizes);
BENCHMARK(WeibullArrheniusFisherJointOnly)->Apply(sizes);
BENCHMARK(WeibullLikelihoodFisherPooled)->Apply(sizes);
