// Reliability growth through the analysis library, as a host uses it: the
// Crow-AMSAA fits against values computed by hand from the handbook's closed
// forms (tests/reference/growth/make_reference.R), the published figures of
// the worked examples, the verdicts of the model and trend tests, and the
// refusals of bad input.
#include "dravik3/error.h"
#include "dravik3/growth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

// The rows of reference_values are read as this type, so it has to be declared before the
// generated table is included below. A row is found by the pair of fit and name, not by position.
struct ReferenceValue {
    const char* fit;
    const char* name;
    double value;
};

#include "../reference/growth/reference_values.inc"

// Linear search for the value stored under a fit and a name; the first matching row wins. Tests
// build the name from the case id, so a new case needs its rows in the table before it can pass.
double reference(const std::string& fit, const std::string& name)
{
    for (const ReferenceValue& r : reference_values)
        if (fit == r.fit && name == r.name)
            return r.value;
    ADD_FAILURE() << "no reference value " << fit << " " << name;
    // NaN keeps the caller going after the recorded failure, and it also fails the comparison that
    // uses it, because near_relative accepts nothing against NaN.
    return std::numeric_limits<double>::quiet_NaN();
}

// |actual - expected| <= tolerance |expected|.
::testing::AssertionResult near_relative(double actual, double expected, double tolerance)
{
    // Written as "<=" inside the success test so that a NaN on either side compares false and
    // falls through to the failure. The allowance scales with the expected value, so an expected 0
    // demands an exact 0.
    if (std::fabs(actual - expected) <= tolerance * std::fabs(expected))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " differs from " << expected << " by more than "
                                         << tolerance << " relative";
}

// A figure published to `digits` significant digits.
::testing::AssertionResult agrees_to_digits(double actual, double published, int digits)
{
    // The place value of the last published digit. For 45.88 to 4 digits: floor(log10 45.88) = 1,
    // 1 - 4 + 1 = -2, unit 0.01, so anything within 0.005 agrees. For 0.6142 the floor is -1 and
    // the unit 0.0001. The published figure must not be 0, whose logarithm is not finite.
    const double unit = std::pow(10.0, std::floor(std::log10(std::fabs(published))) - digits + 1);
    if (std::fabs(actual - published) <= unit / 2)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " does not round to the published " << published;
}

constexpr double closed_form = 1e-9; // estimates against the closed forms
constexpr double quadrature = 1e-7;  // the exact MTBF bounds, by numerical integration

// One data set under one way of ending the test. The id doubles as the fit key in the reference
// table, and times only points at a vector that must outlive the case. An empty end means the test
// stops at the last failure.
struct FitCase {
    const char* id;
    const std::vector<double>* times;
    std::optional<double> end;
};

// The same times appear under several ends, because the termination changes the estimates'
// companions and the bounds: sample22 ends at its last failure, at a clock time equal to that
// failure (620), and at 700 after a quiet stretch.
const FitCase fit_cases[] = {
    {"sample22_failure", &sample22_times, std::nullopt},
    {"sample22_time620", &sample22_times, 620.0},
    {"sample22_time700", &sample22_times, 700.0},
    {"halfbeak_failure", &halfbeak_times, std::nullopt},
    {"halfbeak_time26", &halfbeak_times, 26.0},
    {"even20_time205", &even20_times, 205.0},
    {"slope_change_failure", &slope_change_times, std::nullopt},
    {"ties_time80", &ties_times, 80.0},
};

// The settings under which the table rows are compared. The bounds depend on the level and the
// "at." rows on the time 1000, so changing either here makes those reference values wrong until
// they are computed again.
dravik3::GrowthOptions options_for(const FitCase& c)
{
    dravik3::GrowthOptions o;
    o.end = c.end;
    o.level = 0.90;
    o.significance = 0.10;
    o.at = 1000.0;
    return o;
}

