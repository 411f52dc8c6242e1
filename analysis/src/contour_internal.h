// The contour tracer, apart from any model: it sees a profile
// log-likelihood of two coordinates and traces where it has fallen by a
// given drop from its maximum. A model makes its ProfileSurface (the
// location-scale models in contour.cpp); models outside that family give
// their own profile function and the tracer is the same.
#ifndef DRAVIK3_CONTOUR_INTERNAL_H
#define DRAVIK3_CONTOUR_INTERNAL_H

#include "dravik3/contour.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace dravik3::detail {

// A profile log-likelihood of two coordinates (u, v): the parameters'
// bound scales (the logarithm of a positive parameter, the parameter
// otherwise), or any affine map of them (the rays are standardised by the
// covariance, so the points do not depend on the map).
struct ProfileSurface {
    double u0 = 0, v0 = 0; // the estimate
    double loglik = 0;     // the profile's maximum, at the estimate
    // The Fisher covariance of (u, v) at the estimate: its Cholesky factor
    // shapes the rays.
    double cov[2][2] = {{0, 0}, {0, 0}};
    // The profile log-likelihood at (u, v), the maximum over the model's
    // other parameters: -infinity where the model has no likelihood
    // (outside its range, or not evaluable), +infinity where it grows
    // without bound.
    std::function<double(double u, double v)> profile;
    // How far the parameters stay in their range from the estimate in the
    // direction (du, dv): the largest t for which (u0 + t du, v0 + t dv) is
    // in range; empty, or infinity, for no limit.
    std::function<double(double du, double dv)> reach;
    // Called before the search along each ray: a profile that starts its
    // inner maximisation where the last one ended starts again from the
    // estimate, so that each point depends on its own ray only.
    std::function<void()> restart;
};

struct TracedPoint {
    double angle = 0; // of the ray
    double u = 0, v = 0;
    ContourEdge edge = ContourEdge::on_contour;
};

// chi-square(2, level) / 2.
double contour_drop(double level);

// The points of the contour at which the profile has fallen by `drop`, one
// per ray: the k-th on the ray (u, v) = (u0, v0) + r L (cos phi, sin phi),
// phi = 2 pi k / rays, L the lower Cholesky factor of cov, at the first
// crossing outwards from the estimate (bracketed by steps growing by 1.4
// from half the quadratic approximation's radius, then closed by TOMS 748
// to a relative 2^-50 of the radius, at most 200 iterations). A ray that
// reaches the limit of the range still inside the region gives the point
// at the limit (at_limit); one along which the profile has not fallen at
// 10^3 times the quadratic radius gives the farthest point searched, and
// one that meets a profile of +infinity the first such point (unbounded). Throws NotEstimable (singular_information) when the
// covariance is not positive definite.
std::vector<TracedPoint> trace_contour(const ProfileSurface& surface, double drop, int rays);
// The same on rays at these angles.
std::vector<TracedPoint> trace_contour(const ProfileSurface& surface, double drop, const std::vector<double>& angles);
// 2 pi k / rays, k = 0 ... rays - 1.
std::vector<double> even_angles(int rays);

// The checks of every contour: the model, the levels, the points and the
// spacing; and that the fit is a likelihood fit with bounds of these data.
void check_contour_basics(Model model, const ContourOptions& o);
void check_contour_fit(const LifeData& data, const Fit& fit);

// The contours of a general model's fit (general_fit.cpp): the pair of
// parameters (indices into the model table's, the first two by default;
// InvalidArgument for unknown names and for a pair that both move the time
// scale), and the profile surface of the fit with the map from its
// coordinates to the parameters' values.
std::pair<std::size_t, std::size_t> general_contour_pair(Model model, const ContourOptions& o);
struct GeneralContour {
    ProfileSurface surface;
    std::function<std::pair<double, double>(double u, double v)> value;
    std::string first, second;
    bool first_log = false, second_log = false;
};
GeneralContour general_contour(const LifeData& data, const Fit& fit, const ContourOptions& o);

} // namespace dravik3::detail

#endif
