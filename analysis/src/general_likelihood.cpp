// The maximiser of the general models' likelihoods, their Hessian, and the
// registry of the general models.
#include "general_likelihood.h"

#include "general_terms.h"
#include "platform_services.h"
#include "small_matrix.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace dravik3::detail {

namespace {

constexpr int N = max_coordinates;
constexpr double inf = std::numeric_limits<double>::infinity();

double largest_of(const double* g, int n)
{
    double m = 0;
    for (int i = 0; i < n; ++i)
        m = std::max(m, std::fabs(g[i]));
    return m;
}

// Newton's steps from u: the last digits of a maximum BFGS has found.
// Near the maximum the log-likelihood changes by less than its rounding,
// so a step is judged by the gradient: it is taken when it shrinks the
// Newton decrement g' H^-1 g and does not lower f beyond its rounding. The
// Hessian (one central difference of the gradient, 2n evaluations of it)
// is kept from step to step while the decrement falls at least a
// hundredfold a step, and made anew at the current point when it does not
// or when a step fails; the steps end when a fresh one fails too.
void newton_polish(const Objective& f, int n, double* u, double& value, double* grad)
{
    double previous = inf;
    double h[N][N] = {};
    bool have = false, fresh = false;
    for (int round = 0; round < 40; ++round) {
        if (!have) {
            if (!hessian_of(f, n, u, h, false))
                return;
            have = fresh = true;
        }
        double m[N][N] = {};
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                m[i][j] = -h[i][j];
        double l[N][N] = {};
        if (!cholesky(m, n, l)) {
            if (fresh)
                return;
            have = false;
            continue;
        }
        double b[N] = {}, step[N] = {};
        for (int i = 0; i < n; ++i)
            b[i] = grad[i];
        cholesky_solve(l, n, b, step);
        double decrement = 0;
        for (int i = 0; i < n; ++i)
            decrement += b[i] * step[i];
        if (decrement < 1e-30)
            return;
        if (!(decrement < previous)) {
            if (fresh)
                return;
            have = false;
            continue;
        }
        double trial[N], tv = 0, tg[N];
        bool moved = false;
        const double noise = 1e-12 * (1 + std::fabs(value));
        for (double a = 1; a > 1e-3; a /= 2) {
            for (int i = 0; i < n; ++i)
                trial[i] = u[i] + a * step[i];
            if (f(trial, tv, tg) && tv >= value - noise) {
                moved = true;
                break;
            }
        }
        if (!moved) {
            if (fresh)
                return;
            have = false;
            continue;
        }
        // A Hessian kept while the decrement falls slowly is made anew.
        const bool slow = previous < inf && decrement > 1e-2 * previous;
        previous = decrement;
        const double size = largest_of(step, n);
        std::copy(trial, trial + n, u);
        std::copy(tg, tg + n, grad);
        value = tv;
        if (size < 1e-13)
            return;
        fresh = false;
        if (slow)
            have = false;
    }
}

} // namespace

bool maximise_general(const Objective& f, int n, double* u, double& value, int iterations,
                      const double (*inverse)[max_coordinates], bool ridge, bool handover)
{
    double g[N] = {};
    if (!f(u, value, g))
        return false;
    // The inverse of the negative Hessian, first a multiple of the identity
    // that makes the first step at most 0.5 in any coordinate.
    double H[N][N] = {};
    const double g0 = largest_of(g, n);
    for (int i = 0; i < n; ++i)
        H[i][i] = g0 > 0 ? 0.5 / g0 : 1;
    if (inverse != nullptr)
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                H[i][j] = inverse[i][j];
    int flat = 0;
    for (int it = 0; it < iterations; ++it) {
        double d[N] = {};
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                d[i] += H[i][j] * g[j];
        double slope = 0;
        for (int i = 0; i < n; ++i)
            slope += d[i] * g[i];
        // A rise BFGS predicts below the rounding of f: Newton's steps
        // finish from here (a line search there only halves its step
        // against the noise of f).
        if (handover && slope > 0 && slope < 1e-13 * (1 + std::fabs(value)))
            break;
        if (!(slope > 0)) {
            // Not an ascent direction: start again from the gradient.
            for (int i = 0; i < n; ++i) {
                for (int j = 0; j < n; ++j)
                    H[i][j] = 0;
                H[i][i] = 0.5 / std::max(largest_of(g, n), 1e-300);
                d[i] = H[i][i] * g[i];
            }
            slope = 0;
            for (int i = 0; i < n; ++i)
                slope += d[i] * g[i];
            if (!(slope > 0))
                break;
        }
        // No coordinate moves by more than 2 at once (a factor e^2 on a scale).
        const double longest = largest_of(d, n);
        const double cap = longest > 2 ? 2 / longest : 1;
        double a = cap, next[N], nv = 0, ng[N];
        bool accepted = false;
        // Halving stops where the step falls below the rounding of u.
        double reach = 0;
        for (int i = 0; i < n; ++i)
            reach = std::max(reach, std::fabs(u[i]));
        for (int k = 0; k < 60 && a * longest > 1e-15 * (1 + reach); ++k, a /= 2) {
            for (int i = 0; i < n; ++i)
                next[i] = u[i] + a * d[i];
            if (f(next, nv, ng) && nv >= value + 1e-4 * a * slope) {
                accepted = true;
                break;
            }
        }
        if (!accepted)
            break;
        double s[N], y[N], sy = 0;
        for (int i = 0; i < n; ++i) {
            s[i] = next[i] - u[i];
            y[i] = g[i] - ng[i]; // the change of the gradient of -f
            sy += s[i] * y[i];
        }
        const double rise = nv - value;
        std::copy(next, next + n, u);
        std::copy(ng, ng + n, g);
        value = nv;
        if (sy > 1e-300) {
            // H <- (I - rho s y') H (I - rho y s') + rho s s'
            const double rho = 1 / sy;
            double Hy[N] = {};
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j)
                    Hy[i] += H[i][j] * y[j];
            double yHy = 0;
            for (int i = 0; i < n; ++i)
                yHy += y[i] * Hy[i];
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j)
                    H[i][j] += -rho * (s[i] * Hy[j] + Hy[i] * s[j]) + (rho * rho * yHy + rho) * s[i] * s[j];
        }
        if (rise <= 1e-15 * (1 + std::fabs(value)) && largest_of(s, n) < 1e-9)
            break;
        flat = rise <= 1e-10 * (1 + std::fabs(value)) ? flat + 1 : 0;
        if (ridge && flat >= 10)
            break;
    }
    newton_polish(f, n, u, value, g);
    return true;
}

