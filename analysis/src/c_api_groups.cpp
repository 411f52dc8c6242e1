// The C interface to the per-group analyses: the key columns and rows in,
// an opaque set of groups and their results out.
#include "c_api_fit.h"
#include "c_api_growth.h"
#include "c_api_recurrence.h"
#include "c_api_status.h"
#include "c_api_text.h"

#include "dravik3/error.h"
#include "dravik3/groups.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// The readers below cast an ErrorCode straight to the int reason of the C structs, so the two
// numberings have to agree; these checks make a mismatch fail at compile time.
static_assert(DRAVIK3_REASON_RETURNS_EXCEED_SHIPPED == static_cast<int>(dravik3::ErrorCode::returns_exceed_shipped),
              "the C reason is the library's code");
static_assert(DRAVIK3_REASON_RETURN_AFTER_CUTOFF == static_cast<int>(dravik3::ErrorCode::return_after_cutoff),
              "the C reason is the library's code");
static_assert(DRAVIK3_REASON_GROUP_CODE_OUT_OF_RANGE == static_cast<int>(dravik3::ErrorCode::group_code_out_of_range),
              "the C reason is the library's code");

// The object behind the opaque handle. It holds one kind of result: life fits when both flags are
// false, growth fits with is_growth, mean cumulative functions with is_mcf, and the other two
// vectors stay empty. Entry g of the filled vector belongs to group g of groups.
// dravik3_fit_groups, dravik3_growth_groups or dravik3_mcf_groups creates it, the reader of the
// same kind copies results out as often as wanted, and dravik3_groups_free ends it.
struct dravik3_groups {
    dravik3::Groups groups;
    std::vector<std::string> models; // of the fits, in the order asked
    // An outcome that is not ok stands for a group whose analysis failed; the readers then take
    // only its problem and reason, so one bad group does not lose the others.
    std::vector<dravik3::GroupOutcome<dravik3::GroupFits>> fits;
    std::vector<dravik3::GroupOutcome<dravik3::GroupGrowth>> growth;
    bool is_growth = false;
    std::vector<dravik3::GroupOutcome<dravik3::GroupMcf>> mcf;
    bool is_mcf = false;
};

namespace dravik3::c_api {
namespace {

// Turns the C key columns into the library's and groups the n rows by them. Every column needs one
// code per row, while the number of levels may differ from column to column. The level texts are
// copied into strings; the codes are handed on by pointer.
dravik3::Groups groups_of(const dravik3_key_column* keys, std::size_t n_keys, std::size_t n)
{
    require_array(keys, n_keys, "keys");
    // Without a key column there is nothing to group by, so this is refused and not treated as one
    // big group.
    if (n_keys == 0)
        refuse(DRAVIK3_INVALID_ARGUMENT, "groups need at least one key column", DRAVIK3_REASON_WRONG_COUNT);
    std::vector<dravik3::KeyColumn> columns(n_keys);
    for (std::size_t c = 0; c < n_keys; ++c) {
        const dravik3_key_column& k = keys[c];
        require_array(k.levels, k.n_levels, "keys[c].levels");
        require_array(k.codes, n, "keys[c].codes");
        // The name is optional: null leaves the column's default one.
        if (k.name != nullptr)
            columns[c].name = k.name;
        columns[c].levels.reserve(k.n_levels);
        for (std::size_t l = 0; l < k.n_levels; ++l) {
            require_pointer(k.levels[l], "keys[c].levels[l]");
            columns[c].levels.emplace_back(k.levels[l]);
        }
        columns[c].codes = k.codes;
    }
    return dravik3::group_rows(columns, static_cast<std::int64_t>(n));
}

} // namespace
} // namespace dravik3::c_api

using namespace dravik3::c_api;

