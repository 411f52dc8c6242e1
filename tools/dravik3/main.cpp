// dravik3: life-data analysis from the command line, on the Dravik3DLL
// library. Subcommands: fit (rank-regression fits and probability plots),
// growth (Duane / Crow-AMSAA growth fit and plot), dist (distribution values).
//
// Exit status: 0 on success, 1 for a problem with the data, 2 for a usage error.
#include "analysis.h"
#include "life_data.h"
#include "output.h"
#include "plot.h"
#include "samples.h"

#include <Dravik3DLL.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>

using namespace dravik3_tool;
using Quorvel::Dravik3StatFuncs;

namespace {

// A usage problem found after parsing (exit status 2).
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes a finished document; nothing is left behind if the write fails.
void write_file(const std::string& path, const std::string& content)
{
    std::string temporary = path + ".partial";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
            throw DataError("cannot write '" + path + "'");
        out << content;
        out.close();
        if (!out) {
            std::remove(temporary.c_str());
            throw DataError("cannot write '" + path + "'");
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        throw DataError("cannot write '" + path + "'");
    }
}

struct FitOptions {
    std::string file;
    std::string dist = "all";
    std::string rr = "x";
    std::string plot;
    bool json = false;
};

int run_fit(const FitOptions& o)
{
    std::string source, text;
    if (o.file.empty()) {
        source = bearings_description;
        text = bearings_csv;
    } else {
        source = o.file == "-" ? "standard input" : o.file;
        text = read_input(o.file);
    }
    LifeData data = parse_life_data(text);
    if (data.failures < 2)
        throw DataError("the sample has " + std::to_string(data.failures) +
                        (data.failures == 1 ? " failure" : " failures") +
                        ": a rank-regression fit needs at least two, so no fit is possible");
    std::vector<double> sample = library_sample(data);

    FitReport report;
    report.source = source;
    report.layout = data.layout;
    report.failures = data.failures;
    report.suspensions = data.suspensions;
    report.regression = o.rr == "y" ? Regression::on_y : Regression::on_x;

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

    std::string plot;
    if (!o.plot.empty()) {
        PlotContext context{source, report.regression == Regression::on_x ? "rank regression on X"
                                                                          : "rank regression on Y",
                            data.failures, data.suspensions};
        plot = probability_plot_svg(report.fits, median_rank_points(sample), context);
    }
    if (!o.plot.empty())
        write_file(o.plot, plot);
    std::cout << (o.json ? fit_json(report) : fit_table(report));
    if (!o.plot.empty() && !o.json)
        std::cout << "\nProbability plot written to " << o.plot << "\n";
    return 0;
}

struct GrowthOptions {
    std::string file;
    bool intervals = false;
    bool json = false;
    std::string plot;
};

int run_growth(const GrowthOptions& o)
{
    std::string source, text;
    bool intervals = o.intervals;
    if (o.file.empty()) {
        source = growth_description;
        text = growth_csv;
        intervals = false;
    } else {
        source = o.file == "-" ? "standard input" : o.file;
        text = read_input(o.file);
    }
    Growth growth = fit_growth(parse_growth_data(text, intervals));
    std::string plot = o.plot.empty() ? "" : duane_plot_svg(growth, source);
    if (!o.plot.empty())
        write_file(o.plot, plot);
    std::cout << (o.json ? growth_json(growth, source) : growth_table(growth, source));
    if (!o.plot.empty() && !o.json)
        std::cout << "\nDuane plot written to " << o.plot << "\n";
    return 0;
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

int run_dist(const DistOptions& o)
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
    std::printf("%.15g\n", result);
    return 0;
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
    app.footer("Exit status: 0 success, 1 a problem with the data, 2 a usage error.");

    FitOptions fit;
    CLI::App* fit_cmd = app.add_subcommand("fit", "Fit life distributions to failure and suspension times");
    fit_cmd->add_option("FILE", fit.file,
                        "CSV file, or - for standard input; without it the built-in ball-bearing sample.\n"
                        "One column of times (a time <= 0 is a suspension), or a time and a state column\n"
                        "(F/S, failure/suspension, 1/0), optionally a count column for grouped data;\n"
                        "an optional header; ',' ';' or tab separated; '#' lines are comments.");
    fit_cmd->add_option("--dist", fit.dist, "weibull, normal, lognormal or all (ranked by r)")
        ->check(CLI::IsMember({"weibull", "normal", "lognormal", "all"}))
        ->capture_default_str();
    fit_cmd->add_option("--rr", fit.rr, "rank regression on x (time regressed on the rank axis) or on y")
        ->check(CLI::IsMember({"x", "y"}))
        ->capture_default_str();
    fit_cmd->add_option("--plot", fit.plot, "write a probability plot to this SVG file");
    fit_cmd->add_flag("--json", fit.json, "print the results as one JSON object");

    GrowthOptions growth;
    CLI::App* growth_cmd = app.add_subcommand("growth", "Duane / Crow-AMSAA reliability growth fit");
    growth_cmd->add_option("FILE", growth.file,
                           "one column of cumulative failure times (or - for standard input); without it a "
                           "built-in sample");
    growth_cmd->add_flag("--intervals", growth.intervals, "the column holds times between failures");
    growth_cmd->add_option("--plot", growth.plot, "write the Duane plot to this SVG file");
    growth_cmd->add_flag("--json", growth.json, "print the results as one JSON object");

    DistOptions dist;
    CLI::App* dist_cmd = app.add_subcommand("dist", "Evaluate a distribution: dist NAME FUNC X [parameters]");
    dist_cmd->add_option("NAME", dist.name, "normal (MU SIGMA), lognormal (MU SIGMA of ln x), exponential (RATE), "
                                            "weibull (SHAPE SCALE)")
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
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return 2;
    }

    try {
        if (*fit_cmd)
            return run_fit(fit);
        if (*growth_cmd)
            return run_growth(growth);
        return run_dist(dist);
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
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "dravik3: " << e.what() << "\n";
    } catch (...) {
        std::cerr << "dravik3: unexpected failure\n";
    }
    return 1;
}
