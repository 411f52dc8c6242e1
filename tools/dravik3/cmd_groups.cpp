// fit and growth with --by: the file read once with its group keys, the
// groups made and analysed by the analysis library (dravik3/groups.h), and
// each group reported as that command reports one sample: a table under a
// heading with the key, a JSON line that starts with the key, a summary row
// per model, a plot file named after the key.
#include "cmd_groups.h"

#include "command_common.h"
#include "csv.h"
#include "files.h"
#include "mcf_plot.h"
#include "mcf_report.h"
#include "output.h"
#include "plot.h"
#include "plot_model.h"
#include "report_text.h"
#include "tool_errors.h"

#include <dravik3/error.h>
#include <dravik3/groups.h>
#include <dravik3/recurrence.h>

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace dravik3_tool {
namespace {

using report_text::Json;

// Splits at commas and keeps the order of the names, which becomes the order of the parts in a
// key. "part,mode" gives {"part", "mode"}. Blanks around a name are kept as part of it.
std::vector<std::string> split_columns(const std::string& list)
{
    std::vector<std::string> out;
    std::size_t from = 0;
    // The test is <= and not <, so that one more pass runs when the position stands just past the
    // last character. That pass finds the empty item in "part," and in an empty list, and both are
    // refused. For "a,b" the positions are 0, 2 and 4, and 4 > 3 ends the loop.
    while (from <= list.size()) {
        const std::size_t comma = std::min(list.find(',', from), list.size());
        std::string item = list.substr(from, comma - from);
        if (item.empty())
            throw UsageError("--by " + list + ": an empty column name (give COL or COL,COL)");
        out.push_back(item);
        from = comma + 1;
    }
    return out;
}

// The key as a heading: "part=P001, mode=wear", each text printable.
std::string key_heading(const dravik3::Groups& g, std::size_t group)
{
    std::string out;
    for (std::size_t c = 0; c < g.columns.size(); ++c)
        out += (c > 0 ? ", " : "") + printable(g.columns[c]) + "=" + printable(g.keys[group][c]);
    return out;
}

// The values are stored as the text read from the file, so a key of 007 stays "007" and does not
// turn into the number 7.
Json key_json(const dravik3::Groups& g, std::size_t group)
{
    Json key = Json::object();
    for (std::size_t c = 0; c < g.columns.size(); ++c)
        key[g.columns[c]] = g.keys[group][c];
    return key;
}

// A CSV field: quoted when it holds a separator, a quote, a line end or
// blanks at its ends, a doubled quote for each quote.
std::string csv_field(const std::string& text)
{
    const bool quote = text.find_first_of(",\"\r\n;\t") != std::string::npos ||
                       (!text.empty() && (text.front() == ' ' || text.back() == ' '));
    if (!quote)
        return text;
    // Inside the quotes a quote is written twice: a"b becomes "a""b". A reader of the CSV undoes
    // this, so the text comes back unchanged.
    std::string out = "\"";
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

// The shortest decimal text that reads back as the value; empty for NaN,
// "inf"/"-inf" for the infinities.
std::string csv_number(double v)
{
    // NaN has to be caught before the conversion, since to_chars would write it as text; an empty
    // field marks a value that is not there.
    if (std::isnan(v))
        return "";
    if (std::isinf(v))
        return v > 0 ? "inf" : "-inf";
    // to_chars ignores the locale, so a decimal comma cannot get into the comma-separated row. The
    // longest shortest form of a double takes 24 characters, as in -2.2250738585072014e-308, so
    // the buffer of 32 cannot overflow and the result's error code needs no check.
    char buf[32];
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// DIR for --plot-dir: an existing folder, itself no link.
void check_plot_dir(const std::string& dir)
{
    if (dir.empty())
        throw UsageError("--plot-dir is an empty name: give an existing folder");
    // lstat reports on a link itself where stat would follow it; with stat the test for a link
    // below could not succeed.
    struct stat st {};
    if (lstat(dir.c_str(), &st) != 0)
        throw DataError("--plot-dir " + printable(dir) + ": " + std::strerror(errno));
    // This comes before the folder test because a link seen through lstat is not a folder either,
    // and would otherwise get the less helpful message.
    if (S_ISLNK(st.st_mode))
        throw DataError("--plot-dir " + printable(dir) + " is a symbolic link: give the folder itself");
    if (!S_ISDIR(st.st_mode))
        throw DataError("--plot-dir " + printable(dir) + " is not a folder");
}

// The files the groups write: the plot folder as check_plot_dir wants it;
// a summary that is a file of its own, outside the plot folder, where a
// group's plot could take its name and be overwritten by it (or it by one).
void check_group_outputs(const std::string& plot_dir, const std::string& summary)
{
    if (!plot_dir.empty())
        check_plot_dir(plot_dir);
    // The commands return their tables or JSON as text for standard output, so a CSV sent there
    // would be mixed into it.
    if (summary == "-")
        throw UsageError("--summary writes a CSV file: give its name (standard output holds the tables or the JSON)");
    // The comparison below needs both names; with one of them missing there is nothing that could
    // collide.
    if (plot_dir.empty() || summary.empty())
        return;
    // The folder part of the summary's name: "out.csv" gives ".", "/out.csv" gives "/", and
    // "a/b/out.csv" gives "a/b". The middle case is separate because cutting at position 0 would
    // leave an empty name.
    const std::string::size_type slash = summary.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : summary.substr(0, slash);
    char a[PATH_MAX];
    char b[PATH_MAX];
    // Both folders are resolved to absolute paths without links, so "plots" and "./plots" compare
    // equal. When either cannot be resolved the comparison is skipped, and a missing folder shows
    // up when the summary is written.
    if (realpath(plot_dir.c_str(), a) != nullptr && realpath(folder.c_str(), b) != nullptr &&
        std::strcmp(a, b) == 0)
        throw UsageError("--summary " + printable(summary) + " lies in --plot-dir " + printable(plot_dir) +
                         ", where a group's plot could take its name: write the summary elsewhere");
}

// Writes the output that is there, then reports the groups without a
// result: status 1, the others' output kept.
std::string finish(std::string out, std::size_t failed, std::size_t groups)
{
    // With no failed group the text goes back to the caller, which prints it as it would print any
    // other result.
    if (failed == 0)
        return out;
    // The exception below would lose the returned text, so it is written here first and flushed,
    // which also puts it ahead of the error message. errno is cleared beforehand so that a reason
    // is added only when this write set one.
    errno = 0;
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0)
        throw DataError(std::string("cannot write to standard output") +
                        (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string()));
    // The count is part of the message, as in "3 of 12 groups have no result"; the reasons
    // themselves are already in the output just written.
    throw DataError(std::to_string(failed) + " of " + std::to_string(groups) +
                    (groups == 1 ? " group has" : " groups have") + " no result (each is reported with its reason)");
}

// A group's sample as fit reports one: its units counted from its rows as
// the data set counts them (the data set itself is kept only for the JSON
// and the plots).
SampleReport group_sample(const std::string& source, const std::string& layout, const dravik3::Groups& groups,
                          std::size_t g, const dravik3::LifeRows& rows, dravik3::GroupFits&& fits, bool json)
{
    SampleReport r;
    r.source = source;
    r.layout = layout;
    // The layout is told by which pointers run_fit_groups has set: without times the rows are
    // lower and upper bounds, and the failed flags are not looked at.
    const bool intervals = rows.times == nullptr;
    // The rows of group g are groups.rows[k] for k from offsets[g] up to but not including
    // offsets[g + 1]. The values found there are row numbers of the whole file, which index the
    // columns of rows directly.
    for (auto k = static_cast<std::size_t>(groups.offsets[g]); k < static_cast<std::size_t>(groups.offsets[g + 1]); ++k) {
        const auto i = static_cast<std::size_t>(groups.rows[k]);
        // A row stands for as many units as its count says, so the totals are in units and not in
        // rows; without a count column it stands for one.
        const std::int64_t count = rows.counts ? rows.counts[i] : 1;
        if (!intervals) {
            const bool failed = rows.failed == nullptr || rows.failed[i] != 0;
            (failed ? r.failures : r.suspensions) += count;
            // Suspensions at time 0 are counted a second time on their own; they stay in the total
            // of suspensions.
            r.zero_suspensions += !failed && rows.times[i] == 0 ? count : 0;
        } else if (std::isinf(rows.upper[i])) {
            // An infinite upper bound means that the unit had not failed when last seen. A row
            // (30, inf) with count 2 adds 2 suspensions, and a row (0, inf) adds to the zero
            // suspensions as well.
            r.suspensions += count;
            r.zero_suspensions += rows.lower[i] == 0 ? count : 0;
        } else {
            // Equal bounds are an exact failure time, a wider interval is a censored failure,
            // which is counted in both totals. Rows (15, 15) with count 1 and (10, 20) with count
            // 3 give 4 failures, 3 of them censored.
            r.failures += count;
            r.censored_failures += rows.lower[i] < rows.upper[i] ? count : 0;
        }
    }
    // This has to run before the data set is moved into the report below, as it still reads
    // fits.data.
    if (json && intervals)
        for (const dravik3::Observation& o : fits.data.observations())
            r.intervals.push_back(IntervalGroup{o.lower, o.upper, static_cast<std::uint32_t>(o.count)});
    r.set.data = std::move(fits.data);
    r.set.ranked = std::move(fits.ranked);
    // The points are taken from the data set after its move into the report. front() needs at
    // least one ranked model, so this function is called only for a group whose outcome is ok.
    if (json && !intervals && r.set.ranked.front().usable)
        r.points = ranked_points(r.set.data);
    return r;
}

// The summary's columns: every parameter of the models asked for, by name,
// in the order first met, and the B lives.
std::vector<std::string> parameter_columns(const std::vector<dravik3::Model>& models)
{
    // Models that share a parameter name share its columns, and a model without that parameter
    // leaves them blank in its row. The list is short, so a linear search is enough to keep the
    // order of first meeting.
    std::vector<std::string> names;
    for (dravik3::Model m : models)
        for (const dravik3::ParameterInfo& p : dravik3::info_of(m).parameters)
            if (std::find(names.begin(), names.end(), p.name) == names.end())
                names.emplace_back(p.name);
    return names;
}

} // namespace

using report_text::Json;

// The strings are bound by reference and filled when the command line is parsed, so they must
// outlive the app's parse. plot_format must hold its default before this call, because that value
// is copied into the help text.
void add_group_options(CLI::App* cmd, std::string& by, std::string& summary, std::string& plot_dir,
                       std::string& plot_format)
{
    cmd->add_option("--by", by,
                    "one analysis per group of rows with the same text in these columns (header names or\n"
                    "numbers, comma-separated); the groups in the byte order of their keys, fitted on every\n"
                    "processor; exit status 1 when any group has no result (the others are reported)")
        ->type_name("COL[,COL]");
    cmd->add_option("--summary", summary, "with --by: write one CSV row per group (and model) to this file")
        ->type_name("FILE.csv");
    cmd->add_option("--plot-dir", plot_dir,
                    "with --by: write one plot per group into this existing folder, named after the key")
        ->type_name("DIR");
    cmd->add_option("--plot-format", plot_format, "with --plot-dir: svg or png")
        ->check(CLI::IsMember({"svg", "png"}))
        ->capture_default_str();
}

// Turns a key into a file name that differs from the names already in taken, and adds it there.
// The caller passes the same set for all groups of a run; as clashes are settled in order of
// arrival, the names depend on the order of the groups.
std::string group_file_name(const std::vector<std::string>& key, const std::string& extension,
                            std::set<std::string>& taken)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string name;
    // The parts are joined by "_", and an underscore within a part is escaped as %5F, so the join
    // cannot be mistaken for text: {"a_b", "c"} gives "a%5Fb_c" and {"a", "b_c"} gives "a_b%5Fc".
    for (std::size_t c = 0; c < key.size(); ++c) {
        if (c > 0)
            name += '_';
        const std::string& text = key[c];
        // A lone "%" stands for an empty part. It cannot be confused with an escaped byte, which
        // has two hex digits after the sign. It also means that the first part leaves at least one
        // character in the name.
        if (text.empty())
            name += "%";
        for (const char ch : text) {
            const auto b = static_cast<unsigned char>(ch);
            const bool letter = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9');
            const bool start = name.empty();
            // A slash is escaped, so a key cannot lead out of the plot folder. A dot or hyphen at
            // the very start is escaped too, which avoids hidden files and names that look like
            // options, as is a dot right after another dot. "-x/y" becomes "%2Dx%2Fy", and ".."
            // becomes "%2E.".
            const bool plain = letter || (b == '-' && !start) ||
                               (b == '.' && !start && name.back() != '.');
            if (plain) {
                name += static_cast<char>(b);
            } else {
                // The byte is written as two hex digits, high half first: a blank, 0x20, becomes
                // "%20". Text in UTF-8 is escaped byte by byte, so the name stays plain ASCII.
                name += '%';
                name += hex[b >> 4];
                name += hex[b & 15];
            }
        }
    }
    // Names Windows reserves, with or without an extension.
    std::string upper;
    // Only the part before the first dot counts, and case does not: "con" and "Con.a" are both
    // reserved. Without a dot find gives npos and substr takes the whole name.
    for (char ch : name.substr(0, name.find('.')))
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    static const char* const reserved[] = {"CON", "PRN", "AUX", "NUL"};
    bool is_reserved = std::find(std::begin(reserved), std::end(reserved), upper) != std::end(reserved);
    if (upper.size() == 4 && (upper.compare(0, 3, "COM") == 0 || upper.compare(0, 3, "LPT") == 0) &&
        upper[3] >= '0' && upper[3] <= '9')
        is_reserved = true;
    // No other name starts with an underscore, since a leading one would have been escaped, so the
    // prefix cannot make two different keys collide.
    if (is_reserved)
        name = "_" + name;
    // Escaping can triple the length of a key, and common file systems stop at 255 bytes. A long
    // name becomes 180 + 1 + 16 = 197 characters, which leaves room for a number and the
    // extension. The digest covers the full name, so keys that differ only after the cut still get
    // different digests as a rule.
    if (name.size() > 200) {
        // FNV-1a of the whole name.
        std::uint64_t h = 1469598103934665603ULL;
        for (char ch : name) {
            h ^= static_cast<unsigned char>(ch);
            h *= 1099511628211ULL;
        }
        char digest[20];
        std::snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(h));
        name = name.substr(0, 180) + "~" + digest;
    }
    // Names are compared in lower case because some file systems do not tell "P1.svg" from
    // "p1.svg", and the second plot would replace the first.
    auto lower = [](std::string s) {
        for (char& ch : s)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return s;
    };
    std::string chosen = name;
    const std::string dot_extension = "." + extension;
    // The first name stays as it is and later ones are numbered from 2: after "P1.svg", the key
    // "p1" gets "p1~2.svg". The loop also settles equal digests of two long names.
    for (int k = 2; taken.count(lower(chosen + dot_extension)) > 0; ++k)
        chosen = name + "~" + std::to_string(k);
    chosen += dot_extension;
    taken.insert(lower(chosen));
    return chosen;
}

