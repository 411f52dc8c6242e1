// One fit of a general model (gamma, the Weibull mixture, two Weibull modes
// in series, the defective subpopulations) by maximum likelihood: the
// search from the model's starts (on a subsample of a large data set, then
// polished on all of it), the choice among the maxima found, the parameters
// and B lives with their Fisher or likelihood-ratio bounds (a profile holds
// a quantity and maximises over the other coordinates), the criteria, and
// the bounds on the fitted curve.
#include "fit_internal.h"
#include "general_likelihood.h"
#include "contour_internal.h"

#include <boost/math/tools/roots.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace dravik3::detail {

namespace {

constexpr int N = max_coordinates;

// The searches from every start run on at most this many observations; the
// best is then polished on all of them.
constexpr std::size_t subsample_size = 8192;

Objective likelihood_of(const GeneralModel& m, const std::vector<Observation>& obs)
{
    return [&m, &obs](const double* u, double& v, double* g) { return m.loglik(obs, u, v, g); };
}

StartData start_data(const LifeData& data)
{
    StartData d;
    d.data = &data;
    d.units = static_cast<double>(data.units());
    for (const Observation& o : data.observations()) {
        double t = 0;
        switch (o.censoring) {
        case Censoring::exact:
            t = o.lower;
            d.last_exact = std::max(d.last_exact, t);
            break;
        case Censoring::right: d.last_survived = std::max(d.last_survived, o.lower); continue;
        case Censoring::left: t = o.upper / 2; break;
        case Censoring::interval:
            d.last_survived = std::max(d.last_survived, o.lower);
            t = o.lower > 0 ? 0.5 * (o.lower + o.upper) : o.upper / 2;
            break;
        }
        if (t > 0 && std::isfinite(t))
            d.failures.emplace_back(t, static_cast<double>(o.count));
    }
    std::sort(d.failures.begin(), d.failures.end());
    std::size_t w = 0;
    for (std::size_t i = 0; i < d.failures.size(); ++i) {
        if (w > 0 && d.failures[w - 1].first == d.failures[i].first)
            d.failures[w - 1].second += d.failures[i].second;
        else
            d.failures[w++] = d.failures[i];
    }
    d.failures.resize(w);
    return d;
}

// Every stride-th observation with its count multiplied by the stride: a
// likelihood of the same shape for the searches' starts.
std::vector<Observation> subsample(const std::vector<Observation>& obs, std::size_t target)
{
    const std::size_t stride = (obs.size() + target - 1) / target;
    std::vector<Observation> out;
    out.reserve(obs.size() / stride + 1);
    const auto s = static_cast<std::int64_t>(stride);
    for (std::size_t i = stride / 2; i < obs.size(); i += stride) {
        Observation o = obs[i];
        if (o.count <= std::numeric_limits<std::int64_t>::max() / s)
            o.count *= s;
        out.push_back(o);
    }
    return out;
}

double logistic(double x)
{
    return 1 / (1 + std::exp(-x));
}

double map_back(BoundScale s, double psi)
{
    switch (s) {
    case BoundScale::log: return std::exp(psi);
    case BoundScale::logit: return logistic(psi);
    case BoundScale::linear: return psi;
    }
    return psi;
}

// A reported quantity as its bounds take it: psi, on the quantity's bound
// scale, as a function of u with its gradient; and how a profile holds it:
// either one coordinate is psi, or the scale coordinate is solved from psi
// and the others (hold writes u[s] and its derivatives in the others).
struct Target {
    std::string name;
    BoundScale scale = BoundScale::log;
    int coordinate = -1;
    std::function<bool(const double* u, double& psi, double* grad)> value;
    std::function<bool(double psi, double* u, double* d_scale)> hold;
};

// u with its scale coordinate at 0: the model at unit time scale.
void at_unit_scale(const GeneralModel& m, const double* u, double* u0)
{
    std::copy(u, u + m.k(), u0);
    u0[m.scale_coordinate()] = 0;
}

// The derivatives of ln t_p in u at the model's quantile t_p (u at unit
// scale, the scale coordinate's derivative left as it is): -dF/du / (f t).
bool log_quantile_gradient(const GeneralModel& m, const double* u0, double t, double* grad)
{
    double gF[N] = {};
    m.cdf_gradient(u0, t, gF);
    const double ft = m.pdf(u0, t) * t;
    if (!(ft > 0) || !std::isfinite(ft))
        return false;
    for (int i = 0; i < m.k(); ++i)
        grad[i] = -gF[i] / ft;
    return true;
}

// A time e^(u_s) g(others) as a target: psi = u_s + ln g, held by solving
// u_s = psi - ln g; ln_g gives ln g and its gradient at u (its scale
// coordinate's entry unused).
template <class LnG>
void as_time(Target& t, const GeneralModel& m, LnG ln_g)
{
    const int s = m.scale_coordinate(), k = m.k();
    t.value = [ln_g, s](const double* u, double& psi, double* grad) {
        double v = 0;
        if (!ln_g(u, v, grad))
            return false;
        psi = u[s] + v;
        grad[s] = 1;
        return true;
    };
    t.hold = [ln_g, s, k](double psi, double* u, double* d) {
        double v = 0, g[N] = {};
        if (!ln_g(u, v, g))
            return false;
        u[s] = psi - v;
        for (int i = 0; i < k; ++i)
            d[i] = -g[i];
        return true;
    };
}

Target parameter_target(const GeneralModel& m, const ParameterInfo& info, std::size_t index)
{
    Target t;
    t.name = info.name;
    const GeneralQuantity form = m.form_of(index);
    t.scale = form.scale;
    const int k = m.k();
    if (form.form == QuantityForm::of_coordinate) {
        const int j = form.coordinate;
        t.coordinate = j;
        t.value = [j, k](const double* u, double& psi, double* grad) {
            psi = u[j];
            for (int i = 0; i < k; ++i)
                grad[i] = i == j ? 1 : 0;
            return true;
        };
        return t;
    }
    // A time: e^(u_s) g(others), psi = u_s + ln g.
    auto ln_g = [&m, index, k](const double* u, double& v, double* grad) {
        double u0[N], g[N] = {};
        at_unit_scale(m, u, u0);
        const double q = m.quantity(u0, index, g);
        if (!(q > 0) || !std::isfinite(q))
            return false;
        v = std::log(q);
        for (int i = 0; i < k; ++i)
            grad[i] = g[i] / q;
        return true;
    };
    as_time(t, m, ln_g);
    return t;
}

Target b_life_target(const GeneralModel& m, const std::string& name, double p)
{
    Target t;
    t.name = name;
    t.scale = BoundScale::log;
    auto ln_g = [&m, p](const double* u, double& v, double* grad) {
        double u0[N];
        at_unit_scale(m, u, u0);
        const double q = general_quantile(m, u0, p);
        if (!(q > 0) || !std::isfinite(q))
            return false;
        v = std::log(q);
        return log_quantile_gradient(m, u0, q, grad);
    };
    as_time(t, m, ln_g);
    return t;
}

// The unreliability at time `at`, on its logit: held at P, the scale
// coordinate puts the quantile of P at `at`.
Target curve_target(const GeneralModel& m, double at)
{
    Target t;
    t.name = "the unreliability at " + text(at);
    t.scale = BoundScale::logit;
    const int k = m.k(), s = m.scale_coordinate();
    t.value = [&m, at, k](const double* u, double& psi, double* grad) {
        double gF[N] = {};
        const double F = m.cdf_gradient(u, at, gF);
        if (!(F > 0 && F < 1))
            return false;
        psi = std::log(F) - std::log1p(-F);
        for (int i = 0; i < k; ++i)
            grad[i] = gF[i] / (F * (1 - F));
        return true;
    };
    t.hold = [&m, at, s, k](double psi, double* u, double* d) {
        double u0[N], g[N] = {};
        at_unit_scale(m, u, u0);
        const double q = general_quantile(m, u0, logistic(psi));
        if (!(q > 0) || !std::isfinite(q) || !log_quantile_gradient(m, u0, q, g))
            return false;
        u[s] = std::log(at) - std::log(q);
        for (int i = 0; i < k; ++i)
            d[i] = -g[i];
        return true;
    };
    return t;
}

// The profile log-likelihood of a target: the maximum over the coordinates
// it leaves free, from (and back into) warm.
double profile_from(const GeneralModel& m, const Objective& f, const Target& t, double psi, double* warm)
{
    const int k = m.k();
    const int fixed = t.coordinate >= 0 ? t.coordinate : m.scale_coordinate();
    int free_index[N] = {};
    int n = 0;
    for (int i = 0; i < k; ++i)
        if (i != fixed)
            free_index[n++] = i;
    auto full = [&](const double* r, double* u, double* d) {
        std::copy(warm, warm + k, u);
        for (int i = 0; i < n; ++i)
            u[free_index[i]] = r[i];
        if (t.coordinate >= 0) {
            u[fixed] = psi;
            return true;
        }
        return t.hold(psi, u, d);
    };
    const Objective g = [&](const double* r, double& v, double* grad) {
        double u[N] = {}, d[N] = {}, gu[N] = {};
        if (!full(r, u, d) || !f(u, v, grad != nullptr ? gu : nullptr))
            return false;
        if (grad != nullptr)
            for (int i = 0; i < n; ++i)
                grad[i] = gu[free_index[i]] + (t.coordinate >= 0 ? 0 : gu[fixed] * d[free_index[i]]);
        return true;
    };
    double r[N] = {};
    for (int i = 0; i < n; ++i)
        r[i] = warm[free_index[i]];
    double v = 0;
    if (!maximise_general(g, n, r, v, 300) || !std::isfinite(v))
        return -inf;
    double u[N] = {}, d[N] = {};
    if (full(r, u, d))
        std::copy(u, u + k, warm);
    return v;
}

// The profile from the last point's maximum and from the estimate, the
// larger: a likelihood of several local maxima (a mixture's) gives the same
// profile whichever way the search came.
double profile_at(const GeneralModel& m, const Objective& f, const Target& t, double psi, double* warm,
                  const double* u_hat)
{
    double other[N];
    std::copy(u_hat, u_hat + m.k(), other);
    const double a = profile_from(m, f, t, psi, warm);
    const double b = profile_from(m, f, t, psi, other);
    if (b > a) {
        std::copy(other, other + m.k(), warm);
        return b;
    }
    return a;
}

// Where the profile falls crit below the maximum, either side of psi_hat;
// an infinite end where it never does (the bound is open on that side).
std::pair<double, double> lr_ends(const GeneralModel& m, const Objective& f, const Target& t, const double* u_hat,
                                  double ll_hat, double psi_hat, double se, double crit)
{
    double ends[2] = {psi_hat, psi_hat};
    const double target = ll_hat - crit;
    for (int side = 0; side < 2; ++side) {
        const double dir = side == 0 ? -1.0 : 1.0;
        double warm[N];
        std::copy(u_hat, u_hat + m.k(), warm);
        auto h = [&](double psi) {
            const double v = profile_at(m, f, t, psi, warm, u_hat) - target;
            return std::isfinite(v) ? v : -crit;
        };
        double step = se > 0 && std::isfinite(se) ? se : 0.1 * (1 + std::fabs(psi_hat));
        double a = psi_hat, fa = crit, b = a, fb = fa;
        bool closed = false;
        // On a log or logit scale a bound beyond e^50 times the estimate is
        // no bound: the side is open.
        const double reach = t.scale == BoundScale::linear ? inf : 50;
        for (int k = 0; k < 40 && step <= reach; ++k) {
            b = psi_hat + dir * step;
            fb = h(b);
            if (fb < 0) {
                closed = true;
                break;
            }
            a = b;
            fa = fb;
            step *= 2;
        }
        if (!closed) {
            ends[side] = dir * inf;
            continue;
        }
        std::uintmax_t iterations = 100;
        const bool low = side == 0;
        auto root = boost::math::tools::toms748_solve(h, low ? b : a, low ? a : b, low ? fb : fa, low ? fa : fb,
                                                      boost::math::tools::eps_tolerance<double>(40), iterations);
        ends[side] = 0.5 * (root.first + root.second);
    }
    return {ends[0], ends[1]};
}

// psi's interval mapped back to the quantity, by the sides asked for.
Interval finish_general(std::pair<double, double> psi, BoundScale scale, Sides sides)
{
    Interval iv{map_back(scale, psi.first), map_back(scale, psi.second)};
    switch (sides) {
    case Sides::two_sided: break;
    case Sides::lower: iv.upper = map_back(scale, inf); break;
    case Sides::upper: iv.lower = map_back(scale, -inf); break;
    }
    return iv;
}

struct Candidate {
    Coordinates u{};
    double ll = -inf;
    GeneralModel::Degenerate why;
};

[[noreturn]] void singular(Model model)
{
    throw NotEstimable(std::string("the information matrix of the ") + title_of(model) +
                           " fit is singular at the estimate: its confidence bounds cannot be computed",
                       Reason{ErrorCode::singular_information, {}});
}

// The bounds of one target: Fisher from the covariance, or the likelihood
// ratio's from the profile; false when psi cannot be had at u.
bool bounds_of(const GeneralModel& m, const Objective& f, const Target& t, const double* u, double ll,
               const double v[N][N], const BoundSetup& setup, Interval& iv, bool& open, bool* open_ends = nullptr)
{
    double psi = 0, g[N] = {};
    if (!t.value(u, psi, g))
        return false;
    double var = 0;
    for (int i = 0; i < m.k(); ++i)
        for (int j = 0; j < m.k(); ++j)
            var += g[i] * v[i][j] * g[j];
    const double se = std::sqrt(std::max(var, 0.0));
    std::pair<double, double> pb;
    switch (setup.type) {
    case BoundType::fisher: pb = {psi - setup.z * se, psi + setup.z * se}; break;
    case BoundType::likelihood_ratio: pb = lr_ends(m, f, t, u, ll, psi, se, setup.crit); break;
    }
    const bool open_low = setup.sides != Sides::upper && std::isinf(pb.first);
    const bool open_high = setup.sides != Sides::lower && std::isinf(pb.second);
    open = open_low || open_high;
    if (open_ends != nullptr) {
        // psi's sides are the quantity's (every bound scale is increasing).
        open_ends[0] = open_low;
        open_ends[1] = open_high;
    }
    iv = finish_general(pb, t.scale, setup.sides);
    return true;
}

void add_note(Fit& f, const std::string& s)
{
    f.note += (f.note.empty() ? "" : "; ") + s;
}

} // namespace

