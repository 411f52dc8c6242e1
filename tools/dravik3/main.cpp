// dravik3: life-data analysis from the command line, on the Dravik3DLL
// library and its analysis library. Subcommands: fit (rank-regression and
// likelihood fits with bounds, probability plots),
// growth (Duane / Crow-AMSAA growth fit and plot), dist (distribution values).
//
// Exit status: 0 on success, 1 for a problem with the data or with writing
// the output, 2 for a usage error.
#include "analysis.h"
#include "files.h"
#include "fit_report.h"
#include "fitting.h"
#include "life_data.h"
#include "output.h"
#include "plot.h"
#include "png.h"
#include "samples.h"

#include <Dravik3DLL.h>
#include <dravik3/error.h>
#include <dravik3/fit.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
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
    // The analysis library's data set and its rank-regression copy add
    // an observation (32 bytes) and an ordered entry with its index and
    // value (32 bytes) per unit at most.
    const std::uint64_t per_unit = 8 + 24 + 64 + (plot || json ? 16 + 24 : 0) + (json ? 24 + 80 : 0);
    std::uint64_t need = static_cast<std::uint64_t>(units) * per_unit;
    std::uint64_t limit = memory_limit();
    if (need > limit)
        throw DataError("the analysis of " + std::to_string(units) + " units needs about " + megabytes(need) +
                        " of memory, more than the " + megabytes(limit) + " this process may use");
}

// Writes a plot as the extension of its name asks: PNG for ".png" (any
// case), SVG otherwise.
void write_plot(const std::string& path, const std::string& svg, const std::vector<FileId>& input)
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

void write_plot(const std::string& path, const std::string& svg, const FileId& input)
{
    write_plot(path, svg, std::vector<FileId>{input});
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
    std::vector<std::string> files;
    std::string dist = "all";
    std::string method = "rr";
    std::string rr = "x";
    double ci = 0; // 0: not given
    std::string bounds = "fisher";
    std::string sides = "two";
    std::string b_text = "1,10,50";
    std::string rank_by;
    bool km = false;
    std::string plot;
    bool json = false;
    ColumnChoice columns;
    const CLI::Option* file_option = nullptr;
    const CLI::Option* ci_option = nullptr;
    const CLI::Option* bounds_option = nullptr;
    const CLI::Option* sides_option = nullptr;
};

dravik3::Criterion criterion_from(const std::string& name)
{
    if (name == "r")
        return dravik3::Criterion::r;
    if (name == "loglik")
        return dravik3::Criterion::loglik;
    if (name == "aicc")
        return dravik3::Criterion::aicc;
    if (name == "bic")
        return dravik3::Criterion::bic;
    return dravik3::Criterion::anderson_darling;
}

// The command line's choices as the analysis library's options; a
// combination that makes no sense is a usage error.
ReportSettings settings_of(const FitOptions& o, FitChoice& choice)
{
    ReportSettings s;
    dravik3::FitOptions& f = s.options;
    f.method = o.method == "mle" ? dravik3::Method::likelihood : dravik3::Method::rank_regression;
    f.regression = o.rr == "y" ? dravik3::Regression::on_y : dravik3::Regression::on_x;
    bool mle = f.method == dravik3::Method::likelihood;
    if (o.ci_option->count() > 0 && !(o.ci > 0 && o.ci < 1))
        throw UsageError("--ci: the confidence level must lie strictly between 0 and 1, e.g. 0.9");
    if (!mle && (o.bounds_option->count() > 0))
        throw UsageError("--bounds chooses the bounds of a likelihood fit: give --method mle (rank regression's "
                         "bands on the plot are beta-binomial)");
    // Likelihood fits always carry their bounds, at 90 % unless --ci says
    // otherwise; rank regression has none on its parameters and draws its
    // beta-binomial band only when --ci is given.
    f.level = o.ci_option->count() > 0 ? o.ci : 0.90;
    f.bounds = o.bounds == "lr" ? dravik3::BoundType::likelihood_ratio : dravik3::BoundType::fisher;
    f.sides = o.sides == "lower" ? dravik3::Sides::lower : o.sides == "upper" ? dravik3::Sides::upper
                                                                             : dravik3::Sides::two_sided;
    if (f.sides != dravik3::Sides::two_sided && !(f.level > 0.5))
        throw UsageError("--sides " + o.sides + ": a one-sided bound needs a level above 0.5");
    f.b_percent.clear();
    std::size_t start = 0;
    while (start <= o.b_text.size()) {
        std::size_t end = std::min(o.b_text.find(',', start), o.b_text.size());
        std::string item = o.b_text.substr(start, end - start);
        char* stop = nullptr;
        double b = std::strtod(item.c_str(), &stop);
        if (item.empty() || stop != item.c_str() + item.size())
            throw UsageError("--b " + o.b_text + ": '" + item + "' is not a number (give percentages, e.g. 1,10,50)");
        if (!(b > 0 && b < 100))
            throw UsageError("--b: a B life is at a percentage strictly between 0 and 100, not " + item);
        f.b_percent.push_back(b);
        start = end + 1;
    }
    f.with_bounds = mle;
    s.bounds = mle;
    s.criterion = o.rank_by.empty() ? dravik3::default_criterion(f.method) : criterion_from(o.rank_by);
    if (mle && s.criterion == dravik3::Criterion::r)
        throw UsageError("--rank-by r ranks rank-regression fits (r is the correlation of their plot): with "
                         "--method mle rank by loglik, aicc, bic or ad");
    choice.options = f;
    choice.criterion = s.criterion;
    if (o.dist == "all")
        choice.models = {dravik3::Model::weibull2, dravik3::Model::weibull3, dravik3::Model::exponential,
                         dravik3::Model::normal, dravik3::Model::lognormal};
    else
        choice.models = {dravik3::model_from_name(o.dist)};
    return s;
}

