// The distribution operations on arbitrary doubles. Only the int 1 of a
// domain error may leave, and only after a report on standard output.
#include "fuzz_support.h"

#include <Dravik3DLL.h>

using Quorvel::Dravik3MathFuncs;
using Quorvel::Dravik3StatFuncs;
using namespace dravik3_fuzz;

// Redirects standard output once, before the first input, so that reports can be read back from a
// file.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StdoutProbe::install();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Bytes in(data, size);
    // Gives 0 to 16, with 16 falling to the default case. A first byte of 20, for example, selects
    // case 3.
    int op = in.take<std::uint8_t>() % 17;
    // Three doubles are taken whatever the operation, so the byte layout of an input does not
    // depend on op. A short input leaves the rest zero.
    double x = in.take<double>(), y = in.take<double>(), z = in.take<double>();
    // Empties the captured output, so the checks below see only what this one call printed.
    StdoutProbe::reset();
    try {
        // Results are discarded: arbitrary doubles have no expected value here, so only exceptions
        // and printed text are judged. An exception of another type is not caught and ends the
        // run.
        switch (op) {
        case 0: Dravik3StatFuncs::NormalP(x, y, z); break;
        case 1: Dravik3StatFuncs::NormalCDF(x, y, z); break;
        case 2: Dravik3StatFuncs::NormalInvCDF(x, y, z); break;
        case 3: Dravik3StatFuncs::LogNormalP(x, y, z); break;
        case 4: Dravik3StatFuncs::LogNormalCDF(x, y, z); break;
        case 5: Dravik3StatFuncs::LogNormalInvCDF(x, y, z); break;
        case 6: Dravik3StatFuncs::WeibullP(x, y, z); break;
        case 7: Dravik3StatFuncs::WeibullCDF(x, y, z); break;
        case 8: Dravik3StatFuncs::WeibullInvCDF(x, y, z); break;
        case 9: Dravik3StatFuncs::ExpP(x, y); break;
        case 10: Dravik3StatFuncs::ExpCDF(x, y); break;
        case 11: Dravik3StatFuncs::ExpInvCDF(x, y); break;
        case 12: Dravik3StatFuncs::WeibullMean(x, y); break;
        case 13: Dravik3MathFuncs::WeibullMean(x, y); break;
        case 14: Dravik3StatFuncs::Gammln(x); break;
        case 15: Dravik3StatFuncs::NormalRan(x, y); break;
        default: Dravik3StatFuncs::ExpRan(x); break;
        }
    } catch (int value) {
        DRAVIK3_FUZZ_CHECK(value == 1);
        DRAVIK3_FUZZ_CHECK(is_domain_report(StdoutProbe::printed()));
        return 0;
    }
    // A call that returns normally must have printed nothing.
    DRAVIK3_FUZZ_CHECK(StdoutProbe::printed().empty());
    return 0;
}
