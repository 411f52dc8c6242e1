// One analysis per group: the grouping by key text, and every group's
// result the same bits as its rows analysed alone, whatever the threads.
#include "dravik3/dravik3_c.h"
#include "dravik3/groups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <random>
#include <string>
#include <vector>

namespace {

using dravik3::Groups;
using dravik3::KeyColumn;

// A bitwise test, stricter than ==: it tells 0.0 from -0.0 and accepts a NaN against the same NaN.
bool same_bits(double a, double b)
{
    std::uint64_t x = 0, y = 0;
    std::memcpy(&x, &a, sizeof a);
    std::memcpy(&y, &b, sizeof b);
    return x == y;
}

// Compares by position, so the estimates must also come in the same order. The size check returns
// from this helper alone, before an index could pass the end of b.
void expect_same_estimates(const std::vector<dravik3::Estimate>& a, const std::vector<dravik3::Estimate>& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t k = 0; k < a.size(); ++k) {
        EXPECT_EQ(a[k].name, b[k].name);
        EXPECT_TRUE(same_bits(a[k].value, b[k].value)) << a[k].name;
        EXPECT_EQ(a[k].has_bounds, b[k].has_bounds);
        EXPECT_TRUE(same_bits(a[k].bounds.lower, b[k].bounds.lower)) << a[k].name;
        EXPECT_TRUE(same_bits(a[k].bounds.upper, b[k].bounds.upper)) << a[k].name;
    }
}

void expect_same_ranking(const std::vector<dravik3::Ranked>& a, const std::vector<dravik3::Ranked>& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t k = 0; k < a.size(); ++k) {
        EXPECT_EQ(a[k].model, b[k].model);
        // Fatal, because the skip below looks only at a: past this line both entries are usable or
        // neither is.
        ASSERT_EQ(a[k].usable, b[k].usable);
        EXPECT_EQ(a[k].problem, b[k].problem);
        // An entry without a fit has only its model and its problem text to compare.
        if (!a[k].usable)
            continue;
        expect_same_estimates(a[k].fit.parameters, b[k].fit.parameters);
        expect_same_estimates(a[k].fit.b_lives, b[k].fit.b_lives);
        EXPECT_TRUE(same_bits(a[k].fit.loglik, b[k].fit.loglik));
        EXPECT_TRUE(same_bits(a[k].fit.aicc, b[k].fit.aicc));
        EXPECT_TRUE(same_bits(a[k].fit.bic, b[k].fit.bic));
        EXPECT_TRUE(same_bits(a[k].fit.r, b[k].fit.r));
        // Fleet::alone adds its rows in reverse, so this holds only if the fingerprint does not
        // depend on the order of the rows.
        EXPECT_EQ(a[k].fit.data_fingerprint, b[k].fit.data_fingerprint);
    }
}

TEST(GroupRows, SortsByTheBytesOfEachColumnThenTheNext)
{
    // "b" appears twice among the levels: one key. Uppercase sorts before
    // lowercase, and the two-byte "é" after every ASCII letter.
    KeyColumn part{"part", {"b", "B", "\xc3\xa9", "a", "b"}, nullptr};
    KeyColumn mode{"mode", {"y", "x"}, nullptr};
    // Row by row the keys read (b,y), (B,y), (é,y), (a,x), (b,x), (b,x), (a,y), (B,y). Rows 4 and
    // 5 reach "b" through codes 4 and 0, so they make one group only if texts are compared, not
    // codes.
    const std::vector<std::int64_t> part_codes{0, 1, 2, 3, 4, 0, 3, 1};
    const std::vector<std::int64_t> mode_codes{0, 0, 0, 1, 1, 1, 0, 0};
    // The key columns hold bare pointers, so the code vectors must outlive the grouping.
    part.codes = part_codes.data();
    mode.codes = mode_codes.data();
    const Groups g = dravik3::group_rows({part, mode}, 8);
    const std::vector<std::vector<std::string>> keys{
        {"B", "y"}, {"a", "x"}, {"a", "y"}, {"b", "x"}, {"b", "y"}, {"\xc3\xa9", "y"}};
    EXPECT_EQ(g.keys, keys);
    EXPECT_EQ(g.columns, (std::vector<std::string>{"part", "mode"}));
    // One entry more than there are groups: group k has the rows from offsets[k] up to, but not
    // including, offsets[k + 1]. Group 3, (b,x), runs from 4 to 6 and so holds rows[4] and
    // rows[5], which are rows 4 and 5 of the data.
    EXPECT_EQ(g.offsets, (std::vector<std::int64_t>{0, 2, 3, 4, 6, 7, 8}));
    // Each group's rows in their order in the data set.
    EXPECT_EQ(g.rows, (std::vector<std::int64_t>{1, 7, 3, 6, 4, 5, 0, 2}));
    // The first level with the group's text: "b" is level 0, not 4.
    EXPECT_EQ(g.levels[3], (std::vector<std::int64_t>{0, 1}));
    EXPECT_EQ(g.levels[0], (std::vector<std::int64_t>{1, 0}));
}

