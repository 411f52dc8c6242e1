// The mean cumulative function per group: each group's estimate the same
// bits as its rows alone, whatever the threads; a bad group named by the
// row of the whole set, the others kept; the options refused before any
// group; the C calls.
#include "dravik3/dravik3_c.h"
#include "dravik3/groups.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Compares the bytes of the two values, not their numbers: two NaNs with the same bits are equal
// here, and 0.0 differs from -0.0, the reverse of what == gives in both cases.
bool same_bits(double a, double b)
{
    std::uint64_t x = 0, y = 0;
    std::memcpy(&x, &a, sizeof a);
    std::memcpy(&y, &b, sizeof b);
    return x == y;
}

void expect_same_steps(const dravik3::McfEstimate& a, const dravik3::McfEstimate& b)
{
    // A fatal check, as the loop indexes both lists by the length of the first. It returns from
    // this helper only, and the calling test goes on.
    ASSERT_EQ(a.steps.size(), b.steps.size());
    EXPECT_EQ(a.systems.size(), b.systems.size());
    EXPECT_EQ(a.events, b.events);
    for (std::size_t k = 0; k < a.steps.size(); ++k) {
        const dravik3::McfStep& x = a.steps[k];
        const dravik3::McfStep& y = b.steps[k];
        EXPECT_TRUE(same_bits(x.age, y.age));
        EXPECT_EQ(x.events, y.events);
        EXPECT_EQ(x.at_risk, y.at_risk);
        // Naming std::pair in the first element fixes the type of the list, so the others can be
        // plain braces. The fields go through same_bits, as a tolerance would hide a sum taken in
        // another order.
        for (auto [p, q] : {std::pair{x.mcf, y.mcf}, {x.robust_variance, y.robust_variance},
                            {x.naive_variance, y.naive_variance}, {x.bounds.lower, y.bounds.lower},
                            {x.bounds.upper, y.bounds.upper}, {x.rate, y.rate}, {x.cost_mcf, y.cost_mcf},
                            {x.cost_bounds.upper, y.cost_bounds.upper}})
            EXPECT_TRUE(same_bits(p, q)) << "step " << k;
    }
}

// Rows of three plants: the same system names in "east" and "west" (each
// its own fleet), a plant "bad" whose second row has an event after its end.
struct Fleet {
    // Entry i here and entry i of each column of rows filled by add are one data row, so rows must
    // be added through add to keep the lengths equal.
    std::vector<std::string> plant;
    dravik3::RecurrenceRows rows;
    void add(const char* p, const char* system, double age, double end, double cost)
    {
        plant.emplace_back(p);
        rows.system.emplace_back(system);
        rows.age.push_back(age);
        rows.end.push_back(end);
        rows.cost.push_back(cost);
    }
};

// The plants are interleaved, so no group's rows stand together: "west" has rows 0, 4, 7 and 9,
// "east" 1, 3, 6 and 8, and "bad" 2 and 5. Tests use these positions, so a row added or moved
// changes what they expect.
Fleet fleet()
{
    Fleet f;
    f.add("west", "s1", 30, 200, 5);
    f.add("east", "s1", 12, 100, 1);
    f.add("bad", "b1", 5, 50, 2);
    f.add("east", "s2", 40, 90, 2.5);
    // The only row of "s2" in "west" has no age and no cost. The system must still count, as the
    // first test expects three systems in that plant.
    f.add("west", "s2", std::nan(""), 150, std::nan(""));
    f.add("bad", "b1", 70, 50, 2);
    f.add("east", "s1", 60, 100, 4);
    f.add("west", "s1", 110, 200, 3);
    // The same age as the event of "s2" in "east", so that plant has two systems with an event at
    // one age.
    f.add("east", "s3", 40, 120, 1);
    f.add("west", "s3", 75, 180, 7);
    return f;
}

// A text column as levels and codes: codes[i] is the index in levels of the text of row i. A
// KeyColumn takes a bare pointer to codes, so the Keyed must outlive its use.
struct Keyed {
    std::vector<std::string> levels;
    std::vector<std::int64_t> codes;
};

