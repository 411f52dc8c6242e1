// The internals shared by the parametric fits: the model terms behind the
// public model table, the data as prepared once for all the fits of one
// call, the working scale of times of extreme size, the quantities that
// bounds are put on, and the fit's core (its estimate on the working scale).
// The fits are spread over files by section: rank regression
// (rank_regression.cpp), maximum likelihood (likelihood_fit.cpp), bounds
// (bounds.cpp), goodness of fit (goodness_of_fit.cpp), one fit from start to
// end (fit.cpp) and the ranking of several with its threads (ranking.cpp).
#ifndef DRAVIK3_FIT_INTERNAL_H
#define DRAVIK3_FIT_INTERNAL_H

#include "dravik3/error.h"
#include "dravik3/fit.h"

#include "fixed_library.h"
#include "general_model.h"
#include "likelihood.h"
#include "small_matrix.h"
#include "number_text.h"

#include <boost/math/tools/minima.hpp>

#include <cstdint>
#include <cstring>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace dravik3::detail {

constexpr double inf = std::numeric_limits<double>::infinity();

// ---------------------------------------------------------------------------
// The model terms: the standard family of y = ln(t - location) (or of t),
// and which of theta = (mu, s = ln sigma, location) the likelihood varies.

struct ModelTerms {
    Family family;
    bool log_time;
    int free;
};
ModelTerms terms_of(Model m);

// Where a model's computation on times of extreme size needs them brought
// near 1 (by a power of two, exact): the models that sum times or their
// squares (normal, the exponential line through the origin), or divide by
// t - location (three-parameter Weibull), or whose fixed-library fit returns
// moments of t (log-normal rank regression), and the fixed library's lines of
// ln t, whose sums of squares lose digits to an offset of ln t of some
// hundreds (Weibull rank regression). The likelihoods of ln t work on the
// times as they are. Where the smallest time would lose its precision the
// models of ln t keep the times as they are.
enum class WorkingScale {
    as_given,
    largest_time,        // the largest time near 1; times that fall below the smallest double stay above 0
    largest_time_if_kept // the same, only where the smallest time keeps its precision
};
WorkingScale working_scale_of(Model m, Method method);

// ---------------------------------------------------------------------------
// A digest of observations in their order (64 bits, each word mixed by the
// finaliser of SplitMix64), cheap enough to take in the pass that counts the
// data.

class Digest {
public:
    void add(const Observation& o)
    {
        // The four words, each spread over all 64 bits by its own odd
        // multiplier, mixed once an observation.
        add_word(bits(o.lower) * 0x9e3779b97f4a7c15ULL ^ bits(o.upper) * 0xc2b2ae3d27d4eb4fULL ^
                 static_cast<std::uint64_t>(o.count) * 0x165667b19e3779f9ULL ^
                 static_cast<std::uint64_t>(o.censoring));
    }
    std::uint64_t value() const { return mix(h_ ^ n_); }

private:
    static std::uint64_t bits(double v)
    {
        std::uint64_t b = 0;
        std::memcpy(&b, &v, sizeof b);
        return b;
    }
    static std::uint64_t mix(std::uint64_t z)
    {
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    void add_word(std::uint64_t w)
    {
        h_ = mix(h_ ^ w) * 0x9e3779b97f4a7c15ULL + ++n_;
    }
    std::uint64_t h_ = 0x6a09e667f3bcc908ULL;
    std::uint64_t n_ = 0;
};

// ---------------------------------------------------------------------------
// The data as the fixed library's sample: ascending times, a failure as its
// time, a suspension as its time negated (or 0), a failure before a
// suspension at the same time, equal observations in their order.

Sample sample_of(const LifeData& data);

// What the fits of one data set share: its counts, first failure and the
// range of its times, the rank-regression sample, the likelihood's groups of
// the last family asked for (the Weibull-type models share theirs), the
// sorted times of complete data, and the data on a working scale. The counts
// are read in one pass at the start; the rest is made when first needed, so
// one fit costs what it did alone.
class Prepared {
public:
    explicit Prepared(const LifeData& data);
    Prepared(const Prepared&) = delete;
    Prepared& operator=(const Prepared&) = delete;

