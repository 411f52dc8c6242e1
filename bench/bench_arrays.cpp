// Per-element benchmarks of the array routines for n = 10^2 .. 10^7, with
// two references: the rank-regression fits written as a plain loop of
// single-value operations, and one logarithm per element (no fit can do
// less than that).
#include <Dravik3DLL.h>

#include "kernels.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <vector>

using namespace Quorvel;
namespace {

// A sorted Weibull sample with every tenth unit suspended, and its ranks.
struct Data {
    std::vector<double> sample, ranks, growth, failures, values;
    explicit Data(int n)
    {
        std::mt19937_64 rng(static_cast<std::uint64_t>(n));
        std::weibull_distribution<double> life(1.5, 100.0);
        sample.resize(static_cast<size_t>(n));
        for (auto& v : sample)
            v = life(rng);
        std::sort(sample.begin(), sample.end());
        // Suspended units are marked by a negated time. The marking follows the sort, so entries
        // stay ordered by magnitude; sorting afterwards would gather all the suspensions at the
        // front. For n = 100 it negates indices 5, 15, ..., 95, ten units in all.
        for (size_t i = 5; i < sample.size(); i += 10)
            sample[i] = -sample[i];
        ranks.resize(sample.size());
        // Ranks are computed once here, outside any timing, so direct_fit and plain_fit take them
        // as ready input while general_fit pays for its own.
        Dravik3MathFuncs::calcBarnerdsRanks(sample.data(), n, ranks.data());
        std::exponential_distribution<double> gap(0.1);
        // One element longer than the sample: the loop starts at 1, so element 0 keeps the zero
        // from resize. The gaps average 10 before scaling by sqrt(i), so element 100 averages 100.
        growth.resize(sample.size() + 1);
        for (size_t i = 1; i < growth.size(); ++i)
            growth[i] = gap(rng) * std::sqrt(static_cast<double>(i));
        // Scratch space for the benchmarks, sized here so that no timed loop allocates. Its
        // contents carry over from one benchmark to the next, so each must write before it reads.
        failures.resize(sample.size());
        values.resize(sample.size());
    }
};

Data& data(int n)
{
    // The library calls a benchmark function repeatedly while it settles the iteration count; the
    // cache keeps sampling and sorting to once per n. Map nodes do not move, so returned
    // references survive later insertions. Entries live until exit, and at n = 10^7 one holds five
    // vectors of about 80 MB each.
    static std::map<int, Data> cache;
    auto it = cache.find(n);
    if (it == cache.end())
        it = cache.emplace(n, Data(n)).first;
    return it->second;
}

template <class F>
void per_element(benchmark::State& state, F f)
{
    int n = static_cast<int>(state.range(0));
    // Fetched before the loop so that building the sample is not timed.
    Data& d = data(n);
    for (auto _ : state)
        f(d, n);
    state.SetItemsProcessed(state.iterations() * n);
}

void sizes(benchmark::internal::Benchmark* b)
{
    for (int n = 100; n <= 10000000; n *= 10)
        b->Arg(n);
    b->Unit(benchmark::kMillisecond);
}

// The body is variadic because its declarations contain commas, which the preprocessor would
// otherwise take as argument separators. The lambda captures nothing, so a body can use only d and
// n.
#define PER_ELEMENT(name, ...)                                                                                        \
    void name(benchmark::State& state) { per_element(state, [](Data & d, int n) __VA_ARGS__); }                       \
    BENCHMARK(name)->Apply(sizes)

PER_ELEMENT(array_PositiveNumber, { benchmark::DoNotOptimize(Dravik3MathFuncs::PositiveNumber(d.sample.data(), n)); });
PER_ELEMENT(array_calcBarnerdsRanks, {
    Dravik3MathFuncs::calcBarnerdsRanks(d.sample.data(), n, d.values.data());
    benchmark::ClobberMemory();
});
PER_ELEMENT(array_calcLeastSquaresAndCorrelation, {
    double a, b, r;
    Dravik3MathFuncs::calcLeastSquaresAndCorrelation(1, d.sample.data(), d.ranks.data(), n, &a, &b, &r);
    benchmark::DoNotOptimize(r);
});
using FitFunction = void (*)(int, double* const, int, double* const, double*, double*, double*);

// A rank-regression fit on X with the sample's median ranks.
template <FitFunction fit>
void direct_fit(Data& d, int n)
{
    // The fit is a template argument, so each instantiation names its function directly instead of
    // going through a run-time pointer.
    double a, b, r;
    fit(2, d.sample.data(), n, d.ranks.data(), &a, &b, &r);
    benchmark::DoNotOptimize(r);
}

// The general entry, median ranks included.
template <int code>
void general_fit(Data& d, int n)
{
    double a, b, r, u;
    Dravik3MathFuncs::fitDistribution(d.sample.data(), n, code, &a, &b, &r, 2, &u);
    benchmark::DoNotOptimize(r);
}

PER_ELEMENT(array_NormalRRFit, { direct_fit<Dravik3MathFuncs::NormalRRFit>(d, n); });
PER_ELEMENT(array_WeibullRRFit, { direct_fit<Dravik3MathFuncs::WeibullRRFit>(d, n); });
PER_ELEMENT(array_LogNormalRRFit, { direct_fit<Dravik3MathFuncs::LogNormalRRFit>(d, n); });
PER_ELEMENT(array_fitDistribution_normal, { general_fit<1>(d, n); });
PER_ELEMENT(array_fitDistribution_weibull, { general_fit<2>(d, n); });
PER_ELEMENT(array_fitDistribution_lognormal, { general_fit<3>(d, n); });
PER_ELEMENT(array_RGrowthFit, {
    double a, b, c, e;
    Dravik3MathFuncs::RGrowthFit(d.growth.data(), n, &a, &b, &c, &e);
    benchmark::DoNotOptimize(e);
});
// The sort works in place, so every iteration must restore unsorted input; otherwise all but the
// first would sort sorted data. The copy and reversal are therefore part of the measured time.
PER_ELEMENT(array_Sort_Double, {
    std::copy(d.sample.begin(), d.sample.end(), d.values.begin());
    std::reverse(d.values.begin(), d.values.end());
    AlgTools::Sort_Double(d.values.data(), n);
    benchmark::ClobberMemory();
});

// The references. A plain fit: compaction, one single-value operation per
// element and the least-squares routine, as the arithmetic is written.
template <bool normal_axis, bool log_time>
void plain_fit(Data& d, int n)
{
    // Compaction leaves m failures at the front of the buffer, and rank i is then paired with
    // failure i, not with sample position i. Only the first m entries of either buffer are used
    // below.
    int m = Dravik3MathFuncs::GetPositiveElement(d.sample.data(), n, d.failures.data());
    for (int i = 0; i < m; ++i) {
        double F = d.ranks[static_cast<size_t>(i)];
        // Puts the rank on the axis where the distribution plots as a straight line. For F = 0.5
        // the normal axis gives 0 and the Weibull axis ln(0.693) = -0.367.
        d.values[static_cast<size_t>(i)] =
            normal_axis ? Dravik3StatFuncs::NormalInvCDF(F, 0.0, 1.0) : std::log(-std::log(1.0 - F));
        // Overwriting the times is fine because the next iteration compacts them again from the
        // sample.
        if (log_time)
            d.failures[static_cast<size_t>(i)] = std::log(d.failures[static_cast<size_t>(i)]);
    }
    double a, b, r;
    Dravik3MathFuncs::calcLeastSquaresAndCorrelation(2, d.failures.data(), d.values.data(), m, &a, &b, &r);
    benchmark::DoNotOptimize(r);
}
PER_ELEMENT(plain_NormalRRFit, { plain_fit<true, false>(d, n); });
PER_ELEMENT(plain_WeibullRRFit, { plain_fit<false, true>(d, n); });
PER_ELEMENT(plain_LogNormalRRFit, { plain_fit<true, true>(d, n); });
// fabs is needed because suspensions are stored negative and their logarithm would be NaN. All n
// elements are counted, suspensions included.
PER_ELEMENT(floor_one_log_per_element, {
    for (int i = 0; i < n; ++i)
        d.values[static_cast<size_t>(i)] = std::log(std::fabs(d.sample[static_cast<size_t>(i)]));
    benchmark::ClobberMemory();
});

} // namespace
