// Demonstration test plans: the success run, the Weibull test with a known
// shape, the binomial test with failures allowed and the exponential
// (chi-square) test, each solved for the one quantity left out.
#include "dravik3/test_plan.h"

#include "dravik3/error.h"

#include "entry_guard.h"
#include "number_text.h"

#include <boost/math/special_functions/beta.hpp>
#include <boost/math/special_functions/gamma.hpp>
#include <boost/math/tools/roots.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace dravik3 {
namespace {

using detail::text;
using in_double = boost::math::policies::policy<boost::math::policies::promote_double<false>>;

// Solves a demonstration test plan for the one quantity left out, and bounds a Weibull scale from
// below given times on test. Control enters at solve_plan, which finds the unknown, checks the
// given values and hands a TestPlan to the solver of its form. The solver writes the unknown, its
// unrounded value and the confidence achieved into that plan. The checks must come first, because
// the solvers take logarithms and quotients without testing ranges again. The gamma quantile and
// its inverse serve the Weibayes and exponential forms and the bound alike.
constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();
// The largest whole number a double holds with every smaller one: a count
// of units above it is not a count.
constexpr double largest_count = 9007199254740992.0; // 2^53

// A quantity that is not solvable still belongs to the form: it has to be given, or be failures,
// which default to 0.
struct FormQuantities {
    PlanQuantity quantity;
    bool solvable;
};

// The quantities of each form, and which of them can be solved for.
std::vector<FormQuantities> quantities_of(PlanKind kind)
{
    using Q = PlanQuantity;
    switch (kind) {
    case PlanKind::zero_failure: return {{Q::reliability, true}, {Q::confidence, true}, {Q::units, true}};
    case PlanKind::weibayes:
        return {{Q::reliability, true}, {Q::confidence, true}, {Q::units, true},        {Q::failures, false},
                {Q::time, true},        {Q::required_time, true}, {Q::shape, false}};
    case PlanKind::binomial:
        return {{Q::reliability, true}, {Q::confidence, true}, {Q::units, true}, {Q::failures, true}};
    case PlanKind::exponential:
        return {{Q::confidence, true}, {Q::failures, false}, {Q::time, true}, {Q::mtbf, true}};
    }
    // Reached when an integer outside the enumeration was cast to PlanKind. As solve_plan calls
    // this first, its later switch on the kind needs no default.
    throw InvalidArgument("the plan kind " + std::to_string(static_cast<int>(kind)) +
                              " is not one of its enumeration's values",
                          Reason{ErrorCode::not_an_enumerator, {{"value", static_cast<double>(kind), ""}}});
}

// The reference points into `in`, so it is good only while that input lives. An empty optional
// means the quantity was left out.
const std::optional<double>& slot(const PlanInput& in, PlanQuantity q)
{
    switch (q) {
    case PlanQuantity::reliability: return in.reliability;
    case PlanQuantity::confidence: return in.confidence;
    case PlanQuantity::units: return in.units;
    case PlanQuantity::failures: return in.failures;
    case PlanQuantity::time: return in.time;
    case PlanQuantity::required_time: return in.required_time;
    case PlanQuantity::shape: return in.shape;
    case PlanQuantity::mtbf: return in.mtbf;
    }
    return in.mtbf;
}

// solve_plan walks this list to reject quantities foreign to a form and to check the given ones,
// so a quantity absent from it would skip both. Its order decides which bad value is reported
// first.
constexpr PlanQuantity every_quantity[] = {PlanQuantity::reliability, PlanQuantity::confidence,
                                           PlanQuantity::units,       PlanQuantity::failures,
                                           PlanQuantity::time,        PlanQuantity::required_time,
                                           PlanQuantity::shape,       PlanQuantity::mtbf};

// The count is how many quantities were left out, or 0 when the complaint is about one the form
// does not have. NaN fills the number of an entry that carries only a name.
[[noreturn]] void unknowns(const std::string& message, int count, PlanQuantity q)
{
    throw InvalidArgument(message, Reason{ErrorCode::plan_unknowns,
                                          {{"unknowns", static_cast<double>(count), ""},
                                           {"quantity", nan_value, name_of(q)}}});
}

void check_confidence(double c)
{
    // Written as a negated range so that NaN is refused too. Both ends are excluded: at 1 the
    // quantile is infinite, at 0 it is 0.
    if (!(c > 0 && c < 1))
        throw InvalidArgument("the confidence must lie strictly between 0 and 1 (got " + text(c) + ")",
                              Reason{ErrorCode::level_out_of_range, {{"level", c, ""}}});
}

void check_reliability(double r)
{
    if (!(r > 0 && r < 1))
        throw InvalidArgument("the reliability must lie strictly between 0 and 1 (got " + text(r) +
                                  "): a reliability of 1 cannot be shown by a finite test, and one of 0 "
                                  "needs none",
                              Reason{ErrorCode::reliability_out_of_range, {{"value", r, ""}}});
}

[[noreturn]] void out_of_range(PlanQuantity q, double v, const std::string& rule)
{
    throw InvalidArgument(std::string("the ") + name_of(q) + " must be " + rule + " (got " + text(v) + ")",
                          Reason{ErrorCode::option_out_of_range, {{"option", nan_value, name_of(q)}, {"value", v, ""}}});
}

void check_positive(PlanQuantity q, double v)
{
    if (!(std::isfinite(v) && v > 0))
        out_of_range(q, v, "a finite number above 0");
}

void check_units(double n)
{
    // Above 2^53 neighbouring whole numbers share a double, so the search by steps of one unit
    // would lose its meaning.
    if (!(n >= 1 && n <= largest_count && std::floor(n) == n))
        out_of_range(PlanQuantity::units, n, "a whole number of at least 1");
}

void check_failures(double r)
{
    // The upper limit is strict here, so that r + 1, which the solvers form, is still exact.
    if (!(r >= 0 && r < largest_count && std::floor(r) == r))
        out_of_range(PlanQuantity::failures, r, "a whole number of at least 0");
}

void check_given(PlanQuantity q, double v)
{
    switch (q) {
    case PlanQuantity::reliability: check_reliability(v); return;
    case PlanQuantity::confidence: check_confidence(v); return;
    case PlanQuantity::units: check_units(v); return;
    case PlanQuantity::failures: check_failures(v); return;
    case PlanQuantity::time:
    case PlanQuantity::required_time:
    case PlanQuantity::shape:
    case PlanQuantity::mtbf: check_positive(q, v); return;
    }
}

[[noreturn]] void failures_exceed(double r, double n, const char* rule)
{
    throw InvalidData(text(r) + " failures among " + text(n) + " units: " + rule,
                      Reason{ErrorCode::failures_exceed_units, {{"failures", r, ""}, {"units", n, ""}}});
}

// Returns v unchanged so that it can wrap an expression in place; an overflow or NaN becomes
// NotEstimable under the name of the quantity solved for.
double finite(double v, PlanQuantity q)
{
    if (!std::isfinite(v))
        throw NotEstimable(std::string("solving this plan for the ") + name_of(q) +
                               " gives a value beyond the range of a double",
                           Reason{ErrorCode::not_finite, {{"quantity", nan_value, name_of(q)}}});
    return v;
}

// chi2(C; 2a) / 2, the quantile at C of the gamma distribution of shape a
// (a = r + 1 for r failures); for a = 1 the exponential's -ln(1 - C).
double half_chi2(double c, double a)
{
    // With no failures the quantile has a closed form, and log1p keeps its digits for small c. For
    // c = 0.9 it gives 2.3026.
    if (a == 1)
        return -std::log1p(-c);
    return boost::math::gamma_p_inv(a, c, in_double());
}

// P(chi2(2a) <= 2x), the confidence a plan with the gamma quantity x shows.
double chi2_confidence(double a, double x)
{
    // The inverse of half_chi2: x = 2.3026 with a = 1 gives back 0.9. expm1 keeps the digits when
    // x is small.
    if (a == 1)
        return -std::expm1(-x);
    return boost::math::gamma_p(a, x, in_double());
}

// The smallest whole n >= 1 at which shows(n) holds, shows rising with n,
// searched by doubling and halving; NotEstimable beyond 2^53.
template <class Shows>
double smallest_whole(double start, Shows shows)
{
    // The negated comparison also stops a NaN start.
    if (!(start <= largest_count))
        throw NotEstimable("the units of this plan (" + text(start) + ") are beyond 2^53",
                           Reason{ErrorCode::not_finite, {{"quantity", nan_value, "units"}}});
    // A start of 21.85 sets lo = hi = 21. If 21 fails, hi doubles to 42, and halving then tries
    // 31, 26, 23 and 22. A start below 1 gives lo = 0 and hi = 1, so the answer is at least 1.
    double lo = std::floor(start), hi = std::max(lo, 1.0);
    // lo fails (or is below 1), hi is to be found.
    while (!shows(hi)) {
        lo = hi;
        hi = hi * 2;
        if (hi > largest_count)
            throw NotEstimable("the units of this plan are beyond 2^53",
                               Reason{ErrorCode::not_finite, {{"quantity", nan_value, "units"}}});
    }
    // When the first hi already holds, the start was no lower bound, and the search goes back to
    // the whole range above 0. A start that is too high therefore costs steps but does not change
    // the result.
    if (lo >= hi || shows(lo))
        lo = 0;
    // shows(hi), not shows(lo) (or lo = 0 below every n).
    while (hi - lo > 1) {
        double mid = std::floor(lo + (hi - lo) / 2);
        if (shows(mid))
            hi = mid;
        else
            lo = mid;
    }
    return hi;
}

// ---- The forms --------------------------------------------------------------

void zero_failure(TestPlan& p)
{
    // The relation is 1 - R^n = C. When the reliability is the unknown this logarithm is NaN, and
    // that case does not read it.
    const double log_r = std::log(p.reliability);
    switch (p.solved) {
    case PlanQuantity::units: {
        // For R = 0.9 and C = 0.9 the unrounded count is 21.85; 21 units show 0.891 and 22 show
        // 0.902, so units is 22. The whole count is found by testing the confidence itself rather
        // than rounding the quotient up, so it agrees with the achieved confidence below.
        p.exact = finite(std::log1p(-p.confidence) / log_r, PlanQuantity::units);
        p.units = smallest_whole(p.exact, [&](double n) { return -std::expm1(n * log_r) >= p.confidence; });
        p.achieved_confidence = -std::expm1(p.units * log_r);
        return;
    }
    case PlanQuantity::reliability:
        p.reliability = p.exact = std::exp(std::log1p(-p.confidence) / p.units);
        break;
    case PlanQuantity::confidence: p.confidence = p.exact = -std::expm1(p.units * log_r); break;
    default: break;
    }
    // Nothing was rounded in these cases, so the plan achieves just the confidence it states. The
    // units case returns earlier because its rounding up adds some.
    p.achieved_confidence = p.confidence;
}

void weibayes(TestPlan& p)
{
    // As many failures as units is allowed. When the units are the unknown, p.units is still NaN,
    // and the rule is kept after the search instead.
    if (p.failures > p.units && p.solved != PlanQuantity::units)
        failures_exceed(p.failures, p.units, "a unit fails once");
    const double a = p.failures + 1;
    // The plan's relation is n x = q with x = (t / t_req)^beta (-ln R) and
    // q = chi2(C; 2r + 2) / 2.
    auto ratio_power = [&] { return std::pow(p.time / p.required_time, p.shape); };
    switch (p.solved) {
    case PlanQuantity::units: {
        // Each unit contributes x. Twice the required time with shape 2 and R = 0.9 gives x = 4 *
        // 0.10536 = 0.4214; at C = 0.9 without failures, 2.3026 / 0.4214 = 5.46, so 6 units are
        // needed and show 0.920.
        const double x = ratio_power() * -std::log(p.reliability);
        p.exact = finite(half_chi2(p.confidence, a) / x, PlanQuantity::units);
        p.units = smallest_whole(p.exact, [&](double n) { return chi2_confidence(a, n * x) >= p.confidence; });
        // Long test times can satisfy the relation with fewer units than the failures allowed, so
        // the count is raised to hold them. The achieved confidence is taken after this, as it
        // depends on the final count.
        p.units = std::max(p.units, p.failures);
        p.achieved_confidence = chi2_confidence(a, p.units * x);
        return;
    }
    case PlanQuantity::time:
        // The relation solved for t. With 5 units, shape 2, R = 0.9, C = 0.9 and no failures, the
        // ratio is 2.3026 / 0.5268 = 4.37, so each unit runs 2.09 times the required time.
        p.time = p.exact = finite(
            p.required_time * std::pow(half_chi2(p.confidence, a) / (p.units * -std::log(p.reliability)), 1 / p.shape),
            PlanQuantity::time);
        break;
    case PlanQuantity::required_time:
        // The same ratio as for the time, turned upside down, since the required time divides
        // where the test time multiplies.
        p.required_time = p.exact = finite(
            p.time * std::pow(p.units * -std::log(p.reliability) / half_chi2(p.confidence, a), 1 / p.shape),
            PlanQuantity::required_time);
        break;
    case PlanQuantity::reliability:
        p.reliability = p.exact = std::exp(-half_chi2(p.confidence, a) / (p.units * ratio_power()));
        break;
    case PlanQuantity::confidence:
        p.confidence = p.exact = chi2_confidence(a, p.units * ratio_power() * -std::log(p.reliability));
        break;
    default: break;
    }
    p.achieved_confidence = p.confidence;
}

// P(at most r of n units fail) when each survives with probability R: the
// regularised incomplete beta I_R(n - r, r + 1).
double at_most(double r, double n, double reliability)
{
    // Needs r < n, because the first parameter of the beta must be positive; the callers see to
    // that. With r = 0 it reduces to R^n, so 22 units at 0.9 give 0.0985.
    return boost::math::ibeta(n - r, r + 1, reliability, in_double());
}

void binomial(TestPlan& p)
{
    const double alpha = 1 - p.confidence; // exact for the confidences of ordinary use
    switch (p.solved) {
    case PlanQuantity::units: {
        const double r = p.failures;
        // The test n > r comes first and short-circuits, so that at_most is not called with n - r
        // at or below 0.
        auto shows = [&](double n) { return n > r && at_most(r, n, p.reliability) <= alpha; };
        // The success run's n is a lower bound for any r.
        const double start = std::max(r + 1, std::floor(std::log1p(-p.confidence) / std::log(p.reliability)));
        // For R = 0.9, C = 0.9 and one failure the start is 21, which fails; 42 holds, and halving
        // ends at 38, where the probability is 0.095 against 0.104 at 37.
        p.units = smallest_whole(start, shows);
        // The relation in a continuous n, for the unrounded figure.
        const double hi = p.units - r;
        // The unknown is a = n - r. At hi the plan shows the confidence, and one unit lower it
        // does not, so the root lies between them.
        double lo = std::max(hi - 1, 0.0);
        auto f = [&](double a) { return boost::math::ibeta(a, r + 1, p.reliability, in_double()) - alpha; };
        if (lo == 0) {
            // With hi = 1 the lower end would be a = 0, where the beta is undefined. Halving looks
            // for a positive end at which f is above 0, since the root finder needs a change of
            // sign; the limit of 1e-300 ends the loop.
            lo = hi / 2;
            while (f(lo) <= 0 && lo > 1e-300)
                lo /= 2;
        }
        std::uintmax_t iterations = 200;
        const auto bracket = boost::math::tools::toms748_solve(
            f, lo, hi, boost::math::tools::eps_tolerance<double>(52), iterations, in_double());
        p.exact = r + (bracket.first + bracket.second) / 2;
        p.achieved_confidence = 1 - at_most(r, p.units, p.reliability);
        return;
    }
    case PlanQuantity::failures: {
        const double n = p.units;
        // No failure is the most favourable outcome, so if it falls short no count will do.
        // Passing this test also makes lo = 0 a valid lower end for the search below.
        if (at_most(0, n, p.reliability) > alpha)
            throw InvalidArgument(text(n) + " units cannot show a reliability of " + text(p.reliability) +
                                      " at confidence " + text(p.confidence) + " even with no failure (" +
                                      text(std::ceil(std::log1p(-p.confidence) / std::log(p.reliability))) +
                                      " units are needed)",
                                  Reason{ErrorCode::plan_unreachable, {{"quantity", nan_value, "failures"}}});
        // The largest r < n with at_most(r) <= alpha: at_most rises with r.
        double lo = 0, hi = n; // lo meets it; hi = n does not (all may fail)
        // With 38 units, R = 0.9 and C = 0.9, the middles 19, 9, 4 and 2 are too many and 1 holds,
        // so one failure is allowed. mid stays below n, as at_most requires.
        while (hi - lo > 1) {
            double mid = std::floor(lo + (hi - lo) / 2);
            if (at_most(mid, n, p.reliability) <= alpha)
                lo = mid;
            else
                hi = mid;
        }
        p.failures = p.exact = lo;
        p.achieved_confidence = 1 - at_most(lo, n, p.reliability);
        return;
    }
    default: break;
    }
    // Only the reliability and the confidence are still to be solved here, and both need n - r
    // above 0.
    if (p.failures >= p.units)
        failures_exceed(p.failures, p.units, "at least one unit must survive");
    // The reliability is the R at which at most r failures have probability alpha. The confidence
    // is read from the complement directly, which avoids subtracting from 1: 38 units, one failure
    // and R = 0.9 give 0.905.
    if (p.solved == PlanQuantity::reliability)
        p.reliability = p.exact =
            boost::math::ibeta_inv(p.units - p.failures, p.failures + 1, alpha, in_double());
    else
        p.confidence = p.exact = boost::math::ibetac(p.units - p.failures, p.failures + 1, p.reliability, in_double());
    p.achieved_confidence = p.confidence;
}

void exponential(TestPlan& p)
{
    double a = p.failures + 1;
    if (p.failure_truncated) {
        // Without failures the shape a would be 0. As failures default to 0, a failure-truncated
        // plan has to state them.
        if (p.failures < 1)
            out_of_range(PlanQuantity::failures, p.failures, "at least 1 in a test that stops at a failure");
        // A test that ends at its last failure uses shape r, where one that ends at a set time
        // uses r + 1.
        a = p.failures;
    }
    switch (p.solved) {
    case PlanQuantity::time:
        // For an MTBF of 1000, C = 0.9 and no failures the time is 2302.6. The next case divides
        // by the same quantile to go back.
        p.time = p.exact = finite(p.mtbf * half_chi2(p.confidence, a), PlanQuantity::time);
        break;
    case PlanQuantity::mtbf: p.mtbf = p.exact = finite(p.time / half_chi2(p.confidence, a), PlanQuantity::mtbf); break;
    case PlanQuantity::confidence: p.confidence = p.exact = chi2_confidence(a, p.time / p.mtbf); break;
    default: break;
    }
    p.achieved_confidence = p.confidence;
}

} // namespace

