// What the C wrappers of the life-data fits share with the other C wrappers
// that hand fits across (c_api_competing.cpp, c_api_contour.cpp): the
// options of a fit, a fit's result as the C struct, and the fit a result
// describes, checked as dravik3_fit_evaluate checks it.
#ifndef DRAVIK3_C_API_FIT_H
#define DRAVIK3_C_API_FIT_H

#include "dravik3/dravik3_c.h"
#include "dravik3/fit.h"

namespace dravik3::c_api {

FitOptions fit_options_of(const dravik3_fit_options* options);
void fill_fit_result(dravik3_fit_result& to, const Fit& from);
// Throws a refusal (INVALID_ARGUMENT) for a result that describes no fit.
Fit fit_of(const dravik3_fit_result& c);

} // namespace dravik3::c_api

#endif
