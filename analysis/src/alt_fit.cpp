// The fit of a life-stress model: the checks of the levels, the joint
// maximum likelihood with its Fisher covariance, the reported parameters,
// the fits of each level alone and the likelihood-ratio tests of the common
// shape and of the relationship.
#include "alt_internal.h"
#include "dravik3/alt_levels.h"

#include "dravik3/error.h"

#include "entry_guard.h"
#include "number_text.h"

#include <boost/math/distributions/chi_squared.hpp>

#include <algorithm>
#include <cmath>
#include <string>

namespace dravik3 {

namespace {

using detail::AltProblem;
using detail::max_coordinates;

// Stands for the open end of a one-sided bound, and for the AICc when there are too few units for
// its correction.
constexpr double inf = std::numeric_limits<double>::infinity();

// The rank of the levels' design [1, x_1, ..., x_k] (the levels with
// units), each column scaled to unit size: whether the levels determine
// the coefficients.
int design_rank(const std::vector<detail::StressRow>& rows, int k)
{
    // Column 0 is the constant and columns 1 to k are the stresses. With no rows at all every
    // pivot search fails and the rank comes out as 0.
    const int cols = 1 + k;
    std::vector<std::vector<double>> m;
    for (const detail::StressRow& r : rows) {
        std::vector<double> row{1};
        for (int j = 0; j < k; ++j)
            row.push_back(r.x[j]);
        m.push_back(row);
    }
    // Centre and scale the stress columns: a constant column then becomes 0.
    for (int j = 1; j < cols; ++j) {
        // Centring cannot change the rank, because the constant column is part of the design:
        // taking the mean away only subtracts a multiple of it.
        double mean = 0, big = 0;
        for (const auto& row : m)
            mean += row[static_cast<std::size_t>(j)] / static_cast<double>(m.size());
        for (auto& row : m) {
            row[static_cast<std::size_t>(j)] -= mean;
            big = std::max(big, std::fabs(row[static_cast<std::size_t>(j)]));
        }
        // The test for a constant column is relative to the column's own size, so that tiny values
        // such as reciprocal temperatures still count. Values 0.0028 and 0.0025 have mean 0.00265
        // and a largest deviation of 0.00015, far above 1e-12 of the mean, and become 1 and -1. A
        // column of zeros has big = 0, fails the strict comparison and is set to 0 without a
        // division.
        const double typical = std::max(std::fabs(mean), big);
        for (auto& row : m)
            row[static_cast<std::size_t>(j)] = big > 1e-12 * typical ? row[static_cast<std::size_t>(j)] / big : 0;
    }
    // Gaussian elimination, column by column, counting the columns that yield a pivot. For levels
    // (1,1), (2,2), (3,3) both stress columns scale to -1, 0, 1; clearing the first stress also
    // clears the second, so the rank is 2 and not the 3 that two stresses need.
    int rank = 0;
    std::vector<bool> used(m.size(), false);
    for (int j = 0; j < cols; ++j) {
        std::size_t pivot = m.size();
        // An entry has to exceed this to serve as a pivot. The columns were scaled to a largest
        // entry of 1, so an absolute limit serves for stresses of any unit; what rounding leaves
        // of a dependent column stays below it.
        double best = 1e-9;
        for (std::size_t i = 0; i < m.size(); ++i)
            if (!used[i] && std::fabs(m[i][static_cast<std::size_t>(j)]) > best) {
                best = std::fabs(m[i][static_cast<std::size_t>(j)]);
                pivot = i;
            }
        // No unused row has a usable entry here: the column depends on the earlier ones and adds
        // nothing to the rank.
        if (pivot == m.size())
            continue;
        used[pivot] = true;
        ++rank;
        // Starting at column j is enough, since the pivot row's entries in the earlier pivot
        // columns were already cleared. Rows used as pivots before are changed too, but they are
        // not chosen again, so the count is not affected.
        for (std::size_t i = 0; i < m.size(); ++i) {
            if (i == pivot)
                continue;
            const double f = m[i][static_cast<std::size_t>(j)] / m[pivot][static_cast<std::size_t>(j)];
            for (int c = j; c < cols; ++c)
                m[i][static_cast<std::size_t>(c)] -= f * m[pivot][static_cast<std::size_t>(c)];
        }
    }
    return rank;
}

// Refuses, by throwing, data that cannot determine the model's n parameters. The order of the
// checks matters: the later ones rely on the earlier, and the first refusal met is the most basic
// reason, so a data set without units is reported as empty and not as having too few stress
// levels.
void check_levels(const std::vector<StressLevel>& levels, const AltOptions& o, const RelationshipInfo& r,
                  const std::vector<StressTransform>& t, const AltDistributionInfo& d, int n)
{
    std::int64_t units = 0, failures = 0;
    std::vector<detail::StressRow> rows, failing_rows;
    std::vector<std::size_t> failing; // the levels with failures
    for (std::size_t l = 0; l < levels.size(); ++l) {
        const StressLevel& level = levels[l];
        // The count is checked before the stresses are transformed, since the transforms in t are
        // matched to the stresses one by one.
        if (level.stress.size() != t.size())
            throw InvalidArgument("stress level " + std::to_string(l + 1) + " has " +
                                      std::to_string(level.stress.size()) + " stresses; the " + r.title +
                                      " relationship takes " + std::to_string(t.size()),
                                  Reason{ErrorCode::option_out_of_range,
                                         {{"option", std::nan(""), "stresses"},
                                          {"value", static_cast<double>(level.stress.size()), ""}}});
        // Done before the test for units, so a stress outside its domain is refused even at a
        // level that holds no units. The text numbers the levels from 1, the index passed counts
        // from 0.
        const detail::StressRow row =
            detail::transformed(r, t, level.stress, "stress level " + std::to_string(l + 1), static_cast<int>(l));
        // A level without units says nothing about the relationship, so it adds no row to the
        // rank. It still takes part in the check for repeated stresses below.
        if (level.data.units() == 0)
            continue;
        units += level.data.units();
        const std::int64_t level_failures = level.data.failures();
        failures += level_failures;
        rows.push_back(row);
        if (level_failures > 0) {
            failing_rows.push_back(row);
            failing.push_back(l);
        }
        // On a log scale an exact failure at 0 would lie at minus infinity, where the density has
        // no finite logarithm. The check is skipped for a distribution fitted to the times
        // themselves, and rows with a count of 0 are let through.
        if (d.log_time)
            for (const Observation& obs : level.data.observations())
                if (obs.censoring == Censoring::exact && obs.lower == 0 && obs.count > 0)
                    throw InvalidData(std::string("the ") + d.title +
                                          " distribution needs failure times above 0 (a failure at time 0 was "
                                          "given at stress level " +
                                          std::to_string(l + 1) + ")",
                                      Reason{ErrorCode::failure_at_zero, {}});
    }
    (void)o;
    if (units == 0)
        throw InvalidData("the data set is empty: there are no units to fit", Reason{ErrorCode::empty_data, {}});
    if (failures == 0)
        throw InvalidData("all " + std::to_string(units) +
                              " units are suspended: there is no failure to fit a life distribution to",
                          Reason{ErrorCode::all_suspended, {{"units", static_cast<double>(units), ""}}});
    // A relationship with k stresses has an intercept and k coefficients, so the design must have
    // rank 1 + k. With one stress that means two different levels; rank 1 means that only the
    // constant column gave a pivot.
    const int k = static_cast<int>(t.size());
    const int rank = design_rank(rows, k);
    if (rank < 1 + k) {
        std::string message;
        if (rank <= 1)
            message = "the units were tested at one stress level only: the " + std::string(r.title) +
                      " relationship needs units at " + std::to_string(1 + k) +
                      (k == 1 ? " or more different stress levels"
                              : " or more stress levels that do not lie on one line of its transformed stresses");
        else
            message = "the stress levels do not determine the " + std::string(r.title) + " relationship: it needs " +
                      std::to_string(1 + k) + " levels whose transformed stresses are not on one line (" +
                      (k == 2 ? "they are" : "they span") + " " + std::to_string(rank) + " dimensions only)";
        throw InvalidData(message, Reason{ErrorCode::too_few_stress_levels,
                                          {{"needed", static_cast<double>(1 + k), ""},
                                           {"had", static_cast<double>(rank), ""}}});
    }
    // Two levels of one stress (given apart, equal once converted, as 0 and
    // 1e-17 degrees Celsius in kelvin) would count as two levels in the
    // tests: refused, once the levels are known to determine the
    // relationship (those of one stress only are refused as such above).
    std::vector<std::size_t> by_stress(levels.size());
    // Indices are sorted, not the levels, so that the message can name positions in the caller's
    // order. Equal stresses end up side by side, which lets one pass over neighbours find them;
    // the tie on the index makes the lower-numbered level of a pair come first.
    for (std::size_t l = 0; l < levels.size(); ++l)
        by_stress[l] = l;
    const StressLevelOrder before;
    std::sort(by_stress.begin(), by_stress.end(), [&](std::size_t a, std::size_t b) {
        return before(levels[a].stress, levels[b].stress) ||
               (!before(levels[b].stress, levels[a].stress) && a < b);
    });
    for (std::size_t i = 1; i < by_stress.size(); ++i) {
        const std::size_t a = by_stress[i - 1], b = by_stress[i];
        // After the sort, a neighbour that is not strictly before the next one must be equal to
        // it.
        if (before(levels[a].stress, levels[b].stress))
            continue;
        std::string same;
        for (double v : levels[a].stress)
            same += (same.empty() ? "" : ", ") + detail::text(v);
        throw InvalidData("stress levels " + std::to_string(a + 1) + " and " + std::to_string(b + 1) +
                              " have the same stresses (" + same + "): the units of one stress are one level",
                          Reason{ErrorCode::stress_outside_domain,
                                 {{"level", static_cast<double>(b), ""},
                                  {"other", static_cast<double>(a), ""},
                                  {"value", levels[b].stress.front(), ""},
                                  {"domain", std::nan(""), "a stress of no other level"}}});
    }
    // At least one failure per parameter is asked for. A one-stress Weibull model has n = 1 + 1 +
    // 1 = 3, and 4 when its shape varies with stress.
    if (failures < n)
        throw InvalidData(std::string("the ") + r.title + " " + d.title + " model needs at least " +
                              std::to_string(n) + " failures; the data hold " + std::to_string(failures),
                          Reason{ErrorCode::too_few_failures,
                                 {{"needed", static_cast<double>(n), ""},
                                  {"had", static_cast<double>(failures), ""},
                                  {"exact", 0.0, ""}}});
    // The levels with failures must determine the relationship by
    // themselves: else the likelihood grows without end as the lives at the
    // levels of suspensions only grow, or is set by those suspensions alone.
    const int failing_rank = design_rank(failing_rows, k);
    // The same rank test, now on the levels with failures only. Suspensions at a second level do
    // not help: failures at one level and suspensions at another give rank 1 here, though all
    // levels together passed with rank 2.
    if (failing_rank < 1 + k) {
        const auto level_text = [&](std::size_t l) {
            std::string s = "stress level " + std::to_string(l + 1) + " (";
            for (std::size_t j = 0; j < levels[l].stress.size(); ++j)
                s += (j == 0 ? "" : ", ") + detail::text(levels[l].stress[j]);
            return s + ")";
        };
        std::string message;
        std::vector<ErrorField> fields{{"needed", static_cast<double>(1 + k), ""},
                                       {"had", static_cast<double>(failing_rank), ""}};
        // The list of failing levels cannot be empty here, because data without a failure were
        // refused above; front() is therefore valid.
        if (failing_rank <= 1) {
            message = "the failures all lie at " + level_text(failing.front()) +
                      "; the units at the other levels are all suspended, so the " + r.title +
                      " relationship is not determined: it needs failures at " + std::to_string(1 + k) +
                      (k == 1 ? " or more different stress levels" : " or more stress levels off one line");
            fields.push_back({"level", static_cast<double>(failing.front() + 1), ""});
        } else {
            message = "the failures lie at stress levels whose transformed stresses span " +
                      std::to_string(failing_rank) + " dimensions of the " + std::to_string(1 + k) + " the " +
                      r.title + " relationship needs; the units at the other levels are all suspended, so it is "
                                "not determined";
        }
        throw InvalidData(message, Reason{ErrorCode::failures_at_too_few_levels, fields});
    }
}

// The coordinates as reported: a, the coefficients (with their signs) and
// s, from the standardised ones; J the derivatives.
void unstandardise(const AltCovariance& c, const RelationshipInfo& r, double* theta,
                   double (&j)[max_coordinates][max_coordinates])
{
    // Only the leading n by n block is cleared and used; the rest of j is left as the caller set
    // it.
    for (int i = 0; i < c.n; ++i)
        for (int q = 0; q < c.n; ++q)
            j[i][q] = 0;
    j[0][0] = 1;
    // Expands a' + c' (x - centre) / spread into an intercept and a slope in x. With centre 10,
    // spread 2 and u = (5, 4), the slope is 4 / 2 = 2 and the intercept 5 - 4 * 10 / 2 = -15; at x
    // = 12 both forms give 9. The sign turns the slope into the coefficient as the relationship
    // writes it and must not enter the intercept's row.
    for (int q = 0; q < c.stresses; ++q) {
        const double sign = r.coefficients.empty() ? 1.0 : r.coefficients[static_cast<std::size_t>(q)].sign;
        j[0][1 + q] = -c.centre[q] / c.spread[q];
        j[1 + q][1 + q] = sign / c.spread[q];
    }
    // A common ln sigma does not depend on the stresses, so it passes through unchanged.
    if (c.has_spread && !c.varying_spread)
        j[c.n - 1][c.n - 1] = 1;
    if (c.varying_spread) {
        // ln sigma = s0' + s1' (x1 - centre) / spread = s0 + s1 x1.
        const int s0 = 1 + c.stresses;
        j[s0][s0] = 1;
        j[s0][s0 + 1] = -c.centre[0] / c.spread[0];
        j[s0 + 1][s0 + 1] = 1 / c.spread[0];
    }
    // The map is linear without a constant term, so the same matrix gives the values here and
    // carries the covariance to the reported scale in fit_levels.
    for (int i = 0; i < c.n; ++i) {
        theta[i] = 0;
        for (int q = 0; q < c.n; ++q)
            theta[i] += j[i][q] * c.u[q];
    }
}

// Compares two nested models from their maximised log-likelihoods; the richer model comes first
// and df is the number of parameters it has more. Log-likelihoods of -100 and -102 with df = 1
// give a statistic of 4 and a p-value of about 0.046.
LikelihoodRatioTest test_of(double larger, double smaller, int df)
{
    LikelihoodRatioTest t;
    // The chi-squared distribution needs positive degrees of freedom, so this case must leave
    // before it is constructed.
    if (df <= 0) {
        t.problem = "the models have the same number of parameters";
        return t;
    }
    t.available = true;
    // The richer model cannot truly fit worse, but two separate searches can end a rounding error
    // apart; the floor keeps the statistic in the distribution's domain.
    t.statistic = std::max(0.0, 2 * (larger - smaller));
    t.df = df;
    const boost::math::chi_squared_distribution<double> chi2(df);
    // The complement computes the upper tail directly; 1 - cdf would lose a small p-value to
    // cancellation.
    t.p_value = boost::math::cdf(boost::math::complement(chi2, t.statistic));
    return t;
}

// The fits of each level alone and the tests, against the joint fit
// (common spread) at u_joint with log-likelihood ll_joint.
void level_fits_and_tests(const AltProblem& p, const std::vector<StressLevel>& levels, const double* u_joint,
                          double ll_joint, AltFit& f)
{
    // The levels that have a fit of their own, as indices into levels, with their locations in the
    // same order. The sums of s and of the log-likelihoods run over these levels only.
    std::vector<int> usable;
    std::vector<double> mus;
    double s_sum = 0;
    double own_sum = 0;
    std::size_t row_level = 0;
    for (std::size_t l = 0; l < levels.size(); ++l, ++row_level) {
        AltLevelFit lf;
        lf.stress = levels[l].stress;
        lf.units = levels[l].data.units();
        lf.failures = levels[l].data.failures();
        // A level needs as many failures as it has parameters: a location and a spread, or the
        // location alone for the exponential.
        const std::int64_t needed = p.has_spread ? 2 : 1;
        double mu = 0, s = 0, ll = 0;
        // Newton's method from the joint fit's life and spread at the level.
        double start[2] = {};
        // Reads u_joint with the layout that p describes, so p has to be in its common-spread form
        // here.
        detail::level_location(p, u_joint, static_cast<int>(l), start[0], start[1]);
        if (lf.failures < needed) {
            lf.problem = "needs " + std::to_string(needed) + " failures of its own; has " + std::to_string(lf.failures);
        } else if (!detail::fit_level_alone(p, static_cast<int>(l), mu, s, ll, start)) {
            lf.problem = "its own likelihood has no maximum";
        } else {
            lf.usable = true;
            // On a log-time scale mu is the logarithm of the life; otherwise it is the life
            // itself.
            lf.life = p.log_time ? std::exp(mu) : mu;
            // s is ln sigma. For the smallest-extreme-value family the reported spread is the
            // shape 1 / sigma: s = -0.693 gives a shape of 2.
            lf.spread = !p.has_spread ? 0 : (p.family == detail::Family::sev ? std::exp(-s) : std::exp(s));
            lf.loglik = ll;
            usable.push_back(static_cast<int>(l));
            mus.push_back(mu);
            s_sum += s;
            own_sum += ll;
        }
        // Each level gets an entry, usable or not, in the order of the input; the comparison of
        // sizes further down depends on this.
        f.level_fits.push_back(lf);
    }
    const auto m = static_cast<int>(usable.size());
    if (m < 2) {
        f.common_shape_test.problem = f.relationship_test.problem =
            "fewer than two stress levels have failures enough for a fit of their own";
        return;
    }
    if (p.has_spread) {
        double common = 0;
        // Each usable level starts from its own location and the shared spread from the mean of
        // their s.
        if (!detail::fit_common_shape(p, usable, mus, s_sum / m, common)) {
            f.common_shape_test.problem = f.relationship_test.problem = "the common-shape model has no maximum";
            return;
        }
        f.common_shape_loglik = common;
        // Both models have m lives; the separate fits have m spreads against one, hence m - 1
        // degrees of freedom.
        f.common_shape_test = test_of(own_sum, common, m - 1);
    } else {
        // Without a spread the separate fits already are the model with a life for each level, so
        // their sum takes the place of the common-shape log-likelihood in the relationship test.
        f.common_shape_loglik = own_sum;
        f.common_shape_test.problem = "the exponential distribution has no shape";
    }
    // The relationship against a life of each level's own, on the same levels.
    double joint = ll_joint;
    // Log-likelihoods can be compared only over the same units. If some level had no fit of its
    // own, ll_joint contains terms that common_shape_loglik lacks, so the relationship is fitted
    // again on the usable levels alone.
    if (static_cast<std::size_t>(m) != f.level_fits.size()) {
        const AltProblem q = detail::subproblem(p, usable);
        double u[max_coordinates] = {};
        if (!detail::maximise_alt(q, u, joint)) {
            f.relationship_test.problem = "the relationship has no maximum on the levels with fits of their own";
            return;
        }
    }
    // One life for each level plus the shared spread, less the relationship's parameters. Four
    // levels with one stress and a spread give 4 + 1 - 3 = 2; two levels give 0, as a straight
    // line meets two lives exactly and nothing is left to test.
    const int df = m + (p.has_spread ? 1 : 0) - p.n();
    if (df <= 0) {
        f.relationship_test.problem = "the relationship has as many parameters as the levels with fits of their own";
        return;
    }
    f.relationship_test = test_of(f.common_shape_loglik, joint, df);
}

} // namespace

// Looks the name up by exact match in the reported parameters and returns its value on the
// reported scale; an unknown name throws rather than giving a default.
double AltFit::parameter(const std::string& name) const
{
    for (const Estimate& e : parameters)
        if (e.name == name)
            return e.value;
    throw InvalidArgument("the fit has no parameter \"" + name + "\"",
                          Reason{ErrorCode::unknown_name, {{"name", std::nan(""), name}}});
}

namespace {

// Runs the stages in a fixed order: checks, the common-spread maximum, the varying spread if asked
// for, the covariance, the reported parameters and last the tests. Each refusal is a throw, so a
// returned fit has passed them all.
AltFit fit_levels(const std::vector<StressLevel>& levels, const AltOptions& options)
{
    const RelationshipInfo& r = info_of(options.relationship);
    const AltDistributionInfo& d = info_of(options.distribution);
    // The confidence level and the sides are put into a FitOptions so that check_options can judge
    // them.
    FitOptions fo;
    fo.method = Method::likelihood;
    fo.level = options.level;
    fo.sides = options.sides;
    check_options(fo);
    // Must come before the first level is read below.
    if (levels.empty())
        throw InvalidData("the data set is empty: there are no units to fit", Reason{ErrorCode::empty_data, {}});
    // A relationship with 0 stresses takes its number from the first level; check_levels then
    // holds the other levels to that count.
    const int stresses = r.stresses != 0 ? r.stresses : static_cast<int>(levels.front().stress.size());
    const std::vector<StressTransform> t = detail::transforms_of(options, stresses);
    if (options.varying_shape && (options.distribution == AltDistribution::exponential ||
                                  stresses >= max_alt_stresses))
        throw InvalidArgument(options.distribution == AltDistribution::exponential
                                  ? "a shape that varies with stress needs a distribution with a spread; the "
                                    "exponential has none"
                                  : "a shape that varies with stress is fitted with one or two stresses, not " +
                                        std::to_string(stresses),
                              Reason{ErrorCode::not_for_varying_shape,
                                     {{"what", std::nan(""),
                                       options.distribution == AltDistribution::exponential ? "exponential"
                                                                                             : "stresses"}}});
    // The same count as AltProblem::n(), needed before the problem is built. Two stresses with a
    // varying shape give 1 + 2 + 1 + 1 = 5.
    const int n = 1 + stresses + (options.distribution == AltDistribution::exponential ? 0 : 1) +
                  (options.varying_shape ? 1 : 0);
    check_levels(levels, options, r, t, d, n);

    AltFit f;
    f.relationship = options.relationship;
    f.distribution = options.distribution;
    f.transforms = t;
    // A reference into the result: the centres and spreads that make_alt_problem writes are the
    // ones the caller receives, and unstandardise needs them later.
    AltCovariance& c = f.covariance;
    AltProblem p = detail::make_alt_problem(levels, options.distribution, r, t, c);
    c.has_spread = p.has_spread;
    double u[max_coordinates] = {};
    double ll = 0;
    detail::AltCurvature last;
    if (!detail::maximise_alt(p, u, ll, &last))
        throw NotEstimable(std::string("the likelihood of the ") + r.title + " " + d.title + " model has no maximum",
                           Reason{ErrorCode::no_maximum, {}});
    // The common-spread fit: the level fits and tests are made against it,
    // and the varying spread starts from it with s1 = 0.
    double u_common[max_coordinates] = {};
    std::copy(u, u + max_coordinates, u_common);
    const double ll_common = ll;
    if (options.varying_shape) {
        // The flag raises p.n() by one, so it has to be set before p.n() - 1 is used as the index
        // of s1. With s1 = 0 the wider model equals the common-spread one, so the search starts at
        // ll_common.
        p.varying_spread = true;
        u[p.n() - 1] = 0;
        if (!detail::maximise_alt_from(p, u, ll, &last))
            throw NotEstimable(std::string("the likelihood of the ") + r.title + " " + d.title +
                                   " model with a shape that varies with stress has no maximum",
                               Reason{ErrorCode::no_maximum, {}});
        c.varying_spread = true;
        f.varying_shape = true;
        f.common_spread_loglik = ll_common;
        f.shape_test = test_of(ll, ll_common, 1);
    }
    // Taken only now, when the form of the spread, and with it the number of coordinates, is
    // settled.
    c.n = p.n();
    double h[max_coordinates][max_coordinates] = {};
    double v[max_coordinates][max_coordinates] = {};
    double at_max = 0, g_max[max_coordinates] = {};
    // The derivatives are evaluated afresh only if the maximiser did not hand them over.
    if (last.known) {
        // Newton's method ended with the derivatives at the estimate.
        std::copy(&last.grad[0], &last.grad[0] + max_coordinates, g_max);
        for (int i = 0; i < max_coordinates; ++i)
            std::copy(&last.hess[i][0], &last.hess[i][0] + max_coordinates, h[i]);
    } else if (!detail::alt_derivatives(p, u, at_max, g_max, h))
        throw NotEstimable("the log-likelihood cannot be evaluated near the estimate", Reason{ErrorCode::not_finite,
                                                                                              {{"quantity", std::nan(""), "log-likelihood"}}});
    if (!detail::covariance_from(h, c.n, v))
        throw NotEstimable(std::string("the information matrix of the ") + r.title + " " + d.title +
                               " fit is singular at the estimate (the data do not determine every parameter)",
                           Reason{ErrorCode::singular_information, {}});
    // The Newton decrement from the gradient of the same pass.
    double decrement = 0;
    for (int i = 0; i < c.n; ++i)
        for (int q = 0; q < c.n; ++q)
            decrement += g_max[i] * v[i][q] * g_max[q];
    // Written as a negation so that a NaN is refused as well.
    if (!(decrement < 1e-8))
        throw NotEstimable(std::string("the search for the maximum likelihood of the ") + r.title + " " + d.title +
                               " model did not settle",
                           Reason{ErrorCode::no_maximum, {}});
    // Element by element: a copy of c.n doubles reads to GCC's sanitizer
    // build as one of a possibly negative size.
    for (int i = 0; i < c.n && i < max_coordinates; ++i) {
        // The estimate and covariance are kept in the standardised coordinates; the reported
        // parameters are derived from them below.
        c.u[i] = u[i];
        for (int q = 0; q < c.n && q < max_coordinates; ++q)
            c.v[i][q] = v[i][q];
    }

    f.loglik = ll;
    f.estimated = c.n;
    for (const StressLevel& level : levels) {
        f.units += level.data.units();
        f.failures += level.data.failures();
    }
    const double k = c.n;
    const auto units = static_cast<double>(f.units);
    // The correction divides by units - k - 1 and has no meaning at 0 or less, where infinity
    // ranks the model last. With ll = -50, k = 3 and 20 units the value is 100 + 6 + 24 / 16 =
    // 107.5.
    f.aicc = -2 * ll + 2 * k + (units - k - 1 > 0 ? 2 * k * (k + 1) / (units - k - 1) : inf);
    f.bic = -2 * ll + k * std::log(units);
    f.has_bounds = options.with_bounds;
    f.level = options.level;
    f.sides = options.sides;

    // The reported parameters with their Fisher bounds: a and the
    // coefficients on their own scale, the spread on its logarithm.
    double theta[max_coordinates] = {}, j[max_coordinates][max_coordinates] = {};
    unstandardise(c, r, theta, j);
    const double z = detail::z_of(options.level, options.sides);
    for (int i = 0; i < c.n; ++i) {
        double var = 0;
        // The i-th diagonal element of J V J', the variance of the reported coordinate.
        for (int a = 0; a < c.n; ++a)
            for (int b = 0; b < c.n; ++b)
                var += j[i][a] * c.v[a][b] * j[i][b];
        // Rounding can leave a variance near zero slightly negative, which would make the root
        // NaN.
        const double se = std::sqrt(std::max(var, 0.0));
        Estimate e;
        e.has_bounds = options.with_bounds;
        if (i == 0) {
            e.name = "a";
        } else if (i <= stresses) {
            // Coefficients without names of their own are numbered from 1: b1, b2 and so on. The
            // index is one less in the table because i = 0 is the intercept.
            e.name = r.coefficients.empty() ? "b" + std::to_string(i) : r.coefficients[static_cast<std::size_t>(i - 1)].name;
        } else if (c.varying_spread) {
            e.name = std::string("ln_") + d.spread + (i == stresses + 1 ? "0" : "1");
        } else {
            e.name = d.spread;
        }
        if (c.varying_spread && i > stresses) {
            // ln shape = -ln sigma for the Weibull; ln sigma, ln sd as they are.
            const double sign = p.family == detail::Family::sev ? -1.0 : 1.0;
            e.value = sign * theta[i];
            // The sign applies to the estimate only; the half-width z * se is the same for a
            // quantity and its negative, so lower stays below upper.
            e.bounds = {e.value - z * se, e.value + z * se};
            if (options.sides == Sides::lower)
                e.bounds.upper = inf;
            if (options.sides == Sides::upper)
                e.bounds.lower = -inf;
        } else if (i <= stresses) {
            e.value = theta[i];
            e.bounds = {theta[i] - z * se, theta[i] + z * se};
            if (options.sides == Sides::lower)
                e.bounds.upper = inf;
            if (options.sides == Sides::upper)
                e.bounds.lower = -inf;
        } else {
            // shape = exp(-s); sigma and sd = exp(s).
            const double sign = p.family == detail::Family::sev ? -1.0 : 1.0;
            e.value = std::exp(sign * theta[i]);
            // The bounds are taken on the logarithm and then exponentiated, so they are not
            // negative. The sign goes inside, before z * se, which keeps lo below hi: s = -0.693
            // with se = 0.1 and z = 1.645 gives a shape of 2 between about 1.70 and 2.36.
            const double lo = std::exp(sign * theta[i] - z * se), hi = std::exp(sign * theta[i] + z * se);
            // The open lower end is 0 and not minus infinity, because a shape or standard
            // deviation cannot be negative.
            e.bounds = {options.sides == Sides::upper ? 0 : lo, options.sides == Sides::lower ? inf : hi};
        }
        if (!e.has_bounds)
            e.bounds = {};
        f.parameters.push_back(e);
    }
    if (options.level_fits) {
        // Puts p back into the layout of u_common. With the flag still set, the spread would be
        // read as two coordinates and p.n() would spoil the degrees of freedom of the relationship
        // test.
        p.varying_spread = false;
        level_fits_and_tests(p, levels, u_common, ll_common, f);
    } else {
        f.common_shape_test.problem = f.relationship_test.problem = "the fits of each level alone were not asked for";
    }
    return f;
}

} // namespace

AltFit fit_alt(const std::vector<StressLevel>& levels, const AltOptions& options)
{
    // The work is done in fit_levels so that the whole fit, its checks included, runs inside the
    // guard.
    return detail::guarded("the accelerated-life fit", [&] { return fit_levels(levels, options); });
}

} // namespace dravik3
