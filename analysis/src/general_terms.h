// A general model from its log-likelihood terms: At<T> holds what the terms
// share at the coordinates u (T = double, or Dual<K> for the gradient) and
// gives ln f(t), ln S(t) and ln F(t); TermsModel sums them over the
// observations with their counts (an interval as ln(S(a) - S(b))) and gives
// the distribution, both from the same code.
#ifndef DRAVIK3_GENERAL_TERMS_H
#define DRAVIK3_GENERAL_TERMS_H

#include "dual.h"
#include "general_model.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <vector>
#include <limits>

namespace dravik3::detail {

// ln(1 + e^x) of either number type.
template <class T>
T softplus_of(const T& x)
{
    const double v = value_of(x);
    const double e = std::exp(-std::fabs(v));
    // d/dx ln(1 + e^x) = 1 / (1 + e^-x)
    const double slope = v >= 0 ? 1 / (1 + e) : e / (1 + e);
    return chain(x, std::max(v, 0.0) + std::log1p(e), slope);
}

// ln(1 - e^-z) for z > 0: ln F of an exponential variable.
template <class T>
T log_one_minus_exp_neg(const T& z)
{
    return log_diff_exp(T(0.0), -z);
}

// The observations a chunk of a likelihood's sum holds.
constexpr std::size_t sum_chunk = std::size_t{1} << 15;

// work(c) for c = 0 .. chunks - 1, on up to eight threads (those the
// process may run on), each chunk once; returns when all are done. The
// first exception a chunk throws is thrown again here.
void for_each_chunk(std::size_t chunks, const std::function<void(std::size_t)>& work);

template <template <class> class At, int K>
class TermsModel : public GeneralModel {
public:
    int k() const override { return K; }

    bool loglik(const std::vector<Observation>& obs, const double* u, double& ll, double* grad) const override
    {
        if (grad == nullptr) {
            const double sum = sum_of(obs, u);
            ll = sum;
            return std::isfinite(sum);
        }
        Dual<K> x[K];
        for (int i = 0; i < K; ++i)
            x[i] = Dual<K>::variable(u[i], i);
        const Dual<K> sum = sum_of(obs, x);
        ll = sum.v;
        bool finite = std::isfinite(sum.v);
        for (int i = 0; i < K; ++i) {
            grad[i] = sum.d[static_cast<std::size_t>(i)];
            finite = finite && std::isfinite(grad[i]);
        }
        return finite;
    }

    double cdf(const double* u, double t) const override
    {
        if (!(t > 0))
            return 0;
        if (std::isinf(t))
            return ceiling(u);
        return std::exp(At<double>(u).log_cdf(t));
    }
    double log_cdf(const double* u, double t) const override
    {
        if (!(t > 0))
            return -std::numeric_limits<double>::infinity();
        if (std::isinf(t))
            return std::log(ceiling(u));
        return At<double>(u).log_cdf(t);
    }
    double sf(const double* u, double t) const override
    {
        if (!(t > 0))
            return 1;
        if (std::isinf(t))
            return 1 - ceiling(u);
        return std::exp(At<double>(u).log_sf(t));
    }
    double pdf(const double* u, double t) const override
    {
        if (!(t > 0) || std::isinf(t))
            return 0;
        return std::exp(At<double>(u).log_pdf(t));
    }
    double cdf_gradient(const double* u, double t, double* grad) const override
    {
        for (int i = 0; i < K; ++i)
            grad[i] = 0;
        if (!(t > 0) || std::isinf(t))
            return cdf(u, t);
        Dual<K> x[K];
        for (int i = 0; i < K; ++i)
            x[i] = Dual<K>::variable(u[i], i);
        const Dual<K> F = exp_of(At<Dual<K>>(x).log_cdf(t));
        for (int i = 0; i < K; ++i)
            grad[i] = F.d[static_cast<std::size_t>(i)];
        return F.v;
    }

private:
    // The sum of the terms: in one pass over few observations; over many,
    // by fixed chunks (each summed in order) on the threads there are, the
    // chunks' sums then added in order, so that the bits do not depend on
    // the number of threads.
    template <class T>
    static T sum_of(const std::vector<Observation>& obs, const T* u)
    {
        // (Each range makes its own At from u: what the terms share is a
        // few exponentials, and a closure holds no model type.)
        auto range = [&obs, u](std::size_t from, std::size_t to) {
            const At<T> at(u);
            T s(0.0);
            for (std::size_t i = from; i < to; ++i)
                s += term(at, obs[i]);
            return s;
        };
        const std::size_t chunks = (obs.size() + sum_chunk - 1) / sum_chunk;
        if (chunks < 2)
            return range(0, obs.size());
        std::vector<T> part(chunks);
        for_each_chunk(chunks, [&](std::size_t c) {
            part[c] = range(c * sum_chunk, std::min(obs.size(), (c + 1) * sum_chunk));
        });
        T s(0.0);
        for (const T& p : part)
            s += p;
        return s;
    }

    template <class T>
    static T term(const At<T>& at, const Observation& o)
    {
        const double w = static_cast<double>(o.count);
        switch (o.censoring) {
        case Censoring::exact: return at.log_pdf(o.lower) * w;
        case Censoring::right: return o.lower > 0 ? at.log_sf(o.lower) * w : T(0.0);
        case Censoring::left: return at.log_cdf(o.upper) * w;
        case Censoring::interval:
            return (o.lower > 0 ? log_diff_exp(at.log_sf(o.lower), at.log_sf(o.upper)) : at.log_cdf(o.upper)) * w;
        }
        return T(std::numeric_limits<double>::quiet_NaN());
    }
};

} // namespace dravik3::detail

#endif