// The paper a model is drawn on.
Distribution paper_of(dravik3::Model m)
{
    switch (m) {
    case dravik3::Model::weibull2:
    case dravik3::Model::weibull3:
    case dravik3::Model::exponential: return Distribution::weibull;
    case dravik3::Model::normal: return Distribution::normal;
    case dravik3::Model::lognormal: return Distribution::lognormal;
    }
    return Distribution::weibull;
}

std::vector<std::string> legend_lines(const dravik3::Fit& f)
{
    std::vector<std::string> lines;
    auto add = [&](const char* label, double v) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "%s = %.6g", label, v);
        lines.emplace_back(buf);
    };
    for (const dravik3::Estimate& e : f.parameters) {
        const std::string& n = e.name;
        bool lognormal = f.model == dravik3::Model::lognormal;
        if (n == "shape")
            add("\xce\xb2 (shape)", e.value);
        else if (n == "scale")
            add("\xce\xb7 (scale)", e.value);
        else if (n == "location")
            add("\xce\xb3 (location)", e.value);
        else if (n == "rate")
            add("\xce\xbb (rate)", e.value);
        else if (n == "mu")
            add("\xce\xbc (log mean)", e.value);
        else if (n == "sigma")
            add("\xcf\x83 (log std. dev.)", e.value);
        else if (n == "mean" && !lognormal)
            add(f.model == dravik3::Model::normal ? "\xce\xbc (mean)" : "mean", e.value);
        else if (n == "sd" && !lognormal)
            add("\xcf\x83 (std. dev.)", e.value);
    }
    if (f.method == dravik3::Method::rank_regression)
        add("r\xc2\xb2", f.r * f.r);
    else
        add("log-likelihood", f.loglik);
    return lines;
}

// Times for a band: log-spaced over the data's range and a little beyond.
std::vector<double> band_times(const dravik3::LifeData& data)
{
    double low = std::numeric_limits<double>::infinity(), high = 0;
    for (const dravik3::Observation& o : data.observations())
        for (double t : {o.lower, o.upper})
            if (t > 0 && std::isfinite(t)) {
                low = std::min(low, t);
                high = std::max(high, t);
            }
    std::vector<double> times;
    if (!(low <= high))
        return times;
    double a = std::log(low) - 0.7, b = std::log(high) + 0.7;
    const int n = 80;
    for (int i = 0; i <= n; ++i)
        times.push_back(std::exp(a + (b - a) * i / n));
    return times;
}

