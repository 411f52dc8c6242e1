// Defective subpopulations (limited failure populations): a fraction p of
// the units can fail, by a Weibull or a log-normal model, the rest never
// do: F(t) = p F0(t), which rises to p, not 1. Coordinates u = (logit p, ln
// scale, ln shape) for the Weibull model and (logit p, mu, ln sigma) for the
// log-normal one; the scale, and mu, carry the time scale.
#include "general_terms.h"
#include "likelihood.h"

#include <algorithm>
#include <cmath>

namespace dravik3::detail {

namespace {

constexpr double ln_sqrt_2pi = 0.91893853320467274178;

// ln Phi(z) of either number type (from the normal's log tail, accurate far
// into it).
template <class T>
T log_normal_cdf(const T& z)
{
    double v = 0, slope = 0;
    normal_log_sf_of(-value_of(z), v, slope);
    return chain(z, v, -slope);
}

template <class T>
struct WeibullDefectiveAt {
    // The second coordinate is the logarithm of the scale (a time).
    static constexpr bool second_is_log = true;
    T log_p, log_q, log_scale, log_shape, shape;
    explicit WeibullDefectiveAt(const T* u)
        : log_p(-softplus_of(-u[0])), log_q(-softplus_of(u[0])), log_scale(u[1]), log_shape(u[2]),
          shape(exp_of(u[2]))
    {
    }
    T x(double t) const { return shape * (std::log(t) - log_scale); }
    T log_pdf(double t) const
    {
        const T xv = x(t);
        return log_p + log_shape - std::log(t) + xv - exp_of(xv);
    }
    T log_cdf(double t) const { return log_p + log_one_minus_exp_neg(exp_of(x(t))); }
    T log_sf(double t) const { return log_sum_exp(log_q, log_p - exp_of(x(t))); }
};

template <class T>
struct LognormalDefectiveAt {
    // The second coordinate is mu itself.
    static constexpr bool second_is_log = false;
    T log_p, log_q, mu, log_sigma, inverse_sigma;
    explicit LognormalDefectiveAt(const T* u)
        : log_p(-softplus_of(-u[0])), log_q(-softplus_of(u[0])), mu(u[1]), log_sigma(u[2]),
          inverse_sigma(exp_of(-u[2]))
    {
    }
    T z(double t) const { return (std::log(t) - mu) * inverse_sigma; }
    T log_pdf(double t) const
    {
        const T zv = z(t);
        return log_p - std::log(t) - log_sigma - 0.5 * (zv * zv) - ln_sqrt_2pi;
    }
    T log_cdf(double t) const { return log_p + log_normal_cdf(z(t)); }
    T log_sf(double t) const { return log_sum_exp(log_q, log_p + log_normal_cdf(-z(t))); }
};

// What the two share: the proportion first, the model's two parameters
// after it; the scale coordinate 1.
template <template <class> class At>
class Defective : public TermsModel<At, 3> {
public:
    static constexpr bool second_is_log = At<double>::second_is_log;

