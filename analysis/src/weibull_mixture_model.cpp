// The mixture of two Weibull populations: F = p F1 + (1 - p) F2, on
// coordinates u = (logit p, ln scale1, ln shape1, ln(scale2 / scale1),
// ln shape2); scale1 is the time scale. Population 1 is the one with the
// smaller scale (the earlier failures), so that the labelling is unique.
#include "general_terms.h"
#include "number_text.h"

#include <algorithm>
#include <cmath>

namespace dravik3::detail {

namespace {

// (ln t is taken once a term and passed on as lt.)
template <class T>
struct WeibullPart {
    T log_scale, log_shape, shape;
    WeibullPart(const T& ls, const T& lb) : log_scale(ls), log_shape(lb), shape(exp_of(lb)) {}
    T x_at(double lt) const { return shape * (lt - log_scale); } // ln (t/scale)^shape
    T log_pdf_at(double lt) const
    {
        const T xv = x_at(lt);
        return log_shape - lt + xv - exp_of(xv);
    }
    T log_pdf(double t) const { return log_pdf_at(std::log(t)); }
    T z_at(double lt) const { return exp_of(x_at(lt)); }
};

template <class T>
struct MixtureAt {
    T log_p, log_q;
    WeibullPart<T> one, two;

    explicit MixtureAt(const T* u)
        : log_p(-softplus_of(-u[0])), log_q(-softplus_of(u[0])), one(u[1], u[2]), two(u[1] + u[3], u[4])
    {
    }
    T log_pdf(double t) const
    {
        const double lt = std::log(t);
        return log_sum_exp(log_p + one.log_pdf_at(lt), log_q + two.log_pdf_at(lt));
    }
    T log_sf(double t) const
    {
        const double lt = std::log(t);
        return log_sum_exp(log_p - one.z_at(lt), log_q - two.z_at(lt));
    }
    T log_cdf(double t) const
    {
        const double lt = std::log(t);
        return log_sum_exp(log_p + log_one_minus_exp_neg(one.z_at(lt)), log_q + log_one_minus_exp_neg(two.z_at(lt)));
    }
};

class WeibullMixture final : public TermsModel<MixtureAt, 5> {
public:
    Model model() const override { return Model::weibull_mixture; }
    int scale_coordinate() const override { return 1; }

