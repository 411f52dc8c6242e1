// Demonstration test plans through the analysis library: every form solved
// for each of its unknowns against the closed forms evaluated in R
// (tests/reference/test_plan/make_reference.R), the published success-run
// sample sizes, the round trip of a plan and what the finished test shows,
// and the refusals of bad input.
#include "dravik3/error.h"
#include "dravik3/test_plan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using dravik3::ErrorCode;
using dravik3::PlanInput;
using dravik3::PlanKind;
using dravik3::PlanQuantity;
using dravik3::TestPlan;

// A NaN in an input column marks a quantity that is not given: the row's unknown, or one its form
// does not use. The kind and solved names are matched against the library's own names, so they
// must be spelled as plan_kind_from_name and name_of spell them.
struct PlanCase {
    const char* kind;
    const char* solved;
    double reliability, confidence, units, failures, time, required_time, shape, mtbf;
    int failure_truncated;
    // The solved quantity, TestPlan::exact and the achieved confidence, in that order. For units
    // and failures the value must match exactly, the other two within a tolerance.
    double value, exact, achieved;
};

// A finished test with its time on test for each unit. A NaN required_time means that no
// reliability is asked for, and the reliability column is then not read.
struct BoundCase {
    std::vector<double> times;
    double failures, shape, confidence, required_time;
    double eta_lower, reliability;
};

#include "../reference/test_plan/reference_values.inc"

// NaN serves as the marker because zero is a real input: a plan with 0 failures differs from one
// whose failures are left out.
std::optional<double> given(double v)
{
    return std::isnan(v) ? std::nullopt : std::optional<double>(v);
}

// The unknown is not named here. solve_plan finds it as the one quantity left out, so a row needs
// NaN in exactly one column that its form solves for.
PlanInput input_of(const PlanCase& c)
{
    PlanInput in;
    in.reliability = given(c.reliability);
    in.confidence = given(c.confidence);
    in.units = given(c.units);
    in.failures = given(c.failures);
    in.time = given(c.time);
    in.required_time = given(c.required_time);
    in.shape = given(c.shape);
    in.mtbf = given(c.mtbf);
    in.failure_truncated = c.failure_truncated != 0;
    return in;
}

// Reads the member that p.solved names, so one assertion serves every form.
double solved_value(const TestPlan& p)
{
    switch (p.solved) {
    case PlanQuantity::reliability: return p.reliability;
    case PlanQuantity::confidence: return p.confidence;
    case PlanQuantity::units: return p.units;
    case PlanQuantity::failures: return p.failures;
    case PlanQuantity::time: return p.time;
    case PlanQuantity::required_time: return p.required_time;
    case PlanQuantity::shape: return p.shape;
    case PlanQuantity::mtbf: return p.mtbf;
    }
    // Reached only if p.solved is none of the quantities above. The NaN then fails the caller's
    // check, since it equals nothing and lies near nothing.
    return NAN;
}

// |actual - expected| <= tolerance |expected|.
::testing::AssertionResult near_relative(double actual, double expected, double tolerance)
{
    // The tolerance scales with the expected value: 1e-14 around 250 allows a difference of
    // 2.5e-12, and an expected 0 allows none. A NaN on either side makes the comparison false and
    // so counts as a failure.
    if (std::fabs(actual - expected) <= tolerance * std::fabs(expected))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " differs from " << expected << " by more than " << tolerance
                                         << " relative";
}

// R's qchisq, qbeta and pbinom against Boost.Math's: both near full
// precision, so 1e-12 relative leaves room only for their last bits.
constexpr double closed_form = 1e-12;

TEST(TestPlan, EachFormSolvedForEachUnknownAgreesWithR)
{
    for (const PlanCase& c : plan_cases) {
        SCOPED_TRACE(std::string(c.kind) + " for " + c.solved);
        const TestPlan p = dravik3::solve_plan(dravik3::plan_kind_from_name(c.kind), input_of(c));
        // solved_value depends on p.solved, so a wrongly chosen unknown is reported here by name
        // and not only as a wrong number below.
        EXPECT_STREQ(dravik3::name_of(p.solved), c.solved);
        const bool whole = p.solved == PlanQuantity::units || p.solved == PlanQuantity::failures;
        if (whole)
            EXPECT_EQ(solved_value(p), c.value); // a whole number: exactly
        else
            EXPECT_TRUE(near_relative(solved_value(p), c.value, closed_form));
        // The binomial form gets a tolerance a hundred times wider for exact alone; its solved
        // value and achieved confidence are held as tightly as those of the other forms.
        EXPECT_TRUE(near_relative(p.exact, c.exact, p.kind == PlanKind::binomial ? 1e-10 : closed_form));
        EXPECT_TRUE(near_relative(p.achieved_confidence, c.achieved, closed_form));
    }
}

