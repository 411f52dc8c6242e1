// Times the accelerated-life fit of a CSV of t,status,T rows (a header,
// then time, 1 for a failure or 0 for a suspension, kelvin) through the
// analysis library: the Weibull-Arrhenius fit with Fisher bounds, the fits
// of each level alone and the tests (the default options). Prints the median
// seconds of the repetitions and the estimate. bench/alt_peers.py runs it.
//
//     dravik3_alt_fit FILE [REPETITIONS]
#include "dravik3/alt.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::cerr << "usage: dravik3_alt_fit FILE [REPETITIONS]\n";
        return 2;
    }
    const int reps = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    std::ifstream in(argv[1]);
    std::string line;
    if (!in || !std::getline(in, line)) {
        std::cerr << "cannot read " << argv[1] << "\n";
        return 1;
    }
    std::map<double, dravik3::StressLevel> by_stress;
    while (std::getline(in, line)) {
        double t = 0, status = 0, kelvin = 0;
        char c1 = 0, c2 = 0;
        std::istringstream row(line);
        if (!(row >> t >> c1 >> status >> c2 >> kelvin) || c1 != ',' || c2 != ',') {
            std::cerr << "not a t,status,T row: " << line << "\n";
            return 1;
        }
        dravik3::StressLevel& level = by_stress[kelvin];
        level.stress = {kelvin};
        if (status != 0)
            level.data.add_failure(t);
        else
            level.data.add_suspension(t);
    }
    std::vector<dravik3::StressLevel> levels;
    levels.reserve(by_stress.size());
    for (auto& entry : by_stress)
        levels.push_back(std::move(entry.second));
    std::vector<double> seconds;
    seconds.reserve(static_cast<std::size_t>(reps));
    dravik3::AltFit fit;
    try {
        for (int k = 0; k < reps; ++k) {
            const auto start = std::chrono::steady_clock::now();
            fit = dravik3::fit_alt(levels, dravik3::AltOptions{});
            seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    std::sort(seconds.begin(), seconds.end());
    const std::size_t m = seconds.size();
    const double median = m % 2 == 1 ? seconds[m / 2] : (seconds[m / 2 - 1] + seconds[m / 2]) / 2;
    std::printf("seconds %.6f\n", median);
    std::printf("estimate %.17g %.17g %.17g %.17g\n", fit.parameter("a"), fit.parameter("b"), fit.parameter("shape"),
                fit.loglik);
    return 0;
}