double general_quantile(const GeneralModel& m, const double* u, double p)
{
    if (!(p < m.ceiling(u)))
        return inf;
    const double lp = std::log(p);
    // ln F - ln p in x = ln t, from ln F itself: F underflows long before
    // its logarithm does (a gamma quantile of 1e-67 at a small shape).
    auto g = [&](double x) {
        const double lf = m.log_cdf(u, std::exp(x));
        return (std::isfinite(lf) ? lf : -1e300) - lp;
    };
    double lo = u[m.scale_coordinate()], hi = lo;
    double glo = g(lo), ghi = glo;
    for (double step = 1; glo > 0 && lo > -745; step *= 2) {
        hi = lo;
        ghi = glo;
        lo = std::max(lo - step, -745.0);
        glo = g(lo);
    }
    for (double step = 1; ghi < 0 && hi < 709; step *= 2) {
        lo = hi;
        glo = ghi;
        hi = std::min(hi + step, 709.0);
        ghi = g(hi);
    }
    if (glo == 0)
        return std::exp(lo);
    if (ghi == 0)
        return std::exp(hi);
    if (glo > 0)
        return 0;
    if (ghi < 0)
        return inf;
    std::uintmax_t iterations = 200;
    auto root = boost::math::tools::toms748_solve(g, lo, hi, glo, ghi, boost::math::tools::eps_tolerance<double>(53),
                                                  iterations);
    return std::exp(0.5 * (root.first + root.second));
}

