// Likelihood contours: the joint likelihood-ratio confidence region of two
// parameters of a likelihood fit, the set of (a, b) with
//   2 (loglik_max - profile_loglik(a, b)) <= chi-square(2 degrees of freedom) quantile at the level,
// traced as a polygon at each level asked for.
#ifndef DRAVIK3_CONTOUR_H
#define DRAVIK3_CONTOUR_H

#include "dravik3/error.h"
#include "dravik3/export.h"
#include "dravik3/fit.h"
#include "dravik3/life_data.h"

#include <string>
#include <utility>
#include <vector>

namespace dravik3 {

// How the rays from the estimate are spaced.
enum class ContourSpacing {
    // Rays at the angles 2 pi k / points in the coordinates the Fisher
    // covariance standardises (see likelihood_contours).
    even_angles,
    // The same first, then the rays placed again so that the points lie
    // evenly along the polygon in the parameters' own units (each scaled
    // by the polygon's extent): a region stretched one way (a scale's long
    // upper tail) is as smooth there as elsewhere. The first ray stays at
    // angle 0. An open region keeps the even angles.
    even_arc
};

struct ContourOptions {
    // The two parameters, by their names in Fit::parameters; both empty: the
    // model's first two reported parameters (Weibull scale and shape,
    // log-normal mu and sigma, normal mean and sd, ...).
    std::string first;
    std::string second;
    // The confidence levels, each in (0, 1), none twice.
    std::vector<double> levels{0.90};
    // Points of each contour: rays from the estimate, at least 8, at most
    // max_points.
    int points = 72;
    static constexpr int max_points = 100000;
    ContourSpacing spacing = ContourSpacing::even_arc;
};

// Where a ray from the estimate ended.
enum class ContourEdge {
    on_contour, // the profile falls by the level's drop here: a point of the contour
    at_limit,   // the ray reached the limit of a parameter's range (a location of 0) still inside the region
    unbounded   // the profile never fell far enough along the ray: the region is unbounded this way
};
DRAVIK3_ANALYSIS_API const char* name_of(ContourEdge edge); // "on_contour", "at_limit", "unbounded"

struct ContourPoint {
    double first = 0;  // the first parameter, in the data's units (as Fit::parameters)
    double second = 0; // the second
    // on_contour, or where the search stopped inside the region (the
    // limit of the range, or the farthest point searched).
    ContourEdge edge = ContourEdge::on_contour;
    double angle = 0; // of its ray, phi in [0, 2 pi) in the standardised coordinates
};

struct Contour {
    double level = 0;
    double drop = 0;     // chi-square(2, level) / 2: the fall of the log-likelihood at the contour
    bool closed = false; // every ray met the contour: the points are a closed polygon
    // One point per ray, in the order of the rays around the estimate
    // (their angles ascending; at 2 pi k / points for even angles). A
    // closed polygon's last point joins its first.
    std::vector<ContourPoint> points;
};

struct ContourSet {
    Model model = Model::weibull2;
    std::string first, second;     // the parameters' names
    double first_estimate = 0;     // the fit's estimates of them
    double second_estimate = 0;
    double loglik = 0;             // the maximum of the log-likelihood (the fit's)
    // Each parameter is traced on its bound scale: the logarithm of a
    // positive parameter, the parameter itself otherwise (true: log).
    bool first_log = false, second_log = false;
    // The location (of a three-parameter model) was maximised over at each
    // point, not held.
    bool location_profiled = false;
    std::vector<Contour> contours; // in the order of the levels
};

// The contours of a likelihood fit (Method::likelihood, made with bounds:
// the rays are standardised by its covariance) of `data`, which must be the
// fit's data (InvalidArgument, not_the_fits_data). On the bound scales
// (u, v) of the two parameters, with (u0, v0) the estimate and L the lower
// Cholesky factor of the Fisher covariance of (u, v), each point lies on a
// ray (u, v) = (u0, v0) + r L (cos phi, sin phi) (phi = 2 pi k / points
// for even angles; see ContourSpacing), at the smallest r where the profile
// log-likelihood has fallen by the level's drop (bracketed outwards from
// the estimate, then TOMS 748).
// The profile maximises the log-likelihood over the model's other
// parameters: the location of a three-parameter model (its local maximum,
// followed from the estimate) when it is not one of the two; the other of
// (mu, sigma) when the location is. A location the fit held at 0 is held.
//
// Refused (InvalidArgument): a fit by rank regression or without bounds
// (options_disagree), a parameter the model does not have (unknown_name),
// the same parameter twice, a pair that is not two of the model's
// coordinates (the exponential models; the log-normal mean and sd of t),
// a level outside (0, 1) or given twice, a count of points out of range
// (option_out_of_range, with the "option").
DRAVIK3_ANALYSIS_API ContourSet likelihood_contours(const LifeData& data, const Fit& fit,
                                                    const ContourOptions& options = {});

// Checks the options as likelihood_contours does, against the model alone
// (a caller may check them before it reads data); the names of the two
// parameters it will trace, the defaults filled in.
DRAVIK3_ANALYSIS_API std::pair<std::string, std::string> check_contour_options(Model model,
                                                                              const ContourOptions& options);

} // namespace dravik3

#endif