// Levels are numbered as they first appear: for the fleet "west" is 0, "east" 1 and "bad" 2. That
// is not the sorted order, so a grouping that went by code instead of text would fail the tests.
Keyed key_of(const std::vector<std::string>& values)
{
    Keyed k;
    for (const std::string& v : values) {
        std::size_t at = 0;
        while (at < k.levels.size() && k.levels[at] != v)
            ++at;
        // No level matched, so at is already the index that the text gets when it is pushed.
        if (at == k.levels.size())
            k.levels.push_back(v);
        k.codes.push_back(static_cast<std::int64_t>(at));
    }
    return k;
}

// Keeps the plant's rows in their order in the fleet, so the reference estimate reads them in the
// same order as the group does. A plant that is not there gives empty columns.
dravik3::RecurrenceRows rows_of(const Fleet& f, const std::string& plant)
{
    dravik3::RecurrenceRows out;
    for (std::size_t i = 0; i < f.plant.size(); ++i) {
        if (f.plant[i] != plant)
            continue;
        out.system.push_back(f.rows.system[i]);
        out.age.push_back(f.rows.age[i]);
        out.end.push_back(f.rows.end[i]);
        out.cost.push_back(f.rows.cost[i]);
    }
    return out;
}

TEST(McfGroups, EachGroupAsItsRowsAloneWhateverTheThreads)
{
    const Fleet f = fleet();
    Keyed k = key_of(f.plant);
    const dravik3::Groups g = dravik3::group_rows({dravik3::KeyColumn{"plant", k.levels, k.codes.data()}},
                                                  static_cast<std::int64_t>(f.plant.size()));
    ASSERT_EQ(g.size(), 3U);
    dravik3::McfOptions options;
    options.level = 0.95;
    options.variance = dravik3::McfVariance::naive;
    // Three threads for three groups, against one thread as the plain case.
    for (unsigned threads : {1U, 3U}) {
        const auto out = dravik3::mcf_groups(g, f.rows, options, threads, true);
        ASSERT_EQ(out.size(), 3U);
        EXPECT_FALSE(out[0].ok); // bad
        EXPECT_EQ(out[0].reason.code, dravik3::ErrorCode::event_outside_window);
        // Groups come sorted by text, so 0 is "bad", 1 "east" and 2 "west".
        for (std::size_t group : {1U, 2U}) {
            ASSERT_TRUE(out[group].ok) << out[group].problem;
            const auto alone = dravik3::mcf(dravik3::recurrence_systems(rows_of(f, g.keys[group][0])), options);
            expect_same_steps(out[group].result.estimate, alone);
            EXPECT_TRUE(out[group].result.estimate.has_costs);
            // Both plants have an "s1", "s2" and "s3". Three systems in each group shows that
            // equal names in different plants are not joined.
            EXPECT_EQ(out[group].result.systems.size(), 3U);
        }
    }
}

TEST(McfGroups, ABadRowIsNamedByItsRowInTheWholeSet)
{
    Fleet f = fleet();
    f.rows.age[5] = -1; // the second row of "bad", its 6th row overall
    Keyed k = key_of(f.plant);
    const dravik3::Groups g = dravik3::group_rows({dravik3::KeyColumn{"plant", k.levels, k.codes.data()}},
                                                  static_cast<std::int64_t>(f.plant.size()));
    const auto out = dravik3::mcf_groups(g, f.rows, {});
    ASSERT_FALSE(out[0].ok);
    // The index counts from 0 over the whole set, and the message from 1, hence 5 here and "row 6"
    // below. Within its own group the row would be index 1.
    EXPECT_EQ(out[0].reason.number("index"), 5.0);
    // With a start position of 0, rfind can match only at the front, so this tests the prefix.
    EXPECT_EQ(out[0].problem.rfind("row 6: the age -1", 0), 0U) << out[0].problem;
    EXPECT_TRUE(out[1].ok && out[2].ok);
}

