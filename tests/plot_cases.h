// A table of plots over the kinds of data the plots must show well: the
// built-in samples, very few and very many failures, narrow and very wide
// time ranges, heavy censoring, grouped data, two samples on one paper,
// bands and Kaplan-Meier overlays, growth with Crow-AMSAA curves, and the
// degenerate inputs that once made the tick loops endless. Used by the plot
// tests and by the demo program that writes them out to look at.
#ifndef DRAVIK3_TESTS_PLOT_CASES_H
#define DRAVIK3_TESTS_PLOT_CASES_H

#include "paper.h"
#include "plot.h"

#include <dravik3/error.h>
#include <dravik3/fit.h>
#include <dravik3/growth.h>
#include "samples.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace plot_cases {

using namespace dravik3_tool;

// Builds a table of named SVG plots, rendering each one as it is added. Complete samples go
// through the analysis library for their ranks and rank-regression fits, while censored and
// grouped samples are ranked here by rank_units and given curves with fixed parameters. Both
// routes fill a PlotSample, which probability_plot_svg draws, and growth data fill a GrowthPlot
// for growth_plot_svg. all_cases ties the helpers together and returns the table, so a caller gets
// finished text and needs no further calls.
struct Case {
    std::string name;
    std::string svg;
};

inline std::vector<double> parse_lines(const char* text)
{
    // Reading stops at the first text that is not a number, and what follows is dropped without an
    // error. A heading on the first line would give an empty result.
    std::vector<double> v;
    std::istringstream in(text);
    double x;
    while (in >> x)
        v.push_back(x);
    return v;
}

inline double weibull_cdf(double t, double beta, double eta)
{
    // expm1 keeps small probabilities accurate where 1 - exp(-x) would lose digits. Times of zero
    // or below return 0 first, because a negative base with a fractional exponent gives NaN. At t
    // = eta the result is 1 - 1/e, about 0.632, for any shape.
    return t <= 0 ? 0.0 : -std::expm1(-std::pow(t / eta, beta));
}

// Failures and suspensions with Johnson's adjusted ranks and Benard's
// median-rank approximation (order - 0.3) / (n + 0.4).
struct Unit {
    double time;
    bool failed;
    // Identical units sharing one time and one outcome, so grouped data need one entry per
    // inspection and outcome.
    long long count;
};

inline void rank_units(std::vector<Unit> units, PlotSample& s)
{
    // The sort is stable, so at equal times the order given by the caller decides. Listing
    // failures before suspensions ranks them while the suspended units still count as present.
    std::stable_sort(units.begin(), units.end(), [](const Unit& a, const Unit& b) { return a.time < b.time; });
    long long n = 0;
    for (const Unit& u : units)
        n += u.count;
    double order = 0;
    long long seen = 0;
    for (const Unit& u : units) {
        if (u.failed) {
            for (long long k = 0; k < u.count; ++k) {
                // Units at or after this failure, itself included. In the grouped case n = 82, so
                // the first failure adds 83/83 = 1 to the order. At 300 hours 15 units are gone
                // and the order is 10, so the next one adds (83 - 10)/(1 + 67), about 1.07.
                double beyond = static_cast<double>(n - seen - k);
                order += (static_cast<double>(n) + 1 - order) / (1 + beyond);
            }
            // A group becomes one point at the rank of its last failure. The three failures at 100
            // hours reach order 3 and are drawn at 2.7/82.4, about 0.033.
            s.failures.push_back({u.time, (order - 0.3) / (static_cast<double>(n) + 0.4), u.count});
        } else {
            s.suspensions.push_back({u.time, u.count});
        }
        // Suspensions advance this count too. That is what makes the order grow by more than 1 at
        // later failures.
        seen += u.count;
    }
}

// The product-limit estimate with Greenwood's variance and a normal-theory
// 95 % pointwise interval, clipped to [0, 1].
inline std::vector<KaplanMeierStep> kaplan_meier(std::vector<Unit> units)
{
    // At equal times failures listed first are handled first, so units suspended at that moment
    // are still at risk.
    std::stable_sort(units.begin(), units.end(), [](const Unit& a, const Unit& b) { return a.time < b.time; });
    double at_risk = 0;
    for (const Unit& u : units)
        at_risk += static_cast<double>(u.count);
    double S = 1, greenwood = 0;
    std::vector<KaplanMeierStep> steps;
    for (const Unit& u : units) {
        double c = static_cast<double>(u.count);
        // When the failing group is all that is left, the estimate would drop to 0 and the
        // variance term would divide by zero, so no step is made.
        if (u.failed && at_risk > c) {
            S *= 1 - c / at_risk;
            greenwood += c / (at_risk * (at_risk - c));
            // The sum is relative to S squared, hence the factor S. One failure among 100 gives S
            // = 0.99 and a half-width of about 0.0195, so the interval around 0.01 is cut off at 0
            // below and ends near 0.0295.
            double half = 1.96 * S * std::sqrt(greenwood);
            // Steps hold the probability of failure, 1 - S, to match the axis of the plot.
            steps.push_back({u.time, 1 - S, std::max(0.0, 1 - S - half), std::min(1.0, 1 - S + half)});
        }
        // Failed and suspended units both leave the risk set, but only after the step that still
        // counted them.
        at_risk -= c;
    }
    return steps;
}

