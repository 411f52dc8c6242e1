// The quantile kernels in each of their variants, called directly and
// compared bit for bit with the single-value kernels: the eight-lane baseline
// blocks, the sixteen-lane AVX2 blocks (where this processor has AVX2), and
// whole fits run through each of them.
#include "support/host_view.h"

#include "erf_series.h"
#include "kernels.h"

#include <Dravik3DLL.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <vector>

using namespace dravik3_test;
namespace k = Quorvel::detail;
using Quorvel::Dravik3MathFuncs;

namespace {

const double inf = std::numeric_limits<double>::infinity();
const double nan_ = std::numeric_limits<double>::quiet_NaN();
const double tiny = std::numeric_limits<double>::denorm_min(); // 4.9e-324
const double least_normal = std::numeric_limits<double>::min();

// A block evaluation: count arguments to count results.
using Block = std::function<void(const double*, double*, int)>;

// The eight-lane baseline evaluation of erf_series.h, in blocks of eight
// with the single-value tail, as the library's baseline path runs it.
template <void (*Lanes)(const double*, double*), double (*Single)(double)>
void in_eights(const double* x, double* out, int count)
{
    int i = 0;
    for (; i + 8 <= count; i += 8)
        Lanes(x + i, out + i);
    for (; i < count; ++i)
        out[i] = Single(x[i]);
}

bool skip_without_avx2()
{
    return !k::avx2_lanes_usable();
}

#define SKIP_WITHOUT_AVX2()                                                                                          \
    if (skip_without_avx2())                                                                                         \
    GTEST_SKIP() << (k::avx2_lanes_built() ? "this processor (or its system) does not offer AVX2"                  \
                                           : "this build has no AVX2 kernels (not x86-64 with GCC or Clang)")

// Arguments across erfc's range: both tails, where it underflows and where
// it reaches 2, the smallest doubles, and the values next to 0, 1 and 2.
std::vector<double> erfc_arguments()
{
    std::vector<double> x = {0.0, -0.0, tiny, -tiny, 3 * tiny, least_normal, -least_normal, 0.5 * least_normal,
                             1e-300, -1e-300, 1e-17, 1e-8, std::nextafter(1.0, 0.0), 1.0, std::nextafter(1.0, 2.0),
                             -1.0, std::nextafter(2.0, 0.0), 2.0, std::nextafter(2.0, 3.0), -2.0, 5.9, 6.0, 9.0,
                             -6.0, 26.5, 27.2, 27.3, 30.0, -30.0, 1e3, 1e300, -1e300,
                             std::numeric_limits<double>::max(), nan_, -nan_, inf, -inf};
    for (int i = -400; i <= 400; ++i)
        x.push_back(i / 40.0 + i * 1e-7);
    return x;
}

// Arguments across erfcinv's range (0, 2), its clamps outside, and the
// same special doubles.
std::vector<double> erfcinv_arguments()
{
    std::vector<double> p = {0.0, -0.0, tiny, 3 * tiny, 0.5 * least_normal, least_normal, 1e-300, 1e-100, 1e-17,
                             std::nextafter(1.0, 0.0), 1.0, std::nextafter(1.0, 2.0), std::nextafter(2.0, 0.0),
                             2.0 - 1e-15, 2.0, std::nextafter(2.0, 3.0), 2.5, -1.0, -tiny, 1e300, nan_, -nan_, inf,
                             -inf};
    for (int i = 1; i < 600; ++i) {
        double u = i / 600.0;
        p.push_back(std::pow(u, 7.0));
        p.push_back(2.0 - std::pow(u, 5.0));
        p.push_back(2.0 * u);
    }
    return p;
}

// Probabilities in (0, 1) for the quantiles, NaN included (it passes the
// domain check and comes back NaN).
std::vector<double> probabilities()
{
    std::vector<double> p = {tiny, 3 * tiny, least_normal, 1e-300, 1e-17, 0.5, std::nextafter(0.5, 1.0),
                             std::nextafter(1.0, 0.0), 1.0 - 1e-15, nan_};
    for (int i = 1; i < 500; ++i)
        p.push_back(std::pow(i / 500.0, 1.0 + i % 7));
    for (int i = 1; i < 200; ++i)
        p.push_back(1.0 - std::pow(2.0, -i / 4.0));
    return p;
}

// Every prefix length up to a few blocks (full blocks and each tail), then
// the whole table, compared element by element with the single-value kernel.
void expect_same_bits(const Block& block, const std::vector<double>& in, double (*single)(double))
{
    for (int count = 0; count <= 50; ++count) {
        std::vector<double> out(static_cast<size_t>(count) + 1, -7.0);
        block(in.data(), out.data(), count);
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(value_bits(out[static_cast<size_t>(i)]), value_bits(single(in[static_cast<size_t>(i)])))
                << "count " << count << " at " << i << ", argument " << show(in[static_cast<size_t>(i)]);
        EXPECT_BITS_EQ(out[static_cast<size_t>(count)], -7.0) << " past the block, count " << count;
    }
    std::vector<double> out(in.size());
    block(in.data(), out.data(), static_cast<int>(in.size()));
    for (size_t i = 0; i < in.size(); ++i) {
        double expected = single(in[i]);
        ASSERT_EQ(value_bits(out[i]), value_bits(expected))
            << "argument " << show(in[i]) << ": " << show(out[i]) << ", single-value " << show(expected);
        // A NaN only where the single-value kernel gives one.
        ASSERT_EQ(std::isnan(out[i]), std::isnan(expected)) << "argument " << show(in[i]);
    }
}

double standard_quantile(double p)
{
    return k::normal_inv_cdf(p, 0.0, 1.0);
}

TEST(BaselineLanes, ErfcAndErfcinvAreTheSingleValueBits)
{
    expect_same_bits(in_eights<k::erfc_lanes<8>, k::erfc>, erfc_arguments(), k::erfc);
    expect_same_bits(in_eights<k::erfcinv_lanes<8>, k::erfcinv>, erfcinv_arguments(), k::erfcinv);
}

TEST(BaselineLanes, QuantilesAreTheSingleValueBits)
{
    expect_same_bits(k::standard_normal_quantiles_baseline, probabilities(), standard_quantile);
}

TEST(Avx2Lanes, ErfcAndErfcinvAreTheSingleValueBits)
{
    SKIP_WITHOUT_AVX2();
    expect_same_bits(k::erfc_block_avx2, erfc_arguments(), k::erfc);
    expect_same_bits(k::erfcinv_block_avx2, erfcinv_arguments(), k::erfcinv);
}

TEST(Avx2Lanes, QuantilesAreTheSingleValueBits)
{
    SKIP_WITHOUT_AVX2();
    expect_same_bits(k::standard_normal_quantiles_avx2, probabilities(), standard_quantile);
}

// A probability outside (0, 1) is the single-value kernel's domain error,
// for the first such probability in index order, in every variant.
TEST(QuantileLanes, FirstProbabilityOutsideTheIntervalIsTheDomainError)
{
    struct Variant {
        const char* name;
        void (*run)(const double*, double*, int);
        bool usable;
    } variants[] = {{"baseline", k::standard_normal_quantiles_baseline, true},
                    {"avx2", k::standard_normal_quantiles_avx2, k::avx2_lanes_usable()},
                    {"dispatched", k::standard_normal_quantiles, true}};
    for (const auto& v : variants) {
        if (!v.usable)
            continue;
        SCOPED_TRACE(v.name);
        for (double bad : {0.0, 1.0, -0.5, 2.0, inf, -inf}) {
            for (int at : {0, 7, 15, 16, 37}) {
                std::vector<double> p(40, 0.25), out(40);
                p[static_cast<size_t>(at)] = bad;
                Outcome o = run_as_host([&] { v.run(p.data(), out.data(), 40); });
                expect_domain_error(o, "bad p in Normaldist", "erf.cpp");
            }
        }
    }
}

// ---- whole fits through each variant ---------------------------------------

struct Sample {
    const char* name;
    std::vector<double> values;
};

// Generated Weibull samples: complete, with suspensions at random, with ties
// (runs of equal times), with one late first suspension, and unsorted.
std::vector<Sample> samples()
{
    std::mt19937_64 rng(20261222);
    std::weibull_distribution<double> life(1.8, 50.0);
    std::uniform_int_distribution<int> die(0, 9);
    auto draw = [&](int n) {
        std::vector<double> s(static_cast<size_t>(n));
        for (auto& v : s)
            v = life(rng);
        return s;
    };
    std::vector<Sample> out;
    for (int n : {5, 16, 33, 700, 5003}) {
        std::vector<double> s = draw(n);
        out.push_back({"unsorted complete", s});
        std::sort(s.begin(), s.end());
        out.push_back({"complete", s});
        std::vector<double> censored = s;
        for (auto& v : censored)
            if (die(rng) < 2)
                v = -v;
        out.push_back({"random suspensions", censored});
        std::vector<double> tied = s;
        for (size_t i = 0; i < tied.size(); ++i)
            tied[i] = std::round(tied[i] / 5.0) * 5.0 + 1.0;
        out.push_back({"ties", tied});
        std::vector<double> tied_censored = tied;
        for (size_t i = 3; i < tied_censored.size(); i += 4)
            tied_censored[i] = -tied_censored[i];
        out.push_back({"ties and suspensions", tied_censored});
        std::vector<double> late = s;
        late[late.size() - 1 - late.size() / 6] = 0.0;
        out.push_back({"late first suspension", late});
    }
    return out;
}

struct FitResult {
    double first, second, r;
};

std::vector<FitResult> all_fits(const std::vector<Sample>& cases)
{
    std::vector<FitResult> results;
    for (const auto& c : cases) {
        std::vector<double> s = c.values;
        int n = static_cast<int>(s.size());
        for (int code = 1; code <= 3; ++code)
            for (int direction = 1; direction <= 2; ++direction) {
                FitResult f{0, 0, 0};
                double unused = 0;
                Dravik3MathFuncs::fitDistribution(s.data(), n, code, &f.first, &f.second, &f.r, direction, &unused);
                results.push_back(f);
            }
        std::vector<double> ranks(s.size());
        Dravik3MathFuncs::calcBarnerdsRanks(s.data(), n, ranks.data());
        for (auto fit : {Dravik3MathFuncs::NormalRRFit, Dravik3MathFuncs::LogNormalRRFit})
            for (int direction = 1; direction <= 2; ++direction) {
                FitResult f{0, 0, 0};
                fit(direction, s.data(), n, ranks.data(), &f.first, &f.second, &f.r);
                results.push_back(f);
            }
    }
    return results;
}

// Restores the dispatch however the test ends.
struct LanesChoice {
    explicit LanesChoice(k::QuantileLanes lanes) : previous(k::select_quantile_lanes(lanes)) {}
    ~LanesChoice() { k::select_quantile_lanes(previous); }
    k::QuantileLanes previous;
};

std::vector<FitResult> fits_with(k::QuantileLanes lanes, const std::vector<Sample>& cases)
{
    LanesChoice choice(lanes);
    return all_fits(cases);
}

void expect_same_fits(const std::vector<FitResult>& a, const std::vector<FitResult>& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(value_bits(a[i].first), value_bits(b[i].first)) << "fit " << i;
        EXPECT_EQ(value_bits(a[i].second), value_bits(b[i].second)) << "fit " << i;
        EXPECT_EQ(value_bits(a[i].r), value_bits(b[i].r)) << "fit " << i;
    }
}

