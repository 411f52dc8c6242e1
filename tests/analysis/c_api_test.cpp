// The C interface against the C++ interfaces it wraps, bit for bit, and its
// per-call messages under threads.
#include "dravik3/dravik3_c.h"
#include "dravik3/version.h"

#include <Dravik3DLL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using Quorvel::Dravik3MathFuncs;
using Quorvel::Dravik3StatFuncs;

namespace {

// Compares the stored bytes, not the values, so 0.0 and -0.0 count as different and two NaNs with
// the same bits count as equal; == would give the opposite answer in both cases. No tolerance is
// allowed: a result one rounding step away fails.
bool same_bits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(CInterface, VersionIsTheLibrarys)
{
    EXPECT_STREQ(dravik3_version(), dravik3::version());
}

// One row of the table: the two names and the parameters go to dravik3_distribution, and direct
// computes the expected value from the same parameters. For a "quantile" row, x holds
// probabilities instead of times.
struct DistributionCase {
    const char* distribution;
    const char* function;
    std::vector<double> parameters;
    // A plain function pointer, so the lambdas in the table must capture nothing; each reads its
    // parameters from the vector it is handed.
    double (*direct)(double, const std::vector<double>&);
    std::vector<double> x;
};

TEST(CInterface, DistributionsGiveTheFixedLibrarysBitsOrAccurateTails)
{
    // xs starts at 0 and 1e-300 to reach the lower edge of the distributions of positive values,
    // while reals adds negative arguments for the normal. Of the ps only 1e-12 lies below 2^-13
    // (about 1.22e-4), so it alone takes the log1p branches below; 0.01 already goes to the
    // library.
    const std::vector<double> xs{0.0, 1e-300, 0.5, 1.0, 17.88, 100.0, 1234.5};
    const std::vector<double> ps{1e-12, 0.01, 0.1, 0.5, 0.632, 0.9, 0.999999};
    const std::vector<double> reals{-40.0, -3.0, -0.5, 0.0, 0.25, 2.0, 9.0};
    const DistributionCase cases[] = {
        {"normal", "pdf", {1.5, 2.5}, [](double x, const std::vector<double>& q) { return Dravik3StatFuncs::NormalP(x, q[0], q[1]); }, reals},
        {"normal", "cdf", {1.5, 2.5}, [](double x, const std::vector<double>& q) { return Dravik3StatFuncs::NormalCDF(x, q[0], q[1]); }, reals},
        {"normal", "quantile", {1.5, 2.5}, [](double p, const std::vector<double>& q) { return Dravik3StatFuncs::NormalInvCDF(p, q[0], q[1]); }, ps},
        {"lognormal", "pdf", {4.15, 0.55}, [](double x, const std::vector<double>& q) { return Dravik3StatFuncs::LogNormalP(x, q[0], q[1]); }, xs},
        {"lognormal", "cdf", {4.15, 0.55}, [](double x, const std::vector<double>& q) { return Dravik3StatFuncs::LogNormalCDF(x, q[0], q[1]); }, xs},
        {"lognormal", "quantile", {4.15, 0.55}, [](double p, const std::vector<double>& q) { return Dravik3StatFuncs::LogNormalInvCDF(p, q[0], q[1]); }, ps},
        {"exponential", "pdf", {0.01}, [](double x, const std::vector<double>& q) { return Dravik3StatFuncs::ExpP(x, q[0]); }, xs},
        {"exponential", "cdf", {0.01}, [](double x, const std::vector<double>& q) { return Dravik3StatFuncs::ExpCDF(x, q[0]); }, xs},
        // Below p = 2^-13 the Weibull and exponential quantiles take
        // ln(1 - p) as log1p(-p): the fixed library's 1 - p keeps too few of
        // p's bits there (at p = 1e-12 its quantile is off in the fifth digit).
        {"exponential", "quantile", {0.01}, [](double p, const std::vector<double>& q) {
             // 1.0 / 8192 is exactly 2^-13. At p = 1e-12 and rate 0.01 this gives about 1e-10. The
             // comparison is by bits, so multiplying by 1 / q[0] instead of dividing could change
             // the last digit and fail.
             return p < 1.0 / 8192 ? -(std::log1p(-p) / q[0]) : Dravik3StatFuncs::ExpInvCDF(p, q[0]); }, ps},
        {"weibull", "pdf", {2.25, 81.0}, [](double x, const std::vector<double>& q) { return Dravik3StatFuncs::WeibullP(x, q[0], q[1]); }, xs},
        {"weibull", "cdf", {2.25, 81.0}, [](double x, const std::vector<double>& q) { return Dravik3StatFuncs::WeibullCDF(x, q[0], q[1]); }, xs},
        {"weibull", "quantile", {2.25, 81.0}, [](double p, const std::vector<double>& q) {
             // For p = 1e-12 the logarithm term is about 1e-12, its power 1 / 2.25 about 4.64e-6,
             // and times 81 the quantile is about 3.76e-4. The order of the operations is part of
             // the expected value.
             return p < 1.0 / 8192 ? std::pow(-std::log1p(-p), 1 / q[0]) * q[1]
                                   : Dravik3StatFuncs::WeibullInvCDF(p, q[0], q[1]); }, ps},
    };
    for (const auto& c : cases) {
        // Filled with -1 so that a slot the call leaves unwritten shows up in the comparison.
        std::vector<double> out(c.x.size(), -1.0);
        dravik3_status status;
        // An ASSERT leaves the whole test at once, so out is not compared after a refused call and
        // the later rows are not run.
        ASSERT_EQ(dravik3_distribution(c.distribution, c.function, c.parameters.data(), c.parameters.size(),
                                       c.x.data(), c.x.size(), out.data(), &status),
                  DRAVIK3_OK)
            << c.distribution << " " << c.function << ": " << status.message;
        for (std::size_t i = 0; i < c.x.size(); ++i)
            EXPECT_TRUE(same_bits(out[i], c.direct(c.x[i], c.parameters)))
                << c.distribution << " " << c.function << " at " << c.x[i];
    }
}

// The 23 ball-bearing lives of Lieblein and Zelen (1956), and the same with
// every third unit suspended.
std::vector<double> bearings()
{
    return {17.88, 28.92, 33.00, 41.52, 42.12, 45.60, 48.48, 51.84, 51.96, 54.12, 55.56, 67.80,
            68.64, 68.64, 68.88, 84.12, 93.12, 98.64, 105.12, 105.84, 127.92, 128.04, 173.40};
}

std::vector<double> bearings_censored()
{
    auto s = bearings();
    // A negative time marks a suspended unit. Indexes 2, 5, ..., 20 change sign, so 33.00 becomes
    // -33.00; 7 of the 23 units are suspended and 16 failures remain.
    for (std::size_t i = 2; i < s.size(); i += 3)
        s[i] = -s[i];
    return s;
}

TEST(CInterface, RankRegressionGivesTheFixedLibrarysBits)
{
    // Pairs the name the C interface takes with the number fitDistribution takes for the same
    // distribution; a wrong pair would compare two different fits.
    const struct {
        const char* name;
        int code;
    } distributions[] = {{"normal", 1}, {"weibull", 2}, {"lognormal", 3}};
    for (const auto& sample : {bearings(), bearings_censored()}) {
        for (const auto& d : distributions) {
            for (int on_x : {0, 1}) {
                // fitDistribution gets its own copy, so whatever it does to its buffer, the C call
                // and the later rounds still see the original sample.
                std::vector<double> copy = sample;
                double first = 0, second = 0, r = 0, unused = 0;
                // The direction is coded differently on each side: on_x 0 corresponds to 1 here
                // and on_x 1 to 2. The last output is needed only to complete the call.
                Dravik3MathFuncs::fitDistribution(copy.data(), static_cast<int>(copy.size()), d.code, &first, &second,
                                                  &r, on_x ? 2 : 1, &unused);
                dravik3_line_fit line{};
                dravik3_status status;
                ASSERT_EQ(dravik3_rank_regression(d.name, on_x, sample.data(), sample.size(), &line, &status),
                          DRAVIK3_OK)
                    << status.message;
                EXPECT_TRUE(same_bits(line.parameters[0], first)) << d.name << " on_x " << on_x;
                EXPECT_TRUE(same_bits(line.parameters[1], second)) << d.name << " on_x " << on_x;
                EXPECT_TRUE(same_bits(line.r, r)) << d.name << " on_x " << on_x;
            }
        }
    }
}

TEST(CInterface, MedianRanksAndDuaneGiveTheFixedLibrarysBits)
{
    std::vector<double> sample = bearings_censored();
    std::vector<double> ranks(sample.size()), times(sample.size());
    Dravik3MathFuncs::calcBarnerdsRanks(sample.data(), static_cast<int>(sample.size()), ranks.data());
    std::vector<double> c_times(sample.size()), c_ranks(sample.size());
    std::size_t m = 0;
    // The status pointer may be null; the outcome is then known from the return value alone.
    ASSERT_EQ(dravik3_median_ranks(sample.data(), sample.size(), c_times.data(), c_ranks.data(), &m, nullptr),
              DRAVIK3_OK);
    // Only failures receive a rank: 23 units less 7 suspended. Both rank arrays hold these in
    // their first m places, which is why one index serves for both below.
    ASSERT_EQ(m, 16u);
    for (std::size_t i = 0; i < m; ++i)
        EXPECT_TRUE(same_bits(c_ranks[i], ranks[i])) << i;

    std::vector<double> between = bearings(); // any positive times will do
    // RGrowthFit counts its times from index 1, so the data is shifted by one behind a filler 0.
    // The count passed stays 23 although the array has 24 entries; dravik3_duane takes the
    // unshifted times.
    std::vector<double> indexed(between.size() + 1, 0.0);
    std::copy(between.begin(), between.end(), indexed.begin() + 1);
    double a = 0, b = 0, l = 0, beta = 0;
    Dravik3MathFuncs::RGrowthFit(indexed.data(), static_cast<int>(between.size()), &a, &b, &l, &beta);
    dravik3_duane_fit fit{};
    ASSERT_EQ(dravik3_duane(between.data(), between.size(), &fit, nullptr), DRAVIK3_OK);
    EXPECT_TRUE(same_bits(fit.mtbf_at_unit_time, a) && same_bits(fit.slope, b) && same_bits(fit.lambda, l) &&
                same_bits(fit.beta, beta));
}

// Each thread alternates good calls with bad ones whose message names the
// thread's own value; every status holds its own call's outcome.
TEST(CInterface, MessagesBelongToTheirCall)
{
    constexpr int threads = 8;
    constexpr int rounds = 2000;
    // Atomic because all the workers add to it. They only count mismatches, and the single check
    // is made on the main thread after the joins.
    std::atomic<int> wrong{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        // t is captured by value because the loop goes on changing it while the thread runs; wrong
        // is captured by reference and outlives the threads because they are joined below.
        pool.emplace_back([t, &wrong] {
            const double bad_sigma = -(t + 1);
            // Formatted from the integer, giving "-3" for t = 2, where to_string of the double
            // would give "-3.000000". Each thread expects a different text, so a message shared
            // between threads would be noticed.
            const std::string expected = "sigma = " + std::to_string(-(t + 1)) + " must be a finite number > 0";
            for (int k = 0; k < rounds; ++k) {
                // Left uninitialized in each round, so the call itself must set both the code and
                // the message, on success as well.
                dravik3_status status;
                double x = t, out = 0;
                if (k % 2 == 0) {
                    double q[2] = {0.0, bad_sigma};
                    int code = dravik3_distribution("normal", "cdf", q, 2, &x, 1, &out, &status);
                    if (code != DRAVIK3_INVALID_ARGUMENT || status.code != code || expected != status.message)
                        ++wrong;
                } else {
                    double q[2] = {0.0, 1.0};
                    int code = dravik3_distribution("normal", "cdf", q, 2, &x, 1, &out, &status);
                    // A good call must leave an empty message, not the text of the bad call the
                    // same thread made just before.
                    if (code != DRAVIK3_OK || status.message[0] != '\0' ||
                        !same_bits(out, Dravik3StatFuncs::NormalCDF(x, 0.0, 1.0)))
                        ++wrong;
                }
            }
        });
    }
    // All threads must be joined before the total is read, and before pool is destroyed, since
    // destroying a joinable thread ends the program.
    for (auto& thread : pool)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(CInterface, LongMessagesAreCutAtACharacterBoundary)
{
    // An unknown name longer than the message buffer, made of two-byte
    // UTF-8 characters.
    std::string name;
    // Two bytes each, 400 bytes in all.
    for (int i = 0; i < 200; ++i)
        name += "\xC3\xA9";
    dravik3_status status;
    double q[1] = {1.0};
    // Zero points with null arrays is enough here, since the unknown name is what the call has to
    // refuse.
    ASSERT_EQ(dravik3_distribution(name.c_str(), "cdf", q, 1, nullptr, 0, nullptr, &status),
              DRAVIK3_INVALID_ARGUMENT);
    std::size_t length = std::strlen(status.message);
    // A length below the buffer size shows that the terminating null fits inside it; the lower
    // limit shows that the text was shortened, not dropped.
    EXPECT_LT(length, static_cast<std::size_t>(DRAVIK3_MESSAGE_SIZE));
    EXPECT_GT(length, 200u);
    // The last byte is not the first byte of a cut character.
    EXPECT_NE(static_cast<unsigned char>(status.message[length - 1]), 0xC3);
}

} // namespace

namespace {

// A result handed back with parameters that are no distribution is refused
// by dravik3_fit_evaluate, as dravik3_distribution refuses them; a sound
// one is evaluated.
TEST(CInterface, EvaluateRefusesAResultThatIsNoDistribution)
{
    const std::vector<double> t = bearings();
    dravik3_fit_result fit;
    dravik3_status status;
    ASSERT_EQ(dravik3_fit_times("weibull", t.data(), nullptr, nullptr, t.size(), nullptr, &fit, &status), DRAVIK3_OK);
    // 50 lies within the range of the lives, 17.88 to 173.40, so the fitted probability must be
    // above 0.
    const double x[1] = {50};
    double out[1] = {-1};
    ASSERT_EQ(dravik3_fit_evaluate(&fit, "cdf", x, 1, out, &status), DRAVIK3_OK) << status.message;
    EXPECT_GT(out[0], 0);
    struct Case {
        const char* what;
        double shape;
    };
    const Case cases[] = {{"NaN", std::nan("")}, {"negative", -1}, {"zero", 0}, {"infinite", HUGE_VAL}};
    for (const Case& c : cases) {
        // Each case starts from the sound fit, so the shape is the only thing wrong with it.
        dravik3_fit_result bad = fit;
        for (std::size_t k = 0; k < bad.n_parameters; ++k)
            if (std::string(bad.parameters[k].name) == "shape")
                bad.parameters[k].value = c.shape;
        // -1 cannot be a probability, so finding it unchanged afterwards shows that the refusal
        // came before any output was written.
        out[0] = -1;
        EXPECT_EQ(dravik3_fit_evaluate(&bad, "cdf", x, 1, out, &status), DRAVIK3_INVALID_ARGUMENT) << c.what;
        EXPECT_EQ(status.reason, DRAVIK3_REASON_PARAMETER_OUT_OF_RANGE) << c.what;
        EXPECT_NE(std::string(status.message).find("shape"), std::string::npos) << status.message;
        EXPECT_EQ(out[0], -1) << "the output was written";
    }
    // A result without one of its model's parameters.
    dravik3_fit_result missing = fit;
    // Only the count changes; the array entries are still there. The evaluator must go by
    // n_parameters and not read the second entry beyond it.
    missing.n_parameters = 1;
    EXPECT_EQ(dravik3_fit_evaluate(&missing, "cdf", x, 1, out, &status), DRAVIK3_INVALID_ARGUMENT);
}

} // namespace
