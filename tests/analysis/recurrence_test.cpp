// The mean cumulative function of a fleet against the stored values of
// tests/reference/mcf (Nelson's formulas by hand in R, cross-checked with
// survival::survfit on counting-process data), its conventions for ties and
// windows on fixtures small enough to check by hand, and its refusals.
#include "dravik3/error.h"
#include "dravik3/recurrence.h"

#include "reference_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using dravik3::ErrorCode;
using dravik3::McfVariance;
using dravik3::RecurrenceRows;
using dravik3::RecurrenceSystem;

// Tests the estimator on three kinds of input: stored files, small fleets written out by hand and
// a generated fleet. For a stored file, read_rows fills parallel columns, recurrence_systems
// groups them into one record per system, and mcf turns the records into steps, one for each
// distinct event age; hand-made fleets mostly enter at mcf directly. Accepted input is compared
// exactly or through expect_close, while refused input goes through expect_refused, which wants
// the exception type, the code and a piece of the message. The NaN defined here stands for an
// empty field, and also serves as a bad value in the refusal tables.
const double nan = std::numeric_limits<double>::quiet_NaN();

// A fleet file of tests/reference/mcf: header system,age[,start],end[,cost];
// an empty age is a row without event.
RecurrenceRows read_rows(const std::string& name)
{
    std::ifstream in(reference::path("mcf/" + name + ".csv"));
    if (!in)
        throw std::runtime_error("cannot read " + name);
    std::string line;
    std::getline(in, line);
    // Columns are matched by their header name, so their order in the file is free. A file without
    // a start or cost column leaves that vector empty, which is different from a column full of
    // NaN.
    const auto header = reference::split(line, ',');
    RecurrenceRows rows;
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        const auto f = reference::split(line, ',');
        for (std::size_t c = 0; c < header.size(); ++c) {
            // A row with fewer fields than the header throws here instead of leaving the columns
            // with unequal lengths. A row that ends in a comma is complete, because split adds the
            // last empty field.
            const std::string& v = f.at(c);
            if (header[c] == "system") {
                rows.system.push_back(v);
                continue;
            }
            // The system name has been taken as text above; every other field must be a number or
            // empty. An empty age, as in "b,,9", becomes NaN and still keeps its place, so that
            // entry k of each filled column belongs to the same row.
            const double x = v.empty() ? nan : reference::number(v);
            if (header[c] == "age")
                rows.age.push_back(x);
            else if (header[c] == "start")
                rows.start.push_back(x);
            else if (header[c] == "end")
                rows.end.push_back(x);
            else if (header[c] == "cost")
                rows.cost.push_back(x);
        }
    }
    return rows;
}

// The tolerance is relative above 1 and absolute below it: an expected 40 allows 4e-12, an
// expected 0.02 allows 1e-13. A NaN on either side fails, since no comparison with it holds.
void expect_close(double expected, double actual, const std::string& what)
{
    EXPECT_NEAR(actual, expected, 1e-13 * std::max(1.0, std::fabs(expected))) << what;
}