TEST(GroupRows, ManyColumnsBeyondOneMachineWord)
{
    // Eight columns of 1000 levels: 10^24 combinations, renumbered on the
    // way; the groups still sort column by column.
    const std::int64_t n = 500;
    std::vector<std::vector<std::int64_t>> codes(8, std::vector<std::int64_t>(n));
    std::vector<KeyColumn> columns(8);
    // A fixed seed, and the standard fixes the output of mt19937, so the codes are the same on
    // every platform.
    std::mt19937 random(7);
    for (std::size_t c = 0; c < 8; ++c) {
        for (int l = 0; l < 1000; ++l) {
            char text[8];
            // 37 shares no factor with 1000, so the 1000 texts are all different but out of order:
            // level 1 is "0037" and level 28 is "0036". Sorting by code would fail the check
            // below. The zero padding makes byte order the same as number order.
            std::snprintf(text, sizeof text, "%04d", (l * 37) % 1000);
            columns[c].levels.emplace_back(text);
        }
        // The first seven columns use only codes 0 and 1, which gives at most 128 combinations for
        // 500 rows. Many rows therefore tie up to the last column, which has to settle their
        // order.
        for (auto& code : codes[c])
            code = static_cast<std::int64_t>(random() % (c < 7 ? 2 : 1000));
        columns[c].codes = codes[c].data();
    }
    const Groups g = dravik3::group_rows(columns, n);
    // Strictly less, so this shows both the order and that no key has two groups.
    for (std::size_t k = 1; k < g.size(); ++k)
        EXPECT_LT(g.keys[k - 1], g.keys[k]);
    // The last offset is the count of rows placed in groups, so none may be lost or doubled in the
    // total.
    EXPECT_EQ(g.offsets.back(), n);
}

TEST(GroupRows, RefusesACodeOutsideItsLevelsAndNoColumns)
{
    // With two levels the valid codes are 0 and 1, so the 2 in row 1 is the first value past the
    // end.
    const std::vector<std::int64_t> codes{0, 2};
    KeyColumn part{"part", {"a", "b"}, codes.data()};
    try {
        dravik3::group_rows({part}, 2);
        FAIL() << "a code outside the levels was taken";
    } catch (const dravik3::InvalidArgument& e) {
        EXPECT_EQ(e.code(), dravik3::ErrorCode::group_code_out_of_range);
        EXPECT_EQ(e.reason().number("row"), 1);
        EXPECT_EQ(e.reason().number("value"), 2);
    }
    // Without columns there is nothing to group by, and that is refused even for zero rows. A
    // column with no levels and no rows is a valid, empty grouping, and its codes may then be
    // null.
    EXPECT_THROW(dravik3::group_rows({}, 0), dravik3::InvalidArgument);
    EXPECT_EQ(dravik3::group_rows({KeyColumn{"part", {}, nullptr}}, 0).size(), 0U);
}

// Three parts of Weibull lives with suspensions, and the rows mixed.
struct Fleet {
    std::vector<double> times;
    std::vector<unsigned char> failed;
    std::vector<std::int64_t> codes;
    // Codes 0, 1 and 2 mean P3, P1 and P2, so code order and text order differ. No row has code 3,
    // and P4 must get no group. The codes pointer refers to this object's own vector, and a copy
    // of a Fleet would still point into the first one.
    KeyColumn part{"part", {"P3", "P1", "P2", "P4"}, nullptr};

