// Prints the results of the C++ interfaces on the built-in samples and on a
// generated censored sample, every double in C's hexadecimal form, for the
// Python package's tests to compare with bit for bit. One line per result:
//   key: value value ...
#include "samples.h"

#include <Dravik3DLL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "dravik3/error.h"
#include "dravik3/fit.h"
#include "dravik3/growth.h"
#include "dravik3/life_data.h"
#include "dravik3/replacement.h"
#include "dravik3/test_plan.h"

using Quorvel::Dravik3MathFuncs;
using Quorvel::Dravik3StatFuncs;

namespace {

// Writes one result line. The %a form carries each double exactly, so a reader gets the same bits
// back, which a short decimal form could lose. An empty vector still gives its line, with the key
// and colon alone.
void print(const std::string& key, const std::vector<double>& values)
{
    std::printf("%s:", key.c_str());
    for (double v : values)
        std::printf(" %a", v);
    std::printf("\n");
}

// Reads one number after another with strtod, moving on by exactly what each conversion consumed.
// The text must hold numbers and newlines alone, because the loop advances by nothing else.
std::vector<double> parse_lines(const char* text)
{
    std::vector<double> values;
    const char* p = text;
    while (*p) {
        char* end = nullptr;
        values.push_back(std::strtod(p, &end));
        p = end;
        // Eating the newlines here puts p on the terminator after a trailing newline, so the outer
        // loop ends. Otherwise strtod would be called once more with no number left to convert.
        while (*p == '\n')
            ++p;
    }
    return values;
}

// One data set as two parallel vectors: entry i of times belongs to entry i of failed. The name
// becomes part of the output keys. The flags are doubles so that print can write them like the
// other values.
struct Sample {
    std::string name;
    std::vector<double> times;
    std::vector<double> failed; // 1 or 0
};

// Weibull lives (shape 1.7, scale 500) at the points of a low-discrepancy
// sequence; every fourth unit withdrawn at 60 % of its life, and the test
// ended at 700, where the survivors are suspended.
Sample generated()
{
    // The name also steers the program: main and curves_and_ranks compare it with "censored" to
    // decide on the extra fits.
    Sample s{"censored", {}, {}};
    const double golden = 0.6180339887498949;
    for (int i = 1; i <= 500; ++i) {
        double u = static_cast<double>(i) * golden;
        // Keeps the fractional part, so u lies strictly between 0 and 1 as the quantile needs: i =
        // 1 gives about 0.618, and i = 2 gives 1.236 and so 0.236. No random generator is
        // involved, so the sample does not depend on a seed.
        u -= static_cast<double>(static_cast<long long>(u));
        double life = Dravik3StatFuncs::WeibullInvCDF(u, 1.7, 500.0);
        bool failed = true;
        // The withdrawal comes before the cut at 700. A fourth unit with a life of 1000 is
        // therefore suspended at 600; with the steps swapped it would be cut to 700 first and end
        // at 420.
        if (i % 4 == 0) {
            life *= 0.6;
            failed = false;
        }
        // Strictly greater: a life of exactly 700 would still count as a failure.
        if (life > 700.0) {
            life = 700.0;
            failed = false;
        }
        s.times.push_back(life);
        s.failed.push_back(failed ? 1.0 : 0.0);
    }
    return s;
}

// The fixed library's sample: ascending, failures before suspensions at
// equal times, suspensions negated.
std::vector<double> fixed_form(const Sample& s)
{
    // Sorts indices instead of the times themselves, so that each time keeps its own failed flag.
    std::vector<std::size_t> order(s.times.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        // Unequal times decide alone. At a tie the larger flag goes first, and 1 for a failure
        // beats 0 for a suspension.
        if (s.times[a] != s.times[b])
            return s.times[a] < s.times[b];
        return s.failed[a] > s.failed[b];
    });
    std::vector<double> sample;
    // The sign now carries the status: a unit suspended at 700 is stored as -700, a failure at 700
    // as 700. The order is by magnitude, so the signed values by themselves are not ascending.
    for (std::size_t i : order)
        sample.push_back(s.failed[i] != 0 ? s.times[i] : -s.times[i]);
    return sample;
}