// Runs each case through the fit once and compares the point estimates, then the MTBFs and
// intensity at the end of the test and at the extra time asked for in options_for.
TEST(CrowAmsaa, EstimatesMatchTheClosedForms)
{
    for (const FitCase& c : fit_cases) {
        SCOPED_TRACE(c.id);
        const dravik3::CrowAmsaaFit f = dravik3::crow_amsaa_fit(*c.times, options_for(c));
        const std::string id = c.id;
        // The termination follows from whether an end was given, not from where it lies:
        // sample22_time620 ends on its last failure and must still report time.
        EXPECT_EQ(f.termination, c.end ? dravik3::Termination::time : dravik3::Termination::failure);
        EXPECT_EQ(f.failures, static_cast<std::int64_t>(c.times->size()));
        // Exact equality is right here: the end is either handed through from the options or taken
        // from the last failure, with no arithmetic to round it.
        EXPECT_EQ(f.end, c.end ? *c.end : c.times->back());
        EXPECT_TRUE(near_relative(f.beta, reference(id, "beta"), closed_form));
        EXPECT_TRUE(near_relative(f.beta_unbiased, reference(id, "beta_unbiased"), closed_form));
        EXPECT_TRUE(near_relative(f.lambda, reference(id, "lambda"), closed_form));
        EXPECT_TRUE(near_relative(f.log_likelihood, reference(id, "log_likelihood"), closed_form));
        EXPECT_TRUE(near_relative(f.at_end.cumulative_mtbf, reference(id, "end.cumulative_mtbf"), closed_form));
        EXPECT_TRUE(near_relative(f.at_end.instantaneous_mtbf, reference(id, "end.instantaneous_mtbf"), closed_form));
        EXPECT_TRUE(near_relative(f.at_end.intensity, reference(id, "end.intensity"), closed_form));
        // Stops the test before the optional is dereferenced below; an EXPECT would carry on and
        // read an empty value.
        ASSERT_TRUE(f.at.has_value());
        EXPECT_EQ(f.at->time, 1000.0);
        EXPECT_TRUE(near_relative(f.at->cumulative_mtbf, reference(id, "at.cumulative_mtbf"), closed_form));
        EXPECT_TRUE(near_relative(f.at->instantaneous_mtbf, reference(id, "at.instantaneous_mtbf"), closed_form));
        EXPECT_TRUE(near_relative(f.at->intensity, reference(id, "at.intensity"), closed_form));
    }
}

// Compares the two-sided 90% intervals of beta, lambda and the instantaneous MTBF, together with
// the name of the method that produced them.
TEST(CrowAmsaa, BoundsMatchTheHandbookMethods)
{
    for (const FitCase& c : fit_cases) {
        SCOPED_TRACE(c.id);
        const dravik3::CrowAmsaaFit f = dravik3::crow_amsaa_fit(*c.times, options_for(c));
        const std::string id = c.id;
        const dravik3::GrowthBounds& b = f.bounds;
        EXPECT_EQ(b.level, 0.90);
        EXPECT_TRUE(near_relative(b.beta.interval.lower, reference(id, "beta.lower"), closed_form));
        EXPECT_TRUE(near_relative(b.beta.interval.upper, reference(id, "beta.upper"), closed_form));
        EXPECT_TRUE(near_relative(b.lambda.interval.lower, reference(id, "lambda.lower"), closed_form));
        EXPECT_TRUE(near_relative(b.lambda.interval.upper, reference(id, "lambda.upper"), closed_form));
        // With an end time the MTBF bounds are held to the closed-form tolerance; without one they
        // come from an integral and get a hundred times more room, 1e-7 instead of 1e-9.
        const double mtbf_tolerance = c.end ? closed_form : quadrature;
        EXPECT_TRUE(near_relative(b.instantaneous_mtbf.interval.lower, reference(id, "mtbf.lower"), mtbf_tolerance));
        EXPECT_TRUE(near_relative(b.instantaneous_mtbf.interval.upper, reference(id, "mtbf.upper"), mtbf_tolerance));
        EXPECT_FALSE(b.beta.method.empty());
        EXPECT_FALSE(b.lambda.method.empty());
        // Each termination names its own method for the MTBF bounds.
        EXPECT_NE(b.instantaneous_mtbf.method.find(c.end ? "fisher" : "exact"), std::string::npos)
            << b.instantaneous_mtbf.method;
    }
}

// Needs no reference values: a 95% interval must strictly contain the 80% interval of the same
// quantity, whichever way the test ended.
TEST(CrowAmsaa, BoundsWidenWithTheLevel)
{
    dravik3::GrowthOptions narrow, wide;
    narrow.level = 0.80;
    wide.level = 0.95;
    // Both list entries are spelled out as optionals so that the braced list has a single element
    // type; a bare nullopt beside a double would not compile.
    for (std::optional<double> end : {std::optional<double>(), std::optional<double>(700.0)}) {
        narrow.end = wide.end = end;
        const auto n = dravik3::crow_amsaa_fit(sample22_times, narrow);
        const auto w = dravik3::crow_amsaa_fit(sample22_times, wide);
        // Pointers to members let one loop body serve the three bounds. It works because the three
        // members share one type; a bound of another type would need its own checks.
        for (auto pick : {&dravik3::GrowthBounds::beta, &dravik3::GrowthBounds::lambda,
                          &dravik3::GrowthBounds::instantaneous_mtbf}) {
            const dravik3::Interval& i = (n.bounds.*pick).interval;
            const dravik3::Interval& j = (w.bounds.*pick).interval;
            EXPECT_LT(j.lower, i.lower);
            EXPECT_GT(j.upper, i.upper);
        }
        // Only the narrow interval is checked around the estimate. The wide one was just shown to
        // enclose it on both sides, so it contains the estimate as well.
        EXPECT_LT(n.bounds.instantaneous_mtbf.interval.lower, n.at_end.instantaneous_mtbf);
        EXPECT_GT(n.bounds.instantaneous_mtbf.interval.upper, n.at_end.instantaneous_mtbf);
    }
}