    int scale_coordinate() const override { return 1; }
    // The proportion, the second parameter (the Weibull scale, or mu), the
    // shape (or sigma).
    double quantity(const double* u, std::size_t parameter, double* grad) const override
    {
        double g[3] = {0, 0, 0};
        double v = 0;
        switch (parameter) {
        case 0: v = 1 / (1 + std::exp(-u[0])); g[0] = v * (1 - v); break;
        case 1:
            if (second_is_log) {
                v = std::exp(u[1]);
                g[1] = v;
            } else {
                v = u[1];
                g[1] = 1;
            }
            break;
        default: v = std::exp(u[2]); g[2] = v; break;
        }
        if (grad != nullptr)
            std::copy(g, g + 3, grad);
        return v;
    }
    GeneralQuantity form_of(std::size_t parameter) const override
    {
        switch (parameter) {
        case 0: return {QuantityForm::of_coordinate, 0, BoundScale::logit};
        case 1:
            return second_is_log ? GeneralQuantity{QuantityForm::time, 1, BoundScale::log}
                                 : GeneralQuantity{QuantityForm::of_coordinate, 1, BoundScale::linear};
        default: return {QuantityForm::of_coordinate, 2, BoundScale::log};
        }
    }
    double ceiling(const double* u) const override { return 1 / (1 + std::exp(-u[0])); }
    bool coordinates_from(double p, double a, double b, double* u) const
    {
        if (!(p > 0 && p < 1))
            return false;
        u[0] = std::log(p) - std::log1p(-p);
        u[1] = a;
        u[2] = b;
        return std::isfinite(u[0]) && std::isfinite(u[1]) && std::isfinite(u[2]);
    }
    // Proportions from a little above the failures' share of the units to
    // near 1, about the model's fit of the failures alone.
    std::vector<Coordinates> starts_about(const StartData& d, double a, double b) const
    {
        double r = 0;
        for (const auto& f : d.failures)
            r += f.second;
        std::vector<Coordinates> out;
        for (double f : {1.05, 1.5, 3.0, 10.0, 1e9}) {
            const double p = std::clamp(f * r / d.units, 1e-9, 0.98);
            // A larger share of failing units puts their model's scale later.
            const double later = std::log(std::max(1.0, f));
            out.push_back({std::log(p) - std::log1p(-p), a + 0.3 * later, b, 0, 0});
        }
        return out;
    }
    typename GeneralModel::Degenerate proportion_at_one(const double* u, const char* plain) const
    {
        if (u[0] > std::log(1e6))
            return {std::string("every unit can fail in the best fit (the proportion tends to 1): fit the ") + plain +
                        " model",
                    false};
        return {};
    }
};

class WeibullDefective final : public Defective<WeibullDefectiveAt> {
public:
    Model model() const override { return Model::weibull_defective; }
    bool coordinates_of(const std::vector<double>& p, double* u) const override
    {
        return p.size() >= 3 && p[1] > 0 && p[2] > 0 && coordinates_from(p[0], std::log(p[1]), std::log(p[2]), u);
    }
    std::vector<Coordinates> starts(const StartData& d) const override
    {
        double ls = 0, lb = 0;
        weibull_start(d.failures, 0, d.failures.size(), ls, lb);
        return starts_about(d, ls, lb);
    }
    Degenerate degenerate(const double* u, const StartData&) const override
    {
        Degenerate at_one = proportion_at_one(u, "two-parameter Weibull");
        if (!at_one.why.empty())
            return at_one;
        if (u[2] > std::log(500.0))
            return {"the Weibull shape grows without bound (the failures lie at one time): the likelihood has no "
                    "maximum",
                    true};
        return {};
    }
};

class LognormalDefective final : public Defective<LognormalDefectiveAt> {
public:
    Model model() const override { return Model::lognormal_defective; }
    bool coordinates_of(const std::vector<double>& p, double* u) const override
    {
        return p.size() >= 3 && p[2] > 0 && coordinates_from(p[0], p[1], std::log(p[2]), u);
    }
    std::vector<Coordinates> starts(const StartData& d) const override
    {
        double mu = 0, ls = 0;
        lognormal_start(d.failures, 0, d.failures.size(), mu, ls);
        return starts_about(d, mu, ls);
    }
    Degenerate degenerate(const double* u, const StartData&) const override
    {
        Degenerate at_one = proportion_at_one(u, "log-normal");
        if (!at_one.why.empty())
            return at_one;
        if (u[2] < std::log(1e-4))
            return {"the log-normal sigma falls towards 0 (the failures lie at one time): the likelihood has no "
                    "maximum",
                    true};
        return {};
    }
};

} // namespace

const GeneralModel& weibull_defective_model()
{
    static const WeibullDefective m;
    return m;
}

const GeneralModel& lognormal_defective_model()
{
    static const LognormalDefective m;
    return m;
}

} // namespace dravik3::detail
