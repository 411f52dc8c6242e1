// The C interface to the recurrence models with each system's truncation
// from a column beside the rows: the C++ bits, and the refusals with their
// statuses and reasons; and the fitted MCF far beyond the data refused.
#include "dravik3/dravik3_c.h"
#include "dravik3/recurrence.h"
#include "dravik3/recurrence_models.h"

#include <gtest/gtest.h>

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

// B and D failure-truncated (B's column given on one row only), A and C
// time-truncated.
struct Rows {
    std::vector<const char*> system{"A", "A", "A", "B", "B", "C", "C", "C", "D", "D"};
    std::vector<double> age{20, 50, 95, 15, 58, 30, 60, 88, 12, 33};
    std::vector<double> end{100, nan, nan, 58, 58, 90, 90, 90, 33, 33};
    std::vector<double> start{0, 0, 0, 5, 5, 10, 10, 10, 0, 0};
    std::vector<int> truncation{DRAVIK3_TRUNCATION_TIME,     DRAVIK3_TRUNCATION_TIME,    DRAVIK3_TRUNCATION_TIME,
                                DRAVIK3_TRUNCATION_UNSTATED, DRAVIK3_TRUNCATION_FAILURE, DRAVIK3_TRUNCATION_TIME,
                                DRAVIK3_TRUNCATION_UNSTATED, DRAVIK3_TRUNCATION_TIME,    DRAVIK3_TRUNCATION_FAILURE,
                                DRAVIK3_TRUNCATION_FAILURE};

    std::vector<dravik3::RecurrenceSystem> cpp() const
    {
        return dravik3::recurrence_systems({std::vector<std::string>(system.begin(), system.end()), age, end, start, {}});
    }
};

const std::vector<dravik3::Termination> terminations{dravik3::Termination::time, dravik3::Termination::failure,
                                                     dravik3::Termination::time, dravik3::Termination::failure};

TEST(CNhppTruncation, GivesTheCppBits)
{
    const Rows in;
    const std::vector<double> ages{12, 45, 100};
    for (int model : {DRAVIK3_NHPP_POWER_LAW, DRAVIK3_NHPP_LOG_LINEAR}) {
        dravik3_nhpp_fit c{};
        std::vector<dravik3_nhpp_mcf_point> points(ages.size());
        dravik3_status status;
        ASSERT_EQ(dravik3_nhpp_truncated(in.system.data(), in.age.data(), in.end.data(), in.start.data(),
                                         in.truncation.data(), in.age.size(), model, 0.8, ages.data(), ages.size(),
                                         points.data(), &c, &status),
                  DRAVIK3_OK)
            << status.message;
        dravik3::NhppOptions options;
        options.model = static_cast<dravik3::RecurrenceModel>(model);
        options.level = 0.8;
        options.terminations = terminations;
        const auto f = dravik3::nhpp_fit(in.cpp(), options);
        EXPECT_EQ(bits(c.first.estimate), bits(f.first.estimate));
        EXPECT_EQ(bits(c.second.upper), bits(f.second.bounds.upper));
        EXPECT_EQ(bits(c.log_likelihood), bits(f.log_likelihood));
        for (std::size_t k = 0; k < ages.size(); ++k)
            EXPECT_EQ(bits(points[k].upper), bits(f.mcf_at(ages[k]).bounds.upper)) << ages[k];
    }
    dravik3_trend_test tests[3];
    double cv = 0;
    dravik3_status status;
    ASSERT_EQ(dravik3_fleet_trend_tests_truncated(in.system.data(), in.age.data(), in.end.data(), in.start.data(),
                                                  in.truncation.data(), in.age.size(), 0.05, tests, &cv, &status),
              DRAVIK3_OK)
        << status.message;
    dravik3::NhppOptions options;
    options.significance = 0.05;
    options.terminations = terminations;
    const auto t = dravik3::fleet_trend_tests(in.cpp(), options);
    EXPECT_EQ(bits(tests[0].statistic), bits(t.mil_hdbk_189.test.statistic));
    EXPECT_EQ(tests[0].degrees_of_freedom, 2.0 * (10 - 2)); // B's and D's last events left out
    EXPECT_EQ(bits(tests[1].p_value), bits(t.laplace.test.p_value));
    EXPECT_EQ(bits(cv), bits(t.gap_cv));
}

