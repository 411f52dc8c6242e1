// dravik3 dist: a distribution's density, distribution function, inverse
// distribution function or (Weibull) mean at numbers given on the command
// line, through the library's operations. The numbers are command-line
// arguments: one outside its range is a usage error.
#include "cmd_dist.h"

#include "csv.h"
#include "tool_errors.h"

#include <Dravik3DLL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

using Quorvel::Dravik3StatFuncs;

namespace dravik3_tool {
namespace {

// A distribution's parameter: its option name and its word in the usage.
struct DistParameter {
    const char* option; // "--mu"
    const char* word;   // "MU"
};

using DistValue = double (*)(double x, const double* p);

struct DistEntry {
    const char* name;
    std::vector<DistParameter> parameters; // in the library's order
    DistValue pdf, cdf, inv;
    DistValue mean;                        // nullptr: not offered
    bool open_probability;                 // inv takes a probability strictly inside (0, 1)
    bool (*parameters_ok)(const double* p);
    const char* parameter_rule;            // the message when they are not
    const char* value_rule;                // the message for a negative value, or nullptr
};

const std::vector<DistEntry>& distributions()
{
    using S = Dravik3StatFuncs;
    static const std::vector<DistEntry> table = {
        {"normal", {{"--mu", "MU"}, {"--sigma", "SIGMA"}},
         // When x - mu overflows, the standardised value is taken as
         // x / sigma - mu / sigma, which stays in range.
         [](double x, const double* p) {
             if (std::isfinite(x - p[0]))
                 return S::NormalP(x, p[0], p[1]);
             return S::NormalP(x / p[1] - p[0] / p[1], 0.0, 1.0) / p[1];
         },
         [](double x, const double* p) {
             if (std::isfinite(x - p[0]))
                 return S::NormalCDF(x, p[0], p[1]);
             return S::NormalCDF(x / p[1] - p[0] / p[1], 0.0, 1.0);
         },
         [](double x, const double* p) { return S::NormalInvCDF(x, p[0], p[1]); }, nullptr, true,
         [](const double* p) { return p[1] > 0; }, "sigma must be positive", nullptr},
        {"lognormal", {{"--mu", "MU"}, {"--sigma", "SIGMA"}},
         [](double x, const double* p) {
             double v = S::LogNormalP(x, p[0], p[1]);
             // The density is scale-equivariant: f(x; mu, sigma) = f(1; mu - ln x, sigma) / x.
             // Evaluated at 1, the library does not meet the overflow of 1/x.
             if (!std::isfinite(v) && x > 0)
                 v = S::LogNormalP(1.0, p[0] - std::log(x), p[1]) / x;
             return v;
         },
         [](double x, const double* p) { return S::LogNormalCDF(x, p[0], p[1]); },
         [](double x, const double* p) { return S::LogNormalInvCDF(x, p[0], p[1]); }, nullptr, true,
         [](const double* p) { return p[1] > 0; }, "sigma must be positive", "a log-normal value must not be negative"},
        {"exponential", {{"--rate", "RATE"}},
         [](double x, const double* p) { return S::ExpP(x, p[0]); },
         [](double x, const double* p) { return S::ExpCDF(x, p[0]); },
         [](double x, const double* p) { return S::ExpInvCDF(x, p[0]); }, nullptr, false,
         [](const double* p) { return p[0] > 0; }, "the rate must be positive",
         "an exponential value must not be negative"},
        // The library's Weibull order: shape, then scale (its mean takes scale first).
        {"weibull", {{"--shape", "SHAPE"}, {"--scale", "SCALE"}},
         [](double x, const double* p) { return S::WeibullP(x, p[0], p[1]); },
         [](double x, const double* p) { return S::WeibullCDF(x, p[0], p[1]); },
         [](double x, const double* p) { return S::WeibullInvCDF(x, p[0], p[1]); },
         [](double, const double* p) { return S::WeibullMean(p[1], p[0]); }, false,
         [](const double* p) { return p[0] > 0 && p[1] > 0; }, "shape and scale must be positive",
         "a Weibull value must not be negative"},
    };
    return table;
}

std::vector<std::string> distribution_names()
{
    std::vector<std::string> names;
    for (const DistEntry& d : distributions())
        names.emplace_back(d.name);
    return names;
}

// A number as the command line reads one: the whole word, in long double.
bool read_double(const std::string& word, double& value)
{
    if (word.empty())
        return false;
    char* end = nullptr;
    long double v = std::strtold(word.c_str(), &end);
    value = static_cast<double>(v);
    return end == word.c_str() + word.size();
}

// Splits the words after NAME FUNC into numbers and named parameters.
void read_dist_words(const DistOptions& o, std::vector<double>& values, std::optional<double> (&named)[dist_parameter_count])
{
    for (std::size_t k = 0; k < dist_parameter_count; ++k)
        named[k] = o.named[k];
    for (std::size_t i = 0; i < o.words.size(); ++i) {
        const std::string& w = o.words[i];
        double v = 0;
        if (w.rfind("--", 0) != 0) {
            if (!read_double(w, v))
                throw UsageError("VALUES: " + shown(w) + " is not a number");
            values.push_back(v);
            continue;
        }
        std::string option = w.substr(0, w.find('='));
        std::size_t k = 0;
        while (k < dist_parameter_count && option != dist_parameter_options[k])
            ++k;
        if (k == dist_parameter_count)
            throw UsageError("VALUES: " + shown(w) + " is neither a number nor a parameter (--mu, --sigma, --rate, "
                             "--shape, --scale)");
        std::string text;
        if (option.size() < w.size())
            text = w.substr(option.size() + 1);
        else if (i + 1 < o.words.size())
            text = o.words[++i];
        else
            throw UsageError(option + " needs a number");
        if (!read_double(text, v))
            throw UsageError(option + ": " + shown(text) + " is not a number");
        if (named[k])
            throw UsageError(option + " is given twice");
        named[k] = v;
    }
}

// The numbers of dist are command-line arguments: one out of its range is
// a usage error.
void require(bool condition, const std::string& message)
{
    if (!condition)
        throw UsageError(message);
}

} // namespace

Command add_dist_command(CLI::App& app)
{
    auto options = std::make_shared<DistOptions>();
    DistOptions& o = *options;
    CLI::App* dist_cmd = app.add_subcommand(
        "dist", "Evaluate a distribution: dist NAME FUNC X [parameters]\n"
                "  (Weibull: SHAPE first, then SCALE, e.g. dist weibull cdf 100 2 1000; fit prints scale first)\n"
                "  or with named parameters, in any order: dist weibull cdf 100 --scale 1000 --shape 2");
    dist_cmd->add_option("NAME", o.name, "normal (MU SIGMA), lognormal (MU SIGMA of ln x), exponential (RATE), "
                                         "weibull (SHAPE then SCALE)")
        ->required()
        ->check(CLI::IsMember(distribution_names()));
    dist_cmd->add_option("FUNC", o.func, "pdf, cdf, inv (inverse cdf of the probability X), or mean (Weibull)")
        ->required()
        ->check(CLI::IsMember({"pdf", "cdf", "inv", "mean"}));
    dist_cmd->add_option("VALUES", o.words,
                         "X, then the parameters in order; or X alone with the parameters named, anywhere:\n"
                         "--mu, --sigma (normal, log-normal), --rate (exponential), --shape, --scale (Weibull)");
    const char* parameter_help[dist_parameter_count] = {
        "normal or log-normal MU (of ln x)", "normal or log-normal SIGMA (of ln x)", "exponential RATE",
        "Weibull SHAPE", "Weibull SCALE"};
    for (std::size_t k = 0; k < dist_parameter_count; ++k)
        dist_cmd->add_option(dist_parameter_options[k], o.named[k], parameter_help[k]);
    dist_cmd->positionals_at_end();
    return Command{dist_cmd, [options] { return run_dist(*options); }};
}

std::string run_dist(const DistOptions& o)
{
    const std::vector<DistEntry>& table = distributions();
    const DistEntry& d = *std::find_if(table.begin(), table.end(),
                                       [&](const DistEntry& e) { return o.name == e.name; }); // NAME is checked
    const std::string& f = o.func;
    const bool mean = f == "mean";
    if (mean && d.mean == nullptr)
        throw UsageError("'mean' is offered for the Weibull distribution only");

    // The numbers in the library's order: X (unless mean), then the
    // parameters, positional or named.
    std::vector<double> v;
    std::optional<double> named[dist_parameter_count];
    read_dist_words(o, v, named);
    bool any_named = false;
    for (std::size_t k = 0; k < dist_parameter_count; ++k) {
        if (!named[k])
            continue;
        any_named = true;
        bool known = std::any_of(d.parameters.begin(), d.parameters.end(),
                                 [&](const DistParameter& p) { return std::strcmp(p.option, dist_parameter_options[k]) == 0; });
        if (!known) {
            std::string options;
            for (const DistParameter& p : d.parameters)
                options += (options.empty() ? "" : " and ") + std::string(p.option);
            throw UsageError(std::string(dist_parameter_options[k]) + " is not a parameter of the " + d.name +
                             " distribution (it takes " + options + ")");
        }
    }
    std::string usage = mean ? "" : "X";
    for (const DistParameter& p : d.parameters)
        usage += (usage.empty() ? "" : " ") + std::string(p.word);
    std::size_t expected = d.parameters.size() + (mean ? 0 : 1);
    if (any_named) {
        std::size_t leading = mean ? 0 : 1;
        if (v.size() != leading)
            throw UsageError("dist " + o.name + " " + f + " with named parameters takes " +
                             (mean ? std::string("no further numbers") : std::string("X alone")) + ", not " +
                             std::to_string(v.size()) + (v.size() == 1 ? " number" : " numbers"));
        for (const DistParameter& p : d.parameters) {
            std::size_t k = 0;
            while (std::strcmp(dist_parameter_options[k], p.option) != 0)
                ++k;
            if (!named[k]) {
                std::string message = "dist " + o.name + " " + f + ": ";
                message += p.option;
                message += " is missing (name every parameter, or give them all in order: ";
                message += usage;
                message += ")";
                throw UsageError(message);
            }
            v.push_back(*named[k]);
        }
    } else if (v.size() != expected) {
        throw UsageError("dist " + o.name + " " + f + " takes " + usage + " (" + std::to_string(expected) +
                         " numbers), not " + std::to_string(v.size()));
    }
    for (double x : v)
        require(std::isfinite(x), "every number must be finite");
    const double x = mean ? 0 : v[0];
    const double* p = v.data() + (mean ? 0 : 1);
    const bool inverse = f == "inv";
    if (inverse && d.open_probability)
        require(x > 0 && x < 1, "a probability must lie strictly between 0 and 1");
    else if (inverse)
        require(x >= 0 && x < 1, "a probability must lie in [0, 1)");
    require(d.parameters_ok(p), d.parameter_rule);
    if (!inverse && !mean && d.value_rule != nullptr)
        require(x >= 0, d.value_rule);
    const DistValue evaluate = mean ? d.mean : f == "pdf" ? d.pdf : f == "cdf" ? d.cdf : d.inv;
    const double result = evaluate(x, p);
    if (!std::isfinite(result))
        throw DataError("the " + f + " of this " + o.name + " distribution at these values is not a finite number");
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g\n", result);
    return buf;
}

} // namespace dravik3_tool
