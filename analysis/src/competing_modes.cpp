// Competing failure modes known per unit: the data with a mode per failure,
// each mode's data set (the other modes' failures as suspensions at the
// lowest time the unit is known to have lived), the fits of the modes, and
// the system of the modes in series: its unreliability 1 - prod S_i(t), its
// Fisher bounds on ln H (H = sum H_i, the cumulative hazards, whose
// variances add because the modes are fitted to separate likelihoods), and
// its B lives, where the curve and its bounds cross the B life's
// unreliability.
#include "dravik3/competing.h"

#include "entry_guard.h"
#include "fit_internal.h"
#include "option_checks.h"

#include <boost/math/tools/roots.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace dravik3 {

namespace {

// Stores failures tagged with their mode, fits each mode on its own and joins the fits as a series
// system. CompetingData keeps mode_ in step with the observations of data_, each entry an index
// into names_ or no_mode for a suspension. fit_all() fits the set that mode_data() builds for each
// mode, then a System sums the modes' cumulative hazards to find the B lives and their bounds.
// Later curves, probabilities and quantiles build a new System from the stored fits, and the root
// searches compare values of ln H.
constexpr std::size_t no_mode = static_cast<std::size_t>(-1);
// mode_of() returns a reference, so a suspension needs a lasting empty string to refer to.
const std::string no_mode_name;

[[noreturn]] void refuse_mode_name(const char* what)
{
    throw InvalidData(std::string(what), Reason{ErrorCode::invalid_observation, {}});
}

} // namespace

// ---- The data --------------------------------------------------------------

std::size_t CompetingData::index_of(const std::string& mode)
{
    if (mode.empty())
        refuse_mode_name("a failure needs the name of its failure mode (an empty name is a suspension's)");
    // Names stay in the order they were first seen, because mode_ refers to them by position.
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (names_[i] == mode)
            return i;
    // One past the last index means a new name; add_with_mode() appends it only if an observation
    // is stored.
    return names_.size();
}

namespace {

// Keeps modes as long as the list of observations in data. An index equal to names.size() asks for
// name to be appended.
template <class Add>
void add_with_mode(LifeData& data, std::vector<std::string>& names, std::vector<std::size_t>& modes,
                   std::size_t index, const std::string& name, Add&& add)
{
    const std::size_t before = data.observations().size();
    // Room is taken before add() runs, so a failure to grow this vector happens while data is
    // still unchanged.
    modes.reserve(modes.size() + 1);
    if (index == names.size())
        names.reserve(names.size() + 1);
    add(); // checks the observation; throws leaving everything as it was
    // When add() stores no observation, neither the name nor an index is recorded, so a name
    // without observations does not become a mode.
    if (data.observations().size() == before)
        return;
    if (index == names.size())
        names.push_back(name); // room reserved: cannot throw
    modes.push_back(index);
}

} // namespace

void CompetingData::add_failure(const std::string& mode, double time, std::int64_t count)
{
    const std::size_t i = index_of(mode);
    add_with_mode(data_, names_, mode_, i, mode, [&] { data_.add_failure(time, count); });
}

void CompetingData::add_suspension(double time, std::int64_t count)
{
    // The same order as in add_with_mode(): reserve, add, and tag the entry only if one was
    // stored.
    const std::size_t before = data_.observations().size();
    mode_.reserve(mode_.size() + 1);
    data_.add_suspension(time, count);
    if (data_.observations().size() != before)
        mode_.push_back(no_mode);
}

void CompetingData::add_left_censored(const std::string& mode, double upper, std::int64_t count)
{
    const std::size_t i = index_of(mode);
    add_with_mode(data_, names_, mode_, i, mode, [&] { data_.add_left_censored(upper, count); });
}

void CompetingData::add_interval(const std::string& mode, double lower, double upper, std::int64_t count)
{
    // An interval open to infinity is a suspension, and tagging it with a mode would make
    // failures() count its units as failed.
    if (upper == std::numeric_limits<double>::infinity())
        refuse_mode_name("a suspension (an interval without an upper end) has no failure mode: add it as a "
                         "suspension");
    const std::size_t i = index_of(mode);
    add_with_mode(data_, names_, mode_, i, mode, [&] { data_.add_interval(lower, upper, count); });
}

