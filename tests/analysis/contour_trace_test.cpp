// The contour tracer on profile surfaces of known shape: a quadratic one
// (its contour the ellipse of its covariance, every point known), one that
// never falls far enough, one that grows without bound, one cut by a limit
// of its range.
#include "contour_internal.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const double pi = std::acos(-1.0);

using dravik3::ContourEdge;
using dravik3::detail::ProfileSurface;
using dravik3::detail::trace_contour;

// The quadratic profile of a normal mean with covariance c:
// loglik - q(x)/2, q the quadratic form of c's inverse.
ProfileSurface quadratic(double c11, double c12, double c22)
{
    ProfileSurface s;
    s.u0 = 3;
    s.v0 = -1;
    s.loglik = -10;
    s.cov[0][0] = c11;
    s.cov[0][1] = s.cov[1][0] = c12;
    s.cov[1][1] = c22;
    const double det = c11 * c22 - c12 * c12;
    s.profile = [=](double u, double v) {
        const double x = u - 3, y = v + 1;
        return -10 - 0.5 * (c22 * x * x - 2 * c12 * x * y + c11 * y * y) / det;
    };
    return s;
}

TEST(ContourTracer, QuadraticProfileGivesItsEllipse)
{
    const double drop = dravik3::detail::contour_drop(0.9);
    EXPECT_NEAR(drop, -std::log(0.1), 1e-14);
    const ProfileSurface s = quadratic(4, -1.5, 0.81);
    const auto points = trace_contour(s, drop, 24);
    ASSERT_EQ(points.size(), 24U);
    const double l11 = 2, l21 = -0.75, l22 = std::sqrt(0.81 - 0.5625);
    const double r = std::sqrt(2 * drop);
    for (std::size_t k = 0; k < points.size(); ++k) {
        const double phi = 2 * pi * static_cast<double>(k) / 24;
        EXPECT_EQ(points[k].edge, ContourEdge::on_contour);
        EXPECT_NEAR(points[k].u, 3 + r * l11 * std::cos(phi), 1e-12);
        EXPECT_NEAR(points[k].v, -1 + r * (l21 * std::cos(phi) + l22 * std::sin(phi)), 1e-12);
    }
}

TEST(ContourTracer, OpenSurfaces)
{
    const double drop = dravik3::detail::contour_drop(0.95);
    // Falls by at most drop / 2 towards u > 3: never far enough that way.
    ProfileSurface s = quadratic(1, 0, 1);
    s.profile = [](double u, double v) {
        const double x = u - 3, y = v + 1;
        return x > 0 ? -10 - 0.5 * y * y - 0.5 * (1.5 * x * x / (1 + x * x)) : -10 - 0.5 * (x * x + y * y);
    };
    auto points = trace_contour(s, drop, 8);
    EXPECT_EQ(points[0].edge, ContourEdge::unbounded); // along +u
    EXPECT_GT(points[0].u, 3 + 100);
    EXPECT_EQ(points[4].edge, ContourEdge::on_contour); // along -u
    EXPECT_NEAR(points[4].u, 3 - std::sqrt(2 * drop), 1e-12);

    // Grows without bound beyond u = 4: the first such probe is given.
    s.profile = [](double u, double v) {
        const double x = u - 3, y = v + 1;
        return x > 1 ? INFINITY : -10 - 0.5 * (x * x + y * y);
    };
    points = trace_contour(s, drop, 8);
    EXPECT_EQ(points[0].edge, ContourEdge::unbounded);
    EXPECT_GT(points[0].u, 4);
    EXPECT_EQ(points[2].edge, ContourEdge::on_contour);

    // The range ends at u = 3.5, inside the region; outside it the
    // likelihood is not defined.
    s = quadratic(1, 0, 1);
    const auto inner = s.profile;
    s.profile = [inner](double u, double v) { return u > 3.5 ? -INFINITY : inner(u, v); };
    s.reach = [](double du, double) { return du > 0 ? 0.5 / du : INFINITY; };
    points = trace_contour(s, drop, 8);
    EXPECT_EQ(points[0].edge, ContourEdge::at_limit);
    EXPECT_DOUBLE_EQ(points[0].u, 3.5);
    EXPECT_EQ(points[4].edge, ContourEdge::on_contour);
}

TEST(ContourTracer, SingularCovarianceIsRefused)
{
    const double drop = dravik3::detail::contour_drop(0.9);
    for (const auto& c : {std::array<double, 3>{1, 1, 1}, std::array<double, 3>{0, 0, 1},
                          std::array<double, 3>{NAN, 0, 1}}) {
        try {
            trace_contour(quadratic(c[0], c[1], c[2]), drop, 8);
            ADD_FAILURE() << "not refused";
        } catch (const dravik3::NotEstimable& e) {
            EXPECT_EQ(e.code(), dravik3::ErrorCode::singular_information);
        }
    }
}

} // namespace