TEST(CrowAmsaa, PublishedWorkedExamples)
{
    // MIL-HDBK-189's example, as quoted for the tool's built-in sample: beta
    // 0.6142 and instantaneous MTBF 45.88 at 620 h.
    const auto f = dravik3::crow_amsaa_fit(sample22_times);
    // Four published digits allow half a unit of the last one, so beta may lie from 0.61415 to
    // 0.61425. The default options leave the end unset, which puts it at the last failure, 620 h.
    EXPECT_TRUE(agrees_to_digits(f.beta, 0.6142, 4));
    EXPECT_TRUE(agrees_to_digits(f.at_end.instantaneous_mtbf, 45.88, 4));
    // The Halfbeak engine, failure-terminated: beta_hat 2.76 (Rigdon and Basu).
    EXPECT_TRUE(agrees_to_digits(dravik3::crow_amsaa_fit(halfbeak_times).beta, 2.76, 3));
}

TEST(CrowAmsaa, UnbiasedBetaFollowsTheTermination)
{
    // The built-in sample ends at its last failure, so both terminations give
    // the same estimate but not the same unbiased one: (n - 1)/n against
    // (n - 2)/n with n = 22.
    dravik3::GrowthOptions timed;
    // Equal to the last failure time, so this fit and the default one below see the same end and
    // differ in termination alone.
    timed.end = 620.0;
    const auto t = dravik3::crow_amsaa_fit(sample22_times, timed);
    const auto f = dravik3::crow_amsaa_fit(sample22_times);
    // Exact, because both fits work from the same times and the same end of 620; the termination
    // must not enter the plain estimate at all.
    EXPECT_EQ(t.beta, f.beta);
    // The factor is 21/22, about 0.9545, for a timed end and 20/22, about 0.9091, for a failure
    // end. The tolerance of 1e-15 leaves room for a few rounding errors only, so mixing up the two
    // factors cannot pass.
    EXPECT_TRUE(near_relative(t.beta_unbiased, 21.0 / 22.0 * t.beta, 1e-15));
    EXPECT_TRUE(near_relative(f.beta_unbiased, 20.0 / 22.0 * f.beta, 1e-15));
    EXPECT_STREQ(dravik3::name_of(t.termination), "time");
    EXPECT_STREQ(dravik3::name_of(f.termination), "failure");
}

