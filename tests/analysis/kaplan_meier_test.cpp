// The Kaplan-Meier estimate against R's survfit (tests/reference/life/km.tsv,
// made by make_reference.R beside it).
#include "reference_files.h"

#include "dravik3/error.h"
#include "dravik3/fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <utility>

namespace {

// R prints 15 significant digits.
void expect_close(double expected, double actual, const std::string& what) {
    // The tolerance is relative above 1 and absolute below it: 1.5e-11 for a time of 150, but
    // 1e-13 for a reliability of 0.8.
    EXPECT_NEAR(actual, expected, 1e-13 * std::max(1.0, std::fabs(expected))) << what;
}

TEST(KaplanMeier, AgreesWithSurvfit) {
    const auto rows = reference::table("km.tsv");
    // The pairs keep the table's own text, so the rows of a case are found again by exact string
    // comparison, with no rounding of the level.
    std::set<std::pair<std::string, std::string>> cases;
    for (const auto& row : rows) cases.emplace(row.at("dataset"), row.at("level"));
    // Guards against an empty or shortened table, with which the loops below would pass without
    // comparing much.
    ASSERT_GE(cases.size(), 4u);
    for (const auto& c : cases) {
        const auto steps = dravik3::kaplan_meier(reference::dataset(c.first), reference::number(c.second));
        // Counts the steps used so far. The table's rows for one case must therefore come in the
        // order of the returned steps. The check before each access catches too few steps, and the
        // one after the loop catches too many.
        std::size_t k = 0;
        for (const auto& row : rows) {
            if (row.at("dataset") != c.first || row.at("level") != c.second) continue;
            ASSERT_LT(k, steps.size()) << c.first;
            const auto& s = steps[k++];
            const std::string what = c.first + " level " + c.second + " t " + row.at("time");
            expect_close(reference::number(row.at("time")), s.time, what);
            EXPECT_EQ(std::stoll(row.at("at_risk")), s.at_risk) << what;
            EXPECT_EQ(std::stoll(row.at("failed")), s.failed) << what;
            expect_close(reference::number(row.at("reliability")), s.reliability, what);
            const double se = reference::number(row.at("se"));
            // survfit leaves the standard error undefined where R = 0; ours is 0.
            expect_close(std::isnan(se) ? 0.0 : se, s.greenwood_se, what + " se");
            expect_close(reference::number(row.at("lower")), s.bounds.lower, what + " lower");
            expect_close(reference::number(row.at("upper")), s.bounds.upper, what + " upper");
        }
        EXPECT_EQ(k, steps.size()) << c.first;
    }
}

// Suspensions at a failure time stay at risk at it; given in any order.
TEST(KaplanMeier, SuspensionsAtAFailureTimeAreAtRisk) {
    dravik3::LifeData data;
    data.add_suspension(3.0);
    data.add_failure(3.0, 2);
    data.add_failure(1.0);
    data.add_suspension(5.0);
    // Five units are at risk at time 1 and one fails, leaving 0.8. At time 3 four are at risk,
    // including the one suspended then, and two fail, leaving 0.8 * 0.5 = 0.4. Taking the
    // suspension out first would give 2 of 3 instead. The suspension at 5 makes no step.
    const auto steps = dravik3::kaplan_meier(data);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].at_risk, 5);
    EXPECT_EQ(steps[1].at_risk, 4);
    EXPECT_EQ(steps[1].failed, 2);
    EXPECT_DOUBLE_EQ(steps[1].reliability, 0.8 * 0.5);
}

TEST(KaplanMeier, RejectsWhatItCannotEstimate) {
    struct Case {
        const char* what;
        dravik3::LifeData data;
        double level;
        const char* message;
        dravik3::ErrorCode code;
    };
    // The interval and left-censored sets each hold an exact failure as well, so they are refused
    // for their censoring and not for having no failure.
    dravik3::LifeData interval;
    interval.add_failure(2.0);
    interval.add_interval(1.0, 3.0);
    dravik3::LifeData left;
    left.add_failure(2.0);
    left.add_left_censored(3.0);
    dravik3::LifeData suspended;
    suspended.add_suspension(2.0, 4);
    dravik3::LifeData good;
    good.add_failure(2.0);
    const Case cases[] = {
        {"interval", interval, 0.9, "exact failures and suspensions only", dravik3::ErrorCode::censoring_not_supported},
        {"left", left, 0.9, "exact failures and suspensions only", dravik3::ErrorCode::censoring_not_supported},
        {"all suspended", suspended, 0.9, "at least one failure", dravik3::ErrorCode::all_suspended},
        {"empty", dravik3::LifeData{}, 0.9, "at least one failure", dravik3::ErrorCode::all_suspended},
    };
    for (const auto& c : cases) {
        // Caught by hand rather than with EXPECT_THROW, because both the message and the code are
        // examined.
        try {
            dravik3::kaplan_meier(c.data, c.level);
            ADD_FAILURE() << c.what;
        } catch (const dravik3::InvalidData& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
            // The reason as data, as the C interface and Python report it.
            EXPECT_EQ(e.code(), c.code) << c.what;
        }
    }
    // Both ends are excluded. NaN is listed because it compares false with everything, so a test
    // for level <= 0 or level >= 1 alone would let it through.
    for (double level : {0.0, 1.0, -0.5, std::nan("")}) {
        try {
            dravik3::kaplan_meier(good, level);
            ADD_FAILURE() << level;
        } catch (const dravik3::InvalidArgument& e) {
            EXPECT_EQ(e.code(), dravik3::ErrorCode::level_out_of_range) << level;
        }
    }
}

} // namespace
