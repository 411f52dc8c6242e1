// Maximising a smooth function of a few coordinates with its exact
// gradient, for the general models: BFGS with a backtracking line search,
// then Newton's method with the Hessian by central differences of the
// gradient (kept while its steps converge fast); the Hessian for the covariance; and the registry of the general
// models with their shared starting values.
#ifndef DRAVIK3_GENERAL_LIKELIHOOD_H
#define DRAVIK3_GENERAL_LIKELIHOOD_H

#include "general_model.h"

#include <functional>

namespace dravik3::detail {

// f(u, value, gradient): false where f is not finite. The gradient pointer
// may be null (the value alone).
using Objective = std::function<bool(const double* u, double& value, double* gradient)>;

// Maximises f over R^n (n <= max_coordinates) from u, which is left at the
// best point found and value at f there; false when f is not finite at the
// start. `iterations` bounds the BFGS steps.
// `inverse`, when given, is the first approximation of the inverse of the
// negative Hessian (that of a subsample's likelihood, say). `ridge` ends the
// search on a ridge that rises ever less (ten steps gaining less than 1e-10
// of f: towards a boundary of the model, where a proportion runs to 1), for
// a search whose end the caller judges. `handover` gives the search to
// Newton's steps once the rise BFGS predicts is below 1e-13 of f, where its
// line search would only halve its step against the rounding of f: for a
// polish on all the data from a subsample's maximum (not for profiles,
// whose flat maxima Newton's steps settle less well).
bool maximise_general(const Objective& f, int n, double* u, double& value, int iterations = 400,
                      const double (*inverse)[max_coordinates] = nullptr, bool ridge = false,
                      bool handover = false);

// The Hessian of f at u by central differences of its gradient (absolute
// steps of 2e-3 and 1e-3 in each coordinate, Richardson-extrapolated),
// symmetrised; false where f is not finite.
// `quick` takes one central difference at 1e-4 instead (Newton's steps
// need no more).
bool hessian_of(const Objective& f, int n, const double* u, double (&h)[max_coordinates][max_coordinates],
                bool quick = false);

// The inverse of the negative of h (n by n), when that is positive definite.
bool covariance_from(const double (&h)[max_coordinates][max_coordinates], int n,
                     double (&v)[max_coordinates][max_coordinates]);

} // namespace dravik3::detail

#endif
