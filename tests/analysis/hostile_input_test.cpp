// Inputs at and beyond the edges of what the library takes, as a host sees
// them through the shared library: every refusal is a dravik3::Error of the
// right type with a clear message, and no result is silently wrong.
#include "dravik3/dravik3_c.h"
#include "dravik3/error.h"
#include "dravik3/fit.h"
#include "dravik3/growth.h"
#include "dravik3/life_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using dravik3::Fit;
using dravik3::FitOptions;
using dravik3::LifeData;
using dravik3::Method;
using dravik3::Model;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Runs `call` and returns the message of the exception of type E it throws;
// fails the test if it throws nothing or anything else.
template <class E>
std::string message_of(const std::function<void()>& call)
{
    // The handler for E comes first, so E and types derived from it are accepted, and the second
    // handler sees only other standard exceptions. Both wrong outcomes record a failure and return
    // an empty string, so a caller's check for a message part then fails too.
    try {
        call();
    } catch (const E& e) {
        return e.what();
    } catch (const std::exception& e) {
        // ADD_FAILURE records the failure and goes on. The fatal FAIL cannot stand here, because
        // it returns without a value and this function returns a string.
        ADD_FAILURE() << "wrong exception type, message: " << e.what();
        return {};
    }
    ADD_FAILURE() << "nothing thrown";
    return {};
}

