// dravik3 fit: life distributions fitted to failure and suspension times,
// one or more samples. The options checked and turned into the analysis
// library's (settings_of); each FILE read, checked for what its method
// needs and fitted, its models ranked (fit_one); the table or JSON report,
// and the probability plot of every sample.
#include "csv.h"
#include "cmd_fit.h"
#include "cmd_groups.h"
#include "contour_report.h"

#include "command_common.h"
#include "files.h"
#include "fit_modes.h"
#include "fit_report.h"
#include "fitting.h"
#include "input_text.h"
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

// --dist: model names and "all" (the five of all_models()), comma-separated,
// each model once in the order first named.
std::vector<dravik3::Model> models_of(const std::string& list)
{
    std::vector<dravik3::Model> out;
    auto add = [&out](dravik3::Model m) {
        // The linear search keeps the first mention of a model: "weibull,all" puts Weibull first
        // and then adds the rest of the five in the library's order.
        if (std::find(out.begin(), out.end(), m) == out.end())
            out.push_back(m);
    };
    std::size_t from = 0;
    // The comparison includes the end, so a trailing comma yields a last empty item that goes to
    // model_from_name instead of being dropped. After the last item from is size + 1, which ends
    // the loop.
    while (from <= list.size()) {
        const std::size_t comma = std::min(list.find(',', from), list.size());
        const std::string item = list.substr(from, comma - from);
        if (item == "all")
            for (dravik3::Model m : dravik3::all_models())
                add(m);
        else
            add(dravik3::model_from_name(item));
        from = comma + 1;
    }
    return out;
}

// The lists come from the library's table, so the help follows the models the library offers. Each
// name is appended to one of two strings, depending on whether "all" includes it.
std::string model_choice_help()
{
    std::string all, others;
    for (const dravik3::ModelInfo& m : dravik3::models()) {
        std::string& to = m.in_all ? all : others;
        to += (to.empty() ? "" : ", ") + std::string(m.name);
    }
    return "the models to fit and rank (by --rank-by), comma-separated: all (" + all + "), or any of\n" + all +
           ", " + others;
}

// A CLI11 validator: an empty string accepts the value, other text is the error shown. The lists
// are parsed for their exceptions alone, and the results are thrown away.
std::string check_models(const std::string& list)
{
    try {
        if (list.find('=') != std::string::npos) {
            // Whether --mode was given is not known while one option is checked, so pairs are
            // accepted here; run_fit refuses them later when --mode is absent.
            mode_models_of(list); // MODE=MODEL,... for --mode
            return "";
        }
        models_of(list);
        return "";
    } catch (const dravik3::Error& e) {
        return e.what();
    }
}

std::string megabytes(std::uint64_t bytes)
{
    // Rounds up in units of 2^20 bytes, so a small need is not shown as 0: 1 byte gives "1 MB" and
    // 1048577 bytes give "2 MB".
    return std::to_string((bytes + (1U << 20) - 1) >> 20) + " MB";
}

