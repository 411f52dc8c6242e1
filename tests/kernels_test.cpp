// The internal kernels, linked from the library's objects.
#include "support/host_view.h"

#include "kernels.h"

#include <limits>
#include <vector>

#if !defined(_WIN32)
#  include <sys/mman.h>
#endif

using namespace dravik3_test;
namespace k = Quorvel::detail;

namespace {

const double inf = std::numeric_limits<double>::infinity();
const double nan_ = std::numeric_limits<double>::quiet_NaN();

// Published values: erf(0.5) = 0.520499877813047 and erf(1) =
// 0.842700792949715 (Abramowitz and Stegun, Handbook of Mathematical
// Functions, 1964, Table 7.1), so erfc to 15 digits; the same from R in
// tests/reference/distribution_values.R, with erfcinv(0.5) and ln Gamma.
TEST(Kernels, ErfcPublishedValues)
{
    EXPECT_NEAR(k::erfccheb(0.0), 1.0, std::numeric_limits<double>::epsilon());
    EXPECT_TRUE(agrees_to_digits(k::erfc(1.0), "0.157299207050285", 15));
    // erfc(0.5) = 0.47950012218695346...; the kernel's 0.47950012218695354
    // lies 1.4 ulp above, across the rounding of the 15th digit: 14 digits.
    EXPECT_TRUE(agrees_to_digits(k::erfc(0.5), "0.47950012218695", 14));
    EXPECT_BITS_EQ(k::erfc(inf), 0.0);
    EXPECT_BITS_EQ(k::erfc(-inf), 2.0);
    EXPECT_TRUE(std::isnan(k::erfc(nan_)));
    EXPECT_TRUE(std::isnan(k::erfccheb(nan_)));
    EXPECT_BITS_EQ(k::erfc(-0.0), k::erfccheb(0.0));
}

TEST(Kernels, ErfcOfANegativeArgumentIsTwoMinusTheMirror)
{
    for (double x : {1e-300, 1e-8, 0.1, 0.5, 1.0, 2.5, 5.0, 10.0, 27.0, 1e3})
        EXPECT_BITS_EQ(k::erfc(-x), 2.0 - k::erfc(x)) << " at " << x;
}

TEST(Kernels, ErfcchebRefusesANegativeArgument)
{
    for (double z : {-1e-300, -0.5, -inf}) {
        Outcome o = run_as_host([z] { k::erfccheb(z); });
        expect_domain_error(o, "erfccheb requires nonnegative argument", "erf.cpp");
    }
}

// erfcinv(0.5) = -qnorm(0.25) / sqrt(2), from R
// (tests/reference/distribution_values.R).
TEST(Kernels, ErfcinvValuesAndClamps)
{
    EXPECT_NEAR(k::erfcinv(1.0), 0.0, 1e-16);
    EXPECT_TRUE(agrees_to_digits(k::erfcinv(0.5), "0.476936276204470", 15));
    EXPECT_TRUE(agrees_to_digits(k::erfcinv(1.5), "-0.476936276204470", 15));
    struct Case {
        double p, expected;
    } clamps[] = {{2.0, -100}, {3.0, -100}, {inf, -100}, {0.0, 100}, {-1.0, 100}, {-inf, 100}};
    for (const auto& c : clamps)
        EXPECT_BITS_EQ(k::erfcinv(c.p), c.expected) << " at p=" << c.p;
    EXPECT_TRUE(std::isnan(k::erfcinv(nan_)));
    for (double p : {1e-300, 1e-12, 0.01, 0.3, 0.9, 1.1, 1.7, 1.99})
        EXPECT_NEAR(k::erfc(k::erfcinv(p)), p, 1e-12 * p) << " at p=" << p;
}

// ln Gamma(0.5) = ln sqrt(pi) and ln Gamma(10) = ln 9!, from R's lgamma
// (tests/reference/distribution_values.R).
TEST(Kernels, GammlnValuesAndDomain)
{
    EXPECT_NEAR(k::gammln(1.0), 0.0, 1e-15);
    EXPECT_NEAR(k::gammln(2.0), 0.0, 1e-15);
    EXPECT_TRUE(agrees_to_digits(k::gammln(0.5), "0.572364942924700", 14));
    EXPECT_TRUE(agrees_to_digits(k::gammln(10.0), "12.8018274800815", 15));
    EXPECT_TRUE(std::isnan(k::gammln(nan_)));
    expect_domain_error(run_as_host([] { k::gammln(0.0); }), "bad arg in gammln", "gamma.cpp");
    expect_domain_error(run_as_host([] { k::gammln(-2.5); }), "bad arg in gammln", "gamma.cpp");
}

TEST(Kernels, QuantileLanesEqualTheSingleValueKernelBitForBit)
{
    // Every count up to a few blocks (the lanes and the tail), and values
    // across (0, 1) including its extreme doubles.
    std::vector<double> p;
    p.push_back(std::numeric_limits<double>::denorm_min());
    p.push_back(std::numeric_limits<double>::min());
    p.push_back(std::nextafter(1.0, 0.0));
    p.push_back(0.5);
    p.push_back(std::nextafter(0.5, 1.0));
    p.push_back(std::nan(""));
    for (int i = 1; i < 700; ++i)
        p.push_back(std::pow(static_cast<double>(i) / 700.0, 3.0 + (i % 5)));
    for (int i = 1; i < 300; ++i)
        p.push_back(1.0 - std::pow(2.0, -i / 6.0));
    for (size_t count = 0; count <= 40; ++count) {
        std::vector<double> out(count + 1, -7.0);
        k::standard_normal_quantiles(p.data(), out.data(), static_cast<int>(count));
        for (size_t i = 0; i < count; ++i)
            ASSERT_EQ(value_bits(out[i]), value_bits(k::normal_inv_cdf(p[i], 0.0, 1.0))) << "count " << count << " at " << i;
        EXPECT_EQ(out[count], -7.0);
    }
    std::vector<double> out(p.size());
    k::standard_normal_quantiles(p.data(), out.data(), static_cast<int>(p.size()));
    for (size_t i = 0; i < p.size(); ++i)
        ASSERT_EQ(value_bits(out[i]), value_bits(k::normal_inv_cdf(p[i], 0.0, 1.0))) << "p = " << show(p[i]);
}

TEST(Kernels, Ran64FirstValuesOfThePublishedSeeds)
{
    EXPECT_EQ(k::ran64_first(0), 1454121425012434822ULL);
    EXPECT_BITS_EQ(k::ran64_uniform(0), 0.07882808040280997);
    EXPECT_EQ(k::ran64_first(1600000000), 8754720211003950197ULL);
    EXPECT_BITS_EQ(k::ran64_uniform(1600000000), 0.4745943336136618);
}

// The growth fit's last failures when n is the largest int: the index passes
// n + 1 on leaving the loop. Only the last page of the sixteen gigabytes of
// address space that such an array spans is ever touched.
TEST(Kernels, GrowthTermsUpToTheLargestCount)
{
#if defined(_WIN32)
    GTEST_SKIP() << "reserves address space with mmap";
#else
    const std::int64_t n = std::numeric_limits<int>::max();
    const std::size_t bytes = static_cast<std::size_t>(n + 1) * sizeof(double);
    void* region = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (region == MAP_FAILED)
        GTEST_SKIP() << "no room for 16 GiB of address space";
    double* x = static_cast<double*>(region);
    x[n - 2] = 1.0;
    x[n - 1] = 2.0;
    x[n] = 3.0;
    k::GrowthSums sums;
    sums.cumulative = 100.0;
    k::add_growth_terms(x, n - 2, n, sums);
    munmap(region, bytes);
    // Three terms, for cumulative times 101, 103 and 106 at failures
    // n - 2 .. n; the sums computed separately with Python's math.log.
    EXPECT_BITS_EQ(sums.cumulative, 106.0);
    EXPECT_TRUE(agrees_to_digits(sums.x, "13.913288599182962", 15));
    EXPECT_TRUE(agrees_to_digits(sums.y, "-50.549399190097986", 15));
#endif
}

} // namespace
