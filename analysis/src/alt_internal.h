// The internals of the accelerated-life fits: the units as rows with their
// transformed, standardised stresses, the log-likelihood of a life-stress
// model written once over the number type (double, or Dual<N> for its exact
// gradient), and the maximisation shared by the joint fit, the fits of each
// level alone and the common-shape model.
#ifndef DRAVIK3_ALT_INTERNAL_H
#define DRAVIK3_ALT_INTERNAL_H

#include "dravik3/alt.h"

#include "dual.h"
#include "general_likelihood.h"
#include "likelihood.h"

#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace dravik3::detail {

static_assert(AltCovariance::max_coordinates == max_coordinates, "one bound on the coordinates of every maximiser");

// The transformed stresses of one level: x_j and the offset of ln L.
struct StressRow {
    double x[max_alt_stresses] = {};
    double offset = 0;
};

// The transforms the fit uses: the relationship's, or the log-linear
// model's as asked (checked: one per stress).
std::vector<StressTransform> transforms_of(const AltOptions& o, int stresses);
// The transformed stresses. A stress outside what its transform takes is
// refused, naming whose it is (`what`: "stress level 3", "the use stress"):
// as InvalidData (stress_outside_domain) for the stresses of the data's
// level (index from 0), as InvalidArgument (outside_domain) when level < 0.
StressRow transformed(const RelationshipInfo& r, const std::vector<StressTransform>& t, const std::vector<double>& s,
                      const std::string& what, int level);

// One observation of one level, on the scale of the distribution (ln t,
// or t for the normal); its level's standardised stresses are the
// problem's (32 bytes a row: a pass over 10^6 rows reads 32 MB).
struct AltRow {
    double ya = 0, yb = 0; // lower and upper ends (ya = -inf: from 0 on a log scale)
    double w = 1;
    Censoring c = Censoring::exact;
    int level = 0;
};

struct AltProblem {
    Family family = Family::sev;
    bool log_time = true;
    bool has_spread = true; // the exponential: sigma held at 1
    bool exp_mean = false;  // the normal: the mean is exp(a + ...)
    bool varying_spread = false; // s = s0 + s1 x'_1: two coordinates for the spread
    int stresses = 0;
    std::vector<AltRow> rows;        // level by level
    std::vector<std::size_t> starts; // the first row of each level, and the end
    std::vector<StressRow> stress;   // each level's standardised stresses and offset
    double jacobian = 0;    // sum of -w ln t over exact failures (log-time only)
    int n() const { return 1 + stresses + (has_spread ? (varying_spread ? 2 : 1) : 0); }
};

// ln f, ln S, ln F of the standard family at z, either number type.
template <class T>
T std_log_pdf(Family f, const T& z)
{
    if (f == Family::sev)
        return z - exp_of(z);
    return z * z * -0.5 - 0.91893853320467274;
}
template <class T>
T std_log_sf(Family f, const T& z)
{
    if (f == Family::sev)
        return -exp_of(z);
    double value = 0, slope = 0;
    normal_log_sf_of(value_of(z), value, slope);
    return chain(z, value, slope);
}
template <class T>
T std_log_cdf(Family f, const T& z)
{
    if (f == Family::sev)
        return log_diff_exp(T(0.0), -exp_of(z));
    return std_log_sf(f, -z);
}

// The log-likelihood terms of one row at its location mu and s = ln sigma.
template <class T>
T row_term(Family f, const AltRow& r, const T& mu, const T& s, const T& inv_sigma)
{
    switch (r.c) {
    case Censoring::exact: return (std_log_pdf(f, (r.ya - mu) * inv_sigma) - s) * r.w;
    case Censoring::right:
        if (std::isinf(r.ya))
            return T(0.0);
        return std_log_sf(f, (r.ya - mu) * inv_sigma) * r.w;
    case Censoring::left: return std_log_cdf(f, (r.yb - mu) * inv_sigma) * r.w;
    case Censoring::interval:
        if (std::isinf(r.ya))
            return std_log_cdf(f, (r.yb - mu) * inv_sigma) * r.w;
        return log_diff_exp(std_log_sf(f, (r.ya - mu) * inv_sigma), std_log_sf(f, (r.yb - mu) * inv_sigma)) * r.w;
    }
    return T(std::numeric_limits<double>::quiet_NaN());
}