TEST(Mcf, AgreesWithNelsonsFormulasAndSurvfit)
{
    const auto table = reference::table("mcf/mcf.tsv");
    for (const char* dataset : {"valveseat", "windows"}) {
        for (const char* kind : {"count", "cost"}) {
            std::vector<reference::Row> rows;
            for (const auto& r : table)
                if (r.at("dataset") == dataset && r.at("kind") == kind)
                    rows.push_back(r);
            if (rows.empty())
                continue;
            const auto systems = dravik3::recurrence_systems(read_rows(dataset));
            const bool cost = std::string(kind) == "cost";
            // Each step carries both variances whichever option is set, so both are checked in
            // both passes. The option decides which of them the bounds are built from, and the
            // prefix picks the matching columns of the table.
            for (McfVariance variance : {McfVariance::naive, McfVariance::robust}) {
                dravik3::McfOptions options;
                // The level is read from the first row only, so all rows of one data set and kind
                // have to be stored with the same level.
                options.level = reference::number(rows[0].at("level"));
                options.variance = variance;
                const auto e = dravik3::mcf(systems, options);
                // This has to stop the test, since the loop below indexes the steps by the table's
                // row number. It also means that the table must list the ages in the order of the
                // steps.
                ASSERT_EQ(e.steps.size(), rows.size()) << dataset;
                const std::string prefix = variance == McfVariance::naive ? "naive" : "robust";
                for (std::size_t k = 0; k < rows.size(); ++k) {
                    const auto& r = rows[k];
                    const auto& s = e.steps[k];
                    const std::string what = std::string(dataset) + " " + kind + " " + prefix + " age " + r.at("age");
                    // Ages are compared without tolerance: the fleet file and the table are both
                    // read by reference::number, so equal text gives equal doubles.
                    EXPECT_EQ(s.age, reference::number(r.at("age"))) << what;
                    EXPECT_EQ(s.at_risk, std::stoll(r.at("at_risk"))) << what;
                    EXPECT_EQ(s.events, std::stoll(r.at("events"))) << what;
                    const double value = cost ? s.cost_mcf : s.mcf;
                    const double naive = cost ? s.cost_naive_variance : s.naive_variance;
                    const double robust = cost ? s.cost_robust_variance : s.robust_variance;
                    const dravik3::Interval b = cost ? s.cost_bounds : s.bounds;
                    expect_close(reference::number(r.at("mcf")), value, what);
                    expect_close(reference::number(r.at("naive_var")), naive, what + " naive variance");
                    expect_close(reference::number(r.at("robust_var")), robust, what + " robust variance");
                    expect_close(reference::number(r.at(prefix + "_lower")), b.lower, what + " lower");
                    expect_close(reference::number(r.at(prefix + "_upper")), b.upper, what + " upper");
                    if (!cost)
                        expect_close(reference::number(r.at("rate")), s.rate, what + " rate");
                    // NA marks a row without a value from survfit. These columns are compared with
                    // the fields for event counts, even in a pass over costs.
                    if (r.at("survfit_cumhaz") != "NA") {
                        expect_close(reference::number(r.at("survfit_cumhaz")), s.mcf, what + " survfit");
                        expect_close(reference::number(r.at("survfit_robust_var")), s.robust_variance,
                                     what + " survfit robust");
                    }
                }
            }
        }
    }
}

// The same fleet in any order of its rows gives the same bits.
TEST(Mcf, SameBitsInAnyOrder)
{
    // This data set has to have both a start and a cost column, because the loop below indexes all
    // five vectors for every row.
    const RecurrenceRows rows = read_rows("windows");
    const auto reference_estimate = dravik3::mcf(dravik3::recurrence_systems(rows));
    std::vector<std::size_t> order(rows.system.size());
    for (std::size_t k = 0; k < order.size(); ++k)
        order[k] = k;
    // The fixed seed repeats the same shuffles on each run with a given standard library, so a
    // failure can be reproduced.
    std::mt19937 random(25);
    for (int round = 0; round < 5; ++round) {
        std::shuffle(order.begin(), order.end(), random);
        RecurrenceRows shuffled;
        for (std::size_t k : order) {
            shuffled.system.push_back(rows.system[k]);
            shuffled.age.push_back(rows.age[k]);
            shuffled.start.push_back(rows.start[k]);
            shuffled.end.push_back(rows.end[k]);
            shuffled.cost.push_back(rows.cost[k]);
        }
        const auto e = dravik3::mcf(dravik3::recurrence_systems(shuffled));
        ASSERT_EQ(e.steps.size(), reference_estimate.steps.size());
        for (std::size_t k = 0; k < e.steps.size(); ++k) {
            const auto& a = e.steps[k];
            const auto& b = reference_estimate.steps[k];
            // Exact equality is the point here. Floating-point sums depend on their order, so
            // equal results need the estimator to add in an order that does not come from the
            // rows.
            EXPECT_EQ(a.mcf, b.mcf);
            EXPECT_EQ(a.robust_variance, b.robust_variance);
            EXPECT_EQ(a.cost_mcf, b.cost_mcf);
            EXPECT_EQ(a.cost_robust_variance, b.cost_robust_variance);
            EXPECT_EQ(a.bounds.lower, b.bounds.lower);
            EXPECT_EQ(a.cost_bounds.upper, b.cost_bounds.upper);
        }
    }
}