TEST(McfGroups, OptionsAndColumnsAreRefusedBeforeAnyGroup)
{
    Fleet f = fleet();
    Keyed k = key_of(f.plant);
    const dravik3::Groups g = dravik3::group_rows({dravik3::KeyColumn{"plant", k.levels, k.codes.data()}},
                                                  static_cast<std::int64_t>(f.plant.size()));
    dravik3::McfOptions bad;
    bad.level = 1;
    try {
        (void)dravik3::mcf_groups(g, f.rows, bad);
        // Records the failure without leaving the test, so the check of the columns below still
        // runs.
        ADD_FAILURE() << "a level of 1 was taken";
    } catch (const dravik3::InvalidArgument& e) {
        EXPECT_EQ(e.reason().code, dravik3::ErrorCode::level_out_of_range);
    }
    // Leaves nine costs for ten rows. The options below are the defaults, so the refusal can only
    // come from the columns.
    f.rows.cost.pop_back();
    EXPECT_THROW((void)dravik3::mcf_groups(g, f.rows, {}), dravik3::InvalidArgument);
}

TEST(McfGroups, TheCCallsGiveEachGroupsSteps)
{
    const Fleet f = fleet();
    Keyed k = key_of(f.plant);
    // These arrays hold pointers into the strings of k and f, which must stay unchanged until the
    // call is done.
    std::vector<const char*> levels, systems;
    for (const std::string& l : k.levels)
        levels.push_back(l.c_str());
    for (const std::string& s : f.rows.system)
        systems.push_back(s.c_str());
    const dravik3_key_column key{"plant", levels.data(), levels.size(), k.codes.data()};
    dravik3_groups* groups = nullptr;
    dravik3_status status{};
    ASSERT_EQ(dravik3_mcf_groups(&key, 1, systems.data(), f.rows.age.data(), f.rows.end.data(), nullptr,
                                 f.rows.cost.data(), systems.size(), 0.9, DRAVIK3_MCF_ROBUST, 2, &groups, &status),
              DRAVIK3_OK)
        << status.message;
    ASSERT_EQ(dravik3_groups_count(groups), 3U);
    std::vector<dravik3_group_mcf> per(3);
    std::vector<dravik3_mcf_step> steps(dravik3_groups_mcf_steps(groups));
    ASSERT_EQ(dravik3_groups_mcf(groups, per.data(), steps.data(), &status), DRAVIK3_OK) << status.message;
    EXPECT_EQ(per[0].usable, 0);
    EXPECT_EQ(per[0].reason, DRAVIK3_REASON_EVENT_OUTSIDE_WINDOW);
    EXPECT_NE(std::string(per[0].problem).find("b1"), std::string::npos) << per[0].problem;
    // The defaults of the C++ call must mean the same as the 0.9 and robust variance passed to C,
    // or the upper bounds below would differ.
    const auto east = dravik3::mcf(dravik3::recurrence_systems(rows_of(f, "east")));
    ASSERT_EQ(per[1].n_steps, east.steps.size());
    EXPECT_EQ(per[1].n_systems, 3U);
    // The steps of the groups lie in one flat array. The unusable "bad" adds none, so those of
    // "east" start at 0.
    for (std::size_t s = 0; s < east.steps.size(); ++s) {
        EXPECT_TRUE(same_bits(steps[s].mcf, east.steps[s].mcf));
        EXPECT_TRUE(same_bits(steps[s].upper, east.steps[s].bounds.upper));
        EXPECT_TRUE(same_bits(steps[s].cost_mcf, east.steps[s].cost_mcf));
    }
    // The steps of another analysis are not read as these.
    dravik3_ranked ranked{};
    EXPECT_EQ(dravik3_groups_ranked(groups, &ranked, &status), DRAVIK3_INVALID_ARGUMENT);
    EXPECT_NE(std::string(status.message).find("dravik3_groups_mcf"), std::string::npos);
    dravik3_groups_free(groups);
    EXPECT_EQ(dravik3_mcf_groups(&key, 1, systems.data(), f.rows.age.data(), f.rows.end.data(), nullptr, nullptr,
                                 systems.size(), 0.9, 7, 0, &groups, &status),
              DRAVIK3_INVALID_ARGUMENT);
    // The pointer still held the address of the freed results before the call, so null shows that
    // a refused call resets it.
    EXPECT_EQ(groups, nullptr);
}

} // namespace