bool general_coordinates(const Fit& f, Coordinates& u)
{
    const GeneralModel* m = general_model_of(f.model);
    if (m == nullptr)
        return false;
    std::vector<double> p;
    p.reserve(f.parameters.size());
    for (const Estimate& e : f.parameters)
        p.push_back(e.value);
    return m->coordinates_of(p, u.data());
}

Fit general_fit(Prepared& prepared, Model model, const FitOptions& options)
{
    const GeneralModel& m = *general_model_of(model);
    const ModelInfo& info = info_of(model);
    if (options.method != Method::likelihood)
        throw InvalidArgument(std::string("the ") + title_of(model) +
                                  " model is fitted by maximum likelihood only (it has no probability paper on "
                                  "which a line is fitted): use the method mle",
                              Reason{ErrorCode::method_not_for_model, {{"model", std::nan(""), info.name}}});
    check_fittable(prepared, model, options, true);
    const LifeData& data = prepared.data();
    const std::vector<Observation>& obs = data.observations();
    const int k = m.k();
    const Objective full = likelihood_of(m, obs);

    // Every start, on a subsample when the data are large.
    std::vector<Observation> small;
    const bool sampled = obs.size() > 2 * subsample_size;
    if (sampled)
        small = subsample(obs, subsample_size);
    const Objective search = sampled ? likelihood_of(m, small) : full;
    std::vector<Candidate> found;
    const StartData starting = start_data(data);
    for (Coordinates u : m.starts(starting)) {
        Candidate c;
        c.u = u;
        if (!maximise_general(search, k, c.u.data(), c.ll, 400, nullptr, true))
            continue;
        m.relabel(c.u.data());
        found.push_back(c);
    }
    // The best of them, polished on all the data when searched on a part.
    std::sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) { return a.ll > b.ll; });
    // A candidate the subsample already shows outside the model is not
    // polished: the subsample is every stride-th unit of the sorted data.
    int polished = 0;
    auto finish_candidate = [&](Candidate& c) {
        c.why = m.degenerate(c.u.data(), starting);
        if (sampled && c.why.why.empty()) {
            ++polished;
            // The subsample's counts stand for all the units: its curvature
            // is the data's, a first inverse Hessian for the search on them.
            double h[N][N] = {}, v[N][N] = {};
            const bool curved = hessian_of(search, k, c.u.data(), h, true) && covariance_from(h, k, v);
            maximise_general(full, k, c.u.data(), c.ll, 400, curved ? v : nullptr, false, true);
            m.relabel(c.u.data());
            c.why = m.degenerate(c.u.data(), starting);
        }
    };
    Candidate* best = nullptr;
    Candidate* proper = nullptr;
    for (Candidate& c : found) {
        finish_candidate(c);
        if (best == nullptr)
            best = &c;
        if (c.why.why.empty()) {
            proper = &c;
            break;
        }
        // Polishing on all the data costs a search each: the best few.
        if (polished >= 3)
            break;
    }
    if (best == nullptr)
        throw NotEstimable(std::string("the likelihood of the ") + title_of(model) +
                               " model cannot be evaluated at any of its starting points for these data",
                           Reason{ErrorCode::no_maximum, {}});
    if (proper == nullptr)
        throw NotEstimable("the " + std::string(title_of(model)) + " fit has no maximum inside the model: " +
                               best->why.why,
                           Reason{best->why.unbounded ? ErrorCode::unbounded_likelihood : ErrorCode::boundary_maximum,
                                  {}});
    const double* u = proper->u.data();

    Fit f;
    f.model = model;
    f.method = Method::likelihood;
    f.loglik = proper->ll;
    if (!std::isfinite(f.loglik))
        throw NotEstimable(std::string("the log-likelihood of the ") + title_of(model) +
                               " fit is not finite at its estimate",
                           Reason{ErrorCode::not_finite, {{"quantity", std::nan(""), "log-likelihood"}}});
    // A larger likelihood the search found outside the model: said in
    // words free of the data's units (the same note in any units).
    if (best != proper && best->ll > proper->ll + 1e-6)
        add_note(f, best->why.unbounded
                        ? "a local maximum of the likelihood, which has no global one: it grows without bound as "
                          "one population or mode collapses onto the failures at one time"
                        : "a local maximum of the likelihood, which is larger on the boundary of the model, where " +
                              best->why.why);
    const std::string caveat = m.caveat(starting);
    if (!caveat.empty() && f.note.find("has no global one") == std::string::npos)
        add_note(f, caveat);
    const double kk = info.estimated;
    const double n = static_cast<double>(data.units());
    f.aicc = -2 * f.loglik + 2 * kk + (n - kk - 1 > 0 ? 2 * kk * (kk + 1) / (n - kk - 1) : inf);
    f.bic = -2 * f.loglik + kk * std::log(n);

    const bool bounds = options.with_bounds;
    const BoundSetup setup = setup_of(options);
    double h[N][N] = {}, v[N][N] = {};
    const bool information = hessian_of(full, k, u, h) && covariance_from(h, k, v);
    if (bounds) {
        if (!information)
            singular(model);
        f.covariance.available = true;
        f.covariance.free = k;
        f.covariance.time_exponent = 0;
        std::copy(u, u + k, f.covariance.theta);
        for (int i = 0; i < k; ++i)
            for (int j = 0; j < k; ++j)
                f.covariance.v[i][j] = v[i][j];
        f.level = options.level;
        f.bound_type = options.bounds;
        f.sides = options.sides;
    } else if (!information) {
        add_note(f, "the information matrix is singular at the estimate (the maximum is not a strict one)");
    }

    std::vector<std::string> open;
    auto bound = [&](const Target& t, Estimate& e) {
        bool is_open = false, ends[2] = {false, false};
        if (bounds && bounds_of(m, full, t, u, f.loglik, v, setup, e.bounds, is_open, ends)) {
            e.has_bounds = true;
            e.open_lower = ends[0];
            e.open_upper = ends[1];
            if (is_open)
                open.push_back(e.name);
        }
    };
    for (std::size_t i = 0; i < info.parameters.size(); ++i) {
        Estimate e;
        e.name = info.parameters[i].name;
        e.value = m.quantity(u, i, nullptr);
        if (!std::isfinite(e.value) || (info.parameters[i].positive && !(e.value > 0)))
            throw NotEstimable("the " + e.name + " of the " + title_of(model) + " fit is not finite",
                               Reason{ErrorCode::not_finite, {{"quantity", std::nan(""), e.name}}});
        bound(parameter_target(m, info.parameters[i], i), e);
        f.parameters.push_back(e);
    }
    // The B lives' values from the coordinates of the parameters as
    // reported, as Fit::quantile and Fit::cdf take them (the same bits).
    Coordinates reported{};
    if (!general_coordinates(f, reported))
        reported = proper->u;
    const double ceiling = m.ceiling(reported.data());
    std::vector<std::string> never;
    for (double b : options.b_percent) {
        Estimate e;
        e.name = b_life_name(b);
        const double p = b / 100;
        e.value = general_quantile(m, reported.data(), p);
        if (std::isinf(e.value)) {
            never.push_back(e.name);
        } else {
            if (!(e.value > 0))
                throw NotEstimable("the " + e.name + " of the " + title_of(model) +
                                       " fit lies below the smallest positive double",
                                   Reason{ErrorCode::not_finite, {{"quantity", std::nan(""), e.name}}});
            bound(b_life_target(m, e.name, p), e);
        }
        f.b_lives.push_back(e);
    }
    if (!never.empty()) {
        std::string names;
        for (const std::string& s : never)
            names += (names.empty() ? "" : ", ") + s;
        add_note(f, names + " never reached: at most " + text6(100 * ceiling) + " % of the units fail");
    }
    if (!open.empty()) {
        std::string names;
        for (const std::string& s : open)
            names += (names.empty() ? "" : ", ") + s;
        add_note(f, "the likelihood-ratio bounds of " + names +
                        " are open on one side (the profile likelihood stays above the chi-square limit)");
    }
    if (sampled)
        add_note(f, "searched from " + text(static_cast<double>(found.size())) + " starting points on a subsample of " +
                        text(static_cast<double>(small.size())) + " observations, the best then on all of them");
    f.units = data.units();
    f.data_fingerprint = prepared.fingerprint();
    // The Anderson-Darling statistic of complete data, after the rest.
    Core c;
    c.model = model;
    c.info = {Family::sev, false, k};
    f.has_anderson_darling = anderson_darling(c, f, prepared, f.anderson_darling);
    if (!f.has_anderson_darling)
        f.anderson_darling = 0;
    return f;
}