// Options are checked first, then the file is read and grouped, the groups are fitted in one call,
// and the results are reported in group order. A group that cannot be fitted is reported with its
// reason and counted, while a fault in the options, the file as a whole or an output ends the run.
std::string run_fit_groups(const FitOptions& o, const ReportSettings& settings, const FitChoice& choice)
{
    if (o.files.size() != 1)
        throw UsageError(o.files.empty() ? "--by groups the rows of a FILE: give one (or - for standard input)"
                                         : "--by groups the rows of one FILE, not " + std::to_string(o.files.size()));
    if (!o.plot.empty())
        throw UsageError("--plot draws one plot: with --by give --plot-dir DIR for one plot per group");
    if (o.km)
        throw UsageError("--km is not available with --by");
    // Done before the input is read and fitted, so a wrong output name does not cost the time of a
    // long run.
    check_group_outputs(o.plot_dir, o.summary);
    const std::string& file = o.files.front();
    const std::string source = file == "-" ? "standard input" : file;
    FileId input;
    std::string text = read_input(file, input);
    ColumnChoice columns = o.columns;
    columns.keys = split_columns(o.by);
    KeyedLifeRows rows;
    try {
        rows = parse_keyed_life_data(text, columns);
    } catch (const DataError& e) {
        throw DataError(printable(source) + ": " + e.what());
    }

    // The level texts are moved but the codes are only pointed to, so rows.codes must stay in
    // place until group_rows has returned.
    std::vector<dravik3::KeyColumn> keys(rows.key_names.size());
    for (std::size_t c = 0; c < keys.size(); ++c) {
        keys[c].name = rows.key_names[c];
        keys[c].levels = std::move(rows.levels[c]);
        keys[c].codes = rows.codes[c].data();
    }
    const auto n = static_cast<std::int64_t>(rows.counts.size());
    dravik3::Groups groups = dravik3::group_rows(keys, n);
    // Swapping with an empty vector gives the memory back, which clear() would not promise. From
    // here on the pointers in keys are dangling and must not be used.
    for (auto& c : rows.codes)
        std::vector<std::int64_t>().swap(c);
    // A row the reader refused: its group reports the reader's message.
    std::vector<std::int64_t> group_of_row;
    std::map<std::size_t, std::string> reader_problem;
    // groups.rows leads from groups to rows, and the problems are listed by row, so the reverse
    // table is needed. It takes one entry per row of the file and is therefore built only when
    // there is a problem to place.
    if (!rows.problems.empty()) {
        group_of_row.assign(static_cast<std::size_t>(n), 0);
        for (std::size_t g = 0; g < groups.size(); ++g)
            for (auto k = static_cast<std::size_t>(groups.offsets[g]); k < static_cast<std::size_t>(groups.offsets[g + 1]); ++k)
                group_of_row[static_cast<std::size_t>(groups.rows[k])] = static_cast<std::int64_t>(g);
        // emplace leaves an existing entry alone, so a group with several refused rows reports the
        // first one listed.
        for (const auto& p : rows.problems)
            reader_problem.emplace(static_cast<std::size_t>(group_of_row[static_cast<std::size_t>(p.first)]), p.second);
    }
    // life holds pointers into rows, and group_sample reads through them again in the loop below,
    // so rows must stay unchanged until the last group is reported.
    dravik3::LifeRows life;
    life.n = n;
    life.counts = rows.counts.data();
    // Exactly one pair of columns is set. group_sample takes a null times as the sign of the
    // interval layout, so setting both would make it count interval rows wrongly.
    if (rows.intervals) {
        life.lower = rows.lower.data();
        life.upper = rows.upper.data();
    } else {
        life.times = rows.times.data();
        life.failed = rows.failed.data();
    }
    std::vector<dravik3::GroupOutcome<dravik3::GroupFits>> fits;
    try {
        // The last argument is true when JSON or plots are asked for, the two outputs that need
        // the group's data set after the fit.
        fits = dravik3::fit_groups(groups, life, choice.models, choice.options, choice.criterion, 0, o.json || !o.plot_dir.empty());
    } catch (const dravik3::InvalidArgument& e) {
        throw UsageError(e.what());
    }
    std::string().swap(text);

    const std::vector<std::string> params = parameter_columns(choice.models);
    std::string summary;
    // The columns here must match what the row function below writes, field for field. With one
    // key column, two parameters and three B lives a row has 1 + 2 + 2*3 + 3*3 + 4 = 22 fields.
    if (!o.summary.empty()) {
        for (const std::string& c : groups.columns)
            summary += csv_field(c) + ",";
        summary += "model,method";
        for (const std::string& p : params)
            summary.append(",").append(p).append(",").append(p).append("_lower,").append(p).append("_upper");
        for (double b : choice.options.b_percent) {
            const std::string name = dravik3::b_life_name(b);
            summary.append(",").append(name).append(",").append(name).append("_lower,").append(name).append("_upper");
        }
        summary += ",loglik,aicc,bic,problem\n";
    }
    std::string out;
    std::size_t failed = 0;
    std::set<std::string> taken;
    const std::string method = dravik3::name_of(choice.options.method);
    const std::string where = printable(source) + ": ";
    for (std::size_t g = 0; g < groups.size(); ++g) {
        dravik3::GroupOutcome<dravik3::GroupFits>& outcome = fits[g];
        std::string problem;
        SampleReport report;
        const auto bad_row = reader_problem.find(g);
        // A refused row decides before the outcome of the fit is looked at: the group has no
        // result even if its remaining rows could be fitted.
        if (bad_row != reader_problem.end()) {
            problem = where + bad_row->second;
        } else if (!outcome.ok) {
            problem = where + outcome.problem;
        } else {
            // The result is moved out of the outcome, so the report is its sole holder afterwards.
            // If no_fit_message then gives a text, the report keeps its ranked models, and the
            // summary can still state the reason of each one.
            report = group_sample(source, rows.layout, groups, g, life, std::move(outcome.result), o.json);
            problem = no_fit_message(report, choice);
            if (!problem.empty())
                problem.insert(0, where);
        }
        if (!problem.empty())
            ++failed;
        // The table or the JSON line.
        if (o.json) {
            std::string line;
            if (problem.empty()) {
                // The report of one sample is a JSON object, so dropping its opening brace and
                // putting the group in front gives one object again: {"a":1} becomes
                // {"group":{"part":"P1"},"a":1}.
                line = fit_json({report}, settings);
                line = "{\"group\":" + report_text::dump(key_json(groups, g)) + "," + line.substr(1);
            } else {
                Json j = {{"group", key_json(groups, g)}, {"problem", problem}};
                line = report_text::dump(j) + "\n";
            }
            out += line;
        } else {
            // The blank line goes before a heading except the first, so the output neither starts
            // nor ends with an extra one.
            out += (g > 0 ? "\n" : "") + std::string("== ") + key_heading(groups, g) + " ==\n";
            out += problem.empty() ? fit_table({report}, settings) : "no fit: " + problem + "\n";
        }
        // The summary rows, one per model.
        if (!o.summary.empty()) {
            std::string key;
            for (const std::string& k : groups.keys[g])
                key += csv_field(k) + ",";
            // Writes one row in the order of the header. A null fit leaves the numbers blank but
            // keeps their commas, so the reason still lands in the last column.
            auto row = [&](const std::string& model, const dravik3::Fit* fit, const std::string& why) {
                summary.append(key).append(model).append(",").append(method);
                for (const std::string& p : params) {
                    // Parameters are looked up by name because the columns cover several models;
                    // one that this model lacks stays null and gives three blank fields.
                    const dravik3::Estimate* e = nullptr;
                    if (fit)
                        for (const dravik3::Estimate& x : fit->parameters)
                            if (x.name == p)
                                e = &x;
                    summary += "," + (e ? csv_number(e->value) : "");
                    summary += "," + (e && e->has_bounds ? csv_number(e->bounds.lower) : "");
                    summary += "," + (e && e->has_bounds ? csv_number(e->bounds.upper) : "");
                }
                for (std::size_t k = 0; k < choice.options.b_percent.size(); ++k) {
                    // B lives are matched by position, the k-th percent asked for with the k-th of
                    // the fit. A fit with fewer of them leaves the rest blank.
                    const dravik3::Estimate* e = fit && k < fit->b_lives.size() ? &fit->b_lives[k] : nullptr;
                    summary += "," + (e ? csv_number(e->value) : "");
                    summary += "," + (e && e->has_bounds ? csv_number(e->bounds.lower) : "");
                    summary += "," + (e && e->has_bounds ? csv_number(e->bounds.upper) : "");
                }
                summary += "," + (fit ? csv_number(fit->loglik) : "") + "," + (fit ? csv_number(fit->aicc) : "") + "," +
                           (fit ? csv_number(fit->bic) : "") + "," + csv_field(why) + "\n";
            };
            // No sample was made when the reader or the fit refused the group, so the models asked
            // for are listed with the same reason. Otherwise the rows follow the ranking, and an
            // unusable model gives its own reason.
            if (report.set.ranked.empty()) {
                for (dravik3::Model m : choice.models)
                    row(dravik3::name_of(m), nullptr, problem);
            } else {
                for (const dravik3::Ranked& r : report.set.ranked)
                    row(dravik3::name_of(r.model), r.usable ? &r.fit : nullptr, r.usable ? "" : r.problem);
            }
        }
        // The plot.
        if (!o.plot_dir.empty() && problem.empty()) {
            // A name is taken only for a group that gets a plot, so a group without a fit does not
            // use up a name or shift the numbering of the others.
            const std::string name = group_file_name(groups.keys[g], o.plot_format, taken);
            // Bounds are drawn only when --ci was given on the command line, which its value alone
            // does not tell. ci_option must therefore be set by the code that adds the options.
            const bool band = o.ci_option->count() > 0;
            std::string svg;
            try {
                PlotOptions po;
                po.title = key_heading(groups, g);
                svg = probability_plot_svg({plot_sample(report, settings, band, "Failures")}, po);
            } catch (const dravik3::Error& e) {
                // A plot that cannot be drawn ends the run with the group's key in the message; it
                // is not counted among the groups without a result.
                throw DataError("cannot draw the plot of " + key_heading(groups, g) + ": " + e.what());
            }
            write_plot(o.plot_dir + "/" + name, svg, {input});
        }
        // What is reported is no longer needed.
        fits[g] = dravik3::GroupOutcome<dravik3::GroupFits>{};
    }
    // Written before finish, which throws when a group has failed: the summary with the reasons is
    // there in that case too.
    if (!o.summary.empty())
        write_file_safely(o.summary, summary, {input});
    return finish(std::move(out), failed, groups.size());
}

