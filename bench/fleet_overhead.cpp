// The cost of the group layer itself: G groups of n right-censored Weibull
// units fitted (a) one after another by fit_and_rank on data sets made
// beforehand, (b) by fit_groups on one thread from the rows, (c) by
// fit_groups on every usable processor; and group_rows alone. Prints JSON
// with seconds (best of the repetitions) and the overhead per group,
// ((b) - (a)) / G, which covers making each group's data set from its rows.
//
//     fleet_overhead [GROUPS] [UNITS] [REPETITIONS]
#include <dravik3/groups.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

template <class F>
double best(int repetitions, F f)
{
    double out = 1e300;
    for (int r = 0; r < repetitions; ++r) {
        const auto start = std::chrono::steady_clock::now();
        f();
        out = std::min(out, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    const long groups = argc > 1 ? std::atol(argv[1]) : 10000;
    const long units = argc > 2 ? std::atol(argv[2]) : 1000;
    const int repetitions = argc > 3 ? std::atoi(argv[3]) : 3;
    const auto n = static_cast<std::size_t>(groups * units);
    std::mt19937_64 random(5);
    std::weibull_distribution<double> life(1.6, 100.0);
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<double> times(n);
    std::vector<unsigned char> failed(n);
    std::vector<std::int64_t> codes(n);
    dravik3::KeyColumn key{"part", {}, codes.data()};
    for (long g = 0; g < groups; ++g) {
        char name[16];
        std::snprintf(name, sizeof name, "P%05ld", g);
        key.levels.emplace_back(name);
    }
    // Rows interleaved: row i belongs to group i % G.
    for (std::size_t i = 0; i < n; ++i) {
        times[i] = life(random);
        failed[i] = u(random) < 0.7 ? 1 : 0;
        codes[i] = static_cast<std::int64_t>(i % static_cast<std::size_t>(groups));
    }
    dravik3::LifeRows rows;
    rows.times = times.data();
    rows.failed = failed.data();
    rows.n = static_cast<std::int64_t>(n);
    std::printf("{\"groups\": %ld, \"units\": %ld, \"threads\": %u", groups, units, dravik3::group_threads(groups, 0));
    dravik3::Groups g;
    const double grouping = best(repetitions, [&] { g = dravik3::group_rows({key}, rows.n); });
    std::printf(", \"group_rows_s\": %.4f", grouping);
    for (dravik3::Method method : {dravik3::Method::rank_regression, dravik3::Method::likelihood}) {
        dravik3::FitOptions options;
        options.method = method;
        options.with_bounds = method == dravik3::Method::likelihood;
        const dravik3::Criterion criterion = dravik3::default_criterion(method);
        std::vector<dravik3::LifeData> sets;
        for (std::size_t k = 0; k < g.size(); ++k)
            sets.push_back(dravik3::group_data(g, k, rows));
        const double alone = best(repetitions, [&] {
            for (const dravik3::LifeData& d : sets)
                dravik3::fit_and_rank(d, {dravik3::Model::weibull2}, options, criterion);
        });
        const double one = best(repetitions, [&] {
            dravik3::fit_groups(g, rows, {dravik3::Model::weibull2}, options, criterion, 1);
        });
        const double all = best(repetitions, [&] {
            dravik3::fit_groups(g, rows, {dravik3::Model::weibull2}, options, criterion, 0);
        });
        const char* m = method == dravik3::Method::likelihood ? "mle" : "rr";
        std::printf(", \"%s_alone_s\": %.4f, \"%s_groups_1_thread_s\": %.4f, \"%s_groups_all_s\": %.4f, "
                    "\"%s_overhead_per_group_us\": %.2f",
                    m, alone, m, one, m, all, m, (one - alone) / static_cast<double>(groups) * 1e6);
    }
    std::printf("}\n");
    return 0;
}
