// The power-law and log-linear recurrence models of a fleet and its trend
// tests against the stored values of tests/reference/nhpp (direct
// maximisation of the pooled likelihoods in R, the Hessian by optimHess, the
// tests from their published formulas), the closed form of the power law,
// and the refusals.
#include "dravik3/error.h"
#include "dravik3/recurrence.h"
#include "dravik3/recurrence_models.h"

#include "reference_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

using dravik3::ErrorCode;
using dravik3::NhppOptions;
using dravik3::RecurrenceModel;
using dravik3::RecurrenceRows;
using dravik3::RecurrenceSystem;
using dravik3::Termination;

const double nan = std::numeric_limits<double>::quiet_NaN();

std::uint64_t bits(double v)
{
    std::uint64_t x = 0;
    std::memcpy(&x, &v, sizeof v);
    return x;
}

std::vector<RecurrenceSystem> read_fleet(const std::string& file)
{
    std::ifstream in(reference::path(file));
    if (!in)
        throw std::runtime_error("cannot read " + file);
    std::string line;
    std::getline(in, line);
    const auto header = reference::split(line, ',');
    RecurrenceRows rows;
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        const auto f = reference::split(line, ',');
        for (std::size_t c = 0; c < header.size(); ++c) {
            const std::string& v = f.at(c);
            if (header[c] == "system") {
                rows.system.push_back(v);
                continue;
            }
            const double x = v.empty() ? nan : reference::number(v);
            if (header[c] == "age")
                rows.age.push_back(x);
            else if (header[c] == "start")
                rows.start.push_back(x);
            else if (header[c] == "end")
                rows.end.push_back(x);
        }
    }
    return dravik3::recurrence_systems(rows);
}

const std::map<std::string, std::string>& files()
{
    static const std::map<std::string, std::string> f{
        {"valveseat", "mcf/valveseat.csv"}, {"fleet", "nhpp/fleet.csv"}, {"common", "nhpp/common.csv"}};
    return f;
}

// The stored value of (dataset, model, quantity).
double stored(const std::string& dataset, const std::string& model, const std::string& quantity)
{
    static const auto table = reference::table("nhpp/nhpp.tsv");
    for (const auto& r : table)
        if (r.at("dataset") == dataset && r.at("model") == model && r.at("quantity") == quantity)
            return reference::number(r.at("value"));
    throw std::runtime_error("no stored " + dataset + " " + model + " " + quantity);
}

void expect_relative(double expected, double actual, double tolerance, const std::string& what)
{
    EXPECT_NEAR(actual, expected, tolerance * std::fabs(expected)) << what;
}

// The failure-truncated form of a fleet: the systems with events, each
// ending at its last event.
std::vector<RecurrenceSystem> failure_truncated(std::vector<RecurrenceSystem> fleet)
{
    std::vector<RecurrenceSystem> out;
    for (RecurrenceSystem& s : fleet)
        if (!s.ages.empty()) {
            s.end = *std::max_element(s.ages.begin(), s.ages.end());
            out.push_back(s);
        }
    return out;
}

