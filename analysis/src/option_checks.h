// Checks that an enumerator a host passes is one of its enumeration's
// values: a value cast from an integer (a configuration file, a binding)
// may be anything. Each throws InvalidArgument naming the option.
#ifndef DRAVIK3_OPTION_CHECKS_H
#define DRAVIK3_OPTION_CHECKS_H

#include "dravik3/error.h"
#include "dravik3/fit.h"

#include "number_text.h"

#include <string>

namespace dravik3::detail {

// The switches list every enumerator and have no default, so that the
// compiler warns when one is added and not listed here.
inline bool known(Model m)
{
    switch (m) {
    case Model::weibull2:
    case Model::weibull3:
    case Model::exponential:
    case Model::normal:
    case Model::lognormal:
    case Model::loglogistic:
    case Model::gumbel:
    case Model::lognormal3:
    case Model::exponential2:
    case Model::gamma:
    case Model::weibull_mixture:
    case Model::weibull_competing:
    case Model::weibull_defective:
    case Model::lognormal_defective: return true;
    }
    return false;
}

inline bool known(Method m)
{
    switch (m) {
    case Method::rank_regression:
    case Method::likelihood: return true;
    }
    return false;
}

inline bool known(Regression r)
{
    switch (r) {
    case Regression::on_x:
    case Regression::on_y: return true;
    }
    return false;
}

inline bool known(BoundType b)
{
    switch (b) {
    case BoundType::fisher:
    case BoundType::likelihood_ratio: return true;
    }
    return false;
}

inline bool known(Sides s)
{
    switch (s) {
    case Sides::two_sided:
    case Sides::lower:
    case Sides::upper: return true;
    }
    return false;
}

inline bool known(Criterion c)
{
    switch (c) {
    case Criterion::r:
    case Criterion::loglik:
    case Criterion::aicc:
    case Criterion::bic:
    case Criterion::anderson_darling: return true;
    }
    return false;
}

template <class Enum>
void check_known(Enum value, const char* what)
{
    if (!known(value))
        throw InvalidArgument(std::string(what) + " = " + std::to_string(static_cast<long long>(value)) +
                                  " is not one of its enumeration's values",
                              Reason{ErrorCode::not_an_enumerator, {{"value", static_cast<double>(value), ""}}});
}

inline void check_enumerations(const FitOptions& o)
{
    check_known(o.method, "the method");
    check_known(o.regression, "the regression");
    check_known(o.bounds, "the bound type");
    check_known(o.sides, "the sides");
}

// The options of curve bounds against the fit: the same method, and when
// the fit has bounds, the same level and bound type (the sides are the
// curve's own).
inline void check_bounds_agree(const Fit& fit, const FitOptions& o)
{
    if (o.method != fit.method)
        throw InvalidArgument(std::string("the options' method (") + name_of(o.method) + ") is not the fit's (" +
                                  name_of(fit.method) + ")",
                              Reason{ErrorCode::options_disagree, {}});
    // The sides may differ: they are the curve's, and a one-sided bound on
    // the time to failure is the opposite one-sided bound on the
    // unreliability.
    if (fit.level > 0 && (o.level != fit.level || o.bounds != fit.bound_type))
        throw InvalidArgument("the options' bounds (level " + text(o.level) + ", " + name_of(o.bounds) +
                                  ") are not the fit's (level " + text(fit.level) + ", " + name_of(fit.bound_type) +
                                  ")",
                              Reason{ErrorCode::options_disagree, {}});
}

} // namespace dravik3::detail

#endif
