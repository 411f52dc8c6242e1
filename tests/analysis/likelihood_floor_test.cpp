// The likelihood fits that take their estimate, log-likelihood and Fisher
// matrix from sums, the Anderson-Darling statistic read beside them, and the
// C entry that orders the arrays of times in one pass: each against its
// definition, computed here from the densities and distribution functions.
#include "dravik3/dravik3_c.h"
#include "dravik3/fit.h"
#include "dravik3/life_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using dravik3::Model;

constexpr double pi = 3.14159265358979323846;

struct Sample {
    std::vector<double> t;
    std::vector<unsigned char> failed;
};

double uniform(std::mt19937_64& g)
{
    return (static_cast<double>(g() >> 11) + 0.5) * 0x1p-53;
}

// Weibull lives (shape 1.8, scale 100), a share of them suspended at a
// uniform time below their life.
Sample weibull_sample(std::size_t n, double suspended, std::uint64_t seed)
{
    std::mt19937_64 g(seed);
    Sample s;
    for (std::size_t i = 0; i < n; ++i) {
        double t = 100 * std::pow(-std::log(uniform(g)), 1 / 1.8);
        const bool cut = uniform(g) < suspended;
        if (cut)
            t *= uniform(g);
        s.t.push_back(t);
        s.failed.push_back(cut ? 0 : 1);
    }
    return s;
}

dravik3::LifeData data_of(const Sample& s)
{
    dravik3::LifeData d;
    for (std::size_t i = 0; i < s.t.size(); ++i) {
        if (s.failed[i] != 0)
            d.add_failure(s.t[i]);
        else
            d.add_suspension(s.t[i]);
    }
    return d;
}

dravik3::FitOptions mle()
{
    dravik3::FitOptions o;
    o.method = dravik3::Method::likelihood;
    return o;
}

// The log-likelihood in theta = (mu, ln sigma), from the model's density
// and survival function as written in any text.
double loglik_of(Model m, const Sample& s, double mu, double ls)
{
    const double sigma = std::exp(ls);
    double ll = 0;
    for (std::size_t i = 0; i < s.t.size(); ++i) {
        const bool normal_time = m == Model::normal;
        const double y = normal_time ? s.t[i] : std::log(s.t[i]);
        const double z = (y - mu) / sigma;
        const double jacobian = normal_time ? 0.0 : y; // ln t: the density of t
        switch (m) {
        case Model::weibull2:
        case Model::exponential:
            ll += s.failed[i] != 0 ? z - std::exp(z) - ls - jacobian : -std::exp(z);
            break;
        case Model::lognormal:
        case Model::normal:
            ll += s.failed[i] != 0 ? -0.5 * z * z - 0.5 * std::log(2 * pi) - ls - jacobian
                                   : std::log(0.5 * std::erfc(z / std::sqrt(2.0)));
            break;
        default: ADD_FAILURE() << "no log-likelihood here";
        }
    }
    return ll;
}

struct FitCase {
    const char* name;
    Model model;
    double suspended;
};

const FitCase fit_cases[] = {
    {"weibull complete", Model::weibull2, 0},     {"weibull 30% suspended", Model::weibull2, 0.3},
    {"lognormal complete", Model::lognormal, 0},  {"normal complete", Model::normal, 0},
    {"exponential complete", Model::exponential, 0}, {"exponential 30% suspended", Model::exponential, 0.3},
};

// The fit's log-likelihood is the density's at its estimate, and its
// covariance the inverse of the Hessian of that log-likelihood (central
// differences here).
TEST(LikelihoodFloor, LogLikelihoodAndFisherMatrixAreTheDensitys)
{
    for (const FitCase& c : fit_cases) {
        SCOPED_TRACE(c.name);
        const Sample s = weibull_sample(3000, c.suspended, 7);
        const dravik3::Fit f = dravik3::fit(data_of(s), c.model, mle());
        ASSERT_TRUE(f.covariance.available);
        const double mu = f.covariance.theta[0], ls = f.covariance.theta[1];
        const double ll = loglik_of(c.model, s, mu, ls);
        EXPECT_NEAR(f.loglik, ll, 1e-11 * std::fabs(ll));
        const int k = f.covariance.free;
        ASSERT_EQ(k, c.model == Model::exponential ? 1 : 2);
        // Steps of a thousandth of sigma in mu and of a thousandth in ln
        // sigma: the second differences err by about 1e-6 of the curvature.
        const double hm = 1e-3 * std::exp(ls), hs = 1e-3;
        // The estimate is the maximum: the slope is 0 there.
        const double dmu = (loglik_of(c.model, s, mu + hm, ls) - loglik_of(c.model, s, mu - hm, ls)) / (2 * hm);
        EXPECT_NEAR(dmu * std::exp(ls), 0, 1e-6 * static_cast<double>(s.t.size()));
        auto at = [&](double a, double b) { return loglik_of(c.model, s, mu + a, ls + b); };
        const double hmm = (at(hm, 0) - 2 * ll + at(-hm, 0)) / (hm * hm);
        if (k == 1) {
            EXPECT_NEAR(f.covariance.v[0][0], -1 / hmm, 1e-5 / std::fabs(hmm));
            continue;
        }
        const double hss = (at(0, hs) - 2 * ll + at(0, -hs)) / (hs * hs);
        const double hms = (at(hm, hs) - at(hm, -hs) - at(-hm, hs) + at(-hm, -hs)) / (4 * hm * hs);
        const double det = hmm * hss - hms * hms;
        const double v[2][2] = {{-hss / det, hms / det}, {hms / det, -hmm / det}};
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j)
                EXPECT_NEAR(f.covariance.v[i][j], v[i][j], 1e-5 * std::sqrt(v[i][i] * v[j][j])) << i << j;
    }
}