TEST(CNhppTruncation, RefusalsCarryTheirReasons)
{
    Rows in;
    dravik3_nhpp_fit fit{};
    fit.events = -7;
    dravik3_status status;
    auto call = [&](const int* truncation) {
        return dravik3_nhpp_truncated(in.system.data(), in.age.data(), in.end.data(), in.start.data(), truncation,
                                      in.age.size(), DRAVIK3_NHPP_POWER_LAW, 0.9, nullptr, 0, nullptr, &fit, &status);
    };
    EXPECT_EQ(call(nullptr), DRAVIK3_INVALID_ARGUMENT);
    EXPECT_EQ(status.reason, DRAVIK3_REASON_NULL_POINTER) << status.message;
    auto bad = in.truncation;
    bad[6] = DRAVIK3_TRUNCATION_FAILURE; // C: time on its other rows
    EXPECT_EQ(call(bad.data()), DRAVIK3_INVALID_DATA);
    EXPECT_EQ(status.reason, DRAVIK3_REASON_INVALID_OBSERVATION);
    EXPECT_NE(std::string(status.message).find("row 7 gives system \"C\" the truncation failure"), std::string::npos)
        << status.message;
    bad = in.truncation;
    bad[2] = 2;
    EXPECT_EQ(call(bad.data()), DRAVIK3_INVALID_ARGUMENT);
    EXPECT_EQ(status.reason, DRAVIK3_REASON_NOT_AN_ENUMERATOR) << status.message;
    bad = in.truncation;
    bad[0] = DRAVIK3_TRUNCATION_FAILURE; // A ends at 100, after its last event
    bad[1] = bad[2] = DRAVIK3_TRUNCATION_UNSTATED;
    EXPECT_EQ(call(bad.data()), DRAVIK3_INVALID_DATA);
    EXPECT_NE(std::string(status.message).find("is not its last event"), std::string::npos) << status.message;
    EXPECT_EQ(fit.events, -7); // nothing written
    dravik3_trend_test tests[3];
    tests[0].statistic = 42;
    bad = in.truncation;
    bad[3] = bad[4] = DRAVIK3_TRUNCATION_UNSTATED;
    EXPECT_EQ(dravik3_fleet_trend_tests_truncated(in.system.data(), in.age.data(), in.end.data(), in.start.data(),
                                                  bad.data(), in.age.size(), 0.1, tests, nullptr, &status),
              DRAVIK3_INVALID_DATA);
    EXPECT_NE(std::string(status.message).find("system \"B\" has no truncation"), std::string::npos) << status.message;
    EXPECT_EQ(tests[0].statistic, 42);
}

TEST(CNhppTruncation, FittedMcfFarBeyondTheDataIsNotFinite)
{
    const Rows in;
    const double far[] = {50, 1e300};
    dravik3_nhpp_mcf_point points[2];
    points[0].mcf = 42;
    dravik3_nhpp_fit fit{};
    dravik3_status status;
    for (int model : {DRAVIK3_NHPP_POWER_LAW, DRAVIK3_NHPP_LOG_LINEAR}) {
        EXPECT_EQ(dravik3_nhpp(in.system.data(), in.age.data(), in.end.data(), in.start.data(), in.age.size(), model,
                               0.9, 0, far, 2, points, &fit, &status),
                  DRAVIK3_NOT_ESTIMABLE);
        EXPECT_EQ(status.reason, DRAVIK3_REASON_NOT_FINITE) << status.message;
        EXPECT_NE(std::string(status.message).find("passes the largest double"), std::string::npos) << status.message;
        EXPECT_EQ(points[0].mcf, 42); // nothing written
    }
}

} // namespace