    Fleet()
    {
        std::mt19937 random(11);
        // The standard does not fix how this distribution draws its values, so they may differ
        // between libraries. The tests compare fits of the same rows and never fixed numbers.
        std::weibull_distribution<double> life(1.7, 1000.0);
        for (int i = 0; i < 300; ++i) {
            const std::int64_t code = i % 3;
            // The factor is 1, 2 or 3 by code, so each part has its own scale, and a row put in
            // the wrong group would change a fit.
            const double t = life(random) * (1 + static_cast<double>(code));
            // Lives are cut off at 1500: a draw of 1800 becomes a suspension at 1500, a draw of
            // 900 stays a failure at 900.
            times.push_back(t < 1500 ? t : 1500);
            failed.push_back(t < 1500 ? 1 : 0);
            codes.push_back(code);
        }
        // Set only after the loop, since push_back may move the vector's storage and leave an
        // earlier pointer dangling.
        part.codes = codes.data();
    }

    // The result borrows the vectors' storage, so it is valid only while this Fleet lives.
    dravik3::LifeRows rows() const
    {
        dravik3::LifeRows r;
        r.times = times.data();
        r.failed = failed.data();
        r.n = static_cast<std::int64_t>(times.size());
        return r;
    }

    // The rows of a code alone, in reverse order (the fits do not depend on
    // the order).
    dravik3::LifeData alone(std::int64_t code) const
    {
        dravik3::LifeData d;
        // The test comes before the decrement, so i runs from the last index down to 0, and the
        // unsigned counter is not used after it wraps. An empty set does not enter the loop.
        for (std::size_t i = times.size(); i-- > 0;)
            if (codes[i] == code) {
                if (failed[i] != 0)
                    d.add_failure(times[i]);
                else
                    d.add_suspension(times[i]);
            }
        return d;
    }
};

TEST(FitGroups, EachGroupAsItsRowsAloneWhateverTheThreads)
{
    const Fleet fleet;
    const Groups g = dravik3::group_rows({fleet.part}, static_cast<std::int64_t>(fleet.times.size()));
    ASSERT_EQ(g.keys, (std::vector<std::vector<std::string>>{{"P1"}, {"P2"}, {"P3"}}));
    // The groups are sorted as P1, P2, P3, whose codes in the fleet are 1, 2 and 0.
    const std::vector<std::int64_t> code_of_group{1, 2, 0};
    const std::vector<dravik3::Model> models{dravik3::Model::weibull2, dravik3::Model::lognormal};
    for (dravik3::Method method : {dravik3::Method::rank_regression, dravik3::Method::likelihood}) {
        dravik3::FitOptions options;
        options.method = method;
        // Bounds are asked for with likelihood only, so the two passes also cover fits with and
        // without them.
        options.with_bounds = method == dravik3::Method::likelihood;
        const dravik3::Criterion criterion = dravik3::default_criterion(method);
        const auto one = dravik3::fit_groups(g, fleet.rows(), models, options, criterion, 1);
        // The last argument asks for each group's data to be kept, which the unit count below
        // reads.
        const auto many = dravik3::fit_groups(g, fleet.rows(), models, options, criterion, 3, true);
        ASSERT_EQ(one.size(), 3U);
        for (std::size_t k = 0; k < 3; ++k) {
            ASSERT_TRUE(one[k].ok) << one[k].problem;
            const auto alone = dravik3::fit_and_rank(fleet.alone(code_of_group[k]), models, options, criterion);
            // Both runs are held against the same reference, so they also agree bit for bit with
            // each other.
            expect_same_ranking(one[k].result.ranked, alone);
            expect_same_ranking(many[k].result.ranked, alone);
            // The code is i % 3 over 300 rows, so each part has exactly 100.
            EXPECT_EQ(many[k].result.data.units(), 100);
            EXPECT_TRUE(one[k].result.data.observations().empty()); // not kept unless asked
        }
    }
}

