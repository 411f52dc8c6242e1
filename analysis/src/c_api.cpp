// The C interface to the fixed library: version, the distributions over
// arrays, median ranks, the rank-regression lines and the Duane line. Every
// argument is checked before the fixed library sees it, so that its domain
// errors (a report on standard output and a thrown int) never happen.
#include "c_api_status.h"

#include "dravik3/version.h"

#include <Dravik3DLL.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using Quorvel::Dravik3MathFuncs;
using Quorvel::Dravik3StatFuncs;

namespace dravik3::c_api {
namespace {

// The shortest decimal text that reads back as the same double.
std::string text_of(double value)
{
    if (std::isnan(value))
        return "nan"; // whatever its sign
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string indexed(const char* name, std::size_t i)
{
    return std::string(name) + "[" + std::to_string(i) + "]";
}

// The domain of a function's argument.
enum class Domain {
    real,            // any finite x
    non_negative,    // x >= 0
    open_unit,       // 0 < p < 1
    half_open_unit   // 0 <= p < 1
};

const char* describe(Domain domain)
{
    switch (domain) {
    case Domain::real: return "a finite number";
    case Domain::non_negative: return "x >= 0";
    case Domain::open_unit: return "0 < p < 1";
    case Domain::half_open_unit: return "0 <= p < 1";
    }
    return "";
}

bool inside(Domain domain, double x)
{
    if (!std::isfinite(x))
        return false;
    switch (domain) {
    case Domain::real: return true;
    case Domain::non_negative: return x >= 0.0;
    case Domain::open_unit: return x > 0.0 && x < 1.0;
    case Domain::half_open_unit: return x >= 0.0 && x < 1.0;
    }
    return false;
}

using Kernel = double (*)(double x, const double* parameters);

struct Function {
    const char* name;
    Domain domain;
    Kernel kernel;
};

struct Distribution {
    const char* name;
    std::size_t arity;
    const char* parameter_names[2];
    bool positive[2]; // the parameter must be > 0 (else only finite)
    Function functions[3];
};

// The fixed library's argument orders: normal and log-normal (x, mu, sigma),
// exponential (x, rate), Weibull (x, shape, scale).
const Distribution distributions[] = {
    {"normal", 2, {"mu", "sigma"}, {false, true},
     {{"pdf", Domain::real, [](double x, const double* q) { return Dravik3StatFuncs::NormalP(x, q[0], q[1]); }},
      {"cdf", Domain::real, [](double x, const double* q) { return Dravik3StatFuncs::NormalCDF(x, q[0], q[1]); }},
      {"quantile", Domain::open_unit,
       [](double p, const double* q) { return Dravik3StatFuncs::NormalInvCDF(p, q[0], q[1]); }}}},
    {"lognormal", 2, {"mu", "sigma"}, {false, true},
     {{"pdf", Domain::non_negative,
       [](double x, const double* q) { return Dravik3StatFuncs::LogNormalP(x, q[0], q[1]); }},
      {"cdf", Domain::non_negative,
       [](double x, const double* q) { return Dravik3StatFuncs::LogNormalCDF(x, q[0], q[1]); }},
      {"quantile", Domain::open_unit,
       [](double p, const double* q) { return Dravik3StatFuncs::LogNormalInvCDF(p, q[0], q[1]); }}}},
    {"exponential", 1, {"rate", nullptr}, {true, false},
     {{"pdf", Domain::non_negative, [](double x, const double* q) { return Dravik3StatFuncs::ExpP(x, q[0]); }},
      {"cdf", Domain::non_negative, [](double x, const double* q) { return Dravik3StatFuncs::ExpCDF(x, q[0]); }},
      {"quantile", Domain::half_open_unit,
       [](double p, const double* q) { return Dravik3StatFuncs::ExpInvCDF(p, q[0]); }}}},
    {"weibull", 2, {"shape", "scale"}, {true, true},
     {{"pdf", Domain::non_negative,
       [](double x, const double* q) { return Dravik3StatFuncs::WeibullP(x, q[0], q[1]); }},
      {"cdf", Domain::non_negative,
       [](double x, const double* q) { return Dravik3StatFuncs::WeibullCDF(x, q[0], q[1]); }},
      {"quantile", Domain::half_open_unit,
       [](double p, const double* q) { return Dravik3StatFuncs::WeibullInvCDF(p, q[0], q[1]); }}}},
};

const Distribution& find_distribution(const char* name)
{
    require_pointer(name, "distribution");
    for (const Distribution& d : distributions)
        if (std::strcmp(d.name, name) == 0)
            return d;
    refuse(DRAVIK3_INVALID_ARGUMENT,
           "unknown distribution \"" + std::string(name) + "\" (known: normal, lognormal, exponential, weibull)");
}

const Function& find_function(const Distribution& d, const char* name)
{
    require_pointer(name, "function");
    for (const Function& f : d.functions)
        if (std::strcmp(f.name, name) == 0)
            return f;
    refuse(DRAVIK3_INVALID_ARGUMENT, "unknown function \"" + std::string(name) + "\" (known: pdf, cdf, quantile)");
}

int fixed_library_count(std::size_t n, const char* what)
{
    if (n > static_cast<std::size_t>(INT_MAX))
        refuse(DRAVIK3_INVALID_ARGUMENT,
               std::string(what) + " has " + std::to_string(n) + " entries, more than the fixed library takes (" +
                   std::to_string(INT_MAX) + ")");
    return static_cast<int>(n);
}

// A sample in the fixed library's form: finite entries, ascending by
// magnitude (a suspension is written as its time negated, or as 0), at
// least `failures_needed` failures. Returns the number of failures.
std::size_t check_sample(const double* sample, std::size_t n, std::size_t failures_needed)
{
    require_array(sample, n, "sample");
    if (n == 0)
        refuse(DRAVIK3_INVALID_DATA, "the sample is empty");
    std::size_t failures = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!std::isfinite(sample[i]))
            refuse(DRAVIK3_INVALID_DATA, indexed("sample", i) + " is not a finite number");
        if (i > 0 && std::fabs(sample[i]) < std::fabs(sample[i - 1]))
            refuse(DRAVIK3_INVALID_DATA, indexed("sample", i) + " = " + text_of(sample[i]) +
                                             " is out of order: the times must ascend (a suspension's sign "
                                             "does not count)");
        if (sample[i] > 0.0)
            ++failures;
    }
    if (failures < failures_needed)
        refuse(DRAVIK3_INVALID_DATA, "the sample has " + std::to_string(failures) + " failures; the fit needs at least " +
                                         std::to_string(failures_needed));
    return failures;
}

} // namespace
} // namespace dravik3::c_api