// Checks the goodness-of-fit statistic, its M and its verdict for each case at the five
// significances.
TEST(CrowAmsaa, CramerVonMisesVerdict)
{
    // m is the number of failure times that enter the statistic. A failure that defines the end
    // carries no information about fit and is left out, so sample22 gives 21 without an end time
    // and 22 with the end at 700.
    struct Case {
        const char* id;
        const std::vector<double>* times;
        std::optional<double> end;
        std::int64_t m;
        // One expected verdict serves the five significances, so a case is usable here only if its
        // statistic is clear of the critical values at both ends of the range.
        bool passes;
    };
    const Case cases[] = {
        {"sample22_failure", &sample22_times, std::nullopt, 21, true},
        {"sample22_time700", &sample22_times, 700.0, 22, true},
        {"even20_time205", &even20_times, 205.0, 20, true},
        {"slope_change_failure", &slope_change_times, std::nullopt, 29, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        for (double significance : {0.20, 0.15, 0.10, 0.05, 0.01}) {
            dravik3::GrowthOptions o;
            o.end = c.end;
            o.significance = significance;
            const auto cvm = dravik3::crow_amsaa_fit(*c.times, o).cramer_von_mises;
            EXPECT_EQ(cvm.m, c.m);
            // The reference has one statistic per case: the significance moves the critical value,
            // never the statistic.
            EXPECT_TRUE(near_relative(cvm.statistic, reference(c.id, "cvm.statistic"), closed_form));
            EXPECT_EQ(cvm.significance, significance);
            EXPECT_EQ(cvm.passed, c.passes) << cvm.statistic << " against " << cvm.critical_value;
            // Ties the verdict to the reported numbers and fixes the boundary: a statistic equal
            // to the critical value passes.
            EXPECT_EQ(cvm.passed, cvm.statistic <= cvm.critical_value);
            EXPECT_FALSE(cvm.table.empty());
        }
    }
}

// Reads the critical values through ordinary fits, since the M that selects the row follows from
// the number of failures given.
TEST(CrowAmsaa, CramerVonMisesCriticalValuesFallWithTheSignificanceAndLevelOffInM)
{
    // Tabulated for M = 2 .. 60, then 80 and 100; the last row serves beyond.
    std::vector<double> times;
    // Smoothly increasing times whose first n entries form a valid data set for any n from 3 up,
    // so a single series serves the different sizes.
    for (int i = 1; i <= 300; ++i)
        times.push_back(std::pow(i, 1.5));
    double previous_row_01 = 0;
    // The fits end at a failure, so M is n - 1: 2, 9, 60, 100 and 299. That reaches the first row,
    // the end of the consecutive rows, the last row and a size beyond it. Keep 101 directly before
    // 300, because the comparison below uses the preceding size.
    for (std::size_t n : {3u, 10u, 61u, 101u, 300u}) {
        std::vector<double> t(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(n));
        double previous = 0;
        // Goes from the loosest significance to the strictest, so the critical value must rise at
        // each step. Starting from 0 also makes the first one prove itself positive.
        for (double significance : {0.20, 0.15, 0.10, 0.05, 0.01}) {
            dravik3::GrowthOptions o;
            o.significance = significance;
            const double c = dravik3::crow_amsaa_fit(t, o).cramer_von_mises.critical_value;
            EXPECT_GT(c, previous) << "n " << n << " significance " << significance;
            previous = c;
        }
        // After the inner loop this holds the critical value at significance 0.01, the largest of
        // the five for this M.
        EXPECT_GT(previous, 0.18);
        EXPECT_LT(previous, 0.40);
        if (n == 300) {
            EXPECT_EQ(previous, previous_row_01); // M = 299 reads the last row, as M = 100 does
        }
        // Carries the 0.01 value over to the next size; for n = 300 it is the one found with M =
        // 100.
        previous_row_01 = previous;
    }
}

// Two independent trend tests run on the same data, and both must reach the same verdict at
// significance 0.10.
TEST(CrowAmsaa, TrendTestsFindGrowthDeteriorationOrNone)
{
    struct Case {
        const char* id;
        const std::vector<double>* times;
        std::optional<double> end;
        // Shared by the Laplace and the MIL-HDBK-189 test, so a data set on which the two disagree
        // cannot be expressed as a case here.
        dravik3::TrendVerdict verdict;
    };
    const Case cases[] = {
        {"sample22_failure", &sample22_times, std::nullopt, dravik3::TrendVerdict::growth},
        {"sample22_time700", &sample22_times, 700.0, dravik3::TrendVerdict::growth},
        {"even20_time205", &even20_times, 205.0, dravik3::TrendVerdict::no_trend},
        {"halfbeak_failure", &halfbeak_times, std::nullopt, dravik3::TrendVerdict::deterioration},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        dravik3::GrowthOptions o;
        o.end = c.end;
        o.significance = 0.10;
        const auto f = dravik3::crow_amsaa_fit(*c.times, o);
        const std::string id = c.id;
        EXPECT_EQ(f.laplace.name, "laplace");
        EXPECT_TRUE(near_relative(f.laplace.statistic, reference(id, "laplace.statistic"), closed_form));
        // The p-values get 1e-7 rather than the tolerance of the closed forms, unlike the
        // statistics they are derived from.
        EXPECT_TRUE(near_relative(f.laplace.p_value, reference(id, "laplace.p_value"), 1e-7));
        EXPECT_EQ(f.laplace.verdict, c.verdict);
        EXPECT_EQ(f.mil_hdbk_189.name, "mil-hdbk-189");
        EXPECT_TRUE(near_relative(f.mil_hdbk_189.statistic, reference(id, "mil.statistic"), closed_form));
        EXPECT_TRUE(near_relative(f.mil_hdbk_189.p_value, reference(id, "mil.p_value"), 1e-7));
        EXPECT_TRUE(near_relative(f.mil_hdbk_189.acceptance.lower, reference(id, "mil.lower"), closed_form));
        EXPECT_TRUE(near_relative(f.mil_hdbk_189.acceptance.upper, reference(id, "mil.upper"), closed_form));
        EXPECT_EQ(f.mil_hdbk_189.verdict, c.verdict);
        // Two degrees of freedom for each failure time counted in M: 42 for sample22 ended at its
        // last failure (M = 21), and 44 with the end at 700 (M = 22).
        EXPECT_EQ(f.mil_hdbk_189.degrees_of_freedom, 2.0 * static_cast<double>(f.cramer_von_mises.m));
    }
    EXPECT_STREQ(dravik3::name_of(dravik3::TrendVerdict::growth), "growth");
    EXPECT_STREQ(dravik3::name_of(dravik3::TrendVerdict::no_trend), "no significant trend");
}

// Checks the fitted line, the power law derived from it, and the points it was drawn through.
TEST(Duane, LeastSquaresLineOfTheBuiltInSample)
{
    const dravik3::DuaneFit d = dravik3::duane_fit(sample22_times);
    EXPECT_EQ(d.failures, 22);
    EXPECT_TRUE(near_relative(d.slope, reference("sample22_duane", "slope"), closed_form));
    EXPECT_TRUE(near_relative(d.intercept, reference("sample22_duane", "intercept"), closed_form));
    EXPECT_TRUE(near_relative(d.beta, reference("sample22_duane", "beta"), closed_form));
    EXPECT_TRUE(near_relative(d.lambda, reference("sample22_duane", "lambda"), closed_form));
    EXPECT_TRUE(near_relative(d.instantaneous_mtbf, reference("sample22_duane", "instantaneous_mtbf"), closed_form));
    // As quoted for the tool: beta 0.5747, instantaneous MTBF 46.75.
    EXPECT_TRUE(agrees_to_digits(d.beta, 0.5747, 4));
    EXPECT_TRUE(agrees_to_digits(d.instantaneous_mtbf, 46.75, 4));
    // The size has to hold before the fourth point is read below.
    ASSERT_EQ(d.cumulative_mtbf_points.size(), 22u);
    // The fourth failure came at 30.6 h, so the cumulative MTBF there is 30.6 / 4 = 7.65. A single
    // division on each side makes exact equality fair.
    EXPECT_EQ(d.cumulative_mtbf_points[3], 30.6 / 4);
    EXPECT_EQ(d.last_time, 620.0);
}

// The data hold the interval end times first and the count of failures in each interval second; id
// is the key into the reference table.
struct GroupedCase {
    const char* id;
    dravik3::GroupedFailures data;
    bool passes;
};

TEST(GroupedCrowAmsaa, FitAndChiSquareMatchTheGroupedLikelihood)
{
    // The first case spreads 22 failures over six intervals, the last of them 120 wide instead of
    // 100. The second has counts that fall from 12 to 1 and climb again to 14, a shape no single
    // power law follows, so its test must fail.
    const GroupedCase cases[] = {
        {"sample22_grouped", {{100, 200, 300, 400, 500, 620}, {7, 5, 2, 4, 2, 2}}, true},
        {"grouped_misfit", {{100, 200, 300, 400, 500}, {12, 1, 1, 8, 14}}, false},
    };
    for (const GroupedCase& c : cases) {
        SCOPED_TRACE(c.id);
        dravik3::GrowthOptions o;
        o.significance = 0.10;
        const dravik3::GroupedGrowthFit f = dravik3::crow_amsaa_grouped_fit(c.data, o);
        const std::string id = c.id;
        EXPECT_EQ(f.end, c.data.interval_ends.back());
        EXPECT_TRUE(near_relative(f.beta, reference(id, "beta"), closed_form));
        EXPECT_TRUE(near_relative(f.lambda, reference(id, "lambda"), closed_form));
        EXPECT_TRUE(near_relative(f.log_likelihood, reference(id, "log_likelihood"), closed_form));
        EXPECT_TRUE(near_relative(f.at_end.instantaneous_mtbf, reference(id, "end.instantaneous_mtbf"), closed_form));
        EXPECT_TRUE(near_relative(f.chi_square.statistic, reference(id, "chi2.statistic"), closed_form));
        EXPECT_TRUE(near_relative(f.chi_square.p_value, reference(id, "chi2.p_value"), 1e-7));
        EXPECT_TRUE(near_relative(f.chi_square.critical_value, reference(id, "chi2.critical"), closed_form));
        // Intervals less the two fitted parameters: 6 - 2 = 4 for the first case and 5 - 2 = 3 for
        // the second.
        EXPECT_EQ(f.chi_square.degrees_of_freedom, static_cast<std::int64_t>(c.data.interval_ends.size()) - 2);
        EXPECT_EQ(f.chi_square.passed, c.passes);
        // Guards the indexing below, and makes sure that no interval goes unchecked because the
        // result is too short.
        ASSERT_EQ(f.intervals.size(), c.data.interval_ends.size());
        // The reference names count from 1, so intervals[0] is compared with "expected.1".
        for (std::size_t i = 0; i < f.intervals.size(); ++i)
            EXPECT_TRUE(near_relative(f.intervals[i].expected,
                                      reference(id, "expected." + std::to_string(i + 1)), closed_form));
        EXPECT_EQ(f.intervals[0].start, 0.0);
    }
}

// The exception's type and a part of its message, as the host catches it.
template <typename Exception, typename F>
void expect_refusal(F&& call, const std::string& says)
{
    // Exception is named by the caller and F deduced. The specific handler must stay ahead of the
    // std::exception one, which would otherwise catch the expected type too. Classes derived from
    // Exception are also accepted.
    try {
        call();
        ADD_FAILURE() << "no exception; expected one saying '" << says << "'";
    } catch (const Exception& e) {
        // Searches for a part of the message, so wording around it may change freely while the
        // quoted reason and numbers may not.
        EXPECT_NE(std::string(e.what()).find(says), std::string::npos) << e.what();
    } catch (const std::exception& e) {
        ADD_FAILURE() << "wrong exception type: " << e.what();
    }
}

// Each case breaks one rule on the times and expects a message that names the offending value.
// Positions in the messages count from 1.
TEST(GrowthInput, BadCumulativeTimesAreRefusedWithTheReason)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::vector<double> times;
        const char* says;
    };
    // Order matters inside the data: in {10, 5, 20} the second time is the one reported, together
    // with its predecessor, although 20 is fine again.
    const Case cases[] = {
        {{}, "at least 3 failures; the data have 0"},
        {{10, 20}, "at least 3 failures; the data have 2"},
        {{10, 5, 20}, "cumulative failure time 2 (5) is smaller than the one before it (10)"},
        {{0, 5, 20}, "cumulative failure time 1 is 0: a failure time must be positive"},
        {{-1, 5, 20}, "is -1: a failure time must be positive"},
        {{1, nan, 20}, "cumulative failure time 2 is not a finite number"},
        {{1, 5, inf}, "cumulative failure time 3 is not a finite number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        expect_refusal<dravik3::InvalidData>([&] { dravik3::crow_amsaa_fit(c.times); }, c.says);
    }
    // A line needs two points, so the minimum here is 2 failures where the Crow-AMSAA fit asks for
    // 3. The order of the times is checked in the same words.
    expect_refusal<dravik3::InvalidData>([] { dravik3::duane_fit({10}); }, "at least 2 failures");
    expect_refusal<dravik3::InvalidData>([] { dravik3::duane_fit({10, 5}); }, "smaller than the one before it");
}

