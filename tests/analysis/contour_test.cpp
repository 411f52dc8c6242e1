// Likelihood contours against R (tests/reference/contour, made by
// make_reference.R there: direct maximisation and root finding on the same
// rays), their invariances and their refusals.
#include "reference_files.h"

#include "dravik3/contour.h"
#include "dravik3/error.h"
#include "dravik3/fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

const double pi = std::acos(-1.0);

dravik3::Fit mle(const dravik3::LifeData& data, dravik3::Model model)
{
    dravik3::FitOptions o;
    o.method = dravik3::Method::likelihood;
    return dravik3::fit(data, model, o);
}

bool relatively_near(double a, double b, double tolerance)
{
    return std::fabs(a - b) <= tolerance * std::fabs(b);
}

// Each case of the reference file, traced at its level with its number of
// points, point by point: to 8 significant digits for the two-parameter
// models (their profile is the likelihood itself), to 7 for the
// three-parameter Weibull (its location maximised at each point).
TEST(LikelihoodContour, AgreesWithDirectMaximisationInR)
{
    using Key = std::tuple<std::string, std::string, std::string, std::string, double, int>;
    std::map<Key, std::vector<std::pair<double, double>>> cases;
    for (const auto& row : reference::table("contour/contour.tsv"))
        cases[Key{row.at("dataset"), row.at("model"), row.at("first"), row.at("second"),
                  reference::number(row.at("level")), std::stoi(row.at("n"))}]
            .emplace_back(reference::number(row.at("first_value")), reference::number(row.at("second_value")));
    ASSERT_GE(cases.size(), 5U);
    for (const auto& [key, expected] : cases) {
        const auto& [dataset, model_name, first, second, level, n] = key;
        SCOPED_TRACE(dataset + " " + model_name + " at " + std::to_string(level));
        const dravik3::Model model = dravik3::model_from_name(model_name);
        const dravik3::LifeData data = reference::dataset("life/" + dataset);
        dravik3::ContourOptions o;
        o.first = first;
        o.second = second;
        o.levels = {level};
        o.points = n;
        o.spacing = dravik3::ContourSpacing::even_angles;
        const dravik3::ContourSet set = dravik3::likelihood_contours(data, mle(data, model), o);
        ASSERT_EQ(set.contours.size(), 1U);
        const dravik3::Contour& c = set.contours[0];
        EXPECT_TRUE(c.closed);
        EXPECT_NEAR(c.drop, -std::log1p(-level), 1e-14);
        ASSERT_EQ(c.points.size(), expected.size());
        const double tolerance = model == dravik3::Model::weibull3 ? 1e-7 : 1e-8;
        for (std::size_t k = 0; k < expected.size(); ++k) {
            EXPECT_EQ(c.points[k].edge, dravik3::ContourEdge::on_contour) << "point " << k;
            EXPECT_EQ(c.points[k].angle, 2 * pi * static_cast<double>(k) / n);
            EXPECT_PRED3(relatively_near, c.points[k].first, expected[k].first, tolerance) << "point " << k;
            EXPECT_PRED3(relatively_near, c.points[k].second, expected[k].second, tolerance) << "point " << k;
        }
    }
}

// The log-likelihood of complete data at a Weibull's scale and shape, from
// the fitted distribution's density (not from the contour's code).
double weibull_loglik(const dravik3::LifeData& data, double scale, double shape)
{
    dravik3::Fit f;
    f.model = dravik3::Model::weibull2;
    f.method = dravik3::Method::likelihood;
    f.parameters = {{"scale", scale, false, {}}, {"shape", shape, false, {}}};
    double ll = 0;
    for (const dravik3::Observation& o : data.observations())
        ll += static_cast<double>(o.count) *
              (o.upper == o.lower ? std::log(f.pdf(o.lower)) : std::log1p(-f.cdf(o.lower)));
    return ll;
}

// The largest turn of a closed polygon at one of its vertices, each axis
// scaled by the polygon's extent: a kink where it is large.
double sharpest_turn(const dravik3::Contour& c)
{
    double lo1 = INFINITY, hi1 = -INFINITY, lo2 = INFINITY, hi2 = -INFINITY;
    for (const auto& p : c.points) {
        lo1 = std::min(lo1, p.first);
        hi1 = std::max(hi1, p.first);
        lo2 = std::min(lo2, p.second);
        hi2 = std::max(hi2, p.second);
    }
    const std::size_t n = c.points.size();
    auto x = [&](std::size_t k) { return (c.points[k % n].first - lo1) / (hi1 - lo1); };
    auto y = [&](std::size_t k) { return (c.points[k % n].second - lo2) / (hi2 - lo2); };
    double sharpest = 0;
    for (std::size_t k = n; k < 2 * n; ++k) {
        const double t1 = std::atan2(y(k) - y(k - 1), x(k) - x(k - 1));
        const double t2 = std::atan2(y(k + 1) - y(k), x(k + 1) - x(k));
        sharpest = std::max(sharpest, std::fabs(std::remainder(t2 - t1, 2 * pi)));
    }
    return sharpest;
}

