// Median ranks and the beta-binomial bounds at them against R
// (tests/reference/life/ranks.tsv, made by make_reference.R beside it).
#include "reference_files.h"

#include "beta_binomial.h"

#include "dravik3/error.h"
#include "dravik3/fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

namespace {

// Checks median ranks and beta-binomial bounds against a reference table, then against small
// hand-worked samples and arguments that must be refused. Rows are grouped by data set name, and
// each group is compared with what the library computes for that data set. The bounds are fed the
// adjusted rank from the table, not one derived from median_ranks, so an error in the ranks cannot
// hide or cause one in the bounds. Tolerances are relative, with a floor of 1e-300 that makes an
// expected 0 practically exact.
void expect_close(double expected, double actual, double rel, const std::string& what) {
    EXPECT_NEAR(actual, expected, rel * std::max(1e-300, std::fabs(expected))) << what;
}

// The sample size of the bounds is in units: an observation with a count of 3 weighs 3, so the
// number of observations would be too small.
std::int64_t units_of(const dravik3::LifeData& data) {
    std::int64_t n = 0;
    for (const auto& o : data.observations()) n += o.count;
    return n;
}

TEST(MedianRanks, AgreeWithR) {
    const auto rows = reference::table("ranks.tsv");
    std::set<std::string> names;
    for (const auto& row : rows) names.insert(row.at("dataset"));
    // An empty table would otherwise pass, since the loops below would have nothing to compare.
    ASSERT_GE(names.size(), 3u);
    for (const auto& name : names) {
        const auto ranks = dravik3::median_ranks(reference::dataset(name));
        std::size_t k = 0;
        for (const auto& row : rows) {
            if (row.at("dataset") != name) continue;
            ASSERT_LT(k, ranks.size()) << name;
            // The rows of one data set are matched to the ranks by position, so both must list the
            // times in the same order. The check before this keeps k in range when the table has
            // more rows, and the one after the loop catches ranks left over.
            const auto& r = ranks[k++];
            const std::string what = name + " t " + row.at("time");
            expect_close(reference::number(row.at("time")), r.time, 1e-14, what);
            EXPECT_EQ(std::stoll(row.at("count")), r.count) << what;
            expect_close(reference::number(row.at("median_rank")), r.median_rank, 1e-13, what);
        }
        EXPECT_EQ(k, ranks.size()) << name;
    }
}

// The bounds at the adjusted rank of the last failure at each time, against
// qbeta, given to 15 digits.
TEST(BetaBinomialBounds, AgreeWithQbeta) {
    const auto rows = reference::table("ranks.tsv");
    std::set<std::string> names;
    for (const auto& row : rows) names.insert(row.at("dataset"));
    for (const auto& name : names) {
        const double n = static_cast<double>(units_of(reference::dataset(name)));
        for (const auto& row : rows) {
            if (row.at("dataset") != name) continue;
            // The adjusted rank need not be whole: suspensions give values such as 4.5, so it is
            // read and passed on as a double.
            const double rank = reference::number(row.at("adjusted_rank"));
            const std::string what = name + " rank " + row.at("adjusted_rank");
            const auto two = dravik3::detail::beta_binomial_bounds(rank, n, 0.90, dravik3::Sides::two_sided);
            expect_close(reference::number(row.at("lower90")), two.lower, 1e-12, what);
            expect_close(reference::number(row.at("upper90")), two.upper, 1e-12, what);
            const auto lo = dravik3::detail::beta_binomial_bounds(rank, n, 0.95, dravik3::Sides::lower);
            expect_close(reference::number(row.at("lower95_one_sided")), lo.lower, 1e-12, what);
            // A one-sided bound leaves its other end at the limit of a probability, exactly 1 here
            // and exactly 0 for the upper bound, so no tolerance is used.
            EXPECT_EQ(lo.upper, 1.0) << what;
            const auto up = dravik3::detail::beta_binomial_bounds(rank, n, 0.95, dravik3::Sides::upper);
            EXPECT_EQ(up.lower, 0.0) << what;
            expect_close(reference::number(row.at("upper95_one_sided")), up.upper, 1e-12, what);
        }
    }
}

TEST(BetaBinomialBounds, RejectOutOfRangeArguments) {
    struct Case {
        double rank, n, level;
    };
    // In order: a rank below 1, a rank above n, n below 1, the two ends of the level, which are
    // both excluded, a NaN rank and an infinite n. NaN needs its own case because it compares
    // false with everything, so a plain range test can let it through.
    const Case cases[] = {{0.5, 10, 0.9}, {11, 10, 0.9}, {1, 0.5, 0.9}, {1, 10, 0.0},
                          {1, 10, 1.0},  {std::nan(""), 10, 0.9}, {1, HUGE_VAL, 0.9}};
    for (const auto& c : cases) {
        EXPECT_THROW(dravik3::detail::beta_binomial_bounds(c.rank, c.n, c.level, dravik3::Sides::two_sided),
                     dravik3::InvalidArgument)
            << c.rank << " " << c.n << " " << c.level;
    }
}

// A failure and a suspension at the same time: the failure is ranked first,
// whatever order they were added in; counts expand to units.
TEST(MedianRanks, FailureBeforeSuspensionAtTheSameTime) {
    dravik3::LifeData data;
    data.add_suspension(2.0);
    data.add_failure(3.0);
    data.add_failure(2.0);
    data.add_failure(1.0, 2);
    const auto ranks = dravik3::median_ranks(data);
    ASSERT_EQ(ranks.size(), 3u);
    // Five units: ranks 1, 2 at t = 1, 3 at t = 2, then after the suspension
    // 3 + (6 - 3) / (1 + 1) = 4.5 at t = 3.
    EXPECT_EQ(ranks[0].count, 2);
    EXPECT_NEAR(ranks[0].median_rank, (2 - 0.3) / 5.4, 1e-15);
    // This value shows the order at t = 2. Were the suspension taken first, the failure would get
    // rank 2 + (6 - 2) / (1 + 2) = 3.33 and a median rank of about 0.56, not 0.5.
    EXPECT_NEAR(ranks[1].median_rank, (3 - 0.3) / 5.4, 1e-15);
    EXPECT_NEAR(ranks[2].median_rank, (4.5 - 0.3) / 5.4, 1e-15);
}

TEST(MedianRanks, RejectWhatTheyCannotRank) {
    dravik3::LifeData interval;
    interval.add_failure(2.0);
    interval.add_interval(1.0, 3.0);
    dravik3::LifeData suspended;
    suspended.add_suspension(2.0, 3);
    // The data sets are filled outside the try block, so adding a failure at 0 or only suspensions
    // must succeed; the refusal has to come from median_ranks. The cases hold pointers to these
    // locals, which outlive the loop.
    dravik3::LifeData at_zero;
    at_zero.add_failure(0.0);
    at_zero.add_failure(1.0);
    struct Case {
        const char* what;
        const dravik3::LifeData* data;
        const char* message;
    };
    const Case cases[] = {{"interval", &interval, "exact failures and suspensions only"},
                          {"all suspended", &suspended, "at least one failure"},
                          {"failure at 0", &at_zero, "failure times above 0"}};
    for (const auto& c : cases) {
        try {
            dravik3::median_ranks(*c.data);
            ADD_FAILURE() << c.what;
        } catch (const dravik3::InvalidData& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
        }
    }
}

} // namespace
