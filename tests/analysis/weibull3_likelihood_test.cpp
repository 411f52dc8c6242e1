// Three-parameter Weibull likelihood fits of large samples (the quantiles
// t_i = 50 + 100 (-ln(1 - (i - 0.5)/n))^(1/1.8)) against R's direct
// maximisation (tests/reference/weibull3/make_reference.R): n = 3000, and
// n = 20 000, whose search for the location runs on a subsample and ends on
// all the data. The likelihood is flat in the location, so the estimates
// agree to 1e-6 and the log-likelihood to 1e-10.
#include "dravik3/fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

namespace {

TEST(ThreeParameterWeibullLikelihood, LargeSamplesMatchDirectMaximisation)
{
    std::ifstream in(std::string(DRAVIK3_WEIBULL3_REFERENCE_DIR) + "/fits.tsv");
    ASSERT_TRUE(in.good());
    std::string line;
    std::getline(in, line);
    int cases = 0;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        int n = 0;
        double location = 0, scale = 0, shape = 0, loglik = 0;
        f >> n >> location >> scale >> shape >> loglik;
        SCOPED_TRACE(n);
        dravik3::LifeData d;
        for (int i = 1; i <= n; ++i)
            d.add_failure(50 + 100 * std::pow(-std::log(1 - (i - 0.5) / n), 1 / 1.8));
        dravik3::FitOptions o;
        o.method = dravik3::Method::likelihood;
        const dravik3::Fit fit = dravik3::fit(d, dravik3::Model::weibull3, o);
        EXPECT_NEAR(fit.parameter("location") / location, 1, 1e-6);
        EXPECT_NEAR(fit.parameter("scale") / scale, 1, 1e-6);
        EXPECT_NEAR(fit.parameter("shape") / shape, 1, 1e-6);
        EXPECT_NEAR(fit.loglik / loglik, 1, 1e-10);
        EXPECT_TRUE(fit.note.empty()) << fit.note;
        ++cases;
    }
    EXPECT_EQ(cases, 2);
}

} // namespace
