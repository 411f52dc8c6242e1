// The probability papers' axes: where an unreliability lies on each paper.
#include "dravik3/distributions.h"

#include "dravik3/error.h"
#include "entry_guard.h"
#include "number_text.h"

#include <Dravik3DLL.h>

#include <boost/math/special_functions/gamma.hpp>

#include <cmath>
#include <string>

namespace dravik3 {

namespace {

using in_double = boost::math::policies::policy<boost::math::policies::promote_double<false>>;

[[noreturn]] void not_a_paper(Paper paper)
{
    throw InvalidArgument("the paper = " + std::to_string(static_cast<long long>(paper)) +
                              " is not one of its enumeration's values",
                          Reason{ErrorCode::not_an_enumerator, {{"value", static_cast<double>(paper), ""}}});
}

double axis_unguarded(Paper paper, double F, double shape)
{
    // An empty name marks a value outside the enumeration. It is tested before F because the
    // message about F prints the paper's name.
    if (*name_of(paper) == '\0')
        not_a_paper(paper);
    // Written as a negation so that NaN is refused too. At 0 or 1 the logarithms below would be
    // infinite.
    if (!(F > 0 && F < 1))
        throw InvalidArgument("F = " + detail::text(F) + " is outside the probability axis of the " +
                                  name_of(paper) + " paper (0 < F < 1)",
                              Reason{ErrorCode::outside_domain, {{"value", F, ""}, {"domain", std::nan(""), "0 < p < 1"}}});
    switch (paper) {
    case Paper::weibull:
    // ln(-ln(1 - F)), with log1p keeping the digits of a small F. F = 0.5 gives ln(0.6931), about
    // -0.3665.
    case Paper::gumbel: return std::log(-std::log1p(-F));
    case Paper::normal:
    case Paper::lognormal: return Quorvel::Dravik3StatFuncs::NormalInvCDF(F, 0.0, 1.0);
    // ln(F / (1 - F)) as a difference, so F = 0.5 gives 0.
    case Paper::loglogistic: return std::log(F) - std::log1p(-F);
    case Paper::gamma:
        // The shape is read for this paper alone; the others accept whatever is passed.
        if (!(shape > 0 && std::isfinite(shape)))
            throw InvalidArgument("the gamma paper's shape = " + detail::text(shape) + " must be a finite number > 0",
                                  Reason{ErrorCode::parameter_out_of_range,
                                         {{"parameter", std::nan(""), "shape"}, {"value", shape, ""}}});
        // The quantile at scale 1. The policy keeps Boost's work in double instead of promoting it
        // to long double.
        return boost::math::gamma_p_inv(shape, F, in_double());
    }
    not_a_paper(paper);
}

} // namespace

double paper_axis(Paper paper, double F, double shape)
{
    return detail::guarded("the probability paper's axis", [&] { return axis_unguarded(paper, F, shape); });
}

bool paper_log_time(Paper paper)
{
    switch (paper) {
    case Paper::weibull:
    case Paper::lognormal:
    case Paper::loglogistic: return true;
    case Paper::normal:
    // Gumbel shares the Weibull paper's probability axis but plots the time itself, so the two
    // differ only here.
    case Paper::gumbel:
    case Paper::gamma: return false;
    }
    not_a_paper(paper);
}

} // namespace dravik3
