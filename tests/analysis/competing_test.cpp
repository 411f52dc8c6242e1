// Competing failure modes known per unit: each mode's data set, the fits of
// the modes and the system's curve, bounds and B lives against R
// (tests/reference/modes, made by make_reference.R there), the system of
// one mode against that mode's own fit, and the refusals.
#include "reference_files.h"

#include "dravik3/competing.h"
#include "dravik3/error.h"
#include "dravik3/fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using dravik3::CompetingData;
using dravik3::ErrorCode;
using dravik3::Model;

// Used in two ways below: as the upper end of a right-censored row, and as the open upper end of a
// one-sided bound on a time.
const double inf = std::numeric_limits<double>::infinity();

// pump.csv (time,mode) or inspected.csv (lower,upper,mode) of the reference
// folder; an empty mode is a suspension.
CompetingData reference_data(const std::string& name)
{
    std::ifstream in(reference::path("modes/" + name + ".csv"));
    // Throwing here makes a missing file fail under its own name. Otherwise getline would yield no
    // rows and the tests would go on with empty data.
    if (!in)
        throw std::runtime_error("cannot read the data set " + name);
    std::string line;
    std::getline(in, line);
    // The header line alone decides the layout for the whole file: three column names mean
    // lower,upper,mode, two mean time,mode.
    const bool intervals = reference::split(line, ',').size() == 3;
    CompetingData data;
    while (std::getline(in, line)) {
        const auto f = reference::split(line, ',');
        // The mode is the last field in both layouts. This counts on split keeping an empty last
        // field; if it were dropped, back() would be a time and a suspension would be read as a
        // failure.
        const std::string& mode = f.back();
        const double lower = reference::number(f.at(0));
        // Tested before the layout, because a suspension is described by its first field alone; in
        // the interval layout its upper field is never converted to a number.
        if (mode.empty()) {
            data.add_suspension(lower);
        } else if (!intervals) {
            data.add_failure(mode, lower);
        } else {
            const double upper = reference::number(f.at(1));
            // The order of the tests matters: a lower end of 0 is taken as left-censored before
            // the ends are compared. So 0,50 is left-censored at 50, 70,70 an exact failure at 70,
            // and 50,70 an interval.
            if (lower == 0)
                data.add_left_censored(mode, upper);
            else if (lower == upper)
                data.add_failure(mode, lower);
            else
                data.add_interval(mode, lower, upper);
        }
    }
    return data;
}

// Options for a maximum likelihood fit at the given level. A curve must be asked for at the level
// its fit was made with, or system_unreliability refuses it, so the tests pass the same level to
// both.
dravik3::FitOptions mle(double level = 0.9)
{
    // Built once, on the first call. Callers get a copy, so setting the level, sides or method on
    // it does not reach later calls.
    static const dravik3::FitOptions likelihood = [] {
        dravik3::FitOptions o;
        o.method = dravik3::Method::likelihood;
        return o;
    }();
    dravik3::FitOptions o = likelihood;
    o.level = level;
    return o;
}

// Takes the expected value first, unlike EXPECT_NEAR. The tolerance scales with it: an expected
// 200 at 1e-6 allows a difference of 2e-4, while an expected 0 allows none.
void expect_relative(double expected, double actual, double tolerance, const std::string& what)
{
    EXPECT_NEAR(actual, expected, tolerance * std::fabs(expected)) << what;
}

// ---- Each mode's data set ----------------------------------------------------

