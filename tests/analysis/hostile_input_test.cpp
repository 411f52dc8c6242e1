// Inputs at and beyond the edges of what the library takes, as a host sees
// them through the shared library: every refusal is a dravik3::Error of the
// right type with a clear message, and no result is silently wrong.
#include "dravik3/error.h"
#include "dravik3/fit.h"
#include "dravik3/growth.h"
#include "dravik3/life_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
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
    try {
        call();
    } catch (const E& e) {
        return e.what();
    } catch (const std::exception& e) {
        ADD_FAILURE() << "wrong exception type, message: " << e.what();
        return {};
    }
    ADD_FAILURE() << "nothing thrown";
    return {};
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

[[maybe_unused]] LifeData small_sample()
{
    LifeData d;
    for (double t : {16.0, 34.0, 53.0, 75.0, 93.0, 120.0})
        d.add_failure(t);
    d.add_suspension(150, 2);
    return d;
}

[[maybe_unused]] FitOptions mle()
{
    FitOptions o;
    o.method = Method::likelihood;
    return o;
}

// ---------------------------------------------------------------------------
// Totals of units.

TEST(HostileInput, UnitTotalsBeyondTheLimitAreRefusedAndLeaveTheDataAsTheyWere)
{
    const std::int64_t max = LifeData::max_units;
    const std::int64_t int64_max = std::numeric_limits<std::int64_t>::max();
    struct Case {
        const char* name;
        std::vector<std::int64_t> accepted; // added first, all fine
        std::int64_t refused;               // then this count is refused
    };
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
            std::int64_t total = 0;
            for (std::int64_t n : c.accepted) {
                adders[a](d, n);
                total += n;
            }
            std::string m = message_of<dravik3::InvalidData>([&] { adders[a](d, c.refused); });
            EXPECT_TRUE(contains(m, "the data set's units add up to more than 9007199254740992")) << m;
            EXPECT_EQ(d.units(), total);
            EXPECT_EQ(d.observations().size(), c.accepted.size());
        }
    }
}

TEST(HostileInput, RankRegressionRefusesMoreUnitsThanTheFixedLibraryCounts)
{
    LifeData d;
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
    const std::int64_t q = std::int64_t{1} << 50;
    for (double t : {10.0, 20.0, 30.0, 40.0})
        d.add_failure(t, q);
    d.add_suspension(60, 2);
    EXPECT_EQ(d.units(), 4 * q + 2);
    for (const dravik3::KaplanMeierStep& s : dravik3::kaplan_meier(d)) {
        EXPECT_GE(s.reliability, 0);
        EXPECT_LE(s.reliability, 1);
        EXPECT_GT(s.at_risk, 0);
    }
}

} // namespace