// Rays placed along the polygon by its length and turning: the points
// still lie on the contour, and the polygon of a region with a long thin
// tail (the motorettes at 190 C, 5 failures among 10: the scale up to 5
// times its estimate) turns gently at its tip, where even angles leave a
// corner and cut the tip short.
TEST(LikelihoodContour, EvenArcSpacingSmoothsALongTail)
{
    dravik3::LifeData data;
    data.add_failure(408, 2);
    data.add_failure(1344, 2);
    data.add_failure(1440);
    data.add_suspension(1680, 5);
    const dravik3::Fit fit = mle(data, dravik3::Model::weibull2);
    dravik3::ContourOptions o;
    o.levels = {0.95};
    o.spacing = dravik3::ContourSpacing::even_angles;
    const auto angles = dravik3::likelihood_contours(data, fit, o);
    o.points = 2000;
    const auto fine = dravik3::likelihood_contours(data, fit, o);
    o.points = 72;
    o.spacing = dravik3::ContourSpacing::even_arc;
    const auto arc = dravik3::likelihood_contours(data, fit, o);
    auto tip = [](const dravik3::Contour& c) {
        double top = 0;
        for (const auto& p : c.points)
            top = std::max(top, p.first);
        return top;
    };
    // Turns of 116 and 18 degrees; the tip (of 2000 rays) missed by 2 %,
    // and met to 1e-5.
    EXPECT_GT(sharpest_turn(angles.contours[0]), 1.5);
    EXPECT_LT(sharpest_turn(arc.contours[0]), 0.5);
    EXPECT_LT(tip(angles.contours[0]), 0.99 * tip(fine.contours[0]));
    EXPECT_NEAR(tip(arc.contours[0]), tip(fine.contours[0]), 1e-4 * tip(fine.contours[0]));
    const auto& c = arc.contours[0];
    ASSERT_TRUE(c.closed);
    ASSERT_EQ(c.points.size(), 72U);
    EXPECT_EQ(c.points[0].angle, 0);
    EXPECT_EQ(c.points[0].first, angles.contours[0].points[0].first);
    for (std::size_t k = 0; k < c.points.size(); ++k) {
        if (k > 0) {
            EXPECT_GT(c.points[k].angle, c.points[k - 1].angle);
        }
        EXPECT_NEAR(weibull_loglik(data, c.points[k].first, c.points[k].second), fit.loglik - c.drop, 1e-9) << k;
    }
}

// The defaults: the model's first two parameters, the estimate, the bound
// scales, several levels nested one inside the other.
TEST(LikelihoodContour, DefaultsAndNestedLevels)
{
    const dravik3::LifeData data = reference::dataset("life/aml");
    const dravik3::Fit fit = mle(data, dravik3::Model::lognormal);
    dravik3::ContourOptions o;
    o.levels = {0.5, 0.9, 0.99};
    o.points = 16;
    const dravik3::ContourSet set = dravik3::likelihood_contours(data, fit, o);
    EXPECT_EQ(set.first, "mu");
    EXPECT_EQ(set.second, "sigma");
    EXPECT_EQ(set.first_estimate, fit.parameter("mu"));
    EXPECT_EQ(set.second_estimate, fit.parameter("sigma"));
    EXPECT_FALSE(set.first_log);
    EXPECT_TRUE(set.second_log);
    EXPECT_FALSE(set.location_profiled);
    EXPECT_EQ(set.loglik, fit.loglik);
    ASSERT_EQ(set.contours.size(), 3U);
    // On each ray (in the coordinates of the bound scales) a higher level
    // lies farther out.
    for (std::size_t k = 0; k < 16; ++k) {
        double last = 0;
        for (const dravik3::Contour& c : set.contours) {
            const double du = c.points[k].first - set.first_estimate;
            const double dv = std::log(c.points[k].second / set.second_estimate);
            const double r = std::hypot(du, dv);
            EXPECT_GT(r, last);
            last = r;
        }
    }
}

