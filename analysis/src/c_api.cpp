// The C interface: version, status and reason names, the distributions over
// arrays, median ranks, the rank-regression lines and the Duane line, each a
// thin translation of the analysis library's C++ functions (which own every
// check and every number) into plain types.
#include "c_api_data.h"
#include "c_api_status.h"

#include "dravik3/distributions.h"
#include "dravik3/error.h"
#include "dravik3/fit.h"
#include "dravik3/models.h"
#include "dravik3/growth.h"
#include "dravik3/version.h"

#include "fixed_library.h"
#include "c_api_text.h"
#include "number_text.h"

#include <Dravik3DLL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using Quorvel::Dravik3MathFuncs;

namespace dravik3::c_api {
namespace {

// The reasons of the C header are the library's codes.
static_assert(DRAVIK3_REASON_TOO_FEW_FAILURES == static_cast<int>(ErrorCode::too_few_failures), "");
// dravik3_reason_name casts a C reason straight to ErrorCode, which is right only while both enums
// give these names the same numbers. Renumbering one side alone stops the build here.
static_assert(DRAVIK3_REASON_NO_MAXIMUM == static_cast<int>(ErrorCode::no_maximum), "");
static_assert(DRAVIK3_REASON_FIXED_LIBRARY_REFUSED == static_cast<int>(ErrorCode::fixed_library_refused), "");
static_assert(DRAVIK3_REASON_LEVEL_OUT_OF_RANGE == static_cast<int>(ErrorCode::level_out_of_range), "");
static_assert(DRAVIK3_REASON_OPTION_OUT_OF_RANGE == static_cast<int>(ErrorCode::option_out_of_range), "");
static_assert(DRAVIK3_REASON_BOUNDARY_MAXIMUM == static_cast<int>(ErrorCode::boundary_maximum), "");
static_assert(DRAVIK3_REASON_METHOD_NOT_FOR_MODEL == static_cast<int>(ErrorCode::method_not_for_model), "");

// The fixed library's code of a rank-regression distribution.
int line_code(const char* distribution)
{
    // The null test has to come first because strcmp reads through the pointer. Matching is exact
    // and case-sensitive, so "Normal" is an unknown name.
    require_pointer(distribution, "distribution");
    if (std::strcmp(distribution, "normal") == 0)
        return 1;
    if (std::strcmp(distribution, "weibull") == 0)
        return 2;
    if (std::strcmp(distribution, "lognormal") == 0)
        return 3;
    // No return statement follows, so this function relies on refuse never coming back to its
    // caller.
    refuse(DRAVIK3_INVALID_ARGUMENT,
           "unknown distribution \"" + std::string(distribution) +
               "\" for a rank-regression line (known: normal, weibull, lognormal)",
           DRAVIK3_REASON_UNKNOWN_NAME);
}

// The rank-regression line of a sample in the fixed library's form.
void line_fit(int code, int on_x, dravik3::detail::Sample& s, dravik3_line_fit* result)
{
    // dravik3_rank_regression has already tested on_x when it gets here, but for
    // dravik3_rank_regression_times this is the only test.
    if (on_x != 0 && on_x != 1)
        refuse(DRAVIK3_INVALID_ARGUMENT, "on_x = " + std::to_string(on_x) + " must be 0 or 1",
               DRAVIK3_REASON_OPTION_OUT_OF_RANGE);
    // One point does not fix a line. Samples built from times, flags and counts have not been
    // through check_sample, so their failures are counted against the minimum here.
    if (s.failures < 2)
        refuse(DRAVIK3_INVALID_DATA,
               "the sample has " + std::to_string(s.failures) + " failures; the fit needs at least 2",
               DRAVIK3_REASON_TOO_FEW_FAILURES);
    // The result pointer is tested after the data, so a call with both too few failures and a null
    // result reports the failures.
    require_pointer(result, "result");
    // The call wants an address for one more output. Its value is never read, and the variable
    // exists only to receive it.
    double first = 0, second = 0, r = 0, unused = 0;
    // The 0/1 option becomes method 1 or 2: "weibull" with on_x = 1 passes code 2 and method 2,
    // with on_x = 0 code 2 and method 1.
    Dravik3MathFuncs::fitDistribution(s.values.data(), s.n, code, &first, &second, &r, on_x ? 2 : 1, &unused);
    // A degenerate fit shows up as an infinity or NaN in the outputs, not as an exception, so all
    // three numbers are tested before anything is written to the result. A refused fit leaves the
    // caller's struct as it was.
    if (!std::isfinite(first) || !std::isfinite(second) || !std::isfinite(r))
        refuse(DRAVIK3_INVALID_DATA, "the fit is degenerate (the failures do not spread out)",
               DRAVIK3_REASON_NO_SPREAD);
    // The two parameters keep the order in which the call delivers them; what each one means
    // depends on the distribution code.
    result->parameters[0] = first;
    result->parameters[1] = second;
    result->r = r;
    result->failures = static_cast<std::size_t>(s.failures);
}

// Hands out the rows of one of the library's tables as C structs: all of
// them into out[0..room-1] and their number into *n, or, when room is too
// small, only the number needed (and a refusal).
template <class Row, class Struct, class Convert>
void hand_out(const std::vector<Row>& table, Struct* out, std::size_t room, std::size_t* n, const char* what,
              Convert convert)
{
    // The count is written on success and also when the room is too small, so its pointer is
    // needed before the sizes are compared.
    require_pointer(n, "the count");
    // With 5 rows and room for 3, *n becomes 5, nothing is written to out and the call is refused.
    // A host can therefore ask with room 0 first, even with a null out, and allocate from the
    // answer.
    if (table.size() > room) {
        *n = table.size();
        refuse(DRAVIK3_INVALID_ARGUMENT,
               "room for " + std::to_string(room) + " " + what + "; there are " + std::to_string(table.size()),
               DRAVIK3_REASON_WRONG_COUNT);
    }
    // The array is tested only once the room is known to suffice. convert may itself refuse in the
    // middle of the loop; *n is set after the loop, so it then keeps its old value although
    // earlier rows are already written.
    require_array(out, table.size(), what);
    for (std::size_t k = 0; k < table.size(); ++k)
        out[k] = convert(table[k]);
    *n = table.size();
}

// Positions in messages are zero-based, as in the caller's C array: indexed("x", 2) gives "x[2]".
std::string indexed(const char* name, std::size_t i)
{
    return std::string(name) + "[" + std::to_string(i) + "]";
}

// A sample in the fixed library's form as a host hands it over: finite
// entries, ascending by magnitude (a suspension is written as its time
// negated, or as 0), at least `failures_needed` failures. Returns the number
// of failures.
std::size_t check_sample(const double* sample, std::size_t n, std::size_t failures_needed)
{
    require_array(sample, n, "sample");
    // An empty sample is refused even when failures_needed is 0, so the failure minimum never has
    // to cover this case.
    if (n == 0)
        refuse(DRAVIK3_INVALID_DATA, "the sample is empty", DRAVIK3_REASON_EMPTY_DATA);
    // Callers narrow n to int after this function returns, so the count goes through count_of
    // first. The clamp matters because a size_t above INT64_MAX would otherwise turn negative in
    // the cast.
    detail::fixed::count_of(static_cast<std::int64_t>(std::min<std::size_t>(n, INT64_MAX)), "the sample");
    std::size_t failures = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // This must precede the order test: comparisons with NaN are false, so a NaN would pass as
        // ordered and simply not count as a failure.
        if (!std::isfinite(sample[i]))
            refuse(DRAVIK3_INVALID_DATA, indexed("sample", i) + " is not a finite number",
                   DRAVIK3_REASON_INVALID_OBSERVATION);
        // Equal magnitudes are allowed. 10, -20, 20, 35 passes with three failures, while 10, -30,
        // 20 is refused at index 2 because 20 is less than 30. A 0 can stand only at the start,
        // before any nonzero entry.
        if (i > 0 && std::fabs(sample[i]) < std::fabs(sample[i - 1]))
            refuse(DRAVIK3_INVALID_DATA,
                   indexed("sample", i) + " = " + detail::text(sample[i]) +
                       " is out of order: the times must ascend (a suspension's sign does not count)",
                   DRAVIK3_REASON_UNORDERED_TIMES);
        if (sample[i] > 0.0)
            ++failures;
    }
    // Tested after the loop, so a malformed or misplaced entry is reported ahead of a shortage of
    // failures.
    if (failures < failures_needed)
        refuse(DRAVIK3_INVALID_DATA,
               "the sample has " + std::to_string(failures) + " failures; the fit needs at least " +
                   std::to_string(failures_needed),
               DRAVIK3_REASON_TOO_FEW_FAILURES);
    return failures;
}

} // namespace
} // namespace dravik3::c_api

