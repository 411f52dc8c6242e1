// LifeData::add_observations against add_interval one observation at a
// time: the same data set, the same refusals, nothing changed by a refusal.
#include <dravik3/error.h>
#include <dravik3/life_data.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using dravik3::Censoring;
using dravik3::LifeData;
using dravik3::Observation;

// Builds long lists of mixed observations, loads each into a LifeData once in bulk and once
// through add_interval, and requires the two results to match field by field, times down to the
// bit. The add_interval result serves as the reference, so the expected data and refusal messages
// come from it and are not written out here. The refusal tests start from a data set that already
// holds something, then check after the exception that its observations and units are what they
// were.
constexpr double inf = std::numeric_limits<double>::infinity();

// Enough observations to be checked side by side (the chunks and their
// ends), with failures, suspensions, left- and interval-censored units.
std::vector<Observation> many(std::size_t n)
{
    std::vector<Observation> out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Times run from 1 to about 1425.6, so none is 0 or negative and the plain list is
        // accepted whole. For i = 7, t is 2, the count is 2 and the entry is the interval 2 to 4.
        // The periods 9973, 3 and 5 share no factor, so the pattern does not repeat within the
        // longest list used.
        const double t = 1 + static_cast<double>(i % 9973) / 7;
        const auto count = static_cast<std::int64_t>(1 + i % 3);
        switch (i % 5) {
        case 0: out.push_back({t, inf, count, Censoring::right}); break;
        case 1: out.push_back({0, t, count, Censoring::left}); break;
        case 2: out.push_back({t, t + 2, count, Censoring::interval}); break;
        default: out.push_back({t, t, count, Censoring::exact}); break;
        }
    }
    return out;
}

// Works on a copy, so start stays usable for the bulk side of the comparison. The censoring field
// is not passed on: add_interval has only the two times to go by. An exception from it reaches the
// caller.
LifeData one_by_one(const LifeData& start, const std::vector<Observation>& obs)
{
    LifeData d = start;
    for (const Observation& o : obs)
        d.add_interval(o.lower, o.upper, o.count);
    return d;
}

// Comparing bit patterns tells -0 from 0, which == on doubles takes as equal.
std::uint64_t bits(double v)
{
    std::uint64_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

void expect_same(const LifeData& a, const LifeData& b)
{
    // The sizes must agree before the loop indexes both lists. A failed ASSERT leaves this helper
    // only, and also stops the loop at the first differing entry.
    ASSERT_EQ(a.observations().size(), b.observations().size());
    EXPECT_EQ(a.units(), b.units());
    for (std::size_t i = 0; i < a.observations().size(); ++i) {
        const Observation& x = a.observations()[i];
        const Observation& y = b.observations()[i];
        ASSERT_EQ(bits(x.lower), bits(y.lower)) << i;
        ASSERT_EQ(bits(x.upper), bits(y.upper)) << i;
        ASSERT_EQ(x.count, y.count) << i;
        ASSERT_EQ(x.censoring, y.censoring) << i;
    }
}

TEST(AddObservations, TheDataSetOfOneAtATime)
{
    LifeData start;
    start.add_failure(3, 2);
    for (std::size_t n : {std::size_t{10}, std::size_t{1} << 15, (std::size_t{1} << 17) + 5}) {
        SCOPED_TRACE(n);
        const std::vector<Observation> obs = many(n);
        LifeData bulk;
        bulk.add_observations(obs);
        expect_same(bulk, one_by_one(LifeData{}, obs));
        LifeData after = start; // appended after what is there
        after.add_observations(obs);
        expect_same(after, one_by_one(start, obs));
    }
}

TEST(AddObservations, StoredAsAddIntervalStoresThem)
{
    // A count of 0 adds nothing; a censoring that disagrees with the times
    // is the times' own; -0 as the lower end of a left-censored unit is 0.
    for (std::size_t at : {std::size_t{0}, std::size_t{70000}}) {
        std::vector<Observation> obs = many(std::size_t{1} << 17);
        obs[at] = Observation{5, 5, 0, Censoring::exact};
        // By its times this unit is a suspension at 5, and the one at at + 3 is an exact failure
        // at 6, whatever their labels say.
        obs[at + 1] = Observation{5, inf, 2, Censoring::exact};
        obs[at + 2] = Observation{-0.0, 4, 1, Censoring::left};
        obs[at + 3] = Observation{6, 6, 1, Censoring::interval};
        LifeData bulk;
        bulk.add_observations(obs);
        expect_same(bulk, one_by_one(LifeData{}, obs));
    }
}

TEST(AddObservations, ARefusalChangesNothing)
{
    struct Case {
        const char* what;
        Observation bad;
    };
    const Case cases[] = {
        {"a NaN time", {std::nan(""), std::nan(""), 1, Censoring::exact}},
        {"a negative time", {-1, -1, 1, Censoring::exact}},
        {"an upper time below the lower", {5, 4, 1, Censoring::interval}},
        {"a negative count", {5, 5, -2, Censoring::exact}},
        {"an infinite lower time", {inf, inf, 1, Censoring::right}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Observation> obs = many(std::size_t{1} << 17);
        // With 100000 good entries ahead of the bad one, a bulk add that appended as it checked
        // would leave them behind and fail the size check below.
        obs[100000] = c.bad;
        std::string expected;
        try {
            one_by_one(LifeData{}, obs);
        } catch (const dravik3::InvalidData& e) {
            expected = e.what();
        }
        ASSERT_FALSE(expected.empty());
        LifeData d;
        d.add_failure(2);
        try {
            d.add_observations(obs);
            ADD_FAILURE() << "not refused";
        } catch (const dravik3::InvalidData& e) {
            EXPECT_EQ(e.what(), expected);
        }
        ASSERT_EQ(d.observations().size(), 1U);
        EXPECT_EQ(d.units(), 1);
    }
}

TEST(AddObservations, TooManyUnitsChangesNothing)
{
    std::vector<Observation> obs = many(std::size_t{1} << 17);
    // This count is below the limit by itself; the sum goes over. The 90000 entries before it hold
    // 180000 units and d holds 20, so the total here would be max_units + 179990.
    obs[90000].count = LifeData::max_units - 10;
    LifeData d;
    d.add_failure(2, 20);
    try {
        d.add_observations(obs);
        ADD_FAILURE() << "not refused";
    } catch (const dravik3::InvalidData& e) {
        EXPECT_EQ(e.code(), dravik3::ErrorCode::too_many_units);
    }
    EXPECT_EQ(d.observations().size(), 1U);
    EXPECT_EQ(d.units(), 20);
}

} // namespace
