// Every fit of tests/reference/life/fits.tsv (made with R's survival and
// fitdistrplus by make_reference.R there) against the analysis library:
// estimates, B lives, r, log-likelihood, AICc, BIC and Anderson-Darling to
// 1e-6 relative, Fisher and likelihood-ratio bounds to 1e-4 relative.
#include "dravik3/error.h"
#include "dravik3/fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

std::string reference_path(const std::string& file)
{
    return std::string(DRAVIK3_LIFE_REFERENCE_DIR) + "/" + file;
}

std::vector<std::string> fields(const std::string& line, char sep)
{
    std::vector<std::string> out(1);
    for (char ch : line) {
        if (ch == sep)
            out.emplace_back();
        else if (ch != '\r')
            out.back() += ch;
    }
    return out;
}

double to_number(const std::string& text)
{
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0')
        ADD_FAILURE() << "not a number in a reference file: \"" << text << "\"";
    return v;
}

// lower,upper,count: an empty upper is a suspension, an empty lower a
// left-censored unit, equal ends an exact failure, else an interval.
dravik3::LifeData read_dataset(const std::string& name)
{
    std::ifstream in(reference_path(name + ".csv"));
    EXPECT_TRUE(in.good()) << "cannot read " << reference_path(name + ".csv");
    std::string line;
    std::getline(in, line);
    dravik3::LifeData data;
    while (std::getline(in, line)) {
        std::vector<std::string> f = fields(line, ',');
        if (f.size() < 3)
            continue;
        auto count = static_cast<std::int64_t>(to_number(f[2]));
        if (f[0].empty())
            data.add_left_censored(to_number(f[1]), count);
        else if (f[1].empty())
            data.add_suspension(to_number(f[0]), count);
        else if (to_number(f[0]) == to_number(f[1]))
            data.add_failure(to_number(f[0]), count);
        else
            data.add_interval(to_number(f[0]), to_number(f[1]), count);
    }
    return data;
}

// (dataset, model, method, bounds) -> quantity -> value, with the level.
struct Case {
    std::string dataset, model, method, bounds;
    double level = 0.9;
    std::map<std::string, double> values;
};

std::vector<Case> read_fits()
{
    std::ifstream in(reference_path("fits.tsv"));
    EXPECT_TRUE(in.good()) << "cannot read " << reference_path("fits.tsv");
    std::string line;
    std::getline(in, line);
    std::map<std::tuple<std::string, std::string, std::string, std::string>, Case> cases;
    while (std::getline(in, line)) {
        std::vector<std::string> f = fields(line, '\t');
        if (f.size() < 7)
            continue;
        Case& c = cases[{f[0], f[1], f[2], f[3]}];
        c.dataset = f[0];
        c.model = f[1];
        c.method = f[2];
        c.bounds = f[3];
        if (f[4] != "-")
            c.level = to_number(f[4]);
        c.values[f[5]] = to_number(f[6]);
    }
    std::vector<Case> out;
    for (auto& [key, c] : cases)
        out.push_back(c);
    return out;
}

double ours(const dravik3::Fit& fit, const std::string& quantity, bool& known)
{
    known = true;
    std::string name = quantity;
    int end = 0; // 0 value, 1 lower, 2 upper
    if (auto dot = quantity.find('.'); dot != std::string::npos) {
        name = quantity.substr(0, dot);
        end = quantity.substr(dot + 1) == "lower" ? 1 : 2;
    }
    if (name == "r")
        return fit.r;
    if (name == "loglik")
        return fit.loglik;
    if (name == "aicc")
        return fit.aicc;
    if (name == "bic")
        return fit.bic;
    if (name == "ad") {
        EXPECT_TRUE(fit.has_anderson_darling);
        return fit.anderson_darling;
    }
    for (const auto* list : {&fit.parameters, &fit.b_lives})
        for (const dravik3::Estimate& e : *list)
            if (e.name == name) {
                if (end == 0)
                    return e.value;
                EXPECT_TRUE(e.has_bounds) << name;
                return end == 1 ? e.bounds.lower : e.bounds.upper;
            }
    known = false;
    return 0;
}

TEST(ReferenceFits, AgreeWithR)
{
    std::vector<Case> cases = read_fits();
    ASSERT_GT(cases.size(), 50u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dataset + " " + c.model + " " + c.method + " " + c.bounds);
        dravik3::LifeData data = read_dataset(c.dataset);
        dravik3::FitOptions o;
        o.method = c.method == "mle" ? dravik3::Method::likelihood : dravik3::Method::rank_regression;
        o.regression = c.method == "rry" ? dravik3::Regression::on_y : dravik3::Regression::on_x;
        o.with_bounds = c.bounds != "-";
        o.bounds = c.bounds == "lr" ? dravik3::BoundType::likelihood_ratio : dravik3::BoundType::fisher;
        o.level = c.level;
        dravik3::Fit fit;
        try {
            fit = dravik3::fit(data, dravik3::model_from_name(c.model), o);
        } catch (const dravik3::Error& e) {
            ADD_FAILURE() << "fit failed: " << e.what();
            continue;
        }
        EXPECT_EQ(fit.note, "");
        for (const auto& [quantity, expected] : c.values) {
            bool known = false;
            double got = ours(fit, quantity, known);
            EXPECT_TRUE(known) << quantity;
            bool bound = quantity.find('.') != std::string::npos;
            double tol = (bound ? 1e-4 : 1e-6) * std::max(std::fabs(expected), bound ? 1e-3 : 1e-6);
            EXPECT_NEAR(got, expected, tol) << quantity;
        }
    }
}

} // namespace

namespace {

// On every stored data set and model that the likelihood fits, the
// likelihood-ratio bounds on the unreliability and on the B lives come from
// one profile: at the upper bound of B10 the lower bound of F is 10 %, and
// at its lower bound the upper bound of F. Left- and interval-censored data
// and the three-parameter Weibull included.
TEST(ReferenceFits, LikelihoodRatioCurveInvertsTheBLives)
{
    std::vector<std::pair<std::string, std::string>> seen;
    for (const Case& c : read_fits()) {
        if (c.method != "mle" || c.bounds != "-")
            continue;
        SCOPED_TRACE(c.dataset + " " + c.model);
        dravik3::LifeData data = read_dataset(c.dataset);
        dravik3::FitOptions o;
        o.method = dravik3::Method::likelihood;
        o.bounds = dravik3::BoundType::likelihood_ratio;
        o.b_percent = {10};
        dravik3::Fit fit = dravik3::fit(data, dravik3::model_from_name(c.model), o);
        const dravik3::Interval b10 = fit.b_lives.at(0).bounds;
        std::vector<dravik3::CurvePoint> curve =
            dravik3::unreliability_bounds(data, fit, o, {b10.lower, fit.b_lives[0].value, b10.upper});
        ASSERT_EQ(curve.size(), 3u);
        EXPECT_NEAR(curve[0].bounds.upper, 0.10, 1e-6);
        EXPECT_NEAR(curve[1].unreliability, 0.10, 1e-12);
        EXPECT_LT(curve[1].bounds.lower, 0.10);
        EXPECT_GT(curve[1].bounds.upper, 0.10);
        EXPECT_NEAR(curve[2].bounds.lower, 0.10, 1e-6);
        seen.emplace_back(c.dataset, c.model);
    }
    EXPECT_GE(seen.size(), 25u);
}

} // namespace