// A band around a Weibull line from the shape and scale moved apart, in the
// way Fisher bounds widen away from the data's centre.
inline std::vector<BandPoint> weibull_band(double beta, double eta, double t_lo, double t_hi, double width)
{
    std::vector<BandPoint> band;
    for (int i = 0; i <= 40; ++i) {
        // Gives 41 points evenly spaced in log time. Both ends must be positive.
        double t = t_lo * std::pow(t_hi / t_lo, i / 40.0);
        double z = std::log(t / eta);
        // The band is narrowest at t = eta, where z is 0 and the spread equals width, and it
        // widens on both sides.
        double spread = width * (1 + 0.6 * z * z);
        double F = weibull_cdf(t, beta, eta);
        // The shift is made on the scale ln(-ln(1 - F)), on which a Weibull line is straight, so
        // the bounds stay between 0 and 1. Far to the right F rounds to 1 and y becomes infinite,
        // and both bounds then come out as 1.
        double y = std::log(-std::log1p(-F));
        band.push_back({t, -std::expm1(-std::exp(y - spread)), -std::expm1(-std::exp(y + spread))});
    }
    return band;
}

inline PlotFit weibull_fit(double beta, double eta, const std::string& method)
{
    PlotFit f;
    f.distribution = Distribution::weibull;
    // Shape and scale are captured by value because the curve is evaluated after this function has
    // returned. Nothing is estimated here: the caller supplies both parameters and the method
    // label.
    f.cdf = [beta, eta](double t) { return weibull_cdf(t, beta, eta); };
    f.method = method;
    std::ostringstream b, e;
    b << beta;
    e << eta;
    f.parameters = {"\xce\xb2 (shape) = " + b.str(), "\xce\xb7 (scale) = " + e.str()};
    return f;
}

// The analysis library's rank-regression fit (on X) of complete data on one
// paper, with the legend lines the tool once drew; the reason when there is
// no fit.
inline PlotFit rank_regression_fit(const std::vector<double>& times, Distribution d)
{
    dravik3::LifeData data;
    for (double t : times)
        data.add_failure(t);
    PlotFit f;
    f.distribution = d;
    f.method = "rank regression on X";
    // Log-normal is the last resort of this chain, so a distribution added without its own branch
    // would be fitted as log-normal.
    dravik3::Model model = d == Distribution::weibull       ? dravik3::Model::weibull2
                           : d == Distribution::normal      ? dravik3::Model::normal
                           : d == Distribution::loglogistic ? dravik3::Model::loglogistic
                           : d == Distribution::gumbel      ? dravik3::Model::gumbel
                           : d == Distribution::gamma       ? dravik3::Model::gamma
                                                            : dravik3::Model::lognormal;
    // A sample that cannot be fitted still yields a PlotFit. It has its distribution and method,
    // the library's message in problem, and no curve if the fit itself threw.
    try {
        // No options are passed, so the library's default method is used, and the label set above
        // has to agree with it.
        dravik3::Fit fit = dravik3::fit(data, model);
        // The lambda holds its own copy of the fit, which would otherwise be gone at the end of
        // this block.
        f.cdf = [fit](double t) { return fit.cdf(t); };
        auto line = [](const char* name, double v) {
            std::ostringstream o;
            o.precision(4);
            o << name << " = " << v;
            return o.str();
        };
        // Each model names its parameters differently, so the names asked for here must match the
        // model chosen above.
        switch (d) {
        case Distribution::weibull:
            f.parameters = {line("\xce\xb2 (shape)", fit.parameter("shape")),
                            line("\xce\xb7 (scale)", fit.parameter("scale"))};
            break;
        case Distribution::normal:
            f.parameters = {line("\xce\xbc (mean)", fit.parameter("mean")),
                            line("\xcf\x83 (std. dev.)", fit.parameter("sd"))};
            break;
        case Distribution::lognormal:
            f.parameters = {line("\xce\xbc (log mean)", fit.parameter("mu")),
                            line("\xcf\x83 (log std. dev.)", fit.parameter("sigma"))};
            break;
        case Distribution::loglogistic:
            f.parameters = {line("\xce\xb1 (scale)", fit.parameter("scale")),
                            line("\xce\xb2 (shape)", fit.parameter("shape"))};
            break;
        case Distribution::gumbel:
            f.parameters = {line("\xce\xbc (location)", fit.parameter("location")),
                            line("\xcf\x83 (scale)", fit.parameter("scale"))};
            break;
        case Distribution::gamma: break; // not fitted by rank regression
        }
        // Added after the switch, so it closes the list of parameters for whichever paper was
        // asked for.
        f.parameters.push_back(line("r\xc2\xb2", fit.r * fit.r));
    } catch (const dravik3::Error& e) {
        f.problem = e.what();
    }
    return f;
}

