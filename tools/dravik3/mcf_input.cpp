// Reads the recurrence table of dravik3 mcf into the analysis library's rows;
// the library makes the systems of them and checks them.
#include "mcf_input.h"

#include "command_common.h"
#include "csv.h"
#include "tool_errors.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

namespace dravik3_tool {
namespace {

// Works byte by byte on a copy. The lambda takes unsigned char because std::tolower is undefined
// for a negative value, which a plain char holding a non-ASCII byte can be.
std::string lower(std::string_view s)
{
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// The 0-based column of a choice among the header's names; npos when the
// choice is empty.
std::size_t column_of(const std::vector<std::string>& header, const std::string& choice, const char* option)
{
    // Only the optional columns can get npos this way: the caller replaces an empty system or age
    // choice with its default name, so those two are either found or refused.
    if (choice.empty())
        return std::string::npos;
    // Names are tried before numbers, so a header cell reading "2" wins over the second column for
    // the choice 2. Of two headers equal but for case, the first is taken.
    for (std::size_t c = 0; c < header.size(); ++c)
        if (lower(header[c]) == lower(choice))
            return c;
    double number = 0;
    // The range and floor tests come before the cast, so 0, 2.5, NaN and infinity all fall through
    // to the error. With four columns, 3 gives index 2 and 5 is refused.
    if (read_option_number(choice, number) && number >= 1 && number == std::floor(number) &&
        number <= static_cast<double>(header.size()))
        return static_cast<std::size_t>(number) - 1;
    std::string names;
    for (const std::string& h : header)
        names += (names.empty() ? "" : ", ") + shown(h);
    throw DataError(std::string(option) + " " + shown(choice) + " is neither a column's name nor a column number " +
                    "between 1 and " + std::to_string(header.size()) + "; the columns are " + names);
}

} // namespace

McfInput parse_mcf_input(std::string_view text, const McfColumns& columns)
{
    CsvReader reader(text);
    std::vector<std::string_view> fields;
    if (!reader.next(fields))
        throw DataError("the table is empty: it needs a header naming its columns and a row per event");
    // Copied into strings because fields is refilled by each later row, while the header names are
    // still needed for error messages.
    std::vector<std::string> header(fields.begin(), fields.end());
    const std::size_t system = column_of(header, columns.system.empty() ? "system" : columns.system, "--system");
    const std::size_t age = column_of(header, columns.age.empty() ? "age" : columns.age, "--age");
    std::size_t end = std::string::npos;
    if (!columns.end.empty()) {
        end = column_of(header, columns.end, "--end");
    } else {
        for (std::size_t c = 0; c < header.size(); ++c)
            if (lower(header[c]) == "end")
                end = c;
        if (end == std::string::npos)
            throw DataError("no column named end: give the column of each system's end of observation with --end");
    }
    // A missing start column is no error, unlike a missing end: start stays npos and rows.start
    // stays empty.
    std::size_t start = column_of(header, columns.start, "--start");
    if (columns.start.empty()) // a column named start is the windows' start, as end is their end
        for (std::size_t c = 0; c < header.size(); ++c)
            if (lower(header[c]) == "start")
                start = c;
    const std::size_t cost = column_of(header, columns.cost, "--cost");
    const std::size_t truncation = column_of(header, columns.truncation, "--truncation");
    McfInput input;
    input.age_name = header[age];
    // An absent column counts as 0 here. Were npos left in, the maximum plus one would wrap to 0
    // and no row would be too short. With system, age and end at 0, 1 and 3, needed is 4: a row of
    // three fields is refused, and extra fields pass.
    const std::size_t needed = std::max({system, age, end, start == std::string::npos ? 0 : start,
                                         cost == std::string::npos ? 0 : cost,
                                         truncation == std::string::npos ? 0 : truncation}) + 1;
    while (reader.next(fields)) {
        const std::string line = "line " + std::to_string(reader.line());
        if (fields.size() < needed)
            throw DataError(line + " has " + std::to_string(fields.size()) + " fields; the columns asked for need " +
                            std::to_string(needed));
        // Indexes fields unchecked, relying on the width test above. An empty field becomes NaN in
        // whichever numeric column it stands.
        auto value = [&](std::size_t c) {
            if (fields[c].empty())
                return std::nan("");
            double x = 0;
            if (!read_option_number(std::string(fields[c]), x))
                throw DataError(line + ": " + shown(fields[c]) + " in column " + shown(header[c]) + " is not a number");
            // Only an empty field stands for "no value" (a row without an
            // event): a written NaN is refused as NA is.
            if (std::isnan(x))
                throw DataError(line + ": " + shown(fields[c]) + " in column " + shown(header[c]) +
                                " is not a number; leave the field empty for a system's row without an event");
            return x;
        };
        if (fields[system].empty())
            throw DataError(line + ": the system column " + shown(header[system]) + " is empty");
        // lines, system, age and end gain one entry per row, so one index addresses the same row
        // in all of them; start, cost and truncation do too when their column exists. A throw
        // midway leaves them uneven, but input is then never returned.
        input.lines.push_back(reader.line());
        input.rows.system.emplace_back(fields[system]);
        input.rows.age.push_back(value(age));
        input.rows.end.push_back(value(end));
        if (start != std::string::npos)
            input.rows.start.push_back(value(start));
        if (cost != std::string::npos)
            input.rows.cost.push_back(value(cost));
        if (truncation != std::string::npos) {
            const std::string word = lower(fields[truncation]);
            if (word.empty())
                input.truncation.emplace_back();
            else if (word == "time")
                input.truncation.emplace_back(dravik3::Termination::time);
            else if (word == "failure")
                input.truncation.emplace_back(dravik3::Termination::failure);
            else
                throw DataError(line + ": " + shown(fields[truncation]) + " in column " + shown(header[truncation]) +
                                " is not a truncation: time (the system observed to its end) or failure (to its "
                                "last event), in any case; an empty field leaves it to the system's other rows");
        }
    }
    if (input.rows.system.empty())
        throw DataError("the table has a header and no rows: give a row per event");
    return input;
}

// Turns the library's 0-based row index into a file line through input.lines, so input must be the
// one whose rows the library was given.
std::string message_with_line(const dravik3::Error& e, const McfInput& input)
{
    const double index = e.reason().number("index");
    std::string message = e.what();
    // Checked before the casts below, since converting a NaN or out-of-range double to an integer
    // is undefined. An index outside the table leaves the message unchanged.
    if (std::isfinite(index) && index >= 0 && index < static_cast<double>(input.lines.size())) {
        const std::string row = "row " + std::to_string(static_cast<std::size_t>(index) + 1);
        const std::string line = "line " + std::to_string(input.lines[static_cast<std::size_t>(index)]);
        const auto at = message.find(row);
        message = at == std::string::npos ? line + ": " + message : message.replace(at, row.size(), line);
    }
    return message;
}

} // namespace dravik3_tool
