// A general model from its log-likelihood terms: At<T> holds what the terms
// share at the coordinates u (T = double, or Dual<K> for the gradient) and
// gives ln f(t), ln S(t) and ln F(t); TermsModel sums them over the
// observations with their counts (an interval as ln(S(a) - S(b))) and gives
// the distribution, both from the same code.
#ifndef DRAVIK3_GENERAL_TERMS_H
#define DRAVIK3_GENERAL_TERMS_H

#include "dual.h"
#include "general_model.h"

#include <cmath>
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

template <template <class> class At, int K>
class TermsModel : public GeneralModel {
public:
    int k() const override { return K; }

    bool loglik(const std::vector<Observation>& obs, const double* u, double& ll, double* grad) const override
    {
        if (grad == nullptr) {
            const At<double> at(u);
            double sum = 0;
            for (const Observation& o : obs)
                sum += term(at, o);
            ll = sum;
            return std::isfinite(sum);
        }
        Dual<K> x[K];
        for (int i = 0; i < K; ++i)
            x[i] = Dual<K>::variable(u[i], i);
        const At<Dual<K>> at(x);
        Dual<K> sum;
        for (const Observation& o : obs)
            sum += term(at, o);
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
