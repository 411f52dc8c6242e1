// A fleet whose systems end their observation in different ways, each
// system's truncation read from a column beside its rows: the fits and trend
// tests against tests/reference/nhpp/mixed.tsv (direct maximisation in R),
// and the refusals of the column.
#include "dravik3/error.h"
#include "dravik3/recurrence.h"
#include "dravik3/recurrence_models.h"
#include "dravik3/recurrence_terminations.h"

#include "reference_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using dravik3::ErrorCode;
using dravik3::NhppOptions;
using dravik3::RecurrenceModel;
using dravik3::Termination;

// The two vectors run in parallel: terminations[i] tells how the observation of systems[i] ended.
// The fits and trend tests are given both, so neither may be reordered alone.
struct MixedFleet {
    std::vector<dravik3::RecurrenceSystem> systems;
    std::vector<Termination> terminations;
};

// Columns are found by their header names, so their order in the file is free. Each data row must
// have at least as many fields as the header, since f.at(c) throws on a shorter one.
MixedFleet read_mixed()
{
    std::ifstream in(reference::path("nhpp/mixed.csv"));
    if (!in)
        throw std::runtime_error("cannot read nhpp/mixed.csv");
    std::string line;
    std::getline(in, line);
    const auto header = reference::split(line, ',');
    dravik3::RecurrenceRows rows;
    // One entry per row, like the columns of rows. The word failure gives Termination::failure and
    // anything else gives time, so no optional from this file is empty; the refusal test below
    // covers empty ones.
    std::vector<std::optional<Termination>> truncation;
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        const auto f = reference::split(line, ',');
        for (std::size_t c = 0; c < header.size(); ++c) {
            const std::string& v = f.at(c);
            // The text columns must not reach reference::number, so they get NaN, which is then
            // left unused. An empty age, start or end is pushed as NaN, which keeps these columns
            // as long as rows.system.
            const double x = v.empty() || header[c] == "system" || header[c] == "truncation"
                                 ? std::numeric_limits<double>::quiet_NaN()
                                 : reference::number(v);
            if (header[c] == "system")
                rows.system.push_back(v);
            else if (header[c] == "age")
                rows.age.push_back(x);
            else if (header[c] == "start")
                rows.start.push_back(x);
            else if (header[c] == "end")
                rows.end.push_back(x);
            else if (header[c] == "truncation")
                truncation.emplace_back(v == "failure" ? Termination::failure : Termination::time);
        }
    }
    // Both calls group by the same rows.system, turning values per row into one entry per system.
    return {dravik3::recurrence_systems(rows), dravik3::recurrence_terminations(rows.system, truncation)};
}

// Returns the first row matching both keys. A missing key throws, so a misspelt quantity fails the
// test instead of passing unchecked.
double stored(const std::string& model, const std::string& quantity)
{
    // Static, so the table is read on the first call and reused by the later ones.
    static const auto table = reference::table("nhpp/mixed.tsv");
    for (const auto& r : table)
        if (r.at("model") == model && r.at("quantity") == quantity)
            return reference::number(r.at("value"));
    throw std::runtime_error("no stored mixed " + model + " " + quantity);
}

void expect_relative(double expected, double actual, double tolerance, const std::string& what)
{
    // The allowance scales with the expected value: 200 at 1e-10 may be off by 2e-8. An expected 0
    // allows no difference at all.
    EXPECT_NEAR(actual, expected, tolerance * std::fabs(expected)) << what;
}