std::vector<CurvePoint> general_curve_bounds(const LifeData* data, const Fit& fit, const FitOptions& options,
                                             const std::vector<double>& times)
{
    const GeneralModel& m = *general_model_of(fit.model);
    const int k = m.k();
    const bool lr = options.bounds == BoundType::likelihood_ratio;
    Coordinates u{};
    double v[N][N] = {};
    LifeData storage;
    const LifeData* work = data != nullptr ? &canonical(*data, storage) : nullptr;
    Objective full;
    if (work != nullptr)
        full = likelihood_of(m, work->observations());
    if (fit.covariance.available) {
        std::copy(fit.covariance.theta, fit.covariance.theta + k, u.data());
        for (int i = 0; i < k; ++i)
            for (int j = 0; j < k; ++j)
                v[i][j] = fit.covariance.v[i][j];
    } else {
        if (!general_coordinates(fit, u))
            throw InvalidArgument("the fit's parameters are not those of a " + std::string(title_of(fit.model)) +
                                      " model",
                                  Reason{ErrorCode::parameter_out_of_range, {}});
        double h[N][N] = {};
        if (!hessian_of(full, k, u.data(), h) || !covariance_from(h, k, v))
            singular(fit.model);
    }
    double ll = 0;
    if (lr && !full(u.data(), ll, nullptr))
        throw NotEstimable("the log-likelihood cannot be evaluated at the estimate", Reason{ErrorCode::not_finite, {}});
    const BoundSetup setup = setup_of(options);
    std::vector<CurvePoint> out;
    out.reserve(times.size());
    for (double t : times) {
        CurvePoint cp;
        cp.time = t;
        cp.unreliability = m.cdf(u.data(), t);
        cp.bounds = {cp.unreliability, cp.unreliability};
        bool open = false;
        Interval iv;
        if (t > 0 && bounds_of(m, full, curve_target(m, t), u.data(), ll, v, setup, iv, open))
            cp.bounds = iv;
        out.push_back(cp);
    }
    return out;
}

