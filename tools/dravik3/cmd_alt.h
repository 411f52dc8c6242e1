// dravik3 alt FILE: accelerated life tests, a life-stress relationship with
// a life distribution fitted to units at several stress levels, and the
// distribution at the use stress.
#ifndef DRAVIK3_TOOL_CMD_ALT_H
#define DRAVIK3_TOOL_CMD_ALT_H

#include "command.h"
#include "life_data.h"

#include <string>

namespace dravik3_tool {

struct AltOptions {
    std::string file;
    std::string stress;         // --stress COL[,COL...]
    std::string model = "arrhenius";
    std::string dist = "weibull";
    std::string use;            // --use S[,S...]
    std::string units = "C";    // of temperatures: C or K
    double ci = 0.9;
    std::string sides = "two";
    std::string bounds = "fisher";
    std::string b_text = "10,50";
    double at = 0;              // --at TIME
    std::string transforms;     // --transform T[,T...] of the log-linear model
    std::string shape = "common"; // --shape common|varying
    bool json = false;
    std::string plot;             // --plot FILE: the life-stress plot
    std::string probability_plot; // --probability-plot FILE
    ColumnChoice columns;
    const CLI::Option* at_option = nullptr;
    const CLI::Option* units_option = nullptr;
    const CLI::Option* use_option = nullptr;
};

Command add_alt_command(CLI::App& app);

// Reads FILE, fits the relationships and distributions asked for and gives
// the table or the JSON. Throws UsageError for options that do not fit the
// file or one another, DataError for data that cannot be read or fitted.
std::string run_alt(const AltOptions& o);

} // namespace dravik3_tool

#endif