// Two events of one system at one age count twice; an event at a system's
// end is observed and the system at risk there; a system ended before an age
// is not at risk at it; a late start is not at risk before it.
TEST(Mcf, TiesEndsAndStartsByHand)
{
    // The fields are name, start, end, event ages and costs; empty costs mean that the fleet has
    // none. The four events fall on three distinct ages, 5, 10 and 12, hence three steps.
    std::vector<RecurrenceSystem> fleet(3);
    fleet[0] = {"a", 0, 10, {5, 5, 10}, {}};
    fleet[1] = {"b", 0, 8, {}, {}};
    fleet[2] = {"c", 6, 12, {12}, {}};
    const auto e = dravik3::mcf(fleet);
    ASSERT_EQ(e.steps.size(), 3u);
    EXPECT_EQ(e.events, 4);
    EXPECT_EQ(e.latest_end, 12.0);
    EXPECT_EQ(e.steps[0].age, 5.0);
    EXPECT_EQ(e.steps[0].events, 2);
    EXPECT_EQ(e.steps[0].at_risk, 2); // c starts at 6
    // Each step adds events over systems at risk: 2/2 = 1 at age 5, then 1/2 at 10 and 1/1 at 12,
    // which gives 1, 1.5 and 2.5.
    EXPECT_EQ(e.steps[0].mcf, 1.0);
    // The naive variance grows by events over the square of the number at risk: 2/4 = 0.5 here,
    // then 1/4 and 1/1.
    EXPECT_EQ(e.steps[0].naive_variance, 0.5);
    // Deviations at 5: a (2 - 1)/2, b (0 - 1)/2.
    EXPECT_EQ(e.steps[0].robust_variance, 0.5);
    // The rate is the step's increment divided by the time since the previous step, or since 0 for
    // the first: 1/5 = 0.2 here and 0.5/(10 - 5) = 0.1 at the next.
    EXPECT_EQ(e.steps[0].rate, 0.2);
    EXPECT_EQ(e.steps[1].age, 10.0);
    EXPECT_EQ(e.steps[1].at_risk, 2); // a at its end, c; b ended at 8
    EXPECT_EQ(e.steps[1].mcf, 1.5);
    EXPECT_EQ(e.steps[1].rate, 0.1);
    EXPECT_EQ(e.steps[2].at_risk, 1); // c at its end
    EXPECT_EQ(e.steps[2].mcf, 2.5);
    EXPECT_EQ(e.steps[2].naive_variance, 0.5 + 0.25 + 1.0);
    // a: 0.5 + 0.25; b: -0.5; c: -0.25 + 0 (alone at 12, its deviation 0).
    EXPECT_EQ(e.steps[2].robust_variance, 0.75 * 0.75 + 0.25 + 0.0625);
}

// The exception type is a template parameter because a catch clause needs it at compile time.
// Returning normally, throwing another standard exception, or throwing the right type with a wrong
// code or message each counts as a failure, and none of them ends the test, so the remaining cases
// still run.
template <class Exception>
void expect_refused(const std::string& what, const std::function<void()>& call, ErrorCode code,
                    const std::string& words)
{
    try {
        call();
        ADD_FAILURE() << what << ": not refused";
    } catch (const Exception& e) {
        EXPECT_EQ(e.code(), code) << what << ": " << e.what();
        EXPECT_NE(std::string(e.what()).find(words), std::string::npos) << what << ": " << e.what();
    } catch (const std::exception& e) {
        ADD_FAILURE() << what << ": refused as another kind: " << e.what();
    }
}

