// The exceptions of the analysis library. Every failure is one of these, with
// a message meant for the user, except that running out of memory is the
// standard library's std::bad_alloc; the library prints nothing.
//
// Each failure also carries its reason as data: a code and the values that
// belong to it (e.g. too_few_failures with "needed" 2 and "had" 1), so that a
// caller can phrase its own message (with its own option names) without
// reading the text.
#ifndef DRAVIK3_ERROR_H
#define DRAVIK3_ERROR_H

#include "dravik3/export.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace dravik3 {

// Why an operation failed. The values are stable: the C interface reports
// them as DRAVIK3_REASON_... numbers.
enum class ErrorCode {
    unspecified = 0,

    // The data (InvalidData).
    invalid_observation = 1,   // a time or count a data set cannot hold; fields: "index" where known
    too_many_units = 2,        // fields: "limit"
    empty_data = 3,
    all_suspended = 4,         // fields: "units"
    too_few_failures = 5,      // fields: "needed", "had", "exact" (1: exact failures were counted)
    failure_at_zero = 6,       // a failure at time 0 for a model or method that takes logarithms
    censoring_not_supported = 7, // left- or interval-censored units where only exact and right are taken;
                                 // fields: "left", "interval"
    no_spread = 8,             // the failures are all at one time (to 12 significant digits)
    unordered_times = 9,       // fields: "index"
    too_few_intervals = 10,    // fields: "needed", "had"
    too_few_stress_levels = 11, // the stress levels do not determine a life-stress relationship; fields:
                                // "needed", "had" (distinct levels, or the rank of their design)
    stress_outside_domain = 12, // a stress a relationship cannot take; fields: "level", "stress", "value",
                                // "domain" (text)
    failures_at_too_few_levels = 13, // the levels with failures do not determine a life-stress relationship (the
                                     // others all suspended); fields: "needed", "had", "level" (when one)
    event_outside_window = 14, // a recurrence outside its system's observation (start, end]; fields:
                               // "system" (text), "age", "start", "end"
    missing_end = 15,          // a system whose end of observation is not given; fields: "system" (text)
    failures_exceed_units = 16, // more failures than a test's units allow; fields: "failures", "units"
    returns_exceed_shipped = 17, // a warranty table's returns of a ship period exceed its units shipped;
                                 // fields: "period", "shipped", "returned"
    return_after_cutoff = 18,    // a warranty return at an age the ship period had not reached by the
                                 // data's end; fields: "period", "month"

    // The estimate (NotEstimable).
    no_maximum = 20,           // the likelihood has no maximum, or its maximiser did not converge
    unbounded_likelihood = 21, // grows without bound as the location nears the first failure;
                               // fields: "first_failure"
    falling_line = 22,         // the rank-regression line falls or is degenerate
    singular_information = 23,
    not_finite = 24,           // a result beyond the range of a double; fields: "quantity" (text)
    bound_not_closed = 25,     // a likelihood-ratio bound does not close; fields: "quantity" (text)
    times_too_large = 26,      // sums of the times overflow a double
    not_enough_memory = 27,    // a fit reported short of memory (in a ranking)
    fixed_library_refused = 28,
    boundary_maximum = 29,     // the likelihood is largest on the boundary of the model (a proportion at
                               // 0 or 1, two populations that are one): a simpler model fits as well
    undefined_statistic = 31,  // a test statistic the data do not define (gaps fewer than 2 or all equal);
                               // fields: "test" (text)
    no_finite_optimum = 32,    // a cost per unit time that keeps falling: no replacement interval is best

    // The arguments (InvalidArgument).
    level_out_of_range = 40,      // fields: "level"
    level_too_close_to_one = 41,  // fields: "level"
    one_sided_level = 42,         // a one-sided level at or below 0.5; fields: "level"
    b_percent_out_of_range = 43,  // fields: "percent"
    duplicate_b_percent = 44,     // fields: "percent"
    unknown_name = 45,            // fields: "name" (text), "known" (text)
    not_an_enumerator = 46,       // fields: "value"
    outside_domain = 47,          // an argument outside a function's domain; fields: "value", "domain" (text)
    parameter_out_of_range = 48,  // fields: "parameter" (text), "value"
    options_disagree = 49,        // the options are not the fit's
    not_the_fits_data = 50,       // likelihood-ratio bounds given other data than the fit's
    criterion_not_for_method = 51,
    not_a_time = 52,              // NaN where a time is needed; fields: "value"
    option_out_of_range = 53,     // fields: "option" (text), "value"
    method_not_for_model = 54,    // rank regression asked of a model fitted by likelihood only
    not_for_varying_shape = 55,   // asked of a spread that varies with stress where it cannot; fields: "what" (text)
    lengths_differ = 56,          // columns of one table of different lengths; fields: "column" (text),
                                  // "expected", "had"
    group_code_out_of_range = 64, // a row's group code outside its key column's levels; fields: "column",
                                  // "row", "value"
    reliability_out_of_range = 58, // a reliability not strictly between 0 and 1; fields: "value"
    plan_unknowns = 59,           // a test plan not left exactly one quantity it can solve for; fields:
                                  // "unknowns", "quantity" (text)
    plan_unreachable = 62,        // no whole number meets the plan; fields: "quantity" (text)
};

// "too_few_failures", ...: the code's name, as the C interface and Python
// report it.
DRAVIK3_ANALYSIS_API const char* name_of(ErrorCode code);

// A value that belongs to a failure: a number, or a text (then the number
// is NaN).
struct ErrorField {
    std::string name;
    double number = 0;
    std::string text;
};

// The reason of a failure as data.
struct Reason {
    ErrorCode code = ErrorCode::unspecified;
    std::vector<ErrorField> fields;

    // The field's number, NaN when there is none of that name.
    DRAVIK3_ANALYSIS_API double number(const std::string& name) const;
    // The field's text, "" when there is none of that name.
    DRAVIK3_ANALYSIS_API std::string text(const std::string& name) const;
};

// Base of every failure the analysis library reports.
class DRAVIK3_ANALYSIS_API Error : public std::runtime_error {
public:
    explicit Error(const std::string& message, Reason reason = {});
    ~Error() override;
    ErrorCode code() const noexcept { return reason_.code; }
    const Reason& reason() const noexcept { return reason_; }

private:
    Reason reason_;
};

// The data cannot be analysed as asked: too few failures, a value out of
// range, an inconsistent observation.
class DRAVIK3_ANALYSIS_API InvalidData : public Error {
public:
    explicit InvalidData(const std::string& message, Reason reason = {});
    ~InvalidData() override;
};

// An argument outside what the operation accepts (a level outside (0, 1), an
// unknown option).
class DRAVIK3_ANALYSIS_API InvalidArgument : public Error {
public:
    explicit InvalidArgument(const std::string& message, Reason reason = {});
    ~InvalidArgument() override;
};

// An estimate that cannot be had from the data: a likelihood that does not
// converge or has no maximum, a singular information matrix.
class DRAVIK3_ANALYSIS_API NotEstimable : public Error {
public:
    explicit NotEstimable(const std::string& message, Reason reason = {});
    ~NotEstimable() override;
};

} // namespace dravik3

#endif
