// Intervals of every width down to the rounding of the times: 25 log-normal
// lives of which eight are known only within [t (1 - w/2), t (1 + w/2)] must
// give the likelihood fits of the lives as exact failures, within a
// relative O(w). The exact-failure fits are R's survreg
// (tests/reference/narrow, made by make_reference.R there).
#include "dravik3/fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string reference(const std::string& file)
{
    return std::string(DRAVIK3_NARROW_REFERENCE_DIR) + "/" + file;
}

std::vector<double> lives()
{
    std::ifstream in(reference("lives.csv"));
    EXPECT_TRUE(in.good());
    std::string line;
    std::getline(in, line);
    std::vector<double> t;
    while (std::getline(in, line))
        t.push_back(std::strtod(line.c_str(), nullptr));
    return t;
}

struct Row {
    std::string model, quantity;
    double value, lower, upper;
};

std::vector<Row> exact_fits()
{
    std::ifstream in(reference("exact_fits.tsv"));
    EXPECT_TRUE(in.good());
    std::string line;
    std::getline(in, line);
    std::vector<Row> rows;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        Row r;
        f >> r.model >> r.quantity >> r.value >> r.lower >> r.upper;
        rows.push_back(r);
    }
    return rows;
}

dravik3::LifeData sample(const std::vector<double>& t, double width)
{
    dravik3::LifeData d;
    for (std::size_t i = 0; i < t.size(); ++i)
        if (width > 0 && i % 3 == 0 && i < 24)
            d.add_interval(t[i] * (1 - width / 2), t[i] * (1 + width / 2));
        else
            d.add_failure(t[i]);
    return d;
}

double relative(double a, double b)
{
    return std::fabs(a - b) / std::fabs(b);
}

TEST(NarrowIntervals, GiveTheExactFailureFitWithinTheirWidth)
{
    const std::vector<double> t = lives();
    ASSERT_EQ(t.size(), 25u);
    const std::vector<Row> rows = exact_fits();
    ASSERT_FALSE(rows.empty());
    dravik3::FitOptions o;
    o.method = dravik3::Method::likelihood;
    o.level = 0.90;
    for (double w : {1e-3, 1e-5, 1e-7, 1e-8, 1e-9, 1e-11, 1e-13}) {
        const dravik3::LifeData d = sample(t, w);
        ASSERT_EQ(d.interval_censored(), 8);
        for (const Row& r : rows) {
            SCOPED_TRACE(r.model + " " + r.quantity + ", width " + std::to_string(w));
            dravik3::Fit f;
            try {
                f = dravik3::fit(d, dravik3::model_from_name(r.model), o);
            } catch (const dravik3::Error& e) {
                ADD_FAILURE() << e.what();
                continue;
            }
            const dravik3::Estimate* e = nullptr;
            for (const dravik3::Estimate& x : f.parameters)
                if (x.name == r.quantity)
                    e = &x;
            ASSERT_NE(e, nullptr);
            // R's estimates agree to 1e-6 with the library's exact fits;
            // the interval moves them by a few times its width.
            const double tolerance = 1e-6 + 10 * w;
            EXPECT_LE(relative(e->value, r.value), tolerance) << e->value << " against " << r.value;
            EXPECT_LE(relative(e->bounds.lower, r.lower), tolerance) << e->bounds.lower << " against " << r.lower;
            EXPECT_LE(relative(e->bounds.upper, r.upper), tolerance) << e->bounds.upper << " against " << r.upper;
        }
    }
}

// The interval's fit against the library's own exact-failure fit, at the
// finer scale R's agreement hides: within a few times the width, at every
// width, for every model and both kinds of bounds.
TEST(NarrowIntervals, ApproachTheExactFitAsTheyNarrow)
{
    const std::vector<double> t = lives();
    for (dravik3::BoundType b : {dravik3::BoundType::fisher, dravik3::BoundType::likelihood_ratio})
        for (const char* model : {"weibull", "lognormal", "exponential", "normal"}) {
            dravik3::FitOptions o;
            o.method = dravik3::Method::likelihood;
            o.bounds = b;
            const dravik3::Fit exact = dravik3::fit(sample(t, 0), dravik3::model_from_name(model), o);
            for (double w : {1e-4, 1e-6, 1e-8, 1e-10, 1e-12}) {
                SCOPED_TRACE(std::string(model) + ", width " + std::to_string(w));
                const dravik3::Fit f = dravik3::fit(sample(t, w), dravik3::model_from_name(model), o);
                // The likelihood-ratio roots are found to 2^-45.
                const double tolerance = 10 * w + (b == dravik3::BoundType::fisher ? 1e-12 : 1e-11);
                for (std::size_t i = 0; i < exact.parameters.size(); ++i) {
                    EXPECT_LE(relative(f.parameters[i].value, exact.parameters[i].value), tolerance);
                    EXPECT_LE(relative(f.parameters[i].bounds.lower, exact.parameters[i].bounds.lower), tolerance);
                    EXPECT_LE(relative(f.parameters[i].bounds.upper, exact.parameters[i].bounds.upper), tolerance);
                }
                for (std::size_t i = 0; i < exact.b_lives.size(); ++i)
                    EXPECT_LE(relative(f.b_lives[i].bounds.lower, exact.b_lives[i].bounds.lower), tolerance);
            }
        }
}

} // namespace