TEST(Nhpp, FitsAgreeWithDirectMaximisationInR)
{
    // R's optimum has a gradient at rounding level; its Hessian comes from
    // differences of the gradient (about 8 digits), the MCF bounds' gradient
    // from differences of ln MCF.
    const std::map<std::string, std::vector<double>> ages{
        {"valveseat", {200, 400, 653, 800}}, {"fleet", {25, 100, 420, 900}}, {"common", {100, 500}}};
    for (const auto& [dataset, file] : files()) {
        const auto fleet = read_fleet(file);
        for (const RecurrenceModel model : {RecurrenceModel::power_law, RecurrenceModel::log_linear}) {
            NhppOptions options;
            options.model = model;
            const auto fit = dravik3::nhpp_fit(fleet, options);
            const std::string m = dravik3::name_of(model);
            const std::string what = dataset + " " + m; // NOLINT(performance-inefficient-string-concatenation)
            const bool power = model == RecurrenceModel::power_law;
            expect_relative(stored(dataset, m, power ? "lambda" : "a"), fit.first.estimate, 1e-10, what + " first");
            expect_relative(stored(dataset, m, power ? "beta" : "b"), fit.second.estimate, 1e-10, what + " second");
            expect_relative(stored(dataset, m, "loglik"), fit.log_likelihood, 1e-13, what + " loglik");
            expect_relative(stored(dataset, m, power ? "var_loglambda" : "var_a"), fit.covariance[0][0], 1e-7,
                            what + " var first");
            expect_relative(stored(dataset, m, power ? "cov_loglambda_beta" : "cov_a_b"), fit.covariance[0][1], 1e-7,
                            what + " cov");
            expect_relative(stored(dataset, m, power ? "var_beta" : "var_b"), fit.covariance[1][1], 1e-7,
                            what + " var second");
            for (double a : ages.at(dataset)) {
                const auto p = fit.mcf_at(a);
                const std::string at = "@" + std::to_string(static_cast<int>(a));
                const std::string here = what + at;
                expect_relative(stored(dataset, m, "mcf" + at), p.mcf, 1e-9, here + " mcf");
                expect_relative(stored(dataset, m, "mcf_lower" + at), p.bounds.lower, 1e-7, here + " lower");
                expect_relative(stored(dataset, m, "mcf_upper" + at), p.bounds.upper, 1e-7, here + " upper");
            }
            // The Fisher bounds of the parameters at the 90% level.
            const double z = 1.6448536269514722;
            if (power) {
                const double sd = std::sqrt(fit.covariance[1][1]) / fit.second.estimate;
                expect_relative(fit.second.estimate * std::exp(z * sd), fit.second.bounds.upper, 1e-14, what);
            } else {
                expect_relative(fit.second.estimate - z * std::sqrt(fit.covariance[1][1]), fit.second.bounds.lower,
                                1e-12, what);
            }
        }
    }
}

TEST(Nhpp, PowerLawClosedFormAgreesWithTheGeneralCase)
{
    // Every system from 0 to one end: beta = N / sum ln(T / t_ij), and the
    // same fleet with one start moved off 0 by a negligible amount goes
    // through the general maximisation.
    auto fleet = read_fleet("nhpp/common.csv");
    const auto closed = dravik3::nhpp_fit(fleet);
    EXPECT_TRUE(closed.closed_form);
    expect_relative(stored("common", "powerlaw", "beta_closed_form"), closed.second.estimate, 4e-16, "closed form");
    fleet[2].start = 1e-200;
    const auto general = dravik3::nhpp_fit(fleet);
    EXPECT_FALSE(general.closed_form);
    expect_relative(closed.second.estimate, general.second.estimate, 1e-14, "beta");
    expect_relative(closed.first.estimate, general.first.estimate, 1e-13, "lambda");
    expect_relative(closed.log_likelihood, general.log_likelihood, 1e-14, "log-likelihood");
    // At the common end the fitted MCF is the events per system, exactly so
    // in exact arithmetic.
    expect_relative(34.0 / 5, closed.mcf_at(500).mcf, 1e-14, "mcf at the end");
}

TEST(Nhpp, SameBitsWhateverTheOrderOfSystemsAndEvents)
{
    auto fleet = read_fleet("nhpp/fleet.csv");
    for (const RecurrenceModel model : {RecurrenceModel::power_law, RecurrenceModel::log_linear}) {
        NhppOptions options;
        options.model = model;
        const auto a = dravik3::nhpp_fit(fleet, options);
        auto shuffled = fleet;
        std::reverse(shuffled.begin(), shuffled.end());
        for (auto& s : shuffled)
            std::reverse(s.ages.begin(), s.ages.end());
        const auto b = dravik3::nhpp_fit(shuffled, options);
        EXPECT_EQ(bits(a.first.estimate), bits(b.first.estimate));
        EXPECT_EQ(bits(a.second.estimate), bits(b.second.estimate));
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j)
                EXPECT_EQ(bits(a.covariance[i][j]), bits(b.covariance[i][j]));
    }
}