extern "C" {

// Fits every listed model to each group and hands back a new handle, which the caller must release
// with dravik3_groups_free. The rows are either times with optional failed flags, or intervals
// with lower and upper ends.
int dravik3_fit_groups(const dravik3_key_column* keys, size_t n_keys, const char* const* models, size_t n_models,
                       const double* times, const unsigned char* failed, const double* lower, const double* upper,
                       const dravik3_int64* counts, size_t n, const dravik3_fit_options* options, int criterion,
                       unsigned threads, dravik3_groups** groups, dravik3_status* status)
{
    return guarded(status, [&] {
        // The out pointer is checked first and then cleared, so after any later refusal the caller
        // holds null, which dravik3_groups_free accepts, and not a stale handle.
        require_pointer(groups, "groups");
        *groups = nullptr;
        require_array(models, n_models, "models");
        if (n_models == 0)
            refuse(DRAVIK3_INVALID_ARGUMENT, "no model to fit", DRAVIK3_REASON_WRONG_COUNT);
        std::vector<dravik3::Model> list;
        std::vector<std::string> names;
        for (std::size_t k = 0; k < n_models; ++k) {
            require_pointer(models[k], "models[k]");
            list.push_back(dravik3::model_from_name(models[k]));
            // The library's own name of the model is kept, not the caller's text.
            // dravik3_groups_ranked needs it for groups that failed as a whole and so have no
            // ranking to take names from.
            names.emplace_back(dravik3::name_of(list.back()));
        }
        // Missing times with at least one end given means intervals, and then both ends are
        // required. Everything else is taken as times, so giving no array at all is reported as a
        // matter of times, and times together with an end is refused.
        if (times == nullptr && (lower != nullptr || upper != nullptr)) {
            require_array(lower, n, "lower");
            require_array(upper, n, "upper");
        } else {
            require_array(times, n, "times");
            if (lower != nullptr || upper != nullptr)
                refuse(DRAVIK3_INVALID_ARGUMENT, "give times, or lower and upper ends, not both",
                       DRAVIK3_REASON_WRONG_COUNT);
        }
        const dravik3::FitOptions o = fit_options_of(options);
        // The rows carry the caller's pointers as given, including null for the arrays not in use.
        dravik3::LifeRows rows;
        rows.times = times;
        rows.failed = failed;
        rows.lower = lower;
        rows.upper = upper;
        rows.counts = counts;
        rows.n = static_cast<std::int64_t>(n);
        // Owned by the unique_ptr until the last step, so an exception from the grouping or the
        // fitting frees the object; release then passes ownership to the caller.
        std::unique_ptr<dravik3_groups> g(new dravik3_groups);
        g->groups = groups_of(keys, n_keys, n);
        g->models = names;
        // The chain below gives its last arm to whatever is left over, so a number outside the
        // range has to be refused first or it would pass as Anderson-Darling.
        if (criterion < DRAVIK3_CRITERION_DEFAULT || criterion > DRAVIK3_CRITERION_ANDERSON_DARLING)
            refuse(DRAVIK3_INVALID_ARGUMENT, "criterion = " + std::to_string(criterion) + " is not a criterion",
                   DRAVIK3_REASON_NOT_AN_ENUMERATOR);
        // The default depends on the method, which is why it is taken from the converted options.
        dravik3::Criterion c = criterion == DRAVIK3_CRITERION_DEFAULT ? dravik3::default_criterion(o.method)
                               : criterion == DRAVIK3_CRITERION_R      ? dravik3::Criterion::r
                               : criterion == DRAVIK3_CRITERION_LOGLIK ? dravik3::Criterion::loglik
                               : criterion == DRAVIK3_CRITERION_AICC   ? dravik3::Criterion::aicc
                               : criterion == DRAVIK3_CRITERION_BIC    ? dravik3::Criterion::bic
                                                                       : dravik3::Criterion::anderson_darling;
        g->fits = dravik3::fit_groups(g->groups, rows, list, o, c, threads);
        *groups = g.release();
    });
}

// The growth counterpart of dravik3_fit_groups, with the same rules for the handle: cleared first,
// owned by a unique_ptr during the work, released to the caller at the end.
int dravik3_growth_groups(const dravik3_key_column* keys, size_t n_keys, const double* times,
                          const unsigned char* failed, size_t n, const dravik3_growth_options* options,
                          unsigned threads, dravik3_groups** groups, dravik3_status* status)
{
    return guarded(status, [&] {
        require_pointer(groups, "groups");
        *groups = nullptr;
        require_array(times, n, "times");
        const dravik3::GrowthOptions o = growth_options_of(options);
        std::unique_ptr<dravik3_groups> g(new dravik3_groups);
        g->groups = groups_of(keys, n_keys, n);
        // This flag is what lets dravik3_groups_growth accept the handle and makes the other two
        // readers refuse it.
        g->is_growth = true;
        g->growth = dravik3::growth_groups(g->groups, times, failed, static_cast<std::int64_t>(n), o, true, false,
                                           threads);
        *groups = g.release();
    });
}

// Works for a handle of any kind and gives the number to size the per-group arrays with. A null
// handle counts as 0, since there is no status to report it in.
size_t dravik3_groups_count(const dravik3_groups* groups)
{
    return groups ? groups->groups.size() : 0;
}

// Describes each group by its level in every key column, and by its number of rows if rows is not
// null. It reads only the grouping, so it serves all three kinds of handle.
int dravik3_groups_levels(const dravik3_groups* groups, dravik3_int64* levels, dravik3_int64* rows,
                          dravik3_status* status)
{
    return guarded(status, [&] {
        require_pointer(groups, "groups");
        const dravik3::Groups& g = groups->groups;
        require_array(levels, g.size() * g.columns.size(), "levels");
        for (std::size_t k = 0; k < g.size(); ++k) {
            // One group after another, with one entry per key column: with 2 columns, group 3
            // fills entries 6 and 7.
            std::copy(g.levels[k].begin(), g.levels[k].end(), levels + k * g.columns.size());
            if (rows != nullptr)
                rows[k] = g.rows_of(k);
        }
    });
}

// Writes one row per group and model, so ranked needs the group count times the number of models
// asked for.
int dravik3_groups_ranked(const dravik3_groups* groups, dravik3_ranked* ranked, dravik3_status* status)
{
    return guarded(status, [&] {
        require_pointer(groups, "groups");
        // The fits vector is empty in a handle of another kind, so without this check the call
        // would succeed and write nothing.
        if (groups->is_growth || groups->is_mcf)
            refuse(DRAVIK3_INVALID_ARGUMENT,
                   groups->is_mcf ? "these groups hold mean cumulative functions: read them with dravik3_groups_mcf"
                                  : "these groups hold growth fits: read them with dravik3_groups_growth",
                   DRAVIK3_REASON_OPTIONS_DISAGREE);
        const std::size_t m = groups->models.size();
        require_array(ranked, groups->fits.size() * m, "ranked");
        for (std::size_t g = 0; g < groups->fits.size(); ++g) {
            const auto& outcome = groups->fits[g];
            for (std::size_t k = 0; k < m; ++k) {
                dravik3_ranked r{};
                // A group that was analysed gives its models in ranked order, each with its own
                // outcome. A group that failed as a whole still gets a row for every model, in the
                // order asked, all with the group's problem and reason, so the layout stays
                // regular.
                if (outcome.ok) {
                    const dravik3::Ranked& from = outcome.result.ranked[k];
                    copy_text(r.model, dravik3::name_of(from.model));
                    r.usable = from.usable ? 1 : 0;
                    if (from.usable)
                        fill_fit_result(r.fit, from.fit);
                    copy_text(r.problem, from.problem);
                    r.reason = from.usable ? DRAVIK3_REASON_NONE : static_cast<int>(from.reason.code);
                } else {
                    copy_text(r.model, groups->models[k]);
                    copy_text(r.problem, outcome.problem);
                    r.reason = static_cast<int>(outcome.reason.code);
                }
                // With 3 models, place 1 of group 2 lands at 2 * 3 + 1 = 7.
                ranked[g * m + k] = r;
            }
        }
    });
}

// Writes one entry per group, in the order of the groups; a failed group has usable = 0 and a
// zeroed fit beside its problem and reason.
int dravik3_groups_growth(const dravik3_groups* groups, dravik3_group_growth* fits, dravik3_status* status)
{
    return guarded(status, [&] {
        require_pointer(groups, "groups");
        if (!groups->is_growth)
            refuse(DRAVIK3_INVALID_ARGUMENT,
                   groups->is_mcf ? "these groups hold mean cumulative functions: read them with dravik3_groups_mcf"
                                  : "these groups hold life fits: read them with dravik3_groups_ranked",
                   DRAVIK3_REASON_OPTIONS_DISAGREE);
        require_array(fits, groups->growth.size(), "fits");
        for (std::size_t g = 0; g < groups->growth.size(); ++g) {
            const auto& outcome = groups->growth[g];
            dravik3_group_growth r{};
            r.usable = outcome.ok ? 1 : 0;
            // The crow member is dereferenced, so it is touched only when the outcome is ok.
            if (outcome.ok)
                fill_crow_amsaa(r.fit, *outcome.result.crow);
            copy_text(r.problem, outcome.problem);
            r.reason = outcome.ok ? DRAVIK3_REASON_NONE : static_cast<int>(outcome.reason.code);
            fits[g] = r;
        }
    });
}

// Estimates a mean cumulative function for each group. The row arrays are parallel, and start and
// cost may be null. The handle follows the same rules as in dravik3_fit_groups.
int dravik3_mcf_groups(const dravik3_key_column* keys, size_t n_keys, const char* const* system, const double* age,
                       const double* end, const double* start, const double* cost, size_t n_rows, double level,
                       int variance, unsigned threads, dravik3_groups** groups, dravik3_status* status)
{
    return guarded(status, [&] {
        require_pointer(groups, "groups");
        *groups = nullptr;
        require_array(system, n_rows, "system");
        require_array(age, n_rows, "age");
        require_array(end, n_rows, "end");
        // Checked up front, because the conversion further down reads everything that is not naive
        // as robust.
        if (variance != DRAVIK3_MCF_NAIVE && variance != DRAVIK3_MCF_ROBUST)
            refuse(DRAVIK3_INVALID_ARGUMENT,
                   "the variance " + std::to_string(variance) + " is not DRAVIK3_MCF_NAIVE or DRAVIK3_MCF_ROBUST",
                   DRAVIK3_REASON_NOT_AN_ENUMERATOR);
        dravik3::RecurrenceRows rows;
        // This analysis takes its rows as owned vectors, so the system names and numbers are
        // copied, unlike the life data, which is passed by pointer.
        rows.system.reserve(n_rows);
        for (std::size_t k = 0; k < n_rows; ++k) {
            require_pointer(system[k], "system[k]");
            rows.system.emplace_back(system[k]);
        }
        rows.age.assign(age, age + n_rows);
        rows.end.assign(end, end + n_rows);
        // A null array leaves its vector empty, and the same goes for cost below, instead of
        // filling in made-up values.
        if (start != nullptr)
            rows.start.assign(start, start + n_rows);
        if (cost != nullptr)
            rows.cost.assign(cost, cost + n_rows);
        dravik3::McfOptions options;
        options.level = level;
        options.variance = variance == DRAVIK3_MCF_NAIVE ? dravik3::McfVariance::naive : dravik3::McfVariance::robust;
        std::unique_ptr<dravik3_groups> g(new dravik3_groups);
        g->groups = groups_of(keys, n_keys, n_rows);
        g->is_mcf = true;
        g->mcf = dravik3::mcf_groups(g->groups, rows, options, threads);
        *groups = g.release();
    });
}

// Gives the length of the steps array for dravik3_groups_mcf, so it is to be called before it.
// Failed groups add nothing, and a null handle or one of another kind gives 0.
size_t dravik3_groups_mcf_steps(const dravik3_groups* groups)
{
    std::size_t total = 0;
    if (groups != nullptr && groups->is_mcf)
        for (const auto& outcome : groups->mcf)
            total += outcome.ok ? outcome.result.estimate.steps.size() : 0;
    return total;
}

// Writes one entry per group to per_group and the steps of all groups into one shared array.
int dravik3_groups_mcf(const dravik3_groups* groups, dravik3_group_mcf* per_group, dravik3_mcf_step* steps,
                       dravik3_status* status)
{
    return guarded(status, [&] {
        require_pointer(groups, "groups");
        if (!groups->is_mcf)
            refuse(DRAVIK3_INVALID_ARGUMENT,
                   groups->is_growth ? "these groups hold growth fits: read them with dravik3_groups_growth"
                                     : "these groups hold life fits: read them with dravik3_groups_ranked",
                   DRAVIK3_REASON_OPTIONS_DISAGREE);
        require_array(per_group, groups->mcf.size(), "per_group");
        // Uses the same count the caller sizes the array by, and the loop below writes a step only
        // for groups that are ok, so the two agree.
        require_array(steps, dravik3_groups_mcf_steps(groups), "steps");
        // Runs on across the groups, so their steps lie back to back and a reader finds a group's
        // start by adding up the n_steps before it. With n_steps of 3, 0 for a failed group, and
        // 2, the third group has entries 3 and 4.
        std::size_t next = 0;
        for (std::size_t g = 0; g < groups->mcf.size(); ++g) {
            const auto& outcome = groups->mcf[g];
            dravik3_group_mcf r{};
            r.usable = outcome.ok ? 1 : 0;
            if (outcome.ok) {
                const dravik3::McfEstimate& e = outcome.result.estimate;
                r.n_steps = e.steps.size();
                r.n_systems = e.systems.size();
                r.events = e.events;
                for (const dravik3::McfStep& s : e.steps)
                    steps[next++] = c_mcf_step(s);
            }
            copy_text(r.problem, outcome.problem);
            r.reason = outcome.ok ? DRAVIK3_REASON_NONE : static_cast<int>(outcome.reason.code);
            per_group[g] = r;
        }
    });
}

// Deleting null does nothing, so a handle left null by a failed call may be passed. Any other
// handle is to be freed once and not used afterwards.
void dravik3_groups_free(dravik3_groups* groups)
{
    delete groups;
}

// Runs the grouping alone and copies out its list of rows, without creating a handle that would
// have to be freed. The order array needs room for n entries.
int dravik3_group_order(const dravik3_key_column* keys, size_t n_keys, size_t n, dravik3_int64* order,
                        dravik3_status* status)
{
    return guarded(status, [&] {
        require_array(order, n, "order");
        const dravik3::Groups g = groups_of(keys, n_keys, n);
        std::copy(g.rows.begin(), g.rows.end(), order);
    });
}

} // extern "C"