// Follows the same path as run_fit_groups, but reads the rows as cumulative failure times and fits
// growth models. Problems with rows are gathered per group before the fit, and values refused
// after it count against their own group as well.
std::string run_growth_groups(const GrowthOptions& o, const dravik3::GrowthOptions& options)
{
    // The option's count is asked and not the name, as the name alone does not tell whether the
    // user gave a file.
    if (o.file_option->count() == 0)
        throw UsageError("--by groups the rows of a FILE: give one (or - for standard input)");
    if (o.grouped || o.intervals)
        throw UsageError("--by takes cumulative failure times: not --grouped or --intervals");
    if (!o.plot.empty())
        throw UsageError("--plot draws one plot: with --by give --plot-dir DIR for one plot per group");
    check_group_outputs(o.plot_dir, o.summary);
    const std::string source = o.file == "-" ? "standard input" : o.file;
    FileId input;
    std::string text = read_input(o.file, input);
    ColumnChoice columns = o.columns;
    columns.keys = split_columns(o.by);
    KeyedLifeRows rows;
    try {
        rows = parse_keyed_life_data(text, columns);
    } catch (const DataError& e) {
        throw DataError(printable(source) + ": " + e.what());
    }
    if (rows.intervals)
        throw DataError(printable(source) + ": a growth fit reads failure times: the input has lower and upper time columns");
    // The layout is recognised by words in the reader's description of it, here and for the state
    // column below. If the reader's wording changes, both tests have to change with it.
    if (rows.layout.find("with counts") != std::string::npos)
        throw DataError(printable(source) + ": a growth fit reads one failure per row: the input has a count column");
    const bool state = rows.layout.find("state column") != std::string::npos;
    std::vector<dravik3::KeyColumn> keys(rows.key_names.size());
    for (std::size_t c = 0; c < keys.size(); ++c) {
        keys[c].name = rows.key_names[c];
        keys[c].levels = std::move(rows.levels[c]);
        keys[c].codes = rows.codes[c].data();
    }
    const auto n = static_cast<std::int64_t>(rows.times.size());
    const dravik3::Groups groups = dravik3::group_rows(keys, n);
    // Without a state column a time <= 0 is no failure time: its group is
    // refused with the reader's words; with one, suspension rows are left
    // out (and counted).
    std::vector<std::string> problem(groups.size());
    std::vector<std::int64_t> suspensions(groups.size(), 0);
    for (std::size_t g = 0; g < groups.size(); ++g)
        for (auto k = static_cast<std::size_t>(groups.offsets[g]); k < static_cast<std::size_t>(groups.offsets[g + 1]); ++k) {
            const auto i = static_cast<std::size_t>(groups.rows[k]);
            // A row with a time but no failure flag is either a suspension or, without a state
            // column, a time of 0 or less. A time read as -5 is held as 5 with the flag off, and
            // is shown as -5 again in the message. Rows with a NaN time are passed over here.
            if (rows.failed[i] == 0 && !std::isnan(rows.times[i])) {
                if (state)
                    ++suspensions[g];
                else if (problem[g].empty())
                    // The reader keeps the size of a time <= 0 (0.0 - t: a 0 read
                    // is shown as 0, not -0).
                    problem[g] = "a cumulative failure time must be positive (the test starts at 0), not " +
                                 csv_number(0.0 - rows.times[i]) +
                                 " (without a state column every row of a growth file is a failure)";
            }
        }
    // The reader's reasons come second: they fill a group that has no reason yet, so a time that
    // is not positive is reported ahead of another refused row.
    if (!rows.problems.empty()) {
        std::vector<std::size_t> group_of_row(static_cast<std::size_t>(n), 0);
        for (std::size_t g = 0; g < groups.size(); ++g)
            for (auto k = static_cast<std::size_t>(groups.offsets[g]); k < static_cast<std::size_t>(groups.offsets[g + 1]); ++k)
                group_of_row[static_cast<std::size_t>(groups.rows[k])] = g;
        for (const auto& p : rows.problems) {
            std::string& why = problem[group_of_row[static_cast<std::size_t>(p.first)]];
            if (why.empty())
                why = p.second;
        }
    }
    const bool crow = o.method != "duane";
    // With the method crow the Duane fit is still made when plots or JSON are asked for. It is
    // kept out of the summary by show_duane, which depends on the method alone.
    const bool duane = o.method != "crow" || !o.plot_dir.empty() || o.json;
    std::vector<dravik3::GroupOutcome<dravik3::GroupGrowth>> fits;
    try {
        fits = dravik3::growth_groups(groups, rows.times.data(), rows.failed.data(), n, options, crow, duane, 0, true);
    } catch (const dravik3::InvalidArgument& e) {
        throw UsageError(e.what());
    }
    std::string out;
    std::string summary;
    if (!o.summary.empty()) {
        for (const std::string& c : groups.columns)
            summary += csv_field(c) + ",";
        summary += "model,method,failures,end,beta,beta_lower,beta_upper,lambda,lambda_lower,lambda_upper,"
                   "instantaneous_mtbf,instantaneous_mtbf_lower,instantaneous_mtbf_upper,loglik,problem\n";
    }
    std::size_t failed = 0;
    std::set<std::string> taken;
    const std::string where = printable(source) + ": ";
    for (std::size_t g = 0; g < groups.size(); ++g) {
        std::string why = problem[g].empty() ? std::string() : where + problem[g];
        GrowthReport report;
        report.source = source;
        report.at = o.at;
        report.show_duane = o.method != "crow";
        report.show_crow = o.method != "duane";
        report.suspensions = suspensions[g];
        std::vector<double> times;
        // A reason found in the rows goes before that of the library, so the outcome of the fit is
        // looked at only when there is none.
        if (why.empty() && !fits[g].ok)
            why = where + fits[g].problem;
        if (why.empty()) {
            dravik3::GroupGrowth& r = fits[g].result;
            // The failure times move from the outcome to a local vector, since the check below and
            // the plot both read them. back() needs at least one time and gives the last failure
            // only if they are in ascending order.
            times = std::move(r.times);
            report.crow = std::move(r.crow);
            report.duane = std::move(r.duane);
            report.failures = static_cast<std::int64_t>(times.size());
            report.last_failure = times.back();
            // The exception is caught here so that values refused by this check cost one group its
            // result and not the whole run. The fits are already in the report by then and stay
            // there.
            try {
                check_fitted_values(report, o, times);
            } catch (const DataError& e) {
                why = where + e.what();
            }
        }
        if (!why.empty())
            ++failed;
        if (o.json) {
            if (why.empty()) {
                const std::string line = growth_json(report);
                out += "{\"group\":" + report_text::dump(key_json(groups, g)) + "," + line.substr(1);
                // Adds a line end when the report has none, so that each group takes a line of its
                // own.
                if (out.back() != '\n')
                    out += '\n';
            } else {
                out += report_text::dump(Json{{"group", key_json(groups, g)}, {"problem", why}}) + "\n";
            }
        } else {
            out += (g > 0 ? "\n" : "") + std::string("== ") + key_heading(groups, g) + " ==\n";
            out += why.empty() ? growth_table(report) : "no fit: " + why + "\n";
        }
        if (!o.summary.empty()) {
            std::string key;
            for (const std::string& k : groups.keys[g])
                key += csv_field(k) + ",";
            // The fit may be there together with a reason, when check_fitted_values refused the
            // group after it was made. The row then shows the numbers and the reason side by side.
            if (report.crow) {
                const dravik3::CrowAmsaaFit& c = *report.crow;
                summary += key + "crow-amsaa,mle," + std::to_string(c.failures) + "," + csv_number(c.end) + "," +
                           csv_number(c.beta) + "," + csv_number(c.bounds.beta.interval.lower) + "," +
                           csv_number(c.bounds.beta.interval.upper) + "," + csv_number(c.lambda) + "," +
                           csv_number(c.bounds.lambda.interval.lower) + "," +
                           csv_number(c.bounds.lambda.interval.upper) + "," +
                           csv_number(c.at_end.instantaneous_mtbf) + "," +
                           csv_number(c.bounds.instantaneous_mtbf.interval.lower) + "," +
                           csv_number(c.bounds.instantaneous_mtbf.interval.upper) + "," +
                           csv_number(c.log_likelihood) + "," + csv_field(why) + "\n";
            } else if (crow || !why.empty()) {
                // A row for a group without a Crow-AMSAA fit: the numbers are blank and the reason
                // stands in the last column. With the method duane and no problem nothing is
                // written here, as the row below carries the result.
                summary += key + (crow ? "crow-amsaa,mle" : "duane,rr") + ",,,,,,,,,,,,," + csv_field(why) + "\n";
            }
            // The Duane row leaves the bounds, the log-likelihood and the problem blank, and its
            // commas keep the remaining values under the shared header.
            if (report.duane && report.show_duane) {
                const dravik3::DuaneFit& d = *report.duane;
                summary += key + "duane,rr," + std::to_string(d.failures) + "," + csv_number(d.last_time) + "," +
                           csv_number(d.beta) + ",,," + csv_number(d.lambda) + ",,," +
                           csv_number(d.instantaneous_mtbf) + ",,,,\n";
            }
        }
        if (!o.plot_dir.empty() && why.empty()) {
            const std::string name = group_file_name(groups.keys[g], o.plot_format, taken);
            write_plot(o.plot_dir + "/" + name, growth_plot_svg(growth_plot(report, times)), {input});
        }
        fits[g] = dravik3::GroupOutcome<dravik3::GroupGrowth>{};
    }
    if (!o.summary.empty())
        write_file_safely(o.summary, summary, {input});
    return finish(std::move(out), failed, groups.size());
}