TEST(Mcf, RefusesWhatItCannotEstimate)
{
    using Fleet = std::vector<RecurrenceSystem>;
    struct Case {
        const char* what;
        Fleet fleet;
        ErrorCode code;
        // A piece of the expected message. It tells apart cases that share a code, such as an
        // event after the end and one at the start.
        const char* words;
    };
    // The window is open at its start and closed at its end: with start 2 an event at age 2 is
    // refused, whereas one exactly at the end is accepted in the hand-made fleet above.
    const Case cases[] = {
        {"event after the end", {{"a", 0, 10, {3, 11}, {}}}, ErrorCode::event_outside_window, "after its observation"},
        {"event at the start", {{"a", 2, 10, {2}, {}}}, ErrorCode::event_outside_window, "at or before"},
        {"event before the start", {{"a", 2, 10, {1}, {}}}, ErrorCode::event_outside_window, "at or before"},
        {"negative age", {{"a", 0, 10, {-1}, {}}}, ErrorCode::invalid_observation, "at least 0"},
        {"NaN age", {{"a", 0, 10, {nan}, {}}}, ErrorCode::invalid_observation, "not a finite age"},
        {"no end", {{"a", 0, nan, {1}, {}}}, ErrorCode::missing_end, "no end of observation"},
        {"end before start", {{"a", 5, 4, {}, {}}}, ErrorCode::invalid_observation, "after its start"},
        {"negative start", {{"a", -1, 4, {2}, {}}}, ErrorCode::invalid_observation, "at least 0"},
        {"no events", {{"a", 0, 4, {}, {}}, {"b", 0, 5, {}, {}}}, ErrorCode::too_few_failures, "at least one event"},
        {"no systems", {}, ErrorCode::empty_data, "at least one system"},
        {"costs for some", {{"a", 0, 4, {1}, {3}}, {"b", 0, 5, {2}, {}}}, ErrorCode::invalid_observation,
         "a cost for every event"},
        {"negative cost", {{"a", 0, 4, {1}, {-3}}}, ErrorCode::invalid_observation, "at least 0"},
        {"a name twice", {{"a", 0, 4, {1}, {}}, {"a", 0, 5, {2}, {}}}, ErrorCode::invalid_observation, "twice"},
    };
    for (const Case& c : cases)
        expect_refused<dravik3::InvalidData>(c.what, [&] { dravik3::mcf(c.fleet); }, c.code, c.words);
    const Fleet good{{"a", 0, 4, {1}, {}}};
    // Both ends of the range are excluded. NaN has a case of its own because it fails every
    // comparison, so a check for level <= 0 or level >= 1 alone would let it through.
    for (double level : {0.0, 1.0, -0.5, nan}) {
        dravik3::McfOptions o;
        o.level = level;
        expect_refused<dravik3::InvalidArgument>("level", [&] { dravik3::mcf(good, o); }, ErrorCode::level_out_of_range,
                                                 "between 0 and 1");
    }
    dravik3::McfOptions o;
    // The cast makes a value that matches neither enumerator, which the estimator has to refuse
    // and not treat as one of the two.
    o.variance = static_cast<McfVariance>(7);
    expect_refused<dravik3::InvalidArgument>("variance", [&] { dravik3::mcf(good, o); }, ErrorCode::not_an_enumerator,
                                             "not naive or robust");
}