const char* name_of(PlanKind kind)
{
    switch (kind) {
    case PlanKind::zero_failure: return "zero-failure";
    case PlanKind::weibayes: return "weibayes";
    case PlanKind::binomial: return "binomial";
    case PlanKind::exponential: return "exponential";
    }
    return "unknown";
}

PlanKind plan_kind_from_name(const std::string& name)
{
    // Names are matched exactly, case included, against name_of, so both directions agree. A kind
    // has to be in this list to be found by name.
    for (PlanKind k : {PlanKind::zero_failure, PlanKind::weibayes, PlanKind::binomial, PlanKind::exponential})
        if (name == name_of(k))
            return k;
    throw InvalidArgument("unknown test plan \"" + name + "\" (known: zero-failure, weibayes, binomial, exponential)",
                          Reason{ErrorCode::unknown_name,
                                 {{"name", nan_value, name}, {"known", nan_value, "zero-failure, weibayes, binomial, exponential"}}});
}

const char* name_of(PlanQuantity quantity)
{
    switch (quantity) {
    case PlanQuantity::reliability: return "reliability";
    case PlanQuantity::confidence: return "confidence";
    case PlanQuantity::units: return "units";
    case PlanQuantity::failures: return "failures";
    case PlanQuantity::time: return "time";
    case PlanQuantity::required_time: return "required_time";
    case PlanQuantity::shape: return "shape";
    case PlanQuantity::mtbf: return "mtbf";
    }
    return "unknown";
}