void CompetingData::reserve(std::size_t observations)
{
    data_.reserve(observations);
    mode_.reserve(observations);
}

const std::string& CompetingData::mode_of(std::size_t observation) const
{
    // at() throws std::out_of_range for an index past the data. The reference returned for a
    // failure points into names_, so adding a new mode may invalidate it.
    const std::size_t m = mode_.at(observation);
    return m == no_mode ? no_mode_name : names_[m];
}

std::vector<std::string> CompetingData::modes() const
{
    // A copy is sorted, because reordering names_ itself would make the indexes in mode_ point to
    // the wrong names.
    std::vector<std::string> sorted = names_;
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

std::int64_t CompetingData::failures(const std::string& mode) const
{
    // Counts units, not entries: two entries of 3 and 4 units give 7. An unknown mode gives 0
    // here, whereas mode_data() throws for it.
    std::int64_t n = 0;
    const std::vector<Observation>& obs = data_.observations();
    for (std::size_t i = 0; i < obs.size(); ++i)
        if (mode_[i] != no_mode && names_[mode_[i]] == mode)
            n += obs[i].count;
    return n;
}

LifeData CompetingData::mode_data(const std::string& mode) const
{
    return detail::guarded("the data set of a failure mode", [&] {
        const auto found = std::find(names_.begin(), names_.end(), mode);
        if (found == names_.end()) {
            std::string known;
            for (const std::string& m : modes())
                known += (known.empty() ? "" : ", ") + m;
            throw InvalidArgument("'" + mode + "' is not a failure mode of the data (their modes: " + known + ")",
                                  Reason{ErrorCode::unknown_name, {{"name", std::nan(""), mode},
                                                                   {"known", std::nan(""), known}}});
        }
        const auto index = static_cast<std::size_t>(found - names_.begin());
        const std::vector<Observation>& obs = data_.observations();
        // Seen from mode A, a failure of B at 500 becomes a suspension at 500, one of B between
        // 300 and 400 a suspension at 300, and one of B somewhere before 200 a suspension at 0.
        LifeData out;
        out.reserve(obs.size());
        for (std::size_t i = 0; i < obs.size(); ++i) {
            const Observation& o = obs[i];
            // Suspensions carry no_mode and so never match here. The mode's own failures are
            // passed on by their two ends, whatever their censoring.
            if (mode_[i] == index) {
                out.add_interval(o.lower, o.upper, o.count);
                continue;
            }
            // A suspension stays one; another mode's failure is a unit alive
            // at least to its lower end (0 for a left-censored one).
            out.add_suspension(o.censoring == Censoring::left ? 0.0 : o.lower, o.count);
        }
        return out;
    });
}

// ---- The system -------------------------------------------------------------

namespace detail {
namespace {

// One mode's distribution with what its Fisher variance needs.
struct ModeCurve {
    FitCdf cdf;
    bool with_variance = false;
    Core core;
    Covariance cov;

    // A general model's coordinates at its estimate and their covariance.
    Coordinates u{};
    // Only the first k rows and columns are filled, k being the general model's number of
    // coordinates.
    double v[FitCovariance::max_coordinates][FitCovariance::max_coordinates] = {};

    explicit ModeCurve(const Fit& f, bool variance) : cdf(f)
    {
        // with_variance then stays false and hazard() reports a variance of 0. fit_all() switches
        // the system's bounds off when a mode has no covariance, so that 0 is not taken for a
        // perfectly known mode.
        if (!variance || !f.covariance.available)
            return;
        // A general model brings its own coordinates and gradient, so core and cov stay unfilled
        // for it.
        if (cdf.general != nullptr) {
            with_variance = true;
            const int k = cdf.general->k();
            std::copy(f.covariance.theta, f.covariance.theta + k, u.data());
            for (int i = 0; i < k; ++i)
                for (int j = 0; j < k; ++j)
                    v[i][j] = f.covariance.v[i][j];
            return;
        }
        with_variance = true;
        core.model = f.model;
        core.info = terms_of(f.model);
        // The estimate and covariance belong to times scaled by a power of two; hazard() has to
        // scale t by the same exponent before using them.
        core.exponent = f.covariance.time_exponent;
        std::copy(f.covariance.theta, f.covariance.theta + 3, core.th);
        core.free = f.covariance.free;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                cov.v[i][j] = f.covariance.v[i][j];
    }

    double general_hazard(double t, double* var) const;

    // The cumulative hazard -ln S(t), and into var its Fisher variance.
    double hazard(double t, double* var) const
    {
        // Set first, so that every early return below leaves a defined variance.
        if (var != nullptr)
            *var = 0;
        if (cdf.general != nullptr)
            return general_hazard(t, var);
        // Nothing fails up to the location, and the logarithm below needs a positive argument.
        if (cdf.log_time && !(t > cdf.loc))
            return 0;
        const double z = cdf.log_time ? (std::log(t - cdf.loc) - cdf.mu) / cdf.sigma : (t - cdf.mu) / cdf.sigma;
        // F and S are computed separately because one cannot always be recovered from the other:
        // at F = 1e-20, S rounds to 1 and -ln S would be 0, while -log1p(-F) keeps 1e-20.
        const double F = std_cdf(cdf.family, z);
        const double S = std_sf(cdf.family, z);
        // -ln S from whichever of F and S holds its digits.
        const double H = F < 0.5 ? -std::log1p(-F) : -std::log(S);
        // With S at 0 the hazard is infinite and there is no finite derivative, so the variance
        // stays 0 and callers test H for being finite.
        if (var == nullptr || !with_variance || !(S > 0))
            return H;
        Quantity q;
        q.kind = Kind::zvalue;
        q.t = std::ldexp(t, -core.exponent);
        // The standard value is worked out again from the scaled time and core.th, so that the
        // derivative goes with the standard error from the same coordinates.
        const double zc = psi_of(core, q, core.th);
        const double se = se_of(core, cov, q);
        // d H / d z = g(z) / S(z), the standard hazard.
        const double sc = std_sf(cdf.family, zc);
        // The second survival value can underflow to 0 even when the first did not, hence the
        // separate guard against the division.
        const double ratio = sc > 0 ? std_pdf(cdf.family, zc) / sc : 0.0;
        *var = ratio * se * ratio * se;
        return H;
    }
};

// A general model's -ln S(t) from whichever of F and S holds its digits,
// and the variance of it by the delta method: d H / d u = (d F / d u) / S.
double ModeCurve::general_hazard(double t, double* var) const
{
    const GeneralModel& m = *cdf.general;
    // Before any life has passed the hazard is 0; hazard() has already set the variance to 0.
    if (!(t > 0))
        return 0;
    const double F = m.cdf(cdf.u.data(), t);
    const double S = m.sf(cdf.u.data(), t);
    const double H = F < 0.5 ? -std::log1p(-F) : -std::log(S);
    if (var == nullptr || !with_variance)
        return H;
    double g[FitCovariance::max_coordinates] = {};
    m.cdf_gradient(u.data(), t, g);
    // Taken at u, the point where the gradient is evaluated, not at the coordinates held in cdf.
    const double s_at = m.sf(u.data(), t);
    if (!(s_at > 0))
        return H;
    // Each gradient factor is divided by S in turn, because S squared could underflow: S = 1e-200
    // is a valid double, its square is not. Rounding may leave the sum slightly below 0, so it is
    // cut off there for the square root taken later.
    double sum = 0;
    for (int i = 0; i < m.k(); ++i)
        for (int j = 0; j < m.k(); ++j)
            sum += g[i] / s_at * v[i][j] * g[j] / s_at;
    *var = std::max(sum, 0.0);
    return H;
}

// The modes in series, any of which ends the unit's life. Hazards of 0.1 and 0.2 at a time add to
// 0.3, an unreliability of 1 - exp(-0.3) = 0.259. all_log_time tells fit_all() whether an open
// lower bound ends at 0 or at minus infinity.
struct System {
    std::vector<ModeCurve> modes;
    bool all_log_time = true;

    System(const CompetingFit& f, bool variance)
    {
        modes.reserve(f.modes.size());
        for (const ModeFit& m : f.modes) {
            modes.emplace_back(m.fit, variance);
            all_log_time = all_log_time && modes.back().cdf.log_time;
        }
    }

    double hazard(double t, double* var) const
    {
        double H = 0, v = 0;
        for (const ModeCurve& m : modes) {
            // Each mode's variance is asked for only when the caller wants the total, which spares
            // the gradient work during quantile searches.
            double vi = 0;
            H += m.hazard(t, var != nullptr ? &vi : nullptr);
            v += vi;
        }
        if (var != nullptr)
            *var = v;
        return H;
    }
};

double unreliability_of(double H)
{
    // expm1 keeps small hazards: for H = 1e-20, 1 - exp(-H) would round to 0.
    return -std::expm1(-H);
}

// ln H moved by k standard errors (k < 0 for the lower bound).
double moved_log_hazard(double H, double var, double k)
{
    // The standard error of ln H is that of H divided by H, so H must be positive and finite,
    // which both callers check. With H = 0.5, var = 0.01 and k = 2, ln H rises by 0.4 and H
    // becomes about 0.746.
    return std::log(H) + k * std::sqrt(var) / H;
}

double system_quantile(const CompetingFit& fit, const System& sys, double p)
{
    // F(t) >= F_i(t) for each mode and F(t) <= sum F_i(t): the root lies
    // between the first of the modes' quantiles at p / k and at p.
    const double k = static_cast<double>(fit.modes.size());
    // For two modes and p = 0.1, lo is the earliest 5% time of a mode and hi the earliest 10%
    // time. At lo the system has failed with at most 0.1, at hi with at least 0.1.
    double lo = inf, hi = inf;
    for (const ModeFit& m : fit.modes) {
        lo = std::min(lo, m.fit.quantile(p / k));
        hi = std::min(hi, m.fit.quantile(p));
    }
    // The logarithm of the cumulative hazard that belongs to p: for p = 0.1, H is 0.10536 and the
    // target about -2.2504.
    const double target = std::log(-std::log1p(-p));
    auto f = [&](double t) { return std::log(sys.hazard(t, nullptr)) - target; };
    const double flo = f(lo);
    // With a single mode lo and hi are the same time, and rounding decides the sign there. An end
    // already on the wrong side of the root is itself the answer, and the solver must not be given
    // a bracket without a sign change.
    if (!(flo < 0))
        return lo;
    const double fhi = f(hi);
    if (!(fhi > 0))
        return hi;
    std::uintmax_t iterations = 200;
    auto r = boost::math::tools::toms748_solve(f, lo, hi, flo, fhi, boost::math::tools::eps_tolerance<double>(50),
                                               iterations);
    // The solver returns a bracket; its middle is taken in a form that does not overflow when both
    // ends are huge.
    return r.first + (r.second - r.first) / 2;
}

// The time at which ln H + k se / H (the bound curve) meets ln H_p: found
// between system quantiles at p moved towards 0 (k > 0, the lower bound on
// the time) or towards 1 (k < 0, the upper bound).
double bound_crossing(const CompetingFit& fit, const System& sys, double p, double t_hat, double k,
                      const std::string& name)
{
    const double target = std::log(-std::log1p(-p));
    auto f = [&](double t) {
        double var = 0;
        const double H = sys.hazard(t, &var);
        // Zero and infinite hazards become signed infinities, so the sign tests below still work
        // without moved_log_hazard() dividing by 0.
        if (!(H > 0))
            return -inf;
        if (!std::isfinite(H))
            return inf;
        return moved_log_hazard(H, var, k) - target;
    };
    double near = t_hat;
    double f_near = f(near);
    // At t_hat ln H already meets the target apart from rounding, so f there is about k se / H and
    // normally has the sign of k. Exactly 0 means the bound falls on the estimate.
    if (f_near == 0)
        return near;
    // A positive k raises the curve, which then reaches p earlier, so the search goes down in
    // time.
    const bool down = k > 0;
    double q = p;
    for (int step = 0; step < 64; ++step) {
        // From p = 0.1 the search tries 0.05, 0.025 and so on downwards, or 0.55, 0.775 and so on
        // upwards.
        q = down ? q / 2 : 1 - (1 - q) / 2;
        // Going up, q rounds to 1 before the 64 steps are used, and system_quantile() needs a
        // probability strictly inside (0, 1).
        if (!(q > 0 && q < 1) || (!down && q == 1))
            break;
        const double far = system_quantile(fit, sys, q);
        const double f_far = f(far);
        if (down ? f_far < 0 : f_far > 0) {
            // a is the earlier time with f below 0 and b the later one with f above 0, in either
            // direction of search. The bracket spans only the last step, because near follows far.
            double a = down ? far : near, b = down ? near : far;
            double fa = down ? f_far : f_near, fb = down ? f_near : f_far;
            if (!std::isfinite(fa) || !std::isfinite(fb)) {
                // A bisection to finite values first: the root solver needs them.
                for (int i = 0; i < 200 && (!std::isfinite(fa) || !std::isfinite(fb)); ++i) {
                    const double m = a + (b - a) / 2;
                    const double fm = f(m);
                    // The midpoint replaces the end whose sign it shares, so the root stays
                    // between a and b while infinite values are squeezed out.
                    if (fm < 0) {
                        a = m;
                        fa = fm;
                    } else {
                        b = m;
                        fb = fm;
                    }
                }
            }
            // An exact 0 met at an earlier step is not a change of sign; it became the near end of
            // the next step and is returned here.
            if (fa == 0)
                return a;
            if (fb == 0)
                return b;
            std::uintmax_t iterations = 200;
            auto r = boost::math::tools::toms748_solve(f, a, b, fa, fb,
                                                       boost::math::tools::eps_tolerance<double>(50), iterations);
            return r.first + (r.second - r.first) / 2;
        }
        near = far;
        f_near = f_far;
    }
    // Reached when no step changed the sign. fit_all() recognises this error code and reports an
    // open bound instead of failing.
    throw NotEstimable("the " + std::string(down ? "lower" : "upper") + " Fisher bound on the system's " + name +
                           " does not close: the bound on its curve does not reach the B life's unreliability",
                       Reason{ErrorCode::bound_not_closed, {{"quantity", std::nan(""), name}}});
}

[[noreturn]] void rethrow_for_mode(const Error& e, const std::string& mode)
{
    // The reason is copied so that the mode can be added to its fields, and the error keeps its
    // class, since the C boundary picks the status code by class. An error of neither class tested
    // below leaves as NotEstimable.
    Reason r = e.reason();
    r.fields.push_back({"mode", std::nan(""), mode});
    const std::string message = "failure mode '" + mode + "': " + e.what();
    if (dynamic_cast<const InvalidData*>(&e) != nullptr)
        throw InvalidData(message, r);
    if (dynamic_cast<const InvalidArgument*>(&e) != nullptr)
        throw InvalidArgument(message, r);
    throw NotEstimable(message, r);
}

CompetingFit fit_all(const CompetingData& data, const ModeModels& models, const FitOptions& options)
{
    check_options(options);
    check_known(models.model, "the model of the modes");
    if (options.method == Method::likelihood && options.with_bounds &&
        options.bounds == BoundType::likelihood_ratio)
        throw InvalidArgument("the system of competing modes has Fisher bounds only (likelihood-ratio bounds on its "
                              "curve would need the joint profile of every mode's parameters): ask for Fisher "
                              "bounds",
                              Reason{ErrorCode::option_out_of_range, {{"option", std::nan(""), "bounds"},
                                                                       {"value", 1.0, ""}}});
    const std::vector<std::string> modes = data.modes();
    std::string known;
    for (const std::string& m : modes)
        known += (known.empty() ? "" : ", ") + m;
    // Every name given must be a mode of the data and appear once, so the lookup in the fitting
    // loop finds at most one model per mode.
    for (std::size_t i = 0; i < models.per_mode.size(); ++i) {
        const std::string& name = models.per_mode[i].first;
        check_known(models.per_mode[i].second, "the model of a mode");
        if (std::find(modes.begin(), modes.end(), name) == modes.end())
            throw InvalidArgument("a model is given for '" + name + "', which is not a failure mode of the data " +
                                      "(their modes: " + (known.empty() ? std::string("none") : known) + ")",
                                  Reason{ErrorCode::unknown_name, {{"name", std::nan(""), name},
                                                                   {"known", std::nan(""), known}}});
        for (std::size_t j = 0; j < i; ++j)
            if (models.per_mode[j].first == name)
                throw InvalidArgument("the model of failure mode '" + name + "' is given twice",
                                      Reason{ErrorCode::option_out_of_range, {{"option", std::nan(""), "per_mode"},
                                                                               {"value", std::nan(""), ""}}});
    }
    // Tested before the modes, because an empty data set has no modes either and would otherwise
    // be reported as all suspended.
    if (data.units() == 0)
        throw InvalidData("the data set is empty: there are no units to fit", Reason{ErrorCode::empty_data, {}});
    if (modes.empty())
        throw InvalidData("no unit has failed (every unit is suspended): there is no failure mode to fit",
                          Reason{ErrorCode::all_suspended,
                                 {{"units", static_cast<double>(data.units()), ""}}});
    CompetingFit out;
    out.method = options.method;
    out.units = data.units();
    out.modes.reserve(modes.size());
    // modes() is sorted, so the fits come out in order of name, whatever the order in which the
    // failures were added.
    for (const std::string& m : modes) {
        Model model = models.model;
        for (const auto& [name, chosen] : models.per_mode)
            if (name == m)
                model = chosen;
        ModeFit mf;
        mf.mode = m;
        mf.failures = data.failures(m);
        // Building the mode's data is inside the try as well, so an error from it also names the
        // mode.
        try {
            mf.fit = dravik3::fit(data.mode_data(m), model, options);
        } catch (const Error& e) {
            rethrow_for_mode(e, m);
        }
        // The likelihood of the modes is a product of one factor per mode, so the log-likelihoods
        // and the numbers of estimated parameters add.
        out.loglik += mf.fit.loglik;
        out.estimated += info_of(model).estimated;
        out.modes.push_back(std::move(mf));
    }
    out.has_bounds = options.method == Method::likelihood && options.with_bounds;
    // One mode without a covariance removes the bounds of the whole system, whose variance would
    // lack that mode's share.
    for (const ModeFit& m : out.modes)
        out.has_bounds = out.has_bounds && m.fit.covariance.available;
    if (out.has_bounds) {
        out.level = options.level;
        out.sides = options.sides;
    }
    // Built only after all fits are stored and has_bounds is settled, since it takes both from
    // out.
    const System sys(out, out.has_bounds);
    const BoundSetup setup = setup_of(options);
    for (double b : options.b_percent) {
        Estimate e;
        e.name = b_life_name(b);
        // B10 means p = 0.1.
        const double p = b / 100;
        e.value = system_quantile(out, sys, p);
        if (!std::isfinite(e.value))
            throw NotEstimable("the system's " + e.name + " is beyond the range of a double",
                               Reason{ErrorCode::not_finite, {{"quantity", std::nan(""), e.name}}});
        if (out.has_bounds) {
            e.has_bounds = true;
            // Where a lower bound ends when it is open or not asked for: 0 if every mode works in
            // log time, otherwise minus infinity.
            const double floor = sys.all_log_time ? 0.0 : -inf;
            // A bound whose curve never reaches p is open on that side.
            auto crossing = [&](double z, double open_end) {
                try {
                    return bound_crossing(out, sys, p, e.value, z, e.name);
                } catch (const NotEstimable& error) {
                    // Only a bound that does not close is turned into an open end with a note; any
                    // other error still stops the fit.
                    if (error.code() != ErrorCode::bound_not_closed)
                        throw;
                    out.note += (out.note.empty() ? "" : "; ") + std::string("the ") +
                                (z > 0 ? "lower" : "upper") + " Fisher bound on the system's " + e.name +
                                " is open: the bound on its curve does not reach the B life's unreliability";
                    return open_end;
                }
            };
            // A positive z gives the lower bound on the time and a negative one the upper. With
            // one-sided bounds the other side gets its open end without a search.
            e.bounds.lower = options.sides == Sides::upper ? floor : crossing(setup.z, floor);
            e.bounds.upper = options.sides == Sides::lower ? inf : crossing(-setup.z, inf);
        }
        out.b_lives.push_back(e);
    }
    return out;
}

SystemCurve curve_of(const CompetingFit& fit, const FitOptions& options, const std::vector<double>& times)
{
    check_options(options);
    for (double t : times)
        if (!std::isfinite(t))
            throw InvalidArgument("the system's curve needs finite times (got " + text(t) + ")",
                                  Reason{ErrorCode::not_a_time, {{"value", t, ""}}});
    if (fit.modes.empty())
        throw InvalidArgument("the competing fit has no modes", Reason{ErrorCode::options_disagree, {}});
    // The curve is drawn from the stored fits without refitting, so options that describe another
    // fit are refused.
    if (options.method != fit.method)
        throw InvalidArgument(std::string("the options' method (") + name_of(options.method) +
                                  ") is not the fit's (" + name_of(fit.method) + ")",
                              Reason{ErrorCode::options_disagree, {}});
    // The covariance comes from the fit but z from the options, so their levels have to match for
    // the bounds to mean what the fit states.
    if (fit.has_bounds && (options.level != fit.level || options.bounds != BoundType::fisher))
        throw InvalidArgument("the options' bounds (level " + text(options.level) + ", " + name_of(options.bounds) +
                                  ") are not the fit's (level " + text(fit.level) + ", fisher)",
                              Reason{ErrorCode::options_disagree, {}});
    SystemCurve out;
    out.has_bounds = fit.has_bounds;
    const System sys(fit, fit.has_bounds);
    const BoundSetup setup = setup_of(options);
    out.points.reserve(times.size());
    for (double t : times) {
        CurvePoint cp;
        cp.time = t;
        double var = 0;
        const double H = sys.hazard(t, fit.has_bounds ? &var : nullptr);
        cp.unreliability = unreliability_of(H);
        // The bounds start at the estimate and stay there when there are none to compute, or when
        // H is 0 or infinite and ln H cannot be moved.
        cp.bounds = {cp.unreliability, cp.unreliability};
        if (fit.has_bounds && H > 0 && std::isfinite(H)) {
            // Here -z gives the lower bound, the reverse of the bounds on time: raising ln H
            // raises the unreliability but brings the B life forward.
            cp.bounds.lower = unreliability_of(std::exp(moved_log_hazard(H, var, -setup.z)));
            cp.bounds.upper = unreliability_of(std::exp(moved_log_hazard(H, var, setup.z)));
            // With one-sided bounds the side not asked for is replaced by the limit of a
            // probability.
            switch (options.sides) {
            case Sides::two_sided: break;
            case Sides::lower: cp.bounds.upper = 1; break;
            case Sides::upper: cp.bounds.lower = 0; break;
            }
        }
        out.points.push_back(cp);
    }
    return out;
}

} // namespace
} // namespace detail

double CompetingFit::cdf(double t) const
{
    return detail::guarded("the system's unreliability", [&] {
        if (std::isnan(t))
            throw InvalidArgument("the cdf needs a time, not NaN", Reason{ErrorCode::not_a_time, {{"value", t, ""}}});
        // The limits are answered directly, so the hazard is evaluated at finite times only.
        if (std::isinf(t))
            return t > 0 ? 1.0 : 0.0;
        return detail::unreliability_of(detail::System(*this, false).hazard(t, nullptr));
    });
}

double CompetingFit::quantile(double p) const
{
    return detail::guarded("the system's quantile", [&] {
        // Written as a negated range test so that NaN is refused too.
        if (!(p > 0 && p < 1))
            throw InvalidArgument("the quantile needs a probability in (0, 1), got " + detail::text(p),
                                  Reason{ErrorCode::outside_domain, {{"value", p, ""}, {"domain", std::nan(""), "(0, 1)"}}});
        // Without modes the bracket in system_quantile() would stay at infinity, so this gives the
        // real cause.
        if (modes.empty())
            throw InvalidArgument("the competing fit has no modes", Reason{ErrorCode::options_disagree, {}});
        const double t = detail::system_quantile(*this, detail::System(*this, false), p);
        if (!std::isfinite(t))
            throw NotEstimable("the system's quantile is beyond the range of a double",
                               Reason{ErrorCode::not_finite, {{"quantity", std::nan(""), "quantile"}}});
        return t;
    });
}

CompetingFit fit_competing(const CompetingData& data, const ModeModels& models, const FitOptions& options)
{
    return detail::guarded("the fit of competing failure modes", [&] { return detail::fit_all(data, models, options); });
}

SystemCurve system_unreliability(const CompetingFit& fit, const FitOptions& options, const std::vector<double>& times)
{
    return detail::guarded("the system's unreliability curve", [&] { return detail::curve_of(fit, options, times); });
}

} // namespace dravik3
