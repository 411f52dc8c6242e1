// What the C interface's parts share about a fit: the fit a C result
// describes, checked as a fit's parameters are.
#ifndef DRAVIK3_C_API_FIT_H
#define DRAVIK3_C_API_FIT_H

#include "dravik3/dravik3_c.h"
#include "dravik3/fit.h"

namespace dravik3::c_api {

// Throws a refusal (INVALID_ARGUMENT) for a result that describes no fit.
Fit fit_of(const dravik3_fit_result& c);

} // namespace dravik3::c_api

#endif