// Small samples whose shape equation was solved in R (uniroot, then
// Newton's steps: tests/reference/life/weibull_small_mle.R): the solver's
// last step is kept when it rounds to nothing at the root (it once returned
// the middle of its bracket there, up to 1e-6 from the root, as a success).
TEST(LikelihoodFloor, WeibullShapeOfSmallSamplesIsTheRoot)
{
    std::ifstream in(std::string(DRAVIK3_LIFE_REFERENCE_DIR) + "/life/weibull_small_mle.tsv");
    ASSERT_TRUE(in) << "the reference file";
    std::string line;
    std::getline(in, line); // header
    int cases = 0;
    const auto numbers = [](const std::string& text) {
        std::vector<double> out;
        std::stringstream items(text);
        std::string item;
        while (std::getline(items, item, ';'))
            out.push_back(std::stod(item));
        return out;
    };
    while (std::getline(in, line)) {
        std::stringstream row(line);
        std::string sample, times, failed, scale, shape;
        std::getline(row, sample, '\t');
        std::getline(row, times, '\t');
        std::getline(row, failed, '\t');
        std::getline(row, scale, '\t');
        std::getline(row, shape, '\t');
        SCOPED_TRACE("sample " + sample);
        Sample s;
        s.t = numbers(times);
        for (double f : numbers(failed))
            s.failed.push_back(f != 0 ? 1 : 0);
        const dravik3::Fit f = dravik3::fit(data_of(s), Model::weibull2, mle());
        EXPECT_NEAR(f.parameter("shape"), std::stod(shape), 1e-12 * std::stod(shape));
        EXPECT_NEAR(f.parameter("scale"), std::stod(scale), 1e-12 * std::stod(scale));
        ++cases;
    }
    EXPECT_GT(cases, 0);
}

// A^2 = -n - (1/n) sum (2i - 1) [ln F(t_i) + ln(1 - F(t_(n+1-i)))], F the
// fit's own distribution function, for complete data.
TEST(LikelihoodFloor, AndersonDarlingIsItsDefinition)
{
    for (Model m : {Model::weibull2, Model::lognormal, Model::normal, Model::exponential}) {
        SCOPED_TRACE(dravik3::name_of(m));
        Sample s = weibull_sample(2000, 0, 11);
        const dravik3::Fit f = dravik3::fit(data_of(s), m, mle());
        ASSERT_TRUE(f.has_anderson_darling);
        std::sort(s.t.begin(), s.t.end());
        const std::size_t n = s.t.size();
        double sum = 0;
        for (std::size_t i = 1; i <= n; ++i)
            sum += static_cast<double>(2 * i - 1) * (std::log(f.cdf(s.t[i - 1])) + std::log1p(-f.cdf(s.t[n - i])));
        const double a2 = -static_cast<double>(n) - sum / static_cast<double>(n);
        EXPECT_NEAR(f.anderson_darling, a2, 1e-9 * std::max(1.0, std::fabs(a2)));
    }
}

dravik3_fit_result c_fit(const char* model, const std::vector<double>& t, const std::vector<unsigned char>* failed,
                         const std::vector<dravik3_int64>* counts, dravik3_status& status)
{
    dravik3_fit_options o;
    dravik3_fit_options_default(&o);
    o.method = DRAVIK3_METHOD_LIKELIHOOD;
    dravik3_fit_result r;
    std::memset(&r, 0, sizeof r);
    dravik3_fit_times(model, t.data(), failed != nullptr ? failed->data() : nullptr,
                      counts != nullptr ? counts->data() : nullptr, t.size(), &o, &r, &status);
    return r;
}

