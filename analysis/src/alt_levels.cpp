// Grouping observations into stress levels: each distinct row of
// stresses found once, ordered as numbers, a level keeping its first
// observation's values.
#include "dravik3/alt_levels.h"

#include "dravik3/alt.h"
#include "dravik3/error.h"

#include "entry_guard.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>

namespace dravik3 {

namespace {

StressGroups group(const double* stress, std::size_t n, std::size_t k)
{
    if (k < 1 || k > static_cast<std::size_t>(max_alt_stresses))
        throw InvalidArgument("stress levels are of 1 to " + std::to_string(max_alt_stresses) + " stresses, not " +
                                  std::to_string(k),
                              Reason{ErrorCode::option_out_of_range,
                                     {{"option", std::nan(""), "stresses"}, {"value", static_cast<double>(k), ""}}});
    StressGroups out;
    if (n == 0)
        return out;
    if (stress == nullptr)
        throw InvalidArgument("no stresses were given for " + std::to_string(n) + " observations",
                              Reason{ErrorCode::option_out_of_range,
                                     {{"option", std::nan(""), "stress"}, {"value", static_cast<double>(n), ""}}});
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < k; ++j)
            if (std::isnan(stress[i * k + j]))
                throw InvalidData((k > 1 ? "stress " + std::to_string(j + 1) + " of observation " : "the stress of observation ") +
                                      std::to_string(i + 1) + " is NaN: a stress level is a number",
                                  Reason{ErrorCode::stress_outside_domain,
                                         {{"value", stress[i * k + j], ""},
                                          {"domain", std::nan(""), "a number"},
                                          {"observation", static_cast<double>(i), ""},
                                          {"stress", static_cast<double>(j), ""}}});
    // The distinct rows by a map of pointers to each one's first row (no
    // copy of a row per observation), an observation equal to the one
    // before it taking its level without a look-up; then the levels
    // numbered in the map's order.
    auto row = [stress, k](std::size_t i) { return stress + i * k; };
    auto less = [k](const double* a, const double* b) { return std::lexicographical_compare(a, a + k, b, b + k); };
    std::map<const double*, std::size_t, decltype(less)> first(less);
    std::vector<std::size_t> found(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0 && !less(row(i - 1), row(i)) && !less(row(i), row(i - 1))) {
            found[i] = found[i - 1];
            continue;
        }
        found[i] = first.try_emplace(row(i), first.size()).first->second;
    }
    std::vector<std::size_t> rank(first.size());
    out.stresses.reserve(first.size());
    for (const auto& [r, id] : first) {
        rank[id] = out.stresses.size();
        out.stresses.emplace_back(r, r + k);
    }
    for (std::size_t& l : found)
        l = rank[l];
    out.level_of = std::move(found);
    return out;
}

} // namespace

bool StressLevelOrder::operator()(const std::vector<double>& a, const std::vector<double>& b) const
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
}

StressGroups group_by_stress(const double* stress, std::size_t n, std::size_t n_stresses)
{
    return detail::guarded("the stress levels", [&] { return group(stress, n, n_stresses); });
}

} // namespace dravik3
