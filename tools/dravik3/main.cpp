// dravik3: life-data analysis from the command line, on the Dravik3DLL
// library. Subcommands: fit (rank-regression fits and probability plots),
// growth (Duane / Crow-AMSAA growth fit and plot), dist (distribution values).
//
// Exit status: 0 on success, 1 for a problem with the data or with writing
// the output, 2 for a usage error.
#include "analysis.h"
#include "csv.h"
#include "files.h"
#include "life_data.h"
#include "output.h"
#include "plot.h"
#include "png.h"
#include "samples.h"

#include <Dravik3DLL.h>
#include <dravik3/error.h>
#include <dravik3/growth.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <optional>
#include <utility>

using namespace dravik3_tool;
using Quorvel::Dravik3StatFuncs;

namespace {

std::string megabytes(std::uint64_t bytes)
{
    return std::to_string((bytes + (1U << 20) - 1) >> 20) + " MB";
}

// Refuses an analysis whose arrays would not fit, before taking them.
void check_memory(std::int64_t units, bool plot, bool json)
{
    // The sample and the library's three working arrays; for a plot or the
    // JSON points, the plotted times and ranks and the ranking's own
    // arrays; for the JSON, its points and their text.
    const std::uint64_t per_unit = 8 + 24 + (plot || json ? 16 + 24 : 0) + (json ? 24 + 80 : 0);
    std::uint64_t need = static_cast<std::uint64_t>(units) * per_unit;
    std::uint64_t limit = memory_limit();
    if (need > limit)
        throw DataError("the analysis of " + std::to_string(units) + " units needs about " + megabytes(need) +
                        " of memory, more than the " + megabytes(limit) + " this process may use");
}

// Writes a plot as the extension of its name asks: PNG for ".png" (any
// case), SVG otherwise.
void write_plot(const std::string& path, const std::string& svg, const FileId& input)
{
    std::string extension = path.size() >= 4 ? path.substr(path.size() - 4) : std::string();
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension != ".png") {
        write_file_safely(path, svg, input);
        return;
    }
    if (!png_available())
        throw UsageError("this build of dravik3 writes no PNG (built without librsvg): give a .svg name");
    std::string png;
    try {
        png = svg_to_png(svg);
    } catch (const PngError& e) {
        throw DataError(std::string("cannot draw the PNG plot: ") + e.what());
    }
    write_file_safely(path, png, input);
}

// The FILE argument: the built-in sample when absent, never an empty name.
bool use_builtin(const CLI::Option* option, const std::string& file)
{
    if (option->count() == 0)
        return true;
    if (file.empty())
        throw UsageError("FILE is an empty name: give a file, or - for standard input");
    return false;
}

void add_column_options(CLI::App* cmd, ColumnChoice& choice)
{
    cmd->add_option("--time", choice.time, "the column of times: a header name or a 1-based number");
    cmd->add_option("--state", choice.state,
                    "the column of states, a name or number (F/S; 1 = failure, but 1 = suspension\n"
                    "when the header calls it censored, censor, suspended or suspension)");
    cmd->add_option("--count", choice.count, "the column of unit counts for grouped data: a name or number");
}

struct FitOptions {
    std::string file;
    std::string dist = "all";
    std::string rr = "x";
    std::string plot;
    bool json = false;
    ColumnChoice columns;
    const CLI::Option* file_option = nullptr;
};