TEST(Nhpp, LogLinearFitOfAgesNearTheTopOfTheDoubleRange)
{
    // The ages times 1e300: b's variance (of the order of 1e-607) underflows,
    // its standard error, bounds and the MCF's bounds must not.
    const auto fleet = read_fleet("nhpp/fleet.csv");
    auto big = fleet;
    for (auto& s : big) {
        s.start *= 1e300;
        s.end *= 1e300;
        for (double& a : s.ages)
            a *= 1e300;
    }
    NhppOptions options;
    options.model = RecurrenceModel::log_linear;
    const auto f = dravik3::nhpp_fit(fleet, options), g = dravik3::nhpp_fit(big, options);
    expect_relative(f.second.estimate, g.second.estimate * 1e300, 1e-12, "b");
    expect_relative(f.second.se, g.second.se * 1e300, 1e-10, "se of b");
    expect_relative(f.second.bounds.lower, g.second.bounds.lower * 1e300, 1e-10, "lower bound of b");
    const auto p = f.mcf_at(700), q = g.mcf_at(700e300);
    expect_relative(p.mcf, q.mcf, 1e-12, "mcf");
    expect_relative(p.bounds.upper, q.bounds.upper, 1e-10, "mcf upper");
}

TEST(Nhpp, FittedMcfOverGapsAndBeyondTheLatestEnd)
{
    // Two systems observed over (0, 10] and (20, 30]: nothing is added over
    // (10, 20], where no system is observed; before the first start the MCF
    // is 0; beyond 30 the intensity is extrapolated.
    std::vector<RecurrenceSystem> fleet{{"a", 0, 10, {2, 5, 9}, {}}, {"b", 20, 30, {22, 25, 28, 29}, {}}};
    const auto fit = dravik3::nhpp_fit(fleet);
    const double lambda = fit.first.estimate, beta = fit.second.estimate;
    auto big = [&](double t) { return lambda * std::pow(t, beta); };
    expect_relative(big(10), fit.mcf_at(15).mcf, 1e-14, "in the gap");
    expect_relative(big(10) + big(25) - big(20), fit.mcf_at(25).mcf, 1e-13, "after the gap");
    expect_relative(big(10) + big(40) - big(20), fit.mcf_at(40).mcf, 1e-13, "beyond the end");
    // The MLE's score: N / lambda = sum of the windows' integrals.
    expect_relative(7.0, big(10) + big(30) - big(20), 1e-13, "expected events");
    fleet[0].start = 5;
    fleet[0].ages = {6, 9};
    const auto late = dravik3::nhpp_fit(fleet);
    const auto zero = late.mcf_at(3);
    EXPECT_EQ(0.0, zero.mcf);
    EXPECT_EQ(0.0, zero.bounds.upper);
}

TEST(Nhpp, TrendTestsAgreeWithTheirFormulas)
{
    for (const auto& [dataset, file] : files()) {
        for (const char* kind : {"time", "failure"}) {
            auto fleet = read_fleet(file);
            NhppOptions options;
            if (std::string(kind) == "failure") {
                fleet = failure_truncated(fleet);
                options.terminations = {Termination::failure};
            }
            const auto t = dravik3::fleet_trend_tests(fleet, options);
            const std::string tag = std::string("trend_") + kind, what = dataset + " " + kind;
            expect_relative(stored(dataset, tag, "mil_statistic"), t.mil_hdbk_189.test.statistic, 1e-13, what);
            EXPECT_EQ(stored(dataset, tag, "mil_df"), t.mil_hdbk_189.test.degrees_of_freedom) << what;
            expect_relative(stored(dataset, tag, "mil_p"), t.mil_hdbk_189.test.p_value, 1e-12, what);
            expect_relative(stored(dataset, tag, "laplace_statistic"), t.laplace.test.statistic, 1e-13, what);
            expect_relative(stored(dataset, tag, "laplace_p"), t.laplace.test.p_value, 1e-12, what);
            expect_relative(stored(dataset, tag, "gap_cv"), t.gap_cv, 1e-13, what);
            expect_relative(stored(dataset, tag, "lewis_robinson_statistic"), t.lewis_robinson.test.statistic, 1e-13,
                            what);
            expect_relative(stored(dataset, tag, "lewis_robinson_p"), t.lewis_robinson.test.p_value, 1e-12, what);
        }
    }
}