TestPlan solve_plan(PlanKind kind, const PlanInput& input)
{
    return detail::guarded("the test plan", [&] {
        const std::vector<FormQuantities> form = quantities_of(kind);
        auto in_form = [&](PlanQuantity q) {
            for (const FormQuantities& f : form)
                if (f.quantity == q)
                    return true;
            return false;
        };
        // Foreign quantities are refused before the missing ones are counted, so a stray value is
        // reported as such instead of being ignored.
        for (PlanQuantity q : every_quantity)
            if (slot(input, q) && !in_form(q))
                unknowns(std::string("a ") + name_of(kind) + " plan has no " + name_of(q), 0, q);

        // The failures default to 0 unless they are the binomial plan's unknown.
        PlanInput in = input;
        // `unknown` ends as the last quantity left out, and names the one to solve for only once
        // `missing` is 1.
        int missing = 0;
        PlanQuantity unknown = PlanQuantity::units;
        for (const FormQuantities& f : form) {
            if (slot(in, f.quantity))
                continue;
            ++missing;
            unknown = f.quantity;
        }
        // A Weibayes plan without units and failures counts 2 missing. Failures become 0, one
        // remains, and the rescan moves the unknown from failures to units. A binomial plan
        // lacking only its failures keeps them as the unknown. If everything else was given, the
        // count drops to 0 and is refused below.
        if (in_form(PlanQuantity::failures) && !in.failures && !(kind == PlanKind::binomial && missing == 1)) {
            in.failures = 0;
            --missing;
            if (unknown == PlanQuantity::failures)
                for (const FormQuantities& f : form)
                    if (!slot(in, f.quantity))
                        unknown = f.quantity;
        }
        std::string names;
        for (const FormQuantities& f : form)
            if (f.solvable)
                names += (names.empty() ? "" : ", ") + std::string(name_of(f.quantity));
        if (missing != 1)
            unknowns(std::string("a ") + name_of(kind) + " plan solves for exactly one quantity left out (one of " +
                         names + "); " + std::to_string(missing) + " were left out",
                     missing, unknown);
        // In practice this catches a Weibayes plan without its shape, because failures have been
        // filled in by now.
        for (const FormQuantities& f : form)
            if (f.quantity == unknown && !f.solvable)
                unknowns(std::string("a ") + name_of(kind) + " plan cannot be solved for the " + name_of(unknown) +
                             " (it solves for one of " + names + ")",
                         1, unknown);
        // Reads `in`, not `input`, so the defaulted failures are checked as well.
        for (PlanQuantity q : every_quantity)
            if (slot(in, q))
                check_given(q, *slot(in, q));

        TestPlan p;
        p.kind = kind;
        p.solved = unknown;
        p.failure_truncated = kind == PlanKind::exponential && input.failure_truncated;
        // NaN marks what was not given, so a solver that read it by mistake would give NaN rather
        // than a plausible number. Quantities the form does not have stay NaN in the result.
        auto value = [&](PlanQuantity q) {
            const std::optional<double>& v = slot(in, q);
            return v ? *v : nan_value;
        };
        p.reliability = value(PlanQuantity::reliability);
        p.confidence = value(PlanQuantity::confidence);
        p.units = value(PlanQuantity::units);
        p.failures = value(PlanQuantity::failures);
        p.time = value(PlanQuantity::time);
        p.required_time = value(PlanQuantity::required_time);
        p.shape = value(PlanQuantity::shape);
        p.mtbf = value(PlanQuantity::mtbf);
        switch (kind) {
        case PlanKind::zero_failure: zero_failure(p); break;
        case PlanKind::weibayes: weibayes(p); break;
        case PlanKind::binomial: binomial(p); break;
        case PlanKind::exponential: exponential(p); break;
        }
        return p;
    });
}

