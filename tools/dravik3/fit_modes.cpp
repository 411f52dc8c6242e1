// dravik3 fit FILE --mode COL: competing failure modes known per unit. The
// file read with its column of mode names (read_modes), the modes and their
// system fitted by the analysis library (dravik3/competing.h), each mode
// reported as a fit of its own data set, then the system; the JSON adds them
// up, the plot draws each mode and the system curve on the first mode's
// paper.
#include "fit_modes.h"

#include "command_common.h"
#include "csv.h"
#include "files.h"
#include "life_data.h"
#include "output.h"
#include "plot.h"
#include "plot_model.h"
#include "report_text.h"
#include "tool_errors.h"

#include <dravik3/competing.h>
#include <dravik3/error.h>
#include <dravik3/fit.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string_view>

namespace dravik3_tool {

using report_text::g;
using report_text::Json;
using report_text::number;
using report_text::plural;

// Cuts the list at its commas and each item at its first '=', keeping the order given. An item
// without '=' is stored under the empty mode name, which run_fit_modes takes as the model for the
// modes not named: "weibull,seal=lognormal" gives ("", weibull) and ("seal", lognormal).
std::vector<std::pair<std::string, dravik3::Model>> mode_models_of(const std::string& list)
{
    std::vector<std::pair<std::string, dravik3::Model>> out;
    std::size_t from = 0;
    // The test is <= so that a trailing comma still yields a last, empty item, handed to
    // model_from_name like the others, instead of being dropped silently. After the last item,
    // from is list.size() + 1 and the loop ends.
    while (from <= list.size()) {
        const std::size_t comma = std::min(list.find(',', from), list.size());
        const std::string item = list.substr(from, comma - from);
        const std::size_t eq = item.find('=');
        const std::string mode = eq == std::string::npos ? std::string() : item.substr(0, eq);
        const std::string model = eq == std::string::npos ? item : item.substr(eq + 1);
        // An item such as "=weibull" has to stop here: its empty mode name would otherwise be
        // taken for the model of the modes not named.
        if (eq != std::string::npos && mode.empty())
            throw dravik3::InvalidArgument("'" + item + "' names no mode: give MODE=MODEL",
                                           dravik3::Reason{dravik3::ErrorCode::unknown_name, {}});
        // Catches a mode given twice and also a second item without '=', since both are compared
        // by the stored name. So run_fit_modes sets its general model at most once.
        for (const auto& [m, ignored] : out)
            if (m == mode)
                throw dravik3::InvalidArgument(
                    mode.empty() ? "more than one model for the modes not named" : "mode '" + mode + "' is named twice",
                    dravik3::Reason{dravik3::ErrorCode::option_out_of_range, {}});
        out.emplace_back(mode, dravik3::model_from_name(model));
        from = comma + 1;
    }
    return out;
}

// Refuses what cannot go with --mode before any file is read. run_fit_modes relies on it: it takes
// o.files.front() without a check of its own.
void check_mode_options(const FitOptions& o)
{
    if (o.files.empty())
        throw UsageError("--mode chooses the column of failure modes of a FILE: give one");
    if (o.files.size() > 1)
        throw UsageError("--mode fits the failure modes of one FILE: give one");
    // front() is valid only because the empty list was refused above.
    if (o.files.front().empty())
        throw UsageError("FILE is an empty name: give a file, or - for standard input");
    if (o.km)
        throw UsageError("--km is not drawn for failure modes: the probability plot shows each mode's points");
    if (o.rank_by_option->count() > 0)
        throw UsageError("--rank-by ranks several models of one data set: with --mode each mode has one model");
    // Without an '=', a comma or "all" asks for several models of the same data, as in
    // "weibull,lognormal". With an '=' anywhere the text passes here and is left to
    // mode_models_of, so "seal=weibull,lognormal" is accepted as a pair and a general model.
    if (o.dist_option->count() > 0 && o.dist.find('=') == std::string::npos &&
        (o.dist.find(',') != std::string::npos || o.dist == "all"))
        throw UsageError("--dist " + o.dist + ": with --mode give one model for every mode (e.g. weibull) or "
                                              "MODE=MODEL pairs (e.g. seal=weibull,bearing=lognormal)");
}

namespace {

// ---- Reading ------------------------------------------------------------------

struct ModeFile {
    // Holds the units of every mode and the suspensions together; the data set of one mode is
    // drawn from it later with mode_data.
    dravik3::CompetingData data;
    std::string layout;
    // Units, not rows: a row with a count of 3 adds 3. censored is a part of failures, those known
    // only to lie between two different times, so failures + suspensions is the total.
    std::int64_t failures = 0, suspensions = 0, censored = 0;
};

// Folds only the letters A to Z, whatever the locale; other bytes, such as those of accented
// letters in UTF-8, must match exactly.
bool same_name(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// Uses the same number reader as time_field, so a field that counts as a number when the header is
// looked for is also one when the row is read.
bool is_number(std::string_view field)
{
    double ignored = 0;
    return read_option_number(std::string(field), ignored);
}

// A column option's value: a 1-based number, or a header name (any case).
std::ptrdiff_t resolve(const std::string& option, const std::string& value, const std::vector<std::string>& first,
                       bool header)
{
    // -1 means "no column" throughout the reading; real columns are 0-based, hence the signed
    // type.
    if (value.empty())
        return -1;
    // Digits are tried as a position first, so a column whose header is itself all digits can be
    // chosen only by its position.
    const bool digits = std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (digits) {
        // Values of more than six digits are not converted, as std::stoul throws on overflow. They
        // become one past the last column and meet the same refusal: with 3 columns, "1234567"
        // counts as 4. For "2" the result is index 1.
        const std::size_t column = value.size() > 6 ? first.size() + 1 : std::stoul(value);
        if (column < 1 || column > first.size())
            throw UsageError(option + " " + value + ": the input has " + plural(static_cast<long long>(first.size()),
                                                                                 "column", "columns"));
        return static_cast<std::ptrdiff_t>(column - 1);
    }
    if (!header)
        throw UsageError(option + " " + value + ": the input has no header row to name it; give a column number");
    std::ptrdiff_t found = -1;
    for (std::size_t i = 0; i < first.size(); ++i)
        if (same_name(first[i], value)) {
            // The search goes on after the first match to find a second one. With a header
            // "Time,time", the name "time" fits both columns and only a number can tell them
            // apart.
            if (found >= 0) {
                std::string message = option;
                message += " " + value + ": two columns have that name; give the column's number";
                throw UsageError(message);
            }
            found = static_cast<std::ptrdiff_t>(i);
        }
    if (found < 0) {
        std::string names;
        for (const std::string& f : first)
            names += (names.empty() ? "" : ", ") + shown(f);
        throw UsageError(option + " " + value + ": the header has no such column (it has " + names + ")");
    }
    return found;
}

// Returns the leftmost column whose header has the role, or -1. skip is the mode column, which
// must not be taken for times, counts or states even if its header would suit.
std::ptrdiff_t by_role(const std::vector<std::string>& first, const char* role, std::ptrdiff_t skip)
{
    for (std::size_t i = 0; i < first.size(); ++i)
        if (static_cast<std::ptrdiff_t>(i) != skip && column_role(first[i]) == role)
            return static_cast<std::ptrdiff_t>(i);
    return -1;
}

// The column comes in 0-based and is shown 1-based, the same numbering the column options accept.
std::string at(std::uint64_t line, std::ptrdiff_t column)
{
    return "line " + std::to_string(line) + ", column " + std::to_string(column + 1);
}

// Checks only that the field is a number. Its range is not tested here; a value the data set
// refuses comes back as InvalidData, which the row reader turns into an error with the line.
double time_field(std::string_view field, std::uint64_t line, std::ptrdiff_t column, const char* what)
{
    double v = 0;
    if (!read_option_number(std::string(field), v))
        throw DataError(at(line, column) + ": " + shown(field) + " is not a " + what);
    return v;
}

// Works in three steps: decide whether the first row is a header, settle which column holds what,
// then pass each data row through one lambda. Options come before header roles, and an empty mode
// name marks a suspension.
ModeFile read_modes(std::string_view text, const ColumnChoice& choice, const std::string& mode_option)
{
    CsvReader reader(text);
    std::vector<std::string_view> fields;
    if (!reader.next(fields))
        throw DataError("the input holds no rows");
    // Copied into strings because fields is filled anew by each next(), while the first row's
    // names and width are needed to the end.
    std::vector<std::string> first(fields.begin(), fields.end());
    // One numeric field is enough to make the first row data: "100,seal" is a unit, "time,mode" a
    // header. A header with a column named "2" would therefore be read as data.
    const bool header = std::none_of(first.begin(), first.end(), [](const std::string& f) { return is_number(f); });
    const std::ptrdiff_t mode = resolve("--mode", mode_option, first, header);
    std::ptrdiff_t time = resolve("--time", choice.time, first, header);
    std::ptrdiff_t lower = resolve("--lower", choice.lower, first, header);
    std::ptrdiff_t upper = resolve("--upper", choice.upper, first, header);
    std::ptrdiff_t count = resolve("--count", choice.count, first, header);
    std::ptrdiff_t state = resolve("--state", choice.state, first, header);
    // A column chosen with --state still takes its meaning from its header: the "censoring" role
    // is passed on to read_state_word for each row. Without a header the flag stays false.
    bool censoring = state >= 0 && header && column_role(first[static_cast<std::size_t>(state)]) == "censoring";
    if (header) {
        // Roles are searched for the times only when no time option was given, so a guess never
        // mixes with a choice.
        if (time < 0 && lower < 0 && upper < 0) {
            lower = by_role(first, "lower", mode);
            upper = by_role(first, "upper", mode);
            // A lower and upper pair wins over a time column, but only when complete. With the
            // header "lower,time,mode" the lone lower is dropped, so it does not fail the pair
            // check below, and column 2 gives the times.
            if (lower < 0 || upper < 0) {
                lower = upper = -1;
                time = by_role(first, "time", mode);
            }
        }
        if (count < 0 && choice.count.empty())
            count = by_role(first, "count", mode);
        // A column with the "state" role is preferred; one with the "censoring" role is used only
        // when there is none, and then sets the flag that goes with it.
        if (state < 0 && choice.state.empty()) {
            state = by_role(first, "state", mode);
            if (state < 0) {
                state = by_role(first, "censoring", mode);
                censoring = state >= 0;
            }
        }
    } else if (time < 0 && lower < 0 && upper < 0) {
        // Without a header the times are the first column that is not the mode's: column 2 when
        // the modes are in column 1, else column 1.
        time = mode == 0 ? 1 : 0;
        if (static_cast<std::size_t>(time) >= first.size())
            throw DataError("the input has one column, the modes: it needs a time column too");
    }
    // Only the options can leave half a pair, as the search by role above sets both columns or
    // neither.
    if ((lower >= 0) != (upper >= 0))
        throw UsageError("interval rows need both a lower and an upper time column (--lower and --upper)");
    if (time >= 0 && lower >= 0)
        throw UsageError("a time column beside lower and upper columns: give one or the other");
    if (time < 0 && lower < 0)
        throw DataError("the header names no time column (the names the reader knows: " + known_column_names() +
                        "); give --time COL");
    // The search by role skips the mode column and the guess without a header avoids it, so a
    // clash here comes from two options naming the same column.
    for (std::ptrdiff_t c : {time, lower, upper, count, state})
        if (c >= 0 && c == mode)
            throw UsageError("--mode " + mode_option + " is also the column of the times, counts or states");

    ModeFile out;
    const bool intervals = lower >= 0;
    out.layout = std::string(intervals ? "lower and upper times" : "times") + ", failure modes in column " +
                 std::to_string(mode + 1) + (header ? " (" + first[static_cast<std::size_t>(mode)] + ")" : "") +
                 (count >= 0 ? ", counts" : "") + (state >= 0 ? ", states checked against the modes" : "");
    // Reads one data row into out. The checks run before the unit is added and the totals are
    // raised last, so they count only rows the data set has accepted.
    auto row = [&](const std::vector<std::string_view>& f, std::uint64_t line) {
        // Every column index was settled within the first row's width, so equal width is what
        // makes the unchecked indexing below valid.
        if (f.size() != first.size())
            throw DataError("line " + std::to_string(line) + ": " +
                            plural(static_cast<long long>(f.size()), "field", "fields") + ", but the " +
                            (header ? "header has " : "first row has ") + std::to_string(first.size()));
        const std::string name(f[static_cast<std::size_t>(mode)]);
        std::int64_t n = 1;
        if (count >= 0) {
            double c = 0;
            const std::string_view field = f[static_cast<std::size_t>(count)];
            // Written as !(c >= 0) so that a NaN is refused along with negatives. The upper limit
            // is tested before the conversion to an integer, which is undefined for a value out of
            // range; 2.5 fails the floor test.
            if (!read_option_number(std::string(field), c) || !(c >= 0) || c != std::floor(c) ||
                c > static_cast<double>(max_units))
                throw DataError(at(line, count) + ": " + shown(field) + " is not a count (a whole number of units, " +
                                "0 to " + std::to_string(max_units) + ")");
            n = static_cast<std::int64_t>(c);
        }
        if (state >= 0) {
            bool failed = false;
            const std::string_view field = f[static_cast<std::size_t>(state)];
            if (!read_state_word(field, censoring, failed))
                throw DataError(at(line, state) + ": " + shown(field) + " is not a state (F/S, failure/suspension, 1/0)");
            // The two must say the same thing: a failure needs a mode name and a suspension must
            // have none. Equality of these flags is exactly the contradiction, in either
            // direction.
            if (failed == name.empty())
                throw DataError("line " + std::to_string(line) + ": the state says " +
                                (failed ? "failure" : "suspension") + " but the mode column " +
                                (name.empty() ? "is empty (a suspension)" : "names the mode " + shown(name)));
        }
        // The add calls are not told the line, so what they refuse is reported again with the line
        // in front.
        try {
            if (!intervals) {
                const double t = time_field(f[static_cast<std::size_t>(time)], line, time, "time");
                if (name.empty())
                    out.data.add_suspension(t, n);
                else
                    out.data.add_failure(name, t, n);
            } else {
                const std::string_view lf = f[static_cast<std::size_t>(lower)];
                const std::string_view uf = f[static_cast<std::size_t>(upper)];
                // An empty lower time means 0 and an empty upper time means no limit. So a row
                // "seal" with only an upper time of 200 failed somewhere between 0 and 200.
                const double lo = lf.empty() ? 0.0 : time_field(lf, line, lower, "time");
                const double hi = uf.empty() ? std::numeric_limits<double>::infinity() : time_field(uf, line, upper, "time");
                // No mode and no upper time is a suspension at the lower time. Any other
                // combination, including an upper time without a mode, goes to add_interval for
                // the data set to judge.
                if (name.empty() && uf.empty())
                    out.data.add_suspension(lo, n);
                else
                    out.data.add_interval(name, lo, hi, n);
                // Equal ends are an exact failure time, so 150 to 150 is not counted as censored,
                // while 100 to 200 is.
                if (!name.empty() && lo != hi)
                    out.censored += n;
            }
        } catch (const dravik3::InvalidData& e) {
            throw DataError("line " + std::to_string(line) + ": " + e.what());
        }
        (name.empty() ? out.suspensions : out.failures) += n;
    };
    // Without a header the first row is a unit itself and must be read before next() replaces
    // fields.
    if (!header)
        row(fields, reader.line());
    while (reader.next(fields))
        row(fields, reader.line());
    if (out.data.units() == 0)
        throw DataError("the input holds no units");
    return out;
}

// ---- The report ---------------------------------------------------------------

std::string percent(double level)
{
    return g(level * 100, 4);
}

std::string sides_words(dravik3::Sides s)
{
    return s == dravik3::Sides::lower ? "one-sided lower" : s == dravik3::Sides::upper ? "one-sided upper" : "two-sided";
}

// On a one-sided bound the open side is printed as 0 or inf, the limits of a life, instead of the
// value in e.bounds. The empty text for no bounds is what system_text tests to leave the cell out.
std::string interval(const dravik3::Estimate& e, dravik3::Sides sides)
{
    if (!e.has_bounds)
        return "";
    const std::string lo = sides == dravik3::Sides::upper ? "0" : g(e.bounds.lower);
    const std::string hi = sides == dravik3::Sides::lower ? "inf" : g(e.bounds.upper);
    return "[" + lo + ", " + hi + "]";
}

// Each factor brings its own leading space, so modes a and b give "S(t) = S_a(t) S_b(t)".
std::string product_text(const std::vector<std::string>& modes)
{
    std::string s = "S(t) =";
    for (const std::string& m : modes)
        s += " S_" + m + "(t)";
    return s;
}

void system_text(std::ostringstream& out, const dravik3::CompetingFit& f)
{
    std::vector<std::string> names;
    for (const dravik3::ModeFit& m : f.modes)
        names.push_back(m.mode);
    out << "\n\nSystem: the " << f.modes.size() << " failure modes in series (independent), " << product_text(names)
        << "\n";
    out << "  loglik " << g(f.loglik) << " (the modes' summed), " << f.estimated << " parameters\n";
    std::vector<std::vector<std::string>> rows;
    // The headings are the first row so that they get the same padding as the values.
    rows.push_back({"", "estimate", f.has_bounds ? "bounds" : ""});
    for (const dravik3::Estimate& e : f.b_lives)
        rows.push_back({e.name + " life", report_text::life_text(e.value), interval(e, f.sides)});
    for (const auto& r : rows) {
        // Pads the first column to 13 characters and the second to 11, with one space after a
        // longer text so that cells never run together. "estimate" has 8 characters and so gets 3
        // spaces before "bounds".
        std::string line = "  " + r[0] + std::string(r[0].size() < 13 ? 13 - r[0].size() : 1, ' ') + r[1];
        if (!r[2].empty())
            line += std::string(r[1].size() < 11 ? 11 - r[1].size() : 1, ' ') + r[2];
        out << line << "\n";
    }
    if (f.has_bounds)
        out << "Bounds: " << percent(f.level) << " % " << sides_words(f.sides)
            << " Fisher bounds, on ln(-ln S) with the modes' variances of ln S summed\n";
    else
        out << "(the system's B lives have bounds from likelihood fits: --method mle)\n";
    if (!f.note.empty())
        out << "  note: " << f.note << "\n";
}

// The key "bounds" is present in both cases, null when there are none, so a reader need not test
// for it.
Json system_json(const dravik3::CompetingFit& f)
{
    Json s;
    Json modes = Json::array();
    for (const dravik3::ModeFit& m : f.modes)
        modes.push_back(m.mode);
    s["modes"] = modes;
    s["loglik"] = number(f.loglik);
    s["parameters"] = f.estimated;
    for (const dravik3::Estimate& e : f.b_lives)
        s[e.name] = number(e.value);
    s["note"] = f.note;
    if (!f.has_bounds) {
        s["bounds"] = nullptr;
        return s;
    }
    Json b = {{"level", f.level},
              {"type", "fisher"},
              {"sides", f.sides == dravik3::Sides::lower ? "lower" : f.sides == dravik3::Sides::upper ? "upper" : "two"},
              {"on", "ln(-ln S)"}};
    // The open side of a one-sided bound is null, where the text report prints 0 or inf; JSON has
    // no infinity.
    for (const dravik3::Estimate& e : f.b_lives)
        b[e.name] = Json::array({f.sides == dravik3::Sides::upper ? Json(nullptr) : number(e.bounds.lower),
                                 f.sides == dravik3::Sides::lower ? Json(nullptr) : number(e.bounds.upper)});
    s["bounds"] = b;
    return s;
}

// ---- The plot -------------------------------------------------------------------

std::vector<double> curve_times(const dravik3::LifeData& data)
{
    // Starting from infinity and 0 lets the first usable time set both ends. Zero and infinite
    // ends are skipped as they have no finite logarithm; if nothing is left, low stays above high
    // and the result is empty.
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
    // 0.7 on the log scale is a factor of about 2, so the curve runs from half the lowest time to
    // twice the highest. A single time of 100 gives about 49.7 to 201.4, and the margin keeps the
    // range from being empty.
    const double a = std::log(low) - 0.7, b = std::log(high) + 0.7;
    // 81 times, evenly spaced in ln t, both ends included.
    for (int i = 0; i <= 80; ++i)
        times.push_back(std::exp(a + (b - a) * i / 80));
    return times;
}

// Builds the plot sample of the system: the points of all the data together, the system's curve on
// the given paper and, when asked for, its band.
PlotSample system_sample(const dravik3::CompetingFit& f, const dravik3::LifeData& all, const ReportSettings& settings,
                         bool band, Distribution paper)
{
    PlotSample p;
    p.name = "System, every failure mode";
    plot_points(p, all);
    PlotFit line;
    line.distribution = paper;
    line.title = "System curve";
    // Captures the fit by copy, so the curve can still be evaluated after the fit passed in is
    // gone.
    line.cdf = [f](double t) { return f.cdf(t); };
    line.method = "the modes in series, S = \xe2\x88\x8f S\xe1\xb5\xa2";
    for (const dravik3::Estimate& e : f.b_lives)
        line.parameters.push_back(e.name + " = " + report_text::life_text(e.value));
    if (band && f.has_bounds) {
        // The table's sides are the time's: a lower bound on the time is an
        // upper bound on F, drawn above the line.
        dravik3::FitOptions on_f = settings.options;
        // Only this copy is turned round; the band's label below keeps the sides the user asked
        // for.
        on_f.sides = settings.options.sides == dravik3::Sides::lower   ? dravik3::Sides::upper
                     : settings.options.sides == dravik3::Sides::upper ? dravik3::Sides::lower
                                                                      : dravik3::Sides::two_sided;
        const dravik3::SystemCurve curve = dravik3::system_unreliability(f, on_f, curve_times(all));
        for (const dravik3::CurvePoint& c : curve.points) {
            // A one-sided band is filled between the curve and its one bound, so the curve itself
            // stands in for the missing side.
            const double lower = on_f.sides == dravik3::Sides::upper ? c.unreliability : c.bounds.lower;
            const double upper = on_f.sides == dravik3::Sides::lower ? c.unreliability : c.bounds.upper;
            // An unreliability of 0 or 1 lies at infinity on a probability scale, so such points
            // are left out. The comparison also drops NaN bounds.
            if (lower > 0 && upper < 1)
                line.band.push_back(BandPoint{c.time, lower, upper});
        }
        line.band_label = percent(settings.options.level) + " % " + sides_words(settings.options.sides) +
                          " Fisher bounds of the system (on ln(-ln S))";
    }
    p.fits.push_back(line);
    return p;
}

} // namespace

// Expects options that have passed check_mode_options. Reads the file, fits all modes at once,
// wraps each mode as an ordinary one-model report, writes the plot if asked, and returns the JSON
// or the text for the caller to print.
std::string run_fit_modes(const FitOptions& o, const ReportSettings& settings)
{
    const std::string& file = o.files.front();
    const std::string source = file == "-" ? "standard input" : file;
    // Kept until the plot is written, so that write_plot can be told which file must not be
    // overwritten.
    FileId input;
    const std::string text = read_input(file, input);
    ModeFile read;
    try {
        read = read_modes(text, o.columns, o.mode);
    } catch (const DataError& e) {
        throw DataError(printable(source) + ": " + e.what());
    }
    const std::string where = printable(source) + ": ";
    const std::vector<std::string> modes = read.data.modes();
    // Units that are all suspensions can be read but give nothing to fit, so the run ends before
    // the models are looked at.
    if (modes.empty())
        throw DataError(where + "no unit has failed (every mode name is empty): there is no failure mode to fit");

    // --dist: one model for every mode, or MODE=MODEL pairs (and a model for
    // the others); the library refuses a pair for a mode the data lack.
    dravik3::ModeModels models;
    // True when there is a model for modes not named. Without --dist that is the default held by
    // ModeModels.
    bool every = o.dist_option->count() == 0;
    if (o.dist_option->count() > 0) {
        try {
            for (const auto& [mode, model] : mode_models_of(o.dist)) {
                if (mode.empty()) {
                    models.model = model;
                    every = true;
                } else {
                    models.per_mode.emplace_back(mode, model);
                }
            }
        } catch (const dravik3::Error& e) {
            throw UsageError("--dist " + o.dist + ": " + e.what());
        }
    }
    // With pairs only, each mode in the data needs its own. For the modes seal and bearing,
    // "seal=weibull" is refused, while "weibull,seal=lognormal" covers both.
    if (!every)
        for (const std::string& m : modes) {
            const bool named = std::any_of(models.per_mode.begin(), models.per_mode.end(),
                                           [&](const auto& p) { return p.first == m; });
            if (!named)
                throw UsageError("--dist " + o.dist + ": the failure mode '" + m +
                                 "' has no model: name it, or add one model for the modes not named (e.g. "
                                 "weibull," + o.dist + ")");
        }

    dravik3::CompetingFit f;
    // Runs parallel to f.modes: reports[k] belongs to f.modes[k], which the plot and the JSON
    // below rely on.
    std::vector<SampleReport> reports;
    try {
        f = dravik3::fit_competing(read.data, models, settings.options);
        for (const dravik3::ModeFit& m : f.modes) {
            SampleReport r;
            r.source = source + ", failure mode " + m.mode + " (the other modes' failures as suspensions)";
            r.layout = read.layout;
            r.set.data = read.data.mode_data(m.mode);
            // Refers into r, so it must not be used once r has been moved into reports.
            const dravik3::LifeData& d = r.set.data;
            r.failures = d.failures();
            r.suspensions = d.suspensions();
            r.censored_failures = d.left_censored() + d.interval_censored();
            // Counts units suspended at time 0. They can arise from the other modes: a failure of
            // another mode between 0 and 50 enters this data set as a suspension at its lower end,
            // 0.
            for (const dravik3::Observation& ob : d.observations())
                r.zero_suspensions += ob.censoring == dravik3::Censoring::right && ob.lower == 0 ? ob.count : 0;
            // A ranking with a single entry, so that the report and plot functions made for ranked
            // models can be used unchanged.
            dravik3::Ranked ranked;
            ranked.model = m.fit.model;
            ranked.usable = true;
            ranked.fit = m.fit;
            r.set.ranked.push_back(ranked);
            if (o.json && d.right_censored_only())
                r.points = ranked_points(d);
            reports.push_back(std::move(r));
        }
    } catch (const dravik3::InvalidArgument& e) {
        // A bad argument is the user's choice of options, so it becomes a usage error; the other
        // library errors are put down to the data and name the source.
        throw UsageError(e.what());
    } catch (const dravik3::Error& e) {
        throw DataError(where + e.what());
    }

    if (!o.plot.empty()) {
        // The bands are drawn only when the confidence option was actually given, whereas the
        // report shows bounds whenever the fit has them.
        const bool band = o.ci_option->count() > 0;
        const Distribution paper = paper_of(f.modes.front().fit.model);
        std::vector<PlotSample> samples;
        try {
            for (std::size_t k = 0; k < reports.size(); ++k) {
                PlotSample s = plot_sample(reports[k], settings, band, "Mode " + f.modes[k].mode);
                // A mode's suspensions are the system's and the other modes'
                // failures: the system's sample marks them once.
                s.suspensions.clear();
                // Every mode on the first mode's paper: another paper's model
                // is drawn there as its curve (its legend names its model).
                for (PlotFit& pf : s.fits)
                    pf.distribution = paper;
                samples.push_back(std::move(s));
            }
            // Added after the modes, from the complete data, so its points include the failures of
            // every mode and its suspensions are the real ones.
            samples.push_back(system_sample(f, read.data.data(), settings, band, paper));
        } catch (const dravik3::Error& e) {
            throw DataError("cannot draw the plot: " + std::string(e.what()));
        }
        PlotOptions options;
        options.title = source + ": " + std::to_string(f.modes.size()) + " failure modes and their system";
        options.papers = {paper};
        write_plot(o.plot, probability_plot_svg(samples, options), {input});
    }

    if (o.json) {
        Json j;
        j["sample"] = {{"source", source},
                       {"layout", read.layout},
                       {"units", read.failures + read.suspensions},
                       {"failures", read.failures},
                       {"suspensions", read.suspensions}};
        // The key appears only when there are such failures; they are already included in
        // "failures".
        if (read.censored > 0)
            j["sample"]["censored_failures"] = read.censored;
        Json list = Json::array();
        // fit_json returns text, so each mode's report is parsed again to nest it as an object
        // rather than as a quoted string.
        for (std::size_t k = 0; k < reports.size(); ++k)
            list.push_back({{"mode", f.modes[k].mode},
                            {"failures", f.modes[k].failures},
                            {"report", Json::parse(fit_json({reports[k]}, settings))}});
        j["modes"] = list;
        j["system"] = system_json(f);
        return report_text::dump(j) + "\n";
    }
    std::ostringstream out;
    out << "Sample:  " << printable(source) << "\n";
    out << "Units:   " << read.failures + read.suspensions << " (" << plural(read.failures, "failure", "failures")
        << " of " << plural(static_cast<long long>(modes.size()), "mode", "modes") << ", "
        << plural(read.suspensions, "suspension", "suspensions") << ")\n";
    out << "Modes:  ";
    // Comparing addresses finds the last mode, which gets no comma. It works because m is a
    // reference into f.modes, not a copy.
    for (const dravik3::ModeFit& m : f.modes)
        out << " " << m.mode << " " << m.failures << (&m == &f.modes.back() ? "" : ",");
    out << "\n         each fitted to its data set: its own failures, every suspension, and each other mode's "
           "failure\n         as a suspension at the lowest time the unit is known to have lived (an "
           "interval's lower end)\n\n";
    out << fit_table(reports, settings);
    system_text(out, f);
    // The plot has been written by now, as a failure there throws before any report is built.
    if (!o.plot.empty())
        out << "\nProbability plot written to " << printable(o.plot) << "\n";
    return out.str();
}

} // namespace dravik3_tool
