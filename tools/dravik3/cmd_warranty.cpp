// dravik3 warranty: the table read (a row per ship period: the units
// shipped, then the returns by months in service), each group's periods
// turned into life data by the analysis library, written as the rows fit
// reads.
#include "cmd_warranty.h"

#include "csv.h"
#include "files.h"
#include "tool_errors.h"

#include <dravik3/error.h>
#include <dravik3/groups.h>
#include <dravik3/warranty.h>

#include <fast_float/fast_float.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <system_error>
#include <unordered_map>

namespace dravik3_tool {
namespace {

// An empty list gives no items, so a run without --by has no keys. Otherwise n commas give n + 1
// items, and an empty one is refused.
std::vector<std::string> split(const std::string& list)
{
    std::vector<std::string> out;
    if (list.empty())
        return out;
    std::size_t from = 0;
    // The bound is <=, not <, so that a trailing comma still yields its last item: for "a," the
    // second pass starts at from = 2 = size, takes an empty string and throws.
    while (from <= list.size()) {
        const std::size_t comma = std::min(list.find(',', from), list.size());
        out.push_back(list.substr(from, comma - from));
        if (out.back().empty())
            throw UsageError("--by " + list + ": an empty column name");
        from = comma + 1;
    }
    return out;
}

// Gives a 0-based index into the header. A name made only of digits is read as a 1-based number,
// so a column whose header text is itself a number can be chosen only by its position.
std::size_t column_of(const std::string& option, const std::string& name, const std::vector<std::string>& header)
{
    const bool digits = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (digits) {
        // More than nine digits are replaced by 0, which the range test below refuses, so
        // std::stoul never meets a number too large for it.
        const std::size_t n = std::stoul(name.size() > 9 ? std::string("0") : name);
        if (n < 1 || n > header.size())
            throw UsageError(option + " " + name + ": the header has " + std::to_string(header.size()) + " columns");
        return n - 1;
    }
    // header.size() stands for "not found". The scan goes on after a match, because a second
    // column of the same name makes the choice ambiguous and must be refused.
    std::size_t found = header.size();
    for (std::size_t c = 0; c < header.size(); ++c)
        if (header[c] == name) {
            if (found < header.size()) {
                std::string message(option);
                message.append(" ").append(name).append(": two columns have that name; give its number");
                throw UsageError(message);
            }
            found = c;
        }
    if (found == header.size())
        throw UsageError(option + " " + name + ": the header has no such column");
    return found;
}

// A count: a whole number >= 0; an empty cell is 0.
std::int64_t count_of(std::string_view field, std::uint64_t line, std::size_t column, const char* what)
{
    if (field.empty())
        return 0;
    // Read as a double, so 12.0 and 1e3 are counts as well (12 and 1000), while 1.5, -1 and text
    // after the number are refused. The limit 9.0e15 lies below 2^53, where a double still holds
    // every whole number exactly, so the cast at the end loses nothing.
    double v = 0;
    const auto r = fast_float::from_chars(field.data(), field.data() + field.size(), v);
    if (r.ec != std::errc() || r.ptr != field.data() + field.size() || !std::isfinite(v) || v < 0 ||
        v != std::floor(v) || v > 9.0e15)
        throw DataError("line " + std::to_string(line) + ", column " + std::to_string(column + 1) + ": " +
                        shown(field) + " is not a count of " + what + " (a whole number >= 0, or empty for 0)");
    return static_cast<std::int64_t>(v);
}

// Quotes a field that holds a separator, a quote or a line break, or that begins or ends with a
// space; a quote inside is doubled, so a"b becomes "a""b".
std::string csv_field(const std::string& text)
{
    if (text.find_first_of(",\"\r\n;\t") == std::string::npos &&
        (text.empty() || (text.front() != ' ' && text.back() != ' ')))
        return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

// Tries 1 to 17 significant digits and stops at the first text that reads back as the same double;
// 17 are enough for any finite one. 0.1 needs one digit and 12 needs two, while 10 already matches
// at one digit and is written 1e+01.
std::string number(double v)
{
    char buf[32];
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, v);
        if (std::strtod(buf, nullptr) == v)
            break;
    }
    return buf;
}

} // namespace