// The success-run sample sizes every reliability text tabulates:
// R = 0.90 at C = 0.90 needs 22 units, 0.95 at 0.90 needs 45, the "95/95"
// of 0.95 at 0.95 needs 59, 0.99 at 0.95 needs 299.
TEST(TestPlan, PublishedSuccessRunSampleSizes)
{
    // With no failure allowed, n units show R at confidence C once R^n <= 1 - C. For 0.90 at 0.90,
    // 0.9^21 = 0.1094 is still above 0.1 and 0.9^22 = 0.0985 is below it, hence 22.
    const struct {
        double reliability, confidence, units;
    } published[] = {{0.90, 0.90, 22}, {0.95, 0.90, 45}, {0.95, 0.95, 59}, {0.99, 0.95, 299}};
    for (const auto& c : published) {
        PlanInput in;
        in.reliability = c.reliability;
        in.confidence = c.confidence;
        const TestPlan p = dravik3::solve_plan(PlanKind::zero_failure, in);
        EXPECT_EQ(p.units, c.units) << c.reliability << " at " << c.confidence;
        // Units are whole, so the plan overshoots the confidence asked for: 22 survivors at 0.9
        // give 1 - 0.0985 = 0.9015.
        EXPECT_GE(p.achieved_confidence, c.confidence);
        // The binomial test with no failure allowed is the same test.
        in.failures = 0;
        // The binomial form needs the failures given. Left out, they would be a second unknown
        // beside the units, and a plan takes exactly one.
        EXPECT_EQ(dravik3::solve_plan(PlanKind::binomial, in).units, c.units);
    }
}

// A Weibayes plan with a test time equal to the required time is the
// success run, bit for bit; one unit fewer than the plan falls short.
TEST(TestPlan, WeibayesAtTheRequiredTimeIsTheSuccessRun)
{
    PlanInput in;
    in.reliability = 0.9;
    in.confidence = 0.9;
    // Solved before the time, required time and shape are filled in, because a form refuses
    // quantities that belong to another one.
    const TestPlan run = dravik3::solve_plan(PlanKind::zero_failure, in);
    in.time = 1000;
    in.required_time = 1000;
    // The shape acts only as the power of time / required_time. That ratio is 1 here, and 1 to any
    // power is 1, so the value 2.7 must leave no trace in the result. The failures stay unset,
    // which this form takes as none and not as a second unknown.
    in.shape = 2.7;
    const TestPlan wb = dravik3::solve_plan(PlanKind::weibayes, in);
    EXPECT_EQ(wb.units, run.units);
    // Comparing the bytes is stricter than EXPECT_EQ, which would let 0.0 pass for -0.0.
    EXPECT_EQ(std::memcmp(&wb.exact, &run.exact, sizeof(double)), 0);
    EXPECT_EQ(std::memcmp(&wb.achieved_confidence, &run.achieved_confidence, sizeof(double)), 0);

    // Dropping the confidence and giving the units moves the unknown from one to the other; doing
    // only one of the two would leave none or two. With 21 units the confidence is 1 - 0.9^21 =
    // 0.8906.
    in.confidence.reset();
    in.units = wb.units - 1;
    EXPECT_LT(dravik3::solve_plan(PlanKind::weibayes, in).confidence, 0.9);
}

// Planning and then asking what the finished plan showed come back to the
// requirement: the time per unit of a Weibayes plan shows the required
// reliability, and the bound of a finished test with those times does too.
TEST(TestPlan, ThePlannedTestDemonstratesTheRequirement)
{
    PlanInput in;
    in.reliability = 0.95;
    in.confidence = 0.9;
    in.units = 10;
    in.failures = 1;
    in.required_time = 500;
    in.shape = 2.5;
    const TestPlan p = dravik3::solve_plan(PlanKind::weibayes, in);
    // The finished test as planned: as many entries as in.units, each run for the planned time.
    // The failure count, shape and confidence in the next call must repeat the plan's, or the
    // bound would answer another question.
    const std::vector<double> times(10, p.time);
    const dravik3::WeibayesBound b = dravik3::weibayes_bound(times, 1, 2.5, 0.9, 500.0);
    // The bound undoes the plan's own calculation, so only rounding may separate them: 1e-14 is
    // about 45 times the spacing of doubles at 1.
    EXPECT_TRUE(near_relative(b.reliability, 0.95, 1e-14));

    // The same trip through solve_plan alone: the reliability becomes the unknown and the planned
    // time an input, with the rest unchanged.
    in.reliability.reset();
    in.time = p.time;
    EXPECT_TRUE(near_relative(dravik3::solve_plan(PlanKind::weibayes, in).reliability, 0.95, 1e-14));

    // The exponential test's time shows the MTBF it was planned for.
    PlanInput e;
    e.confidence = 0.8;
    e.failures = 3;
    e.mtbf = 250;
    // In this form the time is the total over all units, not the time of each unit as in the
    // Weibayes plan above.
    const double total = dravik3::solve_plan(PlanKind::exponential, e).time;
    // The MTBF has to go before the time is put in, or the plan would have nothing left to solve
    // for.
    e.mtbf.reset();
    e.time = total;
    EXPECT_TRUE(near_relative(dravik3::solve_plan(PlanKind::exponential, e).mtbf, 250, 1e-14));
}