// Another mode's exact failure is a suspension at its time, an interval
// failure one at its lower end, a left-censored failure one at 0; the
// mode's own failures and every suspension stay as they were.
TEST(CompetingData, AnotherModesFailureIsASuspensionWhereTheUnitIsKnownAlive)
{
    // The order of these calls is the row order that mode_of and the lists in want are indexed by.
    // Seal comes first here so that the sorted result of modes() can be told from the order of
    // entry.
    CompetingData d;
    d.add_failure("seal", 100, 2);
    d.add_interval("bearing", 200, 300);
    d.add_left_censored("bearing", 50, 3);
    d.add_suspension(400, 5);
    d.add_interval("seal", 150, 250);
    d.add_failure("bearing", 0, 0); // a count of 0 adds nothing, and no mode

    EXPECT_EQ(d.modes(), (std::vector<std::string>{"bearing", "seal"}));
    // The counts add up over failures and suspensions alike: 2 + 1 + 3 + 5 + 1 = 12.
    EXPECT_EQ(d.units(), 12);
    // Failures are counted by units whatever their censoring: seal has 2 exact and 1 interval,
    // bearing 1 interval and 3 left-censored.
    EXPECT_EQ(d.failures("seal"), 3);
    EXPECT_EQ(d.failures("bearing"), 4);
    // Row 3 is the suspension at 400; an empty name means that no mode ended those units.
    EXPECT_EQ(d.mode_of(3), "");

    struct Expected {
        double lower, upper;
        std::int64_t count;
        dravik3::Censoring censoring;
    };
    // Both modes keep all five rows in the order of entry, so the same index is the same unit in
    // both lists and only ends and censoring differ. The left-censored bearing units stay in
    // seal's list as suspensions at 0 rather than being dropped.
    const std::map<std::string, std::vector<Expected>> want{
        {"seal",
         {{100, 100, 2, dravik3::Censoring::exact},
          {200, inf, 1, dravik3::Censoring::right},
          {0, inf, 3, dravik3::Censoring::right},
          {400, inf, 5, dravik3::Censoring::right},
          {150, 250, 1, dravik3::Censoring::interval}}},
        {"bearing",
         {{100, inf, 2, dravik3::Censoring::right},
          {200, 300, 1, dravik3::Censoring::interval},
          {0, 50, 3, dravik3::Censoring::left},
          {400, inf, 5, dravik3::Censoring::right},
          {150, inf, 1, dravik3::Censoring::right}}}};
    for (const auto& [mode, rows] : want) {
        // Plain auto makes obs a vector of its own, so it stays valid once the result of mode_data
        // is gone.
        const auto obs = d.mode_data(mode).observations();
        // Must stop the test on a mismatch, since the loop below indexes obs by the length of
        // rows.
        ASSERT_EQ(obs.size(), rows.size()) << mode;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(obs[i].lower, rows[i].lower) << mode << " " << i;
            EXPECT_EQ(obs[i].upper, rows[i].upper) << mode << " " << i;
            EXPECT_EQ(obs[i].count, rows[i].count) << mode << " " << i;
            EXPECT_EQ(obs[i].censoring, rows[i].censoring) << mode << " " << i;
        }
    }
}

TEST(CompetingData, RefusalsLeaveTheDataAsTheyWere)
{
    CompetingData d;
    d.add_failure("seal", 10);
    // Runs one addition, expects InvalidData with the given code, then checks the contents whether
    // or not it was refused. An exception of another type is not caught and fails the test.
    auto expect_refused = [&](auto&& add, ErrorCode code) {
        try {
            add();
            ADD_FAILURE() << "accepted";
        } catch (const dravik3::InvalidData& e) {
            EXPECT_EQ(e.code(), code) << e.what();
        }
        EXPECT_EQ(d.data().observations().size(), 1U);
        // A refused failure of "gear" must not leave its name behind, so an addition has to be
        // checked before the mode is recorded.
        EXPECT_EQ(d.modes(), std::vector<std::string>{"seal"});
    };
    expect_refused([&] { d.add_failure("", 20); }, ErrorCode::invalid_observation);
    // An interval without an end is a unit that has not been seen to fail, so it cannot carry a
    // mode.
    expect_refused([&] { d.add_interval("gear", 20, inf); }, ErrorCode::invalid_observation);
    expect_refused([&] { d.add_failure("gear", -1); }, ErrorCode::invalid_observation);
    expect_refused([&] { d.add_interval("gear", 30, 20); }, ErrorCode::invalid_observation);
    // NaN compares false with every number, so a check written only as "less than 0" would let it
    // through.
    expect_refused([&] { d.add_left_censored("gear", std::nan("")); }, ErrorCode::invalid_observation);
    try {
        (void)d.mode_data("gear");
        ADD_FAILURE() << "a mode that is none";
    } catch (const dravik3::InvalidArgument& e) {
        // Asking for an unknown mode is a wrong argument, not wrong data, hence the other
        // exception type. Its reason lists the modes that do exist.
        EXPECT_EQ(e.code(), ErrorCode::unknown_name);
        EXPECT_EQ(e.reason().text("known"), "seal");
    }
}

// ---- The fits against R --------------------------------------------------------

