// What several subcommands share: writing a plot file, the FILE argument
// (the built-in sample when it is absent), the column options, and the
// validators of option numbers and plot file names.
#ifndef DRAVIK3_TOOL_COMMAND_COMMON_H
#define DRAVIK3_TOOL_COMMAND_COMMON_H

#include "files.h"
#include "life_data.h"

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

namespace dravik3_tool {

// Writes a plot as the extension of its name asks: PNG for ".png" (any
// case), SVG otherwise; never onto one of the input files. Throws
// UsageError for a PNG from a build without librsvg, DataError when the
// PNG cannot be drawn or the file cannot be written.
void write_plot(const std::string& path, const std::string& svg, const std::vector<FileId>& input);

// The FILE argument: true (the built-in sample) when it is absent; an
// empty name is a UsageError.
bool use_builtin(const CLI::Option* option, const std::string& file);

// Adds --time, --state and --count, which choose the columns of a FILE.
void add_column_options(CLI::App* cmd, ColumnChoice& choice);

// A number given to an option: the whole text, a decimal or scientific
// number (or inf, nan), as the CSV reader reads numbers; false otherwise.
bool read_option_number(const std::string& text, double& x);

// The comma-separated numbers given to `option` (e.g. "--params"); a UsageError
// naming the item that is not a number, with `example` (e.g. "--params
// 1000,2.5") as a hint.
std::vector<double> option_numbers(const std::string& option, const std::string& text, const std::string& example);

// A plot file option's value: any name but an empty one ("FILE.svg").
CLI::Validator plot_file_name();

// An option's number: a positive finite time ("TIME").
CLI::Validator positive_time();

// An option's number: strictly between 0 and 1 ("(0,1)").
CLI::Validator open_unit();

} // namespace dravik3_tool

#endif
