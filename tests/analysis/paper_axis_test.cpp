// The probability papers' axes against R's quantile functions, the gamma
// paper linearising a fitted gamma model, and the refusals.
#include "dravik3/distributions.h"
#include "dravik3/error.h"
#include "dravik3/fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

using dravik3::ErrorCode;
using dravik3::Paper;

Paper paper_named(const std::string& name)
{
    for (Paper p : {Paper::weibull, Paper::normal, Paper::lognormal, Paper::loglogistic, Paper::gumbel, Paper::gamma})
        if (name == dravik3::name_of(p))
            return p;
    throw std::runtime_error("no paper " + name);
}

// Agreement to `digits` significant digits (to `digits` decimals at 0: the
// fixed library's normal quantile of 0.5 is -7.7e-17).
::testing::AssertionResult agrees(double got, double want, int digits)
{
    const double tolerance = std::pow(10.0, -digits) * (want == 0 ? 1 : std::fabs(want));
    if (std::fabs(got - want) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << got << " against " << want << " (to " << digits << " digits)";
}

// tests/reference/paper/paper_axis.tsv: paper, F, shape, value (R; the script beside it).
TEST(PaperAxis, AgreesWithR)
{
    std::ifstream in(std::string(DRAVIK3_PAPER_REFERENCE_DIR) + "/paper_axis.tsv");
    ASSERT_TRUE(in) << "cannot read paper_axis.tsv";
    std::string line;
    std::getline(in, line);
    int rows = 0;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string paper;
        double F = 0, shape = 0, value = 0;
        fields >> paper >> F >> shape >> value;
        ASSERT_TRUE(fields) << line;
        EXPECT_TRUE(agrees(dravik3::paper_axis(paper_named(paper), F, shape), value, 12))
            << paper << " at F = " << F << ", shape " << shape;
        ++rows;
    }
    EXPECT_GT(rows, 0);
}

// The normal papers' axis is the fixed library's normal quantile, bit for
// bit (the plots drew with it before the axis moved into the library).
TEST(PaperAxis, NormalPapersUseTheFixedLibrarysQuantile)
{
    const dravik3::DistributionInfo& normal = dravik3::distribution_info("normal");
    for (double F : {1e-300, 0.001, 0.3, 0.5, 0.975, 1 - 1e-16})
        for (Paper p : {Paper::normal, Paper::lognormal})
            EXPECT_EQ(dravik3::paper_axis(p, F),
                      dravik3::distribution_value(normal, dravik3::DistributionFunction::quantile, F, {0, 1}))
                << F;
}

// A gamma fit (of the ball-bearing lives of Lieblein and Zelen, 1956) is a
// straight line through the origin on the paper at its own shape, of slope
// 1 / scale; on the paper of another shape it is not.
TEST(PaperAxis, GammaPaperLinearisesTheFittedModel)
{
    dravik3::LifeData data;
    for (double t : {17.88, 28.92, 33.0, 41.52, 42.12, 45.6, 48.48, 51.84, 51.96, 54.12, 55.56, 67.8, 68.64, 68.64,
                     68.88, 84.12, 93.12, 98.64, 105.12, 105.84, 127.92, 128.04, 173.4})
        data.add_failure(t);
    dravik3::FitOptions options;
    options.method = dravik3::Method::likelihood;
    options.with_bounds = false;
    const dravik3::Fit f = dravik3::fit(data, dravik3::Model::gamma, options);
    const double k = f.parameter("shape"), theta = f.parameter("scale");
    double largest_bend = 0;
    for (double t : {2.0, 10.0, 50.0, 100.0, 300.0}) {
        EXPECT_TRUE(agrees(dravik3::paper_axis(Paper::gamma, f.cdf(t), k), t / theta, 10)) << t;
        largest_bend = std::max(largest_bend, std::fabs(dravik3::paper_axis(Paper::gamma, f.cdf(t), 2 * k) /
                                                            (t / theta) - 1));
    }
    EXPECT_GT(largest_bend, 0.05);
}

TEST(PaperAxis, TimeAxes)
{
    EXPECT_TRUE(dravik3::paper_log_time(Paper::weibull));
    EXPECT_TRUE(dravik3::paper_log_time(Paper::lognormal));
    EXPECT_TRUE(dravik3::paper_log_time(Paper::loglogistic));
    EXPECT_FALSE(dravik3::paper_log_time(Paper::normal));
    EXPECT_FALSE(dravik3::paper_log_time(Paper::gumbel));
    EXPECT_FALSE(dravik3::paper_log_time(Paper::gamma));
}

TEST(PaperAxis, Refusals)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    struct Case {
        Paper paper;
        double F, shape;
        ErrorCode code;
    } cases[] = {
        {Paper::weibull, 0, 0, ErrorCode::outside_domain},
        {Paper::normal, 1, 0, ErrorCode::outside_domain},
        {Paper::loglogistic, nan, 0, ErrorCode::outside_domain},
        {Paper::gamma, -0.5, 2, ErrorCode::outside_domain},
        {Paper::gamma, 0.5, 0, ErrorCode::parameter_out_of_range},
        {Paper::gamma, 0.5, -1, ErrorCode::parameter_out_of_range},
        {Paper::gamma, 0.5, inf, ErrorCode::parameter_out_of_range},
        {Paper::gamma, 0.5, nan, ErrorCode::parameter_out_of_range},
        {static_cast<Paper>(42), 0.5, 1, ErrorCode::not_an_enumerator},
    };
    for (const Case& c : cases) {
        try {
            (void)dravik3::paper_axis(c.paper, c.F, c.shape);
            ADD_FAILURE() << "accepted F = " << c.F << ", shape " << c.shape;
        } catch (const dravik3::InvalidArgument& e) {
            EXPECT_EQ(e.reason().code, c.code) << e.what();
        }
    }
    EXPECT_THROW((void)dravik3::paper_log_time(static_cast<Paper>(42)), dravik3::InvalidArgument);
}

} // namespace
