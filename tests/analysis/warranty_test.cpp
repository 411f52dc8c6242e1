// Shipment-and-return tables as life data: a small table worked by hand,
// its maximum-likelihood fit against R, and the refusals.
#include "dravik3/error.h"
#include "dravik3/fit.h"
#include "dravik3/warranty.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace {

using dravik3::Censoring;
using dravik3::WarrantyPeriod;

// Three ship periods; the data end after the third, so the first has three
// months in service, the second two, the third one.
const std::vector<WarrantyPeriod> table{{100, {2, 3, 1}}, {80, {1, 2}}, {50, {4}}};

TEST(WarrantyData, TheTableWorkedByHand)
{
    const dravik3::LifeData d = dravik3::warranty_data(table);
    struct Expected {
        double lower, upper;
        std::int64_t count;
        Censoring censoring;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Period 1: 2 in the first month (before 1: left-censored), 3 in
    // (1, 2], 1 in (2, 3], 100 - 6 = 94 still in service at 3 months.
    const std::vector<Expected> expected{
        {0, 1, 2, Censoring::left},  {1, 2, 3, Censoring::interval}, {2, 3, 1, Censoring::interval},
        {3, inf, 94, Censoring::right}, {0, 1, 1, Censoring::left}, {1, 2, 2, Censoring::interval},
        {2, inf, 77, Censoring::right}, {0, 1, 4, Censoring::left}, {1, inf, 46, Censoring::right}};
    ASSERT_EQ(d.observations().size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
        const dravik3::Observation& o = d.observations()[k];
        EXPECT_EQ(o.lower, expected[k].lower) << k;
        EXPECT_EQ(o.upper, expected[k].upper) << k;
        EXPECT_EQ(o.count, expected[k].count) << k;
        EXPECT_EQ(o.censoring, expected[k].censoring) << k;
    }
    EXPECT_EQ(d.units(), 230);
    EXPECT_EQ(d.failures(), 13);

    // At the month's end: exact failures at 1, 2, 3.
    const dravik3::LifeData e = dravik3::warranty_data(table, dravik3::WarrantyFailures::month_end);
    EXPECT_EQ(e.exact_failures(), 13);
    EXPECT_EQ(e.observations()[1].lower, 2);
    EXPECT_EQ(e.observations()[1].censoring, Censoring::exact);
    EXPECT_TRUE(e.right_censored_only());
}

// Values printed by tests/reference/warranty/warranty_weibull.R (survreg),
// to 6 significant digits.
TEST(WarrantyData, WeibullLikelihoodFitAgainstR)
{
    dravik3::FitOptions options;
    options.method = dravik3::Method::likelihood;
    const dravik3::Fit f = dravik3::fit(dravik3::warranty_data(table), dravik3::Model::weibull2, options);
    auto six = [](double v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.6g", v);
        return std::string(buf);
    };
    EXPECT_EQ(six(f.parameter("scale")), "92.4505");
    EXPECT_EQ(six(f.parameter("shape")), "0.759804");
    EXPECT_EQ(six(f.loglik), "-60.0369");
}

TEST(WarrantyData, Refusals)
{
    struct Case {
        std::vector<WarrantyPeriod> periods;
        dravik3::ErrorCode code;
        const char* field;
        double value;
    };
    const std::vector<Case> cases{
        // The second period had two months in service: no third-month return.
        {{{100, {1, 0, 0}}, {80, {1, 0, 2}}, {50, {}}}, dravik3::ErrorCode::return_after_cutoff, "month", 3},
        {{{10, {4, 5, 2}}, {80, {}}, {50, {}}}, dravik3::ErrorCode::returns_exceed_shipped, "returned", 11},
        {{{10, {-1}}}, dravik3::ErrorCode::invalid_observation, "month", 1},
        {{{-5, {}}}, dravik3::ErrorCode::invalid_observation, "period", 1},
        {{}, dravik3::ErrorCode::empty_data, "", 0},
    };
    for (const Case& c : cases) {
        try {
            dravik3::warranty_data(c.periods);
            ADD_FAILURE() << "taken: " << static_cast<int>(c.code);
        } catch (const dravik3::InvalidData& e) {
            EXPECT_EQ(e.code(), c.code) << e.what();
            if (*c.field != '\0') {
                EXPECT_EQ(e.reason().number(c.field), c.value) << e.what();
            }
        }
    }
    // Zeros in the cells the periods had not reached are the triangle's
    // empty cells.
    EXPECT_EQ(dravik3::warranty_data({{100, {1, 0, 0}}, {80, {1, 0, 0}}}).units(), 180);
}

} // namespace