TEST(Mcf, RowsMakeSystems)
{
    RecurrenceRows rows;
    // The rows of x are not adjacent, so grouping has to go by name and not by runs of equal
    // names.
    rows.system = {"x", "y", "x", "z"};
    rows.age = {3, nan, 5, 2};
    // One row with an end is enough for a system: the NaN in the first row of x says nothing and
    // does not contradict the 7 in its other row.
    rows.end = {nan, 9, 7, 4};
    // An empty column stands for a start of 0 for every system.
    rows.start = {};
    const auto s = dravik3::recurrence_systems(rows);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].name, "x");
    EXPECT_EQ(s[0].end, 7.0); // from its second row
    EXPECT_EQ(s[0].ages, (std::vector<double>{3, 5}));
    // A row without an age adds no event but still creates its system, which counts as at risk
    // until its end.
    EXPECT_TRUE(s[1].ages.empty());
    EXPECT_EQ(s[2].start, 0.0);

    struct Case {
        const char* what;
        RecurrenceRows rows;
        ErrorCode code;
        const char* words;
        // True when the columns themselves do not fit together, which is reported as
        // InvalidArgument; false when a value in them is bad, reported as InvalidData.
        bool argument;
    };
    // The columns are given by position, in the order system, age, end, start, cost; note that end
    // comes before start.
    const Case cases[] = {
        {"lengths", {{"x", "y"}, {1}, {3, 4}, {}, {}}, ErrorCode::lengths_differ, "age column has 1 values for 2", true},
        {"ends disagree", {{"x", "x"}, {1, 2}, {3, 4}, {}, {}}, ErrorCode::invalid_observation, "one window", false},
        {"no end", {{"x", "y"}, {1, 2}, {3, nan}, {}, {}}, ErrorCode::missing_end, "\"y\" has no end", false},
        {"negative age", {{"x"}, {-2}, {3}, {}, {}}, ErrorCode::invalid_observation, "row 1", false},
        {"event without cost", {{"x", "y"}, {1, 2}, {3, 4}, {}, {5, nan}}, ErrorCode::invalid_observation,
         "cost is not a number", false},
    };
    for (const Case& c : cases) {
        if (c.argument)
            expect_refused<dravik3::InvalidArgument>(c.what, [&] { dravik3::recurrence_systems(c.rows); }, c.code,
                                                     c.words);
        else
            expect_refused<dravik3::InvalidData>(c.what, [&] { dravik3::recurrence_systems(c.rows); }, c.code, c.words);
    }
}

// The robust variances by their definition, summing every system's squared
// deviation at every age, against the estimator on a generated fleet with
// late starts, early ends, systems without events and ties within and across
// systems. The estimator keeps running sums instead, so the two agree to
// rounding only.
TEST(Mcf, RobustVarianceIsItsDefinitionOnAGeneratedFleet)
{
    std::mt19937 random(2026);
    std::uniform_real_distribution<double> uniform(0, 1);
    std::vector<RecurrenceSystem> fleet;
    for (int i = 0; i < 150; ++i) {
        RecurrenceSystem s;
        s.name = "S" + std::to_string(i);
        // The random number is drawn only for every fourth system, so changing this condition
        // shifts all later draws and yields a different fleet.
        s.start = i % 4 == 0 ? std::floor(uniform(random) * 200) : 0;
        s.end = s.start + 20 + std::floor(uniform(random) * 600);
        const int events = i % 5 == 0 ? 0 : static_cast<int>(uniform(random) * 6);
        for (int k = 0; k < events; ++k) {
            // Whole ages, so that ages tie across systems and, now and then,
            // within one.
            const double age = s.start + 1 + std::floor(uniform(random) * (s.end - s.start));
            // The floor normally gives at most the window's length minus 1, so the age lies from
            // start + 1 to the end itself. The cap covers a draw that rounds up to 1, which would
            // otherwise put the event after the end and have the fleet refused.
            s.ages.push_back(std::min(age, s.end));
            // Costs are multiples of 1/8, up to 124.875, which doubles hold exactly, so the sums
            // of costs at one age carry no rounding error.
            s.costs.push_back(std::floor(uniform(random) * 1000) / 8);
        }
        fleet.push_back(s);
    }
    const auto e = dravik3::mcf(fleet);
    // One running deviation per system, carried from step to step; own and own_cost below start
    // again at zero for each age.
    std::vector<double> deviation(fleet.size(), 0.0), cost_deviation(fleet.size(), 0.0);
    // Guards against a generated fleet with so few distinct ages that the comparison would show
    // little.
    ASSERT_GT(e.steps.size(), 100U);
    for (const auto& step : e.steps) {
        const double u = step.age;
        double d = 0, c = 0, r = 0;
        std::vector<double> own(fleet.size(), 0.0), own_cost(fleet.size(), 0.0);
        for (std::size_t i = 0; i < fleet.size(); ++i) {
            if (fleet[i].start < u && u <= fleet[i].end)
                r += 1;
            for (std::size_t k = 0; k < fleet[i].ages.size(); ++k)
                if (fleet[i].ages[k] == u) {
                    own[i] += 1;
                    own_cost[i] += fleet[i].costs[k];
                }
            d += own[i];
            c += own_cost[i];
        }
        ASSERT_EQ(static_cast<double>(step.at_risk), r) << "age " << u;
        ASSERT_EQ(static_cast<double>(step.events), d) << "age " << u;
        double robust = 0, cost_robust = 0;
        for (std::size_t i = 0; i < fleet.size(); ++i) {
            if (fleet[i].start < u && u <= fleet[i].end) {
                // With 2 events among 100 at risk, a system with one of them gains (1 - 0.02)/100
                // = 0.0098 and a system with none loses 0.0002. Systems outside their window get
                // no term.
                deviation[i] += (own[i] - d / r) / r;
                cost_deviation[i] += (own_cost[i] - c / r) / r;
            }
            // This stays outside the condition: a system whose window has ended keeps the
            // deviation it had gathered, and its square still counts at every later age.
            robust += deviation[i] * deviation[i];
            cost_robust += cost_deviation[i] * cost_deviation[i];
        }
        EXPECT_NEAR(step.robust_variance, robust, 1e-12 * robust) << "age " << u;
        EXPECT_NEAR(step.cost_robust_variance, cost_robust, 1e-12 * cost_robust) << "age " << u;
    }
}

