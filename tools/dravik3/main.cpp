// dravik3: life-data analysis from the command line, on the Dravik3DLL
// library. Subcommands: fit (rank-regression fits and probability plots),
// growth (Duane / Crow-AMSAA growth fit and plot), dist (distribution values).
//
// Exit status: 0 on success, 1 for a problem with the data or with writing
// the output, 2 for a usage error.
#include "analysis.h"
#include "files.h"
#include "life_data.h"
#include "output.h"
#include "plot.h"
#include "png.h"
#include "samples.h"

#include <Dravik3DLL.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>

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
    bool intervals = false;
    bool json = false;
    std::string plot;
    ColumnChoice columns;
    const CLI::Option* file_option = nullptr;
};

std::string run_growth(const GrowthOptions& o)
{
    std::string source;
    FileId input;
    GrowthData data;
    if (use_builtin(o.file_option, o.file)) {
        if (o.columns.any() || o.intervals)
            throw UsageError("--intervals, --time, --state and --count describe a FILE");
        source = growth_description;
        data = parse_growth_data(growth_csv, false);
    } else {
        source = o.file == "-" ? "standard input" : o.file;
        std::string text = read_input(o.file, input);
        data = parse_growth_data(text, o.intervals, o.columns);
    }
    Growth growth = fit_growth(data.intervals);
    if (!o.plot.empty())
        write_plot(o.plot, duane_plot_svg(growth, source), input);
    std::string out = o.json ? growth_json(growth, source, data.suspensions)
                             : growth_table(growth, source, data.suspensions);
    if (!o.plot.empty() && !o.json)
        out += "\nDuane plot written to " + o.plot + "\n";
    return out;
}

struct DistOptions {
    std::string name, func;
    std::vector<double> values;
};

void require(bool condition, const std::string& message)
{
    if (!condition)
        throw DataError(message);
}

std::string run_dist(const DistOptions& o)
{
    const std::string& name = o.name;
    const std::string& f = o.func;
    const std::vector<double>& v = o.values;
    bool mean = f == "mean";
    if (mean && name != "weibull")
        throw UsageError("'mean' is offered for the Weibull distribution only");
    std::size_t parameters = name == "exponential" ? 1 : 2;
    std::size_t expected = parameters + (mean ? 0 : 1);
    if (v.size() != expected) {
        std::map<std::string, std::string> usage = {
            {"normal", "X MU SIGMA"}, {"lognormal", "X MU SIGMA"}, {"exponential", "X RATE"},
            {"weibull", mean ? "SHAPE SCALE" : "X SHAPE SCALE"}};
        throw UsageError("dist " + name + " " + f + " takes " + usage[name] + " (" + std::to_string(expected) +
                         " numbers), not " + std::to_string(v.size()));
    }
    for (double x : v)
        require(std::isfinite(x), "every number must be finite");
    double result = 0;
    double x = mean ? 0 : v[0];
    const double* p = v.data() + (mean ? 0 : 1);
    bool inverse = f == "inv";
    if (inverse && (name == "normal" || name == "lognormal"))
        require(x > 0 && x < 1, "a probability must lie strictly between 0 and 1");
    else if (inverse)
        require(x >= 0 && x < 1, "a probability must lie in [0, 1)");
    if (name == "normal" || name == "lognormal") {
        require(p[1] > 0, "sigma must be positive");
        if (name == "lognormal" && !inverse)
            require(x >= 0, "a log-normal value must not be negative");
    } else if (name == "exponential") {
        require(p[0] > 0, "the rate must be positive");
        if (!inverse)
            require(x >= 0, "an exponential value must not be negative");
    } else {
        require(p[0] > 0 && p[1] > 0, "shape and scale must be positive");
        if (!inverse && !mean)
            require(x >= 0, "a Weibull value must not be negative");
    }
    if (name == "normal")
        result = f == "pdf" ? Dravik3StatFuncs::NormalP(x, p[0], p[1])
                 : f == "cdf" ? Dravik3StatFuncs::NormalCDF(x, p[0], p[1])
                              : Dravik3StatFuncs::NormalInvCDF(x, p[0], p[1]);
    else if (name == "lognormal")
        result = f == "pdf" ? Dravik3StatFuncs::LogNormalP(x, p[0], p[1])
                 : f == "cdf" ? Dravik3StatFuncs::LogNormalCDF(x, p[0], p[1])
                              : Dravik3StatFuncs::LogNormalInvCDF(x, p[0], p[1]);
    else if (name == "exponential")
        result = f == "pdf" ? Dravik3StatFuncs::ExpP(x, p[0])
                 : f == "cdf" ? Dravik3StatFuncs::ExpCDF(x, p[0])
                              : Dravik3StatFuncs::ExpInvCDF(x, p[0]);
    else
        result = mean ? Dravik3StatFuncs::WeibullMean(p[1], p[0])
                 : f == "pdf" ? Dravik3StatFuncs::WeibullP(x, p[0], p[1])
                 : f == "cdf" ? Dravik3StatFuncs::WeibullCDF(x, p[0], p[1])
                              : Dravik3StatFuncs::WeibullInvCDF(x, p[0], p[1]);
    if (!std::isfinite(result) && name == "lognormal" && f == "pdf" && x > 0) {
        // The density is scale-equivariant: f(x; mu, sigma) = f(1; mu - ln x, sigma) / x.
        // Evaluated at 1, the library does not meet the overflow of 1/x.
        result = Dravik3StatFuncs::LogNormalP(1.0, p[0] - std::log(x), p[1]) / x;
    }
    if (!std::isfinite(result))
        throw DataError("the " + f + " of this " + name + " distribution at these values is not a finite number");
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
    CLI::App* growth_cmd = app.add_subcommand("growth", "Duane / Crow-AMSAA reliability growth fit");
    growth.file_option = growth_cmd->add_option(
        "FILE", growth.file,
        "cumulative failure times (or - for standard input), one column or the time column of a\n"
        "file as for fit (suspension rows are left out); without it a built-in sample");
    growth_cmd->add_flag("--intervals", growth.intervals, "the column holds times between failures");
    growth_cmd->add_option("--plot", growth.plot, "write the Duane plot to this file: SVG, or PNG for a name ending in .png")
        ->check(CLI::Validator([](std::string& v) { return v.empty() ? "the plot file name is empty" : ""; },
                               "FILE.svg"));
    growth_cmd->add_flag("--json", growth.json, "print the results as one JSON object");
    add_column_options(growth_cmd, growth.columns);

    DistOptions dist;
    CLI::App* dist_cmd = app.add_subcommand(
        "dist", "Evaluate a distribution: dist NAME FUNC X [parameters]\n"
                "  (Weibull: SHAPE first, then SCALE, e.g. dist weibull cdf 100 2 1000; fit prints scale first)");
    dist_cmd->add_option("NAME", dist.name, "normal (MU SIGMA), lognormal (MU SIGMA of ln x), exponential (RATE), "
                                            "weibull (SHAPE then SCALE)")
        ->required()
        ->check(CLI::IsMember({"normal", "lognormal", "exponential", "weibull"}));
    dist_cmd->add_option("FUNC", dist.func, "pdf, cdf, inv (inverse cdf of the probability X), or mean (Weibull)")
        ->required()
        ->check(CLI::IsMember({"pdf", "cdf", "inv", "mean"}));
    dist_cmd->add_option("VALUES", dist.values, "X, then the parameters")->required();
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