// Refuses an analysis whose arrays would not fit, before taking them: the
// tool's own (its sorted keys, held while the data set is made; for the
// JSON, every unit's point and its text) and what the analysis library says
// its data set and fits take.
void check_memory(const LifeData& data, const FitChoice& choice, bool plot, bool json, bool km)
{
    const std::int64_t units = data.failures + data.suspensions;
    dravik3::DataSize size;
    // Rows, not units: a row with a count of 100 is one observation and 100 units. The two numbers
    // drive different parts of the estimate below.
    size.observations = static_cast<std::int64_t>(data.keys.size() + data.groups.size() + data.intervals.size());
    size.units = units;
    size.complete = data.suspensions == 0 && data.censored_failures == 0;
    size.exact_and_right = data.censored_failures == 0;
    // Sorted keys become observations in the fits' order; rows with counts
    // or intervals may not be.
    size.in_order = data.groups.empty() && data.intervals.empty();
    // Zero and infinite times, such as the open end of an interval, do not count as extremes.
    // Since an accepted time is above 0, a smallest_time of 0 can stand for none seen yet.
    auto see = [&size](double t) {
        if (t > 0 && std::isfinite(t)) {
            size.smallest_time = size.smallest_time == 0 ? t : std::min(size.smallest_time, t);
            size.largest_time = std::max(size.largest_time, t);
        }
    };
    if (!data.keys.empty()) {
        // Sorted by time: the ends are the extremes.
        see(time_of(data.keys.front()));
        see(time_of(data.keys.back()));
    }
    for (const LifeGroup& g : data.groups)
        see(time_of(g.key));
    for (const IntervalGroup& g : data.intervals) {
        see(g.lower);
        see(g.upper);
    }
    const auto rows = static_cast<std::uint64_t>(size.observations);
    const auto per_unit = static_cast<std::uint64_t>(units);
    // The sum is in bytes and 64 bits wide. For the JSON each unit adds 24 + 80 = 104 bytes, so a
    // million units add 104000000, which megabytes() would show as "100 MB".
    std::uint64_t need = rows * sizeof(LifeKey) + rows * sizeof(dravik3::Observation) +
                         dravik3::fit_memory(size, choice.models, choice.options, plot || json, km) +
                         (json ? per_unit * (24 + 80) : 0);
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
    // The last case covers "ad". The check on --rank-by admits just the five names, so no other
    // word should arrive here.
    return dravik3::Criterion::anderson_darling;
}

// The command line's choices as the analysis library's options; a
// combination that makes no sense is a usage error.
ReportSettings settings_of(const FitOptions& o, FitChoice& choice)
{
    // Gives its result in two places: the returned settings for the reports, and choice for the
    // fits. Both get the same options and criterion, so tables and fits agree.
    ReportSettings s;
    dravik3::FitOptions& f = s.options;
    f.method = o.method == "mle" ? dravik3::Method::likelihood : dravik3::Method::rank_regression;
    f.regression = o.rr == "y" ? dravik3::Regression::on_y : dravik3::Regression::on_x;
    bool mle = f.method == dravik3::Method::likelihood;
    // Written as a negated range so that NaN, for which both comparisons are false, is refused
    // too. The count tells a typed --ci from the default.
    if (o.ci_option->count() > 0 && !(o.ci > 0 && o.ci < 1))
        throw UsageError("--ci: the confidence level must lie strictly between 0 and 1, e.g. 0.9");
    if (!mle && (o.bounds_option->count() > 0))
        throw UsageError("--bounds chooses the bounds of a likelihood fit: give --method mle (rank regression's "
                         "bands on the plot are beta-binomial)");
    // An option that would change nothing is refused, as --bounds is above.
    if (mle && o.rr_option->count() > 0)
        throw UsageError("--rr chooses the regression of a rank-regression fit: it does nothing with --method mle");
    // Without --ci a rank-regression plot has no band, so a side alone would have nothing to act
    // on.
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
    // Emptied first, so that the percentages are exactly those of --b.
    f.b_percent.clear();
    std::vector<std::string> items;
    std::size_t start = 0;
    // Splits as models_of does: "10,50" gives "10" and "50", and a trailing comma gives an empty
    // item that goes to the number reader.
    while (start <= o.b_text.size()) {
        std::size_t end = std::min(o.b_text.find(',', start), o.b_text.size());
        std::string item = o.b_text.substr(start, end - start);
        double b = 0;
        if (!read_option_number(item, b))
            throw UsageError("--b " + o.b_text + ": '" + item + "' is not a number (give percentages, e.g. 1,10,50)");
        f.b_percent.push_back(b);
        // Kept index for index with f.b_percent, so that item_of can quote a percentage as it was
        // typed.
        items.push_back(item);
        start = end + 1;
    }
    // Bounds on the parameters belong to likelihood fits, so both flags follow the method and not
    // --ci.
    f.with_bounds = mle;
    s.bounds = mle;
    s.criterion = o.rank_by.empty() ? dravik3::default_criterion(f.method) : criterion_from(o.rank_by);
    // The library's rules, in the words of the options that broke them.
    try {
        // The checks need the finished options: level, sides and B percentages are all set above,
        // and the criterion is judged against the method.
        dravik3::check_options(f);
        dravik3::check_criterion(s.criterion, f.method);
    } catch (const dravik3::InvalidArgument& e) {
        // Finds the first typed item whose number equals the one reported: for "--b 10,10.0" the
        // message quotes "10". The result is empty when nothing matches.
        auto item_of = [&](double percent) {
            for (std::size_t k = 0; k < items.size(); ++k)
                if (f.b_percent[k] == percent)
                    return items[k];
            return std::string();
        };
        const dravik3::Reason& r = e.reason();
        switch (e.code()) {
        case dravik3::ErrorCode::level_out_of_range:
            throw UsageError("--ci: the confidence level must lie strictly between 0 and 1, e.g. 0.9");
        case dravik3::ErrorCode::level_too_close_to_one: throw UsageError("--ci: " + std::string(e.what()));
        case dravik3::ErrorCode::one_sided_level:
            throw UsageError("--sides " + o.sides + ": a one-sided bound needs a level above 0.5");
        case dravik3::ErrorCode::b_percent_out_of_range:
            throw UsageError("--b: a B life is at a percentage strictly between 0 and 100, not " +
                             item_of(r.number("percent")));
        case dravik3::ErrorCode::duplicate_b_percent:
            throw UsageError("--b " + o.b_text + ": the B life at " + item_of(r.number("percent")) +
                             " % is asked for twice");
        case dravik3::ErrorCode::criterion_not_for_method:
            throw UsageError("--rank-by r ranks rank-regression fits (r is the correlation of their plot): with "
                             "--method mle rank by loglik, aicc, bic or ad");
        default: throw UsageError(e.what());
        }
    }
    // Filled in after the checks have passed, so a refused combination leaves the caller's choice
    // as it was.
    choice.options = f;
    choice.criterion = s.criterion;
    choice.models = models_of(o.dist);
    return s;
}

