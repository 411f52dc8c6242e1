// Maximising a smooth function of a few coordinates with its exact
// gradient, for the general models: BFGS with a backtracking line search,
// then Newton's method with the Hessian by central differences of the
// gradient; the Hessian for the covariance; and the registry of the general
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
bool maximise_general(const Objective& f, int n, double* u, double& value, int iterations = 400);

// The Hessian of f at u by central differences of its gradient (absolute
// steps of 2e-3 and 1e-3 in each coordinate, Richardson-extrapolated),
// symmetrised; false where f is not finite.
bool hessian_of(const Objective& f, int n, const double* u, double (&h)[max_coordinates][max_coordinates]);

// The inverse of the negative of h (n by n), when that is positive definite.
bool covariance_from(const double (&h)[max_coordinates][max_coordinates], int n,
                     double (&v)[max_coordinates][max_coordinates]);

} // namespace dravik3::detail

#endif