// The location of a row at the coordinates (a', c'..., s): ln L for a
// log-time model, L = exp(ln L) for the normal.
template <class T>
T location_of(const AltProblem& p, const T* u, const StressRow& x)
{
    T eta = u[0] + x.offset;
    for (int j = 0; j < p.stresses; ++j)
        eta += u[1 + j] * x.x[j];
    return p.exp_mean ? exp_of(eta) : eta;
}

// s = ln sigma of a row at the coordinates: common, or s0 + s1 x'_1.
template <class T>
T spread_of(const AltProblem& p, const T* u, const StressRow& x)
{
    if (!p.has_spread)
        return T(0.0);
    if (p.varying_spread)
        return u[1 + p.stresses] + u[2 + p.stresses] * x.x[0];
    return u[p.n() - 1];
}

// The joint model's log-likelihood at the coordinates u (p.n() of them),
// with its exact gradient when grad is not null; false where not finite.
bool alt_loglik(const AltProblem& p, const double* u, double& ll, double* grad);

// The rows of the levels, on the distribution's scale, with the stresses
// transformed and standardised (centre and spread written to cov).
AltProblem make_alt_problem(const std::vector<StressLevel>& levels, AltDistribution d, const RelationshipInfo& r,
                            const std::vector<StressTransform>& t, AltCovariance& cov);

// The rows of these levels only (numbered from 0 in that order).
AltProblem subproblem(const AltProblem& p, const std::vector<int>& levels);

// Maximises the joint log-likelihood from its least-squares start; u has
// p.n() entries. False when there is no maximum (the search did not settle).
// The gradient and Hessian of the last evaluation of a maximisation.
struct AltCurvature {
    bool known = false;
    double grad[max_coordinates] = {};
    double hess[max_coordinates][max_coordinates] = {};
};
bool maximise_alt(const AltProblem& p, double* u, double& ll, AltCurvature* at = nullptr);
// The same from the start u (Newton's method, the general maximiser where
// it does not converge).
bool maximise_alt_from(const AltProblem& p, double* u, double& ll, AltCurvature* at = nullptr);
// The location and s of a level at the joint model's coordinates u.
void level_location(const AltProblem& p, const double* u, int level, double& mu, double& s);

// The fit of one level's rows alone (its own life and spread), and the
// common-shape model over the levels in `levels` (each its own life, one
// spread): log-likelihoods; false when there is none.
// A start (mu, s) may be given (the joint fit's at the level); the
// level's moments are the start otherwise, or when Newton's method does
// not converge from the one given.
bool fit_level_alone(const AltProblem& p, int level, double& mu, double& s, double& ll,
                     const double* start = nullptr);
bool fit_common_shape(const AltProblem& p, const std::vector<int>& levels, const std::vector<double>& mu0,
                      double s0, double& ll);

// The joint log-likelihood with its exact gradient and Hessian (Newton's
// method's, alt_newton.cpp), and Newton's maximisations from a start: the
// joint fit, one level alone (mu, s), the common-shape model. False when
// Newton's method does not converge.
bool alt_derivatives(const AltProblem& p, const double* u, double& ll, double* grad,
                     double (&hess)[max_coordinates][max_coordinates]);
bool newton_alt(const AltProblem& p, double* u, double& ll, AltCurvature* at = nullptr);
bool newton_level(const AltProblem& p, int level, double& mu, double& s, double& ll);
bool newton_common_shape(const AltProblem& p, const std::vector<int>& levels, const std::vector<double>& mu0,
                         double s0, double& ll);

// f(u, value, gradient, Hessian (row-major)); false where not finite.
using Evaluator = std::function<bool(const std::vector<double>&, double&, std::vector<double>&, std::vector<double>&)>;
// Newton's method damped by Levenberg and Marquardt's shift, maximising f
// from u; true when it converged. u, value and the Hessian h at the end.
// The gradient there too when `gradient` is not null.
bool newton_maximise(const Evaluator& f, std::vector<double>& u, double& value, std::vector<double>& h,
                     std::vector<double>* gradient = nullptr);

// A normal quantile for the options' level and sides.
double z_of(double level, Sides sides);

} // namespace dravik3::detail

#endif