    const LifeData& data() const { return data_; }
    // Held by a fit while it holds arrays of the sample's size of its own
    // (the ranks of the three-parameter Weibull and exponential fits), so
    // that fits side by side hold one such set at a time.
    std::mutex& rank_arrays() { return rank_arrays_; }
    std::int64_t failures() const { return failures_; }
    std::int64_t exact_failures() const { return exact_failures_; }
    // The first failure: the location must stay below it.
    double first_failure() const { return t1_; }
    // True when an exact failure lies at time 0 (or below).
    bool zero_failure() const { return zero_failure_; }
    // True when every failure is exact and they all lie at one time, to 12
    // significant digits (their relative spread is at most 1e-12: far above
    // the fits' rounding, far below any real measurement's resolution).
    bool no_spread() const;
    // The smallest positive and the largest finite time of the data (0 when
    // there is none).
    double smallest_time() const { return smallest_; }
    double largest_time() const { return largest_; }
    // fingerprint() of the data.
    // For a large data set it is taken on a thread of its own beside the
    // fits (a digest is one chain through every observation) and waited
    // for here.
    std::uint64_t fingerprint() const { return fingerprint_.get(); }

    Sample& sample(); // Dravik3DLL only reads it, through non-const pointers
    const Problem& problem(Family family, bool log_time);

    // Calls f(time, count) for the exact failure times with their counts,
    // ascending by time and then count. Data already in that order (the
    // usual case) are read in place; others are sorted into a copy once.
    template <class F>
    void each_sorted_time(F&& f)
    {
        sort_times();
        if (in_order_)
            for (const Observation& o : data_.observations())
                f(o.lower, o.count);
        else
            for (const auto& [t, count] : times_)
                f(t, count);
    }
    void sort_times();