TEST(GrowthInput, DuaneLineThatOverflowsIsNotCalledDegenerate)
{
    // Two failures half an hour apart after 4294967297 hours: the line is
    // steep enough that its unit-time MTBF underflows to 0; the times do
    // spread out, so the message must not say they do not.
    expect_refusal<dravik3::NotEstimable>([] { dravik3::duane_fit({4294967297, 4294967297.5}); },
                                          "gives no finite cumulative MTBF at unit time");
    // Two equal times give two points at the same abscissa, through which no slope can be
    // determined.
    expect_refusal<dravik3::NotEstimable>([] { dravik3::duane_fit({5, 5}); }, "do not spread out");
}

// Separates two kinds of refusal: an end time that contradicts the data is InvalidData, while a
// bad level, significance or extra time is InvalidArgument.
TEST(GrowthInput, EndTimeAndOptionsAreChecked)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        dravik3::GrowthOptions options;
        bool invalid_data; // or InvalidArgument
        const char* says;
    };
    // Starts from default options and lets the row change a single field, so the refusal can only
    // come from that field.
    auto with = [](auto set) {
        dravik3::GrowthOptions o;
        set(o);
        return o;
    };
    // 0.07 and 0.0 are refused for different reasons and must say so: 0.07 is a proper probability
    // without a tabulated column, while 0.0 is outside the open range from 0 to 1.
    const Case cases[] = {
        {with([](auto& o) { o.end = 600.0; }), true, "end time of the test (600) lies before the last failure (620)"},
        {with([&](auto& o) { o.end = nan; }), true, "end time of the test is not a finite number"},
        // A subnormal end time still reads back in the message.
        {with([](auto& o) { o.end = std::numeric_limits<double>::denorm_min(); }), true,
         "lies before the last failure (620)"},
        {with([](auto& o) { o.level = 1.0; }), false, "confidence level must lie strictly between 0 and 1"},
        {with([&](auto& o) { o.level = nan; }), false, "confidence level must lie strictly between 0 and 1"},
        {with([](auto& o) { o.significance = 0.07; }), false, "tabulated at 0.20, 0.15, 0.10, 0.05 and 0.01"},
        {with([](auto& o) { o.significance = 0.0; }), false, "significance must lie strictly between 0 and 1"},
        {with([](auto& o) { o.at = 0.0; }), false, "the time for the MTBF must be a positive finite time"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        if (c.invalid_data)
            expect_refusal<dravik3::InvalidData>([&] { dravik3::crow_amsaa_fit(sample22_times, c.options); }, c.says);
        else
            expect_refusal<dravik3::InvalidArgument>([&] { dravik3::crow_amsaa_fit(sample22_times, c.options); },
                                                     c.says);
    }
    // Ending exactly at the last failure is a valid time-terminated test.
    dravik3::GrowthOptions at_last;
    at_last.end = 620.0;
    EXPECT_EQ(dravik3::crow_amsaa_fit(sample22_times, at_last).termination, dravik3::Termination::time);
    // The check on the time also holds when the power law is evaluated directly, without a fit
    // before it.
    expect_refusal<dravik3::InvalidArgument>([] { dravik3::power_law_at(1, 1, -2); }, "positive finite time");
}