using namespace dravik3::c_api;

extern "C" {

const char* dravik3_version(void)
{
    return dravik3::version();
}

const char* dravik3_status_name(int code)
{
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

int dravik3_distribution(const char* distribution, const char* function, const double* parameters,
                         size_t n_parameters, const double* x, size_t n, double* out, dravik3_status* status)
{
    return guarded(status, [&] {
        const Distribution& d = find_distribution(distribution);
        const Function& f = find_function(d, function);
        if (n_parameters != d.arity)
            refuse(DRAVIK3_INVALID_ARGUMENT, std::string("the ") + d.name + " distribution takes " +
                                                 std::to_string(d.arity) + " parameters, not " +
                                                 std::to_string(n_parameters));
        require_array(parameters, n_parameters, "parameters");
        for (std::size_t k = 0; k < d.arity; ++k) {
            double q = parameters[k];
            if (!std::isfinite(q) || (d.positive[k] && !(q > 0.0)))
                refuse(DRAVIK3_INVALID_ARGUMENT, std::string(d.parameter_names[k]) + " = " + text_of(q) +
                                                     (d.positive[k] ? " must be a finite number > 0"
                                                                    : " must be a finite number"));
        }
        require_array(x, n, "x");
        require_array(out, n, "out");
        for (std::size_t i = 0; i < n; ++i)
            if (!inside(f.domain, x[i]))
                refuse(DRAVIK3_INVALID_ARGUMENT, indexed("x", i) + " = " + text_of(x[i]) + " is outside the domain of the " +
                                                     d.name + " " + f.name + " (" + describe(f.domain) + ")");
        for (std::size_t i = 0; i < n; ++i)
            out[i] = f.kernel(x[i], parameters);
    });
}

int dravik3_median_ranks(const double* sample, size_t n, double* failure_times, double* ranks, size_t* n_failures,
                         dravik3_status* status)
{
    return guarded(status, [&] {
        int count = fixed_library_count(n, "the sample");
        check_sample(sample, n, 0);
        require_array(failure_times, n, "failure_times");
        require_array(ranks, n, "ranks");
        require_pointer(n_failures, "n_failures");
        // The fixed library takes non-const arrays but only reads the sample.
        std::vector<double> copy(sample, sample + n);
        std::vector<double> times(n), r(n);
        int m = Dravik3MathFuncs::GetPositiveElement(copy.data(), count, times.data());
        Dravik3MathFuncs::calcBarnerdsRanks(copy.data(), count, r.data());
        auto failures = static_cast<std::size_t>(m);
        std::copy(times.begin(), times.begin() + m, failure_times);
        std::copy(r.begin(), r.begin() + m, ranks);
        *n_failures = failures;
    });
}

int dravik3_rank_regression(const char* distribution, int on_x, const double* sample, size_t n,
                            dravik3_line_fit* result, dravik3_status* status)
{
    return guarded(status, [&] {
        require_pointer(distribution, "distribution");
        int code = 0;
        if (std::strcmp(distribution, "normal") == 0)
            code = 1;
        else if (std::strcmp(distribution, "weibull") == 0)
            code = 2;
        else if (std::strcmp(distribution, "lognormal") == 0)
            code = 3;
        else
            refuse(DRAVIK3_INVALID_ARGUMENT, "unknown distribution \"" + std::string(distribution) +
                                                 "\" for a rank-regression line (known: normal, weibull, lognormal)");
        if (on_x != 0 && on_x != 1)
            refuse(DRAVIK3_INVALID_ARGUMENT, "on_x = " + std::to_string(on_x) + " must be 0 or 1");
        int count = fixed_library_count(n, "the sample");
        std::size_t failures = check_sample(sample, n, 2);
        require_pointer(result, "result");
        std::vector<double> copy(sample, sample + n);
        double first = 0, second = 0, r = 0, unused = 0;
        Dravik3MathFuncs::fitDistribution(copy.data(), count, code, &first, &second, &r, on_x ? 2 : 1, &unused);
        if (!std::isfinite(first) || !std::isfinite(second) || !std::isfinite(r))
            refuse(DRAVIK3_INVALID_DATA, "the fit is degenerate (the failures do not spread out)");
        result->parameters[0] = first;
        result->parameters[1] = second;
        result->r = r;
        result->failures = failures;
    });
}

int dravik3_duane(const double* times_between, size_t n, dravik3_duane_fit* result, dravik3_status* status)
{
    return guarded(status, [&] {
        require_array(times_between, n, "times_between");
        int count = fixed_library_count(n, "times_between");
        if (n < 2)
            refuse(DRAVIK3_INVALID_DATA,
                   "the Duane line needs at least 2 times between failures, not " + std::to_string(n));
        // A time of 0 after the first is a failure at the same time as the
        // one before, as equal cumulative times are in the C++ Duane fit.
        double cumulative = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (!std::isfinite(times_between[i]) || !(i == 0 ? times_between[i] > 0.0 : times_between[i] >= 0.0))
                refuse(DRAVIK3_INVALID_DATA, indexed("times_between", i) + " = " + text_of(times_between[i]) +
                                                 (i == 0 ? " must be a finite time > 0"
                                                         : " must be a finite time >= 0 (0 for a failure at the "
                                                           "same time as the one before)"));
            cumulative += times_between[i];
            if (!std::isfinite(cumulative))
                refuse(DRAVIK3_INVALID_DATA, "the cumulative time up to " + indexed("times_between", i) +
                                                 " overflows (it is beyond the largest double)");
        }
        require_pointer(result, "result");
        // The fixed library reads x[1..n].
        std::vector<double> indexed_times(n + 1, 0.0);
        std::copy(times_between, times_between + n, indexed_times.begin() + 1);
        dravik3_duane_fit fit{};
        Dravik3MathFuncs::RGrowthFit(indexed_times.data(), count, &fit.mtbf_at_unit_time, &fit.slope, &fit.lambda,
                                     &fit.beta);
        if (!std::isfinite(fit.slope) || !std::isfinite(fit.mtbf_at_unit_time))
            refuse(DRAVIK3_INVALID_DATA, "the Duane line is degenerate (the cumulative times do not spread out)");
        *result = fit;
    });
}

} // extern "C"
