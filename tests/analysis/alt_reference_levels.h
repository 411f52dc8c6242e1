// The data sets of tests/reference/alt as stress levels.
#ifndef DRAVIK3_TESTS_ALT_REFERENCE_LEVELS_H
#define DRAVIK3_TESTS_ALT_REFERENCE_LEVELS_H

#include "reference_files.h"

#include "dravik3/alt.h"

#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace alt_reference {

// A data set of the folder as levels: the stress columns before
// lower,upper,count, one level per distinct stress; columns named
// "temperature" are degrees Celsius, given in kelvin when `kelvin`.
inline std::vector<dravik3::StressLevel> levels_of(const std::string& name, bool kelvin)
{
    std::ifstream in(reference::path("alt/" + name + ".csv"));
    if (!in)
        throw std::runtime_error("cannot read the data set " + name);
    std::string line;
    std::getline(in, line);
    const auto header = reference::split(line, ',');
    const std::size_t k = header.size() - 3;
    std::map<std::vector<double>, dravik3::LifeData> by_stress;
    std::vector<std::vector<double>> order;
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        const auto f = reference::split(line, ',');
        std::vector<double> stress;
        for (std::size_t j = 0; j < k; ++j)
            stress.push_back(reference::number(f.at(j)) + (kelvin && header[j] == "temperature" ? 273.15 : 0.0));
        if (by_stress.find(stress) == by_stress.end())
            order.push_back(stress);
        dravik3::LifeData& d = by_stress[stress];
        const auto count = static_cast<std::int64_t>(reference::number(f.at(k + 2)));
        if (f.at(k).empty())
            d.add_left_censored(reference::number(f.at(k + 1)), count);
        else if (f.at(k + 1).empty())
            d.add_suspension(reference::number(f.at(k)), count);
        else
            d.add_interval(reference::number(f.at(k)), reference::number(f.at(k + 1)), count);
    }
    std::vector<dravik3::StressLevel> levels;
    for (const auto& s : order)
        levels.push_back({s, by_stress[s]});
    return levels;
}

} // namespace alt_reference

#endif