TEST(FitGroups, ABadGroupHasItsReasonAndTheOthersGoOn)
{
    // Group "a": fine. "b": every unit suspended. "c": a negative time.
    // "d": one failure, too few for rank regression.
    const std::vector<double> times{10, 20, 30, 40, 50, 5, 6, 7, -1, 8, 9, 100, 200};
    const std::vector<unsigned char> failed{1, 1, 1, 0, 1, 0, 0, 0, 1, 1, 1, 1, 0};
    // Group "a" has rows 0 to 4, "b" 5 to 7, "c" 8 to 10 and "d" 11 and 12. The negative time is
    // thus the first row of "c" and row 8 of the whole set.
    const std::vector<std::int64_t> codes{0, 0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3};
    const KeyColumn key{"g", {"a", "b", "c", "d"}, codes.data()};
    const Groups g = dravik3::group_rows({key}, 13);
    dravik3::LifeRows rows;
    rows.times = times.data();
    rows.failed = failed.data();
    rows.n = 13;
    const auto out = dravik3::fit_groups(g, rows, {dravik3::Model::weibull2}, {}, dravik3::Criterion::r);
    ASSERT_EQ(out.size(), 4U);
    ASSERT_TRUE(out[0].ok);
    EXPECT_TRUE(out[0].result.ranked[0].usable);
    // There are two levels of failure. A group is ok when its rows could be read, even if a model
    // cannot be fitted to them; that shows in the ranked entry, as here and for "d". Bad rows, as
    // in "c", fail the group itself.
    ASSERT_TRUE(out[1].ok);
    EXPECT_FALSE(out[1].result.ranked[0].usable);
    EXPECT_EQ(out[1].result.ranked[0].reason.code, dravik3::ErrorCode::all_suspended);
    EXPECT_FALSE(out[2].ok);
    EXPECT_EQ(out[2].reason.code, dravik3::ErrorCode::invalid_observation);
    EXPECT_EQ(out[2].reason.number("index"), 8);
    // The text counts rows from 0 here, the same as the index in the reason.
    EXPECT_NE(out[2].problem.find("row 8"), std::string::npos) << out[2].problem;
    ASSERT_TRUE(out[3].ok);
    EXPECT_EQ(out[3].result.ranked[0].reason.code, dravik3::ErrorCode::too_few_failures);
}

TEST(FitGroups, OptionsAndRowsCheckedBeforeAnyFit)
{
    // With no groups there is nothing to fit, so the errors expected below can only come from
    // checks made up front.
    const Groups none = dravik3::group_rows({KeyColumn{"g", {}, nullptr}}, 0);
    dravik3::FitOptions bad;
    bad.level = 1.5;
    try {
        dravik3::fit_groups(none, {}, {dravik3::Model::weibull2}, bad, dravik3::Criterion::r);
        FAIL() << "a level of 1.5 was taken";
    } catch (const dravik3::InvalidArgument& e) {
        EXPECT_EQ(e.code(), dravik3::ErrorCode::level_out_of_range);
    }
    const std::vector<double> t{1, 2};
    // Rows give either times or lower and upper limits. Setting both is refused, and so is an
    // empty list of models in the last check.
    dravik3::LifeRows both;
    both.times = t.data();
    both.lower = t.data();
    both.upper = t.data();
    both.n = 2;
    EXPECT_THROW(dravik3::fit_groups(none, both, {dravik3::Model::weibull2}, {}, dravik3::Criterion::r),
                 dravik3::InvalidArgument);
    EXPECT_THROW(dravik3::fit_groups(none, {}, {}, {}, dravik3::Criterion::r), dravik3::InvalidArgument);
}

TEST(RunGroups, AFailureOtherThanTheLibrarysStopsAndIsRethrown)
{
    // Of int, not bool: vector<bool> packs its elements into shared words, and writes from several
    // threads to neighbouring elements would race.
    std::vector<int> done(1000, 0);
    EXPECT_THROW(dravik3::run_groups(
                     done.size(),
                     [&](std::size_t g) {
                         // The throw comes before the write, so done[10] must stay 0. Which of the
                         // other groups ran before the stop depends on the threads, so nothing is
                         // expected of them.
                         if (g == 10)
                             throw std::bad_alloc();
                         done[g] = 1;
                     },
                     4),
                 std::bad_alloc);
    EXPECT_EQ(done[10], 0);
    // The arguments are the number of groups and the threads asked for. A request of 0 still gives
    // no more than one thread per group, no groups still give one thread, and a request below the
    // number of groups is kept.
    EXPECT_EQ(dravik3::group_threads(3, 0) <= 3, true);
    EXPECT_EQ(dravik3::group_threads(0, 8), 1U);
    EXPECT_EQ(dravik3::group_threads(100, 8), 8U);
}