std::pair<std::size_t, std::size_t> general_contour_pair(Model model, const ContourOptions& o)
{
    const GeneralModel& m = *general_model_of(model);
    const ModelInfo& info = info_of(model);
    auto refuse = [](const std::string& message) {
        throw InvalidArgument(message, Reason{ErrorCode::option_out_of_range, {{"option", std::nan(""), "parameters"}}});
    };
    if (o.first.empty() != o.second.empty())
        refuse("give both parameters of the contour, or neither (for the model's first two: " +
               std::string(info.parameters[0].name) + " and " + info.parameters[1].name + ")");
    const std::string first = o.first.empty() ? info.parameters[0].name : o.first;
    const std::string second = o.second.empty() ? info.parameters[1].name : o.second;
    if (first == second)
        refuse("the contour needs two different parameters (got " + first + " twice)");
    auto index_of = [&](const std::string& name) {
        for (std::size_t i = 0; i < info.parameters.size(); ++i)
            if (name == info.parameters[i].name)
                return i;
        std::string known;
        for (const ParameterInfo& p : info.parameters)
            known += (known.empty() ? "" : ", ") + std::string(p.name);
        throw InvalidArgument(std::string("the ") + info.title + " model has no parameter \"" + name + "\" (it has " +
                                  known + ")",
                              Reason{ErrorCode::unknown_name,
                                     {{"name", std::nan(""), name}, {"known", std::nan(""), known}}});
    };
    const std::size_t a = index_of(first), b = index_of(second);
    const GeneralQuantity fa = m.form_of(a), fb = m.form_of(b);
    if (fa.form == QuantityForm::time && fb.form == QuantityForm::time)
        refuse("the " + first + " and the " + second + " of the " + info.title +
               " model both move its time scale: trace either with a shape or a proportion");
    if (fa.form == QuantityForm::of_coordinate && fb.form == QuantityForm::of_coordinate &&
        fa.coordinate == fb.coordinate)
        refuse("the " + first + " and the " + second + " of the " + info.title +
               " model are functions of one coordinate: their joint region is a curve, not an area");
    return {a, b};
}

