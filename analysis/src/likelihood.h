// The log-likelihood of a location-scale model of y = ln(t - location) (or of
// t itself for the normal model) over censored observations with counts, with
// its gradient and Hessian in the parameters (mu, s = ln sigma, location).
#ifndef DRAVIK3_LIKELIHOOD_H
#define DRAVIK3_LIKELIHOOD_H

#include "dravik3/life_data.h"

#include <cstddef>
#include <vector>

namespace dravik3::detail {

// The standard distribution of z = (y - mu) / sigma.
enum class Family {
    sev,   // smallest extreme value, F(z) = 1 - exp(-e^z): Weibull and exponential in ln t
    normal // standard normal: log-normal in ln t, normal in t
};

double std_cdf(Family f, double z);
double std_sf(Family f, double z);
double std_pdf(Family f, double z);
double std_quantile(Family f, double p);

// One group of units, with its times and their logarithms computed once.
struct Group {
    double a = 0, b = 0;   // lower and upper time
    double ya = 0, yb = 0; // their transforms at location 0
    double w = 1;          // count
    Censoring c = Censoring::exact;
};

struct Problem {
    Family family = Family::sev;
    bool log_time = true; // y = ln(t - location); false: y = t
    std::vector<Group> groups;
    double units = 0;
};

// The group of one observation; false for a suspension at time 0 of a
// log-time model, which carries no information and is left out.
bool group_of(const Observation& o, bool log_time, Group& g);

// Suspensions at time 0 of a log-time model are left out but counted in units.
Problem make_problem(const LifeData& data, Family family, bool log_time);

// Parameters: theta[0] = mu, theta[1] = s = ln sigma, theta[2] = location.
// The first `free` of them are differentiated (1: mu only, 2: mu and s,
// 3: all three); the others are held.
struct Evaluation {
    double loglik = 0;
    double g[3] = {0, 0, 0};
    double h[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
};

// False when the log-likelihood is not finite at theta.
bool evaluate(const Problem& p, const double theta[3], int free, bool derivatives, Evaluation& out);
double loglik(const Problem& p, const double theta[3]);
// The same sum, in the same order and with the same bits, with each group
// made from the data as it is reached: no copy of the data is held.
double loglik(const LifeData& data, Family family, bool log_time, const double theta[3]);

// Damped Newton (Levenberg-Marquardt on the Newton step) for the first `free`
// parameters from theta; false when it does not converge.
bool maximise(const Problem& p, double theta[3], int free, Evaluation& at);

// Weibull maximum likelihood for exact failures and suspensions at location
// 0: the shape equation with the scale profiled out, solved by Newton's
// method. Writes mu and s; false when there is no root.
// What a search that fits at many locations keeps between the fits: room
// for the logarithms (no allocation at each), and the last shape, from
// which the next fit's Newton steps start.
struct ProfileWork {
    std::vector<double> logs;
    double shape = 0;
};
bool weibull_profile_fit(const Problem& p, double location, double theta[3], ProfileWork* workspace = nullptr);

// Inverts the k x k matrix m (symmetric, positive definite) into inv by
// Cholesky's method; false when it is not positive definite.
bool invert_spd(const double m[3][3], int k, double inv[3][3]);

} // namespace dravik3::detail

#endif