TEST(GrowthGroups, EachGroupAsItsTimesAloneAndTooFewFailuresReported)
{
    // System "s1": seven failures; "s2": two, too few for Crow-AMSAA; a
    // suspension row of "s1" is left out.
    const std::vector<double> times{2.6, 5, 16.5, 1, 21, 30, 42, 40, 55.5, 2};
    const std::vector<unsigned char> failed{1, 1, 1, 1, 1, 1, 0, 1, 1, 1};
    const std::vector<std::int64_t> codes{0, 0, 0, 1, 0, 0, 0, 0, 0, 1};
    const KeyColumn key{"system", {"s1", "s2"}, codes.data()};
    const Groups g = dravik3::group_rows({key}, 10);
    dravik3::GrowthOptions options;
    // Past the last failure of "s1", at 55.5. The fit of the times alone gets the same options, so
    // both have the same end.
    options.end = 60.0;
    const auto out = dravik3::growth_groups(g, times.data(), failed.data(), 10, options, true, true, 2, true);
    ASSERT_EQ(out.size(), 2U);
    ASSERT_TRUE(out[0].ok) << out[0].problem;
    const std::vector<double> s1{2.6, 5, 16.5, 21, 30, 40, 55.5};
    EXPECT_EQ(out[0].result.times, s1);
    const dravik3::CrowAmsaaFit alone = dravik3::crow_amsaa_fit(s1, options);
    EXPECT_TRUE(same_bits(out[0].result.crow->beta, alone.beta));
    EXPECT_TRUE(same_bits(out[0].result.crow->lambda, alone.lambda));
    EXPECT_TRUE(same_bits(out[0].result.crow->bounds.beta.interval.lower, alone.bounds.beta.interval.lower));
    // Checked first because the next line reads through the optional, which is undefined when it
    // is empty.
    ASSERT_TRUE(out[0].result.duane.has_value());
    EXPECT_TRUE(same_bits(out[0].result.duane->slope, dravik3::duane_fit(s1).slope));
    // Here too few failures fail the whole group, unlike in fit_groups, where only the model's
    // entry is marked unusable.
    EXPECT_FALSE(out[1].ok);
    EXPECT_EQ(out[1].reason.code, dravik3::ErrorCode::too_few_failures);
}

// The C interface: one call for every group, the results read back, and
// the refusals with their reasons.
TEST(CGroups, FitsEveryGroupAndRefusesBadCodes)
{
    // The first four rows all have code 1, level "a", so the fit of that group alone below can
    // take the same arrays with a length of 4.
    const double times[] = {10, 20, 30, 40, 15, 25, 35, 45, 5, 6};
    const unsigned char failed[] = {1, 1, 1, 1, 1, 1, 0, 1, 0, 0};
    const dravik3_int64 codes[] = {1, 1, 1, 1, 0, 0, 0, 0, 2, 2};
    const char* const levels[] = {"b", "a", "c"};
    dravik3_key_column key{"part", levels, 3, codes};
    const char* const models[] = {"weibull"};
    dravik3_groups* groups = nullptr;
    dravik3_status status{};
    ASSERT_EQ(dravik3_fit_groups(&key, 1, models, 1, times, failed, nullptr, nullptr, nullptr, 10, nullptr,
                                 DRAVIK3_CRITERION_DEFAULT, 2, &groups, &status),
              DRAVIK3_OK)
        << status.message;
    ASSERT_EQ(dravik3_groups_count(groups), 3U);
    dravik3_int64 first[3] = {}, rows[3] = {};
    ASSERT_EQ(dravik3_groups_levels(groups, first, rows, &status), DRAVIK3_OK);
    // "a" (level 1), "b" (level 0), "c" (level 2).
    EXPECT_EQ(first[0], 1);
    // Groups are in text order, while first gives each one's level in the caller's own list. This
    // is how a caller finds its label again.
    EXPECT_EQ(first[1], 0);
    EXPECT_EQ(rows[2], 2);
    // One model and three groups make three entries, so the index is the group here.
    std::vector<dravik3_ranked> ranked(3);
    ASSERT_EQ(dravik3_groups_ranked(groups, ranked.data(), &status), DRAVIK3_OK);
    EXPECT_EQ(ranked[0].usable, 1);
    EXPECT_EQ(ranked[2].usable, 0);
    EXPECT_EQ(ranked[2].reason, DRAVIK3_REASON_ALL_SUSPENDED);
    // Group "a" as its rows alone.
    dravik3_ranked alone{};
    ASSERT_EQ(dravik3_fit_and_rank(models, 1, times, failed, nullptr, 4, nullptr, DRAVIK3_CRITERION_DEFAULT, &alone,
                                   &status),
              DRAVIK3_OK);
    EXPECT_TRUE(same_bits(ranked[0].fit.parameters[0].value, alone.fit.parameters[0].value));
    EXPECT_TRUE(same_bits(ranked[0].fit.parameters[1].value, alone.fit.parameters[1].value));
    dravik3_group_growth growth{};
    // The handle holds fits, so reading it as growth results is refused with a status.
    EXPECT_EQ(dravik3_groups_growth(groups, &growth, &status), DRAVIK3_INVALID_ARGUMENT);
    dravik3_groups_free(groups);

    // The levels are 0 to 2, so 3 is the first code out of range.
    const dravik3_int64 bad[] = {0, 3};
    dravik3_key_column wrong{"part", levels, 3, bad};
    groups = nullptr;
    EXPECT_EQ(dravik3_fit_groups(&wrong, 1, models, 1, times, failed, nullptr, nullptr, nullptr, 2, nullptr,
                                 DRAVIK3_CRITERION_DEFAULT, 0, &groups, &status),
              DRAVIK3_INVALID_ARGUMENT);
    EXPECT_EQ(status.reason, DRAVIK3_REASON_GROUP_CODE_OUT_OF_RANGE);
    EXPECT_EQ(groups, nullptr);
    // Times together with the two arrays after failed are refused, as LifeRows with both kinds are
    // in the C++ call.
    EXPECT_EQ(dravik3_fit_groups(&key, 1, models, 1, times, failed, times, times, nullptr, 10, nullptr,
                                 DRAVIK3_CRITERION_DEFAULT, 0, &groups, &status),
              DRAVIK3_INVALID_ARGUMENT);
    // A null handle counts as no groups, and freeing it does nothing, so a caller can clean up
    // after a refused call without a test.
    EXPECT_EQ(dravik3_groups_count(nullptr), 0U);
    dravik3_groups_free(nullptr);
}

