// Sorting, the test routines and the placeholders.
#include "support/host_view.h"

#include <Dravik3DLL.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

using namespace dravik3_test;
using Quorvel::AlgTools;
using Quorvel::Dravik3MathFuncs;

namespace {

const double nan_ = std::numeric_limits<double>::quiet_NaN();

TEST(Sorting, IntsAscendingWithinTheCount)
{
    // Both vectors span the whole array, so the comparison also proves that elements from index n
    // on stay put: with n=2, {3, -1, 2, -1} becomes {-1, 3, 2, -1}. Counts of 1, 0 or below must
    // change nothing.
    struct Case {
        std::vector<int> data;
        int n;
        std::vector<int> expected;
    } cases[] = {
        {{3, -1, 2, -1}, 4, {-1, -1, 2, 3}},
        {{3, -1, 2, -1}, 2, {-1, 3, 2, -1}},
        {{3, -1, 2, -1}, 0, {3, -1, 2, -1}},
        {{3, -1, 2, -1}, 1, {3, -1, 2, -1}},
        {{3, -1, 2, -1}, -5, {3, -1, 2, -1}},
        {{INT_MAX, INT_MIN, 0}, 3, {INT_MIN, 0, INT_MAX}},
    };
    // The reference is not const because the sort works in place on c.data.
    for (auto& c : cases) {
        AlgTools::Sort_Int(c.data.data(), c.n);
        EXPECT_EQ(c.data, c.expected) << "n=" << c.n;
    }
}

TEST(Sorting, DoublesAscendingWithinTheCount)
{
    // The 7 lies outside the count of 4; sorting all five would have moved it ahead of 1e300.
    std::vector<double> a = {2.5, -0.5, 1e300, -1e300, 7};
    AlgTools::Sort_Double(a.data(), 4);
    EXPECT_EQ(a, (std::vector<double>{-1e300, -0.5, 2.5, 1e300, 7}));
    for (int n : {0, 1, -5}) {
        std::vector<double> b = {3, 2, 1};
        AlgTools::Sort_Double(b.data(), n);
        EXPECT_EQ(b, (std::vector<double>{3, 2, 1})) << n;
    }
}

TEST(Sorting, NaNsGoLastAndNothingPastTheCountIsTouched)
{
    // The fixed seed gives the same arrays on each run, so a reported trial number can be
    // reproduced.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> value(-100, 100);
    for (int trial = 0; trial < 200; ++trial) {
        // Lengths run from 0 to 66, and 200 trials reach each of them at least twice.
        int n = trial % 67;
        std::vector<double> a(n + 3);
        int nans = 0;
        for (int i = 0; i < n; ++i) {
            if (rng() % 3 == 0) {
                // Both signs of NaN go in, since a sort that looks at the sign bit could send the
                // negative ones to the front.
                a[i] = (rng() % 2) ? nan_ : -nan_;
                ++nans;
            } else {
                a[i] = value(rng);
            }
        }
        // Three guards follow the counted part. The two huge negatives are below the whole range
        // of values, so a sort reading too far would pull them forward.
        a[n] = -1e308;
        a[n + 1] = nan_;
        a[n + 2] = -1.5e308;
        // The reference leaves NaNs out because std::sort needs a strict weak ordering, which <
        // does not give once a NaN is present.
        std::vector<double> numbers;
        for (int i = 0; i < n; ++i)
            if (!std::isnan(a[i]))
                numbers.push_back(a[i]);
        std::sort(numbers.begin(), numbers.end());
        AlgTools::Sort_Double(a.data(), n);
        for (int i = 0; i < n - nans; ++i)
            ASSERT_EQ(a[i], numbers[i]) << "trial " << trial << " at " << i;
        // Only NaN-ness is checked here, so the order and signs among the NaNs are left open.
        for (int i = n - nans; i < n; ++i)
            ASSERT_TRUE(std::isnan(a[i])) << "trial " << trial << " at " << i;
        EXPECT_EQ(a[n], -1e308);
        EXPECT_TRUE(std::isnan(a[n + 1]));
        EXPECT_EQ(a[n + 2], -1.5e308);
    }
}

TEST(Routines, AddAndSumOut)
{
    // The double nearest 0.1 plus the double nearest 0.2, rounded to
    // nearest: 0.30000000000000004, one ulp above the double nearest 0.3.
    EXPECT_BITS_EQ(Dravik3MathFuncs::Add(0.1, 0.2), from_bits(0x3FD3333333333334ULL));
    EXPECT_TRUE(std::isnan(Dravik3MathFuncs::Add(std::numeric_limits<double>::infinity(),
                                                 -std::numeric_limits<double>::infinity())));
    // Sums wrap modulo 2^32: INT_MAX + INT_MAX is 2^32 - 2, which reads as -2. The expected values
    // are written out so that the test itself never overflows an int.
    struct Case {
        int a, b, sum;
    } cases[] = {
        {2, 3, 5}, {INT_MAX, 1, INT_MIN}, {INT_MIN, -1, INT_MAX}, {INT_MIN, INT_MIN, 0}, {INT_MAX, INT_MAX, -2},
    };
    for (const auto& c : cases) {
        // The starting value matches none of the expected sums, so a call that left it unwritten
        // would fail.
        int out = 12345;
        EXPECT_EQ(Dravik3MathFuncs::SumOut(c.a, c.b, &out), c.sum) << c.a << " + " << c.b;
        EXPECT_EQ(out, c.sum);
    }
}

// The placeholders return, whatever their argument, and show nothing: no
// text on standard output or on the debug channel, no exception.
TEST(Routines, PlaceholdersReturnAndWriteNothing)
{
    for (int argument : {3, 0, -1, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(argument);
        // The braced list compiles only while both functions have the same pointer type.
        for (auto call : {&Quorvel::Dravik3Core::ShipSpare, &Quorvel::Dravik3Util::sortdblArray}) {
            Outcome o = run_as_host([&] { call(argument); });
            EXPECT_EQ(o.kind, Outcome::Kind::returned);
            EXPECT_EQ(o.out, "");
            EXPECT_EQ(o.debug, "");
        }
    }
}

TEST(Routines, CharTestAppendsAndCopies)
{
    char text[32] = "abc";
    char copy[32];
    // The filler shows where writing stops: 3 + 9 characters and the terminator occupy indexes 0
    // to 12, so index 13 must still hold 'z'.
    std::memset(copy, 'z', sizeof copy);
    char* where = copy;
    // The suffix is appended to the text in place, so that array needs room for it too. EXPECT_EQ
    // compares the addresses, EXPECT_STREQ the characters.
    EXPECT_EQ(Dravik3MathFuncs::CharTest(text, &where), copy);
    EXPECT_STREQ(text, "abcI am here");
    EXPECT_STREQ(copy, "abcI am here");
    EXPECT_EQ(copy[13], 'z');

    char empty[16] = "";
    char copy2[16];
    char* where2 = copy2;
    EXPECT_EQ(Dravik3MathFuncs::CharTest(empty, &where2), copy2);
    EXPECT_STREQ(empty, "I am here");
    EXPECT_STREQ(copy2, "I am here");

    // The copy may be the text itself.
    char same[16] = "x";
    char* self = same;
    EXPECT_EQ(Dravik3MathFuncs::CharTest(same, &self), same);
    EXPECT_STREQ(same, "xI am here");
}

TEST(Routines, CharTestWithNullPointersWritesNothing)
{
    char text[16] = "abc";
    char copy[16] = "keep";
    char* where = copy;
    // A valid pointer to a null buffer is a separate case from a null second argument.
    char* null_buffer = nullptr;
    EXPECT_EQ(Dravik3MathFuncs::CharTest(nullptr, &where), nullptr);
    EXPECT_EQ(Dravik3MathFuncs::CharTest(text, nullptr), nullptr);
    EXPECT_EQ(Dravik3MathFuncs::CharTest(text, &null_buffer), nullptr);
    EXPECT_STREQ(text, "abc");
    EXPECT_STREQ(copy, "keep");
}

} // namespace