TEST(NhppTruncation, MixedFleetAgreesWithDirectMaximisationInR)
{
    const MixedFleet fleet = read_mixed();
    ASSERT_EQ(8u, fleet.terminations.size());
    // Written out by hand, so the reading of the column is checked apart from the fits: the third,
    // sixth and eighth systems end at a failure.
    const std::vector<Termination> expected{Termination::time,    Termination::time, Termination::failure,
                                            Termination::time,    Termination::time, Termination::failure,
                                            Termination::time,    Termination::failure};
    EXPECT_EQ(expected, fleet.terminations);
    for (const RecurrenceModel model : {RecurrenceModel::power_law, RecurrenceModel::log_linear}) {
        NhppOptions options;
        options.model = model;
        options.terminations = fleet.terminations;
        const auto fit = dravik3::nhpp_fit(fleet.systems, options);
        // The fit must report the terminations it was given.
        EXPECT_EQ(fleet.terminations, fit.terminations);
        const std::string m = dravik3::name_of(model);
        const bool power = model == RecurrenceModel::power_law;
        // As for nhpp.tsv: estimates to 10 digits, the log-likelihood to 13,
        // the covariance (optimHess) to 7.
        expect_relative(stored(m, power ? "lambda" : "a"), fit.first.estimate, 1e-10, m + " first");
        expect_relative(stored(m, power ? "beta" : "b"), fit.second.estimate, 1e-10, m + " second");
        expect_relative(stored(m, "loglik"), fit.log_likelihood, 1e-13, m + " loglik");
        // For the power law the first row and column of the covariance belong to log lambda,
        // although the estimate compared above is lambda itself. The log-linear model uses a
        // directly.
        expect_relative(stored(m, power ? "var_loglambda" : "var_a"), fit.covariance[0][0], 1e-7, m + " var first");
        expect_relative(stored(m, power ? "cov_loglambda_beta" : "cov_a_b"), fit.covariance[0][1], 1e-7, m + " cov");
        expect_relative(stored(m, power ? "var_beta" : "var_b"), fit.covariance[1][1], 1e-7, m + " var second");
    }
    NhppOptions options;
    options.terminations = fleet.terminations;
    const auto t = dravik3::fleet_trend_tests(fleet.systems, options);
    expect_relative(stored("trend", "mil_statistic"), t.mil_hdbk_189.test.statistic, 1e-13, "mil");
    // A whole number, hence compared exactly.
    EXPECT_EQ(stored("trend", "mil_df"), t.mil_hdbk_189.test.degrees_of_freedom);
    expect_relative(stored("trend", "mil_p"), t.mil_hdbk_189.test.p_value, 1e-12, "mil p");
    expect_relative(stored("trend", "laplace_statistic"), t.laplace.test.statistic, 1e-13, "laplace");
    expect_relative(stored("trend", "laplace_p"), t.laplace.test.p_value, 1e-12, "laplace p");
    // The Lewis-Robinson statistic is usually the Laplace statistic divided by this coefficient of
    // variation, so a mismatch here would also show in the next check.
    expect_relative(stored("trend", "gap_cv"), t.gap_cv, 1e-13, "gap cv");
    expect_relative(stored("trend", "lewis_robinson_statistic"), t.lewis_robinson.test.statistic, 1e-13, "lr");
    expect_relative(stored("trend", "lewis_robinson_p"), t.lewis_robinson.test.p_value, 1e-12, "lr p");
    // Every system time-truncated, the failure-truncated systems' last
    // events would count in the tests: the statistic must differ.
    const auto all_time = dravik3::fleet_trend_tests(fleet.systems);
    // This test has two degrees of freedom per counted event, so leaving out the last events of
    // three systems must change the number.
    EXPECT_NE(all_time.mil_hdbk_189.test.degrees_of_freedom, t.mil_hdbk_189.test.degrees_of_freedom);
}

// Passes only if the call throws a dravik3::Error with this code and with words somewhere in its
// message. Any other exception escapes and fails the test.
void expect_refusal(const std::function<void()>& call, ErrorCode code, const char* words, double index = -1)
{
    try {
        call();
        ADD_FAILURE() << "not refused: " << words;
    } catch (const dravik3::Error& e) {
        EXPECT_EQ(code, e.code()) << e.what();
        EXPECT_NE(std::string::npos, std::string(e.what()).find(words)) << e.what();
        // The default of -1 skips this check, for refusals where no index is expected.
        if (index >= 0) {
            EXPECT_EQ(index, e.reason().number("index")) << e.what();
        }
    }
}

TEST(NhppTruncation, TheColumnsRefusals)
{
    const auto time = std::optional<Termination>(Termination::time);
    const auto failure = std::optional<Termination>(Termination::failure);
    const std::optional<Termination> none;
    // Rows 1 and 3 belong to system a, rows 2 and 4 to system b.
    const std::vector<std::string> system{"a", "b", "a", "b"};
    // A row without a value leaves it to the system's other rows.
    EXPECT_EQ((std::vector<Termination>{Termination::failure, Termination::time}),
              dravik3::recurrence_terminations(system, {none, time, failure, none}));
    // The message counts rows from 1 and the reason's index from 0, so row 3 goes with index 2.
    expect_refusal([&] { dravik3::recurrence_terminations(system, {time, time, failure, time}); },
                   ErrorCode::invalid_observation, "row 3 gives system \"a\" the truncation failure, an earlier row time",
                   2);
    expect_refusal([&] { dravik3::recurrence_terminations(system, {time, none, time, none}); },
                   ErrorCode::invalid_observation, "system \"b\" has no truncation on any of its rows");
    expect_refusal([&] { dravik3::recurrence_terminations(system, {time, time}); }, ErrorCode::lengths_differ,
                   "2 values for 4 rows");
    // The cast makes a value that is neither time nor failure; it must be refused, not taken for
    // one of them.
    expect_refusal(
        [&] { dravik3::recurrence_terminations(system, {time, std::optional<Termination>(static_cast<Termination>(7)), time, time}); },
        ErrorCode::not_an_enumerator, "row 2");
    // A failure-truncated system must end at its last event.
    const std::vector<dravik3::RecurrenceSystem> fleet{{"a", 0, 10, {2, 5, 9}, {}}, {"b", 0, 12, {3, 11}, {}}};
    NhppOptions options;
    // System a ends at 10 after its last event at 9, which time truncation permits. System b ends
    // at 12 but last failed at 11, so only b is refused.
    options.terminations = {Termination::time, Termination::failure};
    expect_refusal([&] { dravik3::nhpp_fit(fleet, options); }, ErrorCode::invalid_observation,
                   "system \"b\" is failure-truncated but its end (12) is not its last event (11)");
}

} // namespace
