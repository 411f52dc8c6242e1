// Turnbull's estimate and the Nelson-Aalen cumulative hazard against R
// (tests/reference/nonparametric, made by make_reference.R there), against
// the Kaplan-Meier estimate where they must agree with it, and their
// refusals.
#include "reference_files.h"

#include "dravik3/error.h"
#include "dravik3/fit.h"
#include "dravik3/nonparametric.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

const double inf = std::numeric_limits<double>::infinity();

std::vector<reference::Row> rows_of(const std::string& file, const std::string& column, const std::string& value)
{
    std::vector<reference::Row> out;
    for (const auto& row : reference::table(file))
        if (row.at(column) == value)
            out.push_back(row);
    return out;
}

std::vector<reference::Row> turnbull_rows(const std::string& dataset, bool survfit)
{
    std::vector<reference::Row> out;
    for (const auto& row : rows_of("nonparametric/turnbull.tsv", "dataset", dataset))
        if ((row.at("method") == "survfit") == survfit)
            out.push_back(row);
    return out;
}

// ---- Turnbull's estimate ----------------------------------------------------

// Exact maxima: closed forms, the isotonic regression of current-status
// data, and R's own iteration run to 1e-15 and checked by the Kuhn-Tucker
// conditions. The iteration here stops at the first step that moves no mass
// by more than the tolerance; where the likelihood is nearly flat (turbine:
// the masses of (42, 46] and (46, inf)) the masses are then still some
// thousand steps' changes from the maximum: within 1e-8 at the default
// 1e-12, within 1e-11 at 1e-15.
TEST(Turnbull, AgreesWithTheMaximumFoundInR)
{
    struct Accuracy {
        double tolerance, within;
    };
    for (const Accuracy& a : {Accuracy{1e-12, 1e-8}, Accuracy{1e-15, 1e-11}}) {
        dravik3::TurnbullOptions options;
        options.tolerance = a.tolerance;
        for (const char* name : {"nonparametric/hand", "nonparametric/cracks", "nonparametric/turbine",
                                 "life/salinity", "life/smokedfish"}) {
            const std::string dataset = std::string(name).substr(std::string(name).find('/') + 1);
            const auto rows = turnbull_rows(dataset, false);
            ASSERT_FALSE(rows.empty()) << dataset;
            const dravik3::TurnbullEstimate e = dravik3::turnbull(reference::dataset(name), options);
            ASSERT_EQ(e.intervals.size(), rows.size()) << dataset;
            for (std::size_t j = 0; j < rows.size(); ++j) {
                const auto& got = e.intervals[j];
                const std::string what = dataset + " interval " + std::to_string(j) + " at " + std::to_string(a.tolerance);
                EXPECT_EQ(got.lower, reference::number(rows[j].at("lower"))) << what;
                EXPECT_EQ(got.upper, rows[j].at("upper") == "Inf" ? inf : reference::number(rows[j].at("upper")))
                    << what;
                EXPECT_NEAR(got.mass, reference::number(rows[j].at("mass")), a.within) << what;
                EXPECT_NEAR(got.survival, reference::number(rows[j].at("survival")), a.within) << what;
            }
            EXPECT_EQ(e.intervals.back().survival, 0.0) << dataset;
            const double loglik = reference::number(rows.front().at("loglik"));
            EXPECT_NEAR(e.log_likelihood, loglik, 1e-12 * std::fabs(loglik)) << dataset;
            EXPECT_LE(e.largest_change, a.tolerance) << dataset;
            EXPECT_GE(e.iterations, 1) << dataset;
        }
    }
}

// survfit finds the same innermost intervals; it stops its own iteration at
// a change of 5e-5, and lies up to 3e-4 from the maximum (turbine).
TEST(Turnbull, AgreesWithSurvfit)
{
    for (const char* name : {"nonparametric/hand", "nonparametric/cracks", "nonparametric/turbine", "life/salinity",
                             "life/smokedfish"}) {
        const std::string dataset = std::string(name).substr(std::string(name).find('/') + 1);
        const auto rows = turnbull_rows(dataset, true);
        const dravik3::TurnbullEstimate e = dravik3::turnbull(reference::dataset(name));
        std::size_t k = 0;
        for (const auto& got : e.intervals) {
            if (std::isinf(got.upper))
                continue;
            ASSERT_LT(k, rows.size()) << dataset;
            EXPECT_EQ(got.lower, reference::number(rows[k].at("lower"))) << dataset;
            EXPECT_EQ(got.upper, reference::number(rows[k].at("upper"))) << dataset;
            EXPECT_NEAR(got.survival, reference::number(rows[k].at("survival")), 1e-3) << dataset << " " << got.upper;
            ++k;
        }
        EXPECT_EQ(k, rows.size()) << dataset;
    }
}