bool same_bits(double a, double b)
{
    // Comparing bytes is stricter than ==: it tells 0.0 from -0.0, and it takes two NaNs as the
    // same when their bits are.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

LifeData small_sample()
{
    // Eight units in seven observations: six single failures and one suspension that counts twice.
    // The C arrays in CurveBoundsRefuseOptionsThatAreNotTheFits spell out the same data, so a
    // change here should be made there too.
    LifeData d;
    for (double t : {16.0, 34.0, 53.0, 75.0, 93.0, 120.0})
        d.add_failure(t);
    d.add_suspension(150, 2);
    return d;
}

// Made once: GCC 12 takes the default B percentages' initializer list,
// inlined into many callers, for a dangling pointer.
FitOptions mle()
{
    static const FitOptions likelihood = [] {
        FitOptions o;
        o.method = Method::likelihood;
        return o;
    }();
    // Returned by value, so each test can change its own copy without touching the shared one.
    return likelihood;
}

// ---------------------------------------------------------------------------
// Totals of units.

TEST(HostileInput, UnitTotalsBeyondTheLimitAreRefusedAndLeaveTheDataAsTheyWere)
{
    // The expected message gives the limit as 9007199254740992, which is 2^53. Up to there every
    // whole number is exact as a double.
    const std::int64_t max = LifeData::max_units;
    const std::int64_t int64_max = std::numeric_limits<std::int64_t>::max();
    struct Case {
        const char* name;
        std::vector<std::int64_t> accepted; // added first, all fine
        std::int64_t refused;               // then this count is refused
    };
    // The limit itself is accepted: {max} and the two halves, which add up to exactly max because
    // it is even, must go in before the single unit that is refused.
    const std::vector<Case> cases = {
        {"one count above the limit", {}, max + 1},
        {"the largest count", {}, int64_max},
        {"2^62 after small counts", {5, 2}, std::int64_t{1} << 62},
        {"one more unit than the limit", {max}, 1},
        {"two halves and one more", {max / 2, max / 2}, 1},
        {"int64 max after int64 max / 2 could wrap", {max / 2}, int64_max / 2},
    };
    // Each kind of observation counts towards the same total.
    const std::vector<std::function<void(LifeData&, std::int64_t)>> adders = {
        [](LifeData& d, std::int64_t n) { d.add_failure(10, n); },
        [](LifeData& d, std::int64_t n) { d.add_suspension(10, n); },
        [](LifeData& d, std::int64_t n) { d.add_left_censored(10, n); },
        [](LifeData& d, std::int64_t n) { d.add_interval(5, 10, n); },
    };
    for (const Case& c : cases) {
        for (std::size_t a = 0; a < adders.size(); ++a) {
            SCOPED_TRACE(std::string(c.name) + ", adder " + std::to_string(a));
            LifeData d;
            // The total is kept here, independently of the library, to compare with what the data
            // set reports after the refusal.
            std::int64_t total = 0;
            for (std::int64_t n : c.accepted) {
                adders[a](d, n);
                total += n;
            }
            std::string m = message_of<dravik3::InvalidData>([&] { adders[a](d, c.refused); });
            EXPECT_TRUE(contains(m, "the data set's units add up to more than 9007199254740992")) << m;
            // A refused count must leave no trace, neither in the total nor as an observation.
            // After {5, 2} and the refused 2^62, the set still holds 7 units in 2 observations.
            // The two stay separate although their times are equal.
            EXPECT_EQ(d.units(), total);
            EXPECT_EQ(d.observations().size(), c.accepted.size());
        }
    }
}

TEST(HostileInput, RankRegressionRefusesMoreUnitsThanTheFixedLibraryCounts)
{
    LifeData d;
    // 2^31 is 2147483648, one more than the largest 32-bit signed integer. It is far below 2^53,
    // so the data set takes it, and the refusal has to come from the fit or the median ranks.
    d.add_failure(10, std::int64_t{1} << 31);
    d.add_failure(20, 5);
    d.add_suspension(30, 2);
    for (Model m : {Model::weibull2, Model::lognormal, Model::exponential}) {
        std::string msg = message_of<dravik3::InvalidData>([&] { dravik3::fit(d, m); });
        EXPECT_TRUE(contains(msg, "at most 2147483647 units")) << msg;
    }
    std::string msg = message_of<dravik3::InvalidData>([&] { dravik3::median_ranks(d); });
    EXPECT_TRUE(contains(msg, "at most 2147483647 units")) << msg;
}

TEST(HostileInput, LargeTotalsWithinTheLimitGiveSensibleResults)
{
    LifeData d;
    // Four counts of 2^50 make 2^52, and the two suspensions bring the total to 4503599627370498,
    // still under 2^53. The low 32 bits of 2^50 are all zero, so a count cut to 32 bits would
    // become 0 and show up in the checks below.
    const std::int64_t q = std::int64_t{1} << 50;
    for (double t : {10.0, 20.0, 30.0, 40.0})
        d.add_failure(t, q);
    d.add_suspension(60, 2);
    EXPECT_EQ(d.units(), 4 * q + 2);
    for (const dravik3::KaplanMeierStep& s : dravik3::kaplan_meier(d)) {
        EXPECT_GE(s.reliability, 0);
        EXPECT_LE(s.reliability, 1);
        // The number at risk falls from 2^52 + 2 at the first failure time to 2^50 + 2 at the
        // last. The suspensions at 60 keep the final reliability just above zero.
        EXPECT_GT(s.at_risk, 0);
    }
}

// ---------------------------------------------------------------------------
// Only dravik3::Error (or std::bad_alloc) leaves the library.

// Runs `call`; a failure must be a dravik3::Error. Returns true when it threw.
bool threw_an_error(const std::function<void()>& call)
{
    try {
        call();
    } catch (const dravik3::Error&) {
        return true;
    } catch (const std::exception& e) {
        // A foreign exception fails the test but still counts as thrown, so that the caller skips
        // results that were not assigned.
        ADD_FAILURE() << "an exception other than dravik3::Error: " << e.what();
        return true;
    }
    return false;
}

TEST(HostileInput, ALevelTooCloseToOneIsAnInvalidArgumentForTwoSidedBounds)
{
    LifeData d = small_sample();
    for (dravik3::BoundType b : {dravik3::BoundType::fisher, dravik3::BoundType::likelihood_ratio}) {
        // Both levels are the same double, 1 - 2^-53, the nearest one below 1. A two-sided bound
        // needs the quantile at (1 + level) / 2, and in double arithmetic that rounds to exactly
        // 1, where the normal quantile is infinite.
        for (double level : {1 - 1e-16, std::nextafter(1.0, 0.0)}) {
            SCOPED_TRACE(level);
            FitOptions o = mle();
            o.bounds = b;
            o.level = level;
            std::string m = message_of<dravik3::InvalidArgument>([&] { dravik3::fit(d, Model::weibull2, o); });
            EXPECT_TRUE(contains(m, "is too close to 1 for its quantile")) << m;
            // The fit is made with acceptable options, so the second refusal comes from the bounds
            // call alone. The level in o also differs from the fit's, and the expected message
            // shows that the level's own range is checked before the two are compared.
            Fit f = dravik3::fit(d, Model::weibull2, mle());
            m = message_of<dravik3::InvalidArgument>([&] { dravik3::unreliability_bounds(d, f, o, {50}); });
            EXPECT_TRUE(contains(m, "is too close to 1 for its quantile")) << m;
        }
    }
}

TEST(HostileInput, LevelsAndPercentagesAtTheirEdgesGiveFiniteResultsOrADravik3Error)
{
    LifeData d = small_sample();
    // 1 - 2e-16 rounds to 1 - 2^-52, one step further from 1 than its neighbours in the list.
    // There (1 + level) / 2 is still below 1. 5e-324 is the smallest positive double.
    const std::vector<double> levels = {1e-300, 5e-324, 0.5, std::nextafter(0.5, 1.0), 1 - 2e-16,
                                        std::nextafter(1.0, 0.0), 1 - 1e-16, 1 - 1e-12};
    const std::vector<double> percents = {1e-300, 5e-324, 1e-10, 100 - 1e-12, std::nextafter(100.0, 0.0)};
    for (Method method : {Method::rank_regression, Method::likelihood}) {
        for (dravik3::BoundType b : {dravik3::BoundType::fisher, dravik3::BoundType::likelihood_ratio}) {
            for (dravik3::Sides sides : {dravik3::Sides::two_sided, dravik3::Sides::lower, dravik3::Sides::upper}) {
                for (double level : levels) {
                    SCOPED_TRACE("level " + std::to_string(level) + " sides " +
                                 std::to_string(static_cast<int>(sides)));
                    FitOptions o;
                    o.method = method;
                    o.bounds = b;
                    o.sides = sides;
                    o.level = level;
                    o.b_percent = percents;
                    Fit f;
                    // Either outcome is accepted, a dravik3::Error or a result. Only a result is
                    // examined further, since f stays empty after a throw.
                    if (threw_an_error([&] { f = dravik3::fit(d, Model::weibull2, o); }))
                        continue;
                    for (const auto& e : f.b_lives)
                        EXPECT_TRUE(std::isfinite(e.value)) << e.name;
                    std::vector<dravik3::CurvePoint> points;
                    // The return value is dropped on purpose: after an error points is still empty
                    // and the loop below checks nothing. The time 1e6 lies far beyond the last
                    // observation at 150, deep in the upper tail.
                    threw_an_error([&] { points = dravik3::unreliability_bounds(d, f, o, {20, 80, 1e6}); });
                    for (const dravik3::CurvePoint& p : points) {
                        // Unlike the B lives, a curve bound may be infinite here. Only NaN is
                        // ruled out.
                        EXPECT_FALSE(std::isnan(p.bounds.lower));
                        EXPECT_FALSE(std::isnan(p.bounds.upper));
                    }
                }
            }
        }
    }
    // These estimates take a level but no FitOptions. Here only the type of an exception is
    // checked, not the numbers.
    for (double level : levels) {
        threw_an_error([&] { dravik3::kaplan_meier(d, level); });
        dravik3::GrowthOptions g;
        g.level = level;
        threw_an_error([&] { dravik3::crow_amsaa_fit({1, 3, 7, 12, 20, 31}, g); });
        dravik3::GroupedFailures gf;
        gf.interval_ends = {10, 20, 30};
        gf.counts = {4, 3, 2};
        threw_an_error([&] { dravik3::crow_amsaa_grouped_fit(gf, g); });
    }
}

// ---------------------------------------------------------------------------
// Enumerators cast from integers out of range.

TEST(HostileInput, OutOfRangeEnumeratorsAreAnInvalidArgument)
{
    LifeData d = small_sample();
    // A valid fit to start from, so that in the cases built on it the one altered field is the
    // sole reason for refusal.
    Fit good = dravik3::fit(d, Model::weibull2, mle());
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* message;
    };
    // Starts from valid options and applies one change, which keeps each case to a single bad
    // value.
    auto with = [](const std::function<void(FitOptions&)>& change) {
        FitOptions o = mle();
        change(o);
        return o;
    };
    // The calls capture d, good and with by reference and run in the loop below, while all three
    // are still in scope. In the ranking case the bad model comes second, after a good one, and
    // must make the whole call throw rather than give an entry marked unusable.
    const std::vector<Case> cases = {
        {"method", [&] { dravik3::fit(d, Model::weibull2, with([](FitOptions& o) { o.method = Method(7); })); },
         "the method = 7 is not one of"},
        {"regression",
         [&] { dravik3::fit(d, Model::weibull2, with([](FitOptions& o) { o.regression = dravik3::Regression(5); })); },
         "the regression = 5 is not one of"},
        {"bound type",
         [&] { dravik3::fit(d, Model::weibull2, with([](FitOptions& o) { o.bounds = dravik3::BoundType(3); })); },
         "the bound type = 3 is not one of"},
        {"sides", [&] { dravik3::fit(d, Model::weibull2, with([](FitOptions& o) { o.sides = dravik3::Sides(9); })); },
         "the sides = 9 is not one of"},
        {"model", [&] { dravik3::fit(d, Model(99), mle()); }, "the model = 99 is not one of"},
        {"negative model", [&] { dravik3::fit(d, Model(-1), mle()); }, "the model = -1 is not one of"},
        {"criterion", [&] { dravik3::fit_and_rank(d, {Model::weibull2}, mle(), dravik3::Criterion(6)); },
         "the criterion = 6 is not one of"},
        {"model to rank", [&] { dravik3::fit_and_rank(d, {Model::weibull2, Model(99)}, mle(), dravik3::Criterion::aicc); },
         "the model = 99 is not one of"},
        {"bounds' sides",
         [&] { dravik3::unreliability_bounds(d, good, with([](FitOptions& o) { o.sides = dravik3::Sides(9); }), {50}); },
         "the sides = 9 is not one of"},
        {"fit's model",
         [&] {
             // Changes a copy, because good is shared with other cases. The message must say "the
             // fit's model", which tells a bad fit from a bad model argument.
             Fit f = good;
             f.model = Model(99);
             dravik3::unreliability_bounds(d, f, mle(), {50});
         },
         "the fit's model = 99 is not one of"},
        {"fit's model for the cdf",
         [&] {
             Fit f = good;
             f.model = Model(99);
             f.cdf(50);
         },
         "the fit's model = 99 is not one of"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string m = message_of<dravik3::InvalidArgument>(c.call);
        EXPECT_TRUE(contains(m, c.message)) << m;
    }
}

// ---------------------------------------------------------------------------
// Non-finite inputs and results.

TEST(HostileInput, TheFittedDistributionTakesInfiniteTimesAtTheirLimitsAndRefusesNaN)
{
    LifeData d = small_sample();
    for (Model m : {Model::weibull2, Model::exponential, Model::normal, Model::lognormal}) {
        SCOPED_TRACE(dravik3::name_of(m));
        Fit f = dravik3::fit(d, m, mle());
        // The limits are compared exactly, with no tolerance. The value 0 at minus infinity also
        // holds for the models whose lives are positive.
        EXPECT_EQ(f.cdf(inf), 1.0);
        EXPECT_EQ(f.cdf(-inf), 0.0);
        EXPECT_EQ(f.pdf(inf), 0.0);
        EXPECT_EQ(f.pdf(-inf), 0.0);
        // Times next to both ends of the double range, where an intermediate product can overflow
        // or vanish and turn into NaN through inf - inf or 0 * inf. An infinite density would
        // pass.
        for (double t : {1.7e308, -1.7e308, 5e-324}) {
            EXPECT_FALSE(std::isnan(f.cdf(t))) << t;
            EXPECT_FALSE(std::isnan(f.pdf(t))) << t;
        }
        EXPECT_TRUE(contains(message_of<dravik3::InvalidArgument>([&] { f.cdf(nan); }), "not NaN"));
        EXPECT_TRUE(contains(message_of<dravik3::InvalidArgument>([&] { f.pdf(nan); }), "not NaN"));
        // Only the type matters here. message_of itself fails the test when nothing, or something
        // else, is thrown, so its result can be dropped.
        message_of<dravik3::InvalidArgument>([&] { f.quantile(nan); });
        for (double t : {nan, inf, -inf}) {
            // The bad time follows a good one, so checking only the first time of the list would
            // not be enough.
            std::string msg = message_of<dravik3::InvalidArgument>([&] { dravik3::unreliability_bounds(d, f, mle(), {50, t}); });
            EXPECT_TRUE(contains(msg, "the curve bounds need finite times")) << msg;
        }
    }
}

TEST(HostileInput, AQuantileBeyondTheLargestDoubleIsNotEstimable)
{
    // A log-normal distribution as a host might build one by hand.
    Fit f;
    f.model = Model::lognormal;
    f.method = Method::likelihood;
    f.parameters.resize(2);
    f.parameters[0].name = "mu";
    f.parameters[1].name = "sigma";
    // The normal quantile at 1 - 1e-12 is about 7.03, so the logarithm of the life is about 400 *
    // 7.03 = 2814 plus mu, which keeps its default. The exponential leaves the double range beyond
    // about 709.8.
    f.parameters[1].value = 400;
    std::string msg = message_of<dravik3::NotEstimable>([&] { f.quantile(1 - 1e-12); });
    EXPECT_TRUE(contains(msg, "beyond the range of a double")) << msg;
}

TEST(HostileInput, ThePowerLawRefusesBadParametersAndResultsBeyondTheRangeOfADouble)
{
    struct Case {
        double lambda, beta, time;
        const char* message;
    };
    // In the case {-1, -1, 1} both parameters are bad and the message names lambda, which fixes
    // the order of the checks.
    const std::vector<Case> refused = {
        {nan, 1, 1, "lambda must be a positive finite number"},
        {-1, -1, 1, "lambda must be a positive finite number"},
        {0, 1, 1, "lambda must be a positive finite number"},
        {inf, 1, 1, "lambda must be a positive finite number"},
        {1, 0, 1, "beta must be a positive finite number"},
        {1, nan, 1, "beta must be a positive finite number"},
        {1, inf, 1, "beta must be a positive finite number"},
        {1, 1, nan, "must be a positive finite time"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.message);
        std::string m = message_of<dravik3::InvalidArgument>([&] { dravik3::power_law_at(c.lambda, c.beta, c.time); });
        EXPECT_TRUE(contains(m, c.message)) << m;
    }
    // Each input is acceptable alone, so the error is NotEstimable and not InvalidArgument. In the
    // first case the expected failures are 1e-300 * 1e150 = 1e-150, and 1e300 over that is an MTBF
    // of 1e450. In the second the expected failures themselves reach 1e300 * 1e20 = 1e320.
    const std::vector<Case> overflowing = {
        {1e-300, 0.5, 1e300, "beyond the range of a double"},
        {1e300, 2, 1e10, "beyond the range of a double"},
    };
    for (const Case& c : overflowing) {
        std::string m = message_of<dravik3::NotEstimable>([&] { dravik3::power_law_at(c.lambda, c.beta, c.time); });
        EXPECT_TRUE(contains(m, c.message)) << m;
    }
    // The fit keeps its estimates and gives an MTBF beyond the range of a
    // double as infinity, never NaN.
    dravik3::CrowAmsaaFit g = dravik3::crow_amsaa_fit({1e300, 1e305, 1.7e308});
    EXPECT_TRUE(std::isfinite(g.beta));
    EXPECT_FALSE(std::isnan(g.at_end.instantaneous_mtbf));
    EXPECT_FALSE(std::isnan(g.at_end.cumulative_mtbf));
}

// Failures at the same time: equal cumulative times in C++ are gaps of 0 in
// C, and both give the same line, bit for bit.
TEST(HostileInput, TheDuaneLineTakesSimultaneousFailuresAsTheCppFitDoes)
{
    const std::vector<std::vector<double>> cumulative_cases = {{1, 3, 3}, {1, 3, 3, 4}, {2, 2, 5, 9, 9, 9, 14}};
    for (const std::vector<double>& cumulative : cumulative_cases) {
        dravik3::DuaneFit cpp = dravik3::duane_fit(cumulative);
        std::vector<double> between(cumulative.size());
        double previous = 0;
        for (std::size_t i = 0; i < cumulative.size(); ++i) {
            // The times 1, 3, 3 become the gaps 1, 2, 0. With small whole numbers the differences
            // and their running sums are exact, which the comparison bit for bit depends on.
            between[i] = cumulative[i] - previous;
            previous = cumulative[i];
        }
        dravik3_duane_fit c{};
        dravik3_status status;
        // Stops the test on failure, because c would hold no result worth comparing.
        ASSERT_EQ(dravik3_duane(between.data(), between.size(), &c, &status), DRAVIK3_OK) << status.message;
        EXPECT_TRUE(same_bits(c.slope, cpp.slope) && same_bits(c.mtbf_at_unit_time, cpp.mtbf_at_unit_time) &&
                    same_bits(c.beta, cpp.beta) && same_bits(c.lambda, cpp.lambda));
    }
    // A gap of 0 is accepted later in the list but not first: it would put a failure at time 0,
    // which has no logarithm for the line.
    const double first_zero[2] = {0, 1};
    dravik3_duane_fit c{};
    dravik3_status status;
    EXPECT_EQ(dravik3_duane(first_zero, 2, &c, &status), DRAVIK3_INVALID_DATA);
    // Both gaps are finite, but the second cumulative time would be 2e308, beyond the largest
    // double.
    const double overflowing[2] = {1e308, 1e308};
    EXPECT_EQ(dravik3_duane(overflowing, 2, &c, &status), DRAVIK3_INVALID_DATA);
    EXPECT_NE(std::string(status.message).find("overflows"), std::string::npos) << status.message;
}

TEST(HostileInput, CurveBoundsRefuseOptionsThatAreNotTheFits)
{
    LifeData d = small_sample();
    Fit f = dravik3::fit(d, Model::weibull2, mle());
    struct Case {
        const char* name;
        std::function<void(FitOptions&)> change;
        const char* message;
    };
    // Each case changes one option from those the fit was made with. The first message also shows
    // the fit's own settings, a level of 0.9 and Fisher bounds.
    const std::vector<Case> cases = {
        {"level", [](FitOptions& o) { o.level = 0.5; }, "are not the fit's (level 0.9, fisher)"},
        {"bound type", [](FitOptions& o) { o.bounds = dravik3::BoundType::likelihood_ratio; }, "are not the fit's"},
        {"method", [](FitOptions& o) { o.method = Method::rank_regression; }, "the options' method (rr) is not the fit's (mle)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FitOptions o = mle();
        c.change(o);
        std::string m = message_of<dravik3::InvalidArgument>([&] { dravik3::unreliability_bounds(d, f, o, {50}); });
        EXPECT_TRUE(contains(m, c.message)) << m;
    }
    // Bounds asked of other data than the fit's are refused, whatever the
    // order the fit's own data come in.
    LifeData other = d;
    // Only the copy gets the extra failure, and the options are the fit's own, so the data are all
    // that can be refused.
    other.add_failure(400);
    std::string m = message_of<dravik3::InvalidArgument>([&] { dravik3::unreliability_bounds(other, f, mle(), {50}); });
    EXPECT_TRUE(contains(m, "not the data of the fit")) << m;
    // The curve's sides are the caller's: a lower bound on the time to
    // failure goes with an upper bound on the unreliability.
    FitOptions upper_on_f = mle();
    // The fit was made with the default sides. Unlike the level, bound type and method above, the
    // sides may differ from the fit's without an error.
    upper_on_f.sides = dravik3::Sides::upper;
    const std::vector<double> at_fifty(1, 50.0);
    std::vector<dravik3::CurvePoint> one_sided = dravik3::unreliability_bounds(d, f, upper_on_f, at_fifty);
    // Checked fatally because the lines below index the first point.
    ASSERT_EQ(one_sided.size(), 1u);
    // A one-sided upper bound leaves the lower end at exactly 0, the smallest possible
    // unreliability.
    EXPECT_EQ(one_sided[0].bounds.lower, 0.0);
    EXPECT_GT(one_sided[0].bounds.upper, one_sided[0].unreliability);
    // Through C: the result records its bounds, and other options are refused.
    const double times[7] = {16, 34, 53, 75, 93, 120, 150};
    const unsigned char failed[7] = {1, 1, 1, 1, 1, 1, 0};
    const dravik3_int64 counts[7] = {1, 1, 1, 1, 1, 1, 2};
    dravik3_fit_options options;
    // The defaults must be filled in before any field is set, since this call writes the whole
    // structure.
    dravik3_fit_options_default(&options);
    options.method = DRAVIK3_METHOD_LIKELIHOOD;
    options.bound_type = DRAVIK3_BOUNDS_LIKELIHOOD_RATIO;
    dravik3_fit_result result;
    dravik3_status status;
    ASSERT_EQ(dravik3_fit_times("weibull", times, failed, counts, 7, &options, &result, &status), DRAVIK3_OK);
    const double at[1] = {50};
    // One element each, to match the single time in at. The arrays receive the unreliability and
    // its bounds.
    double F[1], lower[1], upper[1];
    EXPECT_EQ(dravik3_unreliability_bounds(times, failed, counts, 7, &options, &result, at, 1, F, lower, upper,
                                           &status),
              DRAVIK3_OK)
        << status.message;
    // The result still carries the level it was fitted with, so the same call that just succeeded
    // must now be refused.
    options.level = 0.5;
    EXPECT_EQ(dravik3_unreliability_bounds(times, failed, counts, 7, &options, &result, at, 1, F, lower, upper,
                                           &status),
              DRAVIK3_INVALID_ARGUMENT);
    EXPECT_TRUE(contains(status.message, "are not the fit's")) << status.message;
}

// Times whose sums (or sums of squares) pass the largest double are fitted
// on a working scale and given back: the closed forms of the exponential
// mean (total time over failures) and the normal mean and deviation, worked
// by hand in units of 1e300.
TEST(HostileInput, TimesWhoseSumsOverflowAreFittedOnAWorkingScale)
{
    struct Case {
        Model model;
        std::vector<double> times;
        const char* parameter;
        double expected;
    };
    // The exponential times add up to about 3.4e308, so the expected mean divides each part by 3
    // before adding. The normal times have a harmless sum, but their squares are near 1e600. In
    // units of 1e300 the mean is 11 / 4 = 2.75 and the squared deviations 3.0625, 0.5625, 0.0625
    // and 5.0625 add up to 8.75. The divisor is 4 and not 3, as maximum likelihood has it.
    const std::vector<Case> cases = {
        {Model::exponential, {1e300, 1.7e308, 1.7e308}, "mean", 1e300 / 3 + 1.7e308 / 3 * 2},
        {Model::normal, {1e300, 2e300, 3e300, 5e300}, "mean", 2.75e300},
        {Model::normal, {1e300, 2e300, 3e300, 5e300}, "sd", 1.4790199457749040e300}, // sqrt(8.75 / 4)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(dravik3::name_of(c.model));
        LifeData d;
        for (double t : c.times)
            d.add_failure(t);
        Fit f = dravik3::fit(d, c.model, mle());
        // The ratio is compared with 1, which makes the tolerance relative. An absolute one would
        // mean nothing at 1e300.
        EXPECT_NEAR(f.parameter(c.parameter) / c.expected, 1, 1e-14);
        EXPECT_TRUE(std::isfinite(f.loglik));
    }
}

} // namespace