// Fits three distributions by rank regression in both directions, then prints the ranks behind the
// fits. Both steps read the same fixed_form array, whose order and signs they depend on.
void rank_regressions(const Sample& s)
{
    const struct {
        const char* name;
        int code;
    } distributions[] = {{"normal", 1}, {"weibull", 2}, {"lognormal", 3}};
    std::vector<double> sample = fixed_form(s);
    int n = static_cast<int>(sample.size());
    for (const auto& d : distributions) {
        // Direction 2 is labelled x and 1 is labelled y, so the weibull lines of the bearings
        // appear as rr.bearings.weibull.x and then rr.bearings.weibull.y.
        for (int direction : {2, 1}) {
            // Declared inside the loop so that each fit starts from zeros and no result of the
            // previous fit can show up under the next key.
            double first = 0, second = 0, r = 0, unused = 0;
            Dravik3MathFuncs::fitDistribution(sample.data(), n, d.code, &first, &second, &r, direction, &unused);
            print("rr." + s.name + "." + d.name + "." + (direction == 2 ? "x" : "y"), {first, second, r});
        }
    }
    // The buffer has room for the whole sample because the call receives no separate length for
    // it. It is cut below to the count from PositiveNumber, so that the unused tail is not
    // printed.
    std::vector<double> ranks(sample.size());
    Dravik3MathFuncs::calcBarnerdsRanks(sample.data(), n, ranks.data());
    int m = Dravik3MathFuncs::PositiveNumber(sample.data(), n);
    ranks.resize(static_cast<std::size_t>(m));
    print("ranks." + s.name, ranks);
}

// Evaluates density, cumulative function and quantile of four distributions on fixed grids. The
// grids are printed first, so that the reader of the output can evaluate at exactly the same
// doubles.
void distributions()
{
    // These points start at 0 and serve the three distributions of non-negative lives; the normal
    // has its own grid with negative values.
    const std::vector<double> xs{0.0, 0.5, 1.0, 17.88, 100.0, 1234.5};
    // The probabilities reach down to 1e-9 to exercise the lower tail, where forming 1 - p loses
    // digits.
    const std::vector<double> ps{1e-9, 0.01, 0.1, 0.5, 0.9, 0.999};
    const std::vector<double> reals{-7.5, -1.0, 0.0, 0.3, 2.0, 11.0};
    // Applies f to the grid in order, so that value k of a result line belongs to point k of the
    // grid line.
    auto each = [](const std::vector<double>& x, auto f) {
        std::vector<double> out;
        for (double v : x)
            out.push_back(f(v));
        return out;
    };
    print("grid.x", xs);
    print("grid.p", ps);
    print("grid.real", reals);
    print("dist.normal.pdf", each(reals, [](double x) { return Dravik3StatFuncs::NormalP(x, 1.5, 2.5); }));
    print("dist.normal.cdf", each(reals, [](double x) { return Dravik3StatFuncs::NormalCDF(x, 1.5, 2.5); }));
    print("dist.normal.quantile", each(ps, [](double p) { return Dravik3StatFuncs::NormalInvCDF(p, 1.5, 2.5); }));
    print("dist.lognormal.pdf", each(xs, [](double x) { return Dravik3StatFuncs::LogNormalP(x, 4.15, 0.55); }));
    print("dist.lognormal.cdf", each(xs, [](double x) { return Dravik3StatFuncs::LogNormalCDF(x, 4.15, 0.55); }));
    print("dist.lognormal.quantile",
          each(ps, [](double p) { return Dravik3StatFuncs::LogNormalInvCDF(p, 4.15, 0.55); }));
    print("dist.exponential.pdf", each(xs, [](double x) { return Dravik3StatFuncs::ExpP(x, 0.01); }));
    print("dist.exponential.cdf", each(xs, [](double x) { return Dravik3StatFuncs::ExpCDF(x, 0.01); }));
    // Below p = 2^-13 the library takes ln(1 - p) as log1p(-p) (the fixed
    // library's 1 - p keeps too few of p's bits there).
    print("dist.exponential.quantile", each(ps, [](double p) {
              // The limit is about 0.000122, so 1e-9 is the one grid point on the log1p side, and
              // gives about 1e-7; from 0.01 up the fixed library answers. The sequence of division
              // and negation is part of the result, since a rearranged formula may round to other
              // bits.
              return p < 1.0 / 8192 ? -(std::log1p(-p) / 0.01) : Dravik3StatFuncs::ExpInvCDF(p, 0.01);
          }));
    print("dist.weibull.pdf", each(xs, [](double x) { return Dravik3StatFuncs::WeibullP(x, 2.25, 81.0); }));
    print("dist.weibull.cdf", each(xs, [](double x) { return Dravik3StatFuncs::WeibullCDF(x, 2.25, 81.0); }));
    print("dist.weibull.quantile", each(ps, [](double p) {
              // Solves 1 - exp(-(x / 81)^2.25) = p for x: the logarithm gives the power term, its
              // root x / 81, and the product x.
              return p < 1.0 / 8192 ? std::pow(-std::log1p(-p), 1 / 2.25) * 81.0
                                    : Dravik3StatFuncs::WeibullInvCDF(p, 2.25, 81.0);
          }));
}