TEST(WeibayesBound, AgreesWithR)
{
    for (const BoundCase& c : bound_cases) {
        // One optional drives both the call and the check: without a required time the reliability
        // must come back as NaN, which near_relative could never accept.
        const std::optional<double> at = given(c.required_time);
        const dravik3::WeibayesBound b = dravik3::weibayes_bound(c.times, c.failures, c.shape, c.confidence, at);
        EXPECT_TRUE(near_relative(b.eta_lower, c.eta_lower, closed_form));
        if (at)
            EXPECT_TRUE(near_relative(b.reliability, c.reliability, closed_form));
        else
            EXPECT_TRUE(std::isnan(b.reliability));
    }
}

// Times far beyond the range of their powers still give their bound: the
// sum is taken relative to the longest.
TEST(WeibayesBound, TimesOfExtremeSize)
{
    const std::vector<double> unit{1.0, 1.5, 2.0};
    // The bound is proportional to the times, so this result at ordinary size, multiplied by the
    // scale, is what the extreme runs must give.
    const dravik3::WeibayesBound small = dravik3::weibayes_bound(unit, 1, 4, 0.9);
    // To the fourth power these scales are 2^-3600 and 2^3600, far outside the double range on
    // both sides. Being powers of two, they change only the exponents of the times and of the
    // expected value, so the test adds no rounding of its own and can ask for 1e-15.
    for (double scale : {0x1p-900, 0x1p900}) {
        std::vector<double> times;
        for (double t : unit)
            times.push_back(t * scale);
        const dravik3::WeibayesBound b = dravik3::weibayes_bound(times, 1, 4, 0.9);
        EXPECT_TRUE(near_relative(b.eta_lower, small.eta_lower * scale, 1e-15)) << scale;
    }
}

// One bad input with the code and message it must raise. The label appears in the trace when a row
// fails.
struct Refusal {
    const char* what;
    PlanKind kind;
    PlanInput input;
    ErrorCode code;
    const char* message; // a part of the message
};

// Failures default to absent: zero-failure rows must not give them, while in a binomial row their
// absence makes them the unknown.
PlanInput plan(std::optional<double> reliability, std::optional<double> confidence, std::optional<double> units,
               std::optional<double> failures = std::nullopt)
{
    PlanInput in;
    in.reliability = reliability;
    in.confidence = confidence;
    in.units = units;
    in.failures = failures;
    return in;
}

// Leaves the units as the unknown. A row that needs another member changed does so in a lambda on
// the returned copy.
PlanInput weibayes(std::optional<double> time, std::optional<double> shape)
{
    PlanInput in = plan(0.9, 0.9, std::nullopt);
    in.time = time;
    in.required_time = 100;
    in.shape = shape;
    return in;
}

// The MTBF stays out as the unknown, so a row that sets it too leaves nothing to solve.
PlanInput exponential(std::optional<double> time, std::optional<double> failures, bool truncated)
{
    PlanInput in;
    in.confidence = 0.9;
    in.time = time;
    in.failures = failures;
    in.failure_truncated = truncated;
    return in;
}