GeneralContour general_contour(const LifeData& data, const Fit& fit, const ContourOptions& o)
{
    const GeneralModel& m = *general_model_of(fit.model);
    const ModelInfo& info = info_of(fit.model);
    const auto pair = general_contour_pair(fit.model, o);
    // What the surface's functions share, alive as long as they are.
    struct State {
        LifeData storage;
        const LifeData* data = nullptr;
        Objective f;
        Target a, b;
        Coordinates u{}, warm{};
        int k = 0;
    };
    auto st = std::make_shared<State>();
    st->data = &canonical(data, st->storage);
    const GeneralModel* model = &m;
    const std::vector<Observation>* obs = &st->data->observations();
    st->f = [model, obs](const double* u, double& v, double* g) { return model->loglik(*obs, u, v, g); };
    st->a = parameter_target(m, info.parameters[pair.first], pair.first);
    st->b = parameter_target(m, info.parameters[pair.second], pair.second);
    st->k = m.k();
    std::copy(fit.covariance.theta, fit.covariance.theta + st->k, st->u.data());
    st->warm = st->u;
    double ll = 0;
    if (!st->f(st->u.data(), ll, nullptr))
        throw NotEstimable("the log-likelihood cannot be evaluated at the fit's estimate",
                           Reason{ErrorCode::not_finite, {{"quantity", std::nan(""), "log-likelihood"}}});
    double psi_a = 0, psi_b = 0, ga[N] = {}, gb[N] = {};
    if (!st->a.value(st->u.data(), psi_a, ga) || !st->b.value(st->u.data(), psi_b, gb))
        throw NotEstimable("the contour's parameters cannot be had at the fit's estimate",
                           Reason{ErrorCode::not_finite, {}});
    GeneralContour out;
    ProfileSurface& s = out.surface;
    s.u0 = psi_a;
    s.v0 = psi_b;
    s.loglik = ll;
    for (int i = 0; i < st->k; ++i)
        for (int j = 0; j < st->k; ++j) {
            const double v = fit.covariance.v[i][j];
            s.cov[0][0] += ga[i] * v * ga[j];
            s.cov[0][1] += ga[i] * v * gb[j];
            s.cov[1][1] += gb[i] * v * gb[j];
        }
    s.cov[1][0] = s.cov[0][1];
    // The profile: both held (a coordinate each, or one the time scale
    // solved from the other coordinates), the rest maximised from where the
    // last point's maximum lay.
    s.profile = [st, model](double pa, double pb) {
        const Target* time = st->a.coordinate < 0 ? &st->a : st->b.coordinate < 0 ? &st->b : nullptr;
        const double pt = time == &st->a ? pa : pb;
        const int s_coord = model->scale_coordinate();
        bool fixed[N] = {};
        if (st->a.coordinate >= 0)
            fixed[st->a.coordinate] = true;
        if (st->b.coordinate >= 0)
            fixed[st->b.coordinate] = true;
        if (time != nullptr)
            fixed[s_coord] = true;
        int free_index[N] = {};
        int n = 0;
        for (int i = 0; i < st->k; ++i)
            if (!fixed[i])
                free_index[n++] = i;
        auto full = [&](const double* r, double* u, double* d) {
            std::copy(st->warm.begin(), st->warm.begin() + st->k, u);
            for (int i = 0; i < n; ++i)
                u[free_index[i]] = r[i];
            if (st->a.coordinate >= 0)
                u[st->a.coordinate] = pa;
            if (st->b.coordinate >= 0)
                u[st->b.coordinate] = pb;
            return time == nullptr || time->hold(pt, u, d);
        };
        auto value = [&](const double* r, double& v, double* grad) {
            double u[N] = {}, d[N] = {}, gu[N] = {};
            if (!full(r, u, d) || !st->f(u, v, grad != nullptr ? gu : nullptr))
                return false;
            if (grad != nullptr)
                for (int i = 0; i < n; ++i)
                    grad[i] = gu[free_index[i]] + (time == nullptr ? 0 : gu[s_coord] * d[free_index[i]]);
            return true;
        };
        double u[N] = {}, d[N] = {}, v = 0;
        if (n == 0) {
            // Nothing left to maximise over.
            const double none[1] = {0};
            if (!full(none, u, d) || !st->f(u, v, nullptr))
                return -inf;
            return v;
        }
        double r[N] = {};
        for (int i = 0; i < n; ++i)
            r[i] = st->warm[static_cast<std::size_t>(free_index[i])];
        if (!maximise_general(value, n, r, v, 300) || !std::isfinite(v))
            return -inf;
        if (full(r, u, d))
            std::copy(u, u + st->k, st->warm.begin());
        return v;
    };
    s.restart = [st] { st->warm = st->u; };
    out.value = [st](double pa, double pb) {
        return std::make_pair(map_back(st->a.scale, pa), map_back(st->b.scale, pb));
    };
    out.first = info.parameters[pair.first].name;
    out.second = info.parameters[pair.second].name;
    out.first_log = st->a.scale == BoundScale::log;
    out.second_log = st->b.scale == BoundScale::log;
    return out;
}

} // namespace dravik3::detail