    // The data with every time multiplied by 2^-exponent, prepared as these
    // are; made once, on the first call (made before any fits run side by
    // side). A positive time that would fall to 0 is kept as the smallest
    // positive double.
    Prepared& scaled(int exponent);

private:
    const LifeData& data_;
    std::mutex rank_arrays_;
    std::int64_t failures_ = 0, exact_failures_ = 0;
    double t1_ = inf;
    double exact_low_ = inf, exact_high_ = -inf;
    double smallest_ = 0, largest_ = 0;
    std::shared_future<std::uint64_t> fingerprint_;
    bool zero_failure_ = false;
    Sample sample_;
    bool have_sample_ = false;
    Problem problem_;
    bool have_problem_ = false;
    std::vector<std::pair<double, std::int64_t>> times_;
    bool have_times_ = false;
    bool in_order_ = false;
    std::mutex scaled_mutex_;
    int scaled_exponent_ = 0;
    std::unique_ptr<LifeData> scaled_data_;
    std::unique_ptr<Prepared> scaled_;
};

// The data in the one order the fits take them in, whatever the order and
// grouping they were given in, so that the same units give the same bits:
// exact failures and suspensions by time (a failure before a suspension at
// the same time), then left-censored units by their upper time, then
// intervals by their lower and upper times; equal neighbours merged into one
// observation with their counts added. Data already in that form (the
// usual case: data read from a file in order) are used as they are; others
// are copied, sorted and merged into `storage`.
const LifeData& canonical(const LifeData& data, LifeData& storage);

// The library's own access to a data set's storage: observations already
// checked (by the data set that took them) put in place as they are.
struct LifeDataAccess {
    static void assign(LifeData& data, std::vector<Observation>&& observations, std::int64_t units)
    {
        data.observations_ = std::move(observations);
        data.units_ = units;
    }
};
bool is_canonical(const LifeData& data);

// The power of two by which a model's fit divides the times: 0 for times of
// ordinary size (their bits are fitted as they are) and for the models that
// work on ln t.
int working_exponent(Model m, Method method, const Prepared& prepared);

// The data with every time multiplied by 2^-exponent (exact, but that a
// positive time falling below the smallest double is kept as that double).
LifeData rescaled(const LifeData& data, int exponent);

// ---------------------------------------------------------------------------
// Quantities: a parameter or B life as a function psi of theta, reported
// through a monotone map of psi. Bounds are formed on psi (Fisher: linearly;
// likelihood ratio: by the profile) and mapped.

enum class Kind { mu, s, location, quantile, ln_mean, ln_sd, zvalue };
enum class Map { identity, exp, exp_neg };

struct Quantity {
    std::string name;
    Kind kind = Kind::mu;
    Map map = Map::identity;
    double zp = 0; // quantile: standard quantile of the probability
    double t = 0;  // zvalue: the time
};

double apply(Map m, double psi);
bool positive(Map m);

// The sums of a two-parameter exponential fit of exact failures and
// suspensions, from which its location's exact bounds are made.
struct ThresholdSums {
    double total = 0;    // the time of all units beyond the first failure
    double failures = 0; // r
    double at_risk = 0;  // the units at risk at the first failure
    bool available = false;
};

// The fit's estimate on its working scale, with what its bounds need.
struct Core {
    Model model = Model::weibull2;
    ModelTerms info{};
    // Owned by the caller (a Prepared, or a local); when null, made from
    // `source` the first time it is asked for.
    mutable const Problem* problem = nullptr;
    Prepared* source = nullptr;
    // The log-likelihood's gradient and Hessian at th (the first `free`
    // parameters), when the fit had them from its sums: the Fisher matrix
    // then needs no pass over the data.
    bool have_at = false;
    Evaluation at;
    double th[3] = {0, 0, 0};
    int free = 2;     // parameters varied by the likelihood at this estimate
    double ll = 0;
    double t1 = 0;    // first failure time (the location's upper limit)
    int exponent = 0; // the times were divided by 2^exponent
    bool boundary = false;
    // Rank regression: the parameters as Dravik3DLL wrote them (Weibull
    // scale and shape, normal or log-normal mean and sd of t; the exponential
    // mean of the line through the origin), reported as they are.
    double raw_first = 0, raw_second = 0;
    // What a search that fits at many locations keeps between the fits.
    ProfileWork* logs = nullptr;
    ThresholdSums threshold;

    const Problem& prob() const
    {
        if (problem == nullptr)
            problem = &source->problem(info.family, info.log_time);
        return *problem;
    }
    // A time of the working scale in the data's units, for messages.
    double in_data_units(double t) const;
};

const char* title_of(Model m); // "two-parameter Weibull", ...
// The model without its location: weibull3 -> weibull2, lognormal3 ->
// lognormal, exponential2 -> exponential (others: themselves).
Model without_location(Model m);

// ---------------------------------------------------------------------------
// Maximum likelihood (likelihood_fit.cpp).

// Two-parameter (or one-parameter) maximum at a fixed location.
// With `at`, the derivatives at the estimate when the fit has them from its
// sums (closed forms, the Weibull shape equation): `*have_at` says so.
bool fit_at(const Core& c, double loc, double th[3], double& ll, Evaluation* at = nullptr, bool* have_at = nullptr);
void mle_core(Core& c);
// The largest log-likelihood with the location held where the fit holds it:
// the two-parameter exponential's bounds other than its location's hold the
// location at its corrected estimate, and their likelihood-ratio bounds fall
// from the maximum there (not from the maximum at the first failure, which
// the fit reports). Other fits: their log-likelihood.
double held_maximum(const Core& c);

// ---------------------------------------------------------------------------
// Rank regression through Dravik3DLL (rank_regression.cpp).

// A rank-regression fit that ran out of memory. Made side by side with
// others, it is made again alone once they have freed their arrays.
class OutOfMemory : public NotEstimable {
public:
    using NotEstimable::NotEstimable;
};

void rr_core(Prepared& prepared, Core& c, Regression regression, double& r);

// ---------------------------------------------------------------------------
// Bounds (bounds.cpp).

struct BoundSetup {
    BoundType type;
    Sides sides;
    double z;    // normal quantile for Fisher bounds
    double crit; // drop of the log-likelihood for likelihood-ratio bounds
};
BoundSetup setup_of(const FitOptions& o);

struct Covariance {
    double v[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
};
Covariance covariance_of(const Core& c);

double psi_of(const Core& c, const Quantity& q, const double th[3]);
double se_of(const Core& c, const Covariance& cov, const Quantity& q);
std::pair<double, double> lr_interval(const Core& c, const Quantity& q, double psi_hat, double se, double crit);
Interval finish(std::pair<double, double> psi, Map map, Sides sides, bool pos, double lowest = -inf);

// A fit's distribution with its parameters looked up once: the
// computations of Fit::cdf and Fit::pdf (which use it), for many times.
struct FitCdf {
    Family family = Family::sev;
    bool log_time = true;
    double mu = 0, sigma = 1, loc = 0;
    // A general model's distribution at its coordinates (the fields above
    // unused).
    const GeneralModel* general = nullptr;
    Coordinates u{};