WeibayesBound weibayes_bound(const std::vector<double>& times, double failures, double shape, double confidence,
                             std::optional<double> required_time)
{
    return detail::guarded("the Weibayes bound", [&] {
        check_confidence(confidence);
        check_positive(PlanQuantity::shape, shape);
        check_failures(failures);
        if (required_time)
            check_positive(PlanQuantity::required_time, *required_time);
        if (times.empty())
            throw InvalidData("no times on test were given", Reason{ErrorCode::empty_data, {}});
        // The sum of t_i^beta with the largest time factored out, so that
        // times of any size keep their powers in range.
        double largest = 0;
        // The message counts the times from 1, while the index in the reason counts from 0.
        for (std::size_t i = 0; i < times.size(); ++i) {
            if (!(std::isfinite(times[i]) && times[i] > 0))
                throw InvalidData("time on test " + std::to_string(i + 1) + " is " + text(times[i]) +
                                      ": each must be a finite number above 0",
                                  Reason{ErrorCode::invalid_observation, {{"index", static_cast<double>(i), ""}}});
            largest = std::max(largest, times[i]);
        }
        if (failures > static_cast<double>(times.size()))
            failures_exceed(failures, static_cast<double>(times.size()), "a unit fails once");
        // Each term is at most 1 and the largest time gives exactly 1, so the sum lies between 1
        // and the number of times. Squaring 1e200 directly would overflow.
        double sum = 0;
        for (double t : times)
            sum += std::pow(t / largest, shape);
        // Times 100 and 200 with shape 2 give a sum of 0.25 + 1 = 1.25. At confidence 0.9 without
        // failures, eta_lower is 200 * sqrt(1.25 / 2.3026) = 147.4.
        WeibayesBound b;
        b.failures = failures;
        b.shape = shape;
        b.confidence = confidence;
        // eta_L = largest (sum / q)^(1/beta) with q = chi2(C; 2r + 2) / 2.
        b.eta_lower = finite(largest * std::pow(sum / half_chi2(confidence, failures + 1), 1 / shape),
                             PlanQuantity::time);
        // Puts the factored-out power back: 40000 * 1.25 = 50000 in that example. The bound does
        // not use it, so its size does not limit eta_lower.
        b.sum_power = std::pow(largest, shape) * sum;
        // The Weibull reliability at the required time, with eta at its lower bound: a required
        // time of 100 gives exp(-0.4605) = 0.631. Without a required time it is NaN.
        b.reliability = required_time ? std::exp(-std::pow(*required_time / b.eta_lower, shape)) : nan_value;
        return b;
    });
}

} // namespace dravik3
