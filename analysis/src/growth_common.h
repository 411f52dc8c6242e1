// Checks and helpers shared by the growth fits.
#ifndef DRAVIK3_GROWTH_COMMON_H
#define DRAVIK3_GROWTH_COMMON_H

#include "dravik3/growth.h"

#include <cstdint>
#include <string>
#include <vector>

namespace dravik3::growth_detail {

// Refuses fewer than `needed` failures (saying why `needed` are needed),
// a non-finite, zero or negative time, and a time smaller than the one
// before it. Equal times pass: they are simultaneous failures.
void check_cumulative_times(const std::vector<double>& times, std::size_t needed, const char* why);

// A number for messages, shortest form that reads back.
std::string show(double value);

void check_level(double level);
void check_significance(double significance);
void check_time(double time, const char* what);

// The power law's values at a time, unchecked: for times far from the data
// one can overflow to infinity or underflow to 0.
GrowthAt power_law_values(double lambda, double beta, double time);

// The Cramer-von Mises critical value for M terms at a tabulated
// significance; the name of the table.
double cramer_von_mises_critical(std::int64_t m, double significance);
extern const char* const cramer_von_mises_table;

// Fill in a trend test's significance, acceptance interval, two-sided
// p-value and verdict from its statistic: a normal(0, 1) statistic (large
// under deterioration), or a chi-square one with df degrees of freedom
// (large under growth; its distribution named too).
void decide_normal_trend(TrendTest& test, double significance);
void decide_chi_square_trend(TrendTest& test, double df, double significance);

} // namespace dravik3::growth_detail

#endif
