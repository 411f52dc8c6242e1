// The library's exceptions and the names of their reasons. The out-of-line
// destructors anchor the exceptions' type information in the library, so
// that a host catches them by type across the library boundary.
#include "dravik3/error.h"

#include <cmath>
#include <utility>

namespace dravik3 {

// Turns error codes into text, looks up the named fields of a Reason, and defines the exceptions
// that carry one. Error keeps the message in std::runtime_error and the Reason beside it;
// InvalidData, InvalidArgument and NotEstimable pass both on to Error, so a handler for Error
// catches all three. A handler reads a Reason's numbers and texts by field name, and a name that
// is absent gives NaN or an empty string instead of a further exception.
const char* name_of(ErrorCode code)
{
    // There is no default case, so a compiler that warns about unhandled enumerators can point out
    // a new code without a name.
    switch (code) {
    case ErrorCode::unspecified: return "unspecified";
    case ErrorCode::invalid_observation: return "invalid_observation";
    case ErrorCode::too_many_units: return "too_many_units";
    case ErrorCode::empty_data: return "empty_data";
    case ErrorCode::all_suspended: return "all_suspended";
    case ErrorCode::too_few_failures: return "too_few_failures";
    case ErrorCode::failure_at_zero: return "failure_at_zero";
    case ErrorCode::censoring_not_supported: return "censoring_not_supported";
    case ErrorCode::no_spread: return "no_spread";
    case ErrorCode::unordered_times: return "unordered_times";
    case ErrorCode::too_few_intervals: return "too_few_intervals";
    case ErrorCode::too_few_stress_levels: return "too_few_stress_levels";
    case ErrorCode::stress_outside_domain: return "stress_outside_domain";
    case ErrorCode::failures_at_too_few_levels: return "failures_at_too_few_levels";
    case ErrorCode::no_maximum: return "no_maximum";
    case ErrorCode::unbounded_likelihood: return "unbounded_likelihood";
    case ErrorCode::falling_line: return "falling_line";
    case ErrorCode::singular_information: return "singular_information";
    case ErrorCode::not_finite: return "not_finite";
    case ErrorCode::bound_not_closed: return "bound_not_closed";
    case ErrorCode::times_too_large: return "times_too_large";
    case ErrorCode::not_enough_memory: return "not_enough_memory";
    case ErrorCode::fixed_library_refused: return "fixed_library_refused";
    case ErrorCode::boundary_maximum: return "boundary_maximum";
    case ErrorCode::undefined_statistic: return "undefined_statistic";
    case ErrorCode::level_out_of_range: return "level_out_of_range";
    case ErrorCode::level_too_close_to_one: return "level_too_close_to_one";
    case ErrorCode::one_sided_level: return "one_sided_level";
    case ErrorCode::b_percent_out_of_range: return "b_percent_out_of_range";
    case ErrorCode::duplicate_b_percent: return "duplicate_b_percent";
    case ErrorCode::unknown_name: return "unknown_name";
    case ErrorCode::not_an_enumerator: return "not_an_enumerator";
    case ErrorCode::outside_domain: return "outside_domain";
    case ErrorCode::parameter_out_of_range: return "parameter_out_of_range";
    case ErrorCode::options_disagree: return "options_disagree";
    case ErrorCode::not_the_fits_data: return "not_the_fits_data";
    case ErrorCode::criterion_not_for_method: return "criterion_not_for_method";
    case ErrorCode::not_a_time: return "not_a_time";
    case ErrorCode::option_out_of_range: return "option_out_of_range";
    case ErrorCode::method_not_for_model: return "method_not_for_model";
    case ErrorCode::event_outside_window: return "event_outside_window";
    case ErrorCode::missing_end: return "missing_end";
    case ErrorCode::lengths_differ: return "lengths_differ";
    case ErrorCode::returns_exceed_shipped: return "returns_exceed_shipped";
    case ErrorCode::return_after_cutoff: return "return_after_cutoff";
    case ErrorCode::group_code_out_of_range: return "group_code_out_of_range";
    case ErrorCode::not_for_varying_shape: return "not_for_varying_shape";
    case ErrorCode::failures_exceed_units: return "failures_exceed_units";
    case ErrorCode::no_finite_optimum: return "no_finite_optimum";
    case ErrorCode::reliability_out_of_range: return "reliability_out_of_range";
    case ErrorCode::plan_unknowns: return "plan_unknowns";
    case ErrorCode::plan_unreachable: return "plan_unreachable";
    }
    // Reached only by a value that is no enumerator, such as an integer cast to ErrorCode.
    return "unspecified";
}

double Reason::number(const std::string& name) const
{
    // The first field of that name wins, so fields appended later cannot hide an earlier one.
    for (const ErrorField& f : fields)
        if (f.name == name)
            return f.number;
    // NaN is also what a text-only field stores as its number, as the domain field of a refused x
    // does, so this result alone does not tell an absent field from one without a number.
    return std::nan("");
}

std::string Reason::text(const std::string& name) const
{
    for (const ErrorField& f : fields)
        if (f.name == name)
            return f.text;
    // Likewise a field that holds only a number, such as the value field of a refused x, has an
    // empty text.
    return {};
}

// The Reason is taken by value and moved, so a temporary is not copied on its way into reason_.
Error::Error(const std::string& message, Reason reason) : std::runtime_error(message), reason_(std::move(reason)) {}
Error::~Error() = default;

// The constructors here and below only pass their arguments on; the type itself tells a handler
// which kind of failure it has.
InvalidData::InvalidData(const std::string& message, Reason reason) : Error(message, std::move(reason)) {}
InvalidData::~InvalidData() = default;

InvalidArgument::InvalidArgument(const std::string& message, Reason reason) : Error(message, std::move(reason)) {}
InvalidArgument::~InvalidArgument() = default;

NotEstimable::NotEstimable(const std::string& message, Reason reason) : Error(message, std::move(reason)) {}
NotEstimable::~NotEstimable() = default;

} // namespace dravik3
