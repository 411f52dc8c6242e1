// The C interface's stress levels: the order in which its fits take and
// report them, whatever the order of the observations, and a NaN stress
// refused by the fit and the levels alike (it was fitted at another
// level's stress).
#include "dravik3/alt_levels.h"
#include "dravik3/dravik3_c.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

namespace {

// Runs the same small data set through the level listing and the fit of the C interface, and
// checks that both see the same levels in the same order. A fresh copy of the data serves each
// test, so one can spoil a stress without touching the others. The refusal tests also check the
// status reason and what the outputs hold after the call.
const double inf = std::numeric_limits<double>::infinity();

// Two stresses (kelvin, volts), the levels given out of their order and
// interleaved.
struct Units {
    std::vector<double> lower{310, 450, 520, 150, 210, 260, 60, 90, 75, 120, 400, 800, 330, 95};
    std::vector<double> upper{310, 450, 600, 150, 210, 260, 60, 90, 75, inf, 400, inf, 330, 95};
    std::vector<double> stress{400, 30, 360, 20, 400, 30, 380, 30, 360, 30, 360, 20,
                               380, 30, 400, 30, 380, 30, 360, 20, 360, 30, 400, 30, 360, 30, 380, 30};
};

TEST(CApiAltLevels, TheLevelsInTheOrderOfTheFitsOwnLevels)
{
    const Units u;
    const std::size_t n = u.lower.size();
    std::vector<double> levels(16, -1);
    size_t found = 0;
    dravik3_status st;
    ASSERT_EQ(dravik3_alt_stress_levels(u.stress.data(), n, 2, levels.data(), 8, &found, &st), DRAVIK3_OK)
        << st.message;
    ASSERT_EQ(found, 4U);
    // Ascending by the first stress, then by the second: 360 comes twice, with 20 before 30.
    const std::vector<double> want{360, 20, 360, 30, 380, 30, 400, 30};
    EXPECT_EQ(std::vector<double>(levels.begin(), levels.begin() + 8), want);
    EXPECT_EQ(levels[8], -1); // nothing written past the levels

    dravik3_alt_result r;
    ASSERT_EQ(dravik3_fit_alt(u.lower.data(), u.upper.data(), nullptr, u.stress.data(), n, 2, "tnt", "weibull",
                              nullptr, 0.9, DRAVIK3_SIDES_TWO, &r, &st),
              DRAVIK3_OK)
        << st.message;
    ASSERT_EQ(r.n_levels, found);
    // Sized from the fit's own count, so the fit has to come first. Its match with found also
    // keeps the index 2 * l + 1 within the levels listed above.
    std::vector<dravik3_alt_level> lv(r.n_levels);
    ASSERT_EQ(dravik3_alt_levels(u.lower.data(), u.upper.data(), nullptr, u.stress.data(), n, &r, lv.data(),
                                 lv.size(), &st),
              DRAVIK3_OK)
        << st.message;
    for (std::size_t l = 0; l < lv.size(); ++l) {
        EXPECT_EQ(lv[l].stress[0], levels[2 * l]) << l;
        EXPECT_EQ(lv[l].stress[1], levels[2 * l + 1]) << l;
    }
}

TEST(CApiAltLevels, TooLittleRoomSaysHowMuchAndWritesNothing)
{
    const Units u;
    std::vector<double> levels(8, -1);
    size_t found = 0;
    dravik3_status st;
    // Room for 3 levels where there are 4. The buffer itself could hold all four, so a partial
    // write would show as a changed -1.
    EXPECT_EQ(dravik3_alt_stress_levels(u.stress.data(), u.lower.size(), 2, levels.data(), 3, &found, &st),
              DRAVIK3_INVALID_ARGUMENT);
    EXPECT_EQ(st.reason, DRAVIK3_REASON_WRONG_COUNT) << st.message;
    EXPECT_EQ(found, 4U);
    EXPECT_EQ(levels, std::vector<double>(8, -1));
    // Four stresses a row would need 56 values and the data has 28, so the count must be refused
    // before the rows are read.
    EXPECT_EQ(dravik3_alt_stress_levels(u.stress.data(), u.lower.size(), 4, levels.data(), 8, &found, &st),
              DRAVIK3_INVALID_ARGUMENT);
    EXPECT_EQ(st.reason, DRAVIK3_REASON_WRONG_COUNT) << st.message;
}

TEST(CApiAltLevels, ANaNStressIsRefusedByTheFitAndTheLevels)
{
    Units u;
    // Index 9 is 2 * 4 + 1: fifth row, second stress, both counted from one in the message.
    u.stress[9] = std::numeric_limits<double>::quiet_NaN(); // the volts of observation 5
    dravik3_alt_result r;
    // A known pattern in every byte, padding included, lets the comparison below catch a write to
    // any field.
    std::memset(&r, 0x5a, sizeof r);
    auto bytes = [](const dravik3_alt_result& x) {
        std::vector<unsigned char> b(sizeof x);
        std::memcpy(b.data(), &x, sizeof x);
        return b;
    };
    const std::vector<unsigned char> before = bytes(r);
    dravik3_status st;
    EXPECT_EQ(dravik3_fit_alt(u.lower.data(), u.upper.data(), nullptr, u.stress.data(), u.lower.size(), 2, "tnt",
                              "weibull", nullptr, 0.9, DRAVIK3_SIDES_TWO, &r, &st),
              DRAVIK3_INVALID_DATA);
    EXPECT_EQ(st.reason, DRAVIK3_REASON_STRESS_OUTSIDE_DOMAIN);
    EXPECT_STREQ(st.message, "stress 2 of observation 5 is NaN: a stress level is a number");
    EXPECT_EQ(bytes(r), before); // the result left as it was
    std::vector<double> levels(8);
    size_t found = 0;
    // Room for all four levels, so lack of space cannot be the cause of the refusal.
    EXPECT_EQ(dravik3_alt_stress_levels(u.stress.data(), u.lower.size(), 2, levels.data(), 4, &found, &st),
              DRAVIK3_INVALID_DATA);
    EXPECT_EQ(st.reason, DRAVIK3_REASON_STRESS_OUTSIDE_DOMAIN);
}

} // namespace
