// Two Weibull failure modes in series, neither known for a unit: S = S1 S2,
// on coordinates u = (ln scale1, ln shape1, ln(scale2 / scale1), ln shape2);
// scale1 is the time scale. Mode 1 is the one with the smaller shape (the
// early, infant-mortality mode when there is one), so that the labelling is
// unique.
#include "general_terms.h"
#include "number_text.h"

#include <algorithm>
#include <cmath>

namespace dravik3::detail {

namespace {

template <class T>
struct CompetingAt {
    T log_scale1, log_shape1, shape1, log_scale2, log_shape2, shape2;

    explicit CompetingAt(const T* u)
        : log_scale1(u[0]), log_shape1(u[1]), shape1(exp_of(u[1])), log_scale2(u[0] + u[2]), log_shape2(u[3]),
          shape2(exp_of(u[3]))
    {
    }
    // The cumulative hazard of each mode, (t / scale)^shape, as its
    // logarithm, at lt = ln t (taken once a term).
    T x1_at(double lt) const { return shape1 * (lt - log_scale1); }
    T x2_at(double lt) const { return shape2 * (lt - log_scale2); }
    T x1(double t) const { return x1_at(std::log(t)); }
    T x2(double t) const { return x2_at(std::log(t)); }
    T log_sf(double t) const
    {
        const double lt = std::log(t);
        return -(exp_of(x1_at(lt)) + exp_of(x2_at(lt)));
    }
    T log_pdf(double t) const
    {
        const double lt = std::log(t);
        const T a = x1_at(lt), b = x2_at(lt);
        // ln(h1 + h2) + ln S, h = shape / t (t / scale)^shape.
        return log_sum_exp(log_shape1 + a, log_shape2 + b) - lt - (exp_of(a) + exp_of(b));
    }
    T log_cdf(double t) const
    {
        const double lt = std::log(t);
        return log_one_minus_exp_neg(exp_of(x1_at(lt)) + exp_of(x2_at(lt)));
    }
};

class WeibullCompeting final : public TermsModel<CompetingAt, 4> {
public:
    Model model() const override { return Model::weibull_competing; }
    int scale_coordinate() const override { return 0; }

    // scale1, shape1, scale2, shape2
    double quantity(const double* u, std::size_t parameter, double* grad) const override
    {
        double g[4] = {0, 0, 0, 0};
        double v = 0;
        switch (parameter) {
        case 0: v = std::exp(u[0]); g[0] = v; break;
        case 1: v = std::exp(u[1]); g[1] = v; break;
        case 2: v = std::exp(u[0] + u[2]); g[0] = v; g[2] = v; break;
        default: v = std::exp(u[3]); g[3] = v; break;
        }
        if (grad != nullptr)
            std::copy(g, g + 4, grad);
        return v;
    }
    GeneralQuantity form_of(std::size_t parameter) const override
    {
        switch (parameter) {
        case 1: return {QuantityForm::of_coordinate, 1, BoundScale::log};
        case 3: return {QuantityForm::of_coordinate, 3, BoundScale::log};
        default: return {QuantityForm::time, 0, BoundScale::log};
        }
    }
    bool coordinates_of(const std::vector<double>& p, double* u) const override
    {
        if (p.size() < 4)
            return false;
        for (std::size_t i = 0; i < 4; ++i)
            if (!(p[i] > 0))
                return false;
        u[0] = std::log(p[0]);
        u[1] = std::log(p[1]);
        u[2] = std::log(p[2]) - std::log(p[0]);
        u[3] = std::log(p[3]);
        for (int i = 0; i < 4; ++i)
            if (!std::isfinite(u[i]))
                return false;
        return true;
    }
    std::vector<Coordinates> starts(const StartData& d) const override
    {
        // About the two-parameter fit of all the failures: one mode of a
        // smaller shape, one of a larger, their scales a factor apart.
        double ls = 0, lb = 0;
        weibull_start(d.failures, 0, d.failures.size(), ls, lb);
        std::vector<Coordinates> out;
        for (const auto& shapes : {std::pair<double, double>{-0.7, 0.7}, {-1.2, 1.0}, {-0.3, 1.4}})
            for (double apart : {0.0, 1.0, -1.0})
                out.push_back({ls - 0.5 * apart + 0.3, lb + shapes.first, apart, lb + shapes.second});
        return out;
    }
    bool relabel(double* u) const override
    {
        if (!(u[1] > u[3]))
            return false;
        const double v[4] = {u[0] + u[2], u[3], -u[2], u[1]};
        std::copy(v, v + 4, u);
        return true;
    }
    // A mode collapsing onto the last exact failure (no unit known to
    // survive beyond it) makes its hazard there, and the likelihood, grow
    // without bound.
    std::string caveat(const StartData& d) const override
    {
        if (!(d.last_exact > 0) || d.last_survived > d.last_exact)
            return "";
        return "a local maximum of the likelihood, which has no global one: it grows without bound as one mode "
               "collapses onto the last failure, beyond which no unit is known to survive";
    }
    Degenerate degenerate(const double* u, const StartData& d) const override
    {
        for (int i : {1, 3})
            if (u[i] > std::log(500.0))
                return {"a failure mode collapses onto the failures at " +
                            text6(std::exp(i == 1 ? u[0] : u[0] + u[2])) +
                            " (its shape and the likelihood grow without bound there): the likelihood has no "
                            "maximum with two modes",
                        true};
        // Two modes of one shape are one Weibull mode (their scales trade off).
        if (std::fabs(u[1] - u[3]) < 1e-4)
            return {"the two modes of the best fit have the same shape, which makes them one Weibull mode: fit the "
                    "two-parameter Weibull model",
                    false};
        // The failures each mode accounts for, by its share of the hazard
        // at each failure: a mode with less than half a failure is not
        // supported by the data (its scale runs off beyond them).
        const CompetingAt<double> at(u);
        double share[2] = {0, 0};
        for (const auto& [t, count] : d.failures) {
            const double a = u[1] + at.x1(t), b = u[3] + at.x2(t);
            const double one = 1 / (1 + std::exp(b - a));
            share[0] += count * one;
            share[1] += count * (1 - one);
        }
        if (!(share[0] >= 0.5) || !(share[1] >= 0.5) || std::fabs(u[2]) > 25)
            return {"one failure mode alone explains the data (the other accounts for less than half a failure): "
                    "fit the two-parameter Weibull model",
                    false};
        return {};
    }
};

} // namespace

const GeneralModel& weibull_competing_model()
{
    static const WeibullCompeting m;
    return m;
}

} // namespace dravik3::detail
