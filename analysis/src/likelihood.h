// The log-likelihood of a location-scale model of y = ln(t - location) (or of
// t itself for the normal model) over censored observations with counts, with
// its gradient and Hessian in the parameters (mu, s = ln sigma, location).
#ifndef DRAVIK3_LIKELIHOOD_H
#define DRAVIK3_LIKELIHOOD_H

#include "dravik3/life_data.h"

#include <cstddef>
#include <limits>
#include <vector>

namespace dravik3::detail {

// The standard distribution of z = (y - mu) / sigma.
enum class Family {
    sev,     // smallest extreme value, F(z) = 1 - exp(-e^z): Weibull and exponential in ln t, Gumbel in t
    normal,  // standard normal: log-normal in ln t, normal in t
    logistic // standard logistic, F(z) = 1 / (1 + e^-z): log-logistic in ln t
};

double std_cdf(Family f, double z);
double std_sf(Family f, double z);
double std_pdf(Family f, double z);
double std_quantile(Family f, double p);
// ln S(z) of the standard normal and its slope in z, accurate far into the
// upper tail.
void normal_log_sf_of(double z, double& value, double& slope);

// One group of units, with its times and their logarithms computed once.
struct Group {
    double a = 0, b = 0;   // lower and upper time
    double ya = 0, yb = 0; // their transforms at location 0
    double w = 1;          // count
    Censoring c = Censoring::exact;
};

// The groups of a Problem, in order: either records of their own, or, for a
// data set of exact failures and suspensions only, the data set's
// observations beside one stored transform each (8 bytes a group, against
// 48 for a record; the data set must outlive the groups). Either way a
// group is read as a Group value.
class Groups {
public:
    // Views the observations [first, first + n) of a data set of exact
    // failures and suspensions.
    static Groups view_of(const Observation* first, std::size_t n, bool log_time);

    std::size_t size() const { return viewed_ != nullptr ? y_.size() : own_.size(); }
    bool empty() const { return size() == 0; }
    Group operator[](std::size_t i) const { return viewed_ != nullptr ? viewed(i) : own_[i]; }
    // Records of their own only.
    void reserve(std::size_t n) { own_.reserve(n); }
    void push_back(const Group& g) { own_.push_back(g); }
    const std::vector<Group>& records() const { return own_; }
    // The transforms of the viewed observations' times, one a group; null
    // for records of their own.
    const double* transforms() const { return viewed_ != nullptr ? y_.data() : nullptr; }

    // Calls term(group) on each group in order while it returns true; false
    // when a term stopped it.
    template <class Term>
    bool each(Term&& term) const
    {
        if (viewed_ == nullptr) {
            for (const Group& g : own_)
                if (!term(g))
                    return false;
            return true;
        }
        const Observation* const obs = viewed_;
        const double* const y = y_.data();
        const std::size_t n = y_.size();
        for (std::size_t i = 0; i < n; ++i)
            if (!term(group_at(obs[i], y[i])))
                return false;
        return true;
    }

    class const_iterator {
    public:
        using value_type = Group;
        const_iterator(const Groups* groups, std::size_t i) : groups_(groups), i_(i) {}
        Group operator*() const { return (*groups_)[i_]; }
        const_iterator& operator++()
        {
            ++i_;
            return *this;
        }
        bool operator!=(const const_iterator& o) const { return i_ != o.i_; }

    private:
        const Groups* groups_;
        std::size_t i_;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    static Group group_at(const Observation& o, double y)
    {
        Group g;
        g.a = o.lower;
        g.b = o.upper;
        g.ya = y;
        g.yb = o.censoring == Censoring::exact ? y : std::numeric_limits<double>::infinity();
        g.w = static_cast<double>(o.count);
        g.c = o.censoring;
        return g;
    }
    Group viewed(std::size_t i) const { return group_at(viewed_[i], y_[i]); }

    std::vector<Group> own_;
    const Observation* viewed_ = nullptr;
    std::vector<double> y_; // the transforms of the viewed observations' times
};

struct Problem {
    Family family = Family::sev;
    bool log_time = true; // y = ln(t - location); false: y = t
    Groups groups;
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

// What a search that fits at many locations keeps between the fits: room
// for the logarithms (no allocation at each), and the last shape, from
// which the next fit's Newton steps start.
struct ProfileWork {
    std::vector<double> logs;
    double shape = 0;
};
// Weibull maximum likelihood for exact failures and suspensions at a held
// location: the shape equation with the scale profiled out, solved by
// Halley's method on sums taken in one pass an iteration. Writes mu and s;
// false when there is no root.
// With `at`, also the log-likelihood and its gradient and Hessian in (mu, s)
// at the estimate, from the sums of the last pass (loglik -inf when an
// exact failure lies at or below the location).
bool weibull_profile_fit(const Problem& p, double location, double theta[3], ProfileWork* workspace = nullptr,
                         Evaluation* at = nullptr);


} // namespace dravik3::detail

#endif