PlotSample plot_sample(const SampleReport& s, const ReportSettings& settings, bool band, const std::string& name)
{
    PlotSample p;
    p.name = name;
    const dravik3::LifeData& data = s.set.data;
    double unscale = std::ldexp(1.0, s.set.exponent);
    bool ranks = data.right_censored_only() && data.exact_failures() > 0;
    if (ranks)
        for (const dravik3::RankedFailure& f : dravik3::median_ranks(data))
            p.failures.push_back(RankedFailure{f.time * unscale, f.median_rank, f.count});
    else
        // Left- and interval-censored units have no place in the order of
        // median ranks: the failures are not plotted, and the legend says so.
        p.name += " (interval data: fitted line only; " + std::to_string(data.failures()) +
                  " failures not plotted), plotted";
    for (const dravik3::Observation& o : data.observations())
        if (o.censoring == dravik3::Censoring::right && o.lower > 0)
            p.suspensions.push_back(Suspension{o.lower * unscale, o.count});
    std::vector<Distribution> drawn;
    std::vector<double> times = band ? band_times(s.set.data) : std::vector<double>();
    for (double& t : times)
        t *= unscale;
    for (std::size_t i = 0; i < s.set.ranked.size(); ++i) {
        const dravik3::Ranked& r = s.set.ranked[i];
        Distribution d = paper_of(r.model);
        if (!r.usable || std::find(drawn.begin(), drawn.end(), d) != drawn.end())
            continue;
        drawn.push_back(d);
        PlotFit f;
        f.distribution = d;
        dravik3::Fit fit = r.fit;
        f.cdf = [fit](double t) { return fit.cdf(t); };
        bool own_paper = r.model == dravik3::Model::weibull2 || r.model == dravik3::Model::normal ||
                         r.model == dravik3::Model::lognormal;
        f.method = (own_paper ? std::string() : std::string(title_of(r.model)) + ", ") +
                   (fit.method == dravik3::Method::likelihood
                        ? "maximum likelihood"
                        : settings.options.regression == dravik3::Regression::on_x ? "rank regression on X"
                                                                                   : "rank regression on Y");
        f.parameters = legend_lines(fit);
        if (band) {
            // A one-sided band is shaded between the fitted line and its bound.
            bool open_low = settings.options.sides == dravik3::Sides::upper;
            bool open_high = settings.options.sides == dravik3::Sides::lower;
            for (const dravik3::CurvePoint& c : curve_bounds(s.set, i, settings.options, times)) {
                double lower = open_low ? c.unreliability : c.bounds.lower;
                double upper = open_high ? c.unreliability : c.bounds.upper;
                if (std::isfinite(lower) && std::isfinite(upper) && lower > 0 && upper < 1)
                    f.band.push_back(BandPoint{c.time, lower, upper});
            }
            char level[32];
            std::snprintf(level, sizeof level, "%.4g %% ", settings.options.level * 100);
            f.band_label = level;
            f.band_label += open_high ? "one-sided lower " : open_low ? "one-sided upper " : "two-sided ";
            f.band_label += fit.method == dravik3::Method::rank_regression              ? "beta-binomial bounds"
                            : settings.options.bounds == dravik3::BoundType::fisher ? "Fisher bounds"
                                                                                   : "likelihood-ratio bounds";
        }
        p.fits.push_back(f);
    }
    if (s.with_kaplan_meier)
        for (const dravik3::KaplanMeierStep& k : s.kaplan_meier)
            p.kaplan_meier.push_back(
                KaplanMeierStep{k.time * unscale, 1 - k.reliability, 1 - k.bounds.upper, 1 - k.bounds.lower});
    return p;
}

