// The units of a relationship's temperatures: stresses converted between
// degrees Celsius and the kelvin the fits take (convert_stresses, and
// dravik3_alt_stresses_in_kelvin for C), temperatures at or below absolute
// zero refused in the unit they were given in, and two levels apart in
// degrees Celsius that are one stress in kelvin taken as one level (C) or
// refused (the C++ fits, given the levels).
#include "dravik3/alt.h"
#include "dravik3/dravik3_c.h"
#include "dravik3/error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using dravik3::TemperatureUnit;
using dravik3::Relationship;

const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

TEST(AltUnits, TemperaturesOfTheRelationshipConvertedTheOthersAsGiven)
{
    struct Case {
        const char* name;
        Relationship relationship;
        std::vector<double> stress;
        TemperatureUnit from, to;
        std::vector<double> want;
    };
    const TemperatureUnit C = TemperatureUnit::celsius, K = TemperatureUnit::kelvin;
    const std::vector<Case> cases{
        {"Arrhenius, Celsius to kelvin", Relationship::arrhenius, {150}, C, K, {423.15}},
        {"Arrhenius, kelvin to Celsius", Relationship::arrhenius, {423.15}, K, C, {423.15 - 273.15}},
        {"Eyring, kelvin as given", Relationship::eyring, {300}, K, K, {300}},
        {"Celsius as given", Relationship::arrhenius, {-40}, C, C, {-40}},
        // Peck and tnt: the first stress only.
        {"Peck", Relationship::peck, {85, 0.85}, C, K, {85 + 273.15, 0.85}},
        {"tnt", Relationship::temperature_nonthermal, {170, 200}, C, K, {170 + 273.15, 200}},
        // No temperature: any value as given, even one below absolute zero.
        {"inverse power law", Relationship::inverse_power, {-300}, C, K, {-300}},
        {"log-linear", Relationship::loglinear, {-300, 5}, C, K, {-300, 5}},
        // A row shorter than the relationship's, converted as far as it goes.
        {"short row", Relationship::peck, {25}, C, K, {298.15}},
        // A NaN is left to the fits; an infinite temperature converts.
        {"NaN", Relationship::arrhenius, {nan}, C, K, {nan}},
        {"infinite", Relationship::arrhenius, {inf}, C, K, {inf}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<double> got = dravik3::convert_stresses(dravik3::info_of(c.relationship), c.stress, c.from, c.to);
        ASSERT_EQ(got.size(), c.want.size());
        for (std::size_t j = 0; j < got.size(); ++j)
            if (std::isnan(c.want[j]))
                EXPECT_TRUE(std::isnan(got[j]));
            else
                EXPECT_EQ(got[j], c.want[j]) << "stress " << j;
    }
    EXPECT_EQ(dravik3::kelvin_at_zero_celsius, 273.15);
}

TEST(AltUnits, AtOrBelowAbsoluteZeroRefusedInTheUnitGiven)
{
    struct Case {
        const char* name;
        Relationship relationship;
        std::vector<double> stress;
        TemperatureUnit from;
        double index, limit;
        const char* says;
    };
    const TemperatureUnit C = TemperatureUnit::celsius, K = TemperatureUnit::kelvin;
    const std::vector<Case> cases{
        {"-300 °C", Relationship::arrhenius, {-300}, C, 0, -273.15, "the stress is -300 °C, at or below absolute zero (-273.15 °C)"},
        {"absolute zero itself", Relationship::eyring, {-273.15}, C, 0, -273.15, "at or below absolute zero (-273.15 °C)"},
        {"0 K", Relationship::arrhenius, {0}, K, 0, 0, "the stress is 0 K, at or below absolute zero (0 K)"},
        {"-inf", Relationship::arrhenius, {-inf}, C, 0, -273.15, "at or below absolute zero"},
        {"the first of two", Relationship::peck, {-280, 0.5}, C, 0, -273.15, "stress 1 is -280 °C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            (void)dravik3::convert_stresses(dravik3::info_of(c.relationship), c.stress, c.from, TemperatureUnit::kelvin);
            ADD_FAILURE() << "taken";
        } catch (const dravik3::InvalidData& e) {
            EXPECT_EQ(e.code(), dravik3::ErrorCode::stress_outside_domain);
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
            EXPECT_EQ(e.reason().number("stress"), c.index);
            EXPECT_EQ(e.reason().number("limit"), c.limit);
        }
    }
}

// Two levels of the file 0 and 1e-17 degrees Celsius: one stress, 273.15 K.
const double near_zero = 1e-17;

TEST(AltUnits, LevelsOneInKelvinAreRefusedAsTwoLevels)
{
    const dravik3::RelationshipInfo& r = dravik3::info_of(Relationship::arrhenius);
    ASSERT_EQ(dravik3::convert_stresses(r, {0}, TemperatureUnit::celsius, TemperatureUnit::kelvin),
              dravik3::convert_stresses(r, {near_zero}, TemperatureUnit::celsius, TemperatureUnit::kelvin));
    std::vector<dravik3::StressLevel> levels;
    for (double c : {100.0, 0.0, 120.0, near_zero}) {
        dravik3::StressLevel l;
        l.stress = dravik3::convert_stresses(r, {c}, TemperatureUnit::celsius, TemperatureUnit::kelvin);
        l.data.add_failure(c < 50 ? 30 : 5);
        l.data.add_failure(c < 50 ? 40 : 8);
        levels.push_back(l);
    }
    try {
        (void)dravik3::fit_alt(levels, {});
        ADD_FAILURE() << "two levels of one stress taken";
    } catch (const dravik3::InvalidData& e) {
        EXPECT_EQ(e.code(), dravik3::ErrorCode::stress_outside_domain);
        EXPECT_EQ(e.reason().number("other"), 1);
        EXPECT_EQ(e.reason().number("level"), 3);
        EXPECT_NE(std::string(e.what()).find("stress levels 2 and 4 have the same stresses (273.15)"), std::string::npos)
            << e.what();
    }
    // As one level, the fit is made.
    levels[1].data.add_failure(30);
    levels[1].data.add_failure(40);
    levels.pop_back();
    EXPECT_NO_THROW((void)dravik3::fit_alt(levels, {}));
}

TEST(AltUnits, TheCInterfaceConvertsEveryRowOrNone)
{
    // Two stresses of Peck (°C, relative humidity); 0 and 1e-17 °C are one level.
    std::vector<double> stress{85, 0.85, 0, 0.85, near_zero, 0.85, 60, 0.5};
    std::vector<double> out(8, -1);
    dravik3_status st{};
    ASSERT_EQ(dravik3_alt_stresses_in_kelvin("peck", "C", stress.data(), 4, 2, out.data(), &st), DRAVIK3_OK)
        << st.message;
    const std::vector<double> want{85 + 273.15, 0.85, 273.15, 0.85, 273.15, 0.85, 60 + 273.15, 0.5};
    EXPECT_EQ(out, want);
    std::vector<double> levels(8, 0);
    size_t found = 0;
    ASSERT_EQ(dravik3_alt_stress_levels(out.data(), 4, 2, levels.data(), 4, &found, &st), DRAVIK3_OK);
    EXPECT_EQ(found, 3U);
    // In place; kelvin and null as given.
    std::vector<double> in_place = stress;
    ASSERT_EQ(dravik3_alt_stresses_in_kelvin("peck", "C", in_place.data(), 4, 2, in_place.data(), &st), DRAVIK3_OK);
    EXPECT_EQ(in_place, want);
    for (const char* unit : {"K", static_cast<const char*>(nullptr)}) {
        ASSERT_EQ(dravik3_alt_stresses_in_kelvin("peck", unit, want.data(), 4, 2, out.data(), &st), DRAVIK3_OK);
        EXPECT_EQ(out, want);
    }
    // 0 is a temperature in degrees Celsius, not in kelvin.
    EXPECT_EQ(dravik3_alt_stresses_in_kelvin("peck", "K", stress.data(), 4, 2, out.data(), &st), DRAVIK3_INVALID_DATA);
    // A refused row leaves out as it was.
    std::vector<double> cold{85, 0.85, -300, 0.85};
    std::vector<double> kept(4, -1);
    EXPECT_EQ(dravik3_alt_stresses_in_kelvin("peck", "C", cold.data(), 2, 2, kept.data(), &st), DRAVIK3_INVALID_DATA);
    EXPECT_EQ(st.reason, DRAVIK3_REASON_STRESS_OUTSIDE_DOMAIN);
    EXPECT_NE(std::string(st.message).find("observation 2: stress 1 is -300 °C"), std::string::npos) << st.message;
    EXPECT_EQ(kept, std::vector<double>(4, -1));
    EXPECT_EQ(dravik3_alt_stresses_in_kelvin("peck", "F", stress.data(), 4, 2, out.data(), &st),
              DRAVIK3_INVALID_ARGUMENT);
    EXPECT_EQ(st.reason, DRAVIK3_REASON_UNKNOWN_NAME);
    EXPECT_EQ(dravik3_alt_stresses_in_kelvin("peckk", "C", stress.data(), 4, 2, out.data(), &st),
              DRAVIK3_INVALID_ARGUMENT);
    EXPECT_EQ(dravik3_alt_stresses_in_kelvin("peck", "C", stress.data(), 4, 4, out.data(), &st),
              DRAVIK3_INVALID_ARGUMENT);
    EXPECT_EQ(dravik3_alt_stresses_in_kelvin("peck", "C", nullptr, 4, 2, out.data(), &st), DRAVIK3_INVALID_ARGUMENT);
}

} // namespace