Command add_warranty_command(CLI::App& app)
{
    // The parser keeps references to the fields of this object and fills them after this function
    // has returned. The copy of the shared pointer in the run function below keeps the object
    // alive until then.
    auto options = std::make_shared<WarrantyOptions>();
    WarrantyOptions& o = *options;
    CLI::App* cmd = app.add_subcommand(
        "warranty", "Turn a shipment-and-return table into life-data rows for fit (--method mle)");
    cmd->add_option("FILE", o.file,
                    "a CSV table with a header, a row per ship period, the oldest first: the units shipped,\n"
                    "then the returns in months in service 1, 2, ... (every column after the shipped one;\n"
                    "an empty cell is 0). At the data's end the last period has 1 month in service, the\n"
                    "one before 2, ...; its units not returned are suspended at that age")
        ->required();
    cmd->add_option("--shipped", o.shipped, "the column of units shipped: a header name or number")
        ->capture_default_str();
    cmd->add_option("--by", o.by, "key columns before the shipped one: each group's rows are a table of its own");
    cmd->add_option("--failures", o.failures,
                    "interval: a return in month m failed in (m - 1, m] (lower/upper rows); month-end: at m\n"
                    "(time/state rows, for rank regression too)")
        ->check(CLI::IsMember({"interval", "month-end"}))
        ->capture_default_str();
    return Command{cmd, [options] { return run_warranty(*options); }};
}