// Runs one set of cumulative failure times through three growth analyses: the fixed library's fit
// on the gaps, the Crow-AMSAA fit on the exact times, and the grouped fit on counts per 100 hours.
void growth()
{
    std::vector<double> cumulative = parse_lines(dravik3_tool::growth_csv);
    // The gaps start at index 1 and slot 0 stays 0, hence the extra element. Cumulative times 10
    // and 25 would give {0, 10, 15}, while the count passed to RGrowthFit is still 2.
    std::vector<double> indexed(cumulative.size() + 1, 0.0);
    for (std::size_t i = 0; i < cumulative.size(); ++i)
        indexed[i + 1] = cumulative[i] - (i == 0 ? 0.0 : cumulative[i - 1]);
    double a = 0, b = 0, l = 0, beta = 0;
    Dravik3MathFuncs::RGrowthFit(indexed.data(), static_cast<int>(cumulative.size()), &a, &b, &l, &beta);
    print("growth.times", cumulative);
    print("duane.growth", {a, b, l, beta});

    // Fixes the order of the five numbers describing one point in time. Both the exact and the
    // grouped lines use it, so a change here moves values in each of them.
    auto at_values = [](const dravik3::GrowthAt& g) {
        return std::vector<double>{g.time, g.cumulative_mtbf, g.instantaneous_mtbf, g.intensity,
                                   g.expected_failures};
    };
    // The first pass leaves end unset and gives the crow.failure line, the second ends the test at
    // 700 and gives crow.time. Options are built anew in each pass, so nothing carries over.
    for (bool time_terminated : {false, true}) {
        dravik3::GrowthOptions options;
        if (time_terminated)
            options.end = 700.0;
        // Asking for a time here is what lets f.at be dereferenced below.
        options.at = 1000.0;
        options.level = 0.95;
        auto f = dravik3::crow_amsaa_fit(cumulative, options);
        std::vector<double> v{f.end, f.beta, f.beta_unbiased, f.lambda, f.log_likelihood};
        // The point at the end of the test comes first, then the one at 1000 hours.
        for (const auto& g : {f.at_end, *f.at}) {
            auto w = at_values(g);
            v.insert(v.end(), w.begin(), w.end());
        }
        // Adds a lower and an upper bound for each of three quantities. With the five leading
        // values, two points of five and the six test values below, each crow line holds 27
        // numbers.
        for (const auto* b : {&f.bounds.beta, &f.bounds.lambda, &f.bounds.instantaneous_mtbf})
            v.insert(v.end(), {b->interval.lower, b->interval.upper});
        v.insert(v.end(), {f.cramer_von_mises.statistic, f.cramer_von_mises.critical_value, f.laplace.statistic,
                           f.laplace.p_value, f.mil_hdbk_189.statistic, f.mil_hdbk_189.p_value});
        print(std::string("crow.") + (time_terminated ? "time" : "failure"), v);
    }

    // The same failures counted per 100 hours.
    dravik3::GroupedFailures grouped;
    // Builds seven intervals ending at 100, 200 and so on up to 700. Each is open on the left and
    // closed on the right, so a failure at exactly 200 falls in the second interval and is not
    // counted again in the third.
    for (int k = 1; k <= 7; ++k) {
        double end = 100.0 * k;
        grouped.interval_ends.push_back(end);
        std::int64_t count = 0;
        for (double t : cumulative)
            if (t > end - 100.0 && t <= end)
                ++count;
        grouped.counts.push_back(count);
    }
    // The level is left at its default here, unlike the 0.95 set for the ungrouped fits.
    dravik3::GrowthOptions options;
    options.at = 1000.0;
    auto g = dravik3::crow_amsaa_grouped_fit(grouped, options);
    std::vector<double> v{g.end, g.beta, g.lambda, g.log_likelihood, g.chi_square.statistic, g.chi_square.p_value,
                          g.chi_square.critical_value};
    for (const auto& a : {g.at_end, *g.at}) {
        auto w = at_values(a);
        v.insert(v.end(), w.begin(), w.end());
    }
    // The number of expected counts depends on how many intervals the fit reports, so they come
    // last, after the values at fixed positions.
    for (const auto& interval : g.intervals)
        v.push_back(interval.expected);
    // Copies the integer counts to doubles because print takes nothing else; counts this small
    // convert exactly.
    std::vector<double> counts(grouped.counts.begin(), grouped.counts.end());
    print("grouped.ends", grouped.interval_ends);
    print("grouped.counts", counts);
    print("grouped.fit", v);
}

