// What several subcommands share: writing a plot file, the FILE argument,
// the column options and the validators of option values.
#include "command_common.h"

#include "png.h"
#include "serve_io.h"
#include "tool_errors.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <exception>

namespace dravik3_tool {

void write_plot(const std::string& path, const std::string& svg, const std::vector<FileId>& input)
{
    // A command run for the server gives its plots back instead.
    if (ServedIo* served = ServedIo::current()) {
        served->keep_plot(path, svg);
        return;
    }
    std::string extension = path.size() >= 4 ? path.substr(path.size() - 4) : std::string();
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension != ".png") {
        write_file_safely(path, svg, input);
        return;
    }
    if (!png_available())
        throw UsageError("this build of dravik3 writes no PNG (built without librsvg): give a .svg name");
    std::string png;
    try {
        png = svg_to_png(svg);
    } catch (const PngError& e) {
        throw DataError(std::string("cannot draw the PNG plot: ") + e.what());
    }
    write_file_safely(path, png, input);
}

bool use_builtin(const CLI::Option* option, const std::string& file)
{
    if (option->count() == 0)
        return true;
    if (file.empty())
        throw UsageError("FILE is an empty name: give a file, or - for standard input");
    return false;
}

void add_column_options(CLI::App* cmd, ColumnChoice& choice)
{
    cmd->add_option("--time", choice.time, "the column of times: a header name or a 1-based number");
    cmd->add_option("--state", choice.state,
                    "the column of states, a name or number (F/S; 1 = failure, but 1 = suspension\n"
                    "when the header calls it censored, censor, suspended or suspension)");
    cmd->add_option("--count", choice.count, "the column of unit counts for grouped data: a name or number");
}

CLI::Validator plot_file_name()
{
    return CLI::Validator([](std::string& v) { return v.empty() ? "the plot file name is empty" : ""; }, "FILE.svg");
}

namespace {

// An option's number, read whole; false when the text is not a number.
} // namespace

bool read_option_number(const std::string& text, double& x)
{
    // The whole text, in decimal or scientific notation (or inf, nan), as
    // the CSV reader takes numbers: no blanks, no hexadecimal. A value below
    // the smallest normal double is kept (a subnormal, or 0 past that).
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && *first == '+')
        ++first;
    auto [end, error] = std::from_chars(first, last, x, std::chars_format::general);
    if (end != last || first == last)
        return false;
    if (error == std::errc::result_out_of_range) {
        // Out of range: the nearest double, as strtod gives it (0 or the
        // signed infinity, or the subnormal that from_chars declines).
        x = std::strtod(std::string(first, last).c_str(), nullptr);
        return true;
    }
    return error == std::errc();
}

std::vector<double> option_numbers(const std::string& option, const std::string& text, const std::string& example)
{
    std::vector<double> out;
    std::size_t from = 0;
    while (from <= text.size()) {
        const std::size_t comma = std::min(text.find(',', from), text.size());
        const std::string item = text.substr(from, comma - from);
        double x = 0;
        if (!read_option_number(item, x))
            throw UsageError(std::string(option).append(" ").append(text).append(": '").append(item).append(
                "' is not a number (e.g. ").append(example).append(")"));
        out.push_back(x);
        from = comma + 1;
    }
    return out;
}

CLI::Validator positive_time()
{
    return CLI::Validator(
        [](std::string& v) {
            double x = 0;
            if (!read_option_number(v, x))
                return std::string("'") + v + "' is not a number";
            return std::isfinite(x) && x > 0 ? std::string() : std::string("a time must be positive and finite, not ") + v;
        },
        "TIME");
}

CLI::Validator open_unit()
{
    return CLI::Validator(
        [](std::string& v) {
            double x = 0;
            if (!read_option_number(v, x))
                return std::string("'") + v + "' is not a number";
            return x > 0 && x < 1 ? std::string() : std::string("must lie strictly between 0 and 1, not ") + v;
        },
        "(0,1)");
}

} // namespace dravik3_tool
