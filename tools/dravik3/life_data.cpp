#include "life_data.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <sstream>

namespace dravik3_tool {
namespace {

struct Line {
    int number; // 1-based, in the input
    std::vector<std::string> fields;
};

std::string trim(const std::string& s)
{
    auto begin = s.find_first_not_of(" \t\r");
    if (begin == std::string::npos)
        return "";
    auto end = s.find_last_not_of(" \t\r");
    return s.substr(begin, end - begin + 1);
}

std::string lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Splits the text into lines of fields, skipping blank lines and comments.
// The separator is the first of ';', tab and ',' found in the first line.
std::vector<Line> split(const std::string& text)
{
    std::vector<Line> lines;
    char separator = 0;
    std::size_t start = 0;
    int number = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        ++number;
        std::string raw = text.substr(start, end - start);
        start = end + 1;
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        std::string content = trim(raw);
        if (content.empty() || content[0] == '#')
            continue;
        if (separator == 0) {
            for (char candidate : {';', '\t', ','})
                if (content.find(candidate) != std::string::npos) {
                    separator = candidate;
                    break;
                }
            if (separator == 0)
                separator = ',';
        }
        Line line{number, {}};
        std::size_t field_start = 0;
        while (true) {
            std::size_t field_end = content.find(separator, field_start);
            line.fields.push_back(trim(content.substr(field_start, field_end - field_start)));
            if (field_end == std::string::npos)
                break;
            field_start = field_end + 1;
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

std::string where(const Line& line, std::size_t column)
{
    return "line " + std::to_string(line.number) + ", column " + std::to_string(column + 1);
}

bool parse_double(const std::string& field, double& value)
{
    if (field.empty())
        return false;
    const char* first = field.data();
    const char* last = first + field.size();
    if (*first == '+')
        ++first;
    auto result = std::from_chars(first, last, value);
    return result.ec == std::errc() && result.ptr == last;
}

double number_at(const Line& line, std::size_t column, const char* what)
{
    if (column >= line.fields.size())
        throw DataError(where(line, column) + ": the " + std::string(what) + " is missing");
    double value;
    if (!parse_double(line.fields[column], value))
        throw DataError(where(line, column) + ": '" + line.fields[column] + "' is not a number");
    if (!std::isfinite(value))
        throw DataError(where(line, column) + ": the " + std::string(what) + " '" + line.fields[column] +
                        "' is not finite");
    return value;
}

// F/S, failure/suspension, 1/0 and a few common spellings.
bool parse_state(const std::string& field, bool& failed)
{
    std::string s = lower(field);
    if (s == "f" || s == "failure" || s == "failed" || s == "fail" || s == "1") {
        failed = true;
        return true;
    }
    if (s == "s" || s == "suspension" || s == "suspended" || s == "susp" || s == "0" || s == "c" ||
        s == "censored") {
        failed = false;
        return true;
    }
    return false;
}

bool is_number(const std::string& field)
{
    double ignored;
    return parse_double(field, ignored);
}

enum class Role { time, state, count, unknown };

Role role_of_header(const std::string& name)
{
    std::string s = lower(name);
    for (const char* word : {"state", "status", "type", "event", "f/s", "fs", "censored", "censor", "failed"})
        if (s == word)
            return Role::state;
    for (const char* word : {"count", "n", "qty", "quantity", "number", "units", "freq", "frequency", "weight"})
        if (s == word)
            return Role::count;
    for (const char* word : {"time", "t", "times", "life", "hours", "cycles", "age", "duration", "value"})
        if (s == word)
            return Role::time;
    return Role::unknown;
}

struct Columns {
    std::size_t time = 0;
    std::ptrdiff_t state = -1;
    std::ptrdiff_t count = -1;
    bool header = false;
};

// Decides which column holds what, from the header or from the data.
Columns layout_of(const std::vector<Line>& lines)
{
    Columns c;
    const Line& first = lines.front();
    c.header = std::none_of(first.fields.begin(), first.fields.end(), is_number);
    if (c.header) {
        bool have_time = false;
        for (std::size_t i = 0; i < first.fields.size(); ++i) {
            Role role = role_of_header(first.fields[i]);
            if (role == Role::state && c.state < 0)
                c.state = static_cast<std::ptrdiff_t>(i);
            else if (role == Role::count && c.count < 0)
                c.count = static_cast<std::ptrdiff_t>(i);
            else if (role == Role::time && !have_time) {
                c.time = i;
                have_time = true;
            }
        }
        if (!have_time) {
            // The first column that is neither state nor count.
            for (std::size_t i = 0; i < first.fields.size(); ++i)
                if (static_cast<std::ptrdiff_t>(i) != c.state && static_cast<std::ptrdiff_t>(i) != c.count) {
                    c.time = i;
                    have_time = true;
                    break;
                }
        }
        if (!have_time)
            throw DataError("line " + std::to_string(first.number) + ": the header names no time column");
        return c;
    }
    std::size_t width = first.fields.size();
    if (width >= 3) {
        c.state = 1;
        c.count = 2;
    } else if (width == 2) {
        // A second column of state words is a state column, else a count.
        // (A column of nothing but 0 and 1 therefore reads as states.)
        bool all_states = true;
        for (const Line& line : lines) {
            bool ignored;
            if (line.fields.size() >= 2 && !parse_state(line.fields[1], ignored)) {
                all_states = false;
                break;
            }
        }
        if (all_states)
            c.state = 1;
        else
            c.count = 1;
    }
    return c;
}

} // namespace

LifeData parse_life_data(const std::string& text)
{
    std::vector<Line> lines = split(text);
    if (lines.empty())
        throw DataError("the input holds no data");
    Columns columns = layout_of(lines);
    LifeData data;
    data.layout = columns.state >= 0 ? "time and state columns" : "signed times (a time <= 0 is a suspension)";
    if (columns.count >= 0)
        data.layout += ", with counts";
    if (columns.header)
        data.layout += ", header row";

    data.records.reserve(lines.size());
    for (std::size_t i = columns.header ? 1 : 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        LifeRecord record{0.0, false, 1};
        double time = number_at(line, columns.time, "time");
        if (columns.state >= 0) {
            auto s = static_cast<std::size_t>(columns.state);
            if (s >= line.fields.size())
                throw DataError(where(line, s) + ": the state is missing");
            if (!parse_state(line.fields[s], record.failed))
                throw DataError(where(line, s) + ": '" + line.fields[s] +
                                "' is not a state (F/S, failure/suspension, 1/0)");
            if (time < 0.0 || (record.failed && time == 0.0))
                throw DataError(where(line, columns.time) + ": a " +
                                std::string(record.failed ? "failure" : "suspension") + " time must be " +
                                (record.failed ? "positive" : "non-negative") + ", not '" +
                                line.fields[columns.time] + "'");
            record.time = time;
        } else {
            record.failed = time > 0.0;
            record.time = std::fabs(time);
        }
        if (columns.count >= 0) {
            auto c = static_cast<std::size_t>(columns.count);
            double count = number_at(line, c, "count");
            if (count < 0)
                throw DataError(where(line, c) + ": the count '" + line.fields[c] + "' is negative");
            if (count != std::floor(count) || count > 2147483647.0)
                throw DataError(where(line, c) + ": the count '" + line.fields[c] + "' is not a whole number of units");
            record.count = static_cast<std::int64_t>(count);
        }
        if (record.count == 0)
            continue;
        (record.failed ? data.failures : data.suspensions) += record.count;
        data.records.push_back(record);
    }
    if (data.failures + data.suspensions == 0)
        throw DataError("the input holds no units");
    if (data.failures + data.suspensions > std::numeric_limits<int>::max())
        throw DataError("more than 2147483647 units: too many for one analysis");
    std::stable_sort(data.records.begin(), data.records.end(), [](const LifeRecord& a, const LifeRecord& b) {
        if (a.time != b.time)
            return a.time < b.time;
        return a.failed && !b.failed;
    });
    return data;
}

std::vector<double> library_sample(const LifeData& data)
{
    std::vector<double> sample;
    sample.reserve(static_cast<std::size_t>(data.failures + data.suspensions));
    for (const LifeRecord& r : data.records)
        sample.insert(sample.end(), static_cast<std::size_t>(r.count), r.failed ? r.time : -r.time);
    return sample;
}

std::vector<double> parse_growth_data(const std::string& text, bool intervals)
{
    std::vector<Line> lines = split(text);
    if (lines.empty())
        throw DataError("the input holds no data");
    bool header = !is_number(lines.front().fields.front());
    std::vector<double> x;
    double previous = 0.0;
    for (std::size_t i = header ? 1 : 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        double t = number_at(line, 0, intervals ? "time between failures" : "cumulative time");
        if (intervals) {
            if (t <= 0.0)
                throw DataError(where(line, 0) + ": a time between failures must be positive, not '" +
                                line.fields[0] + "'");
            x.push_back(t);
        } else {
            if (t <= 0.0 || t < previous)
                throw DataError(where(line, 0) + ": cumulative failure times must be positive and ascending, '" +
                                line.fields[0] + "' is not");
            x.push_back(t - previous);
            previous = t;
        }
    }
    if (x.size() < 2)
        throw DataError("a growth fit needs at least two failures, the input has " + std::to_string(x.size()));
    if (x.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()) - 1)
        throw DataError("too many failures for one analysis");
    return x;
}

std::string read_input(const std::string& path)
{
    if (path == "-") {
        std::ostringstream s;
        s << std::cin.rdbuf();
        return s.str();
    }
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        throw DataError("cannot read '" + path + "': it is a directory");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw DataError("cannot read '" + path + "': " + std::strerror(errno));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw DataError("cannot read '" + path + "'");
    return text;
}

} // namespace dravik3_tool
