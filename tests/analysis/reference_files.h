// Reads the stored reference files of tests/reference/life: the data sets
// (lower,upper,count) and the tab-separated tables with a header line.
#ifndef DRAVIK3_TESTS_REFERENCE_FILES_H
#define DRAVIK3_TESTS_REFERENCE_FILES_H

#include "dravik3/life_data.h"

#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace reference {

// Turns stored text files into data for the tests. Names are resolved against a directory fixed at
// compile time, lines are cut by split, and number converts the fields; dataset builds a LifeData
// this way, while table keeps its cells as text for the caller to convert. A file that cannot be
// opened or a malformed number throws.
inline std::string path(const std::string& file) { return std::string(DRAVIK3_LIFE_REFERENCE_DIR) + "/" + file; }

inline std::vector<std::string> split(const std::string& line, char sep) {
    std::vector<std::string> out;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, sep)) out.push_back(field);
    // getline yields no field after a final separator, so "7,9," would lose its empty third field
    // without this.
    if (!line.empty() && line.back() == sep) out.emplace_back();
    return out;
}

inline double number(const std::string& text) {
    if (text == "NaN" || text == "NA") return std::numeric_limits<double>::quiet_NaN();
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // The first test catches text with no number at its start, including empty text; the second
    // catches leftovers, as in "12x".
    if (end == text.c_str() || *end != '\0') throw std::runtime_error("not a number in a reference file: " + text);
    return v;
}

// A data set file: an empty upper is a suspension, an empty lower a
// left-censored unit, equal ends an exact failure, else an interval.
inline dravik3::LifeData dataset(const std::string& name) {
    std::ifstream in(path(name + ".csv"));
    if (!in) throw std::runtime_error("cannot read " + path(name + ".csv"));
    std::string line;
    std::getline(in, line);
    dravik3::LifeData data;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        const auto f = split(line, ',');
        const auto count = static_cast<std::int64_t>(number(f.at(2)));
        // Empty ends must be ruled out before both are compared, because number throws on empty
        // text.
        if (f.at(0).empty()) {
            data.add_left_censored(number(f.at(1)), count);
        } else if (f.at(1).empty()) {
            data.add_suspension(number(f.at(0)), count);
        } else if (number(f.at(0)) == number(f.at(1))) {
            data.add_failure(number(f.at(0)), count);
        } else {
            data.add_interval(number(f.at(0)), number(f.at(1)), count);
        }
    }
    return data;
}

using Row = std::map<std::string, std::string>;

inline std::vector<Row> table(const std::string& file) {
    std::ifstream in(path(file));
    if (!in) throw std::runtime_error("cannot read " + path(file));
    std::string line;
    std::getline(in, line);
    const auto header = split(line, '\t');
    std::vector<Row> rows;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        const auto f = split(line, '\t');
        Row row;
        // A short row simply lacks its last keys, so a lookup with at() throws there.
        for (std::size_t i = 0; i < header.size() && i < f.size(); ++i) row[header[i]] = f[i];
        rows.push_back(row);
    }
    return rows;
}

} // namespace reference

#endif