bool hessian_of(const Objective& f, int n, const double* u, double (&h)[max_coordinates][max_coordinates],
                bool quick)
{
    // Central differences of the gradient at steps 2e-3 and 1e-3, combined
    // by Richardson's rule (error of order step^4). The steps are absolute:
    // each coordinate is a logarithm or a logit, and the scale coordinate
    // then moves by the same amount whatever the units of the times, so
    // that the covariance does not depend on them.
    auto difference = [&](double step, int j, double* d) {
        double up[N], down[N], gu[N], gd[N], v = 0;
        std::copy(u, u + n, up);
        std::copy(u, u + n, down);
        up[j] += step;
        down[j] -= step;
        if (!f(up, v, gu) || !f(down, v, gd))
            return false;
        for (int i = 0; i < n; ++i)
            d[i] = (gu[i] - gd[i]) / (2 * step);
        return true;
    };
    for (int j = 0; j < n; ++j) {
        double wide[N], narrow[N];
        if (quick) {
            if (!difference(1e-4, j, narrow))
                return false;
            for (int i = 0; i < n; ++i)
                h[i][j] = narrow[i];
            continue;
        }
        if (!difference(2e-3, j, wide) || !difference(1e-3, j, narrow))
            return false;
        for (int i = 0; i < n; ++i)
            h[i][j] = (4 * narrow[i] - wide[i]) / 3;
    }
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < i; ++j)
            h[i][j] = h[j][i] = 0.5 * (h[i][j] + h[j][i]);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            if (!std::isfinite(h[i][j]))
                return false;
    return true;
}

bool covariance_from(const double (&h)[max_coordinates][max_coordinates], int n,
                     double (&v)[max_coordinates][max_coordinates])
{
    double m[N][N] = {};
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            m[i][j] = -h[i][j];
    return invert_spd(m, n, v);
}

void for_each_chunk(std::size_t chunks, const std::function<void(std::size_t)>& work)
{
    const std::size_t lanes = std::min<std::size_t>({8, usable_processors(), chunks});
    std::atomic<std::size_t> next{0};
    std::exception_ptr error;
    std::mutex guard;
    auto run = [&] {
        for (std::size_t c = next++; c < chunks; c = next++) {
            try {
                work(c);
            } catch (...) {
                const std::lock_guard<std::mutex> lock(guard);
                if (!error)
                    error = std::current_exception();
            }
        }
    };
    // A thread that cannot be started leaves its share to those running.
    std::vector<std::thread> threads;
    if (lanes > 1) {
        try {
            threads.reserve(lanes - 1);
            for (std::size_t k = 1; k < lanes; ++k)
                threads.emplace_back(run);
        } catch (const std::system_error&) {
        } catch (const std::bad_alloc&) {
        }
    }
    run();
    for (std::thread& t : threads)
        t.join();
    if (error)
        std::rethrow_exception(error);
}

const GeneralModel* general_model_of(Model m)
{
    switch (m) {
    case Model::gamma: return &gamma_model();
    case Model::weibull_mixture: return &weibull_mixture_model();
    case Model::weibull_competing: return &weibull_competing_model();
    case Model::weibull_defective: return &weibull_defective_model();
    case Model::lognormal_defective: return &lognormal_defective_model();
    default: return nullptr;
    }
}

namespace {

// The weighted mean and standard deviation of ln t over failures[from, to).
void log_moments(const std::vector<std::pair<double, double>>& failures, std::size_t from, std::size_t to,
                 double& mean, double& sd)
{
    double w = 0, m = 0;
    for (std::size_t i = from; i < to; ++i) {
        w += failures[i].second;
        m += failures[i].second * std::log(failures[i].first);
    }
    mean = w > 0 ? m / w : 0;
    double ss = 0;
    for (std::size_t i = from; i < to; ++i) {
        const double d = std::log(failures[i].first) - mean;
        ss += failures[i].second * d * d;
    }
    sd = w > 0 ? std::sqrt(ss / w) : 0;
    // Failures at one time (or one failure): a spread of a tenth of ln t's unit.
    sd = std::max(sd, 0.1);
}

} // namespace

void weibull_start(const std::vector<std::pair<double, double>>& failures, std::size_t from, std::size_t to,
                   double& log_scale, double& log_shape)
{
    double mean = 0, sd = 0;
    log_moments(failures, from, to, mean, sd);
    // ln t of a Weibull variable: sd pi / (beta sqrt 6), mean ln eta - 0.5772 / beta.
    const double beta = 1.2825498301618641 / sd;
    log_shape = std::log(beta);
    log_scale = mean + 0.57721566490153286 / beta;
}

void lognormal_start(const std::vector<std::pair<double, double>>& failures, std::size_t from, std::size_t to,
                     double& mu, double& log_sigma)
{
    double sd = 0;
    log_moments(failures, from, to, mu, sd);
    log_sigma = std::log(sd);
}

} // namespace dravik3::detail