// Converts a sample to the library's own data type, one unit at a time and in the sample's order.
// Unlike the fixed library's form it needs neither sorting nor negated times.
dravik3::LifeData life_data(const Sample& s)
{
    dravik3::LifeData data;
    for (std::size_t i = 0; i < s.times.size(); ++i) {
        if (s.failed[i] != 0)
            data.add_failure(s.times[i]);
        else
            data.add_suspension(s.times[i]);
    }
    return data;
}

// Turns the list of steps into five columns and prints each on its own line, so that position k in
// all five lines describes the same step.
void kaplan_meier(const Sample& s)
{
    std::vector<double> times, reliability, se, lower, upper;
    for (const auto& step : dravik3::kaplan_meier(life_data(s), 0.95)) {
        times.push_back(step.time);
        reliability.push_back(step.reliability);
        se.push_back(step.greenwood_se);
        lower.push_back(step.bounds.lower);
        upper.push_back(step.bounds.upper);
    }
    // The first pair is written out because it gives the list its element type; the braces after
    // it are converted to that type.
    for (const auto& [name, values] : {std::pair{"times", times}, {"reliability", reliability}, {"se", se},
                                       {"lower", lower}, {"upper", upper}})
        print("km." + s.name + "." + name, values);
}

#ifdef DRAVIK3_REFERENCE_LIFE_FITS
// The unreliability curve's bounds of Weibull fits of the censored sample,
// and the ranking of the five models.
void curves_and_ranks(const Sample& s)
{
    dravik3::LifeData data = life_data(s);
    // Four curves for the censored sample, one for each pairing of estimation method and bound
    // type. The ranking below runs for both samples.
    if (s.name == "censored") {
        for (auto method : {dravik3::Method::rank_regression, dravik3::Method::likelihood}) {
            for (auto type : {dravik3::BoundType::fisher, dravik3::BoundType::likelihood_ratio}) {
                dravik3::FitOptions options;
                options.method = method;
                options.bounds = type;
                options.level = 0.95;
                auto f = dravik3::fit(data, dravik3::Model::weibull2, options);
                // The curve takes the same options as the fit, so that its level and bound type
                // agree with the key under which it is printed.
                auto curve = dravik3::unreliability_bounds(data, f, options, {50.0, 200.0, 400.0, 650.0});
                std::vector<double> F, lower, upper;
                for (const auto& p : curve) {
                    F.push_back(p.unreliability);
                    lower.push_back(p.bounds.lower);
                    upper.push_back(p.bounds.upper);
                }
                // Joins the columns end to end: the unreliabilities at the requested times, then
                // the lower bounds, then the upper bounds.
                F.insert(F.end(), lower.begin(), lower.end());
                F.insert(F.end(), upper.begin(), upper.end());
                print("curve." + s.name + "." + dravik3::name_of(method) + "." + dravik3::name_of(type), F);
            }
        }
    }
    // The position in this list is the number printed for a model, from 0 for weibull2 to 4 for
    // lognormal. Reordering the list changes the meaning of the rank lines.
    const std::vector<dravik3::Model> models{dravik3::Model::weibull2, dravik3::Model::weibull3,
                                             dravik3::Model::exponential, dravik3::Model::normal,
                                             dravik3::Model::lognormal};
    // Each method is ranked by its default criterion, and likelihood once more by BIC.
    const struct {
        dravik3::Method method;
        bool by_bic;
    } cases[] = {{dravik3::Method::rank_regression, false}, {dravik3::Method::likelihood, false},
                 {dravik3::Method::likelihood, true}};
    for (const auto& c : cases) {
        dravik3::FitOptions options;
        options.method = c.method;
        auto criterion = c.by_bic ? dravik3::Criterion::bic : dravik3::default_criterion(c.method);
        std::vector<double> v;
        for (const auto& r : dravik3::fit_and_rank(data, models, options, criterion)) {
            // Results come in ranking order, so the printed indices spell out the ranking itself.
            auto index = std::find(models.begin(), models.end(), r.model) - models.begin();
            // Three numbers for each model: its index, whether it is usable, and the
            // log-likelihood. A model that is not usable gets 0 in the last place, which keeps the
            // triples aligned.
            v.insert(v.end(), {static_cast<double>(index), r.usable ? 1.0 : 0.0, r.usable ? r.fit.loglik : 0.0});
        }
        print("rank." + s.name + "." + dravik3::name_of(c.method) + "." + (c.by_bic ? "bic" : "default"), v);
    }
}