// Exact failures and suspensions only: the maximum is the Kaplan-Meier
// estimate (Efron 1967), which the library computes by the product limit.
TEST(Turnbull, IsTheKaplanMeierEstimateOfRightCensoredData)
{
    for (const char* name : {"life/aml", "life/bearings", "life/fluazinam", "life/groundbeef"}) {
        const dravik3::LifeData data = reference::dataset(name);
        const auto km = dravik3::kaplan_meier(data);
        const dravik3::TurnbullEstimate e = dravik3::turnbull(data);
        std::size_t k = 0;
        for (const auto& got : e.intervals) {
            if (got.lower != got.upper)
                continue; // the mass beyond a suspension after the last failure
            ASSERT_LT(k, km.size()) << name;
            EXPECT_EQ(got.lower, km[k].time) << name;
            EXPECT_NEAR(got.survival, km[k].reliability, 1e-10) << name << " t " << got.lower;
            ++k;
        }
        EXPECT_EQ(k, km.size()) << name;
    }
}

// Small cases whose innermost intervals and masses are seen by hand.
TEST(Turnbull, InnermostIntervalsOfSmallCases)
{
    struct Expected {
        double lower, upper, mass;
    };
    struct Case {
        const char* what;
        dravik3::LifeData data;
        std::vector<Expected> intervals;
    };
    std::vector<Case> cases;
    {
        // Two overlapping intervals: all the mass on their intersection.
        Case c{"overlap", {}, {{1, 2, 1.0}}};
        c.data.add_left_censored(2);
        c.data.add_interval(1, 3);
        cases.push_back(c);
    }
    {
        // A failure and a suspension at one time: the suspended unit
        // outlived the failure time.
        Case c{"tie of a failure and a suspension", {}, {{5, 5, 0.5}, {5, inf, 0.5}}};
        c.data.add_failure(5);
        c.data.add_suspension(5);
        cases.push_back(c);
    }
    {
        // (1, 4] holds the failure time 4; (4, 6] starts after it.
        Case c{"interval ends at a failure time", {}, {{4, 4, 2.0 / 3}, {4, 6, 1.0 / 3}}};
        c.data.add_failure(4);
        c.data.add_interval(1, 4);
        c.data.add_interval(4, 6);
        cases.push_back(c);
    }
    {
        // Adjacent inspections share an end but no time.
        Case c{"adjacent intervals", {}, {{0, 10, 0.25}, {10, 20, 0.75}}};
        c.data.add_left_censored(10);
        c.data.add_interval(10, 20, 3);
        cases.push_back(c);
    }
    {
        // Exact failures only: the empirical distribution.
        Case c{"complete", {}, {{1, 1, 0.2}, {2, 2, 0.6}, {7, 7, 0.2}}};
        c.data.add_failure(7);
        c.data.add_failure(2, 3);
        c.data.add_failure(1);
        cases.push_back(c);
    }
    {
        // No failure seen: the mass lies beyond the last suspension.
        Case c{"all suspended", {}, {{8, inf, 1.0}}};
        c.data.add_suspension(3);
        c.data.add_suspension(8, 2);
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        const dravik3::TurnbullEstimate e = dravik3::turnbull(c.data);
        ASSERT_EQ(e.intervals.size(), c.intervals.size()) << c.what;
        double after = 1.0;
        for (std::size_t j = 0; j < c.intervals.size(); ++j) {
            EXPECT_EQ(e.intervals[j].lower, c.intervals[j].lower) << c.what;
            EXPECT_EQ(e.intervals[j].upper, c.intervals[j].upper) << c.what;
            EXPECT_NEAR(e.intervals[j].mass, c.intervals[j].mass, 1e-11) << c.what;
            after -= c.intervals[j].mass;
            EXPECT_NEAR(e.intervals[j].survival, after, 1e-11) << c.what;
        }
        EXPECT_EQ(e.units, c.data.units()) << c.what;
    }
}

