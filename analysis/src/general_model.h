// The life models outside the location-scale family (gamma, the Weibull
// mixture, two Weibull modes in series, the defective subpopulations), each
// on coordinates u in R^k: a positive parameter by its logarithm, a
// proportion by its logit, and one coordinate the logarithm of a time scale
// (multiplying every time by c adds ln c to it and changes nothing else).
// A model gives its log-likelihood terms once, as templates over the number
// type (general_terms.h turns them into the likelihood of a data set with
// its exact gradient), its distribution, its reported parameters as
// functions of u, and where its search starts. The maximiser, the bounds and
// the fit itself are shared (general_likelihood.cpp, general_fit.cpp).
#ifndef DRAVIK3_GENERAL_MODEL_H
#define DRAVIK3_GENERAL_MODEL_H

#include "dravik3/life_data.h"
#include "dravik3/models.h"

#include <array>
#include <string>
#include <vector>

namespace dravik3::detail {

constexpr int max_coordinates = 5;
using Coordinates = std::array<double, max_coordinates>;

// How a reported quantity depends on the coordinates, for its bounds: a
// function of one coordinate alone (held to profile it), or a time (the
// scale coordinate's exponential times a function of the others, whose
// profile moves the scale coordinate).
enum class QuantityForm { of_coordinate, time };

// How a quantity's Fisher bounds are formed: on its logarithm (positive),
// its logit (a proportion) or itself.
enum class BoundScale { log, logit, linear };

struct GeneralQuantity {
    QuantityForm form = QuantityForm::time;
    int coordinate = 0; // of_coordinate: which
    BoundScale scale = BoundScale::log;
};

// What the starts of a search are made from: the data set, the units, and
// the failure times (exact ones, interval midpoints, left-censored units at
// half their time), sorted, with their counts.
struct StartData {
    const LifeData* data = nullptr;
    double units = 0;
    std::vector<std::pair<double, double>> failures; // time, count
    // The largest exact failure (0: none), and the largest time known to be
    // survived (the lower end of a suspension or an interval).
    double last_exact = 0;
    double last_survived = 0;
};

class GeneralModel {
public:
    virtual ~GeneralModel() = default;
    virtual Model model() const = 0;
    virtual int k() const = 0;
    virtual int scale_coordinate() const = 0;

    // The log-likelihood of the observations at u, with its gradient when
    // grad is not null; false where it is not finite.
    virtual bool loglik(const std::vector<Observation>& obs, const double* u, double& ll, double* grad) const = 0;

    // The distribution at u: F, S and the density at t >= 0, and F with
    // its gradient in u.
    virtual double cdf(const double* u, double t) const = 0;
    virtual double sf(const double* u, double t) const = 0;
    virtual double pdf(const double* u, double t) const = 0;
    virtual double cdf_gradient(const double* u, double t, double* grad) const = 0;
    // ln F at t > 0, finite where F itself underflows.
    virtual double log_cdf(const double* u, double t) const = 0;
    // The largest unreliability the model reaches: 1, or the proportion
    // that can fail.
    virtual double ceiling(const double*) const { return 1; }

    // The reported parameters, in the model table's order, as functions of
    // u: the value and (when grad is not null) its gradient.
    virtual double quantity(const double* u, std::size_t parameter, double* grad) const = 0;
    virtual GeneralQuantity form_of(std::size_t parameter) const = 0;
    // The coordinates of the reported parameters (in the table's order);
    // false for values no coordinates give.
    virtual bool coordinates_of(const std::vector<double>& parameters, double* u) const = 0;

    // Starting points of the search.
    virtual std::vector<Coordinates> starts(const StartData& d) const = 0;
    // The one labelling of two populations or modes that are otherwise
    // interchangeable: relabels u in place; false when u is already so.
    virtual bool relabel(double* /*u*/) const { return false; }
    // Why a maximum at u is no fit of this model (a proportion at 0 or 1, a
    // population that collapses, two populations that are one, one that
    // accounts for less than half a failure of the data d): "" when it is
    // one. The ErrorCode is boundary_maximum or unbounded_likelihood.
    struct Degenerate {
        std::string why;
        bool unbounded = false;
    };
    virtual Degenerate degenerate(const double* u, const StartData& d) const = 0;
    // What every fit of these data must say of its maximum ("" for nothing):
    // a likelihood that grows without bound somewhere for any data of this
    // kind, whether the search saw it or not.
    virtual std::string caveat(const StartData&) const { return ""; }
};

// The model's general form; nullptr for the location-scale models.
const GeneralModel* general_model_of(Model m);

// The models, one file each.
const GeneralModel& gamma_model();
const GeneralModel& weibull_mixture_model();
const GeneralModel& weibull_competing_model();
const GeneralModel& weibull_defective_model();
const GeneralModel& lognormal_defective_model();

// Starting Weibull and log-normal parameters of a set of failure times
// (ln-time moments): scale and shape, and mu and sigma.
void weibull_start(const std::vector<std::pair<double, double>>& failures, std::size_t from, std::size_t to,
                   double& log_scale, double& log_shape);
void lognormal_start(const std::vector<std::pair<double, double>>& failures, std::size_t from, std::size_t to,
                     double& mu, double& log_sigma);

} // namespace dravik3::detail

#endif