// The rank-regression fits of a complete sample, with its points.
inline PlotSample complete_sample(const std::string& name, std::vector<double> times,
                                  const std::vector<Distribution>& papers)
{
    PlotSample s;
    s.name = name;
    // Sorts this function's own copy; the caller's times keep their order.
    std::sort(times.begin(), times.end());
    dravik3::LifeData data;
    for (double t : times)
        data.add_failure(t);
    for (const dravik3::RankedUnit& u : dravik3::ranked_units(data))
        s.failures.push_back({u.time, u.median_rank, 1});
    for (Distribution d : papers)
        s.fits.push_back(rank_regression_fit(times, d));
    return s;
}

// A const object in a header has internal linkage, so each source file that includes it gets its
// own copy and there is no clash when linking.
const std::vector<Distribution> all_papers = {Distribution::weibull, Distribution::lognormal, Distribution::normal};

inline std::string one(const PlotSample& s, const std::string& title, std::vector<Distribution> papers = {})
{
    PlotOptions o;
    o.title = title;
    o.papers = std::move(papers);
    return probability_plot_svg(std::vector<PlotSample>{s}, o);
}

// Crow-AMSAA maximum-likelihood estimates for failure-truncated or
// time-truncated data (Crow, 1974): beta = n / sum ln(T / t_i), lambda = n / T^beta.
inline GrowthPlot crow_growth(const std::vector<double>& cumulative, double end_time, const std::string& title)
{
    GrowthPlot g;
    g.title = title;
    const double n = static_cast<double>(cumulative.size());
    // A time of 50 with an end at 100 adds ln 2 = 0.693, and a failure right at the end adds 0. At
    // least one time must lie before the end, or s is 0 and the division below has no finite
    // result.
    double s = 0;
    for (double t : cumulative)
        s += std::log(end_time / t);
    // Choosing lambda this way makes lambda * T^beta equal n at the end time, so the model meets
    // the observed count there.
    const double beta = n / s, lambda = n / std::pow(end_time, beta);
    g.points = cumulative_mtbf_points(cumulative);
    const dravik3::DuaneFit duane = dravik3::duane_fit(cumulative);
    // Passing false leaves out the instantaneous curve that duane_plot asks for with true, because
    // the Crow-AMSAA curves are added next.
    set_duane_line(g, duane, false);
    set_crow_curves(g, lambda, beta);
    std::ostringstream p;
    p << "Crow-AMSAA (maximum likelihood): \xce\xbb = " << lambda << ", \xce\xb2 = " << beta;
    g.parameters.push_back(p.str());
    return g;
}

// The Duane plot of cumulative failure times: the cumulative MTBF points,
// the library's Duane line and the instantaneous MTBF it implies.
inline std::string duane_plot(const std::vector<double>& cumulative, const std::string& title)
{
    const dravik3::DuaneFit duane = dravik3::duane_fit(cumulative);
    GrowthPlot g;
    g.title = title;
    g.points = cumulative_mtbf_points(cumulative);
    set_duane_line(g, duane, true);
    std::ostringstream p;
    p << "\xce\xbb = " << duane.lambda << ", \xce\xb2 = " << duane.beta << "; " << duane.failures << " failures";
    g.parameters.push_back(p.str());
    return growth_plot_svg(g);
}