// One FILE (or the built-in sample) read, fitted and reported.
SampleReport fit_one(const FitOptions& o, const std::string& file, bool builtin, const FitChoice& choice,
                     const ReportSettings& settings, FileId& input)
{
    SampleReport report;
    LifeData data;
    if (builtin) {
        report.source = bearings_description;
        data = parse_life_data(bearings_csv);
    } else {
        report.source = file == "-" ? "standard input" : file;
        std::string text = read_input(file, input);
        data = parse_life_data(text, o.columns);
    }
    bool rr = settings.options.method == dravik3::Method::rank_regression;
    std::string where = builtin ? "" : report.source + ": ";
    if (rr && !data.intervals.empty()) {
        bool censored = std::any_of(data.intervals.begin(), data.intervals.end(), [](const IntervalGroup& g) {
            return std::isfinite(g.upper) && g.lower < g.upper;
        });
        if (censored)
            throw DataError(where + "the data hold " + std::to_string(data.censored_failures) +
                            " left- or interval-censored units, which rank regression cannot place on the plot: "
                            "fit them with --method mle");
    }
    std::int64_t exact = data.failures - data.censored_failures;
    if (rr && exact < 2)
        throw DataError(where + "the sample has " + std::to_string(exact) + (exact == 1 ? " failure" : " failures") +
                        ": a rank-regression fit needs at least two, so no fit is possible");
    if (!rr && data.failures == 0)
        throw DataError(where + "the sample has no failures (every unit is suspended): no fit is possible");
    if (data.censored_failures == 0 && exact >= 2) {
        // Failures all at one time have no spread; rounding in the fits
        // would otherwise show a tiny deviation with a meaningless r.
        double low = std::numeric_limits<double>::infinity(), high = -low;
        auto see = [&](double t, bool failed) {
            if (failed) {
                low = std::min(low, t);
                high = std::max(high, t);
            }
        };
        for (LifeKey k : data.keys)
            see(time_of(k), failed_of(k));
        for (const LifeGroup& g : data.groups)
            see(time_of(g.key), failed_of(g.key));
        for (const IntervalGroup& g : data.intervals)
            see(g.lower, std::isfinite(g.upper));
        if (!(low < high))
            throw DataError(where + "no " +
                            (choice.models.size() > 1 ? std::string("distribution") : title_of(choice.models.front())) +
                            " fit: the fit is degenerate (the failures are all at one time, so they do not spread out)");
    }
    check_memory(data.failures + data.suspensions, !o.plot.empty(), o.json);

    report.layout = data.layout;
    report.failures = data.failures;
    report.suspensions = data.suspensions;
    report.censored_failures = data.censored_failures;
    dravik3::LifeData life = analysis_data(data);
    // The JSON report lists every unit with its median rank.
    std::vector<double> sample;
    if (o.json && data.intervals.empty())
        sample = library_sample(data);
    else if (o.json)
        report.intervals = data.intervals;
    data = LifeData{};
    try {
        report.set = fit_models(life, choice);
        if (o.json && !sample.empty())
            report.points = plotted_points(sample, median_rank_points(sample));
        if (o.km) {
            if (!report.set.data.right_censored_only())
                throw DataError(where + "--km: the Kaplan-Meier estimate takes exact failures and suspensions "
                                        "only, not left- or interval-censored units");
            report.with_kaplan_meier = true;
            report.kaplan_meier = dravik3::kaplan_meier(report.set.data, settings.options.level);
            double unscale = std::ldexp(1.0, report.set.exponent);
            for (dravik3::KaplanMeierStep& k : report.kaplan_meier)
                k.time *= unscale;
        }
    } catch (const dravik3::InvalidArgument& e) {
        throw UsageError(e.what());
    } catch (const dravik3::Error& e) {
        throw DataError(where + e.what());
    }
    if (!report.set.ranked.front().usable)
        throw DataError(where + "no " +
                        (choice.models.size() > 1 ? std::string("distribution") : title_of(choice.models.front())) +
                        " fit: " + report.set.ranked.front().problem);
    return report;
}

