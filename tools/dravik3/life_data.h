// Reading life data and growth data from CSV text.
#ifndef DRAVIK3_TOOL_LIFE_DATA_H
#define DRAVIK3_TOOL_LIFE_DATA_H

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace dravik3_tool {

// A problem with the data (exit status 1), with a message for the user.
class DataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One group of units that failed or were suspended at the same time.
struct LifeRecord {
    double time;
    bool failed;
    std::int64_t count;
};

struct LifeData {
    std::vector<LifeRecord> records; // sorted: by time, failures first at equal times
    std::int64_t failures = 0;
    std::int64_t suspensions = 0;
    std::string layout; // how the columns were read, for the report
};

// Parses life data. Accepted: one column of times (a time > 0 is a failure,
// a time <= 0 a suspension at |time|); a time and a state column (F/S,
// failure/suspension, 1/0); an optional count column; an optional header
// naming the columns; ',' ';' or tab separators; CRLF; blank and '#' lines.
LifeData parse_life_data(const std::string& text);

// The library's sample: one entry per unit in ascending order of time,
// failures positive and suspensions negative (or -0.0 at time zero).
std::vector<double> library_sample(const LifeData& data);

// Parses one column of times for the growth fit, with the same header,
// comment and line-end rules. Returns the times between failures:
// cumulative times are differenced, intervals (intervals == true) kept.
std::vector<double> parse_growth_data(const std::string& text, bool intervals);

// Reads a file, or standard input for "-".
std::string read_input(const std::string& path);

} // namespace dravik3_tool

#endif