TEST(Nhpp, TrendConclusionsInWords)
{
    // The valve seats' rate rises: MIL-HDBK-189's statistic is small
    // (deterioration), Laplace's large.
    const auto t = dravik3::fleet_trend_tests(read_fleet("mcf/valveseat.csv"));
    EXPECT_EQ(dravik3::TrendVerdict::deterioration, t.mil_hdbk_189.test.verdict);
    EXPECT_EQ(dravik3::TrendVerdict::deterioration, t.laplace.test.verdict);
    EXPECT_EQ(dravik3::TrendVerdict::deterioration, t.lewis_robinson.test.verdict);
    EXPECT_EQ(0u, t.laplace.conclusion.find("the recurrence rate rises (deterioration) at significance 0.1"))
        << t.laplace.conclusion;
    const auto c = dravik3::fleet_trend_tests(read_fleet("nhpp/common.csv"));
    EXPECT_EQ(dravik3::TrendVerdict::growth, c.mil_hdbk_189.test.verdict);
    EXPECT_EQ(0u, c.lewis_robinson.conclusion.find("the recurrence rate falls")) << c.lewis_robinson.conclusion;
    NhppOptions strict;
    strict.significance = 0.01;
    const auto s = dravik3::fleet_trend_tests(read_fleet("nhpp/common.csv"), strict);
    EXPECT_EQ(0u, s.laplace.conclusion.find("no significant trend: a homogeneous Poisson process is not rejected"))
        << s.laplace.conclusion;
    EXPECT_NE(std::string::npos, s.lewis_robinson.conclusion.find("renewal process"));
}

void expect_refusal(const std::function<void()>& call, ErrorCode code, const char* words)
{
    try {
        call();
        ADD_FAILURE() << "not refused: " << words;
    } catch (const dravik3::Error& e) {
        EXPECT_EQ(code, e.code()) << e.what();
        EXPECT_NE(std::string::npos, std::string(e.what()).find(words)) << e.what();
    }
}

TEST(Nhpp, Refusals)
{
    using Fleet = std::vector<RecurrenceSystem>;
    const Fleet ok{{"a", 0, 10, {2, 5, 9}, {}}, {"b", 0, 12, {3, 11}, {}}};
    struct Case {
        Fleet fleet;
        NhppOptions options;
        ErrorCode code;
        const char* words;
    };
    NhppOptions level, significance, lengths, failure;
    level.level = 1;
    significance.significance = 0;
    lengths.terminations = {Termination::time, Termination::time, Termination::time};
    failure.terminations = {Termination::failure};
    const std::vector<Case> cases{
        {{}, {}, ErrorCode::empty_data, "needs at least one system"},
        {{{"a", 0, 10, {}, {}}, {"b", 0, 5, {}, {}}}, {}, ErrorCode::too_few_failures, "none of the 2 systems has an event"},
        {{{"a", 0, 10, {4}, {}}, {"b", 0, 5, {}, {}}}, {}, ErrorCode::too_few_failures, "at least 2 events"},
        {{{"a", 0, 10, {12}, {}}}, {}, ErrorCode::event_outside_window, "after its observation"},
        {{{"a", 0, 10, {-1}, {}}}, {}, ErrorCode::invalid_observation, "not a finite age"},
        {{{"a", 0, 10, {2}, {}}, {"a", 0, 10, {3}, {}}}, {}, ErrorCode::invalid_observation, "given twice"},
        {{{"a", 0, 10, {10, 10}, {}}, {"b", 0, 8, {}, {}}}, {}, ErrorCode::no_maximum, "latest end"},
        {ok, level, ErrorCode::level_out_of_range, "confidence level"},
        {ok, significance, ErrorCode::option_out_of_range, "significance"},
        {ok, lengths, ErrorCode::lengths_differ, "3 values for 2 systems"},
        {ok, failure, ErrorCode::invalid_observation, "is not its last event"},
    };
    for (const Case& c : cases) {
        expect_refusal([&] { dravik3::nhpp_fit(c.fleet, c.options); }, c.code, c.words);
    }
    // The power law's maximum at beta 0: the events crowd the starts of
    // late-starting systems, falling faster than 1 / t.
    const Fleet crowded{{"a", 100, 1000, {100.001, 100.002, 100.003}, {}}, {"b", 100, 1000, {100.001}, {}}};
    expect_refusal([&] { dravik3::nhpp_fit(crowded); }, ErrorCode::no_maximum, "beta falls to 0");
    NhppOptions loglinear;
    loglinear.model = RecurrenceModel::log_linear;
    EXPECT_LT(dravik3::nhpp_fit(crowded, loglinear).second.estimate, 0);
    // The trend tests: a failure-truncated system adds its events but the
    // last; the gaps of the Lewis-Robinson test must vary.
    Fleet single{{"a", 0, 5, {5}, {}}};
    expect_refusal([&] { dravik3::fleet_trend_tests(single, failure); }, ErrorCode::too_few_failures,
                   "at least 1 event");
    // Equal gaps leave the Lewis-Robinson test undefined: it alone is left
    // out (it used to refuse the other two with it).
    Fleet even{{"a", 0, 10, {2, 4, 6}, {}}};
    const dravik3::FleetTrendTests t = dravik3::fleet_trend_tests(even);
    EXPECT_TRUE(std::isnan(t.lewis_robinson.test.statistic));
    EXPECT_TRUE(std::isnan(t.lewis_robinson.test.p_value));
    EXPECT_TRUE(std::isnan(t.gap_cv));
    EXPECT_NE(t.lewis_robinson.missing.find("not all equal"), std::string::npos);
    EXPECT_TRUE(t.laplace.missing.empty() && t.mil_hdbk_189.missing.empty());
    // Laplace's statistic of 2, 4, 6 over (0, 10]: (12 - 15) / sqrt(3 * 100 / 12).
    EXPECT_DOUBLE_EQ(t.laplace.test.statistic, -3 / std::sqrt(25.0));
    const auto fit = dravik3::nhpp_fit(ok);
    expect_refusal([&] { fit.mcf_at(-1); }, ErrorCode::option_out_of_range, "age for the fitted MCF");
}

} // namespace

