// The models beyond the five against R (tests/reference/models, made by
// make_reference.R there: survreg, fitdistrplus and direct maximisation at
// tight tolerances, never this library): every estimate, log-likelihood,
// correlation and bound stored there, to the digits its README trusts.
#include "dravik3/fit.h"

#include "reference_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

using dravik3::Fit;
using dravik3::FitOptions;

// Relative agreement (absolute below 1e-3 of the magnitude 1, for values
// near 0 such as a location).
double difference(double expected, double actual)
{
    return std::fabs(expected - actual) / std::max(std::fabs(expected), 1e-3);
}

// The value of a stored quantity in a fit: a parameter, a B life, their
// bounds ("scale.lower"), the log-likelihood or r; false for one the fit
// does not report (the uncorrected estimates of the two-parameter
// exponential).
bool value_of(const Fit& f, const std::string& quantity, double& v)
{
    // The two-parameter exponential reports the log-likelihood of its
    // maximum (R's loglik_mle; R's loglik is at the corrected estimates).
    if (f.model == dravik3::Model::exponential2) {
        if (quantity == "loglik")
            return false;
        if (quantity == "loglik_mle") {
            v = f.loglik;
            return true;
        }
    }
    const auto dot = quantity.find('.');
    const std::string name = quantity.substr(0, dot);
    const std::string end = dot == std::string::npos ? "" : quantity.substr(dot + 1);
    if (name == "loglik" && end.empty()) {
        v = f.loglik;
        return true;
    }
    if (name == "r" && end.empty()) {
        v = f.r;
        return true;
    }
    std::vector<dravik3::Estimate> all = f.parameters;
    all.insert(all.end(), f.b_lives.begin(), f.b_lives.end());
    for (const dravik3::Estimate& e : all) {
        if (e.name != name)
            continue;
        if (end.empty())
            v = e.value;
        else if (end == "lower")
            v = e.bounds.lower;
        else if (end == "upper")
            v = e.bounds.upper;
        else
            return false;
        return true;
    }
    return false;
}

TEST(ModelReferences, AgreeWithR)
{
    // dataset, model, method, bounds, level -> quantity, value
    using Key = std::tuple<std::string, std::string, std::string, std::string, std::string>;
    std::map<Key, std::vector<std::pair<std::string, double>>> groups;
    for (const reference::Row& row : reference::table("fits.tsv"))
        groups[{row.at("dataset"), row.at("model"), row.at("method"), row.at("bounds"), row.at("level")}].push_back(
            {row.at("quantity"), reference::number(row.at("value"))});
    ASSERT_FALSE(groups.empty());
    // Where R's notes say a profile leaves the basin of the estimate (the
    // three-parameter log-normal's, rising again towards the first failure),
    // the likelihood-ratio bounds have no one definition: not compared.
    std::vector<std::pair<std::string, std::string>> ill_posed;
    for (const reference::Row& row : reference::table("notes.tsv"))
        if (row.at("evidence").find("leaves the basin") != std::string::npos)
            ill_posed.emplace_back(row.at("dataset"), row.at("model"));
    int compared = 0;
    for (const auto& [key, values] : groups) {
        const auto& [dataset, model, method, bounds, level] = key;
        SCOPED_TRACE(dataset + " " + model + " " + method + " " + bounds + " " + level);
        FitOptions o;
        o.method = method == "rr" ? dravik3::Method::rank_regression : dravik3::Method::likelihood;
        o.bounds = bounds == "lr" ? dravik3::BoundType::likelihood_ratio : dravik3::BoundType::fisher;
        o.with_bounds = bounds != "-";
        if (level != "-")
            o.level = reference::number(level);
        o.b_percent = {10};
        Fit f;
        try {
            f = dravik3::fit(reference::dataset(dataset), dravik3::model_from_name(model), o);
        } catch (const dravik3::Error& e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        if (bounds == "lr" &&
            std::find(ill_posed.begin(), ill_posed.end(), std::make_pair(dataset, model)) != ill_posed.end())
            continue;
        // A three-parameter log-normal whose profile falls from location 0 is
        // fitted at 0 and its bounds hold it there (the plain log-normal's);
        // R's likelihood-ratio bounds let it move in [0, first failure).
        if (model == "lognormal3" && bounds == "lr" && f.note.find("boundary result") != std::string::npos)
            continue;
        // R's line of the two-parameter exponential may put the location
        // above the first failure, where no unit could have failed; this
        // library holds it at the first failure (or fits the line through
        // the origin). Only lines within that limit are compared.
        if (model == "exponential2" && method == "rr") {
            double t1 = std::numeric_limits<double>::infinity();
            const dravik3::LifeData data = reference::dataset(dataset);
            for (const dravik3::Observation& obs : data.observations())
                if (obs.censoring == dravik3::Censoring::exact)
                    t1 = std::min(t1, obs.lower);
            const auto at = std::find_if(values.begin(), values.end(),
                                         [](const auto& q) { return q.first == "location"; });
            if (at != values.end() && !(at->second < t1))
                continue;
        }
        for (const auto& [quantity, expected] : values) {
            double actual = 0;
            if (!value_of(f, quantity, actual))
                continue;
            // Estimates and the log-likelihood to 10 digits, bounds to 8 (R's
            // are trusted to 12 and 9 or 10: its README). The three-parameter
            // log-normal's location sits on a profile flat to 1e-13 of the
            // log-likelihood over 1e-8 of the location (genfan): its
            // likelihood fit to 8 and 7 digits; the location that maximises a
            // rank regression's r to 5 (r is flat there to 1e-12).
            const bool bound = quantity.find('.') != std::string::npos;
            const bool flat_r = method == "rr" && model == "lognormal3";
            const bool flat_profile = method == "mle" && model == "lognormal3";
            const double tolerance = flat_r         ? 1e-5
                                     : flat_profile ? (bound ? 1e-7 : 1e-8)
                                     : bound        ? 1e-8
                                                    : 1e-10;
            EXPECT_LE(difference(expected, actual), tolerance)
                << quantity << ": R " << expected << ", here " << actual;
            ++compared;
        }
    }
    EXPECT_GT(compared, 0);
}

} // namespace
