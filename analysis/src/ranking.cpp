// Fits of several models to one data set, ranked by a criterion; the
// rank-regression fits of a large data set side by side on threads.
#include "fit_internal.h"

#include "entry_guard.h"
#include "option_checks.h"
#include "platform_services.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <new>
#include <system_error>
#include <thread>

namespace dravik3 {

Criterion default_criterion(Method method)
{
    switch (method) {
    case Method::rank_regression: return Criterion::r;
    case Method::likelihood: return Criterion::aicc;
    }
    return Criterion::r;
}

const char* name_of(Method method)
{
    switch (method) {
    case Method::rank_regression: return "rr";
    case Method::likelihood: return "mle";
    }
    return "";
}

const char* name_of(BoundType type)
{
    switch (type) {
    case BoundType::fisher: return "fisher";
    case BoundType::likelihood_ratio: return "lr";
    }
    return "";
}

void check_criterion(Criterion criterion, Method method)
{
    detail::check_known(criterion, "the criterion");
    detail::check_known(method, "the method");
    if (criterion == Criterion::r && method != Method::rank_regression)
        throw InvalidArgument("the correlation r belongs to rank regression; rank likelihood fits by loglik, aicc, "
                              "bic or the Anderson-Darling statistic",
                              Reason{ErrorCode::criterion_not_for_method, {}});
}

namespace detail {
namespace {

// short_of_memory, when given, is set when the fit ran out of memory.
Ranked ranked_fit(Prepared& prepared, Model m, const FitOptions& options, Criterion criterion,
                  unsigned char* short_of_memory = nullptr)
{
    Ranked r;
    r.model = m;
    try {
        r.fit = guarded("the fit", [&] { return fit_prepared(prepared, m, options); });
        r.usable = true;
        if (criterion == Criterion::anderson_darling && !r.fit.has_anderson_darling) {
            r.usable = false;
            r.problem = "the Anderson-Darling statistic needs complete data (exact failures only)";
            r.reason = Reason{ErrorCode::censoring_not_supported, {}};
        }
    } catch (const OutOfMemory& e) {
        r.problem = e.what();
        r.reason = e.reason();
        if (short_of_memory != nullptr)
            *short_of_memory = 1;
    } catch (const Error& e) {
        r.problem = e.what();
        r.reason = e.reason();
    }
    return r;
}

// Rank-regression fits of a large data set run side by side, each model's
// fit whole on one thread, each thread taking the next model in the list
// when it is free: the results are those of one fit after another, bit for
// bit. Likelihood fits share the likelihood's groups and run one after
// another.
// The threads to fit the models on side by side: 1 for one after another.
std::size_t side_by_side(Prepared& prepared, const std::vector<Model>& models, const FitOptions& options)
{
    const std::size_t lanes = std::min<std::size_t>({4, usable_processors(), models.size()});
    if (options.method != Method::rank_regression || lanes < 2 || prepared.data().units() < (std::int64_t{1} << 16))
        return 1;
    // What the fits share is made first, on every working scale they use;
    // data rank regression cannot take are left to each fit, to report as it
    // would alone.
    for (Model m : models) {
        Prepared& work = prepared.scaled(working_exponent(m, options.method, prepared));
        try {
            work.sample();
        } catch (const Error&) {
            return 1;
        }
        if (work.exact_failures() == work.data().units())
            work.sort_times();
    }
    return lanes;
}

std::vector<Ranked> fit_each(Prepared& prepared, const std::vector<Model>& models, const FitOptions& options,
                             Criterion criterion)
{
    std::vector<Ranked> out(models.size());
    const std::size_t lanes = side_by_side(prepared, models, options);
    if (lanes < 2) {
        for (std::size_t i = 0; i < models.size(); ++i)
            out[i] = ranked_fit(prepared, models[i], options, criterion);
        return out;
    }
    std::vector<std::exception_ptr> errors(models.size());
    // One flag a model (not a vector<bool>, whose elements share bytes).
    std::vector<unsigned char> short_of_memory(models.size(), 0);
    // The order in which the threads take the models: the three-parameter
    // Weibull fit, the longest, first and the exponential fit, which would
    // wait for the other's rank arrays, last; the others between.
    std::vector<std::size_t> order;
    order.reserve(models.size());
    for (int pass = 0; pass < 3; ++pass)
        for (std::size_t i = 0; i < models.size(); ++i) {
            int group = models[i] == Model::weibull3 ? 0 : models[i] == Model::exponential ? 2 : 1;
            if (group == pass)
                order.push_back(i);
        }
    std::atomic<std::size_t> next{0};
    auto run = [&] {
        for (std::size_t k = next++; k < order.size(); k = next++) {
            const std::size_t i = order[k];
            try {
                out[i] = ranked_fit(prepared, models[i], options, criterion, &short_of_memory[i]);
            } catch (const std::bad_alloc&) {
                short_of_memory[i] = 1;
            } catch (...) {
                errors[i] = std::current_exception();
            }
        }
    };
    // A thread that cannot be started (no thread, or no memory for its
    // start) leaves its share to those running; the room for the threads is
    // taken before any starts, so that nothing but their start can fail
    // while some run.
    std::vector<std::thread> threads;
    threads.reserve(lanes - 1);
    for (std::size_t k = 1; k < lanes; ++k) {
        try {
            threads.emplace_back(run);
        } catch (const std::system_error&) {
            break;
        } catch (const std::bad_alloc&) {
            break;
        }
    }
    run();
    for (std::thread& t : threads)
        t.join();
    // A fit that ran out of memory beside the others is made again alone, as
    // it would have been made one after another.
    for (std::size_t i = 0; i < models.size(); ++i)
        if (short_of_memory[i] != 0)
            out[i] = ranked_fit(prepared, models[i], options, criterion);
    for (const std::exception_ptr& e : errors)
        if (e)
            std::rethrow_exception(e);
    return out;
}

std::vector<Ranked> fit_and_rank_unguarded(const LifeData& data, const std::vector<Model>& models,
                                           const FitOptions& options, Criterion criterion)
{
    for (Model m : models)
        check_known(m, "the model");
    check_options(options);
    check_criterion(criterion, options.method);
    LifeData storage;
    Prepared prepared(canonical(data, storage));
    std::vector<Ranked> usable, unusable;
    for (Ranked& r : fit_each(prepared, models, options, criterion))
        (r.usable ? usable : unusable).push_back(std::move(r));
    auto key = [criterion](const Fit& f) {
        switch (criterion) {
        case Criterion::r: return -f.r;
        case Criterion::loglik: return -f.loglik;
        case Criterion::aicc: return f.aicc;
        case Criterion::bic: return f.bic;
        case Criterion::anderson_darling: return f.anderson_darling;
        }
        return 0.0;
    };
    std::stable_sort(usable.begin(), usable.end(),
                     [&](const Ranked& a, const Ranked& b) { return key(a.fit) < key(b.fit); });
    usable.insert(usable.end(), std::make_move_iterator(unusable.begin()), std::make_move_iterator(unusable.end()));
    return usable;
}

} // namespace
} // namespace detail

// The public entry point: every failure reaches the host as a dravik3::Error.

std::vector<Ranked> fit_and_rank(const LifeData& data, const std::vector<Model>& models, const FitOptions& options,
                                 Criterion criterion)
{
    return detail::guarded("the comparison of models",
                           [&] { return detail::fit_and_rank_unguarded(data, models, options, criterion); });
}

} // namespace dravik3
