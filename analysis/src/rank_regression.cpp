// Rank regression through Dravik3DLL: median ranks and least squares on the
// model's probability paper (Dravik3DLL's own fits for its three papers, its
// least squares of its median ranks for the others); the exponential line
// through the origin; the three-parameter models' location where the
// plot's correlation peaks.
#include "fit_internal.h"

#include "platform_services.h"
#include "ordered_terms.h"
#include "rr_location.h"

#include <Dravik3DLL.h>

#include <cmath>
#include <exception>
#include <memory>
#include <new>
#include <system_error>
#include <thread>

namespace dravik3::detail {

namespace {

const char* const falling_line_text =
    "the fitted line falls or is degenerate (no distribution of this kind fits the plot)";

[[noreturn]] void falling(Model m)
{
    throw NotEstimable(std::string("rank regression for the ") + title_of(m) + " model: " + falling_line_text,
                       Reason{ErrorCode::falling_line, {}});
}

// A straight line of the time axis x against the rank axis y of a paper,
// x = intercept + slope y, by Dravik3DLL's least squares in the direction
// asked for (on X: x regressed on y), with its correlation.
struct Line {
    double intercept = 0, slope = 0, r = 0;
};

Line line_of(int direction, std::vector<double>& x, std::vector<double>& y)
{
    using Quorvel::Dravik3MathFuncs;
    double a = 0, b = 0, r = 0;
    Dravik3MathFuncs::calcLeastSquaresAndCorrelation(direction, x.data(), y.data(), static_cast<int>(x.size()), &a,
                                                     &b, &r);
    if (direction == 2)
        return {a, b, r};
    return {-a / b, 1 / b, r}; // y = a + b x
}

bool rising(const Line& l)
{
    return std::isfinite(l.intercept) && std::isfinite(l.slope) && l.slope > 0 && std::isfinite(l.r) && l.r > 0;
}

// The papers whose lines are made here: the failures' median ranks by
// Dravik3DLL, each failure's time and rank on the paper's axes, the line.
void paper_core(Prepared& prepared, Core& c, int direction, double& r)
{
    using Quorvel::Dravik3MathFuncs;
    Sample& s = prepared.sample();
    std::lock_guard<std::mutex> hold(prepared.rank_arrays());
    auto ranks = large_vector<double>(static_cast<std::size_t>(s.failures));
    auto times = large_vector<double>(static_cast<std::size_t>(s.failures));
    Dravik3MathFuncs::calcBarnerdsRanks(s.values.data(), s.n, ranks.data());
    Dravik3MathFuncs::GetPositiveElement(s.values.data(), s.n, times.data());
    switch (c.model) {
    case Model::loglogistic:
        // ln t against ln(F / (1 - F)).
        for (std::size_t i = 0; i < ranks.size(); ++i) {
            times[i] = std::log(times[i]);
            ranks[i] = std::log(ranks[i]) - std::log1p(-ranks[i]);
        }
        break;
    case Model::gumbel:
        for (double& F : ranks)
            F = weibull_rank_axis(F);
        break;
    case Model::exponential2:
        for (double& F : ranks)
            F = -std::log1p(-F);
        break;
    case Model::lognormal3: {
        // The location first, where the plot of ln(t - g) is straightest.
        auto work = large_vector<double>(s.values.size());
        double at = rr_location(s.values.data(), s.values.size(), ranks.data(), ranks.size(), c.t1 * (1 - 1e-9),
                                normal_rank_axis, work.data());
        for (double& F : ranks)
            F = normal_rank_axis(F);
        auto shifted = [&](double g) {
            std::vector<double> x(times.size());
            for (std::size_t i = 0; i < times.size(); ++i)
                x[i] = std::log(times[i] - g);
            return line_of(direction, x, ranks);
        };
        Line best = shifted(0);
        c.th[2] = 0;
        if (at >= c.t1 * 1e-6) {
            Line l = shifted(at);
            if (rising(l) && l.r > best.r) {
                best = l;
                c.th[2] = at;
                if (at > c.t1 * (1 - 1e-5))
                    c.boundary = true;
            }
        }
        if (c.th[2] == 0)
            c.boundary = true;
        if (!rising(best))
            falling(c.model);
        c.th[0] = best.intercept;
        c.th[1] = std::log(best.slope);
        r = best.r;
        return;
    }
    default: break;
    }
    Line l = line_of(direction, times, ranks);
    r = l.r;
    if (c.model == Model::exponential2) {
        // t = location + mean (-ln(1 - F)); a location below 0 gives the
        // line through the origin (a boundary).
        if (!(std::isfinite(l.intercept) && std::isfinite(l.slope) && l.slope > 0 && std::isfinite(l.r) && l.r > 0))
            falling(c.model);
        if (l.intercept < 0) {
            double sty = 0, syy = 0, stt = 0;
            for (std::size_t i = 0; i < ranks.size(); ++i) {
                sty += times[i] * ranks[i];
                syy += ranks[i] * ranks[i];
                stt += times[i] * times[i];
            }
            const double mean = direction == 2 ? sty / syy : stt / sty;
            if (!std::isfinite(mean) || !(mean > 0))
                falling(c.model);
            l = Line{0, mean, l.r};
            c.boundary = true;
        } else if (!(l.intercept < c.t1)) {
            // The line meets the time axis at or beyond the first failure:
            // the location at its upper limit, the mean of the line from
            // there.
            const double at = c.t1 * (1 - 1e-9);
            double sxy = 0, syy = 0, sxx = 0;
            for (std::size_t i = 0; i < ranks.size(); ++i) {
                sxy += (times[i] - at) * ranks[i];
                syy += ranks[i] * ranks[i];
                sxx += (times[i] - at) * (times[i] - at);
            }
            const double mean = direction == 2 ? sxy / syy : sxx / sxy;
            if (!std::isfinite(mean) || !(mean > 0))
                falling(c.model);
            l = Line{at, mean, l.r};
            c.boundary = true;
        }
        c.th[0] = std::log(l.slope);
        c.th[1] = 0;
        c.th[2] = l.intercept;
        return;
    }
    if (!rising(l))
        falling(c.model);
    c.th[0] = l.intercept;
    c.th[1] = std::log(l.slope);
}

} // namespace

void rr_core(Prepared& prepared, Core& c, Regression regression, double& r)
{
    Sample& s = prepared.sample();
    int direction = regression == Regression::on_x ? 2 : 1;
    using Quorvel::Dravik3MathFuncs;
    double first = 0, second = 0, unused = 0;
    c.free = c.info.free;
    try {
        switch (c.model) {
        case Model::weibull2:
        case Model::normal:
        case Model::lognormal: {
            int code = c.model == Model::normal ? 1 : c.model == Model::weibull2 ? 2 : 3;
            Dravik3MathFuncs::fitDistribution(s.values.data(), s.n, code, &first, &second, &r, direction, &unused);
            // Dravik3DLL gives the log-normal line as the mean and deviation
            // of t, which for a wide spread of ln t pass the largest double.
            if (c.model == Model::lognormal && std::isfinite(r) && r > 0 &&
                (!std::isfinite(first) || !std::isfinite(second)))
                throw NotEstimable("rank regression for the log-normal model: the mean and standard deviation of t, "
                                   "which Dravik3DLL's fit gives, lie beyond the range of a double (ln t spreads too "
                                   "widely)",
                                   Reason{ErrorCode::not_finite, {{"quantity", std::nan(""), "mean"}}});
            if (!std::isfinite(first) || !std::isfinite(second) || !std::isfinite(r) || !(r > 0) ||
                !(second > 0) || !(first > 0 || c.model == Model::normal))
                falling(c.model);
            c.raw_first = first;
            c.raw_second = second;
            if (c.model == Model::weibull2) {
                c.th[0] = std::log(first);
                c.th[1] = -std::log(second);
            } else if (c.model == Model::normal) {
                c.th[0] = first;
                c.th[1] = std::log(second);
            } else {
                double cv = second / first;
                double v = std::log1p(cv * cv);
                c.th[0] = std::log(first) - v / 2;
                c.th[1] = 0.5 * std::log(v);
            }
            break;
        }
        case Model::exponential: {
            std::lock_guard<std::mutex> hold(prepared.rank_arrays());
            // A line through the origin of -ln(1 - F) against t.
            // Written whole by Dravik3DLL: left uninitialised.
            const auto failures = static_cast<std::size_t>(s.failures);
            const std::unique_ptr<double[]> ranks(new double[failures]), times(new double[failures]);
            Dravik3MathFuncs::calcBarnerdsRanks(s.values.data(), s.n, ranks.get());
            Dravik3MathFuncs::GetPositiveElement(s.values.data(), s.n, times.get());
            // The rank axis side by side for many failures; the sums in order.
            auto axis = [&](std::size_t i) { ranks[i] = -std::log1p(-ranks[i]); };
            if (failures < ordered_terms_from)
                for (std::size_t i = 0; i < failures; ++i)
                    axis(i);
            else
                for_each_index(failures, axis);
            double sty = 0, syy = 0, stt = 0;
            for (std::size_t i = 0; i < failures; ++i) {
                sty += times[i] * ranks[i];
                syy += ranks[i] * ranks[i];
                stt += times[i] * times[i];
            }
            double mean = regression == Regression::on_x ? sty / syy : stt / sty;
            double a = 0, b = 0;
            Dravik3MathFuncs::calcLeastSquaresAndCorrelation(1, times.get(), ranks.get(), s.failures, &a, &b, &r);
            if (!std::isfinite(mean) || !(mean > 0) || !std::isfinite(r) || !(r > 0))
                falling(c.model);
            c.raw_first = mean;
            c.th[0] = std::log(mean);
            c.th[1] = 0;
            break;
        }
        case Model::weibull3: {
            std::lock_guard<std::mutex> hold(prepared.rank_arrays());
            // Written whole by Dravik3DLL: left uninitialised.
            const auto failures = static_cast<std::size_t>(s.failures);
            const std::unique_ptr<double[]> ranks(new double[failures]);
            Dravik3MathFuncs::calcBarnerdsRanks(s.values.data(), s.n, ranks.get());
            // The search's working values, then the sample shifted to the
            // location found.
            // Left uninitialised: the search and the shift below write
            // what they read, side by side for a large sample.
            const std::size_t size = s.values.size();
            const std::unique_ptr<double[]> work(new double[size]);
            // Dravik3DLL's fit at a location, whose correlation decides
            // between it and the location 0 (the sample as it is).
            auto fit_shifted = [&](double loc, double& scale, double& shape, double& rr) {
                double* shifted = s.values.data();
                if (loc != 0) {
                    auto shift = [&](std::size_t i) { work[i] = s.values[i] > 0 ? s.values[i] - loc : -1.0; };
                    if (size < ordered_terms_from)
                        for (std::size_t i = 0; i < size; ++i)
                            shift(i);
                    else
                        for_each_index(size, shift);
                    shifted = work.get();
                }
                Dravik3MathFuncs::WeibullRRFit(direction, shifted, s.n, ranks.get(), &scale, &shape, &rr);
                if (!std::isfinite(rr))
                    rr = -inf;
            };
            // The fit at 0 needs no location: for a large sample it is made
            // on a thread of its own while the location is searched. The
            // errors are those of one after the other.
            double r0 = 0;
            std::exception_ptr at_zero_error;
            auto at_zero = [&] {
                try {
                    fit_shifted(0, first, second, r0);
                } catch (...) {
                    at_zero_error = std::current_exception();
                }
            };
            std::thread beside;
            if (size >= ordered_terms_from && usable_processors() > 1) {
                try {
                    beside = std::thread(at_zero);
                } catch (const std::system_error&) {
                } catch (const std::bad_alloc&) {
                }
            }
            double at = 0;
            try {
                at = rr_location(s.values.data(), s.values.size(), ranks.get(), failures, c.t1 * (1 - 1e-9),
                                 weibull_rank_axis, work.get());
            } catch (...) {
                if (beside.joinable())
                    beside.join();
                throw;
            }
            if (beside.joinable())
                beside.join();
            else
                at_zero();
            if (at_zero_error)
                std::rethrow_exception(at_zero_error);
            r = r0;
            double loc = 0;
            if (at >= c.t1 * 1e-6) {
                double at_first = 0, at_second = 0, rat = 0;
                fit_shifted(at, at_first, at_second, rat);
                if (rat > r0) {
                    loc = at;
                    first = at_first;
                    second = at_second;
                    r = rat;
                    if (at > c.t1 * (1 - 1e-5))
                        c.boundary = true;
                }
            }
            if (loc == 0)
                c.boundary = true;
            if (!std::isfinite(first) || !std::isfinite(second) || !std::isfinite(r) || !(r > 0) ||
                !(second > 0) || !(first > 0))
                falling(c.model);
            c.raw_first = first;
            c.raw_second = second;
            c.th[0] = std::log(first);
            c.th[1] = -std::log(second);
            c.th[2] = loc;
            break;
        }
        case Model::loglogistic:
        case Model::gumbel:
        case Model::lognormal3:
        case Model::exponential2: paper_core(prepared, c, direction, r); break;
        // Refused before (fitted by likelihood only).
        case Model::gamma:
        case Model::weibull_mixture:
        case Model::weibull_competing:
        case Model::weibull_defective:
        case Model::lognormal_defective: falling(c.model);
        }
    } catch (int) {
        throw NotEstimable(std::string("Dravik3DLL refused the rank-regression fit of the ") + title_of(c.model) +
                               " model (domain error)",
                           Reason{ErrorCode::fixed_library_refused, {}});
    } catch (const std::bad_alloc&) {
        throw OutOfMemory("not enough memory for the rank-regression fit", Reason{ErrorCode::not_enough_memory, {}});
    }
    c.ll = loglik(prepared.data(), c.info.family, c.info.log_time, c.th);
}

} // namespace dravik3::detail