// The same units give the same bits whatever the order and grouping of the
// observations that hold them.
TEST(Turnbull, SameBitsWhateverTheOrderAndGrouping)
{
    const dravik3::LifeData given = reference::dataset("life/smokedfish");
    std::vector<dravik3::Observation> units;
    for (const auto& o : given.observations())
        for (std::int64_t k = 0; k < o.count; ++k)
            units.push_back(o);
    std::mt19937 shuffle(23);
    std::shuffle(units.begin(), units.end(), shuffle);
    dravik3::LifeData one_by_one;
    for (const auto& o : units)
        one_by_one.add_interval(o.lower, o.upper, 1);
    const auto a = dravik3::turnbull(given);
    const auto b = dravik3::turnbull(one_by_one);
    ASSERT_EQ(a.intervals.size(), b.intervals.size());
    for (std::size_t j = 0; j < a.intervals.size(); ++j) {
        EXPECT_EQ(std::memcmp(&a.intervals[j], &b.intervals[j], sizeof a.intervals[j]), 0) << j;
    }
    EXPECT_EQ(a.iterations, b.iterations);
    EXPECT_EQ(a.log_likelihood, b.log_likelihood);
}

TEST(Turnbull, RefusesWhatItCannotEstimate)
{
    dravik3::LifeData zero_counts;
    zero_counts.add_interval(1, 2, 0);
    for (const dravik3::LifeData& empty : {dravik3::LifeData{}, zero_counts}) {
        try {
            dravik3::turnbull(empty);
            ADD_FAILURE() << "empty data";
        } catch (const dravik3::InvalidData& e) {
            EXPECT_EQ(e.code(), dravik3::ErrorCode::empty_data) << e.what();
        }
    }
    const dravik3::LifeData good = reference::dataset("nonparametric/hand");
    struct Bad {
        double tolerance;
        std::int64_t max_iterations;
        const char* option;
    };
    for (const Bad& b : {Bad{0.0, 10, "tolerance"}, Bad{1.0, 10, "tolerance"}, Bad{std::nan(""), 10, "tolerance"},
                         Bad{-1e-9, 10, "tolerance"}, Bad{1e-12, 0, "max_iterations"},
                         Bad{1e-12, -5, "max_iterations"}}) {
        dravik3::TurnbullOptions o;
        o.tolerance = b.tolerance;
        o.max_iterations = b.max_iterations;
        try {
            dravik3::turnbull(good, o);
            ADD_FAILURE() << b.option;
        } catch (const dravik3::InvalidArgument& e) {
            EXPECT_EQ(e.code(), dravik3::ErrorCode::option_out_of_range) << e.what();
            EXPECT_EQ(e.reason().text("option"), b.option) << e.what();
        }
    }
    // Too few iterations: refused with what was reached, never a result.
    dravik3::TurnbullOptions few;
    few.max_iterations = 3;
    try {
        dravik3::turnbull(reference::dataset("nonparametric/turbine"), few);
        ADD_FAILURE() << "three iterations converged";
    } catch (const dravik3::NotEstimable& e) {
        EXPECT_EQ(e.code(), dravik3::ErrorCode::no_maximum) << e.what();
        EXPECT_EQ(e.reason().number("iterations"), 3.0);
        EXPECT_GT(e.reason().number("change"), 1e-12);
        EXPECT_NE(std::string(e.what()).find("did not converge"), std::string::npos) << e.what();
    }
}

// ---- Nelson-Aalen -------------------------------------------------------------

// R prints 15 significant digits.
void expect_close(double expected, double actual, const std::string& what)
{
    EXPECT_NEAR(actual, expected, 1e-13 * std::max(1.0, std::fabs(expected))) << what;
}

