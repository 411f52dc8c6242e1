// Grouping observations into stress levels: their row indices sorted by
// the rows' stresses (stable, so that a level keeps its first
// observation's values and its observations their order), then split
// where the stresses change.
#include "dravik3/alt_levels.h"

#include "dravik3/alt.h"
#include "dravik3/error.h"

#include "entry_guard.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>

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
    auto row = [stress, k](std::size_t i) { return stress + i * k; };
    auto before = [&](std::size_t a, std::size_t b) {
        return std::lexicographical_compare(row(a), row(a) + k, row(b), row(b) + k);
    };
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), before);
    out.level_of.assign(n, 0);
    std::size_t level = 0;
    for (std::size_t r = 0; r < n; ++r) {
        const std::size_t i = order[r];
        if (r == 0 || before(order[r - 1], i)) {
            out.stresses.emplace_back(row(i), row(i) + k);
            level = out.stresses.size() - 1;
        }
        out.level_of[i] = level;
    }
    return out;
}

} // namespace

StressGroups group_by_stress(const double* stress, std::size_t n, std::size_t n_stresses)
{
    return detail::guarded("the stress levels", [&] { return group(stress, n, n_stresses); });
}

} // namespace dravik3