TEST(GrowthInput, SimultaneousFailuresCountOneEachAndAllAtTheEndIsNotEstimable)
{
    // The lambda is called on the spot, which lets the end time be set within the argument.
    const auto ties = dravik3::crow_amsaa_fit(ties_times, [] {
        dravik3::GrowthOptions o;
        o.end = 80.0;
        return o;
    }());
    EXPECT_EQ(ties.failures, 9);
    EXPECT_TRUE(near_relative(ties.beta, reference("ties_time80", "beta"), closed_form));
    // With the end at 5 each ln(T / t) is ln 1 = 0, so the sum that beta is divided by vanishes
    // and no estimate exists.
    expect_refusal<dravik3::NotEstimable>([] { dravik3::crow_amsaa_fit({5, 5, 5}); },
                                          "every failure lies at the end of the test");
}

// Malformed data are InvalidData; well-formed data whose likelihood has no maximum are
// NotEstimable.
TEST(GrowthInput, BadGroupedDataAreRefusedWithTheReason)
{
    struct Case {
        dravik3::GroupedFailures data;
        bool not_estimable; // or InvalidData
        const char* says;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // An empty interval is allowed: {1, 0, 1} is refused only because its total is 2. In the last
    // two rows the total of 5 suffices, but with all failures in the first interval the likelihood
    // keeps rising as beta goes to 0, and with all in the last as beta grows without limit.
    const Case cases[] = {
        {{{100, 200, 300}, {1, 2}}, false, "one count per interval: 3 interval ends, 2 counts"},
        {{{100, 200}, {4, 5}}, false, "at least 3 intervals"},
        {{{100, 100, 300}, {1, 2, 3}}, false, "interval 2: the end time 100 does not follow"},
        {{{100, 200, 300}, {1, -2, 3}}, false, "interval 2: the count of failures is negative"},
        {{{0, 200, 300}, {1, 2, 3}}, false, "interval 1: the end time 0 is not positive"},
        {{{100, nan, 300}, {1, 2, 3}}, false, "interval 2: the end time is not a finite number"},
        {{{100, 200, 300}, {1, 0, 1}}, false, "at least 3 failures; the data have 2"},
        {{{100, 200, 300}, {5, 0, 0}}, true, "every failure lies in the first interval"},
        {{{100, 200, 300}, {0, 0, 5}}, true, "every failure lies in the last interval"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        if (c.not_estimable)
            expect_refusal<dravik3::NotEstimable>([&] { dravik3::crow_amsaa_grouped_fit(c.data); }, c.says);
        else
            expect_refusal<dravik3::InvalidData>([&] { dravik3::crow_amsaa_grouped_fit(c.data); }, c.says);
    }
}

} // namespace

namespace {

// The exact failure-terminated bound on the instantaneous MTBF at many
// failures: M_hat 4 n^2 / q, q the quantiles of X Y (X, Y chi-square with
// 2n - 2 and 2n degrees of freedom) that R integrates
// (tests/reference/growth/product_quantiles.R); from 1000 failures the
// library takes them from their Cornish-Fisher expansion.
TEST(CrowAmsaa, ExactBoundAtManyFailuresMatchesTheIntegral)
{
    std::ifstream in(std::string(DRAVIK3_GROWTH_REFERENCE_DIR) + "/product_quantiles.tsv");
    // A file that cannot be opened ends the test here with a plain failure, instead of an
    // out_of_range exception from the lookups further down.
    ASSERT_TRUE(in.good());
    std::string line;
    // Drops the heading line, which would not parse as numbers.
    std::getline(in, line);
    // Keyed by n and the probability in millionths.
    std::map<std::pair<int, long>, double> q;
    // Probabilities computed as 1 - alpha / 2 need not equal the parsed ones bit for bit, so both
    // are rounded to whole millionths: level 0.90 looks up 50000 and 950000, level 0.99 looks up
    // 5000 and 995000.
    auto key = [](int n, double p) { return std::make_pair(n, std::lround(p * 1e6)); };
    while (std::getline(in, line)) {
        std::istringstream f(line);
        int n = 0;
        double p = 0, value = 0;
        f >> n >> p >> value;
        q[key(n, p)] = value;
    }
    // 1000 is the first size served by the expansion, so an error at the changeover would show
    // there. Each size needs rows in the file for the six probabilities used below.
    for (int n : {1000, 2000, 10000}) {
        // Failures at i^(1/0.8): a power law of beta near 0.8.
        std::vector<double> t;
        for (int i = 1; i <= n; ++i)
            t.push_back(std::pow(static_cast<double>(i), 1.25));
        for (double level : {0.90, 0.95, 0.99}) {
            SCOPED_TRACE("n " + std::to_string(n) + ", level " + std::to_string(level));
            dravik3::GrowthOptions o;
            o.level = level;
            const dravik3::CrowAmsaaFit f = dravik3::crow_amsaa_fit(t, o);
            const double alpha = 1 - level, k = 4.0 * n * n, m = f.at_end.instantaneous_mtbf;
            // The quantile stands in the denominator, so the upper quantile gives the lower bound
            // and the other way round. at() throws when a row is absent, where operator[] would
            // insert a 0 and divide by it.
            const double lower = m * k / q.at(key(n, 1 - alpha / 2)), upper = m * k / q.at(key(n, alpha / 2));
            // Comparing the ratio with 1 turns the absolute tolerance of EXPECT_NEAR into a
            // relative one.
            EXPECT_NEAR(f.bounds.instantaneous_mtbf.interval.lower / lower, 1, 1e-8);
            EXPECT_NEAR(f.bounds.instantaneous_mtbf.interval.upper / upper, 1, 1e-8);
        }
    }
}

} // namespace

// What a growth plot draws through a fit: the unchecked power law is the
// fit's own arithmetic (bit for bit its at_end and power_law_at), and past
// the range of a double it gives infinity or 0 where power_law_at refuses.
TEST(GrowthCurves, PowerLawValuesAreTheFitsOwnAndRunPastTheRange)
{
    const dravik3::CrowAmsaaFit f = dravik3::crow_amsaa_fit(sample22_times);
    const dravik3::GrowthAt end = dravik3::power_law_values(f.lambda, f.beta, f.end);
    const dravik3::GrowthAt mid = dravik3::power_law_values(f.lambda, f.beta, 37.5);
    const dravik3::GrowthAt checked = dravik3::power_law_at(f.lambda, f.beta, 37.5);
    // Two pairs that must agree exactly: the unchecked values at the end of the test against those
    // in the fit, and at 37.5 h against the checked function.
    const std::pair<const dravik3::GrowthAt*, const dravik3::GrowthAt*> same[] = {{&end, &f.at_end}, {&mid, &checked}};
    for (const auto& [a, b] : same) {
        EXPECT_EQ(a->time, b->time);
        EXPECT_EQ(a->cumulative_mtbf, b->cumulative_mtbf);
        EXPECT_EQ(a->instantaneous_mtbf, b->instantaneous_mtbf);
        EXPECT_EQ(a->intensity, b->intensity);
        EXPECT_EQ(a->expected_failures, b->expected_failures);
    }
    // lambda t^beta overflows: no MTBF left (0); it underflows: infinite.
    const dravik3::GrowthAt high = dravik3::power_law_values(1, 3, 1e200);
    // Here lambda t^beta would be 1e600, far above the largest double of about 1.8e308.
    EXPECT_EQ(high.cumulative_mtbf, 0.0);
    EXPECT_EQ(high.instantaneous_mtbf, 0.0);
    // 1e-300 times (1e-30)^2 is 1e-360, below the smallest subnormal of about 4.9e-324, so the
    // expected number of failures becomes 0 and the MTBFs infinite.
    const dravik3::GrowthAt low = dravik3::power_law_values(1e-300, 2, 1e-30);
    EXPECT_EQ(low.cumulative_mtbf, INFINITY);
    EXPECT_EQ(low.instantaneous_mtbf, INFINITY);
    // The time 1e200 is itself positive and finite, so the refusal concerns the result and is
    // NotEstimable, not InvalidArgument.
    EXPECT_THROW(dravik3::power_law_at(1, 3, 1e200), dravik3::NotEstimable);
}

// The plotted points: t_i / i at each failure (ties each counted), and for
// grouped data the end of each interval over the failures so far, 0 before
// the first failure (no point).
TEST(GrowthCurves, CumulativeMtbfPointsOfTimesAndOfIntervals)
{
    const std::vector<double> times{3, 5, 5, 12};
    const std::vector<double> points = dravik3::cumulative_mtbf_points(times);
    // Worked out: 3/1, 5/2, 5/3 and 12/4. The two failures at 5 give two points, the second lower
    // because the count has gone up while the time has not.
    const std::vector<double> expected{3, 2.5, 5.0 / 3, 3};
    EXPECT_EQ(points, expected);
    // The Duane fit must expose the same points as the free function, so that a plot and its line
    // agree.
    EXPECT_EQ(dravik3::duane_fit(times).cumulative_mtbf_points, expected);

    const dravik3::GroupedGrowthFit g = dravik3::crow_amsaa_grouped_fit({{10, 20, 30, 40}, {0, 2, 0, 3}});
    ASSERT_EQ(g.intervals.size(), 4u);
    // Worked out: no failure by 10, hence 0; then 20/2 = 10, 30/2 = 15 and 40/5 = 8. The third
    // interval has no failures of its own but still gets a value, since the count is cumulative.
    const double mtbf[] = {0, 10, 15, 8};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(g.intervals[i].cumulative_mtbf, mtbf[i]) << "interval " << i + 1;
}