// The same units in another order and grouping give the same bits; times
// multiplied by 2^200 (the normal model works on a rescaled copy) give the
// points multiplied.
TEST(LikelihoodContour, SameUnitsSameBitsAndAnyUnits)
{
    const dravik3::LifeData data = reference::dataset("life/bearings");
    dravik3::LifeData reversed;
    std::vector<dravik3::Observation> obs = data.observations();
    for (auto it = obs.rbegin(); it != obs.rend(); ++it)
        reversed.add_interval(it->lower, it->upper, it->count);
    dravik3::ContourOptions o;
    o.points = 12;
    const auto a = dravik3::likelihood_contours(data, mle(data, dravik3::Model::weibull2), o);
    const auto b = dravik3::likelihood_contours(reversed, mle(reversed, dravik3::Model::weibull2), o);
    for (std::size_t k = 0; k < 12; ++k) {
        EXPECT_EQ(a.contours[0].points[k].first, b.contours[0].points[k].first);
        EXPECT_EQ(a.contours[0].points[k].second, b.contours[0].points[k].second);
    }

    dravik3::LifeData scaled;
    for (const auto& x : obs)
        scaled.add_interval(std::ldexp(x.lower, 200), std::ldexp(x.upper, 200), x.count);
    const auto n1 = dravik3::likelihood_contours(data, mle(data, dravik3::Model::normal), o);
    const auto n2 = dravik3::likelihood_contours(scaled, mle(scaled, dravik3::Model::normal), o);
    for (std::size_t k = 0; k < 12; ++k) {
        EXPECT_PRED3(relatively_near, n2.contours[0].points[k].first, std::ldexp(n1.contours[0].points[k].first, 200),
                     1e-9);
        EXPECT_PRED3(relatively_near, n2.contours[0].points[k].second,
                     std::ldexp(n1.contours[0].points[k].second, 200), 1e-9);
    }
}

// Every two-parameter model of the table and the three-parameter ones
// trace a closed contour around their estimate on data that determine them.
TEST(LikelihoodContour, EveryLocationScaleModel)
{
    const dravik3::LifeData data = reference::dataset("life/bearings");
    for (const char* name : {"weibull", "normal", "lognormal", "loglogistic", "gumbel", "weibull3", "lognormal3"}) {
        SCOPED_TRACE(name);
        const dravik3::Model model = dravik3::model_from_name(name);
        const dravik3::Fit fit = mle(data, model);
        dravik3::ContourOptions o;
        o.levels = {0.5};
        o.points = 12;
        const auto set = dravik3::likelihood_contours(data, fit, o);
        EXPECT_EQ(set.location_profiled, dravik3::info_of(model).has_location && fit.covariance.free == 3);
        const auto& c = set.contours[0];
        EXPECT_TRUE(c.closed);
        double lo1 = INFINITY, hi1 = -INFINITY;
        for (const auto& p : c.points) {
            lo1 = std::min(lo1, p.first);
            hi1 = std::max(hi1, p.first);
        }
        EXPECT_LT(lo1, set.first_estimate);
        EXPECT_GT(hi1, set.first_estimate);
    }
}

// The three-parameter Weibull: its (scale, shape) region at 90 % opens
// where the shape falls towards 1 (the likelihood then grows without bound
// as the location nears the first failure), and its (scale, location)
// region meets the limits of the location, 0 and the first failure; both
// are said to be open, the points at the limits marked.
TEST(LikelihoodContour, OpenRegionsAreReportedOpen)
{
    const dravik3::LifeData data = reference::dataset("life/bearings");
    const dravik3::Fit fit = mle(data, dravik3::Model::weibull3);
    ASSERT_EQ(fit.covariance.free, 3);
    dravik3::ContourOptions o;
    o.points = 12;
    const auto shape = dravik3::likelihood_contours(data, fit, o);
    EXPECT_FALSE(shape.contours[0].closed);
    int unbounded = 0;
    for (const auto& p : shape.contours[0].points)
        if (p.edge == dravik3::ContourEdge::unbounded) {
            ++unbounded;
            EXPECT_LT(p.second, 1.0); // shape below 1
        }
    EXPECT_GT(unbounded, 0);

    o.first = "scale";
    o.second = "location";
    const auto location = dravik3::likelihood_contours(data, fit, o);
    const double t1 = 17.88;
    bool at_zero = false, at_first_failure = false;
    for (const auto& p : location.contours[0].points) {
        if (p.edge != dravik3::ContourEdge::at_limit)
            continue;
        at_zero = at_zero || p.second == 0;
        at_first_failure = at_first_failure || (p.second > t1 * (1 - 1e-8) && p.second < t1);
    }
    EXPECT_FALSE(location.contours[0].closed);
    EXPECT_TRUE(at_zero);
    EXPECT_TRUE(at_first_failure);
}

