/*
 * Reads CSV text into lifetimes, lifetimes with group keys, and failure times for growth fits.
 * Each parser builds a RowReader, which settles the columns from the first record and then hands
 * out checked rows. Plain lifetimes become integer keys ordered like the times, so they can be
 * radix-sorted and merged. Large texts without quotes are cut at line ends and parsed on several
 * threads, starting where the RowReader stands; when a part meets a bad row, the text is read in
 * sequence instead, so that messages give its true line numbers.
 */
#include "life_data.h"

#include "platform_services.h"
#include "radix_sort.h"

#include "csv.h"
#include "side_by_side.h"

#include <fast_float/fast_float.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <type_traits>
#include <unordered_map>

namespace dravik3_tool {
namespace {

// What a column holds. A state column reads 1/0 as failure/suspension; a
// censoring column (censored, suspended, ...) reads 1/0 the other way.
enum class Role { none, time, state, censoring, count, lower, upper };

struct Name {
    const char* word;
    Role role;
};

// Header names, compared without regard to case.
constexpr Name known_names[] = {
    {"time", Role::time},          {"t", Role::time},           {"times", Role::time},
    {"life", Role::time},          {"hours", Role::time},       {"cycles", Role::time},
    {"age", Role::time},           {"duration", Role::time},    {"value", Role::time},
    {"state", Role::state},        {"status", Role::state},     {"event", Role::state},
    {"failed", Role::state},       {"failure", Role::state},    {"type", Role::state},
    {"f/s", Role::state},          {"fs", Role::state},         {"censored", Role::censoring},
    {"censor", Role::censoring},   {"suspended", Role::censoring}, {"suspension", Role::censoring},
    {"count", Role::count},        {"n", Role::count},          {"qty", Role::count},
    {"quantity", Role::count},     {"number", Role::count},     {"units", Role::count},
    {"freq", Role::count},         {"frequency", Role::count},  {"weight", Role::count},
    {"lower", Role::lower},        {"start", Role::lower},      {"from", Role::lower},
    {"upper", Role::upper},        {"end", Role::upper},        {"to", Role::upper},
};

// Letters A to Z are folded by hand, so the result does not depend on the locale. Other bytes must
// match exactly and blanks are not trimmed: "Hours" matches "hours", but "hours " does not.
bool same_word(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// No word stands twice in known_names, so the order of the table does not matter. A name not in it
// gives Role::none, which layout_of() refuses or ignores, depending on the options.
Role role_of_name(std::string_view name)
{
    for (const Name& n : known_names)
        if (same_word(name, n.word))
            return n.role;
    return Role::none;
}

// The word doubles as the name of the option in messages, so state and censoring share one:
// --state chooses either kind of column.
const char* role_word(Role r)
{
    switch (r) {
    case Role::time: return "time";
    case Role::state:
    case Role::censoring: return "state";
    case Role::count: return "count";
    case Role::lower: return "lower";
    case Role::upper: return "upper";
    default: return "field";
    }
}

// The kinds of failure are kept apart for the message in bad_number(); is_number() counts the last
// two as numbers.
enum class NumberRead { ok, not_a_number, out_of_range, not_finite };

NumberRead read_number(std::string_view field, double& value)
{
    const char* first = field.data();
    const char* last = first + field.size();
    // from_chars takes no leading plus by default, so it is skipped here. A minus after it is
    // refused, since "+-5" would otherwise be read as -5.
    if (first != last && *first == '+')
        ++first;
    if (first == last || (first != field.data() && *first == '-'))
        return NumberRead::not_a_number; // nothing, or "+-"
    auto result = fast_float::from_chars(first, last, value);
    // The reading must reach the end of the field, so trailing text, such as the h of 12h, makes
    // it not a number.
    if (result.ec != std::errc() || result.ptr != last)
        return NumberRead::not_a_number;
    // Digits, signs, points and exponents hold neither i nor n, so one of these letters in an
    // accepted field means that inf or nan was written out.
    bool spelled_out = std::any_of(first, last, [](char c) { return c == 'i' || c == 'I' || c == 'n' || c == 'N'; });
    if (!std::isfinite(value))
        return spelled_out ? NumberRead::not_finite : NumberRead::out_of_range;
    // 0e5 is a true zero: the loop stops at the e, so the digit of the exponent does not count. In
    // 1e-400 the 1 shows that the value was not zero.
    if (value == 0.0) {
        // A mantissa with a non-zero digit read as zero has underflowed.
        for (const char* p = first; p != last && *p != 'e' && *p != 'E'; ++p)
            if (*p >= '1' && *p <= '9')
                return NumberRead::out_of_range;
    }
    return NumberRead::ok;
}

// A field read as out of range, inf or nan counts as a number, so that a first row holding one is
// taken as data and refused later with a message about that value.
bool is_number(std::string_view field)
{
    double ignored;
    return read_number(field, ignored) != NumberRead::not_a_number;
}

// F/S, failure/suspension and common spellings; 1/0 as the column says.
bool read_state(std::string_view field, Role role, bool& failed)
{
    // One-character fields are settled here without comparing words, and a character not listed
    // ends the search. `failed` is written just when the answer is true.
    if (field.size() == 1) {
        switch (field[0]) {
        case 'F':
        case 'f': failed = true; return true;
        case 'S':
        case 's':
        case 'C':
        case 'c': failed = false; return true;
        // In a state column 1 gives true == true, a failure. In a censoring column 1 gives true ==
        // false, a suspension, and 0 gives false == false, a failure.
        case '1':
        case '0': failed = (field[0] == '1') == (role != Role::censoring); return true;
        default: return false;
        }
    }
    if (field == "1" || field == "0") {
        failed = (field == "1") == (role != Role::censoring);
        return true;
    }
    // Words mean the same in a state and in a censoring column; the role turns round 1 and 0
    // alone.
    for (const char* word : {"f", "failure", "failed", "fail"})
        if (same_word(field, word)) {
            failed = true;
            return true;
        }
    for (const char* word : {"s", "suspension", "suspended", "susp", "c", "censored"})
        if (same_word(field, word)) {
            failed = false;
            return true;
        }
    return false;
}

// Columns are counted from 0 in the code and from 1 in messages, as in the options.
std::string at(std::uint64_t line, std::size_t column)
{
    return "line " + std::to_string(line) + ", column " + std::to_string(column + 1);
}

// Where each value stands in a row, decided once by layout_of(). -1 marks a column the input does
// not have; `time` has no such mark, since a finished layout has a time column in any case, the
// lower one for interval rows. `width` is the number of fields demanded of each row.
struct Layout {
    std::size_t width = 1;
    std::size_t time = 0;
    std::ptrdiff_t state = -1;
    std::ptrdiff_t count = -1;
    std::ptrdiff_t lower = -1, upper = -1; // both set: interval rows, no time column
    Role state_role = Role::state;
    bool header = false;
    bool chosen = false;          // the columns were chosen with --time etc.
    std::uint64_t first_line = 0; // of the first record
    std::string description;
};

// A name in an option has to pick one column, so the message offers the two numbers that would do
// it. The indexes come in counted from 0.
[[noreturn]] void two_columns_named(const std::string& option, const std::string& value, std::size_t a,
                                   std::size_t b, std::string_view name)
{
    throw UsageError(option + " " + value + ": columns " + std::to_string(a + 1) + " and " + std::to_string(b + 1) +
                     " are both named " + shown(name) + "; give the column's number (" + option + " " +
                     std::to_string(a + 1) + " or " + option + " " + std::to_string(b + 1) + ")");
}

// A --time/--state/--count argument: a 1-based number or a header name.
std::size_t resolve(const std::string& option, const std::string& value, const std::vector<std::string_view>& first,
                    bool header)
{
    // A value of digits alone is taken as a column number, even if the header has a column of that
    // name.
    bool digits = !value.empty() && std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (digits) {
        std::size_t column = 0;
        // Stops once the number passes the column count, so that a long string of digits cannot
        // overflow: with 3 columns, 99999 stops at 9.
        for (char c : value) {
            column = column * 10 + static_cast<std::size_t>(c - '0');
            if (column > first.size())
                break;
        }
        // Reached for 0 and for several zeros.
        if (column < 1)
            throw UsageError(option + " " + value + ": columns are numbered from 1 (the input has " +
                             std::to_string(first.size()) + (first.size() == 1 ? " column)" : " columns)"));
        if (column > first.size())
            throw UsageError(option + " " + value + ": the input has " + std::to_string(first.size()) +
                             (first.size() == 1 ? " column" : " columns"));
        return column - 1;
    }
    if (!header)
        throw UsageError(option + " " + value + ": the input has no header row to name it; give a column number");
    // first.size() stands for not found. The search goes on after a match, so that a second column
    // of the same name is reported and not passed over.
    std::size_t found = first.size();
    for (std::size_t i = 0; i < first.size(); ++i)
        if (same_word(first[i], value)) {
            if (found < first.size())
                two_columns_named(option, value, found, i, first[i]);
            found = i;
        }
    if (found < first.size())
        return found;
    std::string names;
    for (std::string_view f : first)
        names += (names.empty() ? "" : ", ") + shown(f);
    throw UsageError(option + " " + value + ": the header has no such column (it has " + names + ")");
}

// A column named or numbered by choice.keys.
bool is_key_column(const ColumnChoice& choice, const std::vector<std::string_view>& first, std::size_t i)
{
    for (const std::string& k : choice.keys) {
        const bool digits = !k.empty() && std::all_of(k.begin(), k.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (digits ? k == std::to_string(i + 1) : same_word(first[i], k))
            return true;
    }
    return false;
}

// Lets a header be recognised by the names given in the options, even when known_names has none of
// them. An empty option was not given and must not match an empty field.
bool names_a_column(const ColumnChoice& choice, std::string_view field)
{
    for (const std::string* c : {&choice.time, &choice.state, &choice.count, &choice.lower, &choice.upper})
        if (!c->empty() && same_word(field, *c))
            return true;
    return false;
}

// Decides the layout from the first record (and, for two unnamed columns
// starting with a 0/1 second field, from the whole second column).
Layout layout_of(const std::vector<std::string_view>& first, std::uint64_t line, const ColumnChoice& choice,
                 std::string_view text)
{
    Layout L;
    L.width = first.size();
    L.first_line = line;
    L.chosen = choice.any();
    // One number in the first record makes it data. Without numbers it still needs a name that is
    // known, chosen or a key: hours,state is a header, 120,F is data, and abc,def is taken as data
    // and refused when its time is read.
    bool numbers = std::any_of(first.begin(), first.end(), is_number);
    bool names = std::any_of(first.begin(), first.end(), [&](std::string_view f) {
        return role_of_name(f) != Role::none || names_a_column(choice, f);
    });
    if (!choice.keys.empty() && !numbers)
        for (std::size_t i = 0; i < first.size(); ++i)
            names = names || is_key_column(choice, first, i);
    L.header = !numbers && names;

    // resolve() has to know whether there is a header, so L.header is settled first. The time
    // stays signed until the end, with -1 for not chosen, a value L.time cannot hold.
    std::ptrdiff_t chosen_time = -1;
    if (!choice.time.empty())
        chosen_time = static_cast<std::ptrdiff_t>(resolve("--time", choice.time, first, L.header));
    if (!choice.state.empty())
        L.state = static_cast<std::ptrdiff_t>(resolve("--state", choice.state, first, L.header));
    if (!choice.count.empty())
        L.count = static_cast<std::ptrdiff_t>(resolve("--count", choice.count, first, L.header));
    if (!choice.lower.empty())
        L.lower = static_cast<std::ptrdiff_t>(resolve("--lower", choice.lower, first, L.header));
    if (!choice.upper.empty())
        L.upper = static_cast<std::ptrdiff_t>(resolve("--upper", choice.upper, first, L.header));

    if (L.header) {
        // Indexed by the value of Role, which has seven members. The entries for none and
        // censoring stay unused, as censoring columns are filed under state.
        std::ptrdiff_t found[7] = {-1, -1, -1, -1, -1, -1, -1};
        for (std::size_t i = 0; i < first.size(); ++i) {
            Role role = role_of_name(first[i]);
            auto column = static_cast<std::ptrdiff_t>(i);
            if (column == L.lower || column == L.upper)
                continue; // chosen with --lower or --upper, whatever its name
            if (is_key_column(choice, first, i) && column != chosen_time && column != L.state && column != L.count)
                continue; // a group key, whatever its name
            // With nothing chosen an unknown name is an error, since a misspelt column would
            // otherwise be dropped in silence. Once options name columns or keys, other columns
            // may be there and are ignored.
            if (role == Role::none) {
                if (!choice.any() && choice.keys.empty())
                    throw DataError(at(line, i) + ": the header's column name " + shown(first[i]) +
                                    " is not one the tool knows (" + known_column_names() +
                                    "); choose the columns with --time, --state and --count (or --lower and --upper)");
                continue;
            }
            // State and censoring columns share a slot because a row has one state: a header with
            // both status and censored is refused unless --state picks one.
            Role kind = role == Role::censoring ? Role::state : role;
            auto& slot = found[static_cast<int>(kind)];
            // An option settles the matter for its kind, so a second column of that kind is then
            // no conflict.
            bool chosen = (kind == Role::time && chosen_time >= 0) || (kind == Role::state && L.state >= 0) ||
                          (kind == Role::count && L.count >= 0) || (kind == Role::lower && L.lower >= 0) ||
                          (kind == Role::upper && L.upper >= 0);
            if (slot >= 0 && !chosen)
                throw DataError("line " + std::to_string(line) + ": the header names two " + role_word(kind) +
                                " columns, " + shown(first[static_cast<std::size_t>(slot)]) + " and " +
                                shown(first[i]) + "; choose one with --" + role_word(kind));
            if (slot < 0)
                slot = static_cast<std::ptrdiff_t>(i);
        }
        // The header fills in what the options left open, so an option outranks a name.
        if (chosen_time < 0)
            chosen_time = found[static_cast<int>(Role::time)];
        if (L.state < 0)
            L.state = found[static_cast<int>(Role::state)];
        if (L.count < 0)
            L.count = found[static_cast<int>(Role::count)];
        if (L.lower < 0)
            L.lower = found[static_cast<int>(Role::lower)];
        if (L.upper < 0)
            L.upper = found[static_cast<int>(Role::upper)];
        if (L.lower >= 0 || L.upper >= 0) {
            if (L.lower < 0 || L.upper < 0)
                throw DataError("line " + std::to_string(line) + ": the header names " +
                                (L.lower >= 0 ? "a lower time column but no upper one" : "an upper time column but no lower one") +
                                "; interval rows need both (lower/start/from and upper/end/to)");
            if (chosen_time >= 0 || L.state >= 0)
                throw DataError("line " + std::to_string(line) +
                                ": the header names lower and upper time columns and also a " +
                                (chosen_time >= 0 ? "time" : "state") +
                                " column; interval rows take a lower time, an upper time and a count only");
            // The lower time doubles as the time column, which also satisfies the test below for a
            // header without one.
            chosen_time = L.lower;
        }
        if (chosen_time < 0)
            throw DataError("line " + std::to_string(line) +
                            ": the header names no time column; name it (" + known_column_names() +
                            ") or choose it with --time");
        // Taken from the header's name even when the column was chosen by number, so --state 2 on
        // a column called censored still reads 1 as a suspension.
        if (L.state >= 0 && role_of_name(first[static_cast<std::size_t>(L.state)]) == Role::censoring)
            L.state_role = Role::censoring;
    } else if (!choice.any()) {
        // Without names or options the position decides: time, then state, then count. A single
        // column is read as signed times.
        chosen_time = 0;
        if (L.width == 3) {
            L.state = 1;
            L.count = 2;
        } else if (L.width == 2) {
            // A second column of state words is a state column, else a
            // count (so a column of nothing but 0 and 1 reads as states).
            bool ignored;
            // A word such as F settles the matter at once. 0 and 1 may be states or counts, so the
            // second column is read until a field is no state: with the rows 100,1 and 200,3 the 3
            // makes it a count.
            bool states = read_state(first[1], Role::state, ignored);
            if (states && (first[1] == "0" || first[1] == "1")) {
                // A reader of its own, from the top, since the caller's has already passed the
                // first record.
                CsvReader again(text);
                std::vector<std::string_view> f;
                // A row of fewer than two fields does not decide anything; RowReader refuses it
                // later with its line.
                while (states && again.next(f))
                    states = f.size() < 2 || read_state(f[1], Role::state, ignored);
            }
            (states ? L.state : L.count) = 1;
        } else if (L.width > 3) {
            throw DataError("line " + std::to_string(line) + ": " + std::to_string(L.width) +
                            " fields; without a header naming them, one to three columns are read (time, state, "
                            "count): add a header or choose the columns with --time, --state and --count");
        }
    } else if (L.lower >= 0 || L.upper >= 0) {
        if (L.lower < 0 || L.upper < 0)
            throw UsageError("--lower and --upper go together: interval rows need both columns");
        if (chosen_time >= 0 || L.state >= 0)
            throw UsageError("--lower and --upper replace --time and --state: interval rows have no state");
        chosen_time = L.lower;
    } else if (chosen_time < 0) {
        // The first column is the time unless an option says otherwise, so --state 2 is enough by
        // itself.
        chosen_time = 0;
    }
    L.time = static_cast<std::size_t>(chosen_time);
    auto t = static_cast<std::ptrdiff_t>(L.time);
    // -1 cannot equal a column that is set, so an absent column needs no test of its own. State
    // and count can both be -1, hence the guard on that pair.
    if (L.lower >= 0) {
        if (L.lower == L.upper || L.lower == L.count || L.upper == L.count)
            throw UsageError("one column cannot hold two of the lower time, the upper time and the count");
    } else if (t == L.state || t == L.count || (L.state >= 0 && L.state == L.count)) {
        throw UsageError("one column cannot hold two of the time, the state and the count");
    }

    L.description = L.lower >= 0  ? "lower and upper time columns (interval rows)"
                    : L.state >= 0 ? "time and state columns"
                                   : "signed times (a time <= 0 is a suspension)";
    if (L.state_role == Role::censoring)
        L.description += " (1 = censored)";
    if (L.count >= 0)
        L.description += ", with counts";
    if (L.header)
        L.description += ", header row";
    return L;
}

// One row's values, checked.
struct Row {
    // Zero or more once the row is read: the sign of a signed time moves into `failed`, and
    // interval rows repeat their lower time here.
    double time;
    bool failed;
    std::uint32_t count;
    double lower, upper; // interval rows: upper is +infinity for a suspension
};

// Hands out one checked row at a time. The fields of the last record stay in fields_ after read()
// has thrown, which lets parse_keyed_life_data() take the group keys of a refused row.
class RowReader {
public:
    RowReader(std::string_view text, const ColumnChoice& choice) : reader_(text)
    {
        // The first record is read here because the layout depends on it. When it is data,
        // pending_ makes the first next() return it instead of reading on.
        if (!reader_.next(fields_))
            throw DataError("the input holds no data");
        layout_ = layout_of(fields_, reader_.line(), choice, text);
        pending_ = !layout_.header;
    }
    // Rows of a part of the text, in a layout already decided (its checks of
    // the first row of data were made by the reader of the whole text).
    RowReader(std::string_view part, const Layout& layout, char separator)
        : reader_(part, separator), state_checked_(true), layout_(layout)
    {
    }
    const Layout& layout() const { return layout_; }
    std::uint64_t line() const { return reader_.line(); }
    // Where the unread text begins: behind the header, or behind a first row of data, whether or
    // not next() has handed it out. The readers in parts start from here.
    std::size_t position() const { return reader_.position(); }
    char separator() const { return reader_.separator(); }
    std::string_view field(std::size_t column) const { return fields_[column]; }
    std::size_t width() const { return fields_.size(); }

    bool next(Row& row)
    {
        if (!pending_ && !reader_.next(fields_))
            return false;
        // Cleared before read(), so that a row refused with an exception is not read again by the
        // next call.
        pending_ = false;
        read(row);
        return true;
    }

private:
    // Turns a failed read_number() into the message. The hint about header names is added on the
    // first record, where a header that was not recognised as one ends up.
    [[noreturn]] void bad_number(std::size_t column, const char* what, NumberRead why) const
    {
        std::string_view f = fields_[column];
        std::string message = at(reader_.line(), column) + ": ";
        switch (why) {
        case NumberRead::out_of_range:
            message += "the " + std::string(what) + " " + shown(f) + " is out of the range of a double";
            break;
        case NumberRead::not_finite:
            message += "the " + std::string(what) + " " + shown(f) + " is not finite";
            break;
        default:
            if (f.empty())
                message += "the " + std::string(what) + " is empty";
            else
                message += shown(f) + " is not a number";
            if (reader_.line() == layout_.first_line && !f.empty())
                message += " (a header row must name its columns with names the tool knows: see --help)";
        }
        throw DataError(message);
    }

    // Returns for a finite number filling the whole field; otherwise bad_number() throws, so
    // callers get no NaN or infinity from the text.
    double number(std::size_t column, const char* what) const
    {
        double v = 0;
        NumberRead r = read_number(fields_[column], v);
        if (r != NumberRead::ok)
            bad_number(column, what, r);
        return v;
    }

    std::string column_role(std::size_t c) const
    {
        if (c == layout_.time)
            return "time";
        if (static_cast<std::ptrdiff_t>(c) == layout_.state)
            return "state";
        if (static_cast<std::ptrdiff_t>(c) == layout_.count)
            return "count";
        if (static_cast<std::ptrdiff_t>(c) == layout_.upper)
            return "upper time";
        return "field";
    }

    void read(Row& row)
    {
        const Layout& L = layout_;
        std::uint64_t line = reader_.line();
        // Checked before any value is taken, because the code below indexes fields_ with the
        // layout's columns and has no test of its own.
        if (fields_.size() != L.width) {
            std::string expected = std::string(L.header ? "the header has " : "the first row has ") +
                                   std::to_string(L.width);
            std::string has = "the row has " + std::to_string(fields_.size()) +
                              (fields_.size() == 1 ? " field" : " fields");
            // The size is also the index of the first field not there: with three columns and a
            // row of two fields, column 3 is reported.
            if (fields_.size() < L.width)
                throw DataError(at(line, fields_.size()) + ": the " + column_role(fields_.size()) + " is missing (" +
                                has + ", " + expected + ")");
            throw DataError("line " + std::to_string(line) + ": " + has + ", " + expected);
        }
        row.count = 1;
        // With the columns chosen but no state column, every time is a
        // signed time: a left-out column of state words (F, S, failure, ...)
        // would change the answer silently, so it is refused on the first
        // row of data.
        if (L.chosen && L.state < 0 && L.lower < 0 && !state_checked_) {
            state_checked_ = true;
            // is_number() is asked first because read_state() would take 0 and 1 as states too,
            // and a numeric column that was left out is no reason to refuse the row.
            for (std::size_t c = 0; c < fields_.size(); ++c) {
                bool ignored = false;
                if (c != L.time && static_cast<std::ptrdiff_t>(c) != L.count && !is_number(fields_[c]) &&
                    read_state(fields_[c], Role::state, ignored))
                    throw DataError(at(line, c) + ": " + shown(fields_[c]) +
                                    " is a state, but no state column was chosen, so every time would be read as a "
                                    "failure (or a suspension when <= 0): give --state " + std::to_string(c + 1) +
                                    " as well");
            }
        }
        if (L.lower >= 0) {
            read_interval(row);
        } else if (L.state >= 0) {
            double time = number(L.time, "time");
            auto s = static_cast<std::size_t>(L.state);
            if (!read_state(fields_[s], L.state_role, row.failed))
                throw DataError(at(line, s) + ": " + shown(fields_[s]) +
                                (fields_[s].empty() ? " (empty)" : "") +
                                " is not a state (F/S, failure/suspension, " +
                                (L.state_role == Role::censoring ? "1/0 with 1 = censored)" : "1/0)"));
            // A failure at 0 is refused, while a unit suspended at 0 is allowed.
            if (time < 0.0 || (row.failed && time == 0.0))
                throw DataError(at(line, L.time) + ": a " + std::string(row.failed ? "failure" : "suspension") +
                                " time must be " + (row.failed ? "positive" : "non-negative") + ", not " +
                                shown(fields_[L.time]));
            row.time = time;
        } else {
            // The sign carries the state: 50 is a failure at 50, -50 a suspension at 50, and 0 a
            // suspension at 0.
            double time = number(L.time, "time");
            row.failed = time > 0.0;
            row.time = std::fabs(time);
        }
        if (L.count >= 0) {
            auto c = static_cast<std::size_t>(L.count);
            // Read as a double, so 3.0 and 1e2 are counts too; the tests below make sure that the
            // cast loses nothing. A count of 0 passes, and the parsers decide what to do with it.
            double count = number(c, "count");
            if (count < 0)
                throw DataError(at(line, c) + ": the count " + shown(fields_[c]) + " is negative");
            if (count != std::floor(count))
                throw DataError(at(line, c) + ": the count " + shown(fields_[c]) + " is not a whole number of units");
            if (count > static_cast<double>(max_units))
                throw DataError(at(line, c) + ": the count " + shown(fields_[c]) + " is above " +
                                std::to_string(max_units) + ", the most units one analysis can take");
            row.count = static_cast<std::uint32_t>(count);
        }
    }

    // An empty lower time is a left-censored unit (lower 0), an empty upper
    // one a suspension (upper +infinity); both empty says nothing.
    void read_interval(Row& row) const
    {
        const Layout& L = layout_;
        std::uint64_t line = reader_.line();
        auto lc = static_cast<std::size_t>(L.lower), uc = static_cast<std::size_t>(L.upper);
        bool no_lower = fields_[lc].empty(), no_upper = fields_[uc].empty();
        if (no_lower && no_upper)
            throw DataError("line " + std::to_string(line) +
                            ": both the lower and the upper time are empty (give at least one)");
        // 100 and 200 give a failure between the two, 100 and an empty field a suspension at 100,
        // an empty field and 200 a failure before 200. Two equal times are an exact failure.
        row.lower = no_lower ? 0.0 : number(lc, "lower time");
        row.upper = no_upper ? std::numeric_limits<double>::infinity() : number(uc, "upper time");
        if (row.lower < 0)
            throw DataError(at(line, lc) + ": the lower time " + shown(fields_[lc]) + " is negative");
        if (!no_upper && !(row.upper > 0))
            throw DataError(at(line, uc) + ": the upper time " + shown(fields_[uc]) +
                            " must be positive (a failure before it)");
        // An infinite upper time is not below any lower one, so suspensions pass this test.
        if (row.upper < row.lower)
            throw DataError(at(line, uc) + ": the upper time " + shown(fields_[uc]) + " is below the lower time " +
                            shown(fields_[lc]));
        row.failed = !no_upper;
        row.time = row.lower;
    }

    CsvReader reader_;
    std::vector<std::string_view> fields_;
    bool state_checked_ = false;
    Layout layout_;
    bool pending_ = false;
};

// The sums are 64 bits wide and checked after each addition, so they cannot wrap before the limit
// is noticed. With a count of 0 the call just checks totals built elsewhere, as
// read_keys_in_parts() uses it.
void add_units(std::int64_t& failures, std::int64_t& suspensions, bool failed, std::uint32_t count)
{
    (failed ? failures : suspensions) += count;
    if (failures + suspensions > max_units)
        throw DataError("more than " + std::to_string(max_units) +
                        " units: too many for one analysis (the library counts units in an int)");
}

// Sorts keys by the radix sort the library orders its data sets with.
void sort_keys(std::vector<LifeKey>& keys)
{
    // A LifeKey is its own sort key, since life_key() has put the wanted order into the integer.
    dravik3::detail::radix_sort(keys, [](LifeKey k) { return k; });
}

} // namespace

std::string known_column_names()
{
    // One list for each kind, filled from known_names, so that a word added there shows up in the
    // messages without a change here.
    std::string out[6];
    for (const Name& n : known_names) {
        int k = n.role == Role::time        ? 0
                : n.role == Role::state     ? 1
                : n.role == Role::censoring ? 2
                : n.role == Role::count     ? 3
                : n.role == Role::lower     ? 4
                                            : 5;
        out[k] += (out[k].empty() ? "" : "/") + std::string(n.word);
    }
    return "time: " + out[0] + "; state, 1 = failure: " + out[1] + "; state, 1 = suspension: " + out[2] +
           "; count: " + out[3] + "; interval rows: " + out[4] + " and " + out[5];
}

// The public form of role_of_name(): state and censoring stay apart, unlike in role_word(), and an
// unknown name gives an empty string.
std::string column_role(std::string_view name)
{
    switch (role_of_name(name)) {
    case Role::time: return "time";
    case Role::state: return "state";
    case Role::censoring: return "censoring";
    case Role::count: return "count";
    case Role::lower: return "lower";
    case Role::upper: return "upper";
    case Role::none: break;
    }
    return "";
}

bool read_state_word(std::string_view field, bool censoring_column, bool& failed)
{
    return read_state(field, censoring_column ? Role::censoring : Role::state, failed);
}

// For times of 0 or more the bits of an IEEE double rise with its value, so comparing keys
// compares times. The shift drops the sign bit to make room for the state: at equal times a
// failure, ending in 0, sorts before a suspension, ending in 1. 1.0 has the bits
// 0x3FF0000000000000, so its keys are 0x7FE0000000000000 and 0x7FE0000000000001. The time must not
// be negative, as its sign would be lost.
LifeKey life_key(double time, bool failed)
{
    std::uint64_t bits;
    // memcpy is the defined way to read the bits of a double; reading through a cast pointer would
    // break the aliasing rules.
    std::memcpy(&bits, &time, sizeof bits);
    return (bits << 1) | (failed ? 0U : 1U);
}

// Undoes life_key() for the time: the state bit falls off and the sign bit comes back as 0. The
// state is the key's lowest bit and has to be read from there.
double time_of(LifeKey key)
{
    std::uint64_t bits = key >> 1;
    double time;
    std::memcpy(&time, &bits, sizeof time);
    return time;
}

namespace {

// The parts in which the rest of a text, from start, is read side by side:
// their bounds (part k is [bounds[k], bounds[k + 1]), each starting at a
// line), one part per usable processor up to eight. Empty when the rest is
// read in one piece: under 4 MB, one processor, or quotes anywhere (a quoted
// field may hold a line end, so a line is not sure to start a record).
std::vector<std::size_t> parts_of(std::string_view text, std::size_t start)
{
    const std::size_t size = text.size();
    const unsigned parts = std::min(8U, dravik3::detail::usable_processors());
    // start > size is tested before the subtraction, which would wrap around otherwise.
    if (parts < 2 || start > size || size - start < (std::size_t{1} << 22) ||
        std::memchr(text.data() + start, '"', size - start) != nullptr)
        return {};
    std::vector<std::size_t> bounds{start};
    for (unsigned t = 1; t < parts; ++t) {
        // Each cut moves on to the end of the line it falls in. The maximum with the last bound
        // keeps the bounds in order when a line is longer than a part, and a part may then be
        // empty. For 8000000 bytes from 0 in four parts, line ends are looked for from 2000000,
        // 4000000 and 6000000.
        const std::size_t at = std::max(start + (size - start) / parts * t, bounds.back());
        const std::size_t end = text.find('\n', at);
        bounds.push_back(end == std::string_view::npos ? size : end + 1);
    }
    bounds.push_back(size);
    return bounds;
}

// Sorted runs merged into one, side by side: the keys are cut into as many
// ranges of values as there are runs, at keys of the longest run, and each
// range is merged on a thread of its own from the runs' pieces in it,
// written at its place. Equal keys fall in one range; the result is the one
// sorted sequence of the keys whatever the threads. The runs are freed.
std::vector<LifeKey> merged_runs(std::vector<std::vector<LifeKey>>& runs)
{
    const std::size_t count = runs.size();
    std::size_t total = 0, longest = 0;
    for (std::size_t r = 0; r < count; ++r) {
        total += runs[r].size();
        if (runs[r].size() > runs[longest].size())
            longest = r;
    }
    if (count == 1)
        return std::move(runs.front());
    // cut[j][r]: where range j starts in run r (range j holds the keys from
    // the j-th splitter to the next).
    std::vector<std::vector<std::size_t>> cut(count + 1, std::vector<std::size_t>(count, 0));
    // Row 0 stays at zero and the last row holds the runs' lengths, so the ranges together cover
    // each run completely.
    for (std::size_t r = 0; r < count; ++r)
        cut[count][r] = runs[r].size();
    const std::vector<LifeKey>& model = runs[longest];
    for (std::size_t j = 1; j < count; ++j) {
        // With four runs and 1000 keys in the longest, the splitters are its keys at 250, 500 and
        // 750. The run is sorted, so neither the splitters nor the cuts go backwards. With fewer
        // keys than runs the index is 0 and some ranges come out empty.
        const LifeKey splitter = model.empty() ? 0 : model[model.size() / count * j];
        // lower_bound sends keys equal to the splitter to the range on its right, in each run
        // alike, which is what keeps equal keys together.
        for (std::size_t r = 0; r < count; ++r)
            cut[j][r] = static_cast<std::size_t>(
                std::lower_bound(runs[r].begin(), runs[r].end(), splitter) - runs[r].begin());
    }
    // at[j] is where range j begins in the output, the sizes of the ranges before it added up.
    // Each range is written to a stretch of its own, so the threads need no lock.
    std::vector<std::size_t> at(count + 1, 0);
    for (std::size_t j = 0; j < count; ++j) {
        at[j + 1] = at[j];
        for (std::size_t r = 0; r < count; ++r)
            at[j + 1] += cut[j + 1][r] - cut[j][r];
    }
    std::vector<LifeKey> out;
    // Capacity first, length later: resize() stays within the reserved memory, so the buffer given
    // to make_pages_present() is the one the threads write to.
    out.reserve(total);
    dravik3::detail::make_pages_present(out);
    out.resize(total);
    auto merge_range = [&](std::size_t j) {
        // The heads of the runs' pieces that are left; the smallest is
        // written next, and a piece used up leaves the list.
        std::vector<const LifeKey*> head, end;
        // Empty pieces are left out, so that each head in the list can be read without a test.
        for (std::size_t r = 0; r < count; ++r)
            if (cut[j][r] < cut[j + 1][r]) {
                head.push_back(runs[r].data() + cut[j][r]);
                end.push_back(runs[r].data() + cut[j + 1][r]);
            }
        LifeKey* to = out.data() + at[j];
        while (!head.empty()) {
            // On a tie the earlier run goes first, which cannot be seen in the result, as equal
            // keys are identical.
            std::size_t pick = 0;
            for (std::size_t r = 1; r < head.size(); ++r)
                if (*head[r] < *head[pick])
                    pick = r;
            *to++ = *head[pick]++;
            if (head[pick] == end[pick]) {
                head.erase(head.begin() + static_cast<std::ptrdiff_t>(pick));
                end.erase(end.begin() + static_cast<std::ptrdiff_t>(pick));
            }
        }
    };
    // A range whose thread cannot start (or whose heads find no memory) is
    // merged here once the others are done.
    std::vector<unsigned char> done(count, 0);
    // done holds bytes because vector<bool> packs its elements, and threads setting neighbours
    // would race. A bad_alloc stops here, and done[j] then stays 0.
    auto job = [&](std::size_t j) {
        try {
            merge_range(j);
            done[j] = 1;
        } catch (const std::bad_alloc&) {
        }
    };
    run_side_by_side(count, job);
    // A range can be started over because merge_range() leaves the runs as they are and writes
    // again from the range's first place.
    for (std::size_t j = 0; j < count; ++j)
        if (done[j] == 0)
            merge_range(j);
    // Swapping with an empty vector gives the memory back; clear() would keep it.
    for (std::vector<LifeKey>& run : runs)
        std::vector<LifeKey>().swap(run);
    return out;
}

// Reads the rest of a large text of unquoted rows in parallel parts, each
// giving its own keys. Returns false, having read nothing, when the text
// does not qualify; throws the sequential reader's own message for an
// error in any part, so that line numbers are those of the whole text.
bool read_keys_in_parts(std::string_view text, RowReader& rows, const ColumnChoice& choice, LifeData& data)
{
    const std::vector<std::size_t> bounds = parts_of(text, rows.position());
    if (bounds.empty())
        return false;
    const std::size_t parts = bounds.size() - 1;
    // What one part produces. Each job writes to its own Part alone, so the threads share nothing
    // that changes.
    struct Part {
        std::vector<LifeKey> keys;
        std::int64_t failures = 0, suspensions = 0;
        std::exception_ptr error;
    };
    std::vector<Part> results(parts);
    // The first row's key, if it was data, goes with the first part.
    results[0].keys.swap(data.keys);
    const Layout& layout = rows.layout();
    const char separator = rows.separator();
    auto work = [&](std::size_t t) {
        Part& part = results[t];
        try {
            std::string_view piece = text.substr(bounds[t], bounds[t + 1] - bounds[t]);
            // The line ends plus one, for a last line without its own, make room for the part's
            // rows, so that the vector need not grow while it is filled. The first part may
            // already hold the first row's key.
            part.keys.reserve(part.keys.size() + static_cast<std::size_t>(std::count(piece.begin(), piece.end(), '\n')) + 1);
            dravik3::detail::advise_large_pages(part.keys);
            RowReader reader(piece, layout, separator);
            Row row{};
            // A row is one unit here, as this path is taken for a layout without a count column.
            while (reader.next(row)) {
                (row.failed ? part.failures : part.suspensions) += 1;
                part.keys.push_back(life_key(row.time, row.failed));
            }
            // merged_runs() needs sorted runs, and sorting here spreads the work over the threads.
            sort_keys(part.keys);
        } catch (...) {
            // An exception leaving a thread's function would end the process, so it is kept for
            // the caller to look at.
            part.error = std::current_exception();
        }
    };
    run_side_by_side(parts, work);
    for (const Part& part : results) {
        // A part counts lines from its own start. Reading again from the top makes the sequential
        // reader throw first, with the right line; the rethrow below is left for errors that do
        // not come from the text, such as a lack of memory.
        if (part.error) {
            // Again in one piece, for the message with its line number.
            data = LifeData{};
            RowReader again(text, choice);
            Row row{};
            while (again.next(row)) {
            }
            std::rethrow_exception(part.error);
        }
        data.failures += part.failures;
        data.suspensions += part.suspensions;
    }
    // Called for its message: the sum is already over the limit and 0 units are added.
    if (data.failures + data.suspensions > max_units)
        add_units(data.failures, data.suspensions, true, 0);
    std::vector<std::vector<LifeKey>> runs;
    runs.reserve(results.size());
    for (Part& part : results)
        runs.push_back(std::move(part.keys));
    data.keys = merged_runs(runs);
    return true;
}

// Reads the rest of a large text of unquoted keyed rows in parallel parts,
// each with the key texts it meets, then joins them in order (the levels
// numbered as the sequential reading numbers them). Returns false, having
// changed nothing, when the text does not qualify or a part meets a row it
// refuses: the sequential reading then gives the messages with the lines
// of the whole text.
bool read_keyed_in_parts(std::string_view text, const RowReader& rows, const std::vector<std::size_t>& key_columns,
                         KeyedLifeRows& out)
{
    const std::vector<std::size_t> bounds = parts_of(text, rows.position());
    if (bounds.empty())
        return false;
    const std::size_t parts = bounds.size() - 1;
    const std::size_t keys = key_columns.size();
    // codes[k][i] is the number of row i's text in key column k, counted within this part, and
    // levels[k] lists those texts in the order met. Interval rows fill lower and upper, other rows
    // times and failed.
    struct Part {
        std::vector<double> times, lower, upper;
        std::vector<unsigned char> failed;
        std::vector<std::int64_t> counts;
        std::vector<std::vector<std::int64_t>> codes;
        // Views of the whole text, which outlive the part's reader: parts_of() turns down texts
        // with quotes, so no field has to be unescaped into the reader's own memory.
        std::vector<std::vector<std::string_view>> levels;
        bool refused = false;
        std::exception_ptr error;
    };
    std::vector<Part> results(parts);
    const Layout& layout = rows.layout();
    const char separator = rows.separator();
    const bool intervals = layout.lower >= 0;
    auto work = [&](std::size_t t) {
        Part& part = results[t];
        try {
            const std::string_view piece = text.substr(bounds[t], bounds[t + 1] - bounds[t]);
            const auto expected = static_cast<std::size_t>(std::count(piece.begin(), piece.end(), '\n')) + 1;
            (intervals ? part.lower : part.times).reserve(expected);
            (intervals ? part.upper : part.times).reserve(expected);
            if (!intervals)
                part.failed.reserve(expected);
            part.counts.reserve(expected);
            part.codes.resize(keys);
            part.levels.resize(keys);
            for (auto& c : part.codes)
                c.reserve(expected);
            std::vector<std::unordered_map<std::string_view, std::int64_t>> seen(keys);
            RowReader reader(piece, layout, separator);
            Row row{};
            for (;;) {
                // A bad value is not yet an error of the whole input, since the sequential reading
                // can refuse that row's group and go on. The part gives up, and the text is then
                // read in one piece.
                try {
                    if (!reader.next(row))
                        break;
                } catch (const DataError&) {
                    part.refused = true;
                    return;
                }
                // Skipped before its keys are looked at, so a text met just in rows without units
                // gets no level, as in the sequential reading.
                if (row.count == 0)
                    continue;
                for (std::size_t k = 0; k < keys; ++k) {
                    const std::string_view field = reader.field(key_columns[k]);
                    auto found = seen[k].find(field);
                    if (found == seen[k].end()) {
                        // The next free number is the count of levels so far, so the map and the
                        // list have to grow together.
                        found = seen[k].emplace(field, static_cast<std::int64_t>(part.levels[k].size())).first;
                        part.levels[k].push_back(field);
                    }
                    part.codes[k].push_back(found->second);
                }
                if (intervals) {
                    part.lower.push_back(row.lower);
                    part.upper.push_back(row.upper);
                } else {
                    part.times.push_back(row.time);
                    part.failed.push_back(row.failed ? 1 : 0);
                }
                part.counts.push_back(row.count);
            }
        } catch (...) {
            part.error = std::current_exception();
        }
    };
    run_side_by_side(parts, work);
    std::size_t total = 0;
    std::int64_t units = 0;
    // The parts are judged before anything is added to `out`, so that returning false leaves it
    // ready for the sequential reading.
    for (const Part& part : results) {
        if (part.error)
            std::rethrow_exception(part.error);
        if (part.refused)
            return false;
        total += part.counts.size();
        for (std::int64_t c : part.counts)
            units += c;
    }
    if (units > max_units)
        throw DataError("more than " + std::to_string(max_units) +
                        " units: too many for one analysis (the library counts units in an int)");
    // The parts joined in order, each freed once copied.
    (intervals ? out.lower : out.times).reserve(total);
    if (intervals)
        out.upper.reserve(total);
    else
        out.failed.reserve(total);
    out.counts.reserve(total);
    // Keyed by views of the text and not of the strings in out.levels, which may move as that
    // vector grows.
    std::vector<std::unordered_map<std::string_view, std::int64_t>> global(keys);
    for (std::size_t k = 0; k < keys; ++k)
        out.codes[k].reserve(total);
    for (Part& part : results) {
        for (std::size_t k = 0; k < keys; ++k) {
            // Translates the part's numbers into those of the whole. With levels A, B in the first
            // part and B, C in the second, code_of for the second is 1, 2, so its codes 0 and 1
            // become 1 and 2. Taking the parts in order numbers the levels by first appearance.
            std::vector<std::int64_t> code_of(part.levels[k].size());
            for (std::size_t l = 0; l < part.levels[k].size(); ++l) {
                // emplace() leaves an existing entry alone, so found.first holds the right number
                // for new and known texts alike.
                const auto found =
                    global[k].emplace(part.levels[k][l], static_cast<std::int64_t>(out.levels[k].size()));
                if (found.second)
                    out.levels[k].emplace_back(part.levels[k][l]);
                code_of[l] = found.first->second;
            }
            for (std::int64_t c : part.codes[k])
                out.codes[k].push_back(code_of[static_cast<std::size_t>(c)]);
        }
        // Frees each source once it is copied, so that the joined and the separate copies are not
        // all held to the end.
        auto append = [](auto& to, auto& from) {
            to.insert(to.end(), from.begin(), from.end());
            std::decay_t<decltype(from)>().swap(from);
        };
        append(out.times, part.times);
        append(out.lower, part.lower);
        append(out.upper, part.upper);
        append(out.failed, part.failed);
        append(out.counts, part.counts);
        part = Part{};
    }
    return true;
}

} // namespace

// The layout chooses one of three forms: intervals for lower and upper times, sorted keys for one
// unit per row, or sorted groups when there is a count column. The other two forms stay empty.
LifeData parse_life_data(std::string_view text, const ColumnChoice& choice)
{
    RowReader rows(text, choice);
    const Layout& L = rows.layout();
    LifeData data;
    data.layout = L.description;
    // Rows to make room for, when read in one piece (counted only then).
    auto expected_rows = [&text] { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1; };
    Row row{};
    if (L.lower >= 0) {
        data.intervals.reserve(expected_rows());
        while (rows.next(row)) {
            // A row of no units is dropped, though its values have been checked by then.
            if (row.count == 0)
                continue;
            add_units(data.failures, data.suspensions, row.failed, row.count);
            // Equal lower and upper times are an exact failure and are not counted as censored.
            if (row.failed && row.lower < row.upper)
                data.censored_failures += row.count;
            data.intervals.push_back(IntervalGroup{row.lower, row.upper, row.count});
        }
    } else if (L.count < 0) {
        // Must come before the reading in parts, which begins at rows.position(), already behind
        // this record; the row would be lost otherwise.
        if (!L.header && rows.next(row)) { // the first row is data
            add_units(data.failures, data.suspensions, row.failed, 1);
            data.keys.push_back(life_key(row.time, row.failed));
        }
        // On false nothing more was read, so the loop goes on from where `rows` stands.
        if (!read_keys_in_parts(text, rows, choice, data)) {
            data.keys.reserve(expected_rows());
            while (rows.next(row)) {
                add_units(data.failures, data.suspensions, row.failed, 1);
                data.keys.push_back(life_key(row.time, row.failed));
            }
        }
        // Keys read in one piece stand in the order of the text and need this; merged keys are in
        // order already.
        sort_keys(data.keys);
    } else {
        data.groups.reserve(expected_rows());
        while (rows.next(row)) {
            if (row.count == 0)
                continue;
            add_units(data.failures, data.suspensions, row.failed, row.count);
            data.groups.push_back(LifeGroup{life_key(row.time, row.failed), row.count});
        }
        // Groups are ordered like keys, by time and then failures first. Rows with the same key
        // stay separate groups.
        std::sort(data.groups.begin(), data.groups.end(),
                  [](const LifeGroup& a, const LifeGroup& b) { return a.key < b.key; });
    }
    // Reached for a header without rows and for rows whose counts are all 0.
    if (data.failures + data.suspensions == 0)
        throw DataError("the input holds no units");
    return data;
}

namespace {

// A value read before, as the reader read it (shortest round trip).
std::string shown_number(double v)
{
    char buf[32];
    // 17 digits bring back any finite double, so the loop ends with a faithful text. 1234567.5 is
    // not met with 6 or 7 digits and is shown with 8.
    for (int digits = 6; digits <= 17; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, v);
        if (std::strtod(buf, nullptr) == v)
            break;
    }
    return buf;
}

} // namespace

namespace {

// The cumulative failure times of the rest of a large text, read in
// parallel parts: each part's rows checked as the sequential reading checks
// them (positive, not decreasing, suspension rows of a state column left
// out and counted), and each part's first time against the last before it.
// Returns false, having changed nothing, when the text does not qualify or
// any row is refused: the sequential reading then gives the message with
// the lines of the whole text.
bool read_growth_in_parts(std::string_view text, const RowReader& rows, GrowthData& g)
{
    const std::vector<std::size_t> bounds = parts_of(text, rows.position());
    if (bounds.empty())
        return false;
    const std::size_t parts = bounds.size() - 1;
    struct Part {
        std::vector<double> times;
        std::int64_t suspensions = 0;
        bool refused = false;
        std::exception_ptr error;
    };
    std::vector<Part> results(parts);
    const Layout& layout = rows.layout();
    const char separator = rows.separator();
    const bool state = layout.state >= 0;
    auto work = [&](std::size_t k) {
        Part& part = results[k];
        try {
            const std::string_view piece = text.substr(bounds[k], bounds[k + 1] - bounds[k]);
            part.times.reserve(static_cast<std::size_t>(std::count(piece.begin(), piece.end(), '\n')) + 1);
            RowReader reader(piece, layout, separator);
            Row row{};
            // Each part starts from 0, as it cannot know the last time of the part before; that
            // comparison is made once the threads are done.
            double previous = 0.0;
            for (;;) {
                try {
                    if (!reader.next(row))
                        break;
                } catch (const DataError&) {
                    part.refused = true;
                    return;
                }
                if (state && !row.failed) {
                    ++part.suspensions;
                    continue;
                }
                // Without a state column the sign of the time was moved into `failed`. It is put
                // back here, so that a time of 0 or less fails the test below.
                const double t = state || row.failed ? row.time : -row.time;
                // Equal times pass, as failures at the same moment.
                if (!(t > 0.0) || t < previous) {
                    part.refused = true;
                    return;
                }
                part.times.push_back(t);
                previous = t;
            }
        } catch (...) {
            part.error = std::current_exception();
        }
    };
    run_side_by_side(parts, work);
    // A first row already taken by the caller counts in the total, and its time is the one the
    // parts have to follow.
    std::size_t total = g.times.size();
    double last = g.times.empty() ? 0.0 : g.times.back();
    for (const Part& part : results) {
        if (part.error)
            std::rethrow_exception(part.error);
        // If one part ends at 900 and the next begins at 850, each is in order by itself but the
        // whole is not. Parts without failures leave `last` as it is.
        if (part.refused || (!part.times.empty() && part.times.front() < last))
            return false;
        if (!part.times.empty())
            last = part.times.back();
        total += part.times.size();
    }
    // Left to the sequential reading too, which has the message for it.
    if (total > static_cast<std::size_t>(max_units) - 1)
        return false;
    // From here on g is changed, so false must not be returned any more.
    g.times.reserve(total);
    dravik3::detail::advise_large_pages(g.times);
    for (Part& part : results) {
        g.times.insert(g.times.end(), part.times.begin(), part.times.end());
        std::vector<double>().swap(part.times);
        g.suspensions += part.suspensions;
    }
    return true;
}

} // namespace

// With `intervals` the rows are gaps, added up to cumulative times; otherwise they are cumulative
// times already. Either way g.times does not decrease from one entry to the next.
GrowthData parse_growth_data(std::string_view text, bool intervals, const ColumnChoice& choice)
{
    RowReader rows(text, choice);
    const Layout& L = rows.layout();
    if (L.count >= 0)
        throw DataError("a growth fit reads one failure per row: the input has a count column "
                        "(for failures counted per interval, use --grouped)");
    if (L.lower >= 0)
        throw DataError("a growth fit reads failure times: the input has lower and upper time columns");
    if (intervals && L.state >= 0)
        throw DataError("times between failures (--intervals) take no state column: every row is a failure");
    GrowthData g;
    double previous = 0.0;
    Row row{};
    // Checks the row last read and adds its time. It works on `row`, `previous` and `g` of the
    // function around it, so rows have to reach it in their order.
    auto take = [&]() {
        if (L.state >= 0 && !row.failed) {
            ++g.suspensions;
            return;
        }
        // Gives a signed time back as it was written. With a state column no sign is needed, as
        // RowReader refuses negative times there.
        double t = L.state >= 0 ? row.time : (row.failed ? row.time : -row.time);
        if (intervals) {
            // Gaps of 10, 0 and 5 become the times 10, 10 and 15. A first gap of 0 would put a
            // failure at the start itself.
            if (t < 0.0 || (t == 0.0 && g.times.empty()))
                throw DataError(at(rows.line(), L.time) + ": a time between failures must be positive (zero only "
                                "after the first, for a failure at the same time as the one before), not " +
                                shown(rows.field(L.time)));
            // Finite gaps can still add up to infinity.
            double sum = previous + t;
            if (!std::isfinite(sum))
                throw DataError(at(rows.line(), L.time) + ": the cumulative time passes the range of a double");
            g.times.push_back(sum);
            previous = sum;
        } else {
            if (t <= 0.0)
                throw DataError(at(rows.line(), L.time) + ": a cumulative failure time must be positive (the test "
                                "starts at 0), not " + shown(rows.field(L.time)));
            if (t < previous)
                throw DataError(at(rows.line(), L.time) + ": cumulative failure times must be in ascending order: " +
                                shown(rows.field(L.time)) + " comes after " + shown_number(previous) +
                                " (a repeated time is a simultaneous failure and counts once per row)");
            g.times.push_back(t);
            previous = t;
        }
        if (g.times.size() > static_cast<std::size_t>(max_units) - 1)
            throw DataError("too many failures for one analysis");
    };
    // Cumulative times of a large file are read in parts, after the first
    // row here when it is data.
    bool done = false;
    // Gaps are not read in parts, as each cumulative time depends on the rows before it.
    if (!intervals) {
        if (!L.header && rows.next(row))
            take();
        // This does not move `rows`, so on false the loop below goes on right after the first row,
        // with `previous` still holding its time.
        done = read_growth_in_parts(text, rows, g);
    }
    while (!done && rows.next(row))
        take();
    if (g.times.empty())
        throw DataError("the input holds no failures");
    return g;
}

GroupedGrowthData parse_grouped_growth_data(std::string_view text, const ColumnChoice& choice)
{
    // Two unnamed columns of which the second holds only 0 and 1 read as
    // time and state elsewhere; here the second column is the count.
    std::optional<RowReader> reader;
    // Held in an optional so that the reader can be built again from the top with other columns.
    reader.emplace(text, choice);
    // The rows 100,1 and 200,0 look like times and states. Building the reader again with column 1
    // as the time and column 2 as the count gives the reading wanted here. A state column named by
    // a header or an option is refused below.
    if (!choice.any() && !reader->layout().header && reader->layout().width == 2 && reader->layout().state >= 0)
        reader.emplace(text, ColumnChoice{"1", "", "2", "", "", {}});
    RowReader& rows = *reader;
    const Layout& L = rows.layout();
    if (L.state >= 0)
        throw DataError("grouped growth data (--grouped) take no state column: each row is an interval's end time "
                        "and its count of failures");
    if (L.count < 0)
        throw DataError("grouped growth data (--grouped) need two columns: the end time of each interval and the "
                        "failures in it (or a header naming a time and a count column)");
    GroupedGrowthData g;
    Row row{};
    std::int64_t total = 0;
    while (rows.next(row)) {
        double t = row.failed ? row.time : -row.time; // no state column: the signed value
        if (t <= 0.0)
            throw DataError(at(rows.line(), L.time) + ": an interval's end time must be positive (the first "
                            "interval starts at 0), not " + shown(rows.field(L.time)));
        // The comparison is strict, since two intervals cannot end at the same time.
        if (!g.ends.empty() && t <= g.ends.back())
            throw DataError(at(rows.line(), L.time) + ": the end times of the intervals must increase: " +
                            shown(rows.field(L.time)) + " comes after " + shown_number(g.ends.back()));
        total += row.count;
        if (total > max_units)
            throw DataError("more than " + std::to_string(max_units) + " failures: too many for one analysis");
        g.ends.push_back(t);
        // A count of 0 is kept: an interval without failures is still part of the data.
        g.counts.push_back(row.count);
    }
    return g;
}


// Each row kept adds one entry to counts, to each codes[k] and to the value vectors in use, so
// that one index serves them all. A refused value marks its row as a problem and the reading goes
// on.
KeyedLifeRows parse_keyed_life_data(std::string_view text, const ColumnChoice& choice)
{
    RowReader rows(text, choice);
    const Layout& L = rows.layout();
    if (!L.header)
        throw UsageError("--by names the columns of the group keys: the input has no header row naming its columns");
    // The header again, for the key columns' numbers and names.
    std::vector<std::string_view> first;
    {
        CsvReader again(text);
        again.next(first);
    }
    KeyedLifeRows out;
    out.layout = L.description;
    out.intervals = L.lower >= 0;
    std::vector<std::size_t> key_columns;
    for (const std::string& k : choice.keys) {
        const std::size_t c = resolve("--by", k, first, true);
        const auto column = static_cast<std::ptrdiff_t>(c);
        if (c == L.time || column == L.state || column == L.count || column == L.lower || column == L.upper)
            throw UsageError("--by " + k + ": column " + std::to_string(c + 1) + " (" + shown(first[c]) +
                             ") holds the " + (c == L.time ? "time" : column == L.state ? "state" : column == L.count ? "count" : "upper time") +
                             ", not a group key");
        // Compared by index, so a column given once by name and once by number is caught too.
        if (std::find(key_columns.begin(), key_columns.end(), c) != key_columns.end())
            throw UsageError("--by " + k + ": column " + std::to_string(c + 1) + " is named twice");
        key_columns.push_back(c);
        out.key_names.emplace_back(first[c]);
    }
    const std::size_t keys = key_columns.size();
    out.levels.resize(keys);
    out.codes.resize(keys);
    // The texts met, as views of the text (or of the reader's unescaped
    // fields, which live as long as the reader).
    std::vector<std::unordered_map<std::string_view, std::int64_t>> seen(keys);
    const auto expected_rows = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    for (auto& c : out.codes)
        c.reserve(expected_rows);
    (out.intervals ? out.lower : out.times).reserve(expected_rows);
    if (out.intervals)
        out.upper.reserve(expected_rows);
    else
        out.failed.reserve(expected_rows);
    out.counts.reserve(expected_rows);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::int64_t units = 0;
    // The reading in parts takes just the layout, the separator and the position from `rows`, so
    // on false `rows` still stands right after the header.
    if (read_keyed_in_parts(text, rows, key_columns, out)) {
        if (out.counts.empty())
            throw DataError("the input holds no units");
        return out;
    }
    for (;;) {
        // New for each row, so that a refused row carries nothing over from the one before.
        Row row{};
        std::string problem;
        try {
            if (!rows.next(row))
                break;
        } catch (const DataError& e) {
            // A value of this row refused: its group is, the others go on.
            if (rows.width() != L.width)
                throw;
            // The record was split before its value was refused, so the keys taken below are its
            // own. A row of the wrong width goes out as an error instead, as its key columns may
            // not be there.
            problem = e.what();
        }
        // A refused row is kept whatever its count, since its group has to be marked.
        if (problem.empty() && row.count == 0)
            continue;
        // The place this row is about to take in the vectors; `problems` refers to it.
        const auto index = static_cast<std::int64_t>(out.counts.size());
        for (std::size_t k = 0; k < keys; ++k) {
            const std::string_view field = rows.field(key_columns[k]);
            auto found = seen[k].find(field);
            if (found == seen[k].end()) {
                found = seen[k].emplace(field, static_cast<std::int64_t>(out.levels[k].size())).first;
                out.levels[k].emplace_back(field);
            }
            out.codes[k].push_back(found->second);
        }
        if (!problem.empty()) {
            out.problems.emplace_back(index, problem);
            // Placeholders keep the vectors in step. NaN cannot be taken for a time from the text,
            // as RowReader refuses it there, and the row is not added to `units`.
            row.time = row.lower = row.upper = nan;
            row.count = 1;
        } else {
            units += row.count;
            if (units > max_units)
                throw DataError("more than " + std::to_string(max_units) +
                                " units: too many for one analysis (the library counts units in an int)");
        }
        if (out.intervals) {
            out.lower.push_back(row.lower);
            out.upper.push_back(row.upper);
        } else {
            out.times.push_back(row.time);
            out.failed.push_back(row.failed ? 1 : 0);
        }
        out.counts.push_back(row.count);
    }
    if (out.counts.empty())
        throw DataError("the input holds no units");
    return out;
}

} // namespace dravik3_tool
