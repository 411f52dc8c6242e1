// Deviates and the not-implemented channel as a host sees them.
#include "support/host_view.h"

#include <Dravik3DLL.h>

#include <ctime>
#include <limits>

using namespace dravik3_test;
using Quorvel::Dravik3StatFuncs;

namespace {

TEST(Deviates, ClockSeededDeviatesIgnoreTheirArgumentsWithinASecond)
{
    const double nan_ = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Retry when the clock's second changes between the calls.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // The second is read before and after the five calls. If both readings agree, all five
        // fell within it and must give the same bits; otherwise the attempt is thrown away.
        std::time_t before = std::time(nullptr);
        double a = Dravik3StatFuncs::NormalRan(0, 1);
        // A standard deviation of -3, and the NaN and infinity below, would show in the result if
        // the arguments entered the calculation.
        double b = Dravik3StatFuncs::NormalRan(5, -3);
        double c = Dravik3StatFuncs::ExpRan(42);
        double d = Dravik3StatFuncs::ExpRan(nan_);
        double e = Dravik3StatFuncs::NormalRan(-inf, nan_);
        if (std::time(nullptr) != before)
            continue;
        EXPECT_BITS_EQ(a, b);
        EXPECT_BITS_EQ(a, c);
        EXPECT_BITS_EQ(a, d);
        EXPECT_BITS_EQ(a, e);
        EXPECT_GE(a, 0.0);
        EXPECT_LE(a, 1.0);
        return;
    }
    FAIL() << "the clock changed its second on every attempt";
}

TEST(Deviates, UnimplementedDeviatesThrowAndPrintNothing)
{
    // The outcome holds the exception together with everything printed, so silence on both
    // channels can be checked as well as the message.
    Outcome ln = run_as_host([] { Dravik3StatFuncs::LogNormalRan(0, 1); });
    EXPECT_EQ(ln.kind, Outcome::Kind::runtime_error_thrown);
    EXPECT_EQ(ln.what, "no implementation yet");
    EXPECT_EQ(ln.out, "");
    EXPECT_EQ(ln.debug, "");

    Outcome wb = run_as_host([] { Dravik3StatFuncs::WeibullRan(1, 1); });
    EXPECT_EQ(wb.kind, Outcome::Kind::runtime_error_thrown);
    EXPECT_EQ(wb.what, "don't use it, no implementation yet.");
    EXPECT_EQ(wb.out, "");
    EXPECT_EQ(wb.debug, "");
}

TEST(Channels, ADomainErrorIsAPlainIntNotAStdException)
{
    // An int does not derive from std::exception, so a host catching only the latter would miss
    // the error. The two flags record which handler ran.
    bool caught_as_exception = false, caught_as_int = false;
    int value = 0;
    testing::internal::CaptureStdout();
    try {
        Dravik3StatFuncs::NormalP(0, 0, -1);
    } catch (const std::exception&) {
        caught_as_exception = true;
    } catch (int v) {
        caught_as_int = true;
        value = v;
    }
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(caught_as_exception);
    EXPECT_TRUE(caught_as_int);
    EXPECT_EQ(value, 1);
    // Matches the start of the output only; the path after "in file " depends on the build.
    EXPECT_EQ(out.rfind("ERROR: bad sig in Normaldist\n     in file ", 0), 0u) << out;
}

} // namespace