// "no Weibull fit: ", or "no distribution fit: " when several models were
// asked for: the start of the message when no fit could be had.
std::string no_fit(const FitChoice& choice)
{
    // With a single model its title is used, which needs choice.models to have at least one entry.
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
        // The built-in sample is parsed without the column choices; run_fit refuses those options
        // when no FILE is given.
        data = parse_life_data(bearings_csv);
    } else {
        report.source = file == "-" ? "standard input" : file;
        // The text ends with this block while data lives on, so the parsed data must not refer to
        // the bytes of the input.
        const InputText text = map_input(file, input);
        try {
            data = parse_life_data(text.view(), o.columns);
        } catch (const DataError& e) {
            // The reader's messages give the line and column: the file too.
            throw DataError(printable(report.source) + ": " + e.what());
        }
    }
    // The prefix for later messages about this sample. It is empty for the built-in one, which has
    // no file to name.
    std::string where = builtin ? "" : printable(report.source) + ": ";
    try {
        check_memory(data, choice, !o.plot.empty(), o.json, o.km);
    } catch (const DataError& e) {
        throw DataError(where + e.what());
    }

    report.layout = data.layout;
    report.failures = data.failures;
    report.suspensions = data.suspensions;
    report.censored_failures = data.censored_failures;
    // Sorted keys: the suspensions at time 0 are one run at the start.
    const auto zero = std::equal_range(data.keys.begin(), data.keys.end(), life_key(0.0, false));
    report.zero_suspensions += zero.second - zero.first;
    // A group counts with all its units: a suspended row at time 0 with count 5 adds 5, not 1.
    for (const LifeGroup& g : data.groups)
        report.zero_suspensions += !failed_of(g.key) && time_of(g.key) == 0 ? g.count : 0;
    // An interval from 0 with no finite upper end says just that the unit lasted beyond 0, which
    // is the same as a suspension at time 0.
    for (const IntervalGroup& g : data.intervals)
        report.zero_suspensions += g.lower == 0 && !std::isfinite(g.upper) ? g.count : 0;
    // Remembered now because data is emptied below, while the choice of ranked points comes after
    // the fit.
    const bool intervals = !data.intervals.empty();
    if (o.json && intervals)
        report.intervals = data.intervals;
    // What the report needs from data has to be taken above this line; from here on the work is on
    // the analysis library's data set.
    dravik3::LifeData life = analysis_data(data);
    // Replaces the parsed rows with an empty object, so that their memory is released before the
    // fits take theirs.
    data = LifeData{};
    try {
        // The data set is moved in, so life must not be used afterwards; later steps read it from
        // report.set.data.
        report.set = fit_models(std::move(life), choice);
        // The JSON report lists every unit with its median rank.
        if (o.json && !intervals)
            report.points = ranked_points(report.set.data);
        if (o.km) {
            if (!report.set.data.right_censored_only())
                throw DataError(where + "--km: the Kaplan-Meier estimate takes exact failures and suspensions "
                                        "only, not left- or interval-censored units");
            report.with_kaplan_meier = true;
            // The level is the one of --ci, or 0.90 without it, for rank regression as well as for
            // likelihood fits.
            report.kaplan_meier = dravik3::kaplan_meier(report.set.data, settings.options.level);
        }
    } catch (const dravik3::InvalidArgument& e) {
        // An argument the library refuses comes from the options and not from this sample, so the
        // message carries no file name. The other library errors below do carry it.
        throw UsageError(e.what());
    } catch (const dravik3::Error& e) {
        throw DataError(where + e.what());
    }
    // A fit can fail without an exception: the models are then ranked but marked unusable, and the
    // reason has to be turned into an error here.
    const std::string problem = no_fit_message(report, choice);
    if (!problem.empty())
        throw DataError(where + problem);
    return report;
}

} // namespace