namespace {

// The 0-based column of a --by name (any case) or 1-based number.
std::size_t key_column_of(const std::vector<std::string>& header, const std::string& choice)
{
    auto lower = [](std::string_view text) {
        std::string out(text);
        for (char& ch : out)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return out;
    };
    // Names are tried before numbers, so a column whose header is "2" is found by that text and
    // not taken as the second column. Of several headers that are equal apart from case, the first
    // one is used.
    for (std::size_t c = 0; c < header.size(); ++c)
        if (lower(header[c]) == lower(choice))
            return c;
    // The number must be whole and lie within the header before it is converted: "3" gives index 2
    // in a table of at least three columns, while "0" and "1.5" fall through to the error.
    double number = 0;
    if (read_option_number(choice, number) && number >= 1 && number == std::floor(number) &&
        number <= static_cast<double>(header.size()))
        return static_cast<std::size_t>(number) - 1;
    // The column names are gathered for the message, so the user can see what could have been
    // given.
    std::string names;
    for (const std::string& h : header)
        names += (names.empty() ? "" : ", ") + shown(h);
    throw DataError("--by " + shown(choice) + " is neither a column's name nor a column number between 1 and " +
                    std::to_string(header.size()) + "; the columns are " + names);
}

// The key columns of a recurrence table: per column its texts (levels, in
// the order first met) and each data record's code, the records read as
// the table's reader reads them (one per row it gives).
struct TableKeys {
    std::vector<std::string> names;
    std::vector<std::vector<std::string>> levels;
    // Codes are indexes into the levels of the same column: the texts P1, P2, P1 give the levels
    // {P1, P2} and the codes 0, 1, 0.
    std::vector<std::vector<std::int64_t>> codes;
};

// Goes through the text a second time, after the table's own reader, and takes only the key
// columns. The number of rows is used to reserve memory and does not limit what is read.
TableKeys read_table_keys(std::string_view text, const std::vector<std::string>& by, std::size_t rows)
{
    CsvReader reader(text);
    std::vector<std::string_view> fields;
    TableKeys out;
    if (!reader.next(fields))
        return out;
    // The header is copied into strings because the next call of the reader fills fields again.
    const std::vector<std::string> header(fields.begin(), fields.end());
    std::vector<std::size_t> column;
    for (const std::string& b : by) {
        column.push_back(key_column_of(header, b));
        out.names.push_back(header[column.back()]);
    }
    out.levels.resize(by.size());
    out.codes.resize(by.size());
    std::vector<std::unordered_map<std::string, std::int64_t>> seen(by.size());
    for (auto& c : out.codes)
        c.reserve(rows);
    while (reader.next(fields)) {
        for (std::size_t c = 0; c < column.size(); ++c) {
            // A record may be shorter than the header, so the position is tested before the field
            // is read.
            if (column[c] >= fields.size())
                throw DataError("line " + std::to_string(reader.line()) + " has " + std::to_string(fields.size()) +
                                " fields; the --by column " + shown(header[column[c]]) + " is column " +
                                std::to_string(column[c] + 1));
            const std::string key(fields[column[c]]);
            // The size of the levels is the code a new text would get. For a text already seen
            // emplace changes nothing and returns the old entry, so the code pushed below is right
            // in both cases.
            const auto found = seen[c].emplace(key, static_cast<std::int64_t>(out.levels[c].size()));
            if (found.second)
                out.levels[c].push_back(key);
            out.codes[c].push_back(found.first->second);
        }
    }
    return out;
}

// A library message about a row of the table, with the file's line in
// place of the row.
std::string with_line(std::string message, const dravik3::Reason& reason, const std::vector<std::uint64_t>& lines)
{
    // An index that is not finite or lies outside the table means that the message is not about a
    // row, and it is returned as it came.
    const double index = reason.number("index");
    if (std::isfinite(index) && index >= 0 && index < static_cast<double>(lines.size())) {
        const std::string row = "row " + std::to_string(static_cast<std::size_t>(index) + 1);
        const std::string line = "line " + std::to_string(lines[static_cast<std::size_t>(index)]);
        const auto at = message.find(row);
        message = at == std::string::npos ? line + ": " + message : message.replace(at, row.size(), line);
    }
    return message;
}

} // namespace

