// The C interface to the recurrence models of a fleet against the C++
// interface it wraps: the same bits, and the statuses and reasons of its
// refusals.
#include "dravik3/dravik3_c.h"
#include "dravik3/recurrence.h"
#include "dravik3/recurrence_models.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

const double nan = std::numeric_limits<double>::quiet_NaN();

std::uint64_t bits(double v)
{
    std::uint64_t x = 0;
    std::memcpy(&x, &v, sizeof v);
    return x;
}

// Four systems, two starting late, one without events.
struct Rows {
    std::vector<const char*> system{"A", "A", "A", "B", "B", "C", "C", "C", "D"};
    std::vector<double> age{20, 50, 95, 15, 58, 30, 60, 88, nan};
    std::vector<double> end{100, nan, nan, 60, 60, 90, 90, 90, 40};
    std::vector<double> start{0, 0, 0, 5, 5, 10, 10, 10, 0};

    std::vector<dravik3::RecurrenceSystem> cpp() const
    {
        return dravik3::recurrence_systems({std::vector<std::string>(system.begin(), system.end()), age, end, start, {}});
    }
};

TEST(CNhpp, GivesTheCppBits)
{
    const Rows in;
    const std::vector<double> ages{0, 12, 45, 100, 130};
    for (int model : {DRAVIK3_NHPP_POWER_LAW, DRAVIK3_NHPP_LOG_LINEAR}) {
        dravik3_nhpp_fit c{};
        std::vector<dravik3_nhpp_mcf_point> points(ages.size());
        dravik3_status status;
        ASSERT_EQ(dravik3_nhpp(in.system.data(), in.age.data(), in.end.data(), in.start.data(), in.age.size(), model,
                               0.8, 0, ages.data(), ages.size(), points.data(), &c, &status),
                  DRAVIK3_OK)
            << status.message;
        dravik3::NhppOptions options;
        options.model = static_cast<dravik3::RecurrenceModel>(model);
        options.level = 0.8;
        const auto f = dravik3::nhpp_fit(in.cpp(), options);
        EXPECT_EQ(c.events, 8);
        EXPECT_EQ(c.systems, 4);
        EXPECT_EQ(c.systems_with_events, 3);
        EXPECT_EQ(std::string(c.first.name), f.first.name);
        const double pairs[][2] = {{c.first.estimate, f.first.estimate},   {c.first.se, f.first.se},
                                   {c.first.lower, f.first.bounds.lower},  {c.first.upper, f.first.bounds.upper},
                                   {c.second.estimate, f.second.estimate}, {c.second.se, f.second.se},
                                   {c.second.lower, f.second.bounds.lower}, {c.second.upper, f.second.bounds.upper},
                                   {c.covariance[0][1], f.covariance[0][1]}, {c.covariance[1][1], f.covariance[1][1]},
                                   {c.log_likelihood, f.log_likelihood},   {c.latest_end, f.latest_end}};
        for (const auto& p : pairs)
            EXPECT_EQ(bits(p[0]), bits(p[1])) << p[0] << " " << p[1];
        for (std::size_t k = 0; k < ages.size(); ++k) {
            const auto p = f.mcf_at(ages[k]);
            EXPECT_EQ(bits(points[k].mcf), bits(p.mcf)) << ages[k];
            EXPECT_EQ(bits(points[k].lower), bits(p.bounds.lower)) << ages[k];
            EXPECT_EQ(bits(points[k].upper), bits(p.bounds.upper)) << ages[k];
            EXPECT_EQ(bits(points[k].intensity), bits(p.intensity)) << ages[k];
        }
    }
    dravik3_trend_test tests[3];
    double cv = 0;
    dravik3_status status;
    ASSERT_EQ(dravik3_fleet_trend_tests(in.system.data(), in.age.data(), in.end.data(), in.start.data(), in.age.size(),
                                        0.05, 0, tests, &cv, &status),
              DRAVIK3_OK)
        << status.message;
    dravik3::NhppOptions options;
    options.significance = 0.05;
    const auto t = dravik3::fleet_trend_tests(in.cpp(), options);
    EXPECT_EQ(bits(tests[0].statistic), bits(t.mil_hdbk_189.test.statistic));
    EXPECT_EQ(bits(tests[1].p_value), bits(t.laplace.test.p_value));
    EXPECT_EQ(bits(tests[2].statistic), bits(t.lewis_robinson.test.statistic));
    EXPECT_EQ(bits(cv), bits(t.gap_cv));
    EXPECT_EQ(std::string(tests[2].name), "lewis-robinson");
}

TEST(CNhpp, RefusalsCarryTheirReasons)
{
    const Rows in;
    dravik3_nhpp_fit fit{};
    fit.events = -7;
    dravik3_status status;
    const double bad_age = -1;
    dravik3_nhpp_mcf_point point{};
    point.mcf = 42;
    EXPECT_EQ(dravik3_nhpp(in.system.data(), in.age.data(), in.end.data(), in.start.data(), in.age.size(), 0, 0.9, 0,
                           &bad_age, 1, &point, &fit, &status),
              DRAVIK3_INVALID_ARGUMENT);
    EXPECT_EQ(status.reason, DRAVIK3_REASON_OPTION_OUT_OF_RANGE) << status.message;
    EXPECT_EQ(fit.events, -7); // nothing written
    EXPECT_EQ(point.mcf, 42);
    EXPECT_EQ(dravik3_nhpp(in.system.data(), in.age.data(), in.end.data(), in.start.data(), in.age.size(), 5, 0.9, 0,
                           nullptr, 0, nullptr, &fit, &status),
              DRAVIK3_INVALID_ARGUMENT);
    EXPECT_EQ(status.reason, DRAVIK3_REASON_NOT_AN_ENUMERATOR);
    EXPECT_EQ(dravik3_nhpp(in.system.data(), in.age.data(), in.end.data(), in.start.data(), in.age.size(), 0, 0.9, 1,
                           nullptr, 0, nullptr, &fit, &status),
              DRAVIK3_INVALID_DATA);
    EXPECT_NE(std::string(status.message).find("failure-truncated"), std::string::npos) << status.message;
    const std::vector<const char*> sys{"a", "a", "a"};
    const std::vector<double> even{2, 4, 6}, end{10, 10, 10};
    dravik3_trend_test tests[3];
    // Equal gaps: the Lewis-Robinson test alone is left out, as NaN.
    double cv = 0;
    EXPECT_EQ(dravik3_fleet_trend_tests(sys.data(), even.data(), end.data(), nullptr, 3, 0.1, 0, tests, &cv,
                                        &status),
              DRAVIK3_OK);
    EXPECT_TRUE(std::isnan(tests[2].statistic) && std::isnan(tests[2].p_value) && std::isnan(cv));
    EXPECT_DOUBLE_EQ(tests[1].statistic, -3 / std::sqrt(25.0));
    EXPECT_STREQ(dravik3_reason_name(DRAVIK3_REASON_UNDEFINED_STATISTIC), "undefined_statistic");
}

} // namespace