struct ReferenceCase {
    // Names both the csv file that is read and the rows of modes.tsv that are compared; name then
    // picks the case among those rows.
    const char* dataset;
    const char* name;
    // A model for all modes, followed by exceptions by mode name: in the mixed case "controller"
    // is lognormal and the other modes are Weibull.
    dravik3::ModeModels models;
};

class AgainstR : public ::testing::TestWithParam<ReferenceCase> {};

// Each mode's fit is survreg's on the mode's data set; the system's curve,
// its Fisher bounds on ln H and the B lives with theirs are R's, computed
// from survreg's covariance by the delta method and roots found by uniroot.
TEST_P(AgainstR, ModesAndSystem)
{
    const ReferenceCase& c = GetParam();
    // The outer key is a mode's name or "system", the inner one the quantity's name, such as
    // loglik or F@100.
    std::map<std::string, std::map<std::string, double>> want;
    for (const auto& row : reference::table("modes/modes.tsv"))
        if (row.at("dataset") == c.dataset && row.at("case") == c.name)
            want[row.at("quantity")][row.at("what")] = reference::number(row.at("value"));
    // Catches a case name that matches no row, and keeps want.size() - 1 below from wrapping round
    // at zero.
    ASSERT_FALSE(want.empty());

    const CompetingData data = reference_data(c.dataset);
    const dravik3::CompetingFit f = dravik3::fit_competing(data, c.models, mle());
    // One entry of want is the system's, the others are one per mode. A mode that was itself
    // called "system" would collide with it.
    ASSERT_EQ(f.modes.size(), want.size() - 1);
    ASSERT_TRUE(f.has_bounds);
    for (const dravik3::ModeFit& m : f.modes) {
        const auto& w = want.at(m.mode);
        EXPECT_EQ(static_cast<double>(m.failures), w.at("failures")) << m.mode;
        expect_relative(w.at("loglik"), m.fit.loglik, 1e-9, m.mode + " loglik");
        // What is left after the failures and loglik are the parameters, looked up by name. The
        // loop therefore serves modes of different models without a branch for each.
        for (const auto& [name, value] : w)
            if (name != "failures" && name != "loglik")
                expect_relative(value, m.fit.parameter(name), 1e-6, m.mode + " " + name);
    }
    const auto& sys = want.at("system");
    expect_relative(sys.at("loglik"), f.loglik, 1e-9, "system loglik");

    // Each time needs its own rows in the reference table, since sys.at throws for a key that is
    // missing.
    const std::vector<double> times{100, 500, 1000, 1500, 3000};
    const dravik3::SystemCurve curve = dravik3::system_unreliability(f, mle(), times);
    ASSERT_TRUE(curve.has_bounds);
    for (const dravik3::CurvePoint& p : curve.points) {
        // to_string gives "100.000000" for 100, and the part before the point makes the key F@100.
        // This works for whole times only: 100.5 would give the same key.
        const std::string at = "@" + reference::split(std::to_string(p.time), '.').front();
        expect_relative(sys.at("F" + at), p.unreliability, 1e-6, "F" + at);
        expect_relative(sys.at("lower" + at), p.bounds.lower, 1e-5, "lower" + at);
        // Near 1 the upper bound's distance from 1 carries the digits, to
        // the rounding of a double near 1.
        const double gap = 1 - sys.at("upper" + at);
        // With a gap of 1e-12 the relative part is only 1e-17, so the 2 epsilon, about 4.4e-16,
        // decides; with a gap of 0.1 the relative part, 1e-6, does.
        EXPECT_NEAR(1 - p.bounds.upper, gap, 1e-5 * gap + 2 * std::numeric_limits<double>::epsilon()) << at;
        // Exact equality: the curve and the fit's own cdf have to arrive at the same double, not
        // merely at close ones.
        EXPECT_EQ(f.cdf(p.time), p.unreliability);
    }
    ASSERT_EQ(f.b_lives.size(), 3U);
    for (const dravik3::Estimate& b : f.b_lives) {
        expect_relative(sys.at(b.name), b.value, 1e-6, b.name);
        ASSERT_TRUE(b.has_bounds);
        expect_relative(sys.at(b.name + ".lower"), b.bounds.lower, 1e-5, b.name + " lower");
        expect_relative(sys.at(b.name + ".upper"), b.bounds.upper, 1e-5, b.name + " upper");
        // The name carries the percentage: B10 without its letter is 10, so the cdf at that life
        // must return 0.10. This checks the quantile against the cdf without R.
        EXPECT_NEAR(f.cdf(b.value), std::stod(b.name.substr(1)) / 100, 1e-13);
    }
}