std::string run_fit(const FitOptions& o)
{
    std::string source;
    FileId input;
    LifeData data;
    if (use_builtin(o.file_option, o.file)) {
        if (o.columns.any())
            throw UsageError("--time, --state and --count choose the columns of a FILE");
        source = bearings_description;
        data = parse_life_data(bearings_csv);
    } else {
        source = o.file == "-" ? "standard input" : o.file;
        std::string text = read_input(o.file, input);
        data = parse_life_data(text, o.columns);
    }
    if (data.failures < 2)
        throw DataError("the sample has " + std::to_string(data.failures) +
                        (data.failures == 1 ? " failure" : " failures") +
                        ": a rank-regression fit needs at least two, so no fit is possible");
    check_memory(data.failures + data.suspensions, !o.plot.empty(), o.json);

    FitReport report;
    report.source = source;
    report.layout = data.layout;
    report.failures = data.failures;
    report.suspensions = data.suspensions;
    report.regression = o.rr == "y" ? Regression::on_y : Regression::on_x;
    std::vector<double> sample = library_sample(data);

    std::vector<Distribution> wanted;
    if (o.dist == "all")
        wanted = {Distribution::weibull, Distribution::normal, Distribution::lognormal};
    else if (o.dist == "weibull")
        wanted = {Distribution::weibull};
    else if (o.dist == "normal")
        wanted = {Distribution::normal};
    else
        wanted = {Distribution::lognormal};
    for (Distribution d : wanted)
        report.fits.push_back(fit_sample(sample, d, report.regression));
    std::stable_sort(report.fits.begin(), report.fits.end(), [](const Fit& a, const Fit& b) {
        if (a.usable != b.usable)
            return a.usable;
        return a.usable && a.r > b.r;
    });
    if (!report.fits.front().usable)
        throw DataError(std::string("no ") + (wanted.size() > 1 ? "distribution" : title_of(wanted.front())) +
                        " fit: " + report.fits.front().problem);

    if (!o.plot.empty() || o.json) {
        PlotPoints ranked = median_rank_points(sample);
        if (o.json)
            report.points = plotted_points(sample, ranked);
        if (!o.plot.empty()) {
            PlotContext context{source,
                                report.regression == Regression::on_x ? "rank regression on X" : "rank regression on Y",
                                data.failures, data.suspensions};
            write_plot(o.plot, probability_plot_svg(report.fits, ranked, context), input);
        }
    }
    std::string out = o.json ? fit_json(report) : fit_table(report);
    if (!o.plot.empty() && !o.json)
        out += "\nProbability plot written to " + o.plot + "\n";
    return out;
}

struct GrowthOptions {
    std::string file;
    std::string method = "crow";
    bool intervals = false;
    bool grouped = false;
    bool json = false;
    std::string plot;
    std::optional<double> end, at;
    double level = 0.90;
    double significance = 0.10;
    ColumnChoice columns;
    const CLI::Option* file_option = nullptr;
    const CLI::Option* level_option = nullptr;
};

// The analysis library's errors: options outside their range are usage
// errors, the rest are problems with the data.
template <typename F>
auto growth_call(F f) -> decltype(f())
{
    try {
        return f();
    } catch (const dravik3::InvalidArgument& e) {
        throw UsageError(e.what());
    } catch (const dravik3::Error& e) {
        throw DataError(e.what());
    }
}

std::string number_text(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4g", v);
    return buf;
}

GrowthPlot growth_plot(const GrowthReport& r, const std::vector<double>& times)
{
    GrowthPlot p;
    p.title = r.source;
    if (r.grouped) {
        p.grouped = true;
        long long cumulative = 0;
        for (const dravik3::GroupedInterval& i : r.grouped->intervals) {
            cumulative += i.observed;
            if (cumulative > 0)
                p.points.push_back({i.end, i.end / static_cast<double>(cumulative), i.observed});
        }
    } else {
        for (std::size_t i = 0; i < times.size(); ++i)
            p.points.push_back({times[i], times[i] / static_cast<double>(i + 1), 1});
    }
    if (r.duane) {
        const double a = r.duane->intercept, b = r.duane->slope;
        p.duane = [a, b](double t) { return std::exp(a + b * std::log(t)); };
        p.duane_label = duane_equation(a, b);
        if (!r.show_crow && b < 1) {
            p.crow_instantaneous = [a, b](double t) { return std::exp(a + b * std::log(t)) / (1 - b); };
            p.crow_label = "Duane";
        }
    }
    double lambda = 0, beta = 0;
    std::string line;
    if (r.grouped) {
        lambda = r.grouped->lambda;
        beta = r.grouped->beta;
        line = "Crow-AMSAA, grouped-data maximum likelihood: \xce\xb2 = " + number_text(beta) +
               ", \xce\xbb = " + number_text(lambda) + "; the chi-square test " +
               (r.grouped->chi_square.passed ? "does not reject" : "rejects") + " the power law (p = " +
               number_text(r.grouped->chi_square.p_value) + ")";
    } else if (r.crow && r.show_crow) {
        const dravik3::CrowAmsaaFit& f = *r.crow;
        lambda = f.lambda;
        beta = f.beta;
        line = std::string("Crow-AMSAA, maximum likelihood, ") + dravik3::name_of(f.termination) +
               "-terminated: \xce\xb2 = " + number_text(beta) + ", \xce\xbb = " + number_text(lambda) +
               "; instantaneous MTBF at " + number_text(f.end) + " = " +
               number_text(f.at_end.instantaneous_mtbf) + " (" + number_text(100 * f.bounds.level) + " % bounds " +
               number_text(f.bounds.instantaneous_mtbf.interval.lower) + " to " +
               number_text(f.bounds.instantaneous_mtbf.interval.upper) + ")";
    }
    if (beta > 0) {
        p.crow_cumulative = [lambda, beta](double t) { return std::pow(t, 1 - beta) / lambda; };
        p.crow_instantaneous = [lambda, beta](double t) { return std::pow(t, 1 - beta) / (lambda * beta); };
        p.crow_label = "Crow-AMSAA";
        p.parameters.push_back(line);
    }
    if (r.duane)
        p.parameters.push_back("Duane line, least squares: slope " + number_text(r.duane->slope) + "; " +
                               std::to_string(r.duane->failures) + " failures");
    return p;
}