// The fits on the single-value quantiles: each rank's quantile one call at a
// time, then the least-squares line, and the fit's own transformation of it.
TEST(QuantileLanes, NormalFitsOnBaselineLanesAreThoseOfSingleValueQuantiles)
{
    LanesChoice choice(k::QuantileLanes::baseline);
    for (const auto& c : samples()) {
        SCOPED_TRACE(c.name);
        std::vector<double> s = c.values, failures(s.size()), ranks(s.size()), z(s.size());
        int n = static_cast<int>(s.size());
        int m = Dravik3MathFuncs::GetPositiveElement(s.data(), n, failures.data());
        Dravik3MathFuncs::calcBarnerdsRanks(s.data(), n, ranks.data());
        for (size_t i = 0; i < static_cast<size_t>(m); ++i)
            z[i] = standard_quantile(ranks[i]);
        double a, b, r, mean, deviation, correlation, unused;
        Dravik3MathFuncs::calcLeastSquaresAndCorrelation(2, failures.data(), z.data(), m, &a, &b, &r);
        Dravik3MathFuncs::fitDistribution(s.data(), n, 1, &mean, &deviation, &correlation, 2, &unused);
        EXPECT_BITS_EQ(mean, a);
        EXPECT_BITS_EQ(deviation, b);
        EXPECT_BITS_EQ(correlation, r);
    }
}

TEST(Avx2Lanes, WholeFitsAreTheBaselineBits)
{
    SKIP_WITHOUT_AVX2();
    std::vector<Sample> cases = samples();
    std::vector<FitResult> baseline = fits_with(k::QuantileLanes::baseline, cases);
    expect_same_fits(fits_with(k::QuantileLanes::avx2, cases), baseline);
    expect_same_fits(fits_with(k::QuantileLanes::automatic, cases), baseline);
}

TEST(QuantileLanes, AFixedChoiceIsReportedBackAndRestored)
{
    k::QuantileLanes before = k::select_quantile_lanes(k::QuantileLanes::baseline);
    EXPECT_EQ(k::select_quantile_lanes(k::QuantileLanes::avx2), k::QuantileLanes::baseline);
    EXPECT_EQ(k::select_quantile_lanes(before), k::QuantileLanes::avx2);
    if (!k::avx2_lanes_built()) {
        EXPECT_FALSE(k::avx2_lanes_usable());
    }
}

} // namespace
