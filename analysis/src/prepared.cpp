// The data as the fits take them: the model terms, the fixed library's
// sample, the counts read once, and the working scale of times of extreme
// size.
#include "fit_internal.h"

#include "fixed_library.h"
#include "ordered_terms.h"
#include "platform_services.h"
#include "radix_sort.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <future>
#include <system_error>
#include <vector>

namespace dravik3::detail {

// The logarithm of a Weibull time follows the smallest extreme value distribution, so the Weibull
// models and gumbel share Family::sev and differ in the log-time flag; normal and lognormal are
// paired in the same way.
ModelTerms terms_of(Model m)
{
    switch (m) {
    case Model::weibull2: return {Family::sev, true, 2};
    case Model::weibull3: return {Family::sev, true, 3};
    case Model::exponential: return {Family::sev, true, 1};
    case Model::normal: return {Family::normal, false, 2};
    case Model::lognormal: return {Family::normal, true, 2};
    case Model::loglogistic: return {Family::logistic, true, 2};
    case Model::gumbel: return {Family::sev, false, 2};
    case Model::lognormal3: return {Family::normal, true, 3};
    // The scale and the location; the shape is that of the exponential.
    case Model::exponential2: return {Family::sev, true, 1};
    // The general models' likelihoods are their own (general_model.h).
    case Model::gamma:
    case Model::weibull_mixture:
    case Model::weibull_competing:
    case Model::weibull_defective:
    case Model::lognormal_defective: return {Family::sev, false, general_model_of(m)->k()};
    }
    return {Family::sev, true, 2};
}

// The choice matters only for times of extreme size, since working_exponent returns 0 for the
// others before it asks. For several models it depends on the method: weibull2 may be rescaled for
// rank regression but is taken as given for likelihood.
WorkingScale working_scale_of(Model m, Method method)
{
    const bool rr = method == Method::rank_regression;
    switch (m) {
    case Model::weibull2: return rr ? WorkingScale::largest_time_if_kept : WorkingScale::as_given;
    case Model::weibull3: return WorkingScale::largest_time_if_kept;
    case Model::exponential: return rr ? WorkingScale::largest_time : WorkingScale::largest_time_if_kept;
    case Model::normal: return WorkingScale::largest_time;
    case Model::lognormal:
    case Model::loglogistic: return rr ? WorkingScale::largest_time_if_kept : WorkingScale::as_given;
    case Model::gumbel:
    case Model::exponential2: return WorkingScale::largest_time;
    case Model::lognormal3: return WorkingScale::largest_time_if_kept;
    // Their coordinates take the time scale by its logarithm.
    case Model::gamma:
    case Model::weibull_mixture:
    case Model::weibull_competing:
    case Model::weibull_defective:
    case Model::lognormal_defective: return WorkingScale::as_given;
    }
    return WorkingScale::as_given;
}

const char* title_of(Model m)
{
    return info_of(m).title;
}

// Models that have no location come back unchanged through the default, so a caller may pass any
// model.
Model without_location(Model m)
{
    switch (m) {
    case Model::weibull3: return Model::weibull2;
    case Model::lognormal3: return Model::lognormal;
    case Model::exponential2: return Model::exponential;
    default: return m;
    }
}

double Core::in_data_units(double t) const
{
    // Undoes rescaled(), which multiplies by 2 to the power -exponent. Only the binary exponent
    // changes, so the digits are kept unless the result leaves the normal range.
    return std::ldexp(t, exponent);
}

Sample sample_of(const LifeData& data)
{
    return fixed::sample_of(data);
}

namespace {

// Reads every observation through the reference, and for large data on another thread, so the data
// must neither change nor go away until the digest is done.
std::uint64_t digest_of(const LifeData& data)
{
    Digest digest;
    for (const Observation& o : data.observations())
        digest.add(o);
    return digest.value();
}

// What Prepared keeps of a run of observations. Runs are joined in their
// order, so that a minimum or maximum is the one a single pass finds.
struct Extent {
    // The starting values are those of an empty run: the infinities lose to any time in min and
    // max, and t1 stays infinite when there is no failure.
    std::int64_t failures = 0, exact_failures = 0;
    double t1 = inf;
    double exact_low = inf, exact_high = -inf;
    // 0 stands for no positive finite time seen yet, which is why smallest cannot be updated by a
    // plain minimum.
    double smallest = 0, largest = 0;
    bool zero_failure = false;

