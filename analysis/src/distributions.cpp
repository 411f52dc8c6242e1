// The table of the fixed library's distributions, their checks and their
// values at the edges of the double range.
#include "dravik3/distributions.h"

#include "dravik3/error.h"
#include "fixed_library.h"
#include "number_text.h"

#include <Dravik3DLL.h>

#include <cmath>

namespace dravik3 {

namespace {

using Quorvel::Dravik3StatFuncs;
using detail::text;

// Evaluates the density, distribution function and quantile of four distributions, and the mean of
// the Weibull, refusing unsuitable input beforehand. A static table describes the distributions,
// and the look-ups by name return references into it. Both evaluation functions first run check,
// then take a function pointer from kernel_of and call it with the parameters as a bare array.
// That order matters: kernel_of gives a null pointer for a mean the table does not offer, and the
// kernels index the parameters without testing their count. Refusals are thrown as InvalidArgument
// with a Reason whose fields a caller can read.
const std::vector<DistributionInfo>& table()
{
    // Built once, on the first call, so references into it stay valid for later callers. The order
    // of the parameters in a row is the order in which the kernels read p[0] and p[1]; the last
    // flag says whether a mean is offered.
    static const std::vector<DistributionInfo> rows = {
        {"normal", {{"mu", false}, {"sigma", true}}, Domain::real, Domain::open_unit, false},
        {"lognormal", {{"mu", false}, {"sigma", true}}, Domain::non_negative, Domain::open_unit, false},
        {"exponential", {{"rate", true}}, Domain::non_negative, Domain::half_open_unit, false},
        // The fixed library's Weibull order: shape, then scale.
        {"weibull", {{"shape", true}, {"scale", true}}, Domain::non_negative, Domain::half_open_unit, true},
    };
    return rows;
}

std::string names()
{
    std::string out;
    for (const DistributionInfo& d : table())
        out += (out.empty() ? "" : ", ") + std::string(d.name);
    return out;
}

bool inside(Domain domain, double x)
{
    // This test comes first because x >= 0 alone would let +infinity through, and the real line
    // accepts whatever reaches it, NaN included.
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

// A refusal of x; `at` holds the index of x in an array, when there is one.
[[noreturn]] void outside(const DistributionInfo& d, DistributionFunction f, double x, Domain domain, Reason at)
{
    // A field holding only text has NaN as its number. The code of `at` is dropped; only its
    // fields are appended, after value and domain.
    Reason r{ErrorCode::outside_domain, {{"value", x, ""}, {"domain", std::nan(""), describe(domain)}}};
    r.fields.insert(r.fields.end(), at.fields.begin(), at.fields.end());
    throw InvalidArgument("x = " + text(x) + " is outside the domain of the " + d.name + " " + name_of(f) + " (" +
                              describe(domain) + ")",
                          r);
}

[[noreturn]] void bad_parameter(const DistributionParameter& p, double v)
{
    throw InvalidArgument(std::string(p.name) + " = " + text(v) +
                              (p.positive ? " must be a finite number > 0" : " must be a finite number"),
                          Reason{ErrorCode::parameter_out_of_range, {{"parameter", std::nan(""), p.name}, {"value", v, ""}}});
}

double normal_pdf(double x, double mu, double sigma)
{
    // When x - mu overflows, the standardised value is taken as
    // x / sigma - mu / sigma, which stays in range.
    if (std::isfinite(x - mu))
        return Dravik3StatFuncs::NormalP(x, mu, sigma);
    // For finite x and mu, x - mu overflows only when their signs differ, so the quotients cannot
    // meet as infinity - infinity. With x = 1e308, mu = -1e308 and sigma = 1e308 the standardised
    // value is 1 - (-1) = 2. The density per unit of x is the standard one divided by sigma; the
    // cdf below needs no such factor.
    return Dravik3StatFuncs::NormalP(x / sigma - mu / sigma, 0.0, 1.0) / sigma;
}

double normal_cdf(double x, double mu, double sigma)
{
    if (std::isfinite(x - mu))
        return Dravik3StatFuncs::NormalCDF(x, mu, sigma);
    return Dravik3StatFuncs::NormalCDF(x / sigma - mu / sigma, 0.0, 1.0);
}

double lognormal_pdf(double x, double mu, double sigma)
{
    double v = Dravik3StatFuncs::LogNormalP(x, mu, sigma);
    // The density is scale-equivariant: f(x; mu, sigma) = f(1; mu - ln x,
    // sigma) / x. Evaluated at 1, the library does not meet the overflow of
    // 1 / x (whose product with a density that underflows is NaN).
    if (!std::isfinite(v) && x > 0)
        v = Dravik3StatFuncs::LogNormalP(1.0, mu - std::log(x), sigma) / x;
    // At x = 1e-310, mu = 0, sigma = 1, 1 / x overflows; the retry takes the density at 1 with mu
    // near 713.8, which underflows to 0, and 0 / x is 0. x = 0 keeps the library's own result,
    // since neither ln x nor the division is finite there.
    return v;
}

using Kernel = double (*)(double x, const double* p);

// The fixed library's argument orders: normal and log-normal (x, mu, sigma),
// exponential (x, rate), Weibull (x, shape, scale).
Kernel kernel_of(const DistributionInfo& d, DistributionFunction f)
{
    using S = Dravik3StatFuncs;
    const std::string name = d.name;
    // The number of f is the slot in the arrays below, so the enumerators must run pdf, cdf,
    // quantile, mean from 0.
    const int i = static_cast<int>(f);
    if (name == "normal") {
        // The empty last slot is the mean; check refuses it for a row without has_mean before the
        // pointer could be called.
        static const Kernel k[] = {[](double x, const double* p) { return normal_pdf(x, p[0], p[1]); },
                                   [](double x, const double* p) { return normal_cdf(x, p[0], p[1]); },
                                   [](double x, const double* p) { return S::NormalInvCDF(x, p[0], p[1]); }, nullptr};
        return k[i];
    }
    if (name == "lognormal") {
        static const Kernel k[] = {[](double x, const double* p) { return lognormal_pdf(x, p[0], p[1]); },
                                   [](double x, const double* p) { return S::LogNormalCDF(x, p[0], p[1]); },
                                   [](double x, const double* p) { return S::LogNormalInvCDF(x, p[0], p[1]); },
                                   nullptr};
        return k[i];
    }
    if (name == "exponential") {
        static const Kernel k[] = {[](double x, const double* p) { return S::ExpP(x, p[0]); },
                                   [](double x, const double* p) { return S::ExpCDF(x, p[0]); },
                                   [](double x, const double* p) { return detail::fixed::exponential_quantile(x, p[0]); },
                                   nullptr};
        return k[i];
    }
    // Any name not matched above ends here, so a new row in the table needs a branch of its own or
    // it would be computed as a Weibull.
    static const Kernel k[] = {[](double x, const double* p) { return S::WeibullP(x, p[0], p[1]); },
                               [](double x, const double* p) { return S::WeibullCDF(x, p[0], p[1]); },
                               [](double x, const double* p) { return detail::fixed::weibull_quantile(x, p[0], p[1]); },
                               // The fixed library's mean takes the scale first.
                               [](double, const double* p) { return S::WeibullMean(p[1], p[0]); }};
    return k[i];
}

// The checks of distribution_value, in its order.
void check(const DistributionInfo& d, DistributionFunction f, const double* x, std::size_t n,
           const std::vector<double>& parameters)
{
    // The count is compared first because the loops below walk parameters and d.parameters with
    // one index.
    if (parameters.size() != d.parameters.size())
        throw InvalidArgument(std::string("the ") + d.name + " distribution takes " +
                                  std::to_string(d.parameters.size()) + " parameters, not " +
                                  std::to_string(parameters.size()),
                              Reason{ErrorCode::option_out_of_range,
                                     {{"option", std::nan(""), "parameters"},
                                      {"value", static_cast<double>(parameters.size()), ""}}});
    const bool mean = f == DistributionFunction::mean;
    const Domain probability = d.probability_domain, value = d.value_domain;
    auto index = [](std::size_t i) { return Reason{ErrorCode::unspecified, {{"index", static_cast<double>(i), ""}}}; };
    for (std::size_t i = 0; i < n && !mean; ++i)
        if (!std::isfinite(x[i]))
            outside(d, f, x[i], f == DistributionFunction::quantile ? probability : value, index(i));
    for (std::size_t k = 0; k < parameters.size(); ++k)
        if (!std::isfinite(parameters[k]))
            bad_parameter(d.parameters[k], parameters[k]);
    if (mean && !d.has_mean)
        throw InvalidArgument(std::string("the ") + d.name + " distribution offers no mean here (the Weibull does)",
                              Reason{ErrorCode::unknown_name, {{"name", std::nan(""), "mean"}}});
    // A quantile's range is tested before the signs of the parameters, a pdf's or cdf's after: a
    // normal quantile at p = 1.5 with sigma = -1 reports p, while a log-normal pdf at x = -1 with
    // sigma = -1 reports sigma.
    for (std::size_t i = 0; i < n && f == DistributionFunction::quantile; ++i)
        if (!inside(probability, x[i]))
            outside(d, f, x[i], probability, index(i));
    for (std::size_t k = 0; k < parameters.size(); ++k)
        if (d.parameters[k].positive && !(parameters[k] > 0))
            bad_parameter(d.parameters[k], parameters[k]);
    for (std::size_t i = 0; i < n && (f == DistributionFunction::pdf || f == DistributionFunction::cdf); ++i)
        if (!inside(value, x[i]))
            outside(d, f, x[i], value, index(i));
}

} // namespace

const char* name_of(DistributionFunction f)
{
    switch (f) {
    case DistributionFunction::pdf: return "pdf";
    case DistributionFunction::cdf: return "cdf";
    case DistributionFunction::quantile: return "quantile";
    case DistributionFunction::mean: return "mean";
    }
    return "";
}

DistributionFunction distribution_function_from_name(const std::string& name)
{
    // The match is exact, case included. A new enumerator must be added to this list and to the
    // two texts of known names below.
    for (DistributionFunction f : {DistributionFunction::pdf, DistributionFunction::cdf,
                                   DistributionFunction::quantile, DistributionFunction::mean})
        if (name == name_of(f))
            return f;
    throw InvalidArgument("unknown function \"" + name + "\" (known: pdf, cdf, quantile, mean)",
                          Reason{ErrorCode::unknown_name,
                                 {{"name", std::nan(""), name}, {"known", std::nan(""), "pdf, cdf, quantile, mean"}}});
}

const char* describe(Domain d)
{
    switch (d) {
    case Domain::real: return "a finite number";
    case Domain::non_negative: return "x >= 0";
    case Domain::open_unit: return "0 < p < 1";
    case Domain::half_open_unit: return "0 <= p < 1";
    }
    return "";
}

const std::vector<DistributionInfo>& distributions()
{
    return table();
}

const DistributionInfo& distribution_info(const std::string& name)
{
    for (const DistributionInfo& d : table())
        if (name == d.name)
            return d;
    throw InvalidArgument("unknown distribution \"" + name + "\" (known: " + names() + ")",
                          Reason{ErrorCode::unknown_name, {{"name", std::nan(""), name}, {"known", std::nan(""), names()}}});
}

double distribution_value(const DistributionInfo& d, DistributionFunction f, double x,
                          const std::vector<double>& parameters)
{
    check(d, f, &x, 1, parameters);
    return kernel_of(d, f)(x, parameters.data());
}

void distribution_values(const DistributionInfo& d, DistributionFunction f, const double* x, std::size_t n,
                         const std::vector<double>& parameters, double* out)
{
    // The whole of x is checked before the first result is written, so a refusal leaves out
    // untouched. With n = 0 the parameters are still checked.
    check(d, f, x, n, parameters);
    const Kernel k = kernel_of(d, f);
    // Each x is read before its own slot is written, so out may be the same array as x. For a
    // mean, x is still read although its value is ignored.
    for (std::size_t i = 0; i < n; ++i)
        out[i] = k(x[i], parameters.data());
}

} // namespace dravik3