dravik3::ErrorCode code_of(const dravik3::LifeData& data, const dravik3::Fit& fit, const dravik3::ContourOptions& o)
{
    try {
        dravik3::likelihood_contours(data, fit, o);
    } catch (const dravik3::InvalidArgument& e) {
        return e.code();
    }
    return dravik3::ErrorCode::unspecified;
}

TEST(LikelihoodContour, Refusals)
{
    using dravik3::ErrorCode;
    const dravik3::LifeData data = reference::dataset("life/bearings");
    const dravik3::Fit weibull = mle(data, dravik3::Model::weibull2);
    auto with = [](const char* first, const char* second) {
        dravik3::ContourOptions o;
        o.first = first;
        o.second = second;
        return o;
    };
    dravik3::ContourOptions o;
    // The fit: by rank regression, without bounds, of other data.
    EXPECT_EQ(code_of(data, dravik3::fit(data, dravik3::Model::weibull2), o), ErrorCode::options_disagree);
    dravik3::FitOptions no_bounds;
    no_bounds.method = dravik3::Method::likelihood;
    no_bounds.with_bounds = false;
    EXPECT_EQ(code_of(data, dravik3::fit(data, dravik3::Model::weibull2, no_bounds), o), ErrorCode::options_disagree);
    dravik3::LifeData other = data;
    other.add_failure(200);
    EXPECT_EQ(code_of(other, weibull, o), ErrorCode::not_the_fits_data);
    // The parameters.
    EXPECT_EQ(code_of(data, weibull, with("scale", "rate")), ErrorCode::unknown_name);
    EXPECT_EQ(code_of(data, weibull, with("scale", "scale")), ErrorCode::option_out_of_range);
    EXPECT_EQ(code_of(data, weibull, with("scale", "")), ErrorCode::option_out_of_range);
    EXPECT_EQ(code_of(data, mle(data, dravik3::Model::exponential), o), ErrorCode::option_out_of_range);
    EXPECT_EQ(code_of(data, mle(data, dravik3::Model::exponential2), o), ErrorCode::option_out_of_range);
    EXPECT_EQ(code_of(data, mle(data, dravik3::Model::lognormal), with("mean", "sd")),
              ErrorCode::option_out_of_range);
    // The levels and points.
    for (double level : {0.0, 1.0, -0.5, std::nan("")}) {
        o.levels = {level};
        EXPECT_EQ(code_of(data, weibull, o), ErrorCode::level_out_of_range) << level;
    }
    o.levels = {0.9, 0.9};
    EXPECT_EQ(code_of(data, weibull, o), ErrorCode::option_out_of_range);
    o.levels = {};
    EXPECT_EQ(code_of(data, weibull, o), ErrorCode::option_out_of_range);
    o.levels = {0.9};
    for (int points : {7, 0, -1, dravik3::ContourOptions::max_points + 1}) {
        o.points = points;
        EXPECT_EQ(code_of(data, weibull, o), ErrorCode::option_out_of_range) << points;
    }
    // The same checks without data.
    EXPECT_EQ(dravik3::check_contour_options(dravik3::Model::gumbel, {}),
              (std::pair<std::string, std::string>{"location", "scale"}));
    EXPECT_THROW(dravik3::check_contour_options(dravik3::Model::exponential, {}), dravik3::InvalidArgument);
}

// A three-parameter fit that stops at location 0 holds it there: its
// location has no contour.
TEST(LikelihoodContour, HeldLocationHasNoContour)
{
    dravik3::LifeData data;
    for (double t : {10.0, 20.0, 30.0, 40.0, 50.0, 60.0, 70.0, 80.0})
        data.add_failure(t);
    const dravik3::Fit fit = mle(data, dravik3::Model::weibull3);
    ASSERT_EQ(fit.covariance.free, 2);
    ASSERT_EQ(fit.parameter("location"), 0);
    dravik3::ContourOptions o;
    o.first = "shape";
    o.second = "location";
    EXPECT_EQ(code_of(data, fit, o), dravik3::ErrorCode::option_out_of_range);
    o.first = o.second = "";
    o.levels = {0.5};
    EXPECT_TRUE(dravik3::likelihood_contours(data, fit, o).contours[0].closed);
}

} // namespace
