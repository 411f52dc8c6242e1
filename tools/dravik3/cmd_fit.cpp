// dravik3 fit: life distributions fitted to failure and suspension times,
// one or more samples. The options checked and turned into the analysis
// library's (settings_of); each FILE read, checked for what its method
// needs and fitted, its models ranked (fit_one); the table or JSON report,
// and the probability plot of every sample.
#include "cmd_fit.h"

#include "command_common.h"
#include "files.h"
#include "fit_report.h"
#include "fitting.h"
#include "output.h"
#include "plot.h"
#include "plot_model.h"
#include "samples.h"
#include "tool_errors.h"

#include <dravik3/error.h>
#include <dravik3/fit.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <utility>

namespace dravik3_tool {
namespace {

std::string megabytes(std::uint64_t bytes)
{
    return std::to_string((bytes + (1U << 20) - 1) >> 20) + " MB";
}

// Refuses an analysis whose arrays would not fit, before taking them.
void check_memory(std::int64_t units, bool plot, bool json)
{
    // Per unit at most: the tool's sorted key (8 bytes) and the analysis
    // library's observation (32), then the larger of what the fits add: for
    // rank regression the sample (8) and one fit's two rank arrays (16), for
    // maximum likelihood one model family's groups of transformed times
    // (48). For a plot or the JSON points, the plotted times and ranks and
    // the ranking's own arrays; for the JSON, its points and their text.
    const std::uint64_t per_unit = 8 + 32 + 48 + (plot || json ? 16 + 24 : 0) + (json ? 24 + 80 : 0);
    std::uint64_t need = static_cast<std::uint64_t>(units) * per_unit;
    std::uint64_t limit = memory_limit();
    if (need > limit)
        throw DataError("the analysis of " + std::to_string(units) + " units needs about " + megabytes(need) +
                        " of memory, more than the " + megabytes(limit) + " this process may use");
}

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
    // An option that would change nothing is refused, as --bounds is above.
    if (mle && o.rr_option->count() > 0)
        throw UsageError("--rr chooses the regression of a rank-regression fit: it does nothing with --method mle");
    if (!mle && o.sides_option->count() > 0 && o.ci_option->count() == 0)
        throw UsageError("--sides chooses the side of the bounds: rank regression has bounds only as the plot's "
                         "band, drawn with --ci (or give --method mle)");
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

// "... the first failure (0.3348464397) ..." from a fit on times scaled by
// 2^-exponent, with the time multiplied back by 2^exponent.
std::string unscaled_first_failure(const std::string& problem, int exponent)
{
    const std::string mark = "the first failure (";
    std::size_t at = problem.find(mark);
    if (at == std::string::npos)
        return problem;
    std::size_t start = at + mark.size();
    std::size_t end = problem.find(')', start);
    if (end == std::string::npos)
        return problem;
    char* stop = nullptr;
    std::string quoted = problem.substr(start, end - start);
    double t = std::strtod(quoted.c_str(), &stop);
    if (stop != quoted.c_str() + quoted.size() || !std::isfinite(t))
        return problem;
    char buf[40];
    // The quoted time has 10 digits, rounded: 9 are shown.
    std::snprintf(buf, sizeof buf, "%.9g", std::ldexp(t, exponent));
    return problem.substr(0, start) + buf + problem.substr(end);
}

// "no Weibull fit: ", or "no distribution fit: " when several models were
// asked for: the start of the message when no fit could be had.
std::string no_fit(const FitChoice& choice)
{
    return "no " + (choice.models.size() > 1 ? std::string("distribution") : title_of(choice.models.front())) +
           " fit: ";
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
        try {
            data = parse_life_data(text, o.columns);
        } catch (const DataError& e) {
            // The reader's messages give the line and column: the file too.
            throw DataError(report.source + ": " + e.what());
        }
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
    FitChoice fitted_choice = choice;
    std::vector<dravik3::Model> degenerate;
    const char* const no_spread =
        "the fit is degenerate (the failures are all at one time, to 12 significant digits, so they do not spread out)";
    if (data.censored_failures == 0 && exact >= 2) {
        // Failures all at one time have no spread; rounding in the fits
        // would otherwise show a tiny deviation with a meaningless r. Times
        // a few units in the last place apart count as one time: their
        // relative spread is below 1e-12, far above the fits' rounding and
        // far below any real measurement's resolution.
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
        if (!(high - low > 1e-12 * high)) {
            // The exponential likelihood needs no spread: its rate is the
            // failures over the total time. The other models are listed as
            // not fitted.
            bool exponential = !rr && std::find(choice.models.begin(), choice.models.end(),
                                                dravik3::Model::exponential) != choice.models.end();
            if (!exponential)
                throw DataError(where + no_fit(choice) + no_spread);
            for (dravik3::Model m : choice.models)
                if (m != dravik3::Model::exponential)
                    degenerate.push_back(m);
            fitted_choice.models = {dravik3::Model::exponential};
        }
    }
    check_memory(data.failures + data.suspensions, !o.plot.empty(), o.json);

    report.layout = data.layout;
    report.failures = data.failures;
    report.suspensions = data.suspensions;
    report.censored_failures = data.censored_failures;
    for (LifeKey k : data.keys)
        report.zero_suspensions += !failed_of(k) && time_of(k) == 0 ? 1 : 0;
    for (const LifeGroup& g : data.groups)
        report.zero_suspensions += !failed_of(g.key) && time_of(g.key) == 0 ? g.count : 0;
    for (const IntervalGroup& g : data.intervals)
        report.zero_suspensions += g.lower == 0 && !std::isfinite(g.upper) ? g.count : 0;
    dravik3::LifeData life = analysis_data(data);
    // The JSON report lists every unit with its median rank.
    std::vector<double> sample;
    if (o.json && data.intervals.empty())
        sample = library_sample(data);
    else if (o.json)
        report.intervals = data.intervals;
    data = LifeData{};
    try {
        report.set = fit_models(std::move(life), fitted_choice);
        for (dravik3::Model m : degenerate) {
            dravik3::Ranked r;
            r.model = m;
            r.usable = false;
            r.problem = no_spread;
            report.set.ranked.push_back(r);
            report.set.fitted.emplace_back();
        }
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
    // The fits ran on rescaled times: a time quoted in a fit's problem is
    // given back in the data's units.
    if (report.set.exponent != 0)
        for (dravik3::Ranked& r : report.set.ranked)
            r.problem = unscaled_first_failure(r.problem, report.set.exponent);
    if (!report.set.ranked.front().usable)
        throw DataError(where + no_fit(choice) + report.set.ranked.front().problem);
    return report;
}

} // namespace

Command add_fit_command(CLI::App& app)
{
    auto options = std::make_shared<FitOptions>();
    FitOptions& o = *options;
    CLI::App* fit_cmd = app.add_subcommand("fit", "Fit life distributions to failure and suspension times");
    o.file_option = fit_cmd->add_option(
        "FILE", o.files,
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
    fit_cmd->add_option("--method", o.method, "rr: rank regression (median ranks, least squares); mle: maximum likelihood")
        ->check(CLI::IsMember({"rr", "mle"}))
        ->capture_default_str();
    fit_cmd->add_option("--dist", o.dist, "weibull, weibull3, exponential, normal, lognormal, or all (ranked by --rank-by)")
        ->check(CLI::IsMember({"weibull", "weibull3", "exponential", "normal", "lognormal", "all"}))
        ->capture_default_str();
    o.rr_option = fit_cmd->add_option("--rr", o.rr, "rank regression on x (time regressed on the rank axis) or on y")
        ->check(CLI::IsMember({"x", "y"}))
        ->capture_default_str();
    o.ci_option = fit_cmd->add_option(
        "--ci", o.ci,
        "confidence level of the bounds, e.g. 0.9; mle fits always show bounds (at 0.9 without\n"
        "--ci); with --ci the plot draws the bands (beta-binomial ones for rank regression)");
    o.bounds_option = fit_cmd->add_option("--bounds", o.bounds, "mle bounds: fisher (Fisher matrix) or lr (likelihood ratio)")
                          ->check(CLI::IsMember({"fisher", "lr"}))
                          ->capture_default_str();
    o.sides_option = fit_cmd->add_option("--sides", o.sides, "two-sided bounds, or one-sided lower or upper ones")
                         ->check(CLI::IsMember({"two", "lower", "upper"}))
                         ->capture_default_str();
    fit_cmd->add_option("--b", o.b_text, "B lives to show, in percent, e.g. 1,10,50")->capture_default_str();
    fit_cmd->add_option("--rank-by", o.rank_by, "order of --dist all: r (default for rr), loglik, aicc (default for mle), bic or ad")
        ->check(CLI::IsMember({"r", "loglik", "aicc", "bic", "ad"}));
    fit_cmd->add_flag("--km", o.km, "print the Kaplan-Meier estimate with Greenwood bounds, and draw it on the plot");
    fit_cmd->add_option("--plot", o.plot, "write a probability plot to this file: SVG, or PNG for a name ending in .png")
        ->check(plot_file_name());
    fit_cmd->add_flag("--json", o.json, "print the results, and every unit with its median rank, as JSON");
    add_column_options(fit_cmd, o.columns);
    fit_cmd->add_option("--lower", o.columns.lower, "the column of lower times of interval rows: a name or number");
    fit_cmd->add_option("--upper", o.columns.upper, "the column of upper times of interval rows: a name or number");
    return Command{fit_cmd, [options] { return run_fit(*options); }};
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
    if (!o.plot.empty() && !o.json) {
        out += "\nProbability plot written to " + o.plot + "\n";
        // Each paper shows its best-ranked fit; say which are not drawn.
        std::string left = fits_not_drawn(reports);
        if (!left.empty())
            out += "(each paper shows its best-ranked fit; not drawn: " + left + ")\n";
    }
    return out;
}

} // namespace dravik3_tool