// The last argument names each instance, such as pump_weibull. GoogleTest needs these names to be
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Reference, AgainstR,
    ::testing::Values(ReferenceCase{"pump", "weibull", {Model::weibull2, {}}},
                      ReferenceCase{"pump", "mixed", {Model::weibull2, {{"controller", Model::lognormal}}}},
                      ReferenceCase{"inspected", "weibull", {Model::weibull2, {}}}),
    [](const auto& info) { return std::string(info.param.dataset) + "_" + info.param.name; });

// ---- The system of one mode ------------------------------------------------------

// With one Weibull mode ln H is the fit's standardised time z, so the
// system's bounds are the fit's own Fisher curve bounds and its B lives the
// fit's; by rank regression too the B lives are the fit's.
TEST(CompetingSystem, OneWeibullModeIsItsFit)
{
    const CompetingData full = reference_data("pump");
    CompetingData one;
    for (std::size_t i = 0; i < full.data().observations().size(); ++i) {
        const dravik3::Observation& o = full.data().observations()[i];
        // Keeps seal's failures and turns every other unit into a suspension at its time. The pump
        // data hold exact times, so the lower end is that time; mode_of and observations() share
        // the index i.
        if (full.mode_of(i) == "seal")
            one.add_failure("seal", o.lower, o.count);
        else
            one.add_suspension(o.lower, o.count);
    }
    for (dravik3::Method method : {dravik3::Method::likelihood, dravik3::Method::rank_regression}) {
        dravik3::FitOptions o = mle();
        o.method = method;
        // Empty mode models stand for the default, which must be the two-parameter Weibull for the
        // comparison with alone to hold.
        const dravik3::CompetingFit f = dravik3::fit_competing(one, {}, o);
        const dravik3::Fit alone = dravik3::fit(one.mode_data("seal"), Model::weibull2, o);
        for (std::size_t i = 0; i < alone.b_lives.size(); ++i)
            expect_relative(alone.b_lives[i].value, f.b_lives[i].value, 1e-13, alone.b_lives[i].name);
        const std::vector<double> times{50, 400, 1400, 2500};
        const auto sys = dravik3::system_unreliability(f, o, times);
        // Rank regression gives the system's curve and B lives but no bounds, so the comparison of
        // bounds below is for likelihood only.
        EXPECT_EQ(sys.has_bounds, method == dravik3::Method::likelihood);
        if (method == dravik3::Method::rank_regression) {
            EXPECT_FALSE(f.b_lives[0].has_bounds);
            continue;
        }
        const auto own = dravik3::unreliability_bounds(alone, o, times);
        for (std::size_t i = 0; i < times.size(); ++i) {
            expect_relative(own[i].unreliability, sys.points[i].unreliability, 1e-13, "F");
            expect_relative(own[i].bounds.lower, sys.points[i].bounds.lower, 1e-12, "lower");
            expect_relative(own[i].bounds.upper, sys.points[i].bounds.upper, 1e-12, "upper");
        }
    }
}