// Looks at the front of the ranking alone, so it needs a non-empty list in which usable fits come
// before unusable ones. An empty result means that there is a fit to report.
std::string no_fit_message(const SampleReport& report, const FitChoice& choice)
{
    const dravik3::Ranked& best = report.set.ranked.front();
    if (best.usable)
        return "";
    const bool rr = choice.options.method == dravik3::Method::rank_regression;
    // Left- and interval-censored units are counted among the failures. With 5 failures of which 2
    // are censored, 3 exact ones remain to be plotted.
    const std::int64_t exact = report.failures - report.censored_failures;
    // What the data lack for the method, in the tool's words; else the
    // best-ranked model's reason.
    const dravik3::ErrorCode code = best.reason.code;
    if (rr && code == dravik3::ErrorCode::censoring_not_supported)
        return "the data hold " + std::to_string(report.censored_failures) +
               " left- or interval-censored units, which rank regression cannot place on the plot: "
               "fit them with --method mle";
    // Having no failures and having too few lead to the same message, with the exact count in it.
    // A reason that needs a number other than two is left to the general message at the end.
    if (rr && (code == dravik3::ErrorCode::all_suspended ||
               (code == dravik3::ErrorCode::too_few_failures && best.reason.number("needed") == 2)))
        return "the sample has " + std::to_string(exact) + (exact == 1 ? " failure" : " failures") +
               ": a rank-regression fit needs at least two, so no fit is possible";
    if (!rr && code == dravik3::ErrorCode::all_suspended)
        return "the sample has no failures (every unit is suspended): no fit is possible";
    return no_fit(choice) + best.problem;
}

