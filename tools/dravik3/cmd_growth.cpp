// dravik3 growth: reliability growth from failure times, cumulative or
// between failures, or from failures counted per interval. The Crow-AMSAA
// maximum-likelihood fit with its bounds and tests and the Duane line,
// refused when a fitted value at the end of the test or at --at is out of
// range; the table or JSON report, and the Duane plot.
#include "csv.h"
#include "cmd_growth.h"
#include "cmd_groups.h"
#include "cmd_growth_fleet.h"
#include "fleet_growth.h"

#include "command_common.h"
#include "files.h"
#include "input_text.h"
#include "output.h"
#include "plot.h"
#include "plot_model.h"
#include "report_text.h"
#include "samples.h"
#include "tool_errors.h"

#include <dravik3/error.h>
#include <dravik3/growth.h>

#include <cmath>
#include <exception>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

namespace dravik3_tool {
namespace {

using report_text::g;

// The analysis library's errors: options outside their range are usage
// errors, the rest are problems with the data.
template <typename F>
auto growth_call(F f) -> decltype(f())
{
    // Handlers are tried in the order written, so InvalidArgument has to come ahead of Error: were
    // it a kind of Error and listed second, a bad option would end as DataError. Whatever else f
    // throws, such as std::bad_alloc, passes through unchanged.
    try {
        return f();
    } catch (const dravik3::InvalidArgument& e) {
        throw UsageError(e.what());
    } catch (const dravik3::Error& e) {
        throw DataError(e.what());
    }
}

// A file read, its reading errors prefixed with the file's name.
template <typename F>
auto parsed(const std::string& source, bool builtin, F f) -> decltype(f())
{
    try {
        return f();
    } catch (const DataError& e) {
        // The built-in sample has no file name to put in front, so its error goes on as it is; the
        // bare throw keeps the original exception object.
        if (builtin)
            throw;
        throw DataError(printable(source) + ": " + e.what());
    }
}

} // namespace

Command add_growth_command(CLI::App& app)
{
    // The parser is bound to the fields of this object and the --end callback holds a plain
    // reference to it, so it must outlive this function. The two lambdas stored in the returned
    // Command share its ownership and keep it alive.
    auto options = std::make_shared<GrowthOptions>();
    GrowthOptions& o = *options;
    CLI::App* growth_cmd = app.add_subcommand(
        "growth", "Reliability growth: Crow-AMSAA maximum likelihood with bounds and tests, and the Duane line");
    o.file_option = growth_cmd->add_option(
        "FILE", o.file,
        "cumulative failure times (or - for standard input), one column or the time column of a\n"
        "file as for fit (suspension rows are left out), in ascending order; a repeated time is a\n"
        "simultaneous failure. Without it a built-in sample");
    growth_cmd->add_option("--method", o.method, "crow (Crow-AMSAA maximum likelihood), duane (least-squares line) or all")
        ->check(CLI::IsMember({"crow", "duane", "all"}))
        ->capture_default_str();
    growth_cmd->add_flag("--intervals", o.intervals,
                         "the column holds times between failures (0 after the first: a simultaneous failure)");
    growth_cmd->add_flag("--grouped", o.grouped,
                         "failures counted per interval: two columns, the end time of each interval (the first\n"
                         "starts at 0) and the failures in it (or a header naming a time and a count column)");
    // The value is a time or, with --system, a column name, so it can't be refused while parsing.
    // The text is kept as typed, and o.end is set only for a positive finite number: "500" sets
    // both, "stop" only end_text. run_growth turns the second case into a usage error once it
    // knows that no fleet is meant.
    growth_cmd->add_option_function<std::string>(
        "--end",
        [&o](const std::string& v) {
            o.end_text = v;
            double x = 0;
            if (read_option_number(v, x) && std::isfinite(x) && x > 0)
                o.end = x;
        },
        "the test ended at this time, at or after the last failure (time-terminated);\n"
        "without it the test ended at the last failure (failure-terminated). With --system: the\n"
        "column of each system's end of observation (default: the column named end)");
    growth_cmd->add_option("--at", o.at, "also give the MTBF and the failure intensity at this time\n"
                           "(with --system: the fitted MCF with its bounds and the intensity at this age)")
        ->check(positive_time());
    // The option itself is kept beside its value: o.level has a default, so only the option's
    // count can tell run_growth whether --ci was given.
    o.level_option = growth_cmd->add_option("--ci", o.level, "two-sided confidence level of the bounds")
        ->check(open_unit())
        ->capture_default_str();
    growth_cmd->add_option("--significance", o.significance,
                           "of the goodness-of-fit and trend tests: 0.2, 0.15, 0.1, 0.05 or 0.01 (the tabulated\n"
                           "Cramer-von Mises values; any value in (0,1) for --grouped)")
        ->check(open_unit())
        ->capture_default_str();
    growth_cmd->add_option("--plot", o.plot,
                           "write the Duane plot (cumulative MTBF, Duane line, Crow-AMSAA curves) to this file:\n"
                           "SVG, or PNG for a name ending in .png")
        ->check(plot_file_name());
    growth_cmd->add_flag("--json", o.json, "print the results as one JSON object");
    add_column_options(growth_cmd, o.columns);
    add_group_options(growth_cmd, o.by, o.summary, o.plot_dir, o.plot_format);
    add_fleet_growth_options(growth_cmd, o);
    Command command{growth_cmd, [options] { return run_growth(*options); }};
    // The choice between the two label sets has to follow the same test on o.system by which
    // run_growth picks the report.
    command.labels = [options](const std::string& report) {
        return options->system.empty() ? growth_json_labels(report) : fleet_growth_json_labels(report);
    };
    return command;
}

// Throws DataError or returns, and changes nothing. The vector of times may be empty when the
// report holds no Crow-AMSAA fit, as with grouped data: its last element is read only for the
// message about that fit.
void check_fitted_values(const GrowthReport& report, const GrowthOptions& o, const std::vector<double>& times)
{
    // A test end far beyond the failures can take the values at the end out
    // of range (an MTBF past the largest double, an intensity lost to
    // underflow): they are refused rather than printed as inf or 0.
    if (report.crow) {
        const dravik3::CrowAmsaaFit& c = *report.crow;
        const dravik3::Interval& m = c.bounds.instantaneous_mtbf.interval;
        // isnormal is stricter than a test for finite and above 0: an intensity of 1e-310 would
        // pass that test, but is subnormal and has already lost digits, so it is refused. The
        // bounds need only be finite, so a lower bound of 0 is accepted.
        bool ok = std::isfinite(c.at_end.cumulative_mtbf) && std::isfinite(c.at_end.instantaneous_mtbf) &&
                  std::isnormal(c.at_end.intensity) && c.at_end.cumulative_mtbf > 0 && std::isfinite(m.lower) &&
                  std::isfinite(m.upper) && std::isfinite(c.bounds.lambda.interval.lower) &&
                  std::isfinite(c.bounds.lambda.interval.upper);
        if (!ok)
            throw DataError((o.end ? "--end " + g(*o.end, 4) : std::string("the test end")) +
                            ": the fitted MTBF or failure intensity at the end of the test, or its bounds, is "
                            "not a finite positive number (the end lies too far beyond the failures, at " +
                            g(times.back(), 4) + ")");
    }
    // A time far from the data can take the fitted values out of range.
    if (o.at) {
        auto finite = [](const dravik3::GrowthAt& a) {
            return std::isfinite(a.cumulative_mtbf) && std::isfinite(a.instantaneous_mtbf) &&
                   std::isfinite(a.intensity) && a.cumulative_mtbf > 0 && a.intensity > 0;
        };
        // The fits' own values at this time are dereferenced without a test, so the fit must have
        // been run with options.at set from o.at, as run_growth does.
        bool ok = (!report.crow || finite(*report.crow->at)) && (!report.grouped || finite(*report.grouped->at));
        // A Duane line fitted only for the plot or the JSON can't refuse the run; its values count
        // here only when the method asks for the line.
        if (report.duane && report.show_duane) {
            double c = report.duane->cumulative_mtbf_at(*o.at);
            ok = ok && std::isfinite(c) && std::isfinite(report.duane->instantaneous_mtbf_at(*o.at)) && c > 0;
        }
        if (!ok)
            throw DataError("--at " + g(*o.at, 4) +
                            ": the fitted MTBF at this time is not a finite positive number (too far from the data)");
    }
}

// Option conflicts come first, then the input is opened, and a fleet or --by run branches off to
// its own function. What remains is a single sample: it is parsed, fitted, checked for values out
// of range and only then written out.
std::string run_growth(const GrowthOptions& o)
{
    if (!o.system.empty() && !o.by.empty())
        throw UsageError("--system and --by: a fleet of systems is fitted as one; give one of them");
    // This has to come before the test of --end below, since a fleet run takes that text as a
    // column name.
    if (!o.system.empty())
        return run_growth_of_fleet(o);
    if (!o.end_text.empty() && !o.end)
        throw UsageError("--end: a time must be positive and finite, not " + o.end_text);
    std::string source;
    FileId input;
    InputText text;
    bool builtin = use_builtin(o.file_option, o.file);
    if (builtin) {
        // These options say how to read a file's columns; the built-in sample has a fixed form, so
        // they are refused rather than ignored.
        if (o.columns.any() || o.intervals || o.grouped)
            throw UsageError("--intervals, --grouped, --time, --state and --count describe a FILE");
        source = growth_description;
        text = InputText(growth_csv);
    } else {
        source = o.file == "-" ? "standard input" : o.file;
        text = map_input(o.file, input);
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
    if (!o.by.empty())
        return run_growth_groups(o, options);
    if (!o.summary.empty() || !o.plot_dir.empty())
        throw UsageError("--summary and --plot-dir report the groups of --by: give --by COL");
    GrowthReport report;
    report.source = source;
    report.at = o.at;
    // "crow" shows only the fit, "duane" only the line, and "all" fails both comparisons and so
    // shows both.
    report.show_duane = o.method != "crow";
    report.show_crow = o.method != "duane";
    std::vector<double> times;
    if (o.grouped) {
        GroupedGrowthData data = parsed(source, builtin, [&] { return parse_grouped_growth_data(text.view(), o.columns); });
        // Lets go of the input before the fit; from here on only the parsed data may be used.
        text = InputText();
        report.grouped = growth_call([&] {
            return dravik3::crow_amsaa_grouped_fit(dravik3::GroupedFailures{data.ends, data.counts}, options);
        });
        report.failures = report.grouped->failures;
        // Single failure times are unknown in grouped data, so the end reported by the fit stands
        // in this field.
        report.last_failure = report.grouped->end;
    } else {
        GrowthData data =
            parsed(source, builtin, [&] { return parse_growth_data(text.view(), o.intervals, builtin ? ColumnChoice{} : o.columns); });
        times = std::move(data.times);
        report.suspensions = data.suspensions;
        report.failures = static_cast<std::int64_t>(times.size());
        report.last_failure = times.back();
        const std::string has = "the sample has " + std::to_string(times.size()) +
                                (times.size() == 1 ? " failure: " : " failures: ");
        // The stricter limit is tested first. Two failures pass with --method duane and are
        // refused here with crow or all; one failure with duane reaches the next test.
        if (report.show_crow && times.size() < 3)
            throw DataError(has + "a Crow-AMSAA fit needs at least 3 (--method duane draws the Duane line from 2)");
        if (times.size() < 2)
            throw DataError(has + "a growth fit needs at least two failures");
        // Checked ahead of the fits so that --method duane, which never calls the Crow-AMSAA fit,
        // has its options tested too.
        try {
            dravik3::check_growth_options(times, options);
        } catch (const dravik3::Error& e) {
            // The library's reason names the option at fault. Only "end" is judged against the
            // sample, as with --end 500 and a last failure at 900, and so becomes a data error;
            // the others are usage errors.
            if (e.reason().text("option") != "end")
                throw UsageError(e.what());
            throw DataError("--end " + g(*o.end, 4) + " lies before the last failure, at " + g(times.back(), 4) +
                            ": the test cannot end before a failure it saw");
        }
        // The Duane line is the plot's and the JSON's as well; with the
        // Crow-AMSAA fit alone, a Duane line that cannot be had is left out.
        // For a large sample it is drawn beside the Crow-AMSAA fit, on a
        // thread of its own; the errors are those of one after the other.
        std::exception_ptr crow_error, duane_error;
        // This may run as a thread's function, where an escaping exception would end the program,
        // so every error is stored instead. It writes only report.duane and duane_error while the
        // other fit writes report.crow and crow_error, and both just read the times, so no lock is
        // needed.
        auto duane = [&] {
            try {
                report.duane = growth_call([&] { return dravik3::duane_fit(times); });
            } catch (...) {
                duane_error = std::current_exception();
            }
        };
        std::thread beside;
        // 1 << 16 is 65536 failures; a sample of 65535 is still fitted in sequence. If no thread
        // can be started, the error is dropped and the variable stays not joinable, which leads to
        // the sequential path below.
        if (times.size() >= (std::size_t{1} << 16)) {
            try {
                beside = std::thread(duane);
            } catch (const std::system_error&) {
            } catch (const std::bad_alloc&) {
            }
        }
        if (report.show_crow) {
            // Nothing may be thrown past this point while the thread runs: destroying a joinable
            // std::thread ends the program. The error waits until after the join.
            try {
                report.crow = growth_call([&] { return dravik3::crow_amsaa_fit(times, options); });
            } catch (...) {
                crow_error = std::current_exception();
            }
        }
        // The Duane fit runs at most once: on the thread, or here. In sequence it is skipped after
        // a failed Crow-AMSAA fit, whose error is the one reported anyway.
        if (beside.joinable())
            beside.join();
        else if (!crow_error)
            duane();
        // With both fits failed this error wins, whichever finished first, so the message doesn't
        // depend on timing.
        if (crow_error)
            std::rethrow_exception(crow_error);
        if (duane_error) {
            // Rethrown to sort it by type: a DataError is dropped when the line wasn't asked for,
            // leaving report.duane unset, while other errors, such as lack of memory, still end
            // the run.
            try {
                std::rethrow_exception(duane_error);
            } catch (const DataError&) {
                if (report.show_duane)
                    throw;
            }
        }
    }
    // Must precede the plot, so that a refused fit writes no file.
    check_fitted_values(report, o, times);
    if (!o.plot.empty())
        write_plot(o.plot, growth_plot_svg(growth_plot(report, times)), std::vector<FileId>{input});
    std::string out = o.json ? growth_json(report) : growth_table(report);
    // Left out with --json, where the output has to stay a single JSON object.
    if (!o.plot.empty() && !o.json)
        out += "\nDuane plot written to " + printable(o.plot) + "\n";
    return out;
}

} // namespace dravik3_tool
