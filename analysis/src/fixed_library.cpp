// The fixed library's sample form and median ranks.
#include "fixed_library.h"

#include "fit_internal.h"

#include "dravik3/error.h"
#include "ordered_terms.h"
#include "platform_services.h"

#include <Dravik3DLL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>

namespace dravik3::detail::fixed {

// Only the upper end is tested: 2147483647 units pass, 2147483648 throw, with the limit carried in
// the Reason as well as in the text.
int count_of(std::int64_t units, const char* what)
{
    if (units > max_units)
        throw InvalidData(std::string(what) + " takes at most " + std::to_string(max_units) + " units",
                          Reason{ErrorCode::too_many_units, {{"limit", static_cast<double>(max_units), ""}}});
    return static_cast<int>(units);
}

namespace {

// The sample of many observations in the fits' order, made in chunks side
// by side, each at its place: the values one pass gives.
Sample sample_side_by_side(const std::vector<Observation>& obs, int units)
{
    // 32768 observations a chunk, the count rounded up so that the remainder gets its own: 100000
    // observations make 4 chunks, the last holding 1696.
    constexpr std::size_t chunk = std::size_t{1} << 15;
    const std::size_t chunks = (obs.size() + chunk - 1) / chunk;
    // Each chunk's units and failures, then where its values start.
    std::vector<std::size_t> start(chunks + 1, 0);
    // One counter per chunk, so chunks running at once do not write to the same element.
    std::vector<std::int64_t> failures(chunks, 0);
    for_each_chunk(chunks, [&](std::size_t c) {
        const std::size_t end = std::min(obs.size(), (c + 1) * chunk);
        std::size_t n = 0;
        for (std::size_t i = c * chunk; i < end; ++i) {
            n += static_cast<std::size_t>(obs[i].count);
            if (obs[i].censoring == Censoring::exact)
                failures[c] += obs[i].count;
        }
        // Stored one place up so that the running sum below turns counts into starts: chunks of 5,
        // 3 and 4 units give 0, 5, 3, 4 and then 0, 5, 8, 12.
        start[c + 1] = n;
    });
    Sample s;
    for (std::size_t c = 0; c < chunks; ++c) {
        start[c + 1] += start[c];
        s.failures += static_cast<int>(failures[c]); // at most units, an int
    }
    // Reserving first fixes the buffer, so the resize does not move it away from the pages just
    // prepared.
    s.values.reserve(static_cast<std::size_t>(units));
    make_pages_present(s.values);
    s.values.resize(static_cast<std::size_t>(units));
    // Chunk c writes only from start[c] up to start[c + 1]; the ranges do not overlap, which keeps
    // the order without a lock.
    for_each_chunk(chunks, [&](std::size_t c) {
        const std::size_t end = std::min(obs.size(), (c + 1) * chunk);
        double* out = s.values.data() + start[c];
        for (std::size_t i = c * chunk; i < end; ++i) {
            const Observation& o = obs[i];
            const double v = o.censoring == Censoring::exact ? o.lower : -o.lower;
            // fill_n returns the end of what it wrote, so the next observation follows on: 3
            // failures at 10 and 2 suspensions at 12 give 10, 10, 10, -12, -12.
            out = std::fill_n(out, static_cast<std::size_t>(o.count), v);
        }
    });
    s.n = units;
    return s;
}

} // namespace

Sample sample_of(const LifeData& data, const char* what)
{
    // The two checks below in one pass, side by side for many observations;
    // a refusal is found again by the checks themselves for its message.
    const std::vector<Observation>& given = data.observations();
    // Stays false for small data, which sends them through both checks below.
    bool plain = false;
    if (given.size() >= ordered_terms_from) {
        constexpr std::size_t chunk = std::size_t{1} << 15;
        std::atomic<bool> refused{false};
        for_each_chunk((given.size() + chunk - 1) / chunk, [&](std::size_t c) {
            const std::size_t end = std::min(given.size(), (c + 1) * chunk);
            for (std::size_t i = c * chunk; i < end; ++i) {
                const Observation& o = given[i];
                if (o.censoring == Censoring::left || o.censoring == Censoring::interval ||
                    (o.censoring == Censoring::exact && o.lower <= 0)) {
                    // Relaxed order is enough: the flag only ever turns true, carries no other
                    // data and is read after the chunks are done.
                    refused.store(true, std::memory_order_relaxed);
                    // Leaves this chunk only; the others run on until they end or meet a refusal
                    // of their own.
                    return;
                }
            }
        });
        plain = !refused.load();
    }
    if (!plain && !data.right_censored_only()) {
        const std::int64_t left = data.left_censored(), interval = data.interval_censored();
        throw InvalidData(std::string(what) + " takes exact failures and suspensions only; these data hold " +
                              std::to_string(left) + " left-censored and " + std::to_string(interval) +
                              " interval-censored units: use maximum likelihood",
                          Reason{ErrorCode::censoring_not_supported,
                                 {{"left", static_cast<double>(left), ""},
                                  {"interval", static_cast<double>(interval), ""}}});
    }
    // Counted before failure times are checked one by one, so data with both faults report
    // too_many_units.
    const int units = count_of(data.units(), what);
    for (std::size_t i = 0; !plain && i < given.size(); ++i)
        if (const Observation& o = given[i]; o.censoring == Censoring::exact && o.lower <= 0)
            throw InvalidData(std::string(what) + " needs failure times above 0 (a failure at time 0 was given)",
                              Reason{ErrorCode::failure_at_zero, {}});
    // In the fits' order (by time, a failure before a suspension at the same
    // time), sorted by radix when the data are not in it already.
    LifeData storage;
    // obs may refer into storage, which must therefore live until the sample is built.
    const std::vector<Observation>& obs = canonical(data, storage).observations();
    if (obs.size() >= ordered_terms_from)
        return sample_side_by_side(obs, units);
    Sample s;
    s.values.reserve(static_cast<std::size_t>(units));
    advise_large_pages(s.values);
    for (const Observation& o : obs) {
        double v = o.censoring == Censoring::exact ? o.lower : -o.lower;
        if (o.count == 1)
            s.values.push_back(v);
        else
            s.values.insert(s.values.end(), static_cast<std::size_t>(o.count), v);
        if (o.censoring == Censoring::exact)
            s.failures += static_cast<int>(o.count);
    }
    s.n = units;
    return s;
}

// sample.failures must equal the number of positive entries, as sample_of leaves it: the library
// is given no length for ranks. Without failures the result is empty.
std::vector<double> median_ranks(Sample& sample)
{
    std::vector<double> ranks(static_cast<std::size_t>(sample.failures));
    Quorvel::Dravik3MathFuncs::calcBarnerdsRanks(sample.values.data(), sample.n, ranks.data());
    return ranks;
}

double weibull_quantile(double p, double shape, double scale)
{
    // At p = 1e-20, 1 - p rounds to 1 and its logarithm to 0, while log1p keeps -1e-20: shape 2
    // and scale 100 then give 1e-8. A p of exactly 1/8192 goes to the library.
    if (p < accurate_quantile_below)
        return std::pow(-std::log1p(-p), 1 / shape) * scale;
    return Quorvel::Dravik3StatFuncs::WeibullInvCDF(p, shape, scale);
}

double exponential_quantile(double p, double rate)
{
    // The same switch as in weibull_quantile, with a rate that divides: p = 1e-20 at rate 0.5
    // gives 2e-20.
    if (p < accurate_quantile_below)
        return -(std::log1p(-p) / rate);
    return Quorvel::Dravik3StatFuncs::ExpInvCDF(p, rate);
}

} // namespace dravik3::detail::fixed