Command add_fit_command(CLI::App& app)
{
    auto options = std::make_shared<FitOptions>();
    FitOptions& o = *options;
    CLI::App* fit_cmd = app.add_subcommand("fit", "Fit life distributions to failure and suspension times");
    // Several options are kept as pointers besides their values: count() later tells a value that
    // was typed from an equal default, which settings_of and run_fit need to refuse idle options.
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
    o.dist_option = fit_cmd->add_option("--dist", o.dist, model_choice_help() +
                                                            "\nwith --mode: one model for every mode (default weibull) or MODE=MODEL,...")
        ->check(CLI::Validator(check_models, "MODEL[,MODEL...]"))
        ->capture_default_str();
    o.rr_option = fit_cmd->add_option("--rr", o.rr, "rank regression on x (time regressed on the rank axis) or on y")
        ->check(CLI::IsMember({"x", "y"}))
        ->capture_default_str();
    // No range check is attached here; settings_of makes it, along with the rules that tie the
    // level to the sides and the method.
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
    // No default is captured for the help, since it depends on the method: an empty value lets
    // settings_of ask the library for it.
    o.rank_by_option = fit_cmd->add_option("--rank-by", o.rank_by, "order of --dist all: r (default for rr), loglik, aicc (default for mle), bic or ad")
        ->check(CLI::IsMember({"r", "loglik", "aicc", "bic", "ad"}));
    fit_cmd->add_flag("--km", o.km, "print the Kaplan-Meier estimate with Greenwood bounds, and draw it on the plot");
    fit_cmd->add_option("--plot", o.plot, "write a probability plot to this file: SVG, or PNG for a name ending in .png")
        ->check(plot_file_name());
    fit_cmd->add_flag("--json", o.json, "print the results, and every unit with its median rank, as JSON");
    fit_cmd->add_option("--contour", o.contour,
                        "likelihood contours (--method mle) at these levels, e.g. 0.9,0.95: the joint regions of\n"
                        "two parameters, in the table and the JSON, and drawn by --plot instead of the\n"
                        "probability plot (several FILEs on one plot)");
    fit_cmd->add_option("--contour-params", o.contour_params,
                        "the two parameters of --contour, e.g. scale,location (default: the model's first two)");
    o.contour_points_option =
        fit_cmd->add_option("--contour-points", o.contour_points, "points of each --contour (rays from the estimate)")
            ->capture_default_str();
    o.contour_spacing_option = fit_cmd->add_option("--contour-spacing", o.contour_spacing,
                        "arc: the points evenly along each contour; angle: the rays at even angles (as\n"
                        "reference computations take them)")
        ->check(CLI::IsMember({"arc", "angle"}))
        ->capture_default_str();
    add_column_options(fit_cmd, o.columns);
    fit_cmd->add_option("--lower", o.columns.lower, "the column of lower times of interval rows: a name or number");
    fit_cmd->add_option("--upper", o.columns.upper, "the column of upper times of interval rows: a name or number");
    fit_cmd->add_option("--mode", o.mode,
                        "the column of failure-mode names (a name or number; empty for a suspension): each mode\n"
                        "fitted with the other modes' failures as suspensions, then the system of the modes in series");
    add_group_options(fit_cmd, o.by, o.summary, o.plot_dir, o.plot_format);
    // The callback shares ownership of the options, which keeps them alive until the command runs
    // after parsing.
    Command command{fit_cmd, [options] { return run_fit(*options); }};
    command.labels = [options](const std::string& report) {
        FitChoice choice;
        return fit_json_labels(report, settings_of(*options, choice));
    };
    return command;
}

