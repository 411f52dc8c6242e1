// dravik3 alt: the options checked and turned into the analysis library's,
// the file read into stress levels (alt_input), each relationship and
// distribution asked for fitted, with its results at the use stress, and
// the fits ranked by AICc (alt_report).
#include "cmd_alt.h"

#include "alt_input.h"
#include "alt_plot.h"
#include "alt_report.h"
#include "command_common.h"
#include "csv.h"
#include "axes.h"
#include "files.h"
#include "serve_io.h"
#include "tool_errors.h"

#include <sys/stat.h>
#include <unistd.h>

#include <dravik3/alt.h>
#include <dravik3/error.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace dravik3_tool {
namespace {

// Formats a number for messages with %g, so at most six significant digits and no trailing zeros:
// 130.0 becomes "130". The result fits the 64-byte buffer for every double.
std::string report_g(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// Cuts the text at each comma and keeps empty items, so callers can refuse them. For "10,50" the
// cuts are at 2 and at 5 (the end), giving "10" and "50". Then from is 6, past the size, and the
// loop stops. The test is <= so that "a," still yields a last empty item; an empty text yields one
// empty item, never an empty list.
std::vector<std::string> split_list(const std::string& text)
{
    std::vector<std::string> out;
    std::size_t from = 0;
    while (from <= text.size()) {
        const std::size_t comma = std::min(text.find(',', from), text.size());
        out.push_back(text.substr(from, comma - from));
        from = comma + 1;
    }
    return out;
}

// Reads a comma-separated option value through split_list, all or nothing: the first item that
// read_option_number refuses ends the command with a UsageError quoting the option, its whole text
// and the bad item. The example is only used in that message.
std::vector<double> numbers_of(const std::string& option, const std::string& text, const char* example)
{
    std::vector<double> out;
    for (const std::string& item : split_list(text)) {
        double x = 0;
        if (!read_option_number(item, x))
            throw UsageError(std::string(option).append(" ").append(text).append(": '").append(item).append(
                "' is not a number (e.g. ").append(example).append(")"));
        out.push_back(x);
    }
    return out;
}

// Joins the library's own table with "|", so the help of --model follows that table without a
// second list to keep here.
std::string names_of_relationships()
{
    std::string out;
    for (const dravik3::RelationshipInfo& r : dravik3::relationships())
        out += (out.empty() ? "" : "|") + std::string(r.name);
    return out;
}

// The stresses as the relationship takes them: temperatures in kelvin,
// converted by the library. A temperature at or below absolute zero is
// refused there; the message here names its column, in the units it was
// given in.
std::vector<double> converted(const std::vector<double>& stress, const dravik3::RelationshipInfo& r, bool celsius,
                              const std::vector<std::string>& names, const std::string& what)
{
    try {
        return dravik3::convert_stresses(r, stress, temperature_unit(celsius), dravik3::TemperatureUnit::kelvin);
    } catch (const dravik3::InvalidData& e) {
        // Only the domain error is reworded here. Other InvalidData errors pass on as they are,
        // since the message below would be wrong for them.
        if (e.code() != dravik3::ErrorCode::stress_outside_domain)
            throw;
        // The library reports the offending stress as a double. It is checked against the size
        // before it serves as an index, and a value outside the range, or a NaN, falls back to the
        // first stress.
        const double at = e.reason().number("stress");
        const auto j = static_cast<std::size_t>(at >= 0 && at < static_cast<double>(stress.size()) ? at : 0);
        const char* unit = celsius ? " °C" : " K";
        // The hint about --units C is added only when the file was read as kelvin, where a value
        // such as -40 is refused although it is a possible temperature in degrees Celsius.
        throw DataError(what + ": the temperature " + printable(j < names.size() ? names[j] : "") + " = " +
                        report_g(stress[j]) + unit + " is at or below absolute zero (" +
                        report_g(e.reason().number("limit")) + unit + "); the " + r.title +
                        " relationship takes temperatures above it" +
                        (celsius ? "" : " (give --units C for degrees Celsius)"));
    }
}

// One plot drawn but not yet written: the SVG text is held in memory until every plot asked for
// has been drawn, and `what` is the name used in the note after the table.
struct PlotOutput {
    std::string path;
    std::string svg;
    std::string what;
};

// A folder a file can be made in: the name's folder exists and may be
// written.
void check_folder_of(const std::string& path)
{
    // The folder part of the name: "out/a.svg" gives "out", "a.svg" gives ".", and "/a.svg" gives
    // "/", because the slash at 0 is itself the folder and must be kept.
    const std::string::size_type slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw DataError("cannot write '" + printable(path) + "': its folder '" + printable(folder) +
                        "' does not exist; no plot was written");
    // Making a new entry in a folder needs both write and search permission, hence both bits.
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        throw DataError("cannot write '" + printable(path) + "': its folder '" + printable(folder) +
                        "' may not be written; no plot was written");
}

// Writes every plot or none: each folder checked first, and a plot made
// new here removed again when a later one cannot be written (a file that
// was there before is replaced only by a complete plot).
void write_all_or_none(const std::vector<PlotOutput>& outputs, const FileId& input)
{
    // With a ServedIo in effect the folders are not looked at, and below no path is recorded for
    // removal, so the rollback acts on plain files only.
    if (ServedIo::current() == nullptr)
        for (const PlotOutput& out : outputs)
            check_folder_of(out.path);
    std::vector<std::string> made;
    for (const PlotOutput& out : outputs) {
        // lstat and not stat, so that a symbolic link counts as existing even when its target is
        // missing, and is then not removed by the rollback. This has to be asked before
        // write_plot, which makes the file.
        struct stat st {};
        const bool existed = ServedIo::current() == nullptr && ::lstat(out.path.c_str(), &st) == 0;
        try {
            write_plot(out.path, out.svg, {input});
        } catch (...) {
            // `made` holds only plots written completely in this call under names that were free
            // before, so files that were there earlier are left alone. A failed removal is ignored
            // so that the error that stopped the writing is the one reported.
            for (const std::string& path : made)
                (void)std::remove(path.c_str());
            throw;
        }
        if (!existed && ServedIo::current() == nullptr)
            made.push_back(out.path);
    }
}

} // namespace

// Registers the subcommand and ties its options to one AltOptions. Only the form of single values
// is checked here; whatever depends on several options together, or on the items of a comma list,
// waits for run_alt.
Command add_alt_command(CLI::App& app)
{
    // The parser writes into the fields of this object after the function has returned, so it
    // lives on the heap and is kept alive by the copy of the pointer in the command's callback
    // below.
    auto options = std::make_shared<AltOptions>();
    AltOptions& o = *options;
    CLI::App* cmd = app.add_subcommand(
        "alt", "Accelerated life tests: a life-stress relationship fitted to units at several stress levels");
    cmd->add_option("FILE", o.file,
                    "CSV file, or - for standard input: the stress columns (--stress) beside the life-data\n"
                    "columns fit reads (times and states, counts, lower and upper times)")
        ->required();
    cmd->add_option("--stress", o.stress,
                    "the stress columns, header names or 1-based numbers, comma-separated; a temperature\n"
                    "first for peck (temperature, humidity) and tnt (temperature, non-thermal stress)")
        ->required();
    cmd->add_option("--model", o.model,
                    "the life-stress relationship: " + names_of_relationships() +
                        ", or all (every one that takes\nthe number of stresses given)")
        ->capture_default_str();
    cmd->add_option("--dist", o.dist, "the life distribution: weibull|lognormal|exponential|normal, or all")
        ->capture_default_str();
    // The option itself is kept besides its text, because run_alt has to tell --use given as an
    // empty string from --use not given at all.
    o.use_option = cmd->add_option("--use", o.use, "the use stress, one value per stress column (in the file's units): the life, B lives\n"
                                    "and acceleration factors there");
    o.units_option = cmd->add_option("--units", o.units, "temperatures in the file and --use: C (degrees Celsius) or K")
                         ->check(CLI::IsMember({"C", "K"}))
                         ->capture_default_str();
    cmd->add_option("--ci", o.ci, "confidence level of the bounds")->check(open_unit())->capture_default_str();
    cmd->add_option("--sides", o.sides, "two-sided bounds, or one-sided lower or upper ones")
        ->check(CLI::IsMember({"two", "lower", "upper"}))
        ->capture_default_str();
    cmd->add_option("--bounds", o.bounds,
                    "fisher (Fisher matrix) or lr (likelihood ratio, by profiles: of the parameters and of every\n"
                    "quantity at the use stress)")
        ->check(CLI::IsMember({"fisher", "lr"}))
        ->capture_default_str();
    // Kept as text so that messages can quote what was typed; run_alt turns it into numbers.
    cmd->add_option("--b", o.b_text, "B lives at the use stress, in percent")->capture_default_str();
    // Whether a time was given is known from this option's count, not from the value of o.at, so
    // run_alt needs the pointer.
    o.at_option = cmd->add_option("--at", o.at, "the reliability at this time at the use stress")->check(positive_time());
    cmd->add_option("--transform", o.transforms,
                    "loglinear only: how each stress enters, linear|log|reciprocal, comma-separated\n"
                    "(default linear)");
    cmd->add_option("--shape", o.shape,
                    "the spread (Weibull shape, log-normal sigma, normal sd): common to every stress, or varying:\n"
                    "ln sigma linear in the first transformed stress (1/T, ln S, ...), with its likelihood-ratio test\n"
                    "against the common one; the life and B lives at the use stress then use the spread there")
        ->check(CLI::IsMember({"common", "varying"}))
        ->capture_default_str();
    cmd->add_flag("--json", o.json, "print the results as JSON");
    cmd->add_option("--plot", o.plot,
                    "write the life-stress plot of the (best) fit: the B lives of --b with their bounds against\n"
                    "the stress, each level's units; of two stresses, the first B life against the first stress\n"
                    "at each level of the second: SVG, or PNG for a name ending in .png")
        ->check(plot_file_name());
    cmd->add_option("--probability-plot", o.probability_plot,
                    "write the probability plot of the (best) fit: each level's median ranks and fitted line,\n"
                    "and the use stress's line")
        ->check(plot_file_name());
    add_column_options(cmd, o.columns);
    cmd->add_option("--lower", o.columns.lower, "the column of lower times of interval rows: a name or number");
    cmd->add_option("--upper", o.columns.upper, "the column of upper times of interval rows: a name or number");
    // The lambda captures the shared pointer by value; capturing `o` by reference would leave it
    // dangling once the command is handed back.
    Command command{cmd, [options] { return run_alt(*options); }};
    command.labels = [](const std::string& report) { return alt_json_labels(report); };
    return command;
}

// Checks the options first, so that a wrong one is reported before the file is read, then fits
// every relationship asked for with every distribution asked for. Each pair leaves one AltRun in
// the report, fitted or with its problem; these are sorted, the plots made from the first, and the
// text returned. The options must come from add_alt_command, since at_option is used without a
// null test.
std::string run_alt(const AltOptions& o)
{
    if (o.file.empty())
        throw UsageError("FILE is an empty name: give a file, or - for standard input");
    const std::vector<std::string> stress_columns = split_list(o.stress);
    if (stress_columns.size() > static_cast<std::size_t>(dravik3::max_alt_stresses))
        throw UsageError("--stress " + o.stress + ": at most " + std::to_string(dravik3::max_alt_stresses) +
                         " stresses are taken");
    // split_list keeps empty items, so "temp,,rh" and an empty --stress both end here instead of
    // being looked up as columns.
    for (const std::string& s : stress_columns)
        if (s.empty())
            throw UsageError("--stress " + o.stress + ": an empty column name");
    const auto k = static_cast<int>(stress_columns.size());

    // The relationships and distributions asked for.
    std::vector<dravik3::Relationship> relationships;
    if (o.model == "all") {
        // A relationship with `stresses` 0 takes any number of them. Under "all" it joins only
        // from two stresses on: k = 1 brings in the one-stress relationships alone, k = 2 the
        // two-stress ones and those with 0. Named outright, it is accepted for one stress too.
        for (const dravik3::RelationshipInfo& r : dravik3::relationships())
            if (r.stresses == k || (r.stresses == 0 && k >= 2))
                relationships.push_back(r.relationship);
    } else {
        try {
            relationships.push_back(dravik3::relationship_from_name(o.model));
        } catch (const dravik3::Error& e) {
            // The library knows only its own names, so "all", which is handled here, is added to
            // its message.
            throw UsageError("--model: " + std::string(e.what()) + ", or all");
        }
        const dravik3::RelationshipInfo& r = dravik3::info_of(relationships.front());
        if (r.stresses != 0 && r.stresses != k)
            throw UsageError("--model " + o.model + " (" + r.formula + ") takes " + std::to_string(r.stresses) +
                             (r.stresses == 1 ? " stress" : " stresses") + "; --stress names " + std::to_string(k));
    }
    std::vector<dravik3::AltDistribution> distributions;
    if (o.dist == "all") {
        // The library's order is kept, and it later decides between runs that the ranking finds
        // equal.
        for (const dravik3::AltDistributionInfo& d : dravik3::alt_distributions())
            distributions.push_back(d.distribution);
    } else {
        try {
            distributions.push_back(dravik3::alt_distribution_from_name(o.dist));
        } catch (const dravik3::Error& e) {
            throw UsageError("--dist: " + std::string(e.what()) + ", or all");
        }
    }
    std::vector<dravik3::StressTransform> transforms;
    if (!o.transforms.empty()) {
        // The test is on the name given, so --transform is refused with --model all as well.
        if (o.model != "loglinear")
            throw UsageError("--transform chooses how the stresses of --model loglinear enter; the other "
                             "relationships transform theirs themselves");
        for (const std::string& t : split_list(o.transforms)) {
            if (t == "linear")
                transforms.push_back(dravik3::StressTransform::linear);
            else if (t == "log")
                transforms.push_back(dravik3::StressTransform::log);
            else if (t == "reciprocal")
                transforms.push_back(dravik3::StressTransform::reciprocal);
            else
                throw UsageError("--transform " + o.transforms + ": '" + t + "' is none of linear, log, reciprocal");
        }
        // Transforms are matched to stresses by position, so a short list is an error rather than
        // filled up with the default.
        if (transforms.size() != stress_columns.size())
            throw UsageError("--transform gives " + std::to_string(transforms.size()) + " transforms for " +
                             std::to_string(k) + " stresses");
    }
    AltReport report;
    report.celsius = o.units == "C";
    report.level = o.ci;
    report.lr = o.bounds == "lr";
    report.sides = o.sides == "lower" ? dravik3::Sides::lower : o.sides == "upper" ? dravik3::Sides::upper
                                                                                 : dravik3::Sides::two_sided;
    const std::vector<double> b_percent = numbers_of("--b", o.b_text, "10,50");
    {
        // These options are never used for a fit: they exist to have the library check the level,
        // the sides and the B percentages before any file is read. What it throws is turned into
        // the name of the option to blame, by error code; everything not tied to --b or --sides is
        // put down to --ci.
        dravik3::FitOptions check;
        check.method = dravik3::Method::likelihood;
        check.level = o.ci;
        check.sides = report.sides;
        check.b_percent = b_percent;
        try {
            dravik3::check_options(check);
        } catch (const dravik3::InvalidArgument& e) {
            if (e.code() == dravik3::ErrorCode::b_percent_out_of_range || e.code() == dravik3::ErrorCode::duplicate_b_percent)
                throw UsageError("--b " + o.b_text + ": " + e.what());
            if (e.code() == dravik3::ErrorCode::one_sided_level)
                throw UsageError("--sides " + o.sides + ": a one-sided bound needs a level above 0.5");
            throw UsageError("--ci: " + std::string(e.what()));
        }
    }
    // An empty text alone would pass for "no use stress" in the test below, and the results there
    // would be missing without a word, so the count is asked too.
    if (o.use_option != nullptr && o.use_option->count() > 0 && o.use.empty())
        throw UsageError("--use is empty: give the use stress, one value per stress column (e.g. 130 or 150,200)");
    if (!o.use.empty()) {
        report.use = numbers_of("--use", o.use, "130 or 150,200");
        if (report.use.size() != stress_columns.size())
            throw UsageError("--use " + o.use + ": " + std::to_string(report.use.size()) + " values for " +
                             std::to_string(k) + (k == 1 ? " stress" : " stresses") + " (--stress " + o.stress + ")");
    }
    // report.at stays unset without --at, and that is what later decides whether a reliability is
    // computed.
    if (o.at_option->count() > 0) {
        if (report.use.empty())
            throw UsageError("--at gives the reliability at the use stress: give --use too");
        report.at = o.at;
    }

    FileId input;
    report.source = o.file == "-" ? "standard input" : o.file;
    // Put before data errors so that they name their source. It is added around read_alt_input
    // only; errors of read_input go out as they are.
    const std::string where = printable(report.source) + ": ";
    {
        const std::string text = read_input(o.file, input);
        try {
            report.input = read_alt_input(text, stress_columns, o.columns);
        } catch (const DataError& e) {
            throw DataError(where + e.what());
        }
    }
    const AltInput& in = report.input;

    for (dravik3::Relationship rel : relationships) {
        const dravik3::RelationshipInfo& info = dravik3::info_of(rel);
        // The levels and the use stress in the relationship's units.
        std::vector<dravik3::StressLevel> levels;
        std::vector<double> use;
        // A level that cannot be converted counts against this relationship only: the text is kept
        // and given to each of its runs, while the others are still tried. A file with a level at
        // -300 °C can so still be fitted by a relationship that takes no temperature.
        std::string refused;
        try {
            for (std::size_t l = 0; l < in.levels.size(); ++l)
                levels.push_back({converted(in.levels[l].stress, info, report.celsius, in.stress_names,
                                            "the stress level " + stress_text(in.levels[l].stress)),
                                  in.levels[l].data});
        } catch (const DataError& e) {
            refused = e.what();
        }
        if (!report.use.empty()) {
            // Unlike a level, a use stress that cannot be converted ends the command, even if
            // another relationship could take it, because it was typed as an option.
            try {
                use = converted(report.use, info, report.celsius, in.stress_names, "--use " + o.use);
            } catch (const DataError& e) {
                throw UsageError(e.what());
            }
        }
        for (dravik3::AltDistribution dist : distributions) {
            AltRun run;
            run.relationship = rel;
            run.distribution = dist;
            if (!refused.empty()) {
                run.problem = refused;
                report.runs.push_back(run);
                continue;
            }
            // Among several distributions the exponential is only marked as not fitted, so that
            // --dist all --shape varying still gives the rest. Asked for alone, it goes on to
            // fit_alt, whose verdict then stands.
            if (o.shape == "varying" && dist == dravik3::AltDistribution::exponential && distributions.size() > 1) {
                run.problem = "the exponential distribution has no shape to vary";
                report.runs.push_back(run);
                continue;
            }
            dravik3::AltOptions ao;
            ao.relationship = rel;
            ao.distribution = dist;
            ao.varying_shape = o.shape == "varying";
            ao.transforms = rel == dravik3::Relationship::loglinear ? transforms : std::vector<dravik3::StressTransform>{};
            ao.level = o.ci;
            ao.sides = report.sides;
            try {
                run.fit = dravik3::fit_alt(levels, ao);
                run.usable = true;
                // fit_alt runs first in either case, because the likelihood-ratio functions start
                // from its result. Each parameter is then replaced in place by its profile
                // version, found by name.
                if (report.lr)
                    for (dravik3::Estimate& p : run.fit.parameters)
                        p = dravik3::alt_lr_parameter(levels, run.fit, p.name);
            } catch (const dravik3::InvalidArgument& e) {
                // An invalid argument ends the whole command as a usage error; the library's other
                // errors, caught next, cost only this run.
                throw UsageError(e.what());
            } catch (const dravik3::Error& e) {
                // Needed although the fit failed: usable is already true when fit_alt succeeded
                // and a likelihood-ratio parameter threw afterwards.
                run.usable = false;
                run.problem = e.what();
                // Positions of levels arrive as doubles and are compared with the number of levels
                // before any cast, since casting a NaN or a value out of range to an index is
                // undefined. The two cases below count differently: from 0 for levels that
                // coincide, from 1 for failures at too few levels.
                const double at = e.reason().number("level");
                const double other = e.reason().number("other");
                const auto n_levels = static_cast<double>(in.levels.size());
                if (e.code() == dravik3::ErrorCode::stress_outside_domain && other >= 0 && other < n_levels &&
                    at >= 0 && at < n_levels) {
                    // Two levels of the file that the relationship's units make one.
                    const auto a = static_cast<std::size_t>(other), b = static_cast<std::size_t>(at);
                    // The levels are named in the file's units, where they differ, and then once
                    // in kelvin, where they are the same, so the reader can see why they clash.
                    run.problem = "the stress levels " + stress_text(in.levels[a].stress) + " and " +
                                  stress_text(in.levels[b].stress) + " are one level to the " + info.title +
                                  " relationship, which takes temperatures in kelvin (both " +
                                  stress_text(levels[b].stress) + "): give their units as one level";
                }
                if (e.code() == dravik3::ErrorCode::failures_at_too_few_levels && at >= 1 &&
                    at <= static_cast<double>(in.levels.size())) {
                    // The level by its stresses in the file's units.
                    const std::vector<double>& s = in.levels[static_cast<std::size_t>(at) - 1].stress;
                    // Hides the outer `where`, the source prefix, inside this block only; the
                    // final error still uses the outer one.
                    std::string where;
                    for (std::size_t j = 0; j < s.size() && j < in.stress_names.size(); ++j) {
                        // The list of temperature flags may be shorter than the stresses, so its
                        // size is tested first; a stress beyond it is printed without a unit, as
                        // in "temp = 120 °C, rh = 60".
                        const bool temperature = j < info.temperature.size() && info.temperature[j];
                        where += (j == 0 ? "" : ", ") + printable(in.stress_names[j]) + " = " + report_g(s[j]) +
                                 (temperature ? (report.celsius ? " °C" : " K") : "");
                    }
                    run.problem = "the failures all lie at " + where +
                                  "; the units at the other levels are all suspended, so the " + info.title +
                                  " relationship is not determined: it needs failures at " +
                                  report_g(e.reason().number("needed")) + " or more different stress levels";
                }
            }
            if (run.usable && !use.empty()) {
                try {
                    // The Fisher results are computed in both cases. With --bounds lr they are
                    // then overwritten one by one, and the loop over b_percent relies on
                    // alt_b_lives having returned one entry per percentage, in the same order.
                    run.life = dravik3::alt_life(run.fit, use);
                    run.mean = dravik3::alt_mean_life(run.fit, use);
                    run.b_lives = dravik3::alt_b_lives(run.fit, use, b_percent);
                    if (report.lr) {
                        run.life = dravik3::alt_lr_life(levels, run.fit, use);
                        run.mean = dravik3::alt_lr_mean_life(levels, run.fit, use);
                        for (std::size_t i = 0; i < b_percent.size(); ++i)
                            run.b_lives[i] = dravik3::alt_lr_b_life(levels, run.fit, use, b_percent[i]);
                    }
                    if (report.at)
                        run.reliability = report.lr ? dravik3::alt_lr_reliability(levels, run.fit, use, *report.at)
                                                    : dravik3::alt_reliability(run.fit, use, *report.at);
                    // One factor per level, in the order of the file's levels, so acceleration[i]
                    // belongs to in.levels[i].
                    for (const dravik3::StressLevel& l : levels)
                        run.acceleration.push_back(report.lr
                                                       ? dravik3::alt_lr_acceleration(levels, run.fit, use, l.stress)
                                                       : dravik3::alt_acceleration(run.fit, use, l.stress));
                } catch (const dravik3::InvalidArgument& e) {
                    // The fit itself has succeeded by now, so an invalid argument can only concern
                    // what is asked at the use stress: the percentages, or else the stress.
                    if (e.code() == dravik3::ErrorCode::b_percent_out_of_range)
                        throw UsageError("--b " + o.b_text + ": " + e.what());
                    throw UsageError("--use " + o.use + ": " + e.what() + " (--use gives the use stress in the file's units)");
                } catch (const dravik3::Error& e) {
                    // A fit whose results at the use stress fail is withdrawn altogether, and so
                    // ranks behind every run that is complete.
                    run.usable = false;
                    run.problem = e.what();
                }
            }
            report.runs.push_back(run);
        }
    }
    // Usable runs come first, by rising AICc; the others compare as equal and, the sort being
    // stable, keep the order they were tried in. Runs with AICc 210.4, none, and 208.1 end as
    // 208.1, 210.4, none.
    std::stable_sort(report.runs.begin(), report.runs.end(), [](const AltRun& a, const AltRun& b) {
        if (a.usable != b.usable)
            return a.usable;
        return a.usable && a.fit.aicc < b.fit.aicc;
    });
    // After the sort an unusable first run means that none is usable. front() needs at least one
    // run, so the choices above must have left a relationship and a distribution. With several
    // runs the message gives the problem of the first one tried.
    if (!report.runs.front().usable) {
        const AltRun& r = report.runs.front();
        throw DataError(where + (report.runs.size() == 1 ? "no " + std::string(dravik3::info_of(r.relationship).title) +
                                                               " " + dravik3::info_of(r.distribution).title + " fit: "
                                                         : "no fit: ") +
                        r.problem);
    }
    std::string notes;
    if (!o.plot.empty() || !o.probability_plot.empty()) {
        // The converted levels of the fitting loop are gone, and each relationship has its own
        // units, so they are converted again for the best one. This succeeded before for the same
        // values, or the run would not be usable.
        const AltRun& best = report.runs.front();
        const dravik3::RelationshipInfo& info = dravik3::info_of(best.relationship);
        AltPlotStresses stresses;
        for (const dravik3::StressLevel& l : in.levels)
            stresses.levels.push_back(converted(l.stress, info, report.celsius, in.stress_names, "a level"));
        if (!report.use.empty())
            stresses.use = converted(report.use, info, report.celsius, in.stress_names, "--use");
        // Every plot drawn before any is written, so that a plot that
        // cannot be drawn leaves no other behind.
        std::vector<PlotOutput> outputs;
        try {
            if (!o.plot.empty())
                outputs.push_back({o.plot, alt_life_stress_svg(report, best, stresses, b_percent), "Life-stress plot"});
            if (!o.probability_plot.empty())
                outputs.push_back({o.probability_plot, alt_probability_svg(report, best, stresses), "Probability plot"});
        } catch (const PlotError& e) {
            throw DataError(e.what()); // its message says it is the plot
        } catch (const dravik3::InvalidArgument& e) {
            // The percentages can also be refused while the plot is drawn, for instance without
            // --use, when no B life was computed earlier; that is still blamed on --b.
            if (e.code() == dravik3::ErrorCode::b_percent_out_of_range)
                throw UsageError("--b " + o.b_text + ": " + e.what());
            throw DataError("cannot draw the plot: " + std::string(e.what()));
        } catch (const dravik3::Error& e) {
            throw DataError("cannot draw the plot: " + std::string(e.what()));
        }
        write_all_or_none(outputs, input);
        // The empty line sets the notes apart from the table.
        notes += "\n";
        for (const PlotOutput& out : outputs)
            notes += out.what + " written to " + printable(out.path) + "\n";
    }
    // The + binds tighter than the ?:, so the notes follow the table only. With --json the plots
    // are written all the same, but nothing is added that would spoil the JSON.
    return o.json ? alt_json(report) : alt_table(report) + notes;
}

} // namespace dravik3_tool
