// Screening, least squares, median ranks, rank-regression fits, the growth
// fit and the method rule, as a host calls them.
#include "support/host_view.h"

#include <Dravik3DLL.h>

#include <limits>
#include <vector>

using namespace dravik3_test;
using Quorvel::Dravik3MathFuncs;

namespace {

// Calls the static functions of Dravik3MathFuncs through raw pointers and counts, and checks both
// what they return and which output slots they leave alone. Most tests walk a table of cases, copy
// the inputs, prefill the outputs and compare either exact bits or a tolerance. The tests build on
// one another: screening fixes which values count as failures, calcBarnerdsRanks turns those into
// ranks, and the fits take the sample and its ranks together. fitDistribution is held to the same
// bits as the separate rank-then-fit calls. The growth fit stands apart, with its times starting
// at index 1, and so does Select, which works on plain numbers.
const double inf = std::numeric_limits<double>::infinity();
const double nan_ = std::numeric_limits<double>::quiet_NaN();
// Prefilled into output slots so that a slot still holding these bits was not written. It must
// differ from the results the tests expect.
const double sentinel = -12345.678;

// The functions under test take int counts, so the vector size is narrowed in one place.
int size_of(const std::vector<double>& v)
{
    return static_cast<int>(v.size());
}

// ---- screening ----------------------------------------------------------

TEST(Screening, FailureTestOnSpecialValues)
{
    // Zero of either sign, negatives and NaN all fail a greater-than-zero test, while infinity
    // passes it. Among the first seven values that leaves 3, inf and 1e-300.
    std::vector<double> sample = {3, 0.0, -0.0, -2, nan_, inf, 1e-300, -inf, 4.9e-324};
    EXPECT_EQ(Dravik3MathFuncs::PositiveNumber(sample.data(), 7), 3);
    std::vector<double> out(9, sentinel);
    EXPECT_EQ(Dravik3MathFuncs::GetPositiveElement(sample.data(), 7, out.data()), 3);
    EXPECT_BITS_EQ(out[0], 3.0);
    EXPECT_BITS_EQ(out[1], inf);
    EXPECT_BITS_EQ(out[2], 1e-300);
    // Three values were found, so slots 3 to 8 must be untouched even though seven values were
    // read.
    for (int i = 3; i < 9; ++i)
        EXPECT_BITS_EQ(out[i], sentinel) << " at " << i;
    // The whole array: -inf is a suspension, the smallest subnormal a failure.
    EXPECT_EQ(Dravik3MathFuncs::PositiveNumber(sample.data(), 9), 4);
}

TEST(Screening, EmptyAndNegativeCountsReadAndWriteNothing)
{
    double out[2] = {sentinel, sentinel};
    // INT_MIN is written as a subtraction because 2147483648 does not fit in an int. Its negation
    // would have a wider type, and the list would no longer have a single element type.
    for (int n : {0, -1, -2147483647 - 1}) {
        // The null sample makes a read at a zero or negative count show up as a crash rather than
        // pass unnoticed.
        EXPECT_EQ(Dravik3MathFuncs::PositiveNumber(nullptr, n), 0);
        EXPECT_EQ(Dravik3MathFuncs::GetPositiveElement(nullptr, n, out), 0);
        EXPECT_BITS_EQ(out[0], sentinel);
    }
    std::vector<double> none = {-1, 0, nan_};
    EXPECT_EQ(Dravik3MathFuncs::PositiveNumber(none.data(), 3), 0);
    EXPECT_EQ(Dravik3MathFuncs::GetPositiveElement(none.data(), 3, out), 0);
    EXPECT_BITS_EQ(out[0], sentinel);
}

TEST(Screening, CompactsInPlace)
{
    // Input and output are the same array. The positives 2, 4, 5 and 7 move to slots 0 to 3, and
    // slots 4 to 6 keep their old 5, 0 and 7, because nothing is cleared behind the compacted
    // part.
    std::vector<double> sample = {-1, 2, -3, 4, 5, 0, 7};
    EXPECT_EQ(Dravik3MathFuncs::GetPositiveElement(sample.data(), 7, sample.data()), 4);
    std::vector<double> expected = {2, 4, 5, 7, 5, 0, 7};
    EXPECT_EQ(sample, expected);
}

// ---- least squares --------------------------------------------------------

struct LineCase {
    const char* name;
    std::vector<double> x, y;
    // With 2 the line is x = a + b y. With 1 it is y = a + b x, and the case with 7 expects the
    // same numbers as 1.
    int direction;
    double a, b, r; // NaN: expect NaN
    // Zero asks for identical bits instead of a distance. NaN expectations ignore it.
    double tolerance;
};

TEST(LeastSquares, LinesAndCorrelations)
{
    // For x = 1, 2, 3 and y = 2, 4, 7 the centred sums are Sxx = 2, Sxy = 5 and Syy = 38/3. Y on X
    // gives slope 5/2 and intercept 13/3 - 5 = -2/3. X on Y gives slope 5/(38/3) = 15/38 and
    // intercept 2 - (15/38)(13/3) = 11/38. A regressor without spread makes the slope 0/0, whereas
    // a flat response still has a line with slope 0 and only loses its correlation.
    const LineCase cases[] = {
        {"Y on X", {1, 2, 3}, {2, 4, 7}, 1, -2.0 / 3.0, 2.5, 0.993399, 1e-6},
        {"X on Y", {1, 2, 3}, {2, 4, 7}, 2, 11.0 / 38.0, 15.0 / 38.0, 0.993399, 1e-6},
        {"direction 7", {1, 2, 3}, {2, 4, 7}, 7, -2.0 / 3.0, 2.5, 0.993399, 1e-6},
        {"two points Y on X", {1, 2}, {3, 5}, 1, 1, 2, 0.9999999999999998, 0},
        {"two points X on Y", {1, 2}, {3, 5}, 2, -0.5, 0.5, 0.9999999999999998, 0},
        {"regressor without spread", {1, 1, 1}, {1, 2, 3}, 1, nan_, nan_, nan_, 0},
        {"response without spread", {1, 2, 3}, {5, 5, 5}, 1, 5, 0, nan_, 0},
        {"response without spread, X on Y", {1, 2, 3}, {5, 5, 5}, 2, nan_, nan_, nan_, 0},
        {"one pair", {4}, {2}, 1, nan_, nan_, nan_, 0},
        {"no pairs", {}, {}, 1, nan_, nan_, nan_, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        double a = sentinel, b = sentinel, r = sentinel;
        // Working on copies lets the end of the loop compare them with the case and show that the
        // call did not change its inputs.
        std::vector<double> x = c.x, y = c.y;
        Dravik3MathFuncs::calcLeastSquaresAndCorrelation(c.direction, x.data(), y.data(), size_of(x), &a, &b, &r);
        auto check = [&](double actual, double expected, const char* what) {
            // NaN equals nothing, itself included, so it needs a test of its own before a
            // comparison of values.
            if (std::isnan(expected))
                EXPECT_TRUE(std::isnan(actual)) << what << " = " << show(actual);
            else if (c.tolerance == 0)
                EXPECT_BITS_EQ(actual, expected) << " for " << what;
            else
                EXPECT_NEAR(actual, expected, c.tolerance) << what;
        };
        check(a, c.a, "intercept");
        check(b, c.b, "slope");
        check(r, c.r, "correlation");
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
}

TEST(LeastSquares, CorrelationIsTheSameBitsInBothDirections)
{
    // These points lie near a line but not on one. On an exact line the two directions would
    // describe the same line and the check would say less.
    std::vector<double> x = {0.3, 1.7, 2.2, 5.9, 6.1, 9.4}, y = {-1.2, -0.4, 0.25, 1.1, 1.3, 2.8};
    double a1, b1, r1, a2, b2, r2;
    Dravik3MathFuncs::calcLeastSquaresAndCorrelation(1, x.data(), y.data(), 6, &a1, &b1, &r1);
    Dravik3MathFuncs::calcLeastSquaresAndCorrelation(2, x.data(), y.data(), 6, &a2, &b2, &r2);
    // Correlation is symmetric in x and y, so swapping their roles may not change even the last
    // rounding. The slopes must differ, which shows that the second direction really took effect.
    EXPECT_BITS_EQ(r1, r2);
    EXPECT_NE(b1, b2);
}

TEST(LeastSquares, WritesSlopeThenInterceptThenCorrelation)
{
    std::vector<double> x = {1, 2, 3}, y = {2, 4, 7};
    // Passing one address for several outputs reveals the order of the writes, since only the last
    // value stored there survives. A host that shares slots depends on this order.
    double one = sentinel;
    Dravik3MathFuncs::calcLeastSquaresAndCorrelation(1, x.data(), y.data(), 3, &one, &one, &one);
    EXPECT_NEAR(one, 0.993399, 1e-6); // correlation written last
    double shared = sentinel, r = sentinel;
    Dravik3MathFuncs::calcLeastSquaresAndCorrelation(1, x.data(), y.data(), 3, &shared, &shared, &r);
    EXPECT_NEAR(shared, -2.0 / 3.0, 1e-15); // intercept after slope
}

TEST(LeastSquares, NegativeCountGivesNaNAndReadsNothing)
{
    double a = 0, b = 0, r = 0;
    // Null inputs with a negative count mean that the outputs have to be set without touching the
    // arrays. The slots start at 0, so a NaN must have been written.
    Dravik3MathFuncs::calcLeastSquaresAndCorrelation(1, nullptr, nullptr, -4, &a, &b, &r);
    EXPECT_TRUE(std::isnan(a));
    EXPECT_TRUE(std::isnan(b));
    EXPECT_TRUE(std::isnan(r));
}

// ---- median ranks ----------------------------------------------------------

struct RankCase {
    const char* name;
    // A value above zero is a failure. Zero, a negative value or NaN is a suspension, which gets
    // no rank but still counts as a unit.
    std::vector<double> sample;
    // One entry per failure in sample order, so it is shorter than the sample when there are
    // suspensions.
    std::vector<double> ranks;
    double tolerance;
};

TEST(MedianRanks, AdjustedRanksWithBenardsApproximation)
{
    // In the first case n = 7, and the failures 5 and 8 get order numbers 1 and 2. At 12 four
    // units remain, so the order grows by (8 - 2)/(1 + 4) = 1.2 to 3.2, and the rank is 2.9/7.4 =
    // 0.391892. At 20 two units remain, so it grows by (8 - 3.2)/3 = 1.6 to 4.8, and the rank is
    // 0.608108.
    const RankCase cases[] = {
        {"two suspensions",
         {5, 8, -9, 12, -15, 20, 31},
         {0.094595, 0.229730, 0.391892, 0.608108, 0.824324},
         5e-7},
        {"one early suspension", {10, -20, 30, 40}, {0.159091, 0.462121, 0.765152}, 5e-7},
        {"trailing suspension", {1, 2, -3}, {0.7 / 3.4, 0.5}, 1e-16},
        {"leading suspension", {-1, 2, 3}, {(4.0 / 3 - 0.3) / 3.4, (8.0 / 3 - 0.3) / 3.4}, 1e-15},
        {"NaN is a suspension", {nan_, 2}, {0.5}, 0},
        {"no suspensions", {1, 2, 3, 4}, {0.7 / 4.4, 1.7 / 4.4, 2.7 / 4.4, 3.7 / 4.4}, 0},
        {"only suspensions", {-1, 0, -0.0, nan_}, {}, 0},
        {"empty", {}, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> sample = c.sample;
        // Two slots more than the sample has units, so that a write past the end lands on a
        // sentinel the last loop checks.
        std::vector<double> out(sample.size() + 2, sentinel);
        Dravik3MathFuncs::calcBarnerdsRanks(sample.data(), size_of(sample), out.data());
        for (size_t k = 0; k < c.ranks.size(); ++k) {
            if (c.tolerance == 0)
                EXPECT_BITS_EQ(out[k], c.ranks[k]) << " rank " << k;
            else
                EXPECT_NEAR(out[k], c.ranks[k], c.tolerance) << "rank " << k;
            // The normal and log-normal fits pass ranks through the inverse normal, which has no
            // finite value at 0 or 1, so the bounds are strict.
            EXPECT_GT(out[k], 0.0);
            EXPECT_LT(out[k], 1.0);
        }
        for (size_t k = c.ranks.size(); k < out.size(); ++k)
            EXPECT_BITS_EQ(out[k], sentinel) << " past the ranks, at " << k;
        EXPECT_EQ(sample.size(), c.sample.size());
    }
}

TEST(MedianRanks, InPlaceGivesTheSameRanks)
{
    std::vector<double> sample = {5, 8, -9, 12, -15, 20, 31};
    std::vector<double> separate(7, sentinel);
    Dravik3MathFuncs::calcBarnerdsRanks(sample.data(), 7, separate.data());
    // Rank k belongs to a unit at index k or later, so a forward pass can overwrite the sample
    // without losing a value it has yet to read. The separate run has to come first, because this
    // call destroys the times.
    Dravik3MathFuncs::calcBarnerdsRanks(sample.data(), 7, sample.data());
    for (int k = 0; k < 5; ++k)
        EXPECT_BITS_EQ(sample[static_cast<size_t>(k)], separate[static_cast<size_t>(k)]) << " rank " << k;
    // Five failures give five ranks, so the last two slots still hold the original times.
    EXPECT_EQ(sample[5], 20);
    EXPECT_EQ(sample[6], 31);
}

// Before the first suspension every failure's adjusted rank is its order
// number, so the ranks are Benard's (i - 0.3) / (n + 0.4) of the order
// numbers i = 1, 2, ...; after it, each adjusted rank grows by Johnson's
// increment (n + 1 - previous) / (1 + units at or after the failure) (to
// 1e-12: the double recurrence rounds at every step).
TEST(MedianRanks, OrderNumbersUpToTheFirstSuspensionJohnsonsIncrementsAfter)
{
    for (int n : {1, 2, 3, 17, 256, 1000, 65537}) {
        // The value -1 stands for no suspension. The others put the first one at the start, near
        // the start, in the middle and at the last unit.
        for (int first_suspension : {-1, 0, 1, n / 2, n - 1}) {
            // For n = 1 the index 1 lies outside the sample.
            if (first_suspension >= n)
                continue;
            SCOPED_TRACE(testing::Message() << "n " << n << ", first suspension at " << first_suspension);
            std::vector<double> sample(static_cast<size_t>(n));
            for (int j = 0; j < n; ++j)
                sample[static_cast<size_t>(j)] = 1.0 + j;
            // Suspends every seventh unit from the first one on. The test j >= 0 skips the loop
            // when there is none.
            for (int j = first_suspension; j >= 0 && j < n; j += 7)
                sample[static_cast<size_t>(j)] = -sample[static_cast<size_t>(j)];
            std::vector<double> ranks(static_cast<size_t>(n), sentinel);
            Dravik3MathFuncs::calcBarnerdsRanks(sample.data(), n, ranks.data());
            // The number of failures ahead of the first suspension, which is also the order number
            // the increments start from.
            int before = first_suspension < 0 ? n : first_suspension;
            for (int k = 0; k < before; ++k)
                ASSERT_EQ(bits(ranks[static_cast<size_t>(k)]), bits((static_cast<double>(k + 1) - 0.3) / (n + 0.4)))
                    << " rank " << k;
            long double adjusted = before;
            int k = before;
            for (int j = before; j < n; ++j) {
                if (sample[static_cast<size_t>(j)] <= 0)
                    continue;
                // Since j counts from 0, n - j units are at or after it. With n = 4 and a
                // suspension at index 1, the failure at index 2 grows the order by (5 - 1)/(1 + 2)
                // = 4/3 to 7/3, and its rank is (7/3 - 0.3)/4.4 = 0.462121.
                adjusted += (n + 1.0L - adjusted) / (1.0L + (n - j));
                double expected = static_cast<double>((adjusted - 0.3L) / (n + 0.4L));
                ASSERT_NEAR(ranks[static_cast<size_t>(k)], expected, 1e-12) << " rank " << k;
                ++k;
            }
        }
    }
}

// The order-number shortcut rests on exact integer arithmetic: for n up to
// 2^27 the recurrence's ((n - j) * j + n + 1) / (n - j + 1) is j + 1 in
// doubles, at the largest products (j near n / 2) and at both ends.
TEST(MedianRanks, RecurrenceOfACompleteSampleIsExactUpTo2To27)
{
    const double n = 134217728.0; // 2^27
    for (double j : {0.0, 1.0, 2.0, n / 2 - 1, n / 2, n / 2 + 1, n / 2 + 12345, n - 2, n - 1}) {
        // The numerator factors as (j + 1)(n - j + 1), so the quotient is exactly j + 1. At j =
        // n/2 the product is 2^52, and adding n + 1 stays below 2^53, where doubles still hold
        // every integer.
        double reverse = n - j;
        EXPECT_EQ((reverse * j + n + 1.0) / (reverse + 1.0), j + 1.0) << " at j = " << show(j);
    }
}

// ---- rank-regression fits --------------------------------------------------

using FitFunction = void (*)(int, double* const, int, double* const, double*, double*, double*);

struct FitCase {
    const char* name;
    FitFunction fit;
    int code; // for fitDistribution
    int direction;
    // The expected figures are text because agrees_to_digits takes them in that form. They are
    // mean and deviation for the normal and log-normal fits, scale and shape for Weibull.
    const char* first;
    const char* second;
    const char* r;
};

TEST(Fits, PublishedSampleToSixDigits)
{
    const FitCase cases[] = {
        {"normal on Y", Dravik3MathFuncs::NormalRRFit, 1, 1, "28.8857", "17.9768", "0.986970"},
        {"normal on X", Dravik3MathFuncs::NormalRRFit, 1, 2, "28.8283", "17.5114", "0.986970"},
        {"Weibull on Y", Dravik3MathFuncs::WeibullRRFit, 2, 1, "35.3320", "1.42889", "0.977974"},
        {"Weibull on X", Dravik3MathFuncs::WeibullRRFit, 2, 2, "34.6703", "1.49398", "0.977974"},
        {"log-normal on Y", Dravik3MathFuncs::LogNormalRRFit, 3, 1, "37.9217", "41.5946", "0.956166"},
        {"log-normal on X", Dravik3MathFuncs::LogNormalRRFit, 3, 2, "35.2087", "34.0489", "0.956166"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> sample = {10, -20, 30, 40};
        // Four units but three failures: the last slot keeps the sentinel. A fit must therefore
        // pair the k-th failure with the k-th rank, not go by sample index, or it would read that
        // slot.
        std::vector<double> ranks(4, sentinel);
        Dravik3MathFuncs::calcBarnerdsRanks(sample.data(), 4, ranks.data());
        double p1 = sentinel, p2 = sentinel, r = sentinel;
        c.fit(c.direction, sample.data(), 4, ranks.data(), &p1, &p2, &r);
        EXPECT_TRUE(agrees_to_digits(p1, c.first, 6));
        EXPECT_TRUE(agrees_to_digits(p2, c.second, 6));
        EXPECT_TRUE(agrees_to_digits(r, c.r, 6));

        // The general entry computes the same ranks and gives the same bits.
        double q1 = sentinel, q2 = sentinel, q3 = sentinel, unused = sentinel;
        // Here the direction comes after the three results, unlike in the separate fits, where it
        // is the first argument. The last pointer is not written for these codes.
        Dravik3MathFuncs::fitDistribution(sample.data(), 4, c.code, &q1, &q2, &q3, c.direction, &unused);
        EXPECT_BITS_EQ(q1, p1);
        EXPECT_BITS_EQ(q2, p2);
        EXPECT_BITS_EQ(q3, r);
        EXPECT_BITS_EQ(unused, sentinel);

        // Any other direction is taken as 1 by every fit.
        double d1, d2, d3, e1, e2, e3;
        c.fit(1, sample.data(), 4, ranks.data(), &d1, &d2, &d3);
        c.fit(5, sample.data(), 4, ranks.data(), &e1, &e2, &e3);
        EXPECT_BITS_EQ(e1, d1);
        EXPECT_BITS_EQ(e2, d2);
        EXPECT_BITS_EQ(e3, d3);
        std::vector<double> expected = {10, -20, 30, 40};
        EXPECT_EQ(sample, expected);
    }
}

TEST(Fits, LogNormalFitReturnsTheMomentsOfTheTime)
{
    // mu = 3.24059 and sigma = 0.888741 on the log scale give the first two slots.
    std::vector<double> sample = {10, -20, 30, 40}, ranks(4);
    Dravik3MathFuncs::calcBarnerdsRanks(sample.data(), 4, ranks.data());
    double mean, deviation, r, mu, sigma, rn;
    Dravik3MathFuncs::LogNormalRRFit(1, sample.data(), 4, ranks.data(), &mean, &deviation, &r);
    // The suspension stays negative so that it is still skipped. The other times are above 1, so
    // their logarithms are positive and still count as failures; a time of 1 or less would turn
    // into a suspension here.
    std::vector<double> logs = {std::log(10.0), -20, std::log(30.0), std::log(40.0)};
    Dravik3MathFuncs::NormalRRFit(1, logs.data(), 4, ranks.data(), &mu, &sigma, &rn);
    EXPECT_TRUE(agrees_to_digits(mu, "3.24059", 6));
    EXPECT_TRUE(agrees_to_digits(sigma, "0.888741", 6));
    // With the figures above, the exponent is 3.24059 + 0.39493 = 3.63552 and the mean is about
    // 37.92. The tolerance is relative to the mean.
    EXPECT_NEAR(mean, std::exp(mu + sigma * sigma / 2), 1e-12 * mean);
}

TEST(Fits, WeibullMatchesPublishedRankRegressionOnY)
{
    // Ten failures, no suspensions; the reference figures are those
    // published for this sample by rank-regression tools (on Y).
    std::vector<double> sample = {25, 43, 53, 65, 76, 86, 95, 115, 132, 150};
    double scale, shape, r, unused = 0;
    Dravik3MathFuncs::fitDistribution(sample.data(), 10, 2, &scale, &shape, &r, 1, &unused);
    // The scale comes back first and the shape second, so swapping the two would fail here.
    EXPECT_TRUE(agrees_to_digits(scale, "96.37348533880761", 13));
    EXPECT_TRUE(agrees_to_digits(shape, "2.02739072618974", 13));
}

TEST(Fits, UnknownDistributionCodesLeaveTheSlotsAlone)
{
    std::vector<double> sample = {10, -20, 30, 40};
    for (int code : {0, 4, -1, 99}) {
        // Four different starting values show a write to any slot and also an exchange between two
        // of them.
        double a = 1.5, b = 2.5, c = 3.5, unused = 4.5;
        Dravik3MathFuncs::fitDistribution(sample.data(), 4, code, &a, &b, &c, 1, &unused);
        EXPECT_EQ(a, 1.5) << code;
        EXPECT_EQ(b, 2.5) << code;
        EXPECT_EQ(c, 3.5) << code;
        EXPECT_EQ(unused, 4.5) << code;
    }
}

TEST(Fits, DegenerateSamplesGiveNaNOrAUnitCorrelation)
{
    for (int code : {1, 2, 3}) {
        // No failures, no units, and a single failure. One point fixes no line, so it gives NaN
        // just as an empty sample does.
        for (auto sample : {std::vector<double>{-1, -2, 0}, std::vector<double>{}, std::vector<double>{-1, 7, -3}}) {
            double a = 0, b = 0, r = 0, unused = 0;
            Dravik3MathFuncs::fitDistribution(sample.data(), size_of(sample), code, &a, &b, &r, 1, &unused);
            EXPECT_TRUE(std::isnan(a)) << code;
            EXPECT_TRUE(std::isnan(b)) << code;
            EXPECT_TRUE(std::isnan(r)) << code;
        }
        std::vector<double> two = {3, -4, 9};
        for (int direction : {1, 2}) {
            double a, b, r, unused = 0;
            Dravik3MathFuncs::fitDistribution(two.data(), 3, code, &a, &b, &r, direction, &unused);
            // A line through two points fits them exactly, so the correlation is 1 apart from
            // rounding, which can leave it at 0.9999999999999998.
            EXPECT_NEAR(std::fabs(r), 1.0, 1e-15) << code;
        }
    }
}

TEST(Fits, CallerRankOutsideTheOpenIntervalIsADomainErrorAndWritesNothing)
{
    std::vector<double> sample = {10, 20, 30};
    for (double bad : {0.0, 1.0, -0.5, 1.5}) {
        for (FitFunction fit : {Dravik3MathFuncs::NormalRRFit, Dravik3MathFuncs::LogNormalRRFit}) {
            // The bad rank sits between two good ones, so it is met after some work has been done,
            // and the outputs must still be untouched.
            std::vector<double> ranks = {0.2, bad, 0.8};
            double a = sentinel, b = sentinel, r = sentinel;
            Outcome o = run_as_host([&] { fit(1, sample.data(), 3, ranks.data(), &a, &b, &r); });
            expect_domain_error(o, "bad p in Normaldist", "erf.cpp");
            EXPECT_BITS_EQ(a, sentinel);
            EXPECT_BITS_EQ(b, sentinel);
            EXPECT_BITS_EQ(r, sentinel);
        }
        // The Weibull axis takes no inverse normal: no report, IEEE values.
        std::vector<double> ranks = {0.2, bad, 0.8};
        double a, b, r;
        // Only the return and the empty output are checked. The three results are left unjudged
        // because they depend on the bad rank.
        Outcome o = run_as_host([&] { Dravik3MathFuncs::WeibullRRFit(1, sample.data(), 3, ranks.data(), &a, &b, &r); });
        EXPECT_EQ(o.kind, Outcome::Kind::returned);
        EXPECT_EQ(o.out, "");
    }
}

// ---- growth fit ---------------------------------------------------------------

struct GrowthCase {
    const char* name;
    std::vector<double> times; // x_1..x_n
    // The four figures are tied: lambda is 1 / first and beta is 1 - slope, as in 1 / 2.033325 =
    // 0.491805 and 1 - 0.469891 = 0.530109.
    double first, slope, lambda, beta;
    double tolerance;
};

std::vector<double> power_law_times(double lambda, double beta, int n)
{
    std::vector<double> x;
    double previous = 0;
    for (int i = 1; i <= n; ++i) {
        // Solves lambda * T^beta = i for the cumulative time of failure i, and the differences are
        // what the fit takes. With lambda 1 and beta 0.5 the cumulative times are 1, 4, 9, 16 and
        // the differences 1, 3, 5, 7, which is the square-root case. Such times lie exactly on the
        // Duane line.
        double T = std::pow(i / lambda, 1 / beta);
        x.push_back(T - previous);
        previous = T;
    }
    return x;
}

TEST(Growth, DuaneLineAndPowerLaw)
{
    const GrowthCase cases[] = {
        {"square-root law", {1, 3, 5, 7}, 1, 0.5, 1, 0.5, 1e-12},
        {"2 i^2", {2, 6, 10, 14}, std::sqrt(2.0), 0.5, 1 / std::sqrt(2.0), 0.5, 1e-12},
        {"eight times", {5, 8, 12, 20, 25, 40, 55, 70}, 2.033325, 0.469891, 0.491805, 0.530109, 5e-7},
        {"power law 0.5 T^0.6", power_law_times(0.5, 0.6, 10), 2, 0.4, 0.5, 0.6, 1e-12},
        {"equal times", {7.5, 7.5, 7.5, 7.5, 7.5}, 7.5, 0, 1 / 7.5, 1, 1e-12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fit reads its times from index 1, so a filler goes in front and the count passed
        // leaves it out.
        std::vector<double> x = {sentinel};
        x.insert(x.end(), c.times.begin(), c.times.end());
        double first, slope, lambda, beta;
        Dravik3MathFuncs::RGrowthFit(x.data(), static_cast<int>(c.times.size()), &first, &slope, &lambda, &beta);
        EXPECT_NEAR(first, c.first, c.tolerance);
        EXPECT_NEAR(slope, c.slope, c.tolerance);
        EXPECT_NEAR(lambda, c.lambda, c.tolerance);
        EXPECT_NEAR(beta, c.beta, c.tolerance);
    }
}

TEST(Growth, PublishedDuaneExample)
{
    // Cumulative failure times of a published Duane/Crow-AMSAA example;
    // the fit takes the times between failures.
    const double cumulative[] = {2.7,   10.3,  12.5,  30.6,  57,    61.3,  80,    109.5, 125,   128.6, 143.8,
                                 167.9, 229.2, 296.7, 320.6, 328.2, 366.2, 396.7, 421.1, 438.2, 501.2, 620};
    std::vector<double> x = {0};
    double previous = 0;
    for (double T : cumulative) {
        x.push_back(T - previous);
        previous = T;
    }
    double first, slope, lambda, beta;
    Dravik3MathFuncs::RGrowthFit(x.data(), 22, &first, &slope, &lambda, &beta);
    EXPECT_TRUE(agrees_to_digits(lambda, "0.57338", 5));
    EXPECT_TRUE(agrees_to_digits(slope, "0.42531", 5));
    EXPECT_TRUE(agrees_to_digits(beta, "0.57469", 5));
}

TEST(Growth, DegenerateInputsGiveNaN)
{
    struct Case {
        const char* name;
        std::vector<double> x; // element 0 included
    } cases[] = {
        {"n = 1", {0, 5}},
        {"zero first time", {0, 0, 3, 4}},
        {"negative cumulative time", {0, 2, -5, 4}},
    };
    for (const auto& c : cases) {
        std::vector<double> x = c.x;
        double o[4] = {1, 2, 3, 4};
        // The count is one less than the vector size because element 0 is not a failure.
        Dravik3MathFuncs::RGrowthFit(x.data(), static_cast<int>(x.size()) - 1, &o[0], &o[1], &o[2], &o[3]);
        for (double v : o)
            EXPECT_TRUE(std::isnan(v)) << c.name;
    }
    // n = 0: NaN everywhere, and neither element 0 nor element 1 is read
    // (a sanitizer build catches a read past this one-element array).
    double only = sentinel;
    double o[4] = {1, 2, 3, 4};
    Dravik3MathFuncs::RGrowthFit(&only, 0, &o[0], &o[1], &o[2], &o[3]);
    for (double v : o)
        EXPECT_TRUE(std::isnan(v));
}

TEST(Growth, ElementZeroHasNoEffect)
{
    std::vector<double> x = {0, 5, 8, 12, 20};
    double a[4], b[4];
    Dravik3MathFuncs::RGrowthFit(x.data(), 4, &a[0], &a[1], &a[2], &a[3]);
    // NaN spreads through arithmetic, so equal bits in all four results show that element 0 does
    // not enter the calculation.
    x[0] = nan_;
    Dravik3MathFuncs::RGrowthFit(x.data(), 4, &b[0], &b[1], &b[2], &b[3]);
    for (int i = 0; i < 4; ++i)
        EXPECT_BITS_EQ(a[i], b[i]);
}

// ---- method rule -------------------------------------------------------------

struct SelectCase {
    int p, q;
    double u, v, w;
    int expected;
};

TEST(Select, DecisionTable)
{
    const int int_min = std::numeric_limits<int>::min(), int_max = std::numeric_limits<int>::max();
    // The outcome depends on p - q: the pairs 2, 0 and 5, 3 both differ by 2 and expect 1. Code 2
    // goes with differences of 21 or more and u strictly above both v and w. Where v and w decide,
    // a tie gives 4, and a NaN in either makes the comparison fail and gives 5.
    const SelectCase cases[] = {
        {2, 0, 0.9, 0.1, 0.1, 1},          {5, 3, 9, 1, 1, 1},
        {3, 0, 0.9, 0.1, 0.1, 3},          {6, 0, 0.9, 0.1, 0.1, 3},
        {20, 0, 0.99, 0.98, 0.97, 4},      {21, 0, 0.99, 0.98, 0.97, 2},
        {24, 3, 0.99, 0.98, 0.97, 2},      {30, 0, 0.9, 0.9, 0.8, 4},
        {30, 0, 0.9, 0.8, 0.9, 5},         {10, 0, 0.1, 0.5, 0.5, 4},
        {10, 0, 0.1, 0.4, 0.5, 5},         {10, 0, 0.1, nan_, 0.5, 5},
        {10, 0, 0.1, 0.5, nan_, 5},        {30, 0, nan_, 0.5, 0.4, 4},
        {30, 0, nan_, 0.4, 0.5, 5},        {30, 0, 0.9, nan_, 0.1, 5},
        {0, 5, 0.9, 0.1, 0.1, 1},          {-100, 100, 0.9, 0.1, 0.1, 1},
        // wrap-around: INT_MAX - (-1) is INT_MIN, INT_MIN - 1 is INT_MAX
        {int_max, -1, 0.9, 0.1, 0.1, 1},   {int_min, 1, 0.9, 0.1, 0.1, 2},
        {int_min, int_max, 0.9, 0.1, 0.1, 1}, {int_max, int_min, 0.1, 0.1, 0.1, 1},
    };
    // The message spells out the arguments because these cases carry no names.
    for (const auto& c : cases)
        EXPECT_EQ(Dravik3MathFuncs::Select(c.p, c.q, c.u, c.v, c.w), c.expected)
            << "Select(" << c.p << ", " << c.q << ", " << c.u << ", " << c.v << ", " << c.w << ")";
}

} // namespace
