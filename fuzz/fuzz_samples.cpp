// The sample routines with counts and contents chosen by the fuzzer. Arrays
// live in heap buffers of exactly the size the routine may touch, so that a
// read or write past them is caught. Only the documented exceptions may
// leave: the int 1 of a domain error (caller ranks outside (0, 1)) and
// std::bad_alloc (a negative count).
#include "fuzz_support.h"

#include <Dravik3DLL.h>

#include <memory>
#include <new>
#include <vector>

using Quorvel::Dravik3MathFuncs;
using namespace dravik3_fuzz;

namespace {

// A buffer of exactly n doubles (none for n <= 0).
std::unique_ptr<double[]> buffer(int n)
{
    return n > 0 ? std::unique_ptr<double[]>(new double[static_cast<std::size_t>(n)]) : nullptr;
}

template <class F>
void allowing_documented_failures(F&& f)
{
    StdoutProbe::reset();
    try {
        f();
    } catch (int value) {
        DRAVIK3_FUZZ_CHECK(value == 1);
        DRAVIK3_FUZZ_CHECK(is_domain_report(StdoutProbe::printed()));
        return;
    } catch (const std::bad_alloc& e) {
        DRAVIK3_FUZZ_CHECK(std::string(e.what()) == "bad allocation");
        DRAVIK3_FUZZ_CHECK(StdoutProbe::printed().empty());
        return;
    }
    DRAVIK3_FUZZ_CHECK(StdoutProbe::printed().empty());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StdoutProbe::install();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Bytes in(data, size);
    int n = static_cast<int>(in.take<std::uint16_t>() % 4104) - 8; // -8 .. 4095
    int code = in.take<std::uint8_t>() % 5;                          // 0 .. 4
    int direction = in.take<std::uint8_t>() % 4;                     // 0 .. 3
    bool raw_doubles = in.take<std::uint8_t>() & 1;

    auto sample = buffer(n);
    for (int i = 0; i < n; ++i) {
        if (raw_doubles) {
            sample[i] = in.take<double>();
        } else {
            // Small integers: failures, suspensions and ties are frequent.
            int v = in.take<std::int8_t>();
            sample[i] = v;
        }
    }
    double* s = sample.get();

    int m = Dravik3MathFuncs::PositiveNumber(s, n);
    DRAVIK3_FUZZ_CHECK(m >= 0 && m <= (n > 0 ? n : 0));
    auto failures = buffer(n);
    DRAVIK3_FUZZ_CHECK(Dravik3MathFuncs::GetPositiveElement(s, n, failures.get()) == m);

    auto ranks = buffer(m);
    double a = 0, b = 0, r = 0, unused = 0;
    allowing_documented_failures([&] {
        Dravik3MathFuncs::calcBarnerdsRanks(s, n, ranks.get());
        for (int k = 0; k < m; ++k)
            DRAVIK3_FUZZ_CHECK(ranks[k] > 0.0 && ranks[k] < 1.0);
    });
    allowing_documented_failures(
        [&] { Dravik3MathFuncs::calcLeastSquaresAndCorrelation(direction, failures.get(), ranks.get(), m, &a, &b, &r); });
    if (n >= 0) {
        // Median ranks from the library, then the caller's own numbers as ranks.
        for (double* rank_array : {ranks.get(), failures.get()}) {
            allowing_documented_failures([&] { Dravik3MathFuncs::NormalRRFit(direction, s, n, rank_array, &a, &b, &r); });
            allowing_documented_failures([&] { Dravik3MathFuncs::WeibullRRFit(direction, s, n, rank_array, &a, &b, &r); });
            allowing_documented_failures(
                [&] { Dravik3MathFuncs::LogNormalRRFit(direction, s, n, rank_array, &a, &b, &r); });
        }
    } else {
        allowing_documented_failures([&] { Dravik3MathFuncs::WeibullRRFit(direction, s, n, nullptr, &a, &b, &r); });
    }
    allowing_documented_failures(
        [&] { Dravik3MathFuncs::fitDistribution(s, n, code, &a, &b, &r, direction, &unused); });

    // The growth fit reads elements 1 to n.
    auto times = buffer(n + 1);
    for (int i = 0; i <= n; ++i)
        times[i] = n > 0 && i > 0 ? s[i - 1] : 0.0;
    double g1 = 0, g2 = 0, g3 = 0, g4 = 0;
    allowing_documented_failures([&] { Dravik3MathFuncs::RGrowthFit(times.get(), n, &g1, &g2, &g3, &g4); });
    return 0;
}