TEST(TestPlan, BadInputIsRefusedWithItsReason)
{
    const std::nullopt_t none = std::nullopt;
    // Rows about a bad value still leave one quantity out, so the count of unknowns is not what
    // refuses them. Exponential failures left out are not an unknown: with everything else given,
    // the message counts 0. In the unreachable row, 10 survivors at 0.9 reach only 1 - 0.9^10 =
    // 0.651, short of the 0.9 asked for.
    const Refusal cases[] = {
        {"confidence of 1", PlanKind::zero_failure, plan(0.9, 1.0, none), ErrorCode::level_out_of_range,
         "confidence must lie strictly between 0 and 1"},
        {"confidence of 0", PlanKind::binomial, plan(0.9, 0.0, none, 1), ErrorCode::level_out_of_range, "(got 0)"},
        {"negative confidence", PlanKind::zero_failure, plan(0.9, -0.5, none), ErrorCode::level_out_of_range,
         "confidence"},
        {"NaN confidence", PlanKind::zero_failure, plan(0.9, NAN, none), ErrorCode::level_out_of_range, "nan"},
        {"reliability of 1", PlanKind::zero_failure, plan(1.0, 0.9, none), ErrorCode::reliability_out_of_range,
         "a reliability of 1 cannot be shown"},
        {"reliability of 0", PlanKind::binomial, plan(0.0, 0.9, none, 0), ErrorCode::reliability_out_of_range,
         "reliability must lie"},
        {"reliability above 1", PlanKind::weibayes, [] { PlanInput in = weibayes(10, 2); in.reliability = 1.5; return in; }(),
         ErrorCode::reliability_out_of_range, "(got 1.5)"},
        {"zero units", PlanKind::zero_failure, plan(0.9, none, 0.0), ErrorCode::option_out_of_range,
         "units must be a whole number of at least 1"},
        {"a fraction of a unit", PlanKind::binomial, plan(0.9, none, 10.5, 1), ErrorCode::option_out_of_range,
         "(got 10.5)"},
        {"negative failures", PlanKind::binomial, plan(0.9, 0.9, none, -1), ErrorCode::option_out_of_range,
         "failures must be a whole number of at least 0"},
        {"zero time", PlanKind::weibayes, weibayes(0.0, 2), ErrorCode::option_out_of_range,
         "time must be a finite number above 0"},
        {"negative shape", PlanKind::weibayes, weibayes(10, -2), ErrorCode::option_out_of_range, "shape"},
        {"infinite total time", PlanKind::exponential, exponential(INFINITY, 0, false), ErrorCode::option_out_of_range,
         "(got inf)"},
        {"failure-truncated with no failure", PlanKind::exponential, exponential(100, 0, true),
         ErrorCode::option_out_of_range, "at least 1 in a test that stops at a failure"},
        {"two unknowns", PlanKind::zero_failure, plan(0.9, none, none), ErrorCode::plan_unknowns,
         "exactly one quantity left out (one of reliability, confidence, units); 2 were left out"},
        {"no unknown", PlanKind::zero_failure, plan(0.9, 0.9, 22), ErrorCode::plan_unknowns, "0 were left out"},
        {"a quantity of another form", PlanKind::zero_failure, plan(0.9, 0.9, none, 1), ErrorCode::plan_unknowns,
         "a zero-failure plan has no failures"},
        {"the shape as the unknown", PlanKind::weibayes,
         [] { PlanInput in = weibayes(10, std::nullopt); in.units = 10; return in; }(), ErrorCode::plan_unknowns,
         "cannot be solved for the shape"},
        {"the exponential failures as the unknown", PlanKind::exponential,
         [] { PlanInput in = exponential(100, std::nullopt, false); in.mtbf = 10; return in; }(), ErrorCode::plan_unknowns,
         "0 were left out"},
        {"no failure allowed is too many for 10 units", PlanKind::binomial, plan(0.9, 0.9, 10.0),
         ErrorCode::plan_unreachable, "10 units cannot show a reliability of 0.9 at confidence 0.9 even with no "
                                      "failure (22 units are needed)"},
        {"every unit failed", PlanKind::binomial, plan(none, 0.9, 10, 10), ErrorCode::failures_exceed_units,
         "10 failures among 10 units: at least one unit must survive"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            (void)dravik3::solve_plan(c.kind, c.input);
            // Not fatal, so the remaining rows still run after one is accepted.
            ADD_FAILURE() << "accepted";
        } catch (const dravik3::Error& e) {
            // Both are checked because several rows share a code and only the message tells their
            // reasons apart.
            EXPECT_EQ(e.code(), c.code) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(WeibayesBound, BadInputIsRefusedWithItsReason)
{
    const std::vector<double> times{100, 200};
    // Gives the code of the error thrown, or unspecified when the call returns. None of the checks
    // expects unspecified, so an accepted input shows up as a mismatch.
    auto code_of = [](auto&& call) {
        try {
            call();
        } catch (const dravik3::Error& e) {
            return e.code();
        }
        return ErrorCode::unspecified;
    };
    EXPECT_EQ(code_of([&] { dravik3::weibayes_bound({}, 0, 2, 0.9); }), ErrorCode::empty_data);
    EXPECT_EQ(code_of([&] { dravik3::weibayes_bound({100, -1}, 0, 2, 0.9); }), ErrorCode::invalid_observation);
    EXPECT_EQ(code_of([&] { dravik3::weibayes_bound({100, NAN}, 0, 2, 0.9); }), ErrorCode::invalid_observation);
    EXPECT_EQ(code_of([&] { dravik3::weibayes_bound(times, 3, 2, 0.9); }), ErrorCode::failures_exceed_units);
    EXPECT_EQ(code_of([&] { dravik3::weibayes_bound(times, 0, 0, 0.9); }), ErrorCode::option_out_of_range);
    EXPECT_EQ(code_of([&] { dravik3::weibayes_bound(times, 0, 2, 1); }), ErrorCode::level_out_of_range);
    // A required time of 0 is a given value, not an absent one, so it is refused instead of
    // skipping the reliability.
    EXPECT_EQ(code_of([&] { dravik3::weibayes_bound(times, 0, 2, 0.9, 0.0); }), ErrorCode::option_out_of_range);
    try {
        dravik3::weibayes_bound({100, -1}, 0, 2, 0.9);
    } catch (const dravik3::InvalidData& e) {
        // The index in the reason counts from 0, while the message counts units from 1: the second
        // time is index 1 and "test 2".
        EXPECT_EQ(e.reason().number("index"), 1);
        EXPECT_STREQ(e.what(), "time on test 2 is -1: each must be a finite number above 0");
    }
}

// A reliability within rounding of 1 asks for more units than a count
// holds: refused, not a rounded number beyond 2^53.
TEST(TestPlan, UnitsBeyondACountAreRefused)
{
    for (PlanKind kind : {PlanKind::zero_failure, PlanKind::binomial}) {
        PlanInput in;
        // The largest double below 1. The units needed are ln(0.01) / ln(R), about 4.6 / 1.1e-16 =
        // 4e16, while 2^53 is about 9e15. Above 2^53 a double no longer holds every whole number.
        in.reliability = 1 - 0x1p-53;
        in.confidence = 0.99;
        if (kind == PlanKind::binomial)
            in.failures = 0;
        try {
            const TestPlan p = dravik3::solve_plan(kind, in);
            ADD_FAILURE() << "gave " << p.units;
        } catch (const dravik3::NotEstimable& e) {
            // The code is not_finite although 4e16 is itself finite: it also stands for a count
            // too large to be exact.
            EXPECT_EQ(e.code(), ErrorCode::not_finite);
            EXPECT_NE(std::string(e.what()).find("beyond 2^53"), std::string::npos) << e.what();
        }
    }
}

// A Weibayes test far shorter than the required time needs more units than
// a double holds: said so.
TEST(TestPlan, AnAnswerBeyondADoubleIsRefused)
{
    PlanInput in;
    in.reliability = 0.9;
    in.confidence = 0.9;
    // The time ratio is 1e-600, which already underflows, and its fifth power asks for about
    // 1e3000 times the 22 units of the success run.
    in.time = 1e-300;
    in.required_time = 1e300;
    in.shape = 5;
    try {
        const TestPlan p = dravik3::solve_plan(PlanKind::weibayes, in);
        ADD_FAILURE() << "gave " << p.units;
    } catch (const dravik3::NotEstimable& e) {
        EXPECT_EQ(e.code(), ErrorCode::not_finite);
        EXPECT_STREQ(e.what(), "solving this plan for the units gives a value beyond the range of a double");
    }
}

TEST(TestPlan, NamesOfKindsAndQuantities)
{
    // Each kind must survive the trip to its name and back. A kind added to the library is covered
    // only once it is listed here.
    for (PlanKind k : {PlanKind::zero_failure, PlanKind::weibayes, PlanKind::binomial, PlanKind::exponential})
        EXPECT_EQ(dravik3::plan_kind_from_name(dravik3::name_of(k)), k);
    try {
        dravik3::plan_kind_from_name("success");
        ADD_FAILURE() << "accepted";
    } catch (const dravik3::InvalidArgument& e) {
        EXPECT_EQ(e.code(), ErrorCode::unknown_name);
    }
    EXPECT_STREQ(dravik3::name_of(ErrorCode::plan_unknowns), "plan_unknowns");
    EXPECT_STREQ(dravik3::name_of(ErrorCode::reliability_out_of_range), "reliability_out_of_range");
}

} // namespace