// Reads the recurrence table and its keys in two passes over the same text, matches them by
// position, and reports one mean cumulative function per group. Only the estimate is available
// here; a recurrence model is refused before the input is read.
std::string run_mcf_groups(const McfOptions& o)
{
    if (!o.plot.empty())
        throw UsageError("--plot draws one plot: with --by give --plot-dir DIR for one plot per group");
    if (!o.model.empty())
        throw UsageError("--model is not available with --by: fit the recurrence model of one fleet at a time");
    check_group_outputs(o.plot_dir, o.summary);
    const std::vector<std::string> by = split_columns(o.by);
    const std::string source = o.file == "-" ? "standard input" : o.file;
    const std::string where = printable(source) + ": ";
    FileId input_id;
    std::string text = read_input(o.file, input_id);
    McfInput input;
    TableKeys table;
    try {
        // The table is parsed first, since its number of rows sizes the keys. Errors of both
        // passes are caught together and get the name of the source in front.
        input = parse_mcf_input(text, o.columns);
        table = read_table_keys(text, by, input.rows.system.size());
    } catch (const DataError& e) {
        throw DataError(where + e.what());
    }
    std::string().swap(text);
    const std::size_t n = input.rows.system.size();
    std::vector<dravik3::KeyColumn> keys(table.names.size());
    for (std::size_t c = 0; c < keys.size(); ++c) {
        // Code i must belong to row i. If the two passes gave different numbers of records, rows
        // would be put into the wrong groups without a sign, so the run stops here.
        if (table.codes[c].size() != n)
            throw DataError(where + "the table's rows could not be matched with their keys");
        keys[c].name = table.names[c];
        keys[c].levels = std::move(table.levels[c]);
        keys[c].codes = table.codes[c].data();
    }
    const dravik3::Groups groups = dravik3::group_rows(keys, static_cast<std::int64_t>(n));
    // The keys point into table.codes, so the table can be emptied only after group_rows has
    // returned.
    table = TableKeys{};
    dravik3::McfOptions options;
    options.level = o.level;
    options.variance = o.variance == "naive" ? dravik3::McfVariance::naive : dravik3::McfVariance::robust;
    std::vector<dravik3::GroupOutcome<dravik3::GroupMcf>> results;
    try {
        // The last argument is true when plots are asked for, as the plot is what uses the systems
        // of the result.
        results = dravik3::mcf_groups(groups, input.rows, options, 0, !o.plot_dir.empty());
    } catch (const dravik3::InvalidArgument& e) {
        throw UsageError(e.what());
    }
    // Decided once for the whole file and not per group, so that the header and the rows agree on
    // the three cost columns.
    const bool costs = !input.rows.cost.empty();
    std::string out;
    std::string summary;
    if (!o.summary.empty()) {
        for (const std::string& c : groups.columns)
            summary += csv_field(c) + ",";
        summary += "systems,events,last_age,mcf,mcf_lower,mcf_upper";
        if (costs)
            summary += ",cost_mcf,cost_mcf_lower,cost_mcf_upper";
        summary += ",problem\n";
    }
    const std::string& age_name = input.age_name;
    // A column name other than age itself is added to the axis label: "hours" gives "Age (hours)",
    // while "age" or no name gives plain "Age".
    const std::string age_label =
        age_name.empty() || age_name == "age" || age_name == "Age" ? "Age" : "Age (" + age_name + ")";
    std::size_t failed = 0;
    std::set<std::string> taken;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const auto& outcome = results[g];
        const std::string why = outcome.ok ? std::string() : where + with_line(outcome.problem, outcome.reason, input.lines);
        if (!outcome.ok)
            ++failed;
        // This is a reference into results[g], so the outcome may be released only at the end of
        // the pass. For a failed group its values are not used.
        const dravik3::McfEstimate& e = outcome.result.estimate;
        if (o.json) {
            if (outcome.ok) {
                const std::string line = mcf_json(source, e);
                out += "{\"group\":" + report_text::dump(key_json(groups, g)) + "," + line.substr(1);
                if (out.back() != '\n')
                    out += '\n';
            } else {
                out += report_text::dump(Json{{"group", key_json(groups, g)}, {"problem", why}}) + "\n";
            }
        } else {
            out += (g > 0 ? "\n" : "") + std::string("== ") + key_heading(groups, g) + " ==\n";
            out += outcome.ok ? mcf_table(source, e) : "no estimate: " + why + "\n";
        }
        if (!o.summary.empty()) {
            for (const std::string& k : groups.keys[g])
                summary += csv_field(k) + ",";
            // The summary gives the estimate at its last step, the value reached at the highest
            // age. An estimate without steps has no such value; its row is blank like that of a
            // failed group, but without a reason.
            if (outcome.ok && !e.steps.empty()) {
                const dravik3::McfStep& last = e.steps.back();
                summary += std::to_string(e.systems.size()) + "," + std::to_string(e.events) + "," +
                           csv_number(last.age) + "," + csv_number(last.mcf) + "," + csv_number(last.bounds.lower) +
                           "," + csv_number(last.bounds.upper);
                if (costs)
                    summary += "," + csv_number(last.cost_mcf) + "," + csv_number(last.cost_bounds.lower) + "," +
                               csv_number(last.cost_bounds.upper);
                summary += ",\n";
            } else {
                // Five commas part the six blank fields from systems to mcf_upper, three more
                // stand for the cost columns when there are any, and the next one leads to the
                // reason.
                summary += ",,,,,";
                if (costs)
                    summary += ",,,";
                summary += "," + csv_field(why) + "\n";
            }
        }
        if (!o.plot_dir.empty() && outcome.ok) {
            const std::string name = group_file_name(groups.keys[g], o.plot_format, taken);
            write_plot(o.plot_dir + "/" + name,
                       mcf_plot_svg(key_heading(groups, g), e, outcome.result.systems, age_label, nullptr),
                       std::vector<FileId>{input_id});
        }
        // Releases the group's estimate and systems once its table, row and plot are done, so
        // memory shrinks as the output text grows.
        results[g] = dravik3::GroupOutcome<dravik3::GroupMcf>{};
    }
    if (!o.summary.empty())
        write_file_safely(o.summary, summary, {input_id});
    return finish(std::move(out), failed, groups.size());
}

} // namespace dravik3_tool