// A mode of a model outside the location-scale family (gamma, a Weibull
// mixture) takes its variance from its own coordinates' covariance: the
// system's curve of one such mode is its curve, its bounds hold it, and the
// B lives are the mode's. (They once ran the location-scale formulas on the
// general model's coordinates and were refused with an internal error.)
TEST(CompetingSystem, AGeneralModelsModeTakesItsOwnCovariance)
{
    const CompetingData full = reference_data("pump");
    CompetingData one;
    for (std::size_t i = 0; i < full.data().observations().size(); ++i) {
        const dravik3::Observation& o = full.data().observations()[i];
        if (full.mode_of(i) == "seal")
            one.add_failure("seal", o.lower, o.count);
        else
            one.add_suspension(o.lower, o.count);
    }
    for (Model model : {Model::gamma, Model::weibull_mixture}) {
        SCOPED_TRACE(dravik3::name_of(model));
        dravik3::FitOptions o = mle();
        // The model is given as the one for all modes, which here is seal alone, so no exception
        // by name is needed.
        const dravik3::CompetingFit f = dravik3::fit_competing(one, {model, {}}, o);
        const dravik3::Fit alone = dravik3::fit(one.mode_data("seal"), model, o);
        for (std::size_t i = 0; i < alone.b_lives.size(); ++i) {
            expect_relative(alone.b_lives[i].value, f.b_lives[i].value, 1e-12, alone.b_lives[i].name);
            EXPECT_TRUE(f.b_lives[i].has_bounds);
            // Equality is allowed here, while the curve's bounds below are strict: there a
            // variance of zero would put both bounds on the curve and fail.
            EXPECT_LE(f.b_lives[i].bounds.lower, f.b_lives[i].value);
            EXPECT_GE(f.b_lives[i].bounds.upper, f.b_lives[i].value);
        }
        const std::vector<double> times{400, 1400, 2500};
        const auto sys = dravik3::system_unreliability(f, o, times);
        for (std::size_t i = 0; i < times.size(); ++i) {
            // With a single mode nothing else adds to the system's hazard, so its unreliability
            // must be the mode's own cdf.
            expect_relative(alone.cdf(times[i]), sys.points[i].unreliability, 1e-13, "F");
            EXPECT_LT(sys.points[i].bounds.lower, sys.points[i].unreliability);
            EXPECT_GT(sys.points[i].bounds.upper, sys.points[i].unreliability);
        }
    }
}

// A one-sided bound at 0.95 is the two-sided bound at 0.90 on its side,
// the other end open: on the curve (lower: F's lower bound) and on the B
// lives (lower: the time's).
TEST(CompetingSystem, OneSidedBoundsAreTheTwoSidedOnesEnds)
{
    const CompetingData data = reference_data("pump");
    const dravik3::CompetingFit two = dravik3::fit_competing(data, {}, mle(0.9));
    const std::vector<double> times{200, 900};
    const auto c2 = dravik3::system_unreliability(two, mle(0.9), times);
    for (dravik3::Sides sides : {dravik3::Sides::lower, dravik3::Sides::upper}) {
        // Two-sided at 0.90 leaves 0.05 outside each end, and one-sided at 0.95 leaves the same
        // 0.05 outside its only end, so both use the same normal quantile.
        dravik3::FitOptions o = mle(0.95);
        o.sides = sides;
        const dravik3::CompetingFit one = dravik3::fit_competing(data, {}, o);
        const auto c1 = dravik3::system_unreliability(one, o, times);
        const bool lower = sides == dravik3::Sides::lower;
        for (std::size_t i = 0; i < times.size(); ++i) {
            // Allows a few units in the last place, since the two levels may reach that quantile
            // through different roundings.
            EXPECT_DOUBLE_EQ(lower ? c1.points[i].bounds.lower : c1.points[i].bounds.upper,
                             lower ? c2.points[i].bounds.lower : c2.points[i].bounds.upper);
            // On the curve the open end is the limit of a probability: 1 above a lower bound, 0
            // below an upper one.
            EXPECT_EQ(lower ? c1.points[i].bounds.upper : c1.points[i].bounds.lower, lower ? 1.0 : 0.0);
        }
        for (std::size_t i = 0; i < one.b_lives.size(); ++i) {
            const dravik3::Interval& b1 = one.b_lives[i].bounds;
            const dravik3::Interval& b2 = two.b_lives[i].bounds;
            expect_relative(lower ? b2.lower : b2.upper, lower ? b1.lower : b1.upper, 1e-12, one.b_lives[i].name);
            // For a time the open end above is infinity instead of 1; below it is 0 again.
            EXPECT_EQ(lower ? b1.upper : b1.lower, lower ? inf : 0.0);
        }
    }
}