    void add(const Observation& o)
    {
        // Zero and infinite ends are passed over, as they have no binary exponent to scale by.
        // Suspensions count here, though not in the failure figures below.
        for (double t : {o.lower, o.upper})
            if (t > 0 && std::isfinite(t)) {
                smallest = smallest == 0 ? t : std::min(smallest, t);
                largest = std::max(largest, t);
            }
        if (o.censoring == Censoring::right)
            return;
        failures += o.count;
        if (o.censoring == Censoring::exact) {
            exact_failures += o.count;
            zero_failure = zero_failure || o.lower <= 0;
            exact_low = std::min(exact_low, o.lower);
            exact_high = std::max(exact_high, o.lower);
        }
        // The earliest time by which a failure is known to have happened. An exact failure at 50
        // and an interval from 20 to 40 give t1 = 40, the interval's upper end.
        t1 = std::min(t1, o.censoring == Censoring::exact ? o.lower : o.upper);
    }

    void add(const Extent& e)
    {
        // A run without a positive time has smallest = 0, which must not win the minimum.
        if (e.smallest > 0)
            smallest = smallest == 0 ? e.smallest : std::min(smallest, e.smallest);
        largest = std::max(largest, e.largest);
        failures += e.failures;
        exact_failures += e.exact_failures;
        zero_failure = zero_failure || e.zero_failure;
        exact_low = std::min(exact_low, e.exact_low);
        exact_high = std::max(exact_high, e.exact_high);
        t1 = std::min(t1, e.t1);
    }
};

} // namespace

// Small data is read in one pass on the calling thread. For large data the digest runs on its own
// thread while the extents are gathered in chunks; both ways leave the same members set. The
// digest may still be running when the constructor returns.
Prepared::Prepared(const LifeData& data) : data_(data)
{
    const std::vector<Observation>& obs = data.observations();
    Extent extent;
    if (obs.size() < ordered_terms_from) {
        for (const Observation& o : obs)
            extent.add(o);
        // A promise already fulfilled, so that readers of fingerprint_ wait on a shared future
        // whichever branch made it.
        std::promise<std::uint64_t> digest;
        digest.set_value(digest_of(data));
        fingerprint_ = digest.get_future().share();
    } else {
        try {
            fingerprint_ = std::async(std::launch::async, digest_of, std::cref(data)).share();
        } catch (const std::system_error&) {
            // No thread could be started: the digest is then computed by the first reader that
            // waits for it, on that reader's thread.
            fingerprint_ = std::async(std::launch::deferred, digest_of, std::cref(data)).share();
        }
        constexpr std::size_t chunk = std::size_t{1} << 15;
        const std::size_t chunks = (obs.size() + chunk - 1) / chunk;
        // One element for each chunk, written only by the thread that has that chunk, so no lock
        // is needed.
        std::vector<Extent> parts(chunks);
        for_each_chunk(chunks, [&](std::size_t c) {
            const std::size_t end = std::min(obs.size(), (c + 1) * chunk);
            for (std::size_t i = c * chunk; i < end; ++i)
                parts[c].add(obs[i]);
        });
        for (const Extent& e : parts)
            extent.add(e);
    }
    failures_ = extent.failures;
    exact_failures_ = extent.exact_failures;
    t1_ = extent.t1;
    exact_low_ = extent.exact_low;
    exact_high_ = extent.exact_high;
    smallest_ = extent.smallest;
    largest_ = extent.largest;
    zero_failure_ = extent.zero_failure;
}

bool Prepared::no_spread() const
{
    // True when all failures are exact, there are at least two by count, and they lie within a
    // relative 1e-12 of each other. Failures at 100 and 100 + 5e-11 qualify, as the limit there is
    // 1e-10. The negated comparison also lets failures all at 0 qualify.
    return failures_ == exact_failures_ && exact_failures_ >= 2 && !(exact_high_ - exact_low_ > 1e-12 * exact_high_);
}

Sample& Prepared::sample()
{
    // Made at the first call and then kept. No lock is taken here, so the first call must not be
    // made from two threads at once.
    if (!have_sample_) {
        sample_ = sample_of(data_);
        have_sample_ = true;
    }
    return sample_;
}

const Problem& Prepared::problem(Family family, bool log_time)
{
    // Only one problem is kept. Asking for another family or time axis replaces it in place, so a
    // reference from an earlier call then shows the new problem.
    if (!have_problem_ || problem_.family != family || problem_.log_time != log_time) {
        // Lowered first: if make_problem throws, the next call builds again instead of returning
        // the empty problem.
        have_problem_ = false;
        problem_ = Problem{};
        problem_ = make_problem(data_, family, log_time);
        have_problem_ = true;
    }
    return problem_;
}

void Prepared::sort_times()
{
    if (have_times_)
        return;
    const std::vector<Observation>& obs = data_.observations();
    auto key = [](const Observation& o) { return std::make_pair(o.lower, o.count); };
    // Data already ordered by time and then count is not copied: times_ stays empty, and readers
    // must look at in_order_ to know that the observations themselves serve.
    in_order_ = std::is_sorted(obs.begin(), obs.end(),
                               [&](const Observation& a, const Observation& b) { return key(a) < key(b); });
    if (!in_order_) {
        times_.reserve(obs.size());
        for (const Observation& o : obs)
            times_.push_back(key(o));
        std::sort(times_.begin(), times_.end());
    }
    have_times_ = true;
}

Prepared& Prepared::scaled(int exponent)
{
    if (exponent == 0)
        return *this;
    // The lock covers the making of the copy, not its use. One exponent is kept at a time, so a
    // call with a different one destroys the object that earlier references point to.
    std::lock_guard<std::mutex> hold(scaled_mutex_);
    if (!scaled_ || scaled_exponent_ != exponent) {
        // The old Prepared goes before the data it was built on, since its digest may still be
        // reading that data.
        scaled_.reset();
        scaled_data_ = std::make_unique<LifeData>(rescaled(data_, exponent));
        scaled_ = std::make_unique<Prepared>(*scaled_data_);
        scaled_exponent_ = exponent;
    }
    return *scaled_;
}

namespace {

// The rank of an observation's class in the canonical order, and its keys.
int class_of(const Observation& o)
{
    switch (o.censoring) {
    case Censoring::exact:
    // Failures and suspensions share a class so that they interleave by time.
    case Censoring::right: return 0;
    case Censoring::left: return 1;
    case Censoring::interval: return 2;
    }
    return 0;
}

// A strict order: two observations with equal times and censoring are not before each other,
// whatever their counts. is_canonical relies on this to find duplicates.
bool before(const Observation& a, const Observation& b)
{
    const int ca = class_of(a), cb = class_of(b);
    if (ca != cb)
        return ca < cb;
    switch (ca) {
    case 0:
        if (a.lower != b.lower)
            return a.lower < b.lower;
        // At the same time a failure comes before a suspension.
        return a.censoring == Censoring::exact && b.censoring == Censoring::right;
    case 1: return a.upper < b.upper;
    default: return a.lower < b.lower || (a.lower == b.lower && a.upper < b.upper);
    }
}

bool same(const Observation& a, const Observation& b)
{
    // The count is left out, as it is what merging adds up.
    return a.censoring == b.censoring && a.lower == b.lower && a.upper == b.upper;
}

} // namespace

// Each neighbour must be strictly before the next, so duplicates fail as well as disorder: two
// failures at 50 in separate observations are not canonical. Empty data and a single observation
// are.
bool is_canonical(const LifeData& data)
{
    const std::vector<Observation>& obs = data.observations();
    if (obs.size() < ordered_terms_from) {
        for (std::size_t i = 1; i < obs.size(); ++i)
            if (!before(obs[i - 1], obs[i]))
                return false;
        return true;
    }
    // In chunks side by side, each from its first observation's neighbour.
    constexpr std::size_t chunk = std::size_t{1} << 15;
    // Relaxed access is enough, as the flag only ever goes from true to false and guards no other
    // data. Other chunks read it to stop early.
    std::atomic<bool> in_order{true};
    for_each_chunk((obs.size() + chunk - 1) / chunk, [&](std::size_t c) {
        const std::size_t end = std::min(obs.size(), (c + 1) * chunk);
        // Starting at the chunk's own first index compares it with the last observation of the
        // chunk before, so that no pair at a border is missed: chunk 1 begins with 32767 against
        // 32768. Index 0 has no neighbour before it.
        for (std::size_t i = std::max<std::size_t>(c * chunk, 1); i < end && in_order.load(std::memory_order_relaxed); ++i)
            if (!before(obs[i - 1], obs[i]))
                in_order.store(false, std::memory_order_relaxed);
    });
    return in_order.load();
}

// Returns either the data itself, leaving storage untouched, or storage filled with the sorted and
// merged copy. Both arguments must therefore outlive the reference.
const LifeData& canonical(const LifeData& data, LifeData& storage)
{
    if (is_canonical(data))
        return data;
    // Exact failures and suspensions (the most of any data set) by a radix
    // sort of a key that orders as before() does: the bits of the time (>=
    // 0, so they order as the time) and a last bit, 0 for a failure; the
    // other observations by comparison after them.
    struct Keyed {
        std::uint64_t key;
        std::int64_t count;
    };
    std::vector<Keyed> keyed;
    std::vector<Observation> others;
    keyed.reserve(data.observations().size());
    advise_large_pages(keyed);
    for (const Observation& o : data.observations()) {
        if (class_of(o) != 0) {
            others.push_back(o);
            continue;
        }
        const double t = o.lower + 0.0; // +0 for -0
        std::uint64_t bits = 0;
        std::memcpy(&bits, &t, sizeof bits);
        // The shift drops only the sign bit, which is 0 here. A failure at 1.0 has the bits
        // 3FF0000000000000 in hexadecimal and the key 7FE0000000000000; a suspension at 1.0 has
        // the key 7FE0000000000001 and so follows it.
        keyed.push_back(Keyed{(bits << 1) | (o.censoring == Censoring::right ? 1U : 0U), o.count});
    }
    radix_sort(keyed, [](const Keyed& k) { return k.key; });
    std::stable_sort(others.begin(), others.end(), before);
    std::vector<Observation> obs;
    obs.reserve(keyed.size() + others.size());
    advise_large_pages(obs);
    for (const Keyed& k : keyed) {
        const std::uint64_t bits = k.key >> 1;
        double t = 0;
        std::memcpy(&t, &bits, sizeof t);
        const bool right = (k.key & 1U) != 0;
        obs.push_back(Observation{t, right ? inf : t, k.count, right ? Censoring::right : Censoring::exact});
    }
    // Left-censored and interval observations go last because their classes, 1 and 2, rank after
    // 0.
    obs.insert(obs.end(), others.begin(), others.end());
    // Equal neighbours merged; every observation was checked when the data
    // set took it, and the units stay what they were.
    std::vector<Observation> merged;
    merged.reserve(obs.size());
    advise_large_pages(merged);
    for (const Observation& o : obs) {
        // Comparing with the last one kept is enough, since sorting has made equals adjacent.
        // Failures at 50 with counts 1, 2 and 1 become one with count 4.
        if (!merged.empty() && same(merged.back(), o))
            merged.back().count += o.count; // at most the data's units: no overflow
        else
            merged.push_back(o);
    }
    LifeDataAccess::assign(storage, std::move(merged), data.units());
    return storage;
}


LifeData rescaled(const LifeData& data, int exponent)
{
    constexpr double smallest = std::numeric_limits<double>::denorm_min();
    auto scale = [exponent](double t) {
        if (!std::isfinite(t))
            return t;
        double v = std::ldexp(t, -exponent);
        // A positive time that underflows becomes the smallest positive double, because a 0 would
        // be taken for a failure at time zero.
        return v == 0 && t > 0 ? smallest : v;
    };
    LifeData out;
    out.reserve(data.observations().size());
    advise_large_pages(out.observations());
    for (const Observation& o : data.observations()) {
        double lower = scale(o.lower);
        double upper = scale(o.upper);
        // Each kind is added by the ends that define it: a left-censored observation by its upper
        // end, a suspension by its lower.
        switch (o.censoring) {
        case Censoring::exact: out.add_failure(lower, o.count); break;
        case Censoring::right: out.add_suspension(lower, o.count); break;
        case Censoring::left: out.add_left_censored(upper, o.count); break;
        case Censoring::interval: out.add_interval(lower, upper, o.count); break;
        }
    }
    return out;
}

// The power of two to divide the times by, 0 meaning that they are fitted as given. A largest time
// of 1e30 has the binary exponent 99 and is left alone; 1e40 has 132, and dividing by 2^132 brings
// it to about 1.84.
int working_exponent(Model m, Method method, const Prepared& prepared)
{
    const double largest = prepared.largest_time();
    // Without a positive finite time there is nothing to scale by.
    if (!(largest > 0))
        return 0;
    const int high = std::ilogb(largest);
    // Times of ordinary size are fitted as they are, so that their results
    // keep their bits; their squares and sums stay far inside the range.
    if (high >= -100 && high <= 100)
        return 0;
    switch (working_scale_of(m, method)) {
    case WorkingScale::as_given: return 0;
    case WorkingScale::largest_time: return high;
    // With a largest time near 2^200 and a smallest near 2^-900 the difference is -1100, below
    // min_exponent (-1021), so the times stay as given. With a smallest near 2^-700 it is -900 and
    // 200 is returned.
    case WorkingScale::largest_time_if_kept:
        // The smallest time, divided by 2^high, must stay a normal double.
        return std::ilogb(prepared.smallest_time()) - high > std::numeric_limits<double>::min_exponent ? high : 0;
    }
    return 0;
}

} // namespace dravik3::detail