    FitCdf(Family f, bool log, double m, double s, double l) : family(f), log_time(log), mu(m), sigma(s), loc(l) {}
    explicit FitCdf(const Fit& f);
    double operator()(double t) const; // F(t), t not NaN
    double pdf(double t) const;
    double log_sf(double t) const; // ln S(t)
};

// The model's parameters as quantities, then the B lives at the percentages.
std::vector<Quantity> quantities_of(const Core& c, const std::vector<double>& b_percent);

// ---------------------------------------------------------------------------
// Goodness of fit (goodness_of_fit.cpp).

// The Anderson-Darling statistic of the fit f (its distribution function,
// with the core's survival function in the upper tail) for complete data,
// both on the working scale of the prepared data; false for censored data.
bool anderson_darling(const Core& c, const Fit& f, Prepared& prepared, double& a2);

// ---------------------------------------------------------------------------
// One fit (fit.cpp).

Fit fit_prepared(Prepared& prepared, Model model, const FitOptions& options);

// The checks every fit makes of its data before it fits: units, failures,
// enough of them for the model, their spread, and (for models of positive
// times) none at time 0.
void check_fittable(Prepared& raw, Model model, const FitOptions& o, bool positive_times);

// ---------------------------------------------------------------------------
// The general models (general_fit.cpp).

Fit general_fit(Prepared& prepared, Model model, const FitOptions& options);
std::vector<CurvePoint> general_curve_bounds(const LifeData* data, const Fit& fit, const FitOptions& options,
                                             const std::vector<double>& times);
// The time at which the model's F at u reaches p: +inf at or beyond its
// ceiling, 0 below the smallest double.
double general_quantile(const GeneralModel& m, const double* u, double p);
// A general fit's coordinates from its reported parameters; false for
// another model or values no coordinates give.
bool general_coordinates(const Fit& f, Coordinates& u);

// Maximum of f over [lo, hi] by Brent's method; writes the place. The
// search runs on u in [0, 1], x = lo + (hi - lo) u, so that its tolerance is
// relative to the interval in whatever units x is (Brent's tolerance has an
// absolute part, which for times of 1e-20 would end the search at once).
template <class F>
double brent_max(F&& f, double lo, double hi, double& at)
{
    std::uintmax_t iterations = 500;
    const double width = hi - lo;
    auto x_of = [&](double u) { return u >= 1 ? hi : lo + width * u; };
    auto r = boost::math::tools::brent_find_minima([&](double u) { return -f(x_of(u)); }, 0.0, 1.0, 30, iterations);
    at = x_of(r.first);
    return -r.second;
}

} // namespace dravik3::detail

#endif