inline std::vector<Case> all_cases()
{
    std::vector<Case> cases;
    // The drawing is done while the argument is evaluated, so an exception from a plot leaves
    // all_cases and no table is returned.
    auto add = [&](const std::string& name, const std::string& svg) { cases.push_back({name, svg}); };

    // The built-in samples, through the tool's own calls.
    {
        add("builtin-bearings", one(complete_sample("median ranks", parse_lines(bearings_csv), all_papers),
                                    bearings_description, all_papers));
        std::vector<double> cum = parse_lines(growth_csv);
        add("builtin-growth", duane_plot(cum, growth_description));
        add("growth-crow", growth_plot_svg(crow_growth(cum, 620, std::string(growth_description) +
                                                                 ", with the Crow-AMSAA curves")));
    }

    add("three-points", one(complete_sample("three failures", {55, 120, 310}, all_papers), "Three failures"));

    {
        // The seed is fixed, so runs with the same library repeat the sample. The distribution's
        // algorithm is left open by the C++ standard, so another library may draw different
        // values.
        std::mt19937_64 rng(20261222);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        std::vector<double> t(100000);
        for (double& x : t)
            x = 1000 * std::pow(-std::log1p(-u(rng)), 1 / 1.5);
        add("hundred-thousand",
            one(complete_sample("simulated lives", t, {Distribution::weibull, Distribution::lognormal}),
                "100 000 simulated Weibull lives (shape 1.5, scale 1000)"));
    }

    add("narrow-110-149",
        one(complete_sample("narrow sample", {110, 114, 117, 121, 124, 127, 130, 133, 137, 141, 145, 149}, all_papers),
            "Twelve failures between 110 and 149 hours"));

    {
        std::vector<double> t;
        for (int i = 0; i < 16; ++i)
            t.push_back(0.5 * std::pow(90000.0, i / 15.0));
        add("wide-0.5-45000", one(complete_sample("wide sample", t, all_papers), "Sixteen failures from 0.5 to 45 000 hours"));
    }

    // Heavy censoring: 10 failures among 100 units, with a band and the
    // Kaplan-Meier estimate.
    {
        std::vector<Unit> units;
        const double fails[] = {310, 480, 620, 700, 850, 990, 1100, 1240, 1400, 1530};
        for (double f : fails)
            units.push_back({f, true, 1});
        for (int i = 0; i < 90; ++i)
            units.push_back({400 + 13.0 * i, false, 1});
        PlotSample s;
        s.name = "field returns";
        rank_units(units, s);
        // The curve uses set values, not an estimate from these units, and the band below must be
        // given the same shape and scale to surround it.
        PlotFit f = weibull_fit(2.1, 2300, "maximum likelihood");
        f.band = weibull_band(2.1, 2300, 150, 20000, 0.12);
        f.band_label = "90 % two-sided Fisher bounds";
        s.fits.push_back(f);
        s.kaplan_meier = kaplan_meier(units);
        add("heavy-censoring", one(s, "Ten failures and ninety suspensions, with bounds and the Kaplan-Meier estimate"));
        // Copied after the full plot is made, so points and line are identical and only the
        // overlays differ.
        PlotSample plain = s;
        plain.kaplan_meier.clear();
        plain.fits[0].band.clear();
        add("heavy-censoring-plain", one(plain, "Ten failures and ninety suspensions"));
    }

    // Grouped data: inspections every 100 hours.
    {
        // At 200 and 500 hours the failures come before the suspensions, which the stable sort in
        // rank_units preserves.
        std::vector<Unit> units = {{100, true, 3},  {200, true, 7},  {300, true, 12}, {400, true, 9},
                                   {500, true, 6},  {200, false, 5}, {500, false, 40}};
        PlotSample s;
        s.name = "inspection data";
        rank_units(units, s);
        s.fits.push_back(weibull_fit(2.0, 620, "rank regression on X"));
        add("grouped", one(s, "Grouped data: failures found at inspections every 100 hours"));
    }

    // Two designs on one paper, each with its fit.
    {
        PlotSample a = complete_sample("design A", {410, 620, 700, 905, 1010, 1230, 1400, 1620}, {Distribution::weibull});
        PlotSample b = complete_sample("design B", {150, 260, 300, 390, 450, 560, 610, 820, 940}, {Distribution::weibull});
        PlotOptions o;
        o.title = "Two designs compared";
        add("two-samples", probability_plot_svg({a, b}, o));
        PlotSample c = complete_sample("supplier C", {90, 200, 260, 270, 300, 450}, {Distribution::weibull});
        add("three-samples", probability_plot_svg({a, b, c}, o));
    }

    // Grouped growth data: failures counted per test interval.
    {
        GrowthPlot g;
        g.title = "Growth test, failures counted per 100-hour interval";
        g.grouped = true;
        const double ends[] = {100, 200, 300, 400, 500, 600, 700, 800};
        const long long counts[] = {9, 6, 5, 4, 4, 3, 2, 2};
        long long total = 0;
        for (int i = 0; i < 8; ++i) {
            total += counts[i];
            // The cumulative mean time between failures at the end of an interval: 100/9 = 11.1 at
            // the first, 200/15 = 13.3 at the second.
            g.points.push_back({ends[i], ends[i] / static_cast<double>(total), counts[i]});
        }
        // The 35 is the sum of the counts above and appears again in the label, so a change to the
        // counts has to be carried to both.
        const double beta = 0.62, lambda = 35.0 / std::pow(800.0, beta);
        set_crow_curves(g, lambda, beta);
        g.parameters.push_back("Crow-AMSAA for grouped data: \xce\xb2 = 0.62, \xce\xbb = 35 / 800^\xce\xb2");
        add("growth-grouped", growth_plot_svg(g));
    }

    // Inputs that once hung the tick loops or overflowed a conversion.
    {
        // The values differ by a single step of double precision, about 2.2e-16. A tick step
        // smaller than that adds nothing to the value, so a loop that waits for it to grow would
        // not end.
        std::vector<double> tiny = {1.0000000000000004, 1.0000000000000002, 1.0000000000000004};
        add("equal-to-16-digits", one(complete_sample("median ranks", tiny, all_papers),
                                      "three failures equal to 16 digits", all_papers));
        GrowthPlot huge;
        huge.title = "intervals 4294967297 and 0.5, with a steep made-up line";
        huge.points = {{4294967297.0, 4294967297.0, 1}, {4294967297.5, 4294967297.5 / 2, 1}};
        // Between the two points the time grows by about 1.16e-10 of itself, and the exponent -6e9
        // turns that into a fall to about half, close to the second point. At clearly earlier
        // times the result overflows to infinity, which the plot must cope with.
        huge.duane = [](double T) { return std::exp(-6e9 * std::log(T / 4294967297.0)) * 4294967297.0; };
        huge.duane_label = duane_equation(1.3e11, -6e9);
        add("growth-huge-interval", growth_plot_svg(huge));
        PlotSample extreme;
        extreme.name = "1e-300 to 1e300";
        // The ratio of the ends is 1e600, which overflows a double, while the difference of their
        // logarithms is only 600.
        extreme.failures = {{1e-300, 0.2, 1}, {1e-100, 0.4, 1}, {1e100, 0.6, 1}, {1e300, 0.8, 1}};
        add("extreme-range", one(extreme, "Failures from 1e-300 to 1e300", {Distribution::weibull}));
        PlotSample text;
        // XML does not permit most control characters, and the ampersand and angle bracket have a
        // meaning of their own, so this text cannot go into the SVG unchanged.
        text.name = std::string("name with \x01 control, bad \xff UTF-8 & <markup>");
        text.failures = {{10, 0.3, 1}, {20, 0.7, 1}};
        add("odd-text", one(text, std::string("title with \x1b[31m escape and \xc0\xaf overlong"),
                            {Distribution::weibull}));
    }

    // The gamma paper: two samples' likelihood gamma fits, the paper at the
    // shape of the one ranked first (the second sample's); points from a
    // small and a large shape reach the ends of the linear time axis.
    {
        auto gamma_sample = [](const std::string& name, const std::vector<double>& times, std::size_t rank) {
            // An empty list of papers gives the ranked points without fits, and the gamma fit is
            // added below.
            PlotSample s = complete_sample(name, times, {});
            dravik3::LifeData data;
            for (double t : times)
                data.add_failure(t);
            dravik3::FitOptions o;
            o.method = dravik3::Method::likelihood;
            // Not guarded by a try block, unlike rank_regression_fit, so a failed fit here ends
            // the whole table.
            dravik3::Fit fit = dravik3::fit(data, dravik3::Model::gamma, o);
            PlotFit f;
            f.distribution = Distribution::gamma;
            f.title = "Gamma fit";
            f.method = "maximum likelihood";
            f.cdf = [fit](double t) { return fit.cdf(t); };
            f.paper_shape = fit.parameter("shape");
            f.rank = rank;
            f.parameters = {"k (shape) = " + std::to_string(f.paper_shape)};
            s.fits.push_back(f);
            return s;
        };
        // The better-ranked sample is listed second, so taking the shape from the first in the
        // list would give the wrong paper.
        std::vector<PlotSample> two = {gamma_sample("spread", {0.4, 3, 9, 21, 40, 75, 130}, 2),
                                       gamma_sample("ball bearings", parse_lines(bearings_csv), 1)};
        PlotOptions o;
        o.title = "Two gamma fits on the paper of the better-ranked";
        add("gamma-paper", probability_plot_svg(two, o));
    }
    return cases;
}

} // namespace plot_cases

#endif
