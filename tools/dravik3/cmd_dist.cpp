// dravik3 dist: a distribution's density, distribution function, inverse
// distribution function or (Weibull) mean at numbers given on the command
// line, through the library's operations. The numbers are command-line
// arguments: one outside its range is a usage error.
#include "cmd_dist.h"

#include "csv.h"
#include "tool_errors.h"

#include "command_common.h"

#include <dravik3/distributions.h>
#include <dravik3/error.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace dravik3_tool {
namespace {

// The tool's words for a distribution of the library's table: what it says
// when a positive parameter is not, and when a value lies below 0.
struct DistWords {
    const char* name;
    const char* parameter_rule;
    const char* value_rule; // nullptr: any value
};

// A linear search by exact name. The result refers to static storage, so the caller may keep the
// reference; a name without a row of its own gets the general words below instead of an error.
const DistWords& words_of(const std::string& name)
{
    static const DistWords table[] = {
        {"normal", "sigma must be positive", nullptr},
        {"lognormal", "sigma must be positive", "a log-normal value must not be negative"},
        {"exponential", "the rate must be positive", "an exponential value must not be negative"},
        {"weibull", "shape and scale must be positive", "a Weibull value must not be negative"},
    };
    for (const DistWords& w : table)
        if (name == w.name)
            return w;
    // The value rule here is not null, so a value outside the domain of an unlisted distribution
    // still gets a message of the tool's.
    static const DistWords other{"", "a parameter is out of its range", "the value is out of its range"};
    return other;
}

// A parameter's option ("--mu") and its word in the usage ("MU").
std::string option_of(const dravik3::DistributionParameter& p)
{
    // The result has to match an entry of dist_parameter_options character for character: run_dist
    // compares the two to tell which named values belong to a distribution.
    return std::string("--") + p.name;
}

std::string word_of(const dravik3::DistributionParameter& p)
{
    std::string w = p.name;
    // toupper is undefined for negative values other than EOF, and a plain char can be negative,
    // hence the cast through unsigned char.
    for (char& c : w)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return w;
}

// Being noreturn, it lets run_dist use the named value straight after the check that calls it.
[[noreturn]] void missing_parameter(const DistOptions& o, const std::string& option, const std::string& usage)
{
    throw UsageError("dist " + o.name + " " + o.func + ": " + option +
                     " is missing (name every parameter, or give them all in order: " + usage + ")");
}

// These names feed the check on NAME, so the library's table decides which distributions the
// command accepts.
std::vector<std::string> distribution_names()
{
    std::vector<std::string> names;
    for (const dravik3::DistributionInfo& d : dravik3::distributions())
        names.emplace_back(d.name);
    return names;
}

// A number as the command line reads one: the whole word.
bool read_double(const std::string& word, double& value)
{
    return read_option_number(word, value);
}

// Splits the words after NAME FUNC into numbers and named parameters.
void read_dist_words(const DistOptions& o, std::vector<double>& values, std::optional<double> (&named)[dist_parameter_count])
{
    // Starting from the options read before NAME makes a repeat among the later words show up as
    // given twice.
    for (std::size_t k = 0; k < dist_parameter_count; ++k)
        named[k] = o.named[k];
    for (std::size_t i = 0; i < o.words.size(); ++i) {
        const std::string& w = o.words[i];
        double v = 0;
        // Two dashes are needed to make a name. A word such as -5 has one, so it goes to the
        // number reader.
        if (w.rfind("--", 0) != 0) {
            if (!read_double(w, v))
                throw UsageError("VALUES: " + shown(w) + " is not a number");
            values.push_back(v);
            continue;
        }
        // Without an '=', find gives npos and substr keeps the whole word. For "--shape=2" the
        // option is "--shape" and the text read further down is "2".
        std::string option = w.substr(0, w.find('='));
        std::size_t k = 0;
        while (k < dist_parameter_count && option != dist_parameter_options[k])
            ++k;
        if (k == dist_parameter_count)
            throw UsageError("VALUES: " + shown(w) + " is neither a number nor a parameter (--mu, --sigma, --rate, "
                             "--shape, --scale)");
        std::string text;
        // A shorter option means that an '=' was found, and the value is what follows it.
        // Otherwise the next word is consumed by advancing i, whatever it looks like, so "--mu -5"
        // sets mu to -5.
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


} // namespace

Command add_dist_command(CLI::App& app)
{
    // CLI11 writes through references to these fields while parsing, so the options must outlive
    // this function. The command's callback holds a shared pointer to them.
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
    // From the first positional on, CLI11 stops looking for options. The named ones that follow
    // NAME therefore arrive in o.words, and read_dist_words sorts them out.
    dist_cmd->positionals_at_end();
    return Command{dist_cmd, [options] { return run_dist(*options); }};
}

std::string run_dist(const DistOptions& o)
{
    const dravik3::DistributionInfo& d = dravik3::distribution_info(o.name); // NAME is checked
    const std::string& f = o.func;
    const bool mean = f == "mean";
    if (mean && !d.has_mean)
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
        // A name may be valid for the command and still belong to another distribution, as --mu
        // does with weibull; it is refused here, not ignored.
        bool known = std::any_of(d.parameters.begin(), d.parameters.end(),
                                 [&](const dravik3::DistributionParameter& p) { return option_of(p) == dist_parameter_options[k]; });
        if (!known) {
            std::string options;
            for (const dravik3::DistributionParameter& p : d.parameters)
                options += (options.empty() ? "" : " and ") + option_of(p);
            throw UsageError(std::string(dist_parameter_options[k]) + " is not a parameter of the " + d.name +
                             " distribution (it takes " + options + ")");
        }
    }
    // Built from the library's parameter list for the messages: "X SHAPE SCALE" for a Weibull cdf,
    // "SHAPE SCALE" for its mean.
    std::string usage = mean ? "" : "X";
    for (const dravik3::DistributionParameter& p : d.parameters)
        usage += (usage.empty() ? "" : " ") + word_of(p);
    std::size_t expected = d.parameters.size() + (mean ? 0 : 1);
    if (any_named) {
        std::size_t leading = mean ? 0 : 1;
        // Names and positions do not mix beyond X: "weibull cdf 100 2 --scale 1000" leaves two
        // plain numbers where one is allowed, and is refused.
        if (v.size() != leading)
            throw UsageError("dist " + o.name + " " + f + " with named parameters takes " +
                             (mean ? std::string("no further numbers") : std::string("X alone")) + ", not " +
                             std::to_string(v.size()) + (v.size() == 1 ? " number" : " numbers"));
        // The values are appended in the library's order, not the typed one: "100 --scale 1000
        // --shape 2" makes v hold 100, 2, 1000, the same as the positional form.
        for (const dravik3::DistributionParameter& p : d.parameters) {
            std::size_t k = 0;
            while (k < dist_parameter_count && option_of(p) != dist_parameter_options[k])
                ++k;
            // The bound is tested first, because k may be one past the end of named.
            if (k == dist_parameter_count || !named[k])
                missing_parameter(o, option_of(p), usage);
            v.push_back(*named[k]);
        }
    } else if (v.size() != expected) {
        throw UsageError("dist " + o.name + " " + f + " takes " + usage + " (" + std::to_string(expected) +
                         " numbers), not " + std::to_string(v.size()));
    }
    // Both branches above have fixed the length of v, so v[0] exists whenever an X is expected.
    // The mean has no X and passes 0 in its place.
    const double x = mean ? 0 : v[0];
    const std::vector<double> parameters(v.begin() + (mean ? 0 : 1), v.end());
    // FUNC is limited to four words by its check, so the last branch stands for inv.
    const dravik3::DistributionFunction function =
        mean ? dravik3::DistributionFunction::mean
             : f == "pdf" ? dravik3::DistributionFunction::pdf
                          : f == "cdf" ? dravik3::DistributionFunction::cdf : dravik3::DistributionFunction::quantile;
    double result = 0;
    try {
        result = dravik3::distribution_value(d, function, x, parameters);
    } catch (const dravik3::InvalidArgument& e) {
        // The library's checks, in the tool's words.
        const dravik3::Reason& r = e.reason();
        const DistWords& words = words_of(d.name);
        // This comes before the range messages, so that an infinite or NaN number is reported as
        // such and not as a breach of a parameter's or value's rule.
        if (!std::isfinite(r.number("value")))
            throw UsageError("every number must be finite");
        if (e.code() == dravik3::ErrorCode::parameter_out_of_range)
            throw UsageError(words.parameter_rule);
        // For inv, X is a probability, so the value rules do not apply. Whether 0 is allowed
        // depends on the distribution's domain.
        if (e.code() == dravik3::ErrorCode::outside_domain && function == dravik3::DistributionFunction::quantile)
            throw UsageError(d.probability_domain == dravik3::Domain::open_unit
                                 ? "a probability must lie strictly between 0 and 1"
                                 : "a probability must lie in [0, 1)");
        if (e.code() == dravik3::ErrorCode::outside_domain && words.value_rule != nullptr)
            throw UsageError(words.value_rule);
        throw UsageError(e.what());
    }
    // The arguments have passed the library's checks by now, so a result that is infinite or NaN
    // is a DataError, not a usage error.
    if (!std::isfinite(result))
        throw DataError("the " + f + " of this " + o.name + " distribution at these values is not a finite number");
    char buf[64];
    // The longest output, a sign, 15 digits, a point, a three-digit exponent and the newline,
    // takes well under the 64 characters of the buffer.
    std::snprintf(buf, sizeof buf, "%.15g\n", result);
    return buf;
}

} // namespace dravik3_tool