TEST(NelsonAalen, AgreesWithSurvfit)
{
    const auto rows = reference::table("nonparametric/nelson_aalen.tsv");
    std::set<std::pair<std::string, std::string>> cases;
    for (const auto& row : rows)
        cases.emplace(row.at("dataset"), row.at("level"));
    ASSERT_EQ(cases.size(), 8u);
    for (const auto& c : cases) {
        const auto steps = dravik3::nelson_aalen(reference::dataset("life/" + c.first), reference::number(c.second));
        std::size_t k = 0;
        for (const auto& row : rows) {
            if (row.at("dataset") != c.first || row.at("level") != c.second)
                continue;
            ASSERT_LT(k, steps.size()) << c.first;
            const auto& s = steps[k++];
            const std::string what = c.first + " level " + c.second + " t " + row.at("time");
            EXPECT_EQ(s.time, reference::number(row.at("time"))) << what;
            EXPECT_EQ(s.at_risk, std::stoll(row.at("at_risk"))) << what;
            EXPECT_EQ(s.failed, std::stoll(row.at("failed"))) << what;
            expect_close(reference::number(row.at("cumhaz")), s.cumulative_hazard, what);
            expect_close(reference::number(row.at("se")), s.se, what + " se");
            expect_close(reference::number(row.at("lower")), s.bounds.lower, what + " lower");
            expect_close(reference::number(row.at("upper")), s.bounds.upper, what + " upper");
            expect_close(reference::number(row.at("reliability")), s.reliability, what + " reliability");
        }
        EXPECT_EQ(k, steps.size()) << c.first;
    }
}

// Suspensions at a failure time stay at risk at it; given in any order.
TEST(NelsonAalen, SuspensionsAtAFailureTimeAreAtRisk)
{
    dravik3::LifeData data;
    data.add_suspension(3.0);
    data.add_failure(3.0, 2);
    data.add_failure(1.0);
    data.add_suspension(5.0);
    data.add_failure(9.0, 0);
    const auto steps = dravik3::nelson_aalen(data);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].at_risk, 5);
    EXPECT_EQ(steps[1].at_risk, 4);
    EXPECT_EQ(steps[1].failed, 2);
    EXPECT_EQ(steps[1].cumulative_hazard, 1.0 / 5 + 2.0 / 4);
    EXPECT_EQ(steps[1].se, std::sqrt(1.0 / 25 + 2.0 / 16));
    EXPECT_EQ(steps[1].reliability, std::exp(-(1.0 / 5 + 2.0 / 4)));
}

// Every unit suspended: no step, the cumulative hazard is 0 throughout.
TEST(NelsonAalen, AllSuspendedGivesNoStep)
{
    dravik3::LifeData data;
    data.add_suspension(2.0, 4);
    data.add_suspension(7.0);
    EXPECT_TRUE(dravik3::nelson_aalen(data).empty());
}

TEST(NelsonAalen, RefusesWhatItCannotEstimate)
{
    dravik3::LifeData interval;
    interval.add_failure(2.0);
    interval.add_interval(1.0, 3.0, 2);
    dravik3::LifeData left;
    left.add_failure(2.0);
    left.add_left_censored(3.0, 3);
    struct Case {
        const char* what;
        dravik3::LifeData data;
        dravik3::ErrorCode code;
        double left, interval;
    };
    const Case cases[] = {
        {"interval", interval, dravik3::ErrorCode::censoring_not_supported, 0, 2},
        {"left", left, dravik3::ErrorCode::censoring_not_supported, 3, 0},
        {"empty", dravik3::LifeData{}, dravik3::ErrorCode::empty_data, std::nan(""), std::nan("")},
    };
    for (const auto& c : cases) {
        try {
            dravik3::nelson_aalen(c.data);
            ADD_FAILURE() << c.what;
        } catch (const dravik3::InvalidData& e) {
            EXPECT_EQ(e.code(), c.code) << c.what << ": " << e.what();
            if (!std::isnan(c.left)) {
                EXPECT_EQ(e.reason().number("left"), c.left) << c.what;
                EXPECT_EQ(e.reason().number("interval"), c.interval) << c.what;
            }
        }
    }
    dravik3::LifeData good;
    good.add_failure(2.0);
    for (double level : {0.0, 1.0, -0.5, 1.5, std::nan("")}) {
        try {
            dravik3::nelson_aalen(good, level);
            ADD_FAILURE() << level;
        } catch (const dravik3::InvalidArgument& e) {
            EXPECT_EQ(e.code(), dravik3::ErrorCode::level_out_of_range) << level;
        }
    }
}

} // namespace