// One system: every deviation is 0, so the robust variance is exactly 0.
TEST(Mcf, OneSystemHasNoRobustVariance)
{
    // With one system at risk its own events are all the events, so each term is (d - d/1)/1 = 0
    // without rounding, also for the tie at age 3. The naive variance still grows, by d at each
    // step: 1, 3, 4.
    const auto e = dravik3::mcf({{"a", 0, 10, {1, 3, 3, 7}, {2, 5, 1, 4}}});
    for (const auto& step : e.steps) {
        EXPECT_EQ(step.robust_variance, 0.0);
        EXPECT_EQ(step.cost_robust_variance, 0.0);
        EXPECT_GT(step.naive_variance, 0.0);
    }
}

// Costs whose squares pass the largest double are refused, never reported
// with an infinite variance or bound.
TEST(Mcf, RefusesCostsWhoseVarianceOverflows)
{
    // The square root of the largest double is about 1.34e154, so 2e154 lies just past it: its
    // square would be 4e308 against a limit of about 1.8e308. The costs are finite and valid in
    // themselves, hence NotEstimable and not InvalidData.
    for (double cost : {2e154, 1e200, 1e308}) {
        const std::vector<RecurrenceSystem> fleet{{"a", 0, 10, {1, 4}, {cost, cost / 2}},
                                                  {"b", 0, 10, {2}, {cost}}};
        expect_refused<dravik3::NotEstimable>("cost " + std::to_string(cost), [&] { dravik3::mcf(fleet); },
                                              ErrorCode::not_finite, "costs are too large");
    }
    // The largest square here is 4e300, well inside the range, so large costs alone are no ground
    // for refusal.
    const std::vector<RecurrenceSystem> fine{{"a", 0, 10, {1, 4}, {1e150, 2e150}}, {"b", 0, 10, {2}, {1e150}}};
    const auto e = dravik3::mcf(fine);
    // The last step is checked because it holds the variance summed over all ages.
    EXPECT_TRUE(std::isfinite(e.steps.back().cost_bounds.upper));
}

} // namespace
