// The fits the Python benchmark times, called from C++ on the same data:
// reads times and failed flags (doubles, then bytes) from a file and prints
// the median wall time of each fit over the repetitions as JSON.
//   dravik3_cpp_fit FILE REPETITIONS
// "line": the Weibull rank-regression line through Dravik3DLL, from unsorted
// times and flags (sort, the fixed library's form, fitDistribution);
// "rr" and "mle": the analysis library's Weibull fit by rank regression and
// by likelihood, with Fisher bounds and B lives, from a data set built from
// the same arrays.
#include "dravik3/fit.h"
#include "dravik3/life_data.h"

#include <Dravik3DLL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numeric>
#include <vector>

namespace {

template <class F>
double median_seconds(int repetitions, F&& f)
{
    std::vector<double> times;
    for (int k = 0; k < repetitions; ++k) {
        auto start = std::chrono::steady_clock::now();
        f();
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

volatile double sink = 0;

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FILE REPETITIONS\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::int64_t n = 0;
    in.read(reinterpret_cast<char*>(&n), sizeof n);
    if (!in || n <= 0 || n > (std::int64_t{1} << 31) - 1) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    auto count = static_cast<std::size_t>(n);
    std::vector<double> t(count);
    std::vector<unsigned char> failed(count);
    in.read(reinterpret_cast<char*>(t.data()), static_cast<std::streamsize>(count * sizeof(double)));
    in.read(reinterpret_cast<char*>(failed.data()), static_cast<std::streamsize>(count));
    int repetitions = std::atoi(argv[2]);

    double line = median_seconds(repetitions, [&] {
        std::vector<std::size_t> order(count);
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            if (t[a] != t[b])
                return t[a] < t[b];
            return failed[a] > failed[b];
        });
        std::vector<double> sample(count);
        for (std::size_t i = 0; i < count; ++i)
            sample[i] = failed[order[i]] ? t[order[i]] : -t[order[i]];
        double scale = 0, shape = 0, r = 0, unused = 0;
        Quorvel::Dravik3MathFuncs::fitDistribution(sample.data(), static_cast<int>(count), 2, &scale, &shape, &r, 2,
                                                   &unused);
        sink = scale + shape + r;
    });
    auto analysis_fit = [&](dravik3::Method method) {
        return median_seconds(repetitions, [&] {
            dravik3::LifeData data;
            for (std::size_t i = 0; i < count; ++i) {
                if (failed[i])
                    data.add_failure(t[i]);
                else
                    data.add_suspension(t[i]);
            }
            dravik3::FitOptions options;
            options.method = method;
            sink = dravik3::fit(data, dravik3::Model::weibull2, options).parameter("shape");
        });
    };
    double rr = analysis_fit(dravik3::Method::rank_regression);
    double mle = analysis_fit(dravik3::Method::likelihood);
    std::printf("{\"n\": %lld, \"line\": %.6g, \"rr\": %.6g, \"mle\": %.6g}\n", static_cast<long long>(n), line,
                rr, mle);
    return 0;
}