// The same units in another order give the same bits.
TEST(CompetingSystem, OrderOfTheDataDoesNotMatter)
{
    const CompetingData data = reference_data("inspected");
    CompetingData reversed;
    const auto& obs = data.data().observations();
    // The test compares i before lowering it, so the body sees size - 1 down to 0. The unsigned
    // index ends the loop correctly, and empty data run it not at all.
    for (std::size_t i = obs.size(); i-- > 0;) {
        const dravik3::Observation& o = obs[i];
        const std::string& m = data.mode_of(i);
        // Failures go back in through add_interval with their stored ends, whatever their
        // censoring, so the test also counts on it building the same rows as the other adders.
        if (m.empty())
            reversed.add_suspension(o.lower, o.count);
        else
            reversed.add_interval(m, o.lower, o.upper, o.count);
    }
    const auto a = dravik3::fit_competing(data, {}, mle());
    const auto b = dravik3::fit_competing(reversed, {}, mle());
    ASSERT_EQ(a.b_lives.size(), b.b_lives.size());
    for (std::size_t i = 0; i < a.b_lives.size(); ++i) {
        // Floating-point sums depend on the order of their terms, so adding up the rows as they
        // come could change the last bits. EXPECT_EQ allows no such change.
        EXPECT_EQ(a.b_lives[i].value, b.b_lives[i].value);
        EXPECT_EQ(a.b_lives[i].bounds.lower, b.b_lives[i].bounds.lower);
        EXPECT_EQ(a.b_lives[i].bounds.upper, b.b_lives[i].bounds.upper);
    }
    EXPECT_EQ(a.loglik, b.loglik);
}

// ---- Refusals ------------------------------------------------------------------------

TEST(CompetingSystem, Refusals)
{
    const CompetingData data = reference_data("pump");
    // field names an entry of the error's reason and text the value it must have; an empty field
    // means that only the code is compared.
    struct Case {
        const char* what;
        // The calls capture the locals below by reference and run only in the loop at the end, so
        // those locals have to outlive it.
        std::function<void()> call;
        ErrorCode code;
        std::string field, text;
    };
    dravik3::FitOptions lr = mle();
    lr.bounds = dravik3::BoundType::likelihood_ratio;
    CompetingData suspended;
    suspended.add_suspension(10, 4);
    // Seal has two failures but gear only one: in gear's own data set the units at 10 and 20 are
    // suspensions. One failure is too few for its model, and the error has to say which mode it
    // was.
    CompetingData lonely;
    lonely.add_failure("seal", 10);
    lonely.add_failure("seal", 20);
    lonely.add_failure("gear", 15);
    const dravik3::CompetingFit fitted = dravik3::fit_competing(data, {}, mle());
    const dravik3::FitOptions other_level = mle(0.8);
    const std::vector<double> at_100{100};
    const std::vector<double> at_nan{std::nan("")};
    const std::vector<Case> cases{
        {"likelihood-ratio bounds", [&] { dravik3::fit_competing(data, {}, lr); }, ErrorCode::option_out_of_range,
         "option", "bounds"},
        {"a model for no mode", [&] { dravik3::fit_competing(data, {Model::weibull2, {{"gear", Model::normal}}}, mle()); },
         ErrorCode::unknown_name, "name", "gear"},
        {"a mode named twice",
         [&] {
             // Naming a mode twice is refused even though both models are valid, so neither entry
             // silently wins.
             dravik3::fit_competing(data, {Model::weibull2, {{"seal", Model::normal}, {"seal", Model::lognormal}}},
                                    mle());
         },
         ErrorCode::option_out_of_range, "option", "per_mode"},
        {"no data", [&] { dravik3::fit_competing(CompetingData{}, {}, mle()); }, ErrorCode::empty_data, "", ""},
        {"no failure", [&] { dravik3::fit_competing(suspended, {}, mle()); }, ErrorCode::all_suspended, "", ""},
        {"a mode with one failure", [&] { dravik3::fit_competing(lonely, {}, mle()); }, ErrorCode::too_few_failures,
         "mode", "gear"},
        {"a level that is not the fit's", [&] { dravik3::system_unreliability(fitted, other_level, at_100); },
         ErrorCode::options_disagree, "", ""},
        {"NaN", [&] { dravik3::system_unreliability(fitted, mle(), at_nan); }, ErrorCode::not_a_time, "", ""},
        {"a probability of 1", [&] { (void)fitted.quantile(1); }, ErrorCode::outside_domain, "", ""},
    };
    for (const Case& c : cases) {
        // The cases throw different kinds of error, so the common base is caught and the code
        // tells them apart. Failures are recorded without stopping, so one wrong case does not
        // hide the rest.
        try {
            c.call();
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const dravik3::Error& e) {
            EXPECT_EQ(e.code(), c.code) << c.what << ": " << e.what();
            if (!c.field.empty()) {
                EXPECT_EQ(e.reason().text(c.field), c.text) << c.what;
            }
        }
    }
}

} // namespace