// The censored sample with every fifth failure known only to lie within
// 10 % of its time and every seventh only to have happened before it.
struct Intervals {
    // One pair for each unit: equal ends for an exact failure time, an infinite upper end for a
    // suspension, and a lower end of 0 for a failure known only to precede a time.
    std::vector<double> lower, upper;
};

Intervals intervals_of(const Sample& s)
{
    Intervals v;
    for (std::size_t i = 0; i < s.times.size(); ++i) {
        double t = s.times[i];
        // Suspension is tested first, so a suspended unit keeps its open end whatever its index.
        // The tests below go by the unit's index, not by a count of failures: index 0 passes the
        // test for 7, and index 35, if failed, takes the 7 branch before the 5 branch is reached.
        if (s.failed[i] == 0) {
            v.lower.push_back(t);
            v.upper.push_back(std::numeric_limits<double>::infinity());
        } else if (i % 7 == 0) {
            v.lower.push_back(0.0);
            v.upper.push_back(t);
        } else if (i % 5 == 0) {
            // A failure at 100 becomes the interval from 90 to 110.
            v.lower.push_back(t * 0.9);
            v.upper.push_back(t * 1.1);
        } else {
            v.lower.push_back(t);
            v.upper.push_back(t);
        }
    }
    return v;
}

// Each parameter, then each B life: its value and its two bounds.
std::vector<double> estimates_of(const dravik3::Fit& f)
{
    std::vector<double> values;
    for (const auto& e : f.parameters)
        values.insert(values.end(), {e.value, e.bounds.lower, e.bounds.upper});
    for (const auto& e : f.b_lives)
        values.insert(values.end(), {e.value, e.bounds.lower, e.bounds.upper});
    return values;
}

// Prints the intervals first, so that the reader can rebuild the same data, then fits every model
// of the library's list by likelihood.
void interval_fits(const Sample& s)
{
    Intervals v = intervals_of(s);
    print("intervals." + s.name + ".lower", v.lower);
    print("intervals." + s.name + ".upper", v.upper);
    dravik3::LifeData data;
    for (std::size_t i = 0; i < v.lower.size(); ++i)
        data.add_interval(v.lower[i], v.upper[i]);
    for (const dravik3::ModelInfo& info : dravik3::models()) {
        const char* model = info.name;
        dravik3::FitOptions options;
        options.method = dravik3::Method::likelihood;
        std::string key = "intervalfit." + s.name + "." + model;
        // The try block surrounds a single model. A refused fit becomes a line with .error in its
        // key and the message as its text, and the loop goes on with the next model.
        try {
            dravik3::Fit f = dravik3::fit(data, dravik3::model_from_name(model), options);
            std::vector<double> values = estimates_of(f);
            values.insert(values.end(), {f.loglik, f.aicc, f.bic});
            print(key, values);
        } catch (const dravik3::Error& e) {
            std::printf("%s.error: %s\n", key.c_str(), e.what());
        }
    }
}

// Fits every listed model by both methods, with a result line or an error line for each pairing,
// so that refusals are part of the reference as well.
void life_fits(const Sample& s)
{
    dravik3::LifeData data = life_data(s);
    for (const dravik3::ModelInfo& info : dravik3::models()) {
        const char* model = info.name;
        for (auto method : {dravik3::Method::rank_regression, dravik3::Method::likelihood}) {
            dravik3::FitOptions options;
            options.method = method;
            std::string key = "fit." + s.name + "." + model + "." + dravik3::name_of(method);
            try {
                dravik3::Fit f = dravik3::fit(data, dravik3::model_from_name(model), options);
                std::vector<double> values = estimates_of(f);
                // A defective population's F never reaches 0.25: NaN.
                double q = std::nan("");
                // This inner block catches NotEstimable from the quantile alone. The fit itself
                // has succeeded by then, so its other values are still printed, with NaN in the
                // last place.
                try {
                    q = f.quantile(0.25);
                } catch (const dravik3::NotEstimable&) {
                }
                values.insert(values.end(), {f.r, f.loglik, f.aicc, f.bic, f.anderson_darling, f.cdf(100.0), q});
                print(key, values);
            } catch (const dravik3::Error& e) {
                std::printf("%s.error: %s\n", key.c_str(), e.what());
            }
        }
    }
}
#endif