    // proportion, scale1, shape1, scale2, shape2
    double quantity(const double* u, std::size_t parameter, double* grad) const override
    {
        double g[5] = {0, 0, 0, 0, 0};
        double v = 0;
        switch (parameter) {
        case 0: {
            v = 1 / (1 + std::exp(-u[0]));
            g[0] = v * (1 - v);
            break;
        }
        case 1: v = std::exp(u[1]); g[1] = v; break;
        case 2: v = std::exp(u[2]); g[2] = v; break;
        case 3: v = std::exp(u[1] + u[3]); g[1] = v; g[3] = v; break;
        default: v = std::exp(u[4]); g[4] = v; break;
        }
        if (grad != nullptr)
            std::copy(g, g + 5, grad);
        return v;
    }
    GeneralQuantity form_of(std::size_t parameter) const override
    {
        switch (parameter) {
        case 0: return {QuantityForm::of_coordinate, 0, BoundScale::logit};
        case 2: return {QuantityForm::of_coordinate, 2, BoundScale::log};
        case 4: return {QuantityForm::of_coordinate, 4, BoundScale::log};
        default: return {QuantityForm::time, 1, BoundScale::log};
        }
    }
    bool coordinates_of(const std::vector<double>& p, double* u) const override
    {
        if (p.size() < 5 || !(p[0] > 0 && p[0] < 1))
            return false;
        for (std::size_t i = 1; i < 5; ++i)
            if (!(p[i] > 0))
                return false;
        u[0] = std::log(p[0]) - std::log1p(-p[0]);
        u[1] = std::log(p[1]);
        u[2] = std::log(p[2]);
        u[3] = std::log(p[3]) - std::log(p[1]);
        u[4] = std::log(p[4]);
        for (int i = 0; i < 5; ++i)
            if (!std::isfinite(u[i]))
                return false;
        return true;
    }
    std::vector<Coordinates> starts(const StartData& d) const override
    {
        // The failures split at a share of them: each part's Weibull moments,
        // the share as the proportion; and one population's fit with the
        // other's shape and scale a factor apart.
        std::vector<Coordinates> out;
        const std::size_t n = d.failures.size();
        double total = 0;
        for (const auto& f : d.failures)
            total += f.second;
        for (double share : {0.15, 0.3, 0.5, 0.7, 0.85}) {
            double seen = 0;
            std::size_t cut = 0;
            while (cut < n && seen + d.failures[cut].second <= share * total)
                seen += d.failures[cut++].second;
            if (cut < 2 || n - cut < 2)
                continue;
            double ls1 = 0, lb1 = 0, ls2 = 0, lb2 = 0;
            weibull_start(d.failures, 0, cut, ls1, lb1);
            weibull_start(d.failures, cut, n, ls2, lb2);
            const double p = std::clamp(seen / total, 0.02, 0.98);
            out.push_back({std::log(p) - std::log1p(-p), ls1, lb1, ls2 - ls1, lb2});
        }
        double ls = 0, lb = 0;
        weibull_start(d.failures, 0, n, ls, lb);
        for (double shape_apart : {-1.0, 1.0})
            out.push_back({0, ls - 0.7, lb + shape_apart, 1.4, lb - shape_apart});
        return out;
    }
    bool relabel(double* u) const override
    {
        if (!(u[3] < 0))
            return false;
        // p' = 1 - p, scale1' = scale2, shape1' = shape2 and the reverse.
        const double v[5] = {-u[0], u[1] + u[3], u[4], -u[3], u[2]};
        std::copy(v, v + 5, u);
        return true;
    }
    // A population collapsing onto any exact failure (scale at its time,
    // shape without bound) makes the density there, and the likelihood,
    // grow without bound while the other population holds the rest.
    std::string caveat(const StartData& d) const override
    {
        if (!(d.last_exact > 0))
            return "";
        return "a local maximum of the likelihood, which has no global one with exact failures: it grows without "
               "bound as one population collapses onto the failures at one time";
    }
    Degenerate degenerate(const double* u, const StartData& d) const override
    {
        for (int i : {2, 4})
            if (u[i] > std::log(500.0))
                return {"a population collapses onto the failures at " + text6(std::exp(i == 2 ? u[1] : u[1] + u[3])) +
                            " (its shape and the likelihood grow without bound there): the likelihood has no "
                            "maximum with two populations",
                        true};
        const double p = 1 / (1 + std::exp(-u[0]));
        if (!(p > 1e-6) || !(p < 1 - 1e-6))
            return {"the best fit has one population only (the proportion tends to " + std::string(p < 0.5 ? "0" : "1") +
                        "): fit the two-parameter Weibull model",
                    false};
        if (std::fabs(u[3]) < 1e-4 && std::fabs(u[2] - u[4]) < 1e-4)
            return {"the two populations of the best fit are the same: fit the two-parameter Weibull model", false};
        // The failures each population accounts for, by its share of the
        // density at each failure: one with less than half a failure is not
        // supported by the data.
        const MixtureAt<double> at(u);
        double share[2] = {0, 0};
        for (const auto& [t, count] : d.failures) {
            const double a = at.log_p + at.one.log_pdf(t), b = at.log_q + at.two.log_pdf(t);
            const double one = 1 / (1 + std::exp(b - a));
            share[0] += count * one;
            share[1] += count * (1 - one);
        }
        if (!(share[0] >= 0.5) || !(share[1] >= 0.5))
            return {"one population alone explains the data (the other accounts for less than half a failure): fit "
                    "the two-parameter Weibull model",
                    false};
        return {};
    }
};

} // namespace

const GeneralModel& weibull_mixture_model()
{
    static const WeibullMixture m;
    return m;
}

} // namespace dravik3::detail