using namespace dravik3::c_api;

extern "C" {

// The library's own pointer is handed on without a copy, so the host must not free it.
const char* dravik3_version(void)
{
    return dravik3::version();
}

const char* dravik3_status_name(int code)
{
    // The names are string literals, valid for the whole run. A number outside the list still gets
    // a printable answer, so hosts need no null test.
    switch (code) {
    case DRAVIK3_OK: return "ok";
    case DRAVIK3_INVALID_ARGUMENT: return "invalid argument";
    case DRAVIK3_INVALID_DATA: return "invalid data";
    case DRAVIK3_NOT_ESTIMABLE: return "not estimable";
    case DRAVIK3_OUT_OF_MEMORY: return "out of memory";
    case DRAVIK3_UNAVAILABLE: return "unavailable";
    case DRAVIK3_INTERNAL_ERROR: return "internal error";
    default: return "unknown status";
    }
}

const char* dravik3_reason_name(int reason)
{
    // These reasons are answered here, before the library is asked; all other numbers go to its
    // name table.
    switch (reason) {
    case DRAVIK3_REASON_NONE: return "none";
    case DRAVIK3_REASON_NULL_POINTER: return "null_pointer";
    case DRAVIK3_REASON_WRONG_COUNT: return "wrong_count";
    default: break;
    }
    // The number may come from a host and match no enumerator, so the answer is examined before it
    // is returned.
    const char* name = dravik3::name_of(static_cast<dravik3::ErrorCode>(reason));
    // The && binds tighter than the ?:, so both tests form the condition: a nonzero number the
    // library calls "unspecified" becomes "unknown reason", and every other name passes through
    // unchanged.
    return std::strcmp(name, "unspecified") == 0 && reason != 0 ? "unknown reason" : name;
}

int dravik3_models(dravik3_model_info* models, size_t room, size_t* n_models, dravik3_status* status)
{
    // The body runs inside guarded, whose result is the return code. A refusal at any depth, even
    // inside the row conversion, ends the body at once.
    return guarded(status, [&] {
        hand_out(dravik3::models(), models, room, n_models, "models", [](const dravik3::ModelInfo& m) {
            // Value-initialisation zeroes the row, so parameter slots beyond n_parameters hold
            // zeros and not leftover stack contents.
            dravik3_model_info c{};
            copy_text(c.name, m.name);
            copy_text(c.title, m.title);
            copy_text(c.short_title, m.short_title);
            copy_text(c.paper, dravik3::name_of(m.paper));
            c.log_time = m.log_time ? 1 : 0;
            c.has_location = m.has_location ? 1 : 0;
            c.estimated = m.estimated;
            c.rank_regression = m.rank_regression ? 1 : 0;
            c.in_all = m.in_all ? 1 : 0;
            // The division gives the number of slots in the C array. The test stands before the
            // loop that fills them, so a longer parameter list cannot write past the end of the
            // row.
            if (m.parameters.size() > sizeof c.parameters / sizeof c.parameters[0])
                refuse(DRAVIK3_INTERNAL_ERROR, "a model has more parameters than the C table holds",
                       DRAVIK3_REASON_NONE);
            c.n_parameters = m.parameters.size();
            for (std::size_t i = 0; i < m.parameters.size(); ++i) {
                const dravik3::ParameterInfo& p = m.parameters[i];
                copy_text(c.parameters[i].name, p.name);
                copy_text(c.parameters[i].symbol, p.symbol);
                copy_text(c.parameters[i].meaning, p.meaning);
                // Hosts receive the enumerator's bare number, so reordering that enum changes what
                // they read.
                c.parameters[i].scaling = static_cast<int>(p.scaling);
                c.parameters[i].positive = p.positive ? 1 : 0;
            }
            return c;
        });
    });
}

int dravik3_distributions(dravik3_distribution_info* distributions, size_t room, size_t* n_distributions,
                          dravik3_status* status)
{
    return guarded(status, [&] {
        // The room and count rules are those of hand_out, the same as for the models.
        hand_out(dravik3::distributions(), distributions, room, n_distributions, "distributions",
                 [](const dravik3::DistributionInfo& d) {
                     dravik3_distribution_info c{};
                     copy_text(c.name, d.name);
                     c.n_parameters = d.parameters.size();
                     // At most two names are copied, while n_parameters carries the length of the
                     // library's list.
                     for (std::size_t i = 0; i < d.parameters.size() && i < 2; ++i) {
                         copy_text(c.parameter_names[i], d.parameters[i].name);
                         c.parameter_positive[i] = d.parameters[i].positive ? 1 : 0;
                     }
                     c.has_mean = d.has_mean ? 1 : 0;
                     return c;
                 });
    });
}

int dravik3_distribution(const char* distribution, const char* function, const double* parameters,
                         size_t n_parameters, const double* x, size_t n, double* out, dravik3_status* status)
{
    return guarded(status, [&] {
        require_pointer(distribution, "distribution");
        require_pointer(function, "function");
        // Both names are looked up before the counts are compared, because the expected number of
        // parameters depends on the distribution found.
        const dravik3::DistributionInfo& d = dravik3::distribution_info(distribution);
        const dravik3::DistributionFunction f = dravik3::distribution_function_from_name(function);
        if (n_parameters != d.parameters.size())
            refuse(DRAVIK3_INVALID_ARGUMENT,
                   std::string("the ") + d.name + " distribution takes " + std::to_string(d.parameters.size()) +
                       " parameters, not " + std::to_string(n_parameters),
                   DRAVIK3_REASON_WRONG_COUNT);
        require_array(parameters, n_parameters, "parameters");
        require_array(x, n, "x");
        require_array(out, n, "out");
        try {
            // The parameters are copied into a vector, but x and out are the caller's own arrays,
            // so results go directly into the caller's memory.
            dravik3::distribution_values(d, f, x, n, std::vector<double>(parameters, parameters + n_parameters), out);
        } catch (const dravik3::InvalidArgument& e) {
            // A refusal of one x names it by its index.
            const dravik3::Reason& r = e.reason();
            // number gives NaN for a detail the reason does not carry. Without an index there is
            // no entry to name, so the original exception goes on unchanged; the test also keeps
            // NaN out of the integer cast below.
            if (e.code() != dravik3::ErrorCode::outside_domain || std::isnan(r.number("index")))
                throw;
            const auto i = static_cast<std::size_t>(r.number("index"));
            refuse(DRAVIK3_INVALID_ARGUMENT,
                   indexed("x", i) + " = " + dravik3::detail::text(x[i]) + " is outside the domain of the " + d.name +
                       " " + function + " (" + r.text("domain") + ")",
                   DRAVIK3_REASON_OUTSIDE_DOMAIN);
        }
    });
}

int dravik3_median_ranks(const double* sample, size_t n, double* failure_times, double* ranks, size_t* n_failures,
                         dravik3_status* status)
{
    return guarded(status, [&] {
        // A minimum of 0 lets a sample made up only of suspensions through; ranks need no line and
        // so no two points.
        check_sample(sample, n, 0);
        // Both outputs must have room for n entries, since every entry may be a failure, even
        // though only the failures are written.
        require_array(failure_times, n, "failure_times");
        require_array(ranks, n, "ranks");
        require_pointer(n_failures, "n_failures");
        // The fixed library takes non-const arrays but only reads the sample.
        dravik3::detail::Sample s;
        s.values.assign(sample, sample + n);
        s.n = static_cast<int>(n);
        // Uses the same test as check_sample, strictly above 0, so zeros and negated times are not
        // counted. For 10, -20, 30 this gives 2.
        s.failures = static_cast<int>(std::count_if(sample, sample + n, [](double v) { return v > 0.0; }));
        std::vector<double> times(n);
        // The buffer has n entries for the case where all are failures; m tells how many of its
        // leading entries are filled.
        int m = Dravik3MathFuncs::GetPositiveElement(s.values.data(), s.n, times.data());
        std::vector<double> r = dravik3::detail::fixed::median_ranks(s);
        // Copying starts only after both computations have finished, so an exception from either
        // leaves the caller's arrays untouched. Entries of failure_times from m onward are not
        // written.
        std::copy(times.begin(), times.begin() + m, failure_times);
        std::copy(r.begin(), r.end(), ranks);
        *n_failures = static_cast<std::size_t>(m);
    });
}

int dravik3_rank_regression(const char* distribution, int on_x, const double* sample, size_t n,
                            dravik3_line_fit* result, dravik3_status* status)
{
    return guarded(status, [&] {
        // The order of the tests decides which error is reported when several arguments are bad:
        // distribution, then on_x, then the sample, and the result pointer last, in line_fit.
        const int code = line_code(distribution);
        if (on_x != 0 && on_x != 1)
            refuse(DRAVIK3_INVALID_ARGUMENT, "on_x = " + std::to_string(on_x) + " must be 0 or 1",
                   DRAVIK3_REASON_OPTION_OUT_OF_RANGE);
        check_sample(sample, n, 2);
        dravik3::detail::Sample s;
        s.values.assign(sample, sample + n);
        s.n = static_cast<int>(n);
        s.failures = static_cast<int>(std::count_if(sample, sample + n, [](double v) { return v > 0.0; }));
        line_fit(code, on_x, s, result);
    });
}

int dravik3_rank_regression_times(const char* distribution, int on_x, const double* times,
                                  const unsigned char* failed, const dravik3_int64* counts, size_t n,
                                  dravik3_line_fit* result, dravik3_status* status)
{
    return guarded(status, [&] {
        const int code = line_code(distribution);
        // times_data combines the parallel arrays and sample_of turns them into the signed form,
        // so both rank-regression entry points end in the same line_fit.
        dravik3::detail::Sample s = dravik3::detail::fixed::sample_of(times_data(times, failed, counts, n));
        line_fit(code, on_x, s, result);
    });
}

int dravik3_ranked_units(const double* times, const unsigned char* failed, const dravik3_int64* counts, size_t n,
                         double* unit_times, unsigned char* unit_failed, double* ranks, size_t room,
                         size_t* n_units, dravik3_status* status)
{
    return guarded(status, [&] {
        // Needed first, because the required size is written through this pointer even when the
        // call is refused.
        require_pointer(n_units, "n_units");
        const dravik3::LifeData data = times_data(times, failed, counts, n);
        const auto units = static_cast<std::size_t>(data.units());
        // room is compared with the number of units and not with n, since counts lets one entry
        // stand for several units. On refusal *n_units tells the host how much to allocate.
        if (units > room) {
            *n_units = units;
            refuse(DRAVIK3_INVALID_ARGUMENT,
                   "the outputs have room for " + std::to_string(room) + " units; the data hold " +
                       std::to_string(units),
                   DRAVIK3_REASON_WRONG_COUNT);
        }
        require_array(unit_times, units, "unit_times");
        require_array(unit_failed, units, "unit_failed");
        require_array(ranks, units, "ranks");
        // The ranking is complete before the first output is written. The three arrays are filled
        // in parallel, so index i describes the same unit in each.
        const std::vector<dravik3::RankedUnit> ranked = dravik3::ranked_units(data);
        for (std::size_t i = 0; i < ranked.size(); ++i) {
            unit_times[i] = ranked[i].time;
            unit_failed[i] = ranked[i].failed ? 1 : 0;
            ranks[i] = ranked[i].median_rank;
        }
        *n_units = ranked.size();
    });
}

int dravik3_duane(const double* times_between, size_t n, dravik3_duane_fit* result, dravik3_status* status)
{
    return guarded(status, [&] {
        require_array(times_between, n, "times_between");
        require_pointer(result, "result");
        dravik3::DuaneFit d;
        try {
            // The library throws in terms of its own data; the handler restates the cases that can
            // be tied to the caller's array and lets the others through.
            d = dravik3::duane_fit_between(std::vector<double>(times_between, times_between + n));
        } catch (const dravik3::InvalidData& e) {
            // The library's reasons, in the names of this function's arguments.
            const dravik3::Reason& r = e.reason();
            const double index = r.number("index");
            // Tested before the index, because this refusal concerns the whole array and its
            // message uses only n.
            if (e.code() == dravik3::ErrorCode::too_few_failures)
                refuse(DRAVIK3_INVALID_DATA,
                       "the Duane line needs at least 2 times between failures, not " + std::to_string(n),
                       DRAVIK3_REASON_TOO_FEW_FAILURES);
            if (e.code() != dravik3::ErrorCode::invalid_observation || std::isnan(index))
                throw;
            const auto i = static_cast<std::size_t>(index);
            // An index without a value means that the running sum failed, not the entry itself.
            // For 1e308, 1e308 both entries are finite, but their sum exceeds the largest double,
            // about 1.8e308.
            if (std::isnan(r.number("value")))
                refuse(DRAVIK3_INVALID_DATA,
                       "the cumulative time up to " + indexed("times_between", i) +
                           " overflows (it is beyond the largest double)",
                       DRAVIK3_REASON_INVALID_OBSERVATION);
            // The first time must be positive, but later ones may be 0: 5, 0, 7 gives cumulative
            // times 5, 5, 12, while 0, 5 is refused at index 0.
            refuse(DRAVIK3_INVALID_DATA,
                   indexed("times_between", i) + " = " + dravik3::detail::text(times_between[i]) +
                       (i == 0 ? " must be a finite time > 0"
                               : " must be a finite time >= 0 (0 for a failure at the same time as the one before)"),
                   DRAVIK3_REASON_INVALID_OBSERVATION);
        }
        // The struct is filled locally and assigned in one step at the end, so the caller's result
        // changes only when the fit has succeeded.
        dravik3_duane_fit fit{};
        fit.mtbf_at_unit_time = d.mtbf_at_unit_time;
        fit.slope = d.slope;
        fit.lambda = d.lambda;
        fit.beta = d.beta;
        *result = fit;
    });
}

} // extern "C"