std::string run_fit(const FitOptions& o)
{
    FitChoice choice;
    // The modes are told apart in order: --mode first, then --by, then --contour, then plain fits.
    // Each of the first three returns its own report, so checks further down do not apply to them.
    if (!o.mode.empty()) {
        if (!o.by.empty())
            throw UsageError("--mode and --by do not go together: give one");
        // Competing modes: the options checked as a single fit's, with the
        // one model of --dist (its list of MODE=MODEL pairs is read there).
        check_mode_options(o);
        // MODE=MODEL pairs are not names that models_of can read, so a copy with one plain model
        // goes through the common checks. The original options, with the pairs, are still what
        // run_fit_modes gets.
        FitOptions single = o;
        single.dist = "weibull";
        return run_fit_modes(o, settings_of(single, choice));
    }
    if (o.dist.find('=') != std::string::npos)
        throw UsageError("--dist " + o.dist + ": MODE=MODEL pairs choose the models of failure modes: give --mode");
    // This call also fills choice, so it has to come before the groups or files are fitted.
    ReportSettings settings = settings_of(o, choice);
    if (!o.by.empty()) {
        if (!o.contour.empty())
            throw UsageError("--contour is not available with --by");
        return run_fit_groups(o, settings, choice);
    }
    // Reached without --by alone, where these options would have no effect.
    if (!o.summary.empty() || !o.plot_dir.empty())
        throw UsageError("--summary and --plot-dir report the groups of --by: give --by COL");
    // front() on an empty vector is undefined, so an empty name is passed when no FILE was given.
    bool builtin = use_builtin(o.file_option, o.files.empty() ? std::string() : o.files.front());
    if (builtin && o.columns.any())
        throw UsageError("--time, --state, --count, --lower and --upper choose the columns of a FILE");
    for (const std::string& f : o.files)
        if (f.empty())
            throw UsageError("FILE is an empty name: give a file, or - for standard input");
    // The first read uses standard input up, so a second "-" would find nothing left.
    if (std::count(o.files.begin(), o.files.end(), std::string("-")) > 1)
        throw UsageError("standard input (-) can be read only once");

    dravik3::ContourOptions contour;
    // The parameters have an empty default and show by their text; points and spacing have real
    // defaults, so their counts are asked. A choice made without --contour is refused, not
    // ignored.
    const bool contour_choices = !o.contour_params.empty() || o.contour_points_option->count() > 0 ||
                                 o.contour_spacing_option->count() > 0;
    if (!o.contour.empty() || contour_choices) {
        if (o.contour.empty())
            throw UsageError("--contour-params, --contour-points and --contour-spacing choose the contours of "
                             "--contour: give --contour LEVEL too");
        if (settings.options.method != dravik3::Method::likelihood)
            throw UsageError("--contour traces the regions of a likelihood fit: give --method mle");
        contour = contour_options_of(o.contour, o.contour_params);
        contour.points = o.contour_points;
        contour.spacing = o.contour_spacing == "angle" ? dravik3::ContourSpacing::even_angles
                                                       : dravik3::ContourSpacing::even_arc;
    }
    // Every sample is fitted before anything is drawn or printed: one bad FILE throws out of the
    // loop, and there is neither a plot nor a partial report.
    std::vector<SampleReport> reports;
    std::vector<FileId> inputs;
    // One empty name makes the loop run once for the built-in sample; fit_one does not look at the
    // name then.
    std::vector<std::string> names = builtin ? std::vector<std::string>{""} : o.files;
    for (const std::string& file : names) {
        FileId input;
        reports.push_back(fit_one(o, file, builtin, choice, settings, input));
        // One entry for each report, in the same order. The list goes along to whatever writes the
        // plot.
        inputs.push_back(input);
    }
    // Returns before the probability plot, because with --contour the file of --plot holds the
    // contours instead.
    if (!o.contour.empty())
        return run_contours(o, reports, inputs, settings, contour);
    if (!o.plot.empty()) {
        // Follows --ci itself and not the level in the settings, which is 0.90 even when no band
        // was asked for.
        bool band = o.ci_option->count() > 0;
        std::vector<PlotSample> samples;
        for (std::size_t i = 0; i < reports.size(); ++i) {
            // A single sample is already named by the plot's title, so its points are labelled
            // "Failures"; several samples need their sources to be told apart.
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
        // Done before the report text is made, so the line saying that the plot was written
        // follows the actual write.
        write_plot(o.plot, svg, inputs);
    }
    std::string out = o.json ? fit_json(reports, settings) : fit_table(reports, settings);
    // The notes are left out of the JSON, since plain text after it would make the output
    // impossible to parse.
    if (!o.plot.empty() && !o.json) {
        out += "\nProbability plot written to " + printable(o.plot) + "\n";
        // Each paper shows its best-ranked fit; say which are not drawn.
        std::string left = fits_not_drawn(reports);
        if (!left.empty())
            out += "(each paper shows its best-ranked fit; not drawn: " + left + ")\n";
    }
    return out;
}

} // namespace dravik3_tool