std::string run_warranty(const WarrantyOptions& o)
{
    FileId input;
    const std::string source = o.file == "-" ? "standard input" : o.file;
    const std::string text = read_input(o.file, input);
    const std::string where = printable(source) + ": ";
    CsvReader reader(text);
    std::vector<std::string_view> fields;
    if (!reader.next(fields))
        throw DataError(where + "the input holds no data");
    // Copied into strings, since each later call of next() fills `fields` anew.
    std::vector<std::string> header(fields.begin(), fields.end());
    const std::size_t shipped = column_of("--shipped", o.shipped, header);
    if (shipped + 1 >= header.size())
        throw DataError(where + "no return columns after the shipped column " + shown(header[shipped]));
    // Everything right of the shipped column is read as returns, so a key can only stand left of
    // it. The keys stay in the order given to --by.
    std::vector<std::size_t> keys;
    for (const std::string& k : split(o.by)) {
        const std::size_t c = column_of("--by", k, header);
        if (c >= shipped)
            throw UsageError("--by " + k + ": the key columns come before the shipped column");
        keys.push_back(c);
    }
    // For the header region,shipped,1,2,3 the shipped index is 1, so 5 - 1 - 1 = 3 months.
    const std::size_t months = header.size() - shipped - 1;
    std::vector<dravik3::WarrantyPeriod> periods;
    std::vector<std::uint64_t> lines;
    // Each key column is coded: levels holds its distinct texts in order of first sight, codes one
    // index into levels per row, seen the way from text to index. EU, US, EU gives the levels EU,
    // US and the codes 0, 1, 0.
    std::vector<std::vector<std::string>> levels(keys.size());
    std::vector<std::vector<std::int64_t>> codes(keys.size());
    std::vector<std::unordered_map<std::string, std::int64_t>> seen(keys.size());
    try {
        while (reader.next(fields)) {
            if (fields.size() != header.size())
                throw DataError("line " + std::to_string(reader.line()) + ": the row has " +
                                std::to_string(fields.size()) + " fields, the header " + std::to_string(header.size()));
            dravik3::WarrantyPeriod p;
            p.shipped = count_of(fields[shipped], reader.line(), shipped, "units shipped");
            for (std::size_t m = 0; m < months; ++m)
                p.returns.push_back(count_of(fields[shipped + 1 + m], reader.line(), shipped + 1 + m, "returns"));
            periods.push_back(std::move(p));
            // Pushed together with periods, so lines[i] is the file line of periods[i]; the error
            // report further down relies on it.
            lines.push_back(reader.line());
            for (std::size_t k = 0; k < keys.size(); ++k) {
                const std::string field(fields[keys[k]]);
                // emplace leaves a known text with its old code. Only for a new one is
                // found.second true, and then its code is the place it takes in levels.
                auto found = seen[k].emplace(field, static_cast<std::int64_t>(levels[k].size()));
                if (found.second)
                    levels[k].push_back(field);
                codes[k].push_back(found.first->second);
            }
        }
    } catch (const DataError& e) {
        throw DataError(where + e.what());
    }
    if (periods.empty())
        throw DataError(where + "the table has no ship periods");
    // Without keys, one group of every row.
    std::vector<dravik3::KeyColumn> columns;
    // Must outlive `columns`, which is given a bare pointer to its data. The same holds for codes,
    // whose pointers are taken only here, after the last push_back that could move them.
    std::vector<std::int64_t> none(periods.size(), 0);
    if (keys.empty()) {
        columns.push_back(dravik3::KeyColumn{"", {""}, none.data()});
    } else {
        for (std::size_t k = 0; k < keys.size(); ++k)
            columns.push_back(dravik3::KeyColumn{header[keys[k]], levels[k], codes[k].data()});
    }
    const dravik3::Groups groups = dravik3::group_rows(columns, static_cast<std::int64_t>(periods.size()));
    const bool month_end = o.failures == "month-end";
    std::string out;
    for (const std::size_t k : keys)
        out += csv_field(header[k]) + ",";
    out += month_end ? "time,state,count\n" : "lower,upper,count\n";
    for (std::size_t g = 0; g < groups.size(); ++g) {
        // The library is given this group's periods alone, in the order of groups.rows, so a
        // period's place counts within the group and not within the file.
        std::vector<dravik3::WarrantyPeriod> table;
        for (auto r = static_cast<std::size_t>(groups.offsets[g]); r < static_cast<std::size_t>(groups.offsets[g + 1]); ++r)
            table.push_back(periods[static_cast<std::size_t>(groups.rows[r])]);
        dravik3::LifeData data;
        try {
            data = dravik3::warranty_data(table, month_end ? dravik3::WarrantyFailures::month_end
                                                           : dravik3::WarrantyFailures::interval);
        } catch (const dravik3::Error& e) {
            // The period's line in the file.
            std::string message = e.what();
            // The error's period is 1-based within the group's table. With offsets[g] = 4, period
            // 2 is groups.rows[5], whose entry in lines is the line to name. A value outside the
            // table adds no line.
            const double period = e.reason().number("period");
            if (period >= 1 && period <= static_cast<double>(table.size())) {
                const auto row = groups.rows[static_cast<std::size_t>(groups.offsets[g]) + static_cast<std::size_t>(period) - 1];
                message.insert(0, "line " + std::to_string(lines[static_cast<std::size_t>(row)]) + ": ");
            }
            throw DataError(where + message);
        }
        std::string key;
        for (std::size_t k = 0; k < keys.size(); ++k)
            key += csv_field(groups.keys[g][k]) + ",";
        for (const dravik3::Observation& ob : data.observations()) {
            out += key;
            // Month-end rows carry one time with S for a right-censored observation and F for the
            // others. Interval rows leave the open side blank: 95 units suspended at 3 give
            // "3,,95", and 4 failures in (1, 2] give "1,2,4".
            if (month_end)
                out += number(ob.lower) + (ob.censoring == dravik3::Censoring::right ? ",S," : ",F,");
            else
                out += (ob.censoring == dravik3::Censoring::left ? std::string() : number(ob.lower)) + "," +
                       (ob.censoring == dravik3::Censoring::right ? std::string() : number(ob.upper)) + ",";
            out += std::to_string(ob.count) + "\n";
        }
    }
    return out;
}

} // namespace dravik3_tool