std::string run_growth(const GrowthOptions& o)
{
    std::string source;
    FileId input;
    std::string text;
    bool builtin = use_builtin(o.file_option, o.file);
    if (builtin) {
        if (o.columns.any() || o.intervals || o.grouped)
            throw UsageError("--intervals, --grouped, --time, --state and --count describe a FILE");
        source = growth_description;
        text = growth_csv;
    } else {
        source = o.file == "-" ? "standard input" : o.file;
        text = read_input(o.file, input);
    }
    if (o.grouped && o.intervals)
        throw UsageError("--grouped and --intervals are two different forms of input: give one");
    if (o.grouped && o.method != "crow")
        throw UsageError("grouped data are fitted by the Crow-AMSAA grouped likelihood only (--method crow); "
                         "the Duane line needs each failure's time");
    if (o.grouped && o.end)
        throw UsageError("--end does not apply to grouped data: the test ends with the last interval");
    if (o.grouped && o.level_option->count() > 0)
        throw UsageError("--ci does not apply to grouped data: the grouped fit gives no bounds, only its "
                         "chi-square test");

    dravik3::GrowthOptions options;
    options.end = o.end;
    options.at = o.at;
    options.level = o.level;
    options.significance = o.significance;
    GrowthReport report;
    report.source = source;
    report.at = o.at;
    report.show_duane = o.method != "crow";
    report.show_crow = o.method != "duane";
    std::vector<double> times;
    if (o.grouped) {
        GroupedGrowthData data = parse_grouped_growth_data(text, o.columns);
        std::string().swap(text);
        report.grouped = growth_call([&] {
            return dravik3::crow_amsaa_grouped_fit(dravik3::GroupedFailures{data.ends, data.counts}, options);
        });
        report.failures = report.grouped->failures;
        report.last_failure = report.grouped->end;
    } else {
        GrowthData data = parse_growth_data(text, o.intervals, builtin ? ColumnChoice{} : o.columns);
        times = std::move(data.times);
        report.suspensions = data.suspensions;
        report.failures = static_cast<std::int64_t>(times.size());
        report.last_failure = times.back();
        const std::string has = "the sample has " + std::to_string(times.size()) +
                                (times.size() == 1 ? " failure: " : " failures: ");
        if (report.show_crow && times.size() < 3)
            throw DataError(has + "a Crow-AMSAA fit needs at least 3 (--method duane draws the Duane line from 2)");
        if (times.size() < 2)
            throw DataError(has + "a growth fit needs at least two failures");
        if (o.end && !(*o.end >= times.back()))
            throw DataError("--end " + number_text(*o.end) + " lies before the last failure, at " +
                            number_text(times.back()) + ": the test cannot end before a failure it saw");
        if (report.show_crow)
            report.crow = growth_call([&] { return dravik3::crow_amsaa_fit(times, options); });
        // The Duane line is the plot's and the JSON's as well; with the
        // Crow-AMSAA fit alone, a Duane line that cannot be had is left out.
        try {
            report.duane = growth_call([&] { return dravik3::duane_fit(times); });
        } catch (const DataError&) {
            if (report.show_duane)
                throw;
        }
    }
    // A time far from the data can take the fitted values out of range.
    if (o.at) {
        auto finite = [](const dravik3::GrowthAt& a) {
            return std::isfinite(a.cumulative_mtbf) && std::isfinite(a.instantaneous_mtbf) &&
                   std::isfinite(a.intensity) && a.cumulative_mtbf > 0 && a.intensity > 0;
        };
        bool ok = (!report.crow || finite(*report.crow->at)) && (!report.grouped || finite(*report.grouped->at));
        if (report.duane && report.show_duane) {
            double c = report.duane->mtbf_at_unit_time * std::pow(*o.at, report.duane->slope);
            ok = ok && std::isfinite(c) && std::isfinite(c / (1 - report.duane->slope)) && c > 0;
        }
        if (!ok)
            throw DataError("--at " + number_text(*o.at) +
                            ": the fitted MTBF at this time is not a finite positive number (too far from the data)");
    }
    if (!o.plot.empty())
        write_plot(o.plot, growth_plot_svg(growth_plot(report, times)), input);
    std::string out = o.json ? growth_json(report) : growth_table(report);
    if (!o.plot.empty() && !o.json)
        out += "\nDuane plot written to " + o.plot + "\n";
    return out;
}