namespace {

// Far beyond the data the fitted MCF grows past the largest double (exp(b t)
// for the log-linear model, lambda t^beta for the power law): it is refused
// as not_finite with the quantity and the age, never given as inf or NaN
// (it used to be).
TEST(Nhpp, FittedMcfFarBeyondTheDataIsRefusedNotInfinite)
{
    const auto fleet = read_fleet("nhpp/fleet.csv");
    for (const RecurrenceModel model : {RecurrenceModel::log_linear, RecurrenceModel::power_law}) {
        NhppOptions options;
        options.model = model;
        const auto fit = dravik3::nhpp_fit(fleet, options);
        const std::string m = dravik3::name_of(model);
        // Up from the latest end by 1 % steps: each age gives finite values
        // until the first refusal, and each refusal names its quantity.
        bool refused = false;
        for (int k = 0; k < 80000 && !refused; ++k) {
            const double age = fit.latest_end * std::pow(1.01, k);
            try {
                const auto p = fit.mcf_at(age);
                ASSERT_TRUE(std::isfinite(p.mcf) && std::isfinite(p.se) && std::isfinite(p.bounds.upper) &&
                            std::isfinite(p.intensity))
                    << m << " at " << age;
            } catch (const dravik3::NotEstimable& e) {
                refused = true;
                EXPECT_EQ(ErrorCode::not_finite, e.code()) << e.what();
                const std::string q = e.reason().text("quantity");
                EXPECT_TRUE(q == "MCF" || q == "MCF's upper bound" || q == "intensity") << q;
                EXPECT_EQ(age, e.reason().number("age"));
                EXPECT_NE(std::string::npos, std::string(e.what()).find("too far beyond the data")) << e.what();
            }
        }
        EXPECT_TRUE(refused) << m;
        expect_refusal([&] { fit.mcf_at(1e300); }, ErrorCode::not_finite, "passes the largest double");
    }
    // The log-linear intensity itself, and the power law's MCF at an age where
    // its intensity is still finite.
    NhppOptions loglinear;
    loglinear.model = RecurrenceModel::log_linear;
    const auto ll = dravik3::nhpp_fit(fleet, loglinear);
    expect_refusal([&] { ll.intensity_at(1e300); }, ErrorCode::not_finite, "fitted intensity at age 1e+300");
    const auto pl = dravik3::nhpp_fit(fleet);
    EXPECT_TRUE(std::isfinite(pl.intensity_at(1e300)));
    expect_refusal([&] { pl.mcf_at(1e300); }, ErrorCode::not_finite, "fitted MCF at age 1e+300");
}

} // namespace