std::uint64_t bits(double v)
{
    std::uint64_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

#define EXPECT_SAME_BITS(a, b) EXPECT_EQ(bits(a), bits(b)) << #a << " = " << (a) << ", " << #b << " = " << (b)

void expect_same_fit(const dravik3_fit_result& a, const dravik3::Fit& b)
{
    ASSERT_EQ(a.n_parameters, b.parameters.size());
    for (std::size_t i = 0; i < a.n_parameters; ++i)
        EXPECT_SAME_BITS(a.parameters[i].value, b.parameters[i].value);
    EXPECT_SAME_BITS(a.loglik, b.loglik);
    EXPECT_SAME_BITS(a.anderson_darling, b.anderson_darling);
    EXPECT_EQ(a.has_anderson_darling != 0, b.has_anderson_darling);
}

// The C entry of times gives the fit of the data set that adds them one by
// one, to the bit: times in any order, equal ones (merged), a failure and a
// suspension at one time, counts with zeros among them, and -0.
TEST(LikelihoodFloor, ArraysOfTimesInAnyOrderAreTheDataSetsFit)
{
    struct Case {
        const char* name;
        std::vector<double> t;
        std::vector<unsigned char> failed;
        std::vector<dravik3_int64> counts; // empty: none given
        const char* model;
    };
    const Sample big = weibull_sample(5000, 0.3, 3);
    const std::vector<Case> cases = {
        {"shuffled, suspended", big.t, big.failed, {}, "weibull"},
        {"ascending", [&] { auto t = big.t; std::sort(t.begin(), t.end()); return t; }(),
         std::vector<unsigned char>(big.t.size(), 1), {}, "lognormal"},
        {"ties and a failure beside a suspension", {5, 3, 5, 9, 3, 5, 12, 9}, {1, 1, 0, 1, 1, 1, 0, 1}, {}, "weibull"},
        {"counts with zeros", {7, 2, 7, 4, 11, 2}, {1, 1, 1, 0, 1, 1}, {3, 0, 2, 5, 1, 4}, "exponential"},
        {"-0 and 0", {4, -0.0, 6, 0.0, 2, 9}, {1, 1, 1, 1, 1, 1}, {}, "normal"},
        {"-0 in order", {-0.0, 2, 4, 6, 9}, {1, 1, 1, 1, 1}, {}, "normal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dravik3::LifeData one_by_one;
        for (std::size_t i = 0; i < c.t.size(); ++i) {
            const std::int64_t k = c.counts.empty() ? 1 : c.counts[i];
            if (c.failed[i] != 0)
                one_by_one.add_failure(c.t[i], k);
            else
                one_by_one.add_suspension(c.t[i], k);
        }
        const dravik3::Fit expected = dravik3::fit(one_by_one, dravik3::model_from_name(c.model), mle());
        dravik3_status status;
        const dravik3_fit_result r = c_fit(c.model, c.t, &c.failed, c.counts.empty() ? nullptr : &c.counts, status);
        ASSERT_EQ(status.code, DRAVIK3_OK) << status.message;
        expect_same_fit(r, expected);
        EXPECT_EQ(r.data_fingerprint, expected.data_fingerprint);
    }
}

// An entry the data set refuses is refused with the data set's own message
// and its index, whatever the order of the rest.
TEST(LikelihoodFloor, ARefusedEntryKeepsItsMessage)
{
    struct Case {
        const char* name;
        std::vector<double> t;
        std::vector<dravik3_int64> counts;
    };
    const double big = 0x1p52;
    const std::vector<Case> cases = {
        {"NaN", {5, 3, std::nan(""), 1}, {}},
        {"infinite", {5, 3, 2, INFINITY}, {}},
        {"negative", {5, -3, 2, 1}, {}},
        {"negative count", {5, 3, 2, 1}, {1, 1, -2, 1}},
        {"too many units", {5, 3, 2, 1}, {static_cast<dravik3_int64>(big), static_cast<dravik3_int64>(big), 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string expected;
        try {
            dravik3::LifeData d;
            for (std::size_t i = 0; i < c.t.size(); ++i) {
                try {
                    d.add_failure(c.t[i], c.counts.empty() ? 1 : c.counts[i]);
                } catch (const dravik3::InvalidData& e) {
                    throw dravik3::InvalidData("observation " + std::to_string(i) + ": " + e.what(), e.reason());
                }
            }
        } catch (const dravik3::InvalidData& e) {
            expected = e.what();
        }
        ASSERT_FALSE(expected.empty());
        dravik3_status status;
        c_fit("weibull", c.t, nullptr, c.counts.empty() ? nullptr : &c.counts, status);
        EXPECT_EQ(status.code, DRAVIK3_INVALID_DATA);
        EXPECT_EQ(std::string(status.message), expected.substr(0, DRAVIK3_MESSAGE_SIZE - 1));
    }
}

} // namespace