// --- dist: a table of the distributions -------------------------------------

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
         [](double x, const double* p) { return S::NormalP(x, p[0], p[1]); },
         [](double x, const double* p) { return S::NormalCDF(x, p[0], p[1]); },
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

// The parameters given by name (--shape, --mu, ...), each at most once.
const char* const parameter_options[] = {"--mu", "--sigma", "--rate", "--shape", "--scale"};
constexpr std::size_t parameter_option_count = sizeof parameter_options / sizeof parameter_options[0];

struct DistOptions {
    std::string name, func;
    // The numbers, and named parameters met among them ("--shape 2" or
    // "--shape=2"): every word after NAME is taken as given, so that -inf
    // and -.5 are numbers, not options.
    std::vector<std::string> words;
    std::optional<double> named[parameter_option_count]; // given before NAME
};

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
void read_dist_words(const DistOptions& o, std::vector<double>& values, std::optional<double> (&named)[parameter_option_count])
{
    for (std::size_t k = 0; k < parameter_option_count; ++k)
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
        while (k < parameter_option_count && option != parameter_options[k])
            ++k;
        if (k == parameter_option_count)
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

void require(bool condition, const std::string& message)
{
    if (!condition)
        throw DataError(message);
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
    std::optional<double> named[parameter_option_count];
    read_dist_words(o, v, named);
    bool any_named = false;
    for (std::size_t k = 0; k < parameter_option_count; ++k) {
        if (!named[k])
            continue;
        any_named = true;
        bool known = std::any_of(d.parameters.begin(), d.parameters.end(),
                                 [&](const DistParameter& p) { return std::strcmp(p.option, parameter_options[k]) == 0; });
        if (!known) {
            std::string options;
            for (const DistParameter& p : d.parameters)
                options += (options.empty() ? "" : " and ") + std::string(p.option);
            throw UsageError(std::string(parameter_options[k]) + " is not a parameter of the " + d.name +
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
            while (std::strcmp(parameter_options[k], p.option) != 0)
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

// Flushes standard output and checks that everything reached it: lost
// output is a failure (status 1), never a silent success.
int finish(int status)
{
    errno = 0;
    std::cout.flush();
    bool lost = !std::cout.good();
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0)
        lost = true;
    if (lost) {
        int error = errno;
        std::cerr << "dravik3: cannot write to standard output"
                  << (error != 0 ? std::string(": ") + std::strerror(error) : std::string()) << "\n";
        return 1;
    }
    return status;
}

std::string version_text()
{
    return std::string("dravik3 ") + DRAVIK3_VERSION + " (Dravik3DLL " + DRAVIK3_VERSION + ")";
}

int run(int argc, char** argv)
{
    CLI::App app{"Life-data analysis with the Dravik3DLL reliability library.\n"
                 "Rank-regression fits with probability plots, reliability growth, distribution values.",
                 "dravik3"};
    app.set_version_flag("--version", version_text());
    app.require_subcommand(1);
    app.footer("Exit status: 0 success, 1 a problem with the data or with writing the output (a plot file,\n"
               "standard output), 2 a usage error.");

    FitOptions fit;
    CLI::App* fit_cmd = app.add_subcommand("fit", "Fit life distributions to failure and suspension times");
    fit.file_option = fit_cmd->add_option(
        "FILE", fit.file,
        "CSV file, or - for standard input; without it the built-in ball-bearing sample.\n"
        "Without a header: one column of times (a time <= 0 is a suspension), a time and a\n"
        "state column (F/S, failure/suspension, 1/0), or time, state and count. A header\n"
        "names the columns with known names (time/hours/..., state/status/event/failed with\n"
        "1 = failure, censored/censor/suspended with 1 = suspension, count/n/...); other\n"
        "names need --time/--state/--count. ',' ';' or tab separated, quoted fields as\n"
        "spreadsheets write them; '#' lines are comments.");
    fit_cmd->add_option("--dist", fit.dist, "weibull, normal, lognormal or all (ranked by r)")
        ->check(CLI::IsMember({"weibull", "normal", "lognormal", "all"}))
        ->capture_default_str();
    fit_cmd->add_option("--rr", fit.rr, "rank regression on x (time regressed on the rank axis) or on y")
        ->check(CLI::IsMember({"x", "y"}))
        ->capture_default_str();
    fit_cmd->add_option("--plot", fit.plot, "write a probability plot to this file: SVG, or PNG for a name ending in .png")
        ->check(CLI::Validator([](std::string& v) { return v.empty() ? "the plot file name is empty" : ""; },
                               "FILE.svg"));
    fit_cmd->add_flag("--json", fit.json, "print the results, and every unit with its median rank, as JSON");
    add_column_options(fit_cmd, fit.columns);

    GrowthOptions growth;
    CLI::App* growth_cmd = app.add_subcommand(
        "growth", "Reliability growth: Crow-AMSAA maximum likelihood with bounds and tests, and the Duane line");
    growth.file_option = growth_cmd->add_option(
        "FILE", growth.file,
        "cumulative failure times (or - for standard input), one column or the time column of a\n"
        "file as for fit (suspension rows are left out), in ascending order; a repeated time is a\n"
        "simultaneous failure. Without it a built-in sample");
    growth_cmd->add_option("--method", growth.method, "crow (Crow-AMSAA maximum likelihood), duane (least-squares line) or all")
        ->check(CLI::IsMember({"crow", "duane", "all"}))
        ->capture_default_str();
    growth_cmd->add_flag("--intervals", growth.intervals,
                         "the column holds times between failures (0 after the first: a simultaneous failure)");
    growth_cmd->add_flag("--grouped", growth.grouped,
                         "failures counted per interval: two columns, the end time of each interval (the first\n"
                         "starts at 0) and the failures in it (or a header naming a time and a count column)");
    const CLI::Validator positive_time(
        [](std::string& v) {
            double x = 0;
            try {
                std::size_t used = 0;
                x = std::stod(v, &used);
                if (used != v.size())
                    return std::string("'") + v + "' is not a number";
            } catch (const std::exception&) {
                return std::string("'") + v + "' is not a number";
            }
            return std::isfinite(x) && x > 0 ? std::string() : std::string("a time must be positive and finite, not ") + v;
        },
        "TIME");
    const CLI::Validator open_unit(
        [](std::string& v) {
            double x = 0;
            try {
                std::size_t used = 0;
                x = std::stod(v, &used);
                if (used != v.size())
                    return std::string("'") + v + "' is not a number";
            } catch (const std::exception&) {
                return std::string("'") + v + "' is not a number";
            }
            return x > 0 && x < 1 ? std::string() : std::string("must lie strictly between 0 and 1, not ") + v;
        },
        "(0,1)");
    growth_cmd->add_option("--end", growth.end,
                           "the test ended at this time, at or after the last failure (time-terminated);\n"
                           "without it the test ended at the last failure (failure-terminated)")
        ->check(positive_time);
    growth_cmd->add_option("--at", growth.at, "also give the MTBF and the failure intensity at this time")
        ->check(positive_time);
    growth.level_option = growth_cmd->add_option("--ci", growth.level, "two-sided confidence level of the bounds")
        ->check(open_unit)
        ->capture_default_str();
    growth_cmd->add_option("--significance", growth.significance,
                           "of the goodness-of-fit and trend tests: 0.2, 0.15, 0.1, 0.05 or 0.01 (the tabulated\n"
                           "Cramer-von Mises values; any value in (0,1) for --grouped)")
        ->check(open_unit)
        ->capture_default_str();
    growth_cmd->add_option("--plot", growth.plot,
                           "write the Duane plot (cumulative MTBF, Duane line, Crow-AMSAA curves) to this file:\n"
                           "SVG, or PNG for a name ending in .png")
        ->check(CLI::Validator([](std::string& v) { return v.empty() ? "the plot file name is empty" : ""; },
                               "FILE.svg"));
    growth_cmd->add_flag("--json", growth.json, "print the results as one JSON object");
    add_column_options(growth_cmd, growth.columns);

    DistOptions dist;
    CLI::App* dist_cmd = app.add_subcommand(
        "dist", "Evaluate a distribution: dist NAME FUNC X [parameters]\n"
                "  (Weibull: SHAPE first, then SCALE, e.g. dist weibull cdf 100 2 1000; fit prints scale first)\n"
                "  or with named parameters, in any order: dist weibull cdf 100 --scale 1000 --shape 2");
    dist_cmd->add_option("NAME", dist.name, "normal (MU SIGMA), lognormal (MU SIGMA of ln x), exponential (RATE), "
                                            "weibull (SHAPE then SCALE)")
        ->required()
        ->check(CLI::IsMember(distribution_names()));
    dist_cmd->add_option("FUNC", dist.func, "pdf, cdf, inv (inverse cdf of the probability X), or mean (Weibull)")
        ->required()
        ->check(CLI::IsMember({"pdf", "cdf", "inv", "mean"}));
    dist_cmd->add_option("VALUES", dist.words,
                         "X, then the parameters in order; or X alone with the parameters named, anywhere:\n"
                         "--mu, --sigma (normal, log-normal), --rate (exponential), --shape, --scale (Weibull)");
    const char* parameter_help[parameter_option_count] = {
        "normal or log-normal MU (of ln x)", "normal or log-normal SIGMA (of ln x)", "exponential RATE",
        "Weibull SHAPE", "Weibull SCALE"};
    for (std::size_t k = 0; k < parameter_option_count; ++k)
        dist_cmd->add_option(parameter_options[k], dist.named[k], parameter_help[k]);
    dist_cmd->positionals_at_end();

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return finish(app.exit(e));
    } catch (const CLI::CallForAllHelp& e) {
        return finish(app.exit(e));
    } catch (const CLI::CallForVersion& e) {
        return finish(app.exit(e));
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return 2;
    }

    try {
        std::string out = *fit_cmd ? run_fit(fit) : *growth_cmd ? run_growth(growth) : run_dist(dist);
        std::fwrite(out.data(), 1, out.size(), stdout);
        return finish(0);
    } catch (const UsageError& e) {
        std::cerr << "dravik3: " << e.what() << "\n";
        return 2;
    } catch (const DataError& e) {
        std::cerr << "dravik3: " << e.what() << "\n";
        return 1;
    } catch (int) {
        std::cerr << "dravik3: the library reported a domain error\n";
        return 1;
    } catch (const std::bad_alloc&) {
        std::cerr << "dravik3: not enough memory\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "dravik3: " << e.what() << "\n";
        return 1;
    }
}

} // namespace

int main(int argc, char** argv)
{
    keep_freed_memory();
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "dravik3: " << e.what() << "\n";
    } catch (...) {
        std::cerr << "dravik3: unexpected failure\n";
    }
    return 1;
}
