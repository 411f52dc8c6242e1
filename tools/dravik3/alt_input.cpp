// Reading the stress levels of dravik3 alt: the stress columns taken out of
// each record, the rows grouped by their stresses, and each group's rows
// read by the life-data reader on a text of their own in which every
// record keeps its line number (the other lines are comments), so that the
// reader's messages point into the file.
#include "alt_input.h"

#include "command_common.h"
#include "csv.h"
#include "fitting.h"
#include "tool_errors.h"

#include <dravik3/alt_levels.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>

namespace dravik3_tool {

namespace {

// A field as the reader reads it back: quoted when it holds the separator,
// a quote or a line end.
void append_field(std::string& out, std::string_view f, char sep)
{
    if (f.find_first_of(std::string("\"\r\n") + sep) == std::string_view::npos) {
        out.append(f);
        return;
    }
    out += '"';
    for (char c : f) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

bool is_column_number(const std::string& s)
{
    return !s.empty() && s.size() < 10 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

AltInput read_alt_input(std::string_view text, const std::vector<std::string>& stress, const ColumnChoice& choice)
{
    CsvReader reader(text);
    std::vector<std::string_view> fields;
    if (!reader.next(fields))
        throw DataError("the input holds no data");
    const char sep = reader.separator();
    const std::vector<std::string> first(fields.begin(), fields.end());
    // The first record is a header when a stress column is named or its
    // stress fields are not numbers.
    bool header = false;
    for (const std::string& s : stress)
        header = header || !is_column_number(s);
    std::vector<std::size_t> columns;
    for (const std::string& s : stress) {
        std::size_t c = 0;
        if (is_column_number(s)) {
            c = static_cast<std::size_t>(std::stoul(s));
            if (c < 1 || c > first.size())
                throw UsageError("--stress " + s + ": the file's rows have " + std::to_string(first.size()) +
                                 " columns");
            --c;
        } else {
            const auto it = std::find(first.begin(), first.end(), s);
            if (it == first.end()) {
                std::string names;
                for (const std::string& n : first) {
                    names += names.empty() ? "" : ", ";
                    names += shown(n);
                }
                throw UsageError("--stress " + s + ": the header has no such column (it has " + names.append(")"));
            }
            c = static_cast<std::size_t>(it - first.begin());
        }
        if (std::find(columns.begin(), columns.end(), c) != columns.end())
            throw UsageError("--stress names column " + std::to_string(c + 1) + " twice");
        columns.push_back(c);
    }
    if (!header)
        for (std::size_t c : columns) {
            double x = 0;
            header = header || !read_option_number(first[c], x);
        }
    if (columns.size() >= first.size())
        throw UsageError("--stress takes every column: the file needs life-data columns beside the stresses");
    AltInput in;
    for (std::size_t c : columns)
        in.stress_names.push_back(header ? first[c] : "column " + std::to_string(c + 1));

    // A life-data column chosen by number: its number among the columns
    // that are left.
    ColumnChoice left = choice;
    for (std::string* option : {&left.time, &left.state, &left.count, &left.lower, &left.upper}) {
        if (!is_column_number(*option))
            continue;
        const std::size_t n = std::stoul(*option);
        if (std::find(columns.begin(), columns.end(), n - 1) != columns.end())
            throw UsageError("column " + *option + " is a stress column (--stress), not a life-data column");
        const auto before = static_cast<std::size_t>(
            std::count_if(columns.begin(), columns.end(), [n](std::size_t c) { return c < n - 1; }));
        *option = std::to_string(n - before);
    }

    // Each level's text: the header (when there is one) on its own line,
    // then its records, each on the line it came from.
    struct Level {
        std::string text;
        std::uint64_t line = 1; // the line the text has reached
    };
    // In the library's order of levels.
    std::map<std::vector<double>, Level, dravik3::StressLevelOrder> levels;
    std::string head;
    auto rest_of = [&](const std::vector<std::string_view>& f) {
        std::string out;
        bool any = false;
        for (std::size_t i = 0; i < f.size(); ++i) {
            if (std::find(columns.begin(), columns.end(), i) != columns.end())
                continue;
            if (any)
                out += sep;
            append_field(out, f[i], sep);
            any = true;
        }
        return out;
    };
    const std::uint64_t header_line = reader.line();
    if (header)
        head = rest_of(fields);
    bool pending = !header;
    while (pending || reader.next(fields)) {
        pending = false;
        const std::uint64_t line = reader.line();
        if (fields.size() != first.size())
            throw DataError("line " + std::to_string(line) + ": " + std::to_string(fields.size()) + " fields, but " +
                            (header ? "the header has " : "the first row has ") + std::to_string(first.size()));
        std::vector<double> s;
        for (const std::size_t column : columns) {
            double x = 0;
            const std::string_view f = fields[column];
            if (!read_option_number(std::string(f), x) || !std::isfinite(x))
                throw DataError("line " + std::to_string(line) + ", column " + std::to_string(column + 1) +
                                ": the stress " + shown(f) + " is not a finite number");
            s.push_back(x);
        }
        Level& level = levels[s];
        if (level.text.empty() && header) {
            // The header on its line, every line before it a comment.
            for (; level.line < header_line; ++level.line)
                level.text += "#\n";
            level.text += head + "\n";
            ++level.line;
        }
        for (; level.line < line; ++level.line)
            level.text += "#\n";
        level.text += rest_of(fields) + "\n";
        ++level.line;
    }
    if (levels.empty())
        throw DataError("the input holds a header but no data");
    // The reader's "line L, column C" counts the columns of a level's text:
    // the file's own number of that column instead.
    std::vector<std::size_t> life_columns;
    for (std::size_t i = 0; i < first.size(); ++i)
        if (std::find(columns.begin(), columns.end(), i) == columns.end())
            life_columns.push_back(i + 1);
    // "line L, column C...": C read by hand (digits after the prefix).
    auto in_file = [&life_columns](const std::string& message) {
        const std::string line = "line ";
        if (message.compare(0, line.size(), line) != 0)
            return message;
        std::size_t i = line.size();
        const std::size_t digits_from = i;
        while (i < message.size() && std::isdigit(static_cast<unsigned char>(message[i])))
            ++i;
        const std::string column = ", column ";
        if (i == digits_from || message.compare(i, column.size(), column) != 0)
            return message;
        i += column.size();
        const std::size_t from = i;
        std::size_t c = 0;
        while (i < message.size() && std::isdigit(static_cast<unsigned char>(message[i])) && i - from < 9)
            c = c * 10 + static_cast<std::size_t>(message[i++] - '0');
        if (i == from || c < 1 || c > life_columns.size())
            return message;
        return message.substr(0, from) + std::to_string(life_columns[c - 1]) + message.substr(i);
    };
    for (auto& [s, level] : levels) {
        LifeData data;
        try {
            data = parse_life_data(level.text, left);
        } catch (const DataError& e) {
            throw DataError(in_file(e.what()));
        }
        in.layout = data.layout;
        in.failures += data.failures;
        in.suspensions += data.suspensions;
        in.censored_failures += data.censored_failures;
        in.levels.push_back({s, analysis_data(data)});
    }
    return in;
}

} // namespace dravik3_tool