std::string run_fit(const FitOptions& o)
{
    FitChoice choice;
    ReportSettings settings = settings_of(o, choice);
    bool builtin = use_builtin(o.file_option, o.files.empty() ? std::string() : o.files.front());
    if (builtin && o.columns.any())
        throw UsageError("--time, --state, --count, --lower and --upper choose the columns of a FILE");
    for (const std::string& f : o.files)
        if (f.empty())
            throw UsageError("FILE is an empty name: give a file, or - for standard input");
    if (std::count(o.files.begin(), o.files.end(), std::string("-")) > 1)
        throw UsageError("standard input (-) can be read only once");

    std::vector<SampleReport> reports;
    std::vector<FileId> inputs;
    std::vector<std::string> names = builtin ? std::vector<std::string>{""} : o.files;
    for (const std::string& file : names) {
        FileId input;
        reports.push_back(fit_one(o, file, builtin, choice, settings, input));
        inputs.push_back(input);
    }
    if (!o.plot.empty()) {
        bool band = o.ci_option->count() > 0;
        std::vector<PlotSample> samples;
        for (std::size_t i = 0; i < reports.size(); ++i) {
            std::string name = reports.size() == 1 ? std::string("Failures") : reports[i].source;
            try {
                samples.push_back(plot_sample(reports[i], settings, band, name));
            } catch (const dravik3::Error& e) {
                throw DataError("cannot draw the bounds of the plot: " + std::string(e.what()));
            }
        }
        PlotOptions options;
        options.title = reports.size() == 1 ? reports.front().source : std::to_string(reports.size()) + " samples";
        std::string svg = probability_plot_svg(samples, options);
        write_plot(o.plot, svg, inputs);
    }
    std::string out = o.json ? fit_json(reports, settings) : fit_table(reports, settings);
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
                 "Life-distribution fits by rank regression or maximum likelihood, with bounds and\n"
                 "probability plots; reliability growth; distribution values.",
                 "dravik3"};
    app.set_version_flag("--version", version_text());
    app.require_subcommand(1);
    app.footer("Exit status: 0 success, 1 a problem with the data or with writing the output (a plot file,\n"
               "standard output), 2 a usage error.");

    FitOptions fit;
    CLI::App* fit_cmd = app.add_subcommand("fit", "Fit life distributions to failure and suspension times");
    fit.file_option = fit_cmd->add_option(
        "FILE", fit.files,
        "CSV files, or - for standard input; without one the built-in ball-bearing sample;\n"
        "several are fitted one by one and drawn on one plot. Without a header: one column of\n"
        "times (a time <= 0 is a suspension), a time and a state column (F/S,\n"
        "failure/suspension, 1/0), or time, state and count. A header names the columns with\n"
        "known names (time/hours/..., state/status/event/failed with 1 = failure,\n"
        "censored/censor/suspended with 1 = suspension, count/n/...), or gives interval rows\n"
        "with lower/start/from and upper/end/to columns (an empty lower = left-censored, an\n"
        "empty upper = suspended, equal = failed then); other names need --time/--state/--count\n"
        "or --lower/--upper. ',' ';' or tab separated, quoted fields as spreadsheets write\n"
        "them; '#' lines are comments.");
    fit_cmd->add_option("--method", fit.method, "rr: rank regression (median ranks, least squares); mle: maximum likelihood")
        ->check(CLI::IsMember({"rr", "mle"}))
        ->capture_default_str();
    fit_cmd->add_option("--dist", fit.dist, "weibull, weibull3, exponential, normal, lognormal, or all (ranked by --rank-by)")
        ->check(CLI::IsMember({"weibull", "weibull3", "exponential", "normal", "lognormal", "all"}))
        ->capture_default_str();
    fit_cmd->add_option("--rr", fit.rr, "rank regression on x (time regressed on the rank axis) or on y")
        ->check(CLI::IsMember({"x", "y"}))
        ->capture_default_str();
    fit.ci_option = fit_cmd->add_option(
        "--ci", fit.ci,
        "confidence level of the bounds, e.g. 0.9; mle fits always show bounds (at 0.9 without\n"
        "--ci); with --ci the plot draws the bands (beta-binomial ones for rank regression)");
    fit.bounds_option = fit_cmd->add_option("--bounds", fit.bounds, "mle bounds: fisher (Fisher matrix) or lr (likelihood ratio)")
                            ->check(CLI::IsMember({"fisher", "lr"}))
                            ->capture_default_str();
    fit.sides_option = fit_cmd->add_option("--sides", fit.sides, "two-sided bounds, or one-sided lower or upper ones")
                           ->check(CLI::IsMember({"two", "lower", "upper"}))
                           ->capture_default_str();
    fit_cmd->add_option("--b", fit.b_text, "B lives to show, in percent, e.g. 1,10,50")->capture_default_str();
    fit_cmd->add_option("--rank-by", fit.rank_by, "order of --dist all: r (default for rr), loglik, aicc (default for mle), bic or ad")
        ->check(CLI::IsMember({"r", "loglik", "aicc", "bic", "ad"}));
    fit_cmd->add_flag("--km", fit.km, "print the Kaplan-Meier estimate with Greenwood bounds, and draw it on the plot");
    fit_cmd->add_option("--plot", fit.plot, "write a probability plot to this file: SVG, or PNG for a name ending in .png")
        ->check(CLI::Validator([](std::string& v) { return v.empty() ? "the plot file name is empty" : ""; },
                               "FILE.svg"));
    fit_cmd->add_flag("--json", fit.json, "print the results, and every unit with its median rank, as JSON");
    add_column_options(fit_cmd, fit.columns);
    fit_cmd->add_option("--lower", fit.columns.lower, "the column of lower times of interval rows: a name or number");
    fit_cmd->add_option("--upper", fit.columns.upper, "the column of upper times of interval rows: a name or number");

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