// Demonstration test plans: every quantity, the unrounded value and the
// confidence achieved, in the order reliability, confidence, units,
// failures, time, required time, shape, MTBF, exact, achieved.
void plans()
{
    // Solves one plan and prints all its quantities, those given as well as those solved for, so
    // that each plan line has the same ten positions.
    auto show = [](const std::string& key, dravik3::PlanKind kind, const dravik3::PlanInput& in) {
        const dravik3::TestPlan p = dravik3::solve_plan(kind, in);
        print("plan." + key, {p.reliability, p.confidence, p.units, p.failures, p.time, p.required_time, p.shape,
                              p.mtbf, p.exact, p.achieved_confidence});
    };
    // This input is reused and filled up from call to call: the binomial plan keeps the
    // reliability and confidence of 0.9 set for the first one, and the Weibayes plan keeps those
    // and the one allowed failure. Moving a call changes its plan.
    dravik3::PlanInput in;
    in.reliability = 0.9;
    in.confidence = 0.9;
    show("zero_failure", dravik3::PlanKind::zero_failure, in);
    in.failures = 1;
    show("binomial", dravik3::PlanKind::binomial, in);
    in.time = 1200;
    in.required_time = 1000;
    in.shape = 3;
    show("weibayes", dravik3::PlanKind::weibayes, in);
    // A new input, so that no reliability, shape or required time from the plans above reaches the
    // exponential one.
    dravik3::PlanInput e;
    e.confidence = 0.8;
    e.failures = 3;
    e.time = 4000;
    e.failure_truncated = true;
    show("exponential", dravik3::PlanKind::exponential, e);
    const dravik3::WeibayesBound b = dravik3::weibayes_bound({800, 950, 1200, 1200, 1200, 1200}, 2, 3, 0.95, 700.0);
    print("plan.weibayes_bound", {b.eta_lower, b.reliability});
}

// Optimal replacement: T*, C(T*), the run-to-failure cost, the mean life,
// R(T*), the mean cycle and the saving; then the curve's ages and costs.
void replacements()
{
    // Builds the life distribution from given parameters, without data or a fit, so the results
    // below rest on these numbers alone.
    const dravik3::Fit life = dravik3::life_model(dravik3::Model::gamma, {3, 200});
    const dravik3::AgeReplacement r = dravik3::optimal_replacement(life, {1, 10});
    print("replacement.gamma", {r.interval, r.cost_rate, r.run_to_failure, r.mean_life, r.reliability, r.mean_cycle,
                                r.saving});
    // Ages and costs go to two lines; position k of both belongs to the same point of the curve.
    std::vector<double> ages, costs;
    for (const dravik3::CostPoint& p : r.curve) {
        ages.push_back(p.age);
        costs.push_back(p.cost);
    }
    print("replacement.gamma.curve_age", ages);
    print("replacement.gamma.curve_cost", costs);
    const dravik3::OverhaulInterval o = dravik3::optimal_overhaul(1.4, 0.02, 12000, 1500);
    print("replacement.overhaul", {o.interval, o.cost_rate, o.expected_repairs});
}

} // namespace

// Prints each sample before the results computed from it, then the parts that need neither sample.
// The bearings are all failures and the generated sample is censored, so both kinds of data pass
// through the same functions.
int main()
{
    Sample bearings{"bearings", parse_lines(dravik3_tool::bearings_csv), {}};
    // One flag for each parsed time, which keeps the two vectors the same length.
    bearings.failed.assign(bearings.times.size(), 1.0);
    Sample censored = generated();
    // Pointers, because a list of the samples themselves would copy both.
    for (const Sample* s : {&bearings, &censored}) {
        print("sample." + s->name + ".times", s->times);
        print("sample." + s->name + ".failed", s->failed);
        rank_regressions(*s);
        kaplan_meier(*s);
#ifdef DRAVIK3_REFERENCE_LIFE_FITS
        life_fits(*s);
        curves_and_ranks(*s);
        if (s->name == "censored")
            interval_fits(*s);
#endif
    }
    distributions();
    growth();
    plans();
    replacements();
    return 0;
}