// The groups' order as C gives it for rows of a caller's own: by the key
// texts' bytes, column by column ("B" < "a" < "b"; "10" < "9"; the byte
// 0xFF after every UTF-8 lead byte), each group's rows in their order; the
// rows of one text in different levels are one group.
TEST(CGroups, OrderOfRowsByTheirKeys)
{
    // "a" is both level 1 and level 5. Rows 5 and 7 reach it by different codes and, with lot
    // "10", must come out as one group in row order. The byte 0xFF sorts last only if bytes are
    // compared as unsigned.
    const char* const parts[] = {"b", "a", "B", "\xff", "\xc3\xa9", "a"};
    const char* const lots[] = {"9", "10"};
    const dravik3_int64 part[] = {0, 1, 2, 3, 4, 5, 0, 1, 3, 2};
    const dravik3_int64 lot[] = {0, 0, 1, 0, 0, 1, 1, 1, 0, 1};
    const dravik3_key_column keys[] = {{"part", parts, 6, part}, {"lot", lots, 2, lot}};
    dravik3_int64 order[10] = {};
    dravik3_status status{};
    ASSERT_EQ(dravik3_group_order(keys, 2, 10, order, &status), DRAVIK3_OK) << status.message;
    // (B,10): 2, 9; (a,10): 5, 7; (a,9): 1; (b,10): 6; (b,9): 0; (\xc3\xa9,9): 4; (\xff,9): 3, 8.
    const dravik3_int64 expected[] = {2, 9, 5, 7, 1, 6, 0, 4, 3, 8};
    EXPECT_TRUE(std::equal(order, order + 10, expected));
    // With no rows nothing is written, so the output may be null. With rows a null output is
    // refused, and so is a call without key columns.
    EXPECT_EQ(dravik3_group_order(keys, 2, 0, nullptr, &status), DRAVIK3_OK);
    EXPECT_EQ(dravik3_group_order(keys, 2, 10, nullptr, &status), DRAVIK3_INVALID_ARGUMENT);
    EXPECT_EQ(dravik3_group_order(keys, 0, 10, order, &status), DRAVIK3_INVALID_ARGUMENT);
    // Code 7 lies beyond the six levels of the column, and the status gives the same reason as the
    // fitting call does.
    const dravik3_int64 bad[] = {0, 7};
    const dravik3_key_column wrong{"part", parts, 6, bad};
    EXPECT_EQ(dravik3_group_order(&wrong, 1, 2, order, &status), DRAVIK3_INVALID_ARGUMENT);
    EXPECT_EQ(status.reason, DRAVIK3_REASON_GROUP_CODE_OUT_OF_RANGE);
}

} // namespace
